// info_usage_test.cpp - the adapter, NetBIOS and vendor forms of the pingwerk
// program on their own (no namespace needed): the vendor of a prefix, remote
// names with terminal controls in the name cache, and malformed command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "netns_lab.h"

namespace {

using zephrane::testing::RunCommand;
using zephrane::testing::TempDir;

int Pingwerk(const std::vector<std::string> &args, std::string *output)
{
    std::vector<std::string> argv{PINGWERK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, output, 20000);
}

TEST(PingwerkInfoForms, VendorOfAPrefix)
{
    struct Case {
        const char *prefix;
        int exit;
        const char *output;
    };
    const Case cases[] = {
        {"00-00-5A", 0, "SK\n"},
        {"02-07-01", 0, "MICOM/Interlan\n"},
        {"00-00-68", 0, "Rosemount Controls\n"},
        {"00:00:68:12:34:56", 0, "Rosemount Controls\n"},
        {"aa-00-04", 0, "DEC\n"},
        {"FF-FF-FF", 1, ""},
        {"00-00", 2, "pingwerk: --vendor XX-XX-XX\n"},
        {"00_00_5A", 2, "pingwerk: --vendor XX-XX-XX\n"},
        {"0G-00-5A", 2, "pingwerk: --vendor XX-XX-XX\n"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(Pingwerk({"--vendor", c.prefix}, &out), c.exit) << c.prefix;
        EXPECT_EQ(out, c.output) << c.prefix;
    }
}

// A line of the name cache file: the 16 name bytes (blank-padded, suffix 20h)
// and the flags in hex, the address 10.77.1.2, the expiry time.
std::string CacheLine(const std::string &name)
{
    std::string padded = name;
    padded.resize(16, ' ');
    std::string line;
    char hex[3];
    for (const char c : padded) {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        line += hex;
    }
    return line + " 0400 0A4D0102 " + std::to_string(std::time(nullptr) + 300) + "\n";
}

TEST(PingwerkInfoForms, RemoteNamesShowTheirControlsAsDots)
{
    TempDir dir;
    const std::string cache = dir.path() + "/nbt-names";
    std::ofstream(cache) << CacheLine("A\x9B" "1") << CacheLine("B\xC2\x9B" "2") << CacheLine("\xE2\x80\xAE" "C3")
                         << CacheLine("D\x1B[2J4");
    struct Case {
        const char *locale;
        std::vector<std::string> rows; // how the rows begin
    };
    const Case cases[] = {
        {"C.UTF-8", {"\t0400\tA.1\t", "\t0400\tB.2\t", "\t0400\t.C3\t", "\t0400\tD.[2J4\t"}},
        // Single bytes: E2 and AE are letters there, 80 and 9B controls.
        {"C", {"\t0400\tA.1\t", "\t0400\tB\xC2.2\t", "\t0400\t\xE2.\xAE" "C3\t", "\t0400\tD.[2J4\t"}},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(RunCommand({"env", "ZEPHRANE_NBT_CACHE=" + cache, std::string("LC_ALL=") + c.locale, PINGWERK_PATH,
                              "--nbt", "cache"},
                             &out, 20000),
                  0)
            << c.locale;
        std::vector<std::string> rows;
        for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            rows.push_back(out.substr(start, end - start));
        ASSERT_EQ(rows.size(), c.rows.size()) << c.locale << "\n" << out;
        for (const std::string &begin : c.rows) {
            const auto begins = [&](const std::string &row) { return row.starts_with(begin); };
            EXPECT_EQ(std::count_if(rows.begin(), rows.end(), begins), 1)
                << c.locale << ": " << begin << " in\n" << out;
        }
    }
}

TEST(PingwerkInfoForms, MalformedCommandLines)
{
    const std::vector<std::vector<std::string>> lines = {
        {"--cards", "extra"},
        {"--nbt"},
        {"--nbt", "a", "b"},
        {"--vendor"},
        {"--change-ip"},
        {"--change-ip", "eth0"},
        {"--change-ip", "eth0", "10.0.0.1"},
        {"--change-ip", "eth0", "10.0.0.1", "255.0.0.0", "--ping"},
    };
    for (const auto &line : lines) {
        std::string out;
        EXPECT_EQ(Pingwerk(line, &out), 2) << line[0] << " " << line.size();
        EXPECT_EQ(out.rfind("pingwerk: " + line[0], 0), 0u) << out;
    }
}

TEST(PingwerkInfoForms, HelpListsTheForms)
{
    std::string out;
    ASSERT_EQ(Pingwerk({"--help"}, &out), 0);
    for (const char *form : {"--cards", "--change-ip CARD ADDRESS MASK [--no-ping] | CARD --dhcp",
                             "--nbt local|cache|HOST", "--vendor XX-XX-XX"})
        EXPECT_NE(out.find(form), std::string::npos) << form;
}

} // namespace
