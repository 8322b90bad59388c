// dump_options_test.cpp - qmxdump's command line: what each option sets and
// which combinations are bad usage.
#include <gtest/gtest.h>

#include "content_filter.h"
#include "dump_options.h"

namespace qmx::dump {
namespace {

int Parse(std::vector<std::string> args, DumpOptions *options, std::string *error = nullptr) {
    std::string ignored;
    return ParseDumpOptions(args, options, error != nullptr ? error : &ignored);
}

TEST(DumpOptions, DefaultsShowEverything) {
    DumpOptions o;
    ASSERT_EQ(Parse({"file.qmx"}, &o), kExitOk);
    EXPECT_EQ(o.file, "file.qmx");
    EXPECT_TRUE(o.switches.showDetails);
    for (bool shown : o.switches.levelShown) EXPECT_TRUE(shown);
    EXPECT_TRUE(o.protocol.empty());
    EXPECT_FALSE(o.pageGiven);
    EXPECT_FALSE(o.framesGiven);
    EXPECT_FALSE(o.converting());
}

TEST(DumpOptions, LevelsHonourAllSevenCharacters) {
    struct Case {
        const char *text;
        std::array<bool, 7> shown;
    } cases[] = {
        {"1111111", {true, true, true, true, true, true, true}},
        {"0", {false, true, true, true, true, true, true}},
        {"10111", {true, false, true, true, true, true, true}}, // 6 and 7 stay on
        {"1111110", {true, true, true, true, true, true, false}},
        {"", {true, true, true, true, true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        DumpOptions o;
        ASSERT_EQ(Parse({"--levels", c.text, "f"}, &o), kExitOk);
        EXPECT_EQ(o.switches.levelShown, c.shown);
    }
}

TEST(DumpOptions, ContentFilterOptions) {
    DumpOptions o;
    ASSERT_EQ(Parse({"--protocol", "TCP - Transmission Control Protocol", "--value=80", "--type", "word", "--offset",
                     "2", "f"},
                    &o),
              kExitOk);
    EXPECT_EQ(o.protocol, "TCP - Transmission Control Protocol");
    EXPECT_EQ(o.value, "80");
    EXPECT_EQ(o.valueType, kFilterWord);
    EXPECT_EQ(o.offset, 2u);

    DumpOptions noType;
    ASSERT_EQ(Parse({"--protocol", "HTTP", "--value", "GET", "f"}, &noType), kExitOk);
    EXPECT_EQ(noType.valueType, kFilterNoType);
}

TEST(DumpOptions, PagesFramesAndOutputs) {
    DumpOptions o;
    ASSERT_EQ(Parse({"--page", "99", "--rows-per-page", "20", "--frames", "5-9", "f"}, &o), kExitOk);
    EXPECT_EQ(o.page, 99);
    EXPECT_EQ(o.rowsPerPage, 20u);
    EXPECT_EQ(o.firstFrame, 5u);
    EXPECT_EQ(o.lastFrame, 9u);

    DumpOptions single;
    ASSERT_EQ(Parse({"--frames", "7", "f"}, &single), kExitOk);
    EXPECT_EQ(single.firstFrame, 7u);
    EXPECT_EQ(single.lastFrame, 7u);
    DumpOptions open;
    ASSERT_EQ(Parse({"--frames=7-", "f"}, &open), kExitOk);
    EXPECT_EQ(open.lastFrame, UINT32_MAX);

    DumpOptions both;
    ASSERT_EQ(Parse({"--write-qmx", "a.qmx", "--write-pcap", "a.pcap", "--frames", "1-2", "in.pcap"}, &both), kExitOk);
    EXPECT_TRUE(both.converting());
    DumpOptions help;
    EXPECT_EQ(Parse({"--help"}, &help), kExitOk);
    EXPECT_TRUE(help.help);
}

TEST(DumpOptions, FilterExpressionAfterTheFileOrGivenWithF) {
    struct Case {
        std::vector<std::string> args;
        const char *file;
        const char *expression;
    } cases[] = {
        {{"f"}, "f", ""},
        {{"f", "tcp"}, "f", "tcp"},
        {{"f", "host", "10.0.0.5", "and", "udp", "port", "53"}, "f", "host 10.0.0.5 and udp port 53"},
        {{"-", "not arp"}, "-", "not arp"},
        {{"-f", "port 80", "f"}, "f", "port 80"},
        {{"--filter=icmp", "--json", "f"}, "f", "icmp"},
        {{"--", "-f", "icmp"}, "-f", "icmp"},
        {{"--live", "eth0", "ip6", "or", "arp"}, "", "ip6 or arp"},
    };
    for (const Case &c : cases) {
        DumpOptions o;
        std::string error;
        ASSERT_EQ(ParseDumpOptions(c.args, &o, &error), kExitOk) << c.args.front() << ": " << error;
        EXPECT_EQ(o.file, c.file);
        EXPECT_EQ(o.expression, c.expression);
    }
}

TEST(DumpOptions, BadUsage) {
    struct Case {
        std::vector<std::string> args;
        const char *mentions;
    } cases[] = {
        {{}, "no FILE"},
        {{"a", "b", "-f", "c"}, "one filter expression"},
        {{"-f", "a", "-f", "b", "f"}, "one filter expression"},
        {{"-f"}, "-f"},
        {{"f", "tcp", "portx", "80"}, "syntax error"},
        {{"-f", "net 10.0.0.1/8", "f"}, "non-network bits"},
        {{"--filter=", "f"}, "--filter"},
        {{"--json", "--write-pcap", "o.pcap", "f"}, "--json"},
        {{"--json", "--print-pdf", "o.pdf", "f"}, "--json"},
        {{"--single-thread=1", "f"}, "--single-thread"},
        {{"--bogus", "f"}, "--bogus"},
        {{"--levels", "11111111", "f"}, "--levels"},
        {{"--levels", "12", "f"}, "--levels"},
        {{"--levels"}, "--levels"},
        {{"--value", "80", "f"}, "--protocol"},
        {{"--protocol", "TCP", "--type", "WORD", "f"}, "--value"},
        {{"--protocol", "TCP", "--offset", "2", "f"}, "--value"},
        {{"--protocol", "TCP", "--value", "80", "--type", "QWORD", "f"}, "--type"},
        {{"--protocol", "TCP", "--value", "80", "--offset", "-1", "f"}, "--offset"},
        {{"--protocol", "TCP", "--value", "80", "--offset", "4294967296", "f"}, "--offset"},
        {{"--protocol", std::string(64, 'x'), "f"}, "--protocol"},
        {{"--protocol", "TCP", "--value", std::string(32, 'v'), "f"}, "--value"},
        {{"--page", "2147483648", "f"}, "--page"},
        {{"--page", "x", "f"}, "--page"},
        {{"--rows-per-page", "10", "f"}, "--page"},
        {{"--page", "1", "--rows-per-page", "0", "f"}, "--rows-per-page"},
        {{"--frames", "9-5", "f"}, "--frames"},
        {{"--frames", "-5", "f"}, "--frames"},
        {{"--frames", "a-b", "f"}, "--frames"},
        {{"--no-details=1", "f"}, "--no-details"},
        {{"--write-pcap", "o.pcap", "--levels", "0", "f"}, "--write-pcap"},
        {{"--write-qmx", "o.qmx", "--protocol", "TCP", "f"}, "--write-qmx"},
        {{"--live", "eth0", "-f", "tcp", "udp"}, "one filter expression"},
        {{"--live", "eth0", "--page", "1"}, "--page"},
        {{"--live", "eth0", "--page", "1", "--rows-per-page", "5"}, "--page"},
        {{"--live", "eth0", "--frames", "1-5"}, "--frames"},
        {{"--live", "eth0", "--write-pcapng", "o.pcapng", "--levels", "1"}, "--write-pcapng"},
        {{"--live", "eth0", "--write-qmx", "o.qmx", "--no-details"}, "--write-qmx"},
        {{"--live", ""}, "--live"},
        {{"--live"}, "--live"},
        {{"--live", "eth0", "--count", "0"}, "--count"},
        {{"--live", "eth0", "--count", "4294967296"}, "--count"},
        {{"--live", "eth0", "--seconds", "0"}, "--seconds"},
        {{"--live", "eth0", "--seconds", "1.5"}, "--seconds"},
        {{"--count", "5", "f"}, "--live"},
        {{"--seconds", "5", "f"}, "--live"},
        {{"--list-adapters", "--live", "eth0"}, "--live"},
        {{"--list-adapters", "f"}, "--list-adapters"},
        {{"--list-adapters", "--no-details"}, "--list-adapters"},
        {{"--list-adapters=1"}, "--list-adapters"},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        DumpOptions o;
        std::string error;
        EXPECT_EQ(Parse(c.args, &o, &error), kExitUsage);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(DumpOptions, LiveCaptureAndAdapterList) {
    DumpOptions live;
    ASSERT_EQ(Parse({"--live", "eth0", "--count", "36", "--seconds=5", "--no-details", "--protocol", "IP"}, &live),
              kExitOk);
    EXPECT_TRUE(live.live());
    EXPECT_EQ(live.liveAdapter, "eth0");
    EXPECT_TRUE(live.countGiven);
    EXPECT_EQ(live.count, 36u);
    EXPECT_TRUE(live.secondsGiven);
    EXPECT_EQ(live.seconds, 5u);
    EXPECT_FALSE(live.switches.showDetails);
    EXPECT_TRUE(live.file.empty());

    DumpOptions toFile;
    ASSERT_EQ(Parse({"--live", "replay0", "--write-qmx", "out.qmx"}, &toFile), kExitOk);
    EXPECT_FALSE(toFile.countGiven);
    EXPECT_FALSE(toFile.secondsGiven);
    EXPECT_EQ(toFile.writeQmx, "out.qmx");

    DumpOptions list;
    ASSERT_EQ(Parse({"--list-adapters"}, &list), kExitOk);
    EXPECT_TRUE(list.listAdapters);
    EXPECT_FALSE(list.live());
}

TEST(DumpOptions, DoubleDashEndsTheOptions) {
    DumpOptions o;
    ASSERT_EQ(Parse({"--", "--odd-name.qmx"}, &o), kExitOk);
    EXPECT_EQ(o.file, "--odd-name.qmx");
}

} // namespace
} // namespace qmx::dump
