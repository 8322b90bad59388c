// pmap.cpp - the port mapper decoder (program 100000, version 2): the
// mapping arguments of SET, UNSET and GETPORT, their results and the DUMP
// list of registered mappings.
#include "program_layer.h"
#include "qpdrpc_entries.h"

namespace qmx::rpc {

namespace {

constexpr uint32_t kProtocolTcp = 6;

const char *const kProcedureNames[] = {"PMAPPROC_NULL", "PMAPPROC_SET", "PMAPPROC_UNSET", "PMAPPROC_GETPORT",
                                       "PMAPPROC_DUMP"};

// DUMP result: value-follows word, mapping, value-follows word, ... 0.
void DumpWalk(XdrWalk &walk) {
    DetailWriter &out = walk.out;
    while (ListFollows(walk)) {
        int64_t m = walk.at;
        uint32_t program = out.word(m);
        uint32_t version = out.word(m + 4);
        uint32_t protocol = out.word(m + 8);
        uint32_t port = out.word(m + 12);
        out.add(m, 20, "Program Info Num: %d,Vers: %d,Proto: %d (%s),Port: %d", static_cast<int32_t>(program),
                static_cast<int32_t>(version), static_cast<int32_t>(protocol),
                protocol == kProtocolTcp ? "TCP" : "UDP", static_cast<int32_t>(port));
        walk.at += 16;
    }
}

constexpr XdrRow kNullCall[] = {row::Heading("PortMapper Procedure 0 No Parameters")};
constexpr XdrRow kMappingCall[] = {
    row::HeadingProcedure("PortMapper Procedure %d Parameters"), row::Signed("Mapping Program Number %d"),
    row::Signed("Mapping Version Number %d"), row::Signed("Mapping Protocol Number %d"),
    row::Signed("Mapping Port Number %d")};
constexpr XdrRow kDumpCall[] = {row::Heading("PortMapper Procedure 4 PMAPPROC_DUMP 0  Parameters")};

constexpr XdrRow kNullReply[] = {row::Heading("PortMapper Procedure 0 PMAPPROC_NULL Reply")};
constexpr XdrRow kSetReply[] = {row::HeadingProcedureText("PortMapper Procedure %d %s Reply", "PMAPPROC_SET"),
                                row::Signed("Reply Status %d")};
constexpr XdrRow kUnsetReply[] = {
    row::HeadingProcedureText("PortMapper Procedure %d %s Reply", "PMAPPROC_UNSET"), row::Signed("Reply Status %d")};
constexpr XdrRow kGetPortReply[] = {
    row::HeadingProcedureText("PortMapper Procedure %d %s Reply", "PMAPPROC_GETPORT Results"),
    row::SignedTwice("Requested Port Number: %d (%2X)")};
constexpr XdrRow kDumpReply[] = {
    row::HeadingProcedureText("PortMapper Procedure %d %s Reply", "PMAPPROC_DUMP Results"), row::Walk(DumpWalk)};

constexpr ProcedureRows kProcedures[] = {
    {kNullCall, kNullReply},    {kMappingCall, kSetReply}, {kMappingCall, kUnsetReply},
    {kMappingCall, kGetPortReply}, {kDumpCall, kDumpReply},
};
static_assert(std::size(kProcedures) == std::size(kProcedureNames));

constexpr ProgramDecoder kPortMapper = {
    "Port Mapper Protocol Proc: %u  %s  %s", kProcedureNames, 20, std::nullopt, std::nullopt, kProcedures};

} // namespace

} // namespace qmx::rpc

QPDRPC_PROGRAM_ENTRIES(PMAP, qmx::rpc::kPortMapper)
