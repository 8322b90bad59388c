// cli_usage_test.cpp - the pingwerk program's help, version and malformed
// command lines (none of these sends anything).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netns_lab.h"

namespace {

using zephrane::testing::RunCommand;

int Pingwerk(const std::vector<std::string> &args, std::string *output) {
    std::vector<std::string> argv{PINGWERK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, output, 20000);
}

TEST(PingwerkProgram, HelpListsEveryForm) {
    std::string out;
    ASSERT_EQ(Pingwerk({"--help"}, &out), 0);
    for (const char *form :
         {"--ping HOST [--count N] [--size N] [--ttl N] [--records]", "--traceroute HOST [--records]", "--version"}) {
        EXPECT_NE(out.find(form), std::string::npos) << form;
    }
}

TEST(PingwerkProgram, VersionIsTheBuildsVersion) {
    std::string out;
    ASSERT_EQ(Pingwerk({"--version"}, &out), 0);
    EXPECT_EQ(out.rfind("pingwerk 1.0.0.", 0), 0u) << out;
}

struct UsageCase {
    std::vector<std::string> args;
    const char *message;
};

class MalformedCommandLines : public ::testing::TestWithParam<UsageCase> {};

TEST_P(MalformedCommandLines, EndWithExitCodeTwoAndSayWhy) {
    std::string out;
    EXPECT_EQ(Pingwerk(GetParam().args, &out), 2);
    EXPECT_NE(out.find(GetParam().message), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MalformedCommandLines,
    ::testing::Values(UsageCase{{"--ping"}, "needs a HOST"},
                      UsageCase{{"--ping", "10.0.0.1", "--count"}, "--count needs a number"},
                      UsageCase{{"--ping", "10.0.0.1", "--count", "x"}, "--count needs a number"},
                      UsageCase{{"--ping", "10.0.0.1", "--count", "0"}, "--count must be between"},
                      UsageCase{{"--ping", "10.0.0.1", "--size", "-5"}, "--size needs a number"},
                      // Numbers the job's int cannot hold.
                      UsageCase{{"--ping", "10.0.0.1", "--size", "4294967295"}, "--size must be between 0 and"},
                      UsageCase{{"--ping", "10.0.0.1", "--size", "2147483648"}, "--size must be between 0 and"},
                      UsageCase{{"--ping", "10.0.0.1", "--ttl", "4294967295"}, "--ttl must be between 0 and"},
                      UsageCase{{"--ping", "10.0.0.1", "10.0.0.2"}, "unexpected"},
                      UsageCase{{"--ping", "10.0.0.1", "--fast"}, "unexpected"},
                      UsageCase{{"--traceroute"}, "exactly one HOST"},
                      UsageCase{{"--traceroute", "a", "b"}, "exactly one HOST"},
                      UsageCase{{"--ping", "--records"}, "needs a HOST"},
                      UsageCase{{"--traceroute", "--records"}, "exactly one HOST"},
                      UsageCase{{"--traceroute", "a", "--records", "--records"}, "exactly one HOST"},
                      UsageCase{{"--traceroute", "--records", "a", "b"}, "exactly one HOST"},
                      UsageCase{{"--frobnicate"}, "unknown option"},
                      // Words from the command line come back with their controls escaped.
                      UsageCase{{"--\x1b]0;T\a"}, "unknown option --\\x1B]0;T\\x07\n"},
                      UsageCase{{"--ping", "10.0.0.1", "--count", "\x1b[2J"}, "not \"\\x1B[2J\""}));

} // namespace
