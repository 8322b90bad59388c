// qmxdump_messages_test.cpp - what qmxdump says about its inputs and outputs:
// names from outside come back with their terminal controls escaped, and a
// file that is no capture at all is called so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "qmxdump_process.h"

namespace qmx::dump {
namespace {

using testing::DumpRegistry;
using testing::Outcome;
using testing::RunQmxdump;
using testing::Sample;
using testing::ShippedDecoders;

class QmxdumpMessages : public ::testing::Test {
protected:
    DumpRegistry registry_{ShippedDecoders{}};
};

TEST_F(QmxdumpMessages, HostileNamesAreEscaped) {
    // A title change, a bell and a screen clear in the names.
    const std::string hostile = "cap\x1b]0;T\a\x1b[2J";
    const std::string shown = "cap\\x1B]0;T\\x07\\x1B[2J";
    const std::string folder = registry_.file(hostile);
    std::filesystem::create_directory(folder);
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"an input that is not there", {registry_.file(hostile + ".pcap")}, shown + ".pcap"},
        {"an output that cannot be made", {"--write-pcap", folder, Sample("demo.qmx")}, shown + ": Is a directory"},
        {"a PDF that cannot be made", {"--print-pdf", folder, Sample("demo.qmx")}, shown + ": Is a directory"},
        {"an output that is the input",
         {"--write-qmx", registry_.file(hostile + "/in.qmx"), registry_.file(hostile + "/in.qmx")},
         shown + "/in.qmx is the input file"},
    };
    std::filesystem::copy_file(Sample("demo.qmx"), folder + "/in.qmx");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunQmxdump(registry_, c.args);
        EXPECT_NE(outcome.status, 0);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << "a terminal control reached stderr";
        EXPECT_EQ(outcome.err.find('\a'), std::string::npos) << "a terminal control reached stderr";
    }
}

TEST_F(QmxdumpMessages, AFileThatIsNoCaptureIsCalledSo) {
    const std::string text = registry_.file("notes.txt");
    std::ofstream(text) << "hello, this is a text file and no capture\nsecond line\n";
    const std::string out = registry_.file("out");
    const std::vector<std::vector<std::string>> runs = {
        {text},
        {"--write-pcap", out, text},
        {"--write-qmx", out, text},
        {"--print-pdf", out, text},
        {"--page", "0", text},
    };
    for (const auto &args : runs) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome outcome = RunQmxdump(registry_, args);
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find(text + " is not a capture file (pcap, pcapng or ours)"), std::string::npos)
            << outcome.err;
        EXPECT_EQ(outcome.err.find("written"), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace qmx::dump
