// qmxdump_pcapng_test.cpp - qmxdump in a pipeline with the standard capture
// tools: pcapng files that editcap writes decode as their pcap originals,
// pcapng written here opens in tshark with the same frames and times, and
// captures flow through standard input and output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "capture_bytes.h"
#include "qmxdump_process.h"

namespace qmx::dump {
namespace {

using testing::DumpRegistry;
using testing::Outcome;
using testing::RunProgram;
using testing::RunQmxdump;
using testing::Sample;

bool Installed(const char *tool) {
    struct stat st {};
    return stat(tool, &st) == 0;
}

class PcapngPipelineTest : public ::testing::Test {
protected:
    DumpRegistry registry_{testing::ShippedDecoders{}};
    std::string qmxdump_ = testing::QmxdumpArgv({})[0];
};

TEST_F(PcapngPipelineTest, EditcapPcapngDecodesAsThePcap) {
    if (!Installed("/usr/bin/editcap")) GTEST_SKIP() << "editcap is not installed (it comes with tshark)";
    const std::string ng = registry_.file("demo.pcapng");
    Outcome made = RunProgram(registry_, {"/usr/bin/editcap", "-F", "pcapng", Sample("demo.pcap"), ng});
    ASSERT_EQ(made.status, 0) << made.err;
    Outcome pcap = RunQmxdump(registry_, {Sample("demo.pcap")});
    Outcome pcapng = RunQmxdump(registry_, {ng});
    ASSERT_EQ(pcapng.status, 0) << pcapng.err;
    EXPECT_GT(pcap.out.size(), 1000u);
    EXPECT_EQ(pcapng.out, pcap.out);
}

TEST_F(PcapngPipelineTest, WrittenPcapngOpensInTsharkWithTheFramesAndTimesOfThePcap) {
    if (!Installed("/usr/bin/tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh installs it)";
    const std::string ng = registry_.file("out.pcapng"), pcap = registry_.file("out.pcap");
    Outcome written = RunQmxdump(registry_, {"--write-pcapng", ng, "--write-pcap", pcap, Sample("demo.qmx")});
    ASSERT_EQ(written.status, 0) << written.err;
    auto fields = [&](const std::string &file) {
        return RunProgram(registry_, {"/usr/bin/tshark", "-r", file, "-T", "fields", "-e", "frame.time_epoch", "-e",
                                      "frame.len", "-e", "frame.cap_len", "-e", "eth.src", "-e", "frame.protocols"});
    };
    Outcome fromNg = fields(ng), fromPcap = fields(pcap);
    ASSERT_EQ(fromNg.status, 0) << fromNg.err;
    EXPECT_GT(std::count(fromNg.out.begin(), fromNg.out.end(), '\n'), 20);
    EXPECT_EQ(fromNg.out, fromPcap.out);
    // And it reads back here as it was written.
    EXPECT_EQ(RunQmxdump(registry_, {ng}).out, RunQmxdump(registry_, {Sample("demo.qmx")}).out);
}

TEST_F(PcapngPipelineTest, StandardInputDecodesAsTheFile) {
    for (const char *sample : {"demo.pcap", "demo.qmx"}) {
        SCOPED_TRACE(sample);
        Outcome piped =
            RunProgram(registry_, {"/bin/sh", "-c", "cat \"$1\" | \"$0\" -", qmxdump_, Sample(sample)});
        Outcome direct = RunQmxdump(registry_, {Sample(sample)});
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, direct.out);
    }
}

TEST_F(PcapngPipelineTest, StandardOutputFeedsTshark) {
    if (!Installed("/usr/bin/tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh installs it)";
    for (const char *option : {"--write-pcap", "--write-pcapng"}) {
        SCOPED_TRACE(option);
        Outcome read = RunProgram(registry_, {"/bin/sh", "-c", "\"$0\" \"$1\" - \"$2\" | /usr/bin/tshark -r - -T fields -e frame.number",
                                              qmxdump_, option, Sample("demo.pcap")});
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(std::count(read.out.begin(), read.out.end(), '\n'), 36) << read.out;
    }
}

TEST_F(PcapngPipelineTest, StandardInputCannotBePagedAndOneOutputAtMostGoesToStandardOutput) {
    Outcome paged = RunQmxdump(registry_, {"--page", "1", "-"});
    EXPECT_EQ(paged.status, 2);
    EXPECT_NE(paged.err.find("--page needs a file"), std::string::npos) << paged.err;
    Outcome twice = RunQmxdump(registry_, {"--write-pcap", "-", "--write-pcapng", "-", Sample("demo.pcap")});
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("only one output"), std::string::npos) << twice.err;
}

} // namespace
} // namespace qmx::dump
