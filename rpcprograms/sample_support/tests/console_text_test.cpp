// console_text_test.cpp - outside text that the sample programs echo on the
// terminal (a refused argument, the host name in the time text) reaches it
// with its controls escaped, in a single-byte and in a UTF-8 locale.
#include <netinet/in.h>

#include <fstream>
#include <string>
#include <vector>

#include "sample_fixture.h"
#include "time_protocol.h"

namespace zephrane::rpcsample {
namespace {

using testing::ProgramPath;

// A text with controls in it, as a terminal shows it in each locale.
struct ControlText {
    const char *what;
    std::string raw;
    std::string shownSingleByte; // LC_ALL=C
    std::string shownUtf8;       // LC_ALL=C.UTF-8
};

const char *const kLocales[] = {"C", "C.UTF-8"};

const std::string &Shown(const ControlText &text, const std::string &locale) {
    return locale == "C" ? text.shownSingleByte : text.shownUtf8;
}

// Standard error of a program that has no server to talk to.
std::string ErrorsOf(const std::vector<std::string> &argv) {
    std::vector<std::string> shell{"sh", "-c", "exec \"$@\" 2>&1 >/dev/null", "sh"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    std::string err;
    kvrpc::testing::RunCommand(shell, &err);
    return err;
}

TEST(ConsoleTextTest, ARefusedArgumentIsEchoedEscaped) {
    const ControlText arguments[] = {
        {"a CSI sequence and an OSC title", "--x\x1B[2J\x1B]0;owned\x07", "--x\\x1B[2J\\x1B]0;owned\\x07",
         "--x\\x1B[2J\\x1B]0;owned\\x07"},
        {"a newline", "--two\nlines", "--two\\x0Alines", "--two\\x0Alines"},
        {"a C1 character", "--\xC2\x9B" "31m", "--\xC2\\x9B" "31m", "--\\u009B31m"},
        {"a lone C1 byte", "--\x9B" "31m", "--\\x9B31m", "--\\x9B31m"},
        {"a right-to-left override", "--\xE2\x80\xAE" "exe.pdf", "--\xE2\\x80\xAE" "exe.pdf",
         "--\\u202Eexe.pdf"},
    };
    for (const char *program : {"dlclient", "dlserver", "timeclient", "timeserver"}) {
        for (const std::string locale : kLocales) {
            for (const auto &argument : arguments) {
                SCOPED_TRACE(std::string(program) + ", " + locale + ", " + argument.what);
                const std::string err = ErrorsOf({"env", "LC_ALL=" + locale, ProgramPath(program), argument.raw});
                const std::string line = std::string(program) + ": unknown argument " + Shown(argument, locale) + "\n";
                EXPECT_EQ(err.substr(0, err.find("Usage: ")), line);
            }
        }
    }
}

class ConsoleTextNetnsTest : public testing::SampleNetnsTest {};

// The host names are made real for timeclient alone: its own mount
// namespace holds an /etc/hosts that gives each of them 127.0.0.1.
TEST_F(ConsoleTextNetnsTest, TheHostInTheTimeTextIsEscaped) {
    const ControlText hosts[] = {
        {"a CSI sequence", "a\x1B[2Jb", "a\\x1B[2Jb", "a\\x1B[2Jb"},
        {"a C1 character", "c\xC2\x9B" "d", "c\xC2\\x9B" "d", "c\\u009Bd"},
        {"a lone C1 byte", "g\x9Bh", "g\\x9Bh", "g\\x9Bh"},
        {"a right-to-left override", "e\xE2\x80\xAE" "f", "e\xE2\\x80\xAE" "f", "e\\u202Ef"},
    };
    const std::string hostsFile = TempPath() + "/hosts";
    {
        std::ofstream out(hostsFile);
        out << "127.0.0.1 localhost";
        for (const auto &host : hosts) out << ' ' << host.raw;
        out << '\n';
    }
    kvrpc::testing::ChildProcess server;
    ASSERT_TRUE(StartServer(server, "timeserver"));
    ASSERT_NE(WaitForPort(timeprog::TIMEPROG, timeprog::TIMEVERS, IPPROTO_UDP, true), 0);
    for (const std::string locale : kLocales) {
        for (const auto &host : hosts) {
            SCOPED_TRACE(locale + ", " + host.what);
            const auto run = Run({"unshare", "--mount", "sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"",
                                  hostsFile, "env", "LC_ALL=" + locale, ProgramPath("timeclient"), "--host", host.raw});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const std::string start = "Time on " + Shown(host, locale) + " is ";
            EXPECT_EQ(run.out.substr(0, start.size()), start) << run.out;
            EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
        }
    }
}

} // namespace
} // namespace zephrane::rpcsample
