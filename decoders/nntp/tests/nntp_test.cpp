// nntp_test.cpp - the NNTP decoder: its mode machine (text after a 220 to
// 224 reply until the terminating line, or a "200 " greeting), the two
// copies of the mode kept by the summary and the details, the detail line of
// a few commands and replies, short frames, and the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using namespace std::string_literals;

// One segment of a conversation and what the summary shows for it.
struct Segment {
    std::string payload;
    std::string summary;
};

class NntpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    std::string Summary(const std::string &payload) {
        SummaryCall call = CallSummary(plugin.summary("NNTP"), Behind(payload), kPayloadOffset);
        EXPECT_EQ(call.status, PARSE_OK);
        EXPECT_EQ(call.result.headerLength, static_cast<int32_t>(payload.size()));
        return call.text();
    }
    // The detail texts of a segment (each line must cover the payload).
    std::vector<std::string> DetailTexts(const std::string &payload) {
        DetailsCall call = CallDetails(plugin.details("NNTP"), Behind(payload), kPayloadOffset);
        EXPECT_EQ(call.status, PARSE_OK);
        std::vector<std::string> texts;
        for (const Line &line : call.lines) {
            EXPECT_EQ(line.offset, kPayloadOffset);
            EXPECT_EQ(line.length, static_cast<int32_t>(payload.size()));
            texts.push_back(line.text);
        }
        return texts;
    }
    // Summarises the segments in turn on this instance.
    void ExpectSummaries(const std::vector<Segment> &conversation) {
        for (const Segment &segment : conversation)
            EXPECT_EQ(Summary(segment.payload), segment.summary) << ::testing::PrintToString(segment.payload);
    }
    PluginInstance plugin{QPDNNTP_PATH};
};

TEST_F(NntpTest, RegistersPort119) {
    ExpectRegistrations(plugin, {{"NNTP - Network News Transfer Protocol", {0x00, 0x77}, "TCP Port", 10, "NNTP"}});
}

TEST_F(NntpTest, ArticleIsDataUntilItsTerminator) {
    ExpectSummaries({
                        {"GROUP misc.test\r\n", "NNTP  GROUP misc.test"},
                        {"211 1234 3000234 3002322 misc.test\r\n", "NNTP  211 1234 3000234 3002322 misc.test"},
                        {"ARTICLE 3000234\r\n", "NNTP  ARTICLE 3000234"},
                        {"220 3000234 <45223423@example.com>\r\n", "NNTP  <DATA>"},
                        {"Path: pathost!demo\r\nFrom: who@example.com\r\n", "NNTP  <DATA>"},
                        {"", "NNTP  empty message"}, // changes nothing
                        {"last body line\r\n.\r\n", "NNTP  <DATA>"},
                        {"QUIT\r\n", "NNTP  QUIT"},
                    });
}

TEST_F(NntpTest, RepliesThatStartText) {
    ExpectSummaries({
                        {"219 not text\r\n", "NNTP  219 not text"},
                        {"2201 not a 220\r\n", "NNTP  2201 not a 220"},
                        {"225 not text\r\n", "NNTP  225 not text"},
                        {"221 1 <a@b> head\r\n", "NNTP  <DATA>"},
                        {"Subject: x\r\n.\r\n", "NNTP  <DATA>"},
                        {"224 overview follows\r\n1\tSubject\r\n.\r\n", "NNTP  <DATA>"}, // whole list in one segment
                        {"222 1 <a@b> body\r\nbody\r\n.\r\n", "NNTP  <DATA>"},
                        {"QUIT\r\n", "NNTP  QUIT"}, // text ended with the segment before
                        {"223 1 <a@b>\r\n", "NNTP  <DATA>"},
                    });
}

// A "200 " line with a line end brings a decoder left in text mode back.
TEST_F(NntpTest, GreetingEndsText) {
    ExpectSummaries({
                        {"220 1 <a@b> article\r\n", "NNTP  <DATA>"},
                        {"200 partial", "NNTP  <DATA>"}, // no line end: still text
                        {"200 news.example.com ready\r\n", "NNTP  200 news.example.com ready"},
                        {"GROUP x\r\n", "NNTP  GROUP x"},
                    });
}

TEST_F(NntpTest, SummaryLineLimit) {
    EXPECT_EQ(Summary(std::string(300, 'n')), "NNTP  " + std::string(249, 'n'));
}

TEST_F(NntpTest, DetailLines) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"211 1234 3000234 3002322 misc.test\r\n",
         {" group selected. estimated number of available articles is 1234"}},
        {"211 " + std::string(40, '7') + " 1 2 g\r\n",
         {" group selected. estimated number of available articles is " + std::string(31, '7')}},
        {"211 56", {" group selected. estimated number of available articles is 56"}},
        {"group misc.test\r\n", {" select group"}},
        {"GROUP misc.test\r\n", {" select group"}},
        {"XoVeR 1-10\r\n", {" give group overview for specified articles"}},
        {"2110 x\r\n", {}},
        {"QUIT\r\n", {}},
        {"GROU", {}},
    };
    for (const auto &[payload, lines] : cases) EXPECT_EQ(DetailTexts(payload), lines) << payload;
}

TEST_F(NntpTest, DetailsFollowTheModeToo) {
    EXPECT_EQ(DetailTexts("220 1 <a@b>\r\n"), std::vector<std::string>{"Text Data"});
    EXPECT_EQ(DetailTexts("GROUP inside.the.article\r\n"), std::vector<std::string>{"Text Data"});
    EXPECT_EQ(DetailTexts(".\r\n\r\n.\r\n"), std::vector<std::string>{"Text Data"});
    EXPECT_EQ(DetailTexts("GROUP x\r\n"), std::vector<std::string>{" select group"});
}

TEST_F(NntpTest, EmptyPayloadAndSmallCapacity) {
    ExpectNeedAndEmpty(plugin.details("NNTP"), "GROUP x\r\n", 10, PARSE_OK); // NNTP takes an empty payload
}

// The host calls the details right after the summary of the same segment:
// each keeps its own mode, so both see the same transitions.
TEST_F(NntpTest, SummaryAndDetailsOfEachSegmentAgree) {
    const std::pair<std::string, bool> conversation[] = {
        {"ARTICLE 1\r\n", false},           {"220 1 <a@b>\r\n", true},       {"Path: x\r\n", true},
        {"body\r\n.\r\n", true},             {"GROUP x\r\n", false},          {"223 1 <a@b>\r\n", true},
        {"222 1 <a@b> body\r\n", true},      {"200 server ready\r\n", false}, {"XOVER 1-2\r\n", false},
    };
    for (const auto &[payload, text] : conversation) {
        std::string summary = Summary(payload);
        std::vector<std::string> details = DetailTexts(payload);
        EXPECT_EQ(summary == "NNTP  <DATA>", text) << payload;
        EXPECT_EQ(!details.empty() && details[0] == "Text Data", text) << payload;
    }
}

// The two copies are apart: summaries alone do not move the details' mode.
TEST_F(NntpTest, SummaryModeDoesNotMoveDetailsMode) {
    EXPECT_EQ(Summary("220 1 <a@b>\r\n"), "NNTP  <DATA>");
    EXPECT_EQ(Summary("GROUP x\r\n"), "NNTP  <DATA>");
    EXPECT_EQ(DetailTexts("GROUP x\r\n"), std::vector<std::string>{" select group"});
}

TEST_F(NntpTest, EveryPrefixStaysInsideTheFrame) {
    for (const std::string &payload :
         {"211 1234 3000234 3002322 misc.test\r\n"s, "220 1 <a@b>\r\nbody\r\n.\r\n"s, "200 ready\r\n"s})
        ExpectSafeOnEveryPrefix(plugin.summary("NNTP"), plugin.details("NNTP"), Behind(payload), kPayloadOffset, 10);
}

TEST(NntpChainTest, ArticleAcrossSegments) {
    DecoderChain chain(TransportChainWith({"qpdnntp"}));
    struct Step {
        std::vector<uint8_t> frame;
        std::string summary;
        std::vector<std::string> details;
    };
    const Step steps[] = {
        {TcpFrame(1025, 119, "GROUP misc.test\r\n"), "NNTP  GROUP misc.test", {" select group"}},
        {TcpFrame(119, 1025, "211 3 1 3 misc.test\r\n"), "NNTP  211 3 1 3 misc.test",
         {" group selected. estimated number of available articles is 3"}},
        {TcpFrame(1025, 119, "ARTICLE 1\r\n"), "NNTP  ARTICLE 1", {}},
        {TcpFrame(119, 1025, "220 1 <a@b>\r\n"), "NNTP  <DATA>", {"Text Data"}},
        {TcpFrame(119, 1025, "Subject: x\r\n\r\nbody\r\n"), "NNTP  <DATA>", {"Text Data"}},
        {TcpFrame(119, 1025, "more\r\n.\r\n"), "NNTP  <DATA>", {"Text Data"}},
        {TcpFrame(1025, 119, "QUIT\r\n"), "NNTP  QUIT", {}},
    };
    for (const Step &step : steps) {
        auto nntp = FindLayer(chain.Decode(step.frame), "NNTP");
        ASSERT_TRUE(nntp) << step.summary;
        EXPECT_EQ(nntp->summary.text, step.summary);
        EXPECT_EQ(nntp->detailTexts(), step.details);
    }
}

} // namespace
