// plugin.cpp - test helper: one plug-in instance and layered decoding.
#include "plugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace qpdrpc_test {

qmx::testing::PluginInstance &Plugin() {
    static qmx::testing::PluginInstance plugin(QPDRPC_PATH);
    if (!plugin.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", QPDRPC_PATH, plugin.error().c_str());
        std::abort();
    }
    return plugin;
}

uint32_t PendingCount() {
    auto count = reinterpret_cast<uint32_t (*)()>(Plugin().symbol("QmxRpcPendingCount"));
    return count != nullptr ? count() : 0;
}

Layer Decode(const std::string &tag, const std::vector<uint8_t> &frame, int32_t offset) {
    Layer layer;
    qmx::testing::SummaryCall s = qmx::testing::CallSummary(Plugin().summary(tag), frame, offset);
    layer.summaryStatus = s.status;
    layer.summary = s.result;
    if (s.status != PARSE_OK) return layer;
    qmx::testing::DetailsCall d = qmx::testing::CallDetails(Plugin().details(tag), frame, offset);
    layer.detailsStatus = d.status;
    layer.lines = d.lines;
    return layer;
}

Message DecodeMessage(const std::string &tag, const std::vector<uint8_t> &frame, int32_t offset) {
    Message m;
    m.rpc = Decode("RPC", frame, offset);
    if (m.rpc.summaryStatus == PARSE_OK) m.program = Decode(tag, frame, offset + m.rpc.summary.headerLength);
    return m;
}

Exchange RunExchange(const std::string &tag, uint32_t program, uint32_t version, uint32_t procedure,
                     const std::vector<uint8_t> &arguments, const std::vector<uint8_t> &results) {
    static uint32_t nextXid = 0x51000000;
    uint32_t xid = nextXid++;
    Exchange e;
    e.call = DecodeMessage(tag, Frame(CallHeader(xid, program, version, procedure).raw(arguments).bytes()));
    e.reply = DecodeMessage(tag, Frame(AcceptedReply(xid).raw(results).bytes()));
    return e;
}

namespace {

void ExpectProgramLayer(const ProgramUnderTest &program, const ProgramCase &c, const Layer &layer,
                        const char *direction, const std::vector<std::string> &lines, ParseStatus status) {
    SCOPED_TRACE(direction);
    ASSERT_EQ(layer.summaryStatus, PARSE_OK);
    EXPECT_EQ(std::string(layer.summary.summary), program.summaryLead + std::to_string(c.procedure) + "  " +
                                                      program.procedureNames.at(c.procedure) + "  " + direction);
    EXPECT_EQ(layer.summary.nextKeyLength, 0);
    EXPECT_EQ(layer.detailsStatus, status);
    EXPECT_EQ(Texts(layer.lines), lines);
}

} // namespace

void ExpectExchanges(const ProgramUnderTest &program, const std::vector<ProgramCase> &cases) {
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.name);
        Exchange e = RunExchange(program.tag, program.program, program.version, c.procedure, c.arguments.bytes(),
                                 c.results.bytes());
        if (c.checkCall) ExpectProgramLayer(program, c, e.call.program, "CALL", c.callLines, c.callStatus);
        if (c.checkReply) ExpectProgramLayer(program, c, e.reply.program, "REPLY", c.replyLines, c.replyStatus);
    }
}

void ExpectEveryProcedureNamed(const ProgramUnderTest &program) {
    for (uint32_t procedure = 0; procedure < program.procedureNames.size(); ++procedure) {
        SCOPED_TRACE(program.procedureNames[procedure]);
        Exchange e = RunExchange(program.tag, program.program, program.version, procedure, {}, {});
        std::string lead = program.summaryLead + std::to_string(procedure) + "  " + program.procedureNames[procedure];
        ASSERT_EQ(e.call.program.summaryStatus, PARSE_OK);
        EXPECT_EQ(std::string(e.call.program.summary.summary), lead + "  CALL");
        ASSERT_EQ(e.reply.program.summaryStatus, PARSE_OK);
        EXPECT_EQ(std::string(e.reply.program.summary.summary), lead + "  REPLY");
    }
}

std::vector<std::string> Texts(const std::vector<Line> &lines) {
    std::vector<std::string> texts;
    for (const Line &line : lines) texts.push_back(line.text);
    return texts;
}

} // namespace qpdrpc_test
