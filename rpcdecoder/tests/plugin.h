// plugin.h - test helper: the built qpdrpc plug-in, one private instance per
// test program (the RPC layer and the program layers share its state), and
// one message decoded through the RPC layer and the program layer above it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_harness.h"
#include "qmx_parser.h"
#include "xdr_writer.h"

namespace qpdrpc_test {

using qmx::testing::Line;

// Where the tests put an RPC message: behind Ethernet, IP and UDP headers.
inline constexpr int32_t kMessageAt = 42;

qmx::testing::PluginInstance &Plugin();
// Calls waiting for their reply, from the plug-in's test hook.
uint32_t PendingCount();

struct Layer {
    ParseStatus summaryStatus = PARSE_REJECTED;
    SummaryResult summary{};
    ParseStatus detailsStatus = PARSE_REJECTED;
    std::vector<Line> lines;
};

// Runs tag's summary on the frame at offset and, when it succeeds, its
// details with the host's capacity of 200 lines, as the host does.
Layer Decode(const std::string &tag, const std::vector<uint8_t> &frame, int32_t offset = kMessageAt);

// The RPC layer and then the program layer named by tag at the offset the
// RPC layer hands on; the program layer is skipped when RPC rejects.
struct Message {
    Layer rpc;
    Layer program;
};
Message DecodeMessage(const std::string &tag, const std::vector<uint8_t> &frame, int32_t offset = kMessageAt);

// A call with the given arguments and its accepted reply with the given
// results, each decoded as a Message; every exchange takes a fresh xid.
struct Exchange {
    Message call;
    Message reply;
};
Exchange RunExchange(const std::string &tag, uint32_t program, uint32_t version, uint32_t procedure,
                     const std::vector<uint8_t> &arguments, const std::vector<uint8_t> &results);

// A program decoder under test and how its summaries read.
struct ProgramUnderTest {
    const char *tag;
    uint32_t program;
    uint32_t version;
    const char *summaryLead; // "Mount Protocol Proc: "
    std::vector<const char *> procedureNames;
};

// One exchange of a table of cases: the call's arguments, the reply's
// results, and what each side's program layer shows.
struct ProgramCase {
    const char *name;
    uint32_t procedure;
    Xdr arguments;
    Xdr results;
    std::vector<std::string> callLines;
    std::vector<std::string> replyLines;
    ParseStatus callStatus = PARSE_OK;
    ParseStatus replyStatus = PARSE_OK;
    bool checkCall = true;
    bool checkReply = true;
};

// Runs each case as an exchange and checks the program layers' summaries
// ("<lead><procedure>  <name>  CALL"), details statuses and line texts.
void ExpectExchanges(const ProgramUnderTest &program, const std::vector<ProgramCase> &cases);

// Every procedure of the program's name table, called and answered without
// arguments: both summaries name it.
void ExpectEveryProcedureNamed(const ProgramUnderTest &program);

// The message behind kMessageAt bytes standing for the lower layers.
inline std::vector<uint8_t> Frame(const std::vector<uint8_t> &message) {
    return qmx::testing::Behind(message, kMessageAt);
}

std::vector<std::string> Texts(const std::vector<Line> &lines);

} // namespace qpdrpc_test
