// telnet_test.cpp - the TELNET decoder: the command and option tables, the
// summary's commands and first line, the detail lines closed by carriage
// returns, their limits, short frames, and the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using namespace std::string_literals;

class TelnetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    SummaryCall Summary(const std::string &payload) {
        return CallSummary(plugin.summary("TELNET"), Behind(payload), kPayloadOffset);
    }
    DetailsCall Details(const std::string &payload) {
        return CallDetails(plugin.details("TELNET"), Behind(payload), kPayloadOffset);
    }
    PluginInstance plugin{QPDTELN_PATH};
};

TEST_F(TelnetTest, RegistersPort23) {
    ExpectRegistrations(plugin,
                        {{"Telnet - Telecommunications network protocol", {0x00, 0x17}, "TCP Port", 20, "TELNET"}});
}

TEST_F(TelnetTest, EveryCommandText) {
    const std::pair<int, const char *> commands[] = {
        {254, "DONT "}, {253, "DO "},  {252, "WONT "}, {251, "WILL "},   {250, "SB "},   {249, "GA "},  {248, "EL "},
        {247, "EC "},   {246, "AYT "}, {245, "AO "},   {244, "IP "},     {243, "BRK "},  {242, "DM "},  {241, "NOP "},
        {240, "SE "},   {239, "EOR "}, {238, "ABORT "}, {237, "SUSP "},  {236, "EOF "},  {235, "EB "},  {0, "00 "},
        {255, "FF "},
    };
    for (const auto &[command, text] : commands) {
        std::string payload = "\xff"s + static_cast<char>(command);
        std::string expected = "TELNET  "s + text;
        // The negotiation commands take an option byte; give them echo.
        if (command >= 250 && command <= 254) {
            payload += '\x01';
            expected += "echo ";
        }
        if (command == 250) {
            payload += '\x02';
            expected += "02 ";
        }
        EXPECT_EQ(Summary(payload).text(), expected) << command;
    }
}

TEST_F(TelnetTest, EveryOptionText) {
    const std::pair<int, const char *> options[] = {
        {1, "echo "},      {3, "suppress go ahead "}, {5, "status "},           {24, "trm type "},
        {31, "wnd size "}, {32, "trm speed "},        {33, "remote flow ctrl "}, {35, "X display loc "},
        {36, "env vars "}, {39, "new env option "},   {0, "00 "},               {99, "63 "},
    };
    for (const auto &[option, text] : options)
        EXPECT_EQ(Summary("\xff\xfb"s + static_cast<char>(option)).text(), "TELNET  WILL "s + text) << option;
}

TEST_F(TelnetTest, Summaries) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xff\xfd\x01ls\r"s, "TELNET  DO echo ls"},
        {"\xff\xf0"s, "TELNET  SE "},
        {"\xff\xff" "ab"s, "TELNET  FF ab"}, // an escaped 255 names no option
        {"", "TELNET  <null>"},
        {"ls -l\r\nmore\r"s, "TELNET  ls -l"},
        {"abc\xff\xf1" "def"s, "TELNET  abc"}, // data stops before an IAC
        {"\xff\xfb\x18\xff\xfa\x18\x01\xff\xf0"s, "TELNET  WILL trm type SB trm type 01 SE "},
        {"\xff\xfd\x01\xff\xfb\x03x\r"s, "TELNET  DO echo WILL suppress go ahead x"},
        // Cut off inside a command: what is there is shown.
        {"\xff"s, "TELNET  "},
        {"\xff\xfd"s, "TELNET  DO "},
        {"\xff\xfa\x18"s, "TELNET  SB trm type "},
        // The data stops once its position in the payload reaches 255 minus
        // the text's length: 8 + 124 characters, and with "DO echo " in front
        // (3 payload bytes, 16 characters) 118 data bytes.
        {std::string(300, 'x'), "TELNET  " + std::string(124, 'x')},
        {"\xff\xfd\x01"s + std::string(300, 'x'), "TELNET  DO echo " + std::string(118, 'x')},
        {std::string(124, 'x') + "\r"s, "TELNET  " + std::string(124, 'x')},
    };
    for (const auto &[payload, summary] : cases) ExpectPayloadSummary(plugin.summary("TELNET"), payload, summary);
}

// The command walk goes on only while more than 4 characters of room are
// left: "GA " and 60 "NOP " leave exactly 4. The details start their lines
// where the summary's data would start.
TEST_F(TelnetTest, CommandWalkStopsNearTheLimit) {
    std::string payload = "\xff\xf9"s + Repeat("\xff\xf1", 70) + "x\r";
    SummaryCall call = Summary(payload);
    EXPECT_EQ(call.text(), "TELNET  GA " + Repeat("NOP ", 60));
    EXPECT_EQ(call.text().size(), 251u);
    DetailsCall details = Details(payload);
    ASSERT_EQ(details.count, 1);
    EXPECT_EQ(details.lines[0].text, Repeat("\xff\xf1", 10) + "x");
}

struct DetailsCase {
    std::string payload;
    std::vector<std::string> lines;
};

TEST_F(TelnetTest, DetailLinesAreClosedByCarriageReturns) {
    const DetailsCase cases[] = {
        {"\xff\xfd\x01ls\r"s, {"ls"}},
        {"ls", {}}, // keystrokes without a carriage return
        {"a\tb\r\n\r\ncd\r"s, {"a b", "cd"}},
        {"x\0y\n\r"s, {"xy"}},
        {"\r\r\r", {}},
        {"one\rtwo\rthree", {"one", "two"}},
        {"\xff\xfd\x01"s, {}},
        {std::string(300, 'a') + "\rz\r", {std::string(255, 'a'), "z"}},
        {Repeat("line\r", 25), std::vector<std::string>(20, "line")},
    };
    for (const DetailsCase &c : cases) {
        std::vector<Line> expected; // every line covers the whole payload
        for (const std::string &text : c.lines) expected.push_back(Line{0, static_cast<int32_t>(c.payload.size()), text});
        ExpectDetailLines(plugin.details("TELNET"), c.payload, expected);
    }
}

TEST_F(TelnetTest, EmptyPayloadAndSmallCapacity) {
    ExpectNeedAndEmpty(plugin.details("TELNET"), "ls\r", 20, PARSE_REJECTED);
}

TEST_F(TelnetTest, EveryPrefixStaysInsideTheFrame) {
    for (const std::string &payload :
         {"\xff\xfd\x01ls\r"s, "\xff\xfa\x18\x01\xff\xf0login: \r\n"s, "a\tb\r\ncd\r"s, Repeat("\xff\xfb\x01", 40)})
        ExpectSafeOnEveryPrefix(plugin.summary("TELNET"), plugin.details("TELNET"), Behind(payload),
                                kPayloadOffset, 20);
}

TEST(TelnetChainTest, NegotiationThenCommand) {
    DecoderChain chain(TransportChainWith({"qpdteln"}));
    auto telnet = FindLayer(DecodeEveryPrefix(chain, TcpFrame(1025, 23, "\xff\xfd\x01ls\r"s)), "TELNET");
    ASSERT_TRUE(telnet);
    EXPECT_EQ(telnet->summary.text, "TELNET  DO echo ls");
    EXPECT_EQ(telnet->detailTexts(), std::vector<std::string>{"ls"});
    EXPECT_EQ(qmx::PackedOffset(telnet->details[0].itemData), kTcpPayloadAt);
    EXPECT_EQ(qmx::PackedLength(telnet->details[0].itemData), 6);
}

} // namespace
