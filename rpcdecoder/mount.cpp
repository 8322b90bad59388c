// mount.cpp - the MOUNT decoder (program 100005, version 1): the directory
// path arguments, the MNT status and file handle, and the DUMP and EXPORT
// lists.
#include "program_layer.h"
#include "qpdrpc_entries.h"

namespace qmx::rpc {

namespace {

const char *const kProcedureNames[] = {"MOUNTPROC_NULL", "MOUNTPROC_MNT",     "MOUNTPROC_DUMP",
                                       "MOUNTPROC_UMNT", "MOUNTPROC_UMNTALL", "MOUNTPROC_EXPORT"};

constexpr XdrRow kMountEntry[] = {row::Text("MOUNTPROC_DUMP:hostname: %s"),
                                  row::Text("MOUNTPROC_DUMP:dirname: %s")};
constexpr XdrRow kExportPath[] = {row::PaddedSizeText("MNTPROC_EXPORT:dirpath:%d bytes %s")};
constexpr XdrRow kExportGroup[] = {row::PaddedSizeText("MNTPROC_EXPORT:expinfo:name:%d bytes (%s)")};

// DUMP result: a list of (host name, directory name) mount entries.
void DumpWalk(XdrWalk &walk) {
    bool follows = walk.out.word(walk.at) != 0;
    walk.out.add(walk.at, 4, "MOUNTPROC_DUMP:reply :%s", follows ? "List Follows" : "List Empty");
    while (ListFollows(walk)) RunRows(walk, kMountEntry);
}

// EXPORT result: a list of exports, each a path and a list of group names.
void ExportWalk(XdrWalk &walk) {
    while (ListFollows(walk)) {
        RunRows(walk, kExportPath);
        while (ListFollows(walk)) RunRows(walk, kExportGroup);
    }
}

// A call's dirpath argument: its line is at the path's bytes.
constexpr XdrRow kNullCall[] = {row::Heading("MOUNTPROC_NULL procedure 0 Call No Parameters")};
constexpr XdrRow kMountCall[] = {row::Text("MOUNTPROC_MNT:dirpath %s")};
constexpr XdrRow kDumpCall[] = {row::Heading("MOUNTPROC_DUMP Procedure 2 Call No Parameters")};
constexpr XdrRow kUnmountCall[] = {row::Text("MOUNTPROC_UMNT:dirpath %s")};
constexpr XdrRow kUnmountAllCall[] = {row::Heading("MOUNTPROC_UMNTALL Procedure 4 Call No Parameters")};
constexpr XdrRow kExportCall[] = {row::Heading("MOUNTPROC_EXPORT Procedure 5 Call No Parameters")};

constexpr XdrRow kNullReply[] = {row::Heading("MOUNT Procedure 0 Reply")};
constexpr XdrRow kMountReply[] = {row::Signed("MOUNTPROC_MNT Reply: status: %d"), row::ContinueIf(0),
                                  row::HandleShortHex("MOUNPROC_MNT Reply:File Handle :  ")};
constexpr XdrRow kDumpReply[] = {row::Walk(DumpWalk)};
constexpr XdrRow kUnmountReply[] = {row::Heading("MOUNT_UMNT Procedure 3 Reply")};
constexpr XdrRow kUnmountAllReply[] = {row::Heading("MOUNT_UMNTALL Procedure 4 Reply")};
constexpr XdrRow kExportReply[] = {row::Walk(ExportWalk)};

constexpr ProcedureRows kProcedures[] = {
    {kNullCall, kNullReply},       {kMountCall, kMountReply},           {kDumpCall, kDumpReply},
    {kUnmountCall, kUnmountReply}, {kUnmountAllCall, kUnmountAllReply}, {kExportCall, kExportReply},
};
static_assert(std::size(kProcedures) == std::size(kProcedureNames));

constexpr ProgramDecoder kMount = {
    "Mount Protocol Proc: %u  %s  %s", kProcedureNames, 20, std::nullopt, std::nullopt, kProcedures};

} // namespace

} // namespace qmx::rpc

QPDRPC_PROGRAM_ENTRIES(MNT, qmx::rpc::kMount)
