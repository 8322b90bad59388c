// qmxdump_output_files_test.cpp - what each output option does to what
// already stands at OUT: a regular file is replaced only by a whole output,
// a link keeps pointing at its file, the input is refused, a device or FIFO
// is written in place and never removed, and a failure says so and exits 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "qmxdump_process.h"
#include "small_tmpfs.h"

namespace qmx::dump {
namespace {

namespace fs = std::filesystem;
using testing::DumpRegistry;
using testing::Outcome;
using testing::RunQmxdump;
using testing::Sample;
using testing::ShippedDecoders;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> Names(const std::string &directory) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// The four options that write a file, with the arguments that go with each.
struct Output {
    const char *option;
};
const Output kOutputs[] = {{"--write-pcap"}, {"--write-pcapng"}, {"--write-qmx"}, {"--print-pdf"}};

class OutputFiles : public ::testing::TestWithParam<Output> {
protected:
    void SetUp() override {
        fs::copy_file(Sample("demo.qmx"), input_);
        // What a whole output looks like, written to a fresh name.
        const Outcome fresh = Run(registry_.file("reference"));
        ASSERT_EQ(fresh.status, 0) << fresh.err;
        reference_ = ReadAll(registry_.file("reference"));
        ASSERT_GT(reference_.size(), 100u);
        fs::remove(registry_.file("reference"));
    }
    Outcome Run(const std::string &out) { return RunQmxdump(registry_, {GetParam().option, out, input_}); }

    DumpRegistry registry_{ShippedDecoders{}};
    std::string input_ = registry_.file("input.qmx");
    std::string reference_;
};

TEST_P(OutputFiles, EachKindOfOutOnlyLosesWhatThisRunMade) {
    const std::string directory = registry_.file("outs");
    fs::create_directory(directory);
    const std::string old = "an old file that only a whole output may replace\n";
    const std::string inputBytes = ReadAll(input_);
    struct Case {
        const char *name;
        // Makes what stands at OUT; the name qmxdump is given.
        std::string (*make)(const std::string &directory, const std::string &input, const std::string &old);
        int status;
        const char *message;
    } cases[] = {
        {"a new name",
         [](const std::string &d, const std::string &, const std::string &) { return d + "/new"; }, 0, ""},
        {"a regular file",
         [](const std::string &d, const std::string &, const std::string &o) {
             WriteAll(d + "/file", o);
             chmod((d + "/file").c_str(), 0640);
             return d + "/file";
         },
         0, ""},
        {"a link to a regular file",
         [](const std::string &d, const std::string &, const std::string &o) {
             WriteAll(d + "/linked", o);
             fs::create_symlink("linked", d + "/link");
             return d + "/link";
         },
         0, ""},
        {"a link to nothing yet",
         [](const std::string &d, const std::string &, const std::string &) {
             fs::create_symlink("later", d + "/dangling");
             return d + "/dangling";
         },
         0, ""},
        {"the input",
         [](const std::string &, const std::string &i, const std::string &) { return i; }, 2, "is the input file"},
        {"a link to the input",
         [](const std::string &d, const std::string &i, const std::string &) {
             fs::create_symlink(i, d + "/input-link");
             return d + "/input-link";
         },
         2, "is the input file"},
        {"a directory",
         [](const std::string &d, const std::string &, const std::string &) {
             fs::create_directory(d + "/folder");
             return d + "/folder";
         },
         1, "Is a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = c.make(directory, input_, old);
        struct stat before {};
        const bool existed = lstat(out.c_str(), &before) == 0;
        const Outcome outcome = Run(out);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadAll(input_), inputBytes);
        struct stat after {};
        ASSERT_EQ(lstat(out.c_str(), &after), 0) << "OUT is gone";
        if (existed) {
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "OUT changed its kind";
        }
        if (c.status == 0) {
            EXPECT_EQ(ReadAll(out), reference_);
            if (existed && S_ISREG(before.st_mode)) {
                EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
            }
        }
    }
    // Every output took its place: no temporary file is left beside them.
    EXPECT_EQ(Names(directory), (std::set<std::string>{"new", "file", "linked", "link", "later", "dangling",
                                                        "input-link", "folder"}));
}

TEST_P(OutputFiles, AFifoIsWrittenInPlace) {
    const std::string fifo = registry_.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, the FIFO never blocks qmxdump's
    // open; its buffer holds the whole output.
    const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 1 << 20);
    const Outcome outcome = Run(fifo);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string got;
    char block[65536];
    for (ssize_t n; (n = read(reader, block, sizeof block)) > 0;) got.append(block, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(got, reference_);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_P(OutputFiles, StandardOutput) {
    const Outcome outcome = RunQmxdump(registry_, {GetParam().option, "-", input_});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, reference_);
}

TEST_P(OutputFiles, ADeviceThatFailsIsReportedAndStays) {
    // A private node of the device that answers every write with "No space
    // left on device", so that nothing of the machine's /dev is at stake.
    const std::string device = registry_.file("full");
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node (needs root): " << std::strerror(errno);
    const Outcome outcome = Run(device);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos) << outcome.err;
    struct stat st {};
    ASSERT_EQ(lstat(device.c_str(), &st), 0) << "the device node was removed";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 7));
}

TEST_P(OutputFiles, AFullFileSystemKeepsTheOldFile) {
    // Room for the old file's page alone: never for a second file.
    qmx::testing::SmallTmpfs tmpfs(4096);
    if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.error();
    ASSERT_GT(reference_.size(), 4096u);
    const std::string out = tmpfs.file("out");
    const std::string old = "the old file\n";
    WriteAll(out, old);
    const Outcome outcome = Run(out);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadAll(out), old);
    EXPECT_EQ(Names(tmpfs.file("")), (std::set<std::string>{"out"}));
}

INSTANTIATE_TEST_SUITE_P(EveryOption, OutputFiles, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<Output> &param) {
                             std::string name;
                             for (const char *p = param.param.option; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

} // namespace
} // namespace qmx::dump
