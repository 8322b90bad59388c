// info_usage_test.cpp - the adapter, NetBIOS and vendor forms of the pingwerk
// program on their own (no namespace needed): the vendor of a prefix, and
// malformed command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netns_lab.h"

namespace {

using zephrane::testing::RunCommand;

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
