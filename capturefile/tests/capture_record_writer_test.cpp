// capture_record_writer_test.cpp - the buffered record writer: the same
// bytes as the unbuffered writer, records reaching the file without a close,
// a full file system, a removed file, a file that cannot be created, and a
// close racing the writing thread.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "capture_bytes.h"
#include "capture_reader.h"
#include "capture_record_writer.h"
#include "small_tmpfs.h"

namespace {

using qmx::CaptureFileWriter;
using qmx::CaptureRecordWriter;
using qmx::CaptureStartTime;
using qmx::WriterFault;
using qmx::testing::Pattern;
using qmx::testing::ReadFile;
using qmx::testing::SmallTmpfs;
using qmx::testing::TempDir;

const CaptureStartTime kStart{2026, 12, 4, 24, 23, 5, 6, 7};

struct Faults {
    std::atomic<int> calls{0};
    std::atomic<int> lastError{0};
    std::atomic<int> lastFault{-1};
    static void Record(void *context, WriterFault fault, int error) {
        auto *faults = static_cast<Faults *>(context);
        faults->calls.fetch_add(1);
        faults->lastError.store(error);
        faults->lastFault.store(static_cast<int>(fault));
    }
};

off_t FileSize(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

// Reads the file back: the frames in order, and how it ended.
struct ReadBack {
    std::vector<std::vector<uint8_t>> frames;
    qmx::ReadStatus ending = qmx::ReadStatus::Error;
};
ReadBack ReadAll(const std::string &path) {
    ReadBack back;
    qmx::CaptureReader reader;
    std::string error;
    if (reader.Open(path.c_str(), &error) == 0) return back;
    qmx::CaptureFrame frame;
    while ((back.ending = reader.Next(&frame)) == qmx::ReadStatus::Frame)
        back.frames.emplace_back(frame.data.begin(), frame.data.end());
    return back;
}

TEST(CaptureRecordWriter, WritesTheSameBytesAsTheUnbufferedWriter) {
    TempDir dir;
    const std::vector<std::vector<uint8_t>> frames = {Pattern(60, 1), {}, Pattern(1514, 7), Pattern(1600, 9)};
    CaptureFileWriter plain;
    ASSERT_EQ(plain.CreateCaptureFile(dir.file("plain.qmx").c_str(), kStart), 1);
    // A buffer just larger than one record: flushes while records come.
    CaptureRecordWriter buffered(1600);
    ASSERT_EQ(buffered.Create(dir.file("buffered.qmx").c_str(), kStart), 1);
    for (int round = 0; round < 50; ++round) {
        for (size_t i = 0; i < frames.size(); ++i) {
            const uint32_t n = static_cast<uint32_t>(round * 10 + i);
            ASSERT_EQ(plain.WriteCaptureRecord(n, n * 3, frames[i]), 1);
            ASSERT_EQ(buffered.Write(n, n * 3, frames[i]), 1);
        }
    }
    EXPECT_EQ(buffered.records(), 200u);
    ASSERT_EQ(plain.Close(), 1);
    ASSERT_EQ(buffered.Close(), 1);
    EXPECT_EQ(ReadFile(dir.file("buffered.qmx")), ReadFile(dir.file("plain.qmx")));
}

TEST(CaptureRecordWriter, RecordsReachTheFileWithoutAClose) {
    TempDir dir;
    const std::string path = dir.file("live.qmx");
    CaptureRecordWriter writer;
    ASSERT_EQ(writer.Create(path.c_str(), kStart), 1);
    ASSERT_EQ(writer.Write(1, 2, Pattern(60, 3)), 1);
    const off_t expected = 32 + 12 + 60;
    // The flusher writes it out once it is 100 ms old; wait at most 5 s.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (FileSize(path) != expected && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(FileSize(path), expected);

    // Flush writes out at once (before a page of the file is read).
    ASSERT_EQ(writer.Write(2, 3, Pattern(10, 3)), 1);
    ASSERT_EQ(writer.Flush(), 1);
    EXPECT_EQ(FileSize(path), expected + 22);
}

TEST(CaptureRecordWriter, FullFileSystemKeepsWholeRecordsAndReportsOnce) {
    SmallTmpfs disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.error();
    const std::string path = disk.file("ethernet.cap");
    Faults faults;
    CaptureRecordWriter writer(8192);
    writer.SetFaultHandler(Faults::Record, &faults);
    ASSERT_EQ(writer.Create(path.c_str(), kStart), 1);
    uint32_t taken = 0;
    for (uint32_t n = 0; n < 1000; ++n) {
        if (writer.Write(n, n, Pattern(1000, static_cast<uint8_t>(n))) == 0) break;
        ++taken;
    }
    EXPECT_LT(taken, 1000u);
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(writer.Write(5000, 0, Pattern(60, 0)), 0);
    writer.Close();
    EXPECT_EQ(faults.calls.load(), 1);
    EXPECT_EQ(faults.lastFault.load(), static_cast<int>(WriterFault::WriteFailed));
    EXPECT_EQ(faults.lastError.load(), ENOSPC);

    // Whatever reached the disk is whole records, in order, intact.
    const ReadBack back = ReadAll(path);
    EXPECT_EQ(back.ending, qmx::ReadStatus::End);
    ASSERT_GT(back.frames.size(), 10u);
    EXPECT_LE(back.frames.size(), taken);
    for (size_t i = 0; i < back.frames.size(); ++i)
        ASSERT_EQ(back.frames[i], Pattern(1000, static_cast<uint8_t>(i))) << i;
    EXPECT_EQ(FileSize(path), static_cast<off_t>(32 + back.frames.size() * 1012));
}

TEST(CaptureRecordWriter, RemovedFileStopsTheWritingWithOneReport) {
    TempDir dir;
    const std::string path = dir.file("ethernet.cap");
    Faults faults;
    CaptureRecordWriter writer;
    writer.SetFaultHandler(Faults::Record, &faults);
    ASSERT_EQ(writer.Create(path.c_str(), kStart), 1);
    ASSERT_EQ(writer.Write(1, 1, Pattern(60, 1)), 1);
    ASSERT_EQ(writer.Flush(), 1);
    ASSERT_EQ(unlink(path.c_str()), 0);
    writer.Write(2, 2, Pattern(60, 2));
    EXPECT_EQ(writer.Flush(), 0);
    EXPECT_EQ(writer.Write(3, 3, Pattern(60, 3)), 0);
    writer.Close();
    EXPECT_EQ(faults.calls.load(), 1);
    EXPECT_EQ(faults.lastFault.load(), static_cast<int>(WriterFault::FileRemoved));
}

TEST(CaptureRecordWriter, FileThatCannotBeCreatedLeavesNoneOpen) {
    TempDir dir;
    CaptureRecordWriter writer;
    int error = 0;
    EXPECT_EQ(writer.Create(dir.file("no-such-dir/ethernet.cap").c_str(), &error), 0);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(writer.Write(1, 1, Pattern(60, 1)), 0);
    EXPECT_EQ(writer.Close(), 1);
}

TEST(CaptureRecordWriter, CloseAndCreateNeverMeetARecordHalfway) {
    TempDir dir;
    CaptureRecordWriter writer(4096);
    ASSERT_EQ(writer.Create(dir.file("a.qmx").c_str(), kStart), 1);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        for (uint32_t n = 0; !stop.load(); ++n) writer.Write(n, n, Pattern(300, static_cast<uint8_t>(n)));
    });
    for (int i = 0; i < 200; ++i) {
        writer.Close();
        ASSERT_EQ(writer.Create(dir.file(i % 2 ? "a.qmx" : "b.qmx").c_str(), kStart), 1);
    }
    stop.store(true);
    reader.join();
    writer.Close();
    for (const char *name : {"a.qmx", "b.qmx"}) {
        const ReadBack back = ReadAll(dir.file(name));
        EXPECT_EQ(back.ending, qmx::ReadStatus::End) << name;
        for (const auto &frame : back.frames) ASSERT_EQ(frame.size(), 300u);
    }
}

} // namespace
