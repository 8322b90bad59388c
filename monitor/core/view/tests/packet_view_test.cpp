// packet_view_test.cpp - the packet view's logic through fakes of the
// window: capture modes and counters, the per-frame path into the ring,
// the file and the rows, the file view's pages and commands, selection with
// the hex pane, the view switches, and the faults of the capture file.
//
// Frames follow the test plug-ins' format: LNK (level 1, two type bytes)
// takes any frame; "00 01 07 00 ..." adds NET (level 3) and APP (level 5).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture_bytes.h"
#include "capture_reader.h"
#include "chain_fixture.h"
#include "fake_window.h"
#include "hex_view.h"
#include "monitor_commands.h"
#include "packet_view.h"
#include "pcapng_format.h"
#include "small_tmpfs.h"
#include "view_settings.h"
#include "zephrane/registry.h"

namespace {

using namespace qmx;
using qmx::testing::FakeWindow;
using qmx::testing::Hex;
using qmx::testing::TempDir;

std::string TestPlugin(const char *name) { return std::string(QMX_TEST_PLUGIN_DIR) + "/" + name + ".so"; }

// LNK, NET protocol 7, APP with the rest: five rows with details.
std::vector<uint8_t> FullFrame(uint32_t number, size_t length = 60) {
    std::vector<uint8_t> frame = Hex("00 01 07 00");
    while (frame.size() < length) frame.push_back(static_cast<uint8_t>('a' + (number + frame.size()) % 26));
    return frame;
}

// A capture file of `count` full frames numbered from `first`.
std::vector<uint8_t> CaptureOf(uint32_t count, uint32_t first = 1, bool header = true) {
    std::vector<uint8_t> bytes;
    if (header) {
        bytes.assign(kCaptureHeaderSize, 0);
        std::copy(std::begin(kCaptureMagic), std::end(kCaptureMagic), bytes.begin());
    }
    for (uint32_t n = first; n < first + count; ++n) qmx::testing::AppendRecord(bytes, n, n * 10, FullFrame(n));
    return bytes;
}

class PacketViewTest : public ::testing::Test {
protected:
    void Make(uint32_t maxScreenRows = 1000, uint32_t rowsPerPage = 500, std::string workingFile = "") {
        view.reset();
        ASSERT_EQ(buffer.AllocateBuffer(maxScreenRows, &window), 0);
        PacketViewConfig config;
        config.maxScreenRows = maxScreenRows;
        config.rowsPerPage = rowsPerPage;
        config.workingFile = workingFile.empty() ? dir.file("ethernet.cap") : workingFile;
        view = std::make_unique<PacketView>(chain.table(), buffer, window.ports(), config);
    }
    void Deliver(uint32_t sequence, const std::vector<uint8_t> &frame) {
        CaptureBuffer::StoreFrame(&buffer, sequence, sequence * 10, frame.data(), static_cast<uint32_t>(frame.size()));
    }
    // The frame numbers of the top-level rows shown, once pending rows are applied.
    std::vector<uint32_t> ShownNumbers() {
        view->rows().Apply(nullptr);
        std::vector<uint32_t> numbers;
        for (uint32_t r = 0; r < view->rows().RootRows(); ++r) {
            RowInfo info;
            view->rows().Info(view->rows().Root(r), &info);
            numbers.push_back(static_cast<uint32_t>(std::strtoul(info.text.c_str(), nullptr, 10)));
        }
        return numbers;
    }
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
        std::vector<uint32_t> out;
        for (uint32_t n = first; n <= last; ++n) out.push_back(n);
        return out;
    }
    size_t RowsPerFullFrame() {
        return chain.Decode(FullFrame(1)).size();
    }
    bool StatusContains(const std::string &text) {
        for (const auto &s : window.Status0())
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    int StatusCount(const std::string &text) {
        int n = 0;
        for (const auto &s : window.Status0()) n += s.find(text) != std::string::npos;
        return n;
    }

    TempDir dir;
    qmx::testing::DecoderChain chain{{TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")}};
    FakeWindow window;
    CaptureBuffer buffer;
    std::unique_ptr<PacketView> view;
};

TEST_F(PacketViewTest, DiskCounterStartsAtOneAndScreenCounterContinues) {
    Make();
    window.recordPart1 = true;
    view->CaptureToScreen();
    for (uint32_t n = 1; n <= 3; ++n) Deliver(n, FullFrame(n));
    view->StopCapture();
    view->CaptureToDisk();
    for (uint32_t n = 1; n <= 2; ++n) Deliver(n, FullFrame(n));
    view->StopCapture();
    view->CaptureToScreen();
    Deliver(9, FullFrame(9));
    view->StopCapture();
    EXPECT_EQ(window.Status1(),
              (std::vector<std::string>{"Screen", "0", "1", "2", "Disk", "1", "2", "Screen", "3"}));
    // The file holds the last capture only.
    qmx::CaptureReader reader;
    std::string error;
    ASSERT_EQ(reader.Open(dir.file("ethernet.cap").c_str(), &error), 1);
    CaptureFrame frame;
    ASSERT_EQ(reader.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 9u);
    EXPECT_EQ(reader.Next(&frame), ReadStatus::End);
}

TEST_F(PacketViewTest, DiskCaptureWritesRecordsAndShowsNoRows) {
    Make();
    view->CaptureToDisk();
    for (uint32_t n = 1; n <= 5; ++n) Deliver(n, FullFrame(n));
    EXPECT_EQ(buffer.count(), 0u); // delivered, not stored
    view->StopCapture();
    EXPECT_TRUE(ShownNumbers().empty());
    qmx::CaptureReader reader;
    std::string error;
    ASSERT_EQ(reader.Open(dir.file("ethernet.cap").c_str(), &error), 1);
    CaptureFrame frame;
    for (uint32_t n = 1; n <= 5; ++n) {
        ASSERT_EQ(reader.Next(&frame), ReadStatus::Frame);
        EXPECT_EQ(frame.sequence, n);
        EXPECT_EQ(frame.timestamp, n * 10);
    }
}

TEST_F(PacketViewTest, FramesAreDroppedWhileIdleOrViewingAFile) {
    Make();
    Deliver(1, FullFrame(1));
    qmx::testing::WriteFile(dir.file("view.qmx"), CaptureOf(3));
    window.openAnswer = dir.file("view.qmx");
    view->FileOpen();
    view->WaitForPage();
    Deliver(2, FullFrame(2));
    EXPECT_EQ(buffer.count(), 0u);
    EXPECT_EQ(view->frameCounter(), 0u);
    EXPECT_EQ(ShownNumbers(), Range(1, 3)); // the file's rows only
}

TEST_F(PacketViewTest, OpenWhileCapturingStopsTheCaptureBeforeTheDialog) {
    Make();
    view->CaptureToScreen();
    Deliver(1, FullFrame(1));
    window.openAnswer.clear(); // the user cancels the dialog
    view->FileOpen();
    EXPECT_EQ(window.openDialogs, 1);
    EXPECT_EQ(view->mode(), MODE_IDLE);
    EXPECT_FALSE(view->captureFileOpen());
    EXPECT_EQ(buffer.mode(), BUFFER_OFF);
    // The frame captured before is in the file, flushed by the stop.
    EXPECT_EQ(std::filesystem::file_size(dir.file("ethernet.cap")), kCaptureHeaderSize + 12 + 60);
}

TEST_F(PacketViewTest, ZeroScreenRowsDropEveryFrameInBothModes) {
    Make(0);
    for (bool toDisk : {false, true}) {
        toDisk ? view->CaptureToDisk() : view->CaptureToScreen();
        Deliver(1, FullFrame(1));
        view->StopCapture();
    }
    EXPECT_TRUE(ShownNumbers().empty());
    EXPECT_EQ(std::filesystem::file_size(dir.file("ethernet.cap")), kCaptureHeaderSize);
}

TEST_F(PacketViewTest, LongFrameKeepsAllBytesInTheFileAnd1514InTheRing) {
    Make();
    view->CaptureToScreen();
    Deliver(1, FullFrame(1, 1600));
    uint8_t data[1514];
    uint32_t sequence = 0, timestamp = 0, length = sizeof data;
    ASSERT_EQ(view->ReadFrame(0, &sequence, &timestamp, data, &length), 1);
    EXPECT_EQ(length, 1514u);
    EXPECT_EQ(sequence, 1u);
    view->StopCapture();
    qmx::CaptureReader reader;
    std::string error;
    ASSERT_EQ(reader.Open(dir.file("ethernet.cap").c_str(), &error), 1);
    CaptureFrame frame;
    ASSERT_EQ(reader.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.storedLength, 1600u);
}

TEST_F(PacketViewTest, StartingACaptureClearsThePanesAfterOneHundredMilliseconds) {
    Make();
    view->CaptureToScreen();
    Deliver(1, FullFrame(1));
    EXPECT_EQ(ShownNumbers(), Range(1, 1));
    view->StopCapture();
    const int clearsBefore = window.clearSelectionCalls;
    const auto start = std::chrono::steady_clock::now();
    view->CaptureToScreen();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(100));
    EXPECT_GE(window.dispatchCalls, 2);
    EXPECT_EQ(window.clearSelectionCalls, clearsBefore + 1);
    EXPECT_TRUE(ShownNumbers().empty());
    const auto status = window.Status0();
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status[status.size() - 2], "Clearing ...");
    EXPECT_EQ(status.back(), "");
    EXPECT_EQ(window.Last1(), "Screen");
    EXPECT_EQ(window.hexText, "");
    EXPECT_EQ(window.enabled.back(), std::make_pair(static_cast<int>(kCmdPrint), true));
    EXPECT_EQ(view->mode(), MODE_SCREEN);
    EXPECT_EQ(view->fileName(), "");
}

TEST_F(PacketViewTest, CaptureStartedWhileAFileIsViewedGetsNoRowOfThatFile) {
    qmx::testing::WriteFile(dir.file("big.qmx"), CaptureOf(4000, 1));
    Make(1000, 4000);
    window.openAnswer = dir.file("big.qmx");
    view->FileOpen();
    view->CaptureToScreen(); // while the page is (most likely) still read
    EXPECT_FALSE(view->pageBeingRead());
    for (uint32_t n = 90001; n <= 90003; ++n) Deliver(n, FullFrame(n));
    EXPECT_EQ(ShownNumbers(), Range(90001, 90003));
    EXPECT_TRUE(StatusContains("Clearing ..."));
    EXPECT_EQ(window.caption, "Zephrane Network Monitor");
    EXPECT_EQ(view->currentFileName(), "");
    // The redrawing the page switched off (none here: no Shift) is never left off.
    for (bool on : window.Redraw()) EXPECT_TRUE(on);
}

TEST_F(PacketViewTest, PagesOfTwelveHundredRecords) {
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(1200));
    Make(1000, 500);
    window.openAnswer = dir.file("f.qmx");
    view->FileOpen();
    view->WaitForPage();
    EXPECT_EQ(ShownNumbers(), Range(1, 500));
    EXPECT_EQ(window.caption, "Zephrane Network Monitor - [f.qmx]");
    EXPECT_EQ(window.Status0().back(), "Done");
    EXPECT_TRUE(StatusContains("Parsing capture data..."));
    EXPECT_EQ(window.Last1(), "500");
    EXPECT_EQ(window.selectFirstCalls.load(), 1);

    view->NextPage();
    view->WaitForPage();
    EXPECT_EQ(ShownNumbers(), Range(501, 1000));
    view->NextPage();
    view->WaitForPage();
    EXPECT_EQ(ShownNumbers(), Range(1001, 1200));
    EXPECT_EQ(view->pager().pageStart(3), -1);
    view->NextPage();
    view->WaitForPage();
    EXPECT_EQ(view->pager().currentPage(), 2);
    EXPECT_EQ(ShownNumbers(), Range(1001, 1200));
    view->PreviousPage();
    view->WaitForPage();
    EXPECT_EQ(ShownNumbers(), Range(501, 1000));

    // Rows of a viewed frame find it again by its record's offset.
    uint8_t data[1514];
    uint32_t sequence = 0, timestamp = 0, length = sizeof data;
    const int32_t key = view->rows().ItemData(view->rows().Root(0));
    ASSERT_EQ(view->ReadFrame(key, &sequence, &timestamp, data, &length), 1);
    EXPECT_EQ(sequence, 501u);
    EXPECT_EQ(key, static_cast<int32_t>(32 + 500 * (12 + 60)));
    EXPECT_EQ(view->ReadFrame(-1, &sequence, &timestamp, data, &length), 0);
}

TEST_F(PacketViewTest, FileOfExactlyOnePageHasAnEmptySecondPage) {
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(500));
    Make(1000, 500);
    view->OpenCaptureView(dir.file("f.qmx").c_str(), PageRequest::First);
    view->WaitForPage();
    EXPECT_EQ(view->pager().pageStart(1), static_cast<int64_t>(32 + 500 * 72));
    view->NextPage();
    view->WaitForPage();
    EXPECT_EQ(view->pager().currentPage(), 1);
    EXPECT_TRUE(ShownNumbers().empty());
    view->NextPage();
    view->WaitForPage();
    EXPECT_EQ(view->pager().currentPage(), 1);
}

TEST_F(PacketViewTest, PreviousOnTheFirstPageAndRequestsWithoutAFileDoNothing) {
    Make();
    view->NextPage(); // no file
    EXPECT_FALSE(view->pageBeingRead());
    EXPECT_EQ(window.focusCalls, 0);
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(3));
    view->OpenCaptureView(dir.file("f.qmx").c_str(), PageRequest::First);
    view->WaitForPage();
    const auto statusBefore = window.Status0().size();
    view->PreviousPage();
    EXPECT_FALSE(view->pageBeingRead());
    EXPECT_EQ(window.Status0().size(), statusBefore);
    EXPECT_EQ(ShownNumbers(), Range(1, 3));
}

// Holds the page thread when it shows a frame number, until released.
class PageGate {
public:
    explicit PageGate(FakeWindow &window, const std::string &number) : window_(window) {
        window.onStatus = [this, number](int part, const std::string &text) {
            if (part != 1 || text != number) return;
            std::unique_lock<std::mutex> guard(lock_);
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(guard, std::chrono::seconds(10), [this] { return released_; });
        };
    }
    ~PageGate() { window_.onStatus = nullptr; }
    PageGate(const PageGate &) = delete;
    PageGate &operator=(const PageGate &) = delete;
    bool WaitHeld() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [this] { return held_; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    FakeWindow &window_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

TEST_F(PacketViewTest, PageRequestsWhileAPageIsReadAreIgnored) {
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(1200));
    Make(1000, 500);
    window.openAnswer = dir.file("f.qmx");
    PageGate gate(window, "3");
    view->FileOpen();
    ASSERT_TRUE(gate.WaitHeld());
    EXPECT_TRUE(view->pageBeingRead());
    view->NextPage();
    view->Refresh();
    view->OpenCaptureView(dir.file("f.qmx").c_str(), PageRequest::First);
    gate.Release();
    view->WaitForPage();
    EXPECT_EQ(view->pager().currentPage(), 0);
    EXPECT_EQ(ShownNumbers(), Range(1, 500));
    EXPECT_EQ(window.selectFirstCalls.load(), 1);
}

TEST_F(PacketViewTest, CloseStopsAPageStillBeingRead) {
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(1200));
    Make(1000, 500);
    window.openAnswer = dir.file("f.qmx");
    PageGate gate(window, "3");
    view->FileOpen();
    ASSERT_TRUE(gate.WaitHeld());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Release();
    });
    view->FileClose(); // waits for the page thread, which stops at its next record
    release.join();
    EXPECT_FALSE(view->pageBeingRead());
    EXPECT_EQ(ShownNumbers(), Range(1, 3));
    EXPECT_EQ(window.selectFirstCalls.load(), 0);
    EXPECT_NE(window.Status0().back(), "Done");
    EXPECT_EQ(window.caption, "Zephrane Network Monitor");
    // The page was not finished: no page after it is known.
    EXPECT_EQ(view->pager().pageStart(1), -1);
}

TEST_F(PacketViewTest, FileRewrittenShorterWhileViewedEndsThePageWithAMessage) {
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(1200));
    Make(1000, 500);
    view->OpenCaptureView(dir.file("f.qmx").c_str(), PageRequest::First);
    view->WaitForPage();
    view->NextPage();
    view->WaitForPage();
    // Rewritten with fewer records: page 2 now starts past its end.
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(100));
    view->NextPage();
    view->WaitForPage();
    EXPECT_TRUE(ShownNumbers().empty());
    EXPECT_NE(window.Status0().back().find("it has changed since it was opened"), std::string::npos);
    // Rewritten with longer frames: record starts no longer line up.
    auto bytes = CaptureOf(0);
    for (uint32_t n = 1; n <= 400; ++n) qmx::testing::AppendRecord(bytes, n, 0, FullFrame(n, 97));
    qmx::testing::WriteFile(dir.file("f.qmx"), bytes);
    view->PreviousPage();
    view->WaitForPage();
    uint8_t data[1514];
    uint32_t sequence, timestamp, length = sizeof data;
    for (uint32_t r = 0; r < view->rows().RootRows(); ++r)
        view->ReadFrame(view->rows().ItemData(view->rows().Root(r)), &sequence, &timestamp, data, &length);
    EXPECT_EQ(view->mode(), MODE_FILE);
}

TEST_F(PacketViewTest, FileWithoutTheMagicIsReadAsRecordsFromOffsetZero) {
    qmx::testing::WriteFile(dir.file("bare.cap"), CaptureOf(4, 7, false));
    Make();
    view->OpenCaptureView(dir.file("bare.cap").c_str(), PageRequest::First);
    view->WaitForPage();
    EXPECT_EQ(ShownNumbers(), Range(7, 10));
    EXPECT_EQ(view->rows().ItemData(view->rows().Root(0)), 0);
}

TEST_F(PacketViewTest, FileCutShortEndsThePageWithAMessage) {
    auto bytes = CaptureOf(10);
    bytes.resize(bytes.size() - 30);
    qmx::testing::WriteFile(dir.file("cut.qmx"), bytes);
    Make();
    view->OpenCaptureView(dir.file("cut.qmx").c_str(), PageRequest::First);
    view->WaitForPage();
    EXPECT_EQ(ShownNumbers(), Range(1, 9));
    // The tenth record, the one cut, starts after the header and nine
    // records of 12 + 60 bytes.
    const std::string expected = "Capture file " + dir.file("cut.qmx") + " ends inside the frame at offset " +
                                 std::to_string(kCaptureHeaderSize + 9 * 72);
    EXPECT_EQ(window.Status0().back(), expected);
    EXPECT_EQ(view->pager().pageStart(1), -1);
}

TEST_F(PacketViewTest, FileThatCannotBeOpenedLeavesTheViewEmpty) {
    Make();
    view->OpenCaptureView(dir.file("missing.qmx").c_str(), PageRequest::First);
    EXPECT_FALSE(view->pageBeingRead());
    EXPECT_EQ(view->fileName(), "");
    EXPECT_TRUE(ShownNumbers().empty());
}

TEST_F(PacketViewTest, SaveAsAppendsQmxOnlyWhenThePathHasNoDot) {
    Make();
    view->CaptureToScreen();
    Deliver(1, FullFrame(1));
    view->StopCapture();
    const auto working = qmx::testing::ReadFile(dir.file("ethernet.cap"));
    std::filesystem::create_directory(dir.file("archive.old"));
    struct Case {
        std::string answer, written;
    };
    const Case cases[] = {
        {dir.file("monday"), dir.file("monday.qmx")},
        {dir.file("archive.old/monday"), dir.file("archive.old/monday")},
        {dir.file("tuesday.cap"), dir.file("tuesday.cap")},
    };
    for (const Case &c : cases) {
        window.saveAnswer = c.answer;
        view->FileSaveAs();
        EXPECT_EQ(qmx::testing::ReadFile(c.written), working) << c.answer;
        EXPECT_EQ(view->currentFileName(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("archive.old/monday.qmx")));
}

TEST_F(PacketViewTest, SaveWithoutAFileNameAsksLikeSaveAs) {
    Make();
    view->CaptureToDisk();
    Deliver(1, FullFrame(1));
    view->StopCapture();
    window.saveAnswer = dir.file("kept");
    view->FileSave();
    EXPECT_EQ(window.saveDialogs, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("kept.qmx")));

    // After Open, Save copies the working file over the file opened, once
    // the question is answered Yes.
    qmx::testing::WriteFile(dir.file("old.qmx"), CaptureOf(2));
    window.openAnswer = dir.file("old.qmx");
    view->FileOpen();
    view->WaitForPage();
    window.answerYes = true;
    view->FileSave();
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.saveDialogs, 1);
    EXPECT_EQ(qmx::testing::ReadFile(dir.file("old.qmx")), qmx::testing::ReadFile(dir.file("ethernet.cap")));
}

// Save over the file opened would put other frames under its name than the
// view shows: it asks, naming the file, and No keeps the file.
TEST_F(PacketViewTest, SaveOverTheOpenedFileAsksFirst) {
    Make();
    view->CaptureToScreen();
    for (uint32_t n = 1; n <= 3; ++n) Deliver(n, FullFrame(n));
    view->StopCapture();
    const auto working = qmx::testing::ReadFile(dir.file("ethernet.cap"));
    struct Case {
        const char *name;
        std::vector<uint8_t> opened; // the file's bytes before Save
        bool yes;
        bool asked;
        bool replaced;
    };
    const Case cases[] = {
        {"other frames, No", CaptureOf(1200), false, true, false},
        {"other frames, Yes", CaptureOf(1200), true, true, true},
        {"the same bytes", working, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("keep.qmx");
        qmx::testing::WriteFile(path, c.opened);
        window.openAnswer = path;
        view->FileOpen();
        view->WaitForPage();
        window.questions.clear();
        window.answerYes = c.yes;
        view->FileSave();
        ASSERT_EQ(window.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(window.questions[0].first.find(path), std::string::npos) << window.questions[0].first;
            EXPECT_EQ(window.questions[0].second, "QMX");
        }
        EXPECT_EQ(qmx::testing::ReadFile(path), c.replaced ? working : c.opened);
        EXPECT_EQ(window.saveDialogs, 0);
    }
}

TEST_F(PacketViewTest, SavingTheWorkingFileOntoItselfKeepsIt) {
    Make();
    view->CaptureToScreen();
    for (uint32_t n = 1; n <= 3; ++n) Deliver(n, FullFrame(n));
    view->StopCapture();
    const auto before = qmx::testing::ReadFile(dir.file("ethernet.cap"));
    ASSERT_GT(before.size(), kCaptureHeaderSize);
    window.openAnswer = dir.file("ethernet.cap");
    view->FileOpen();
    view->WaitForPage();
    view->FileSave();
    EXPECT_EQ(qmx::testing::ReadFile(dir.file("ethernet.cap")), before);
}

TEST_F(PacketViewTest, SelectionShowsTheDumpHighlightsAndTextData) {
    Make();
    view->CaptureToScreen();
    const auto frame = FullFrame(5, 40);
    Deliver(5, frame);
    RowHandle root = view->rows().lastInserted();
    root = view->rows().TopLevelOf(root);
    // An NNTP-like text row under the frame's last layer.
    view->rows().InsertRow(root, "Text Data", 0, PackItemData(4, 36));
    view->rows().Apply(nullptr);

    view->OnRowSelected(root);
    EXPECT_EQ(window.hexText, HexDumpText(frame));
    EXPECT_EQ(window.highlights, HighlightRanges(0, 2)); // LNK's two bytes
    EXPECT_EQ(view->shownFrame(), 0);
    EXPECT_EQ(window.Last1(), "5");

    // A detail of the shown frame: highlighted, not read again.
    const RowHandle typeLine = view->rows().Child(root, 0);
    window.hexText = "unchanged";
    view->OnRowSelected(typeLine);
    EXPECT_EQ(window.hexText, "unchanged");
    EXPECT_EQ(window.highlights, HighlightRanges(0, 2));

    const RowHandle text = view->rows().Child(root, view->rows().ChildCount(root) - 1);
    view->OnRowSelected(text);
    EXPECT_EQ(window.hexText, TextFromOffset(frame, 4));
    EXPECT_EQ(view->shownFrame(), -1);

    view->OnRowSelected(root);
    EXPECT_EQ(window.hexText, HexDumpText(frame));
    EXPECT_EQ(view->shownFrame(), 0);
}

TEST_F(PacketViewTest, SelectingARowWhoseFrameIsGoneChangesNothing) {
    Make(2);
    view->CaptureToScreen();
    for (uint32_t n = 1; n <= 3; ++n) Deliver(n, FullFrame(n));
    view->rows().Apply(nullptr);
    view->StopCapture();
    // A top-level row whose key is not a stored frame yet.
    view->rows().Clear();
    RowHandle stale = view->rows().InsertRow(kNoRow, "stale", 1, 77);
    view->rows().Apply(nullptr);
    window.hexText = "before";
    view->OnRowSelected(stale);
    EXPECT_EQ(window.hexText, "before");
}

TEST_F(PacketViewTest, ViewLevelOfFiveCharactersAndViewDetailsDefault) {
    Make();
    using namespace zephrane::registry;
    ASSERT_EQ(RegWriteString(kMonitorAppKey, "ViewLevel", "10111"), 0);
    view->LoadViewSettings(kMonitorAppKey);
    const ViewSwitches s = view->switches();
    EXPECT_EQ(FormatViewLevel(s), "1011111");
    EXPECT_TRUE(s.showDetails); // ViewDetails missing
    EXPECT_NE(std::find(window.checked.begin(), window.checked.end(), std::make_pair(kCmdLevel1 + 1, false)),
              window.checked.end());

    view->ToggleLevel(3);
    view->ToggleDetails();
    view->SaveViewSettings(kMonitorAppKey);
    char level[16];
    ASSERT_EQ(RegReadString(kMonitorAppKey, "ViewLevel", nullptr, level, sizeof level), 0);
    EXPECT_STREQ(level, "1001111");
    uint32_t details = 7;
    ASSERT_EQ(RegReadDword(kMonitorAppKey, "ViewDetails", &details), 0);
    EXPECT_EQ(details, 0u);
}

TEST_F(PacketViewTest, LevelAndDetailsCommands) {
    Make();
    view->ToggleLevel(3);
    EXPECT_EQ(window.checked.back(), std::make_pair(static_cast<int>(kCmdLevel1 + 2), false));
    EXPECT_FALSE(view->switches().levelShown[2]);
    view->ToggleLevel(6); // not a command
    EXPECT_TRUE(view->switches().levelShown[5]);

    window.shift = true;
    view->ToggleDetails();
    EXPECT_TRUE(view->expandAll());
    EXPECT_FALSE(view->switches().showDetails);
    EXPECT_EQ(window.checked.back(), std::make_pair(static_cast<int>(kCmdDetails), false));
    EXPECT_EQ(window.posted, (std::vector<int>{kCmdRefresh}));

    // A file page read with expandAll suspends the tree's redrawing.
    qmx::testing::WriteFile(dir.file("f.qmx"), CaptureOf(3));
    window.openAnswer = dir.file("f.qmx");
    view->FileOpen();
    view->WaitForPage();
    EXPECT_EQ(window.Redraw(), (std::vector<bool>{false, true}));
    // Level 3 off: NET's rows are gone, APP nests under LNK.
    view->rows().Apply(nullptr);
    EXPECT_EQ(view->rows().ChildCount(view->rows().Root(0)), 1u);
}

TEST_F(PacketViewTest, WorkingFileThatCannotBeCreatedStillCountsAndShows) {
    Make(1000, 500, dir.file("no-such-dir/ethernet.cap"));
    view->CaptureToScreen();
    for (uint32_t n = 1; n <= 4; ++n) Deliver(n, FullFrame(n));
    EXPECT_EQ(window.Last1(), "3");
    EXPECT_EQ(ShownNumbers(), Range(1, 4));
    EXPECT_EQ(StatusCount("Cannot create capture file"), 1);
    view->StopCapture();
}

TEST_F(PacketViewTest, CaptureOntoAFullFileSystemGoesOnAndKeepsWhatWasWritten) {
    qmx::testing::SmallTmpfs disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.error();
    Make(1000, 500, disk.file("ethernet.cap"));
    view->CaptureToScreen();
    constexpr uint32_t kFrames = 2000;
    for (uint32_t n = 1; n <= kFrames; ++n) Deliver(n, FullFrame(n, 1000));
    EXPECT_EQ(window.Last1(), std::to_string(kFrames - 1));
    const auto shown = ShownNumbers();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), kFrames);
    view->StopCapture();
    EXPECT_EQ(StatusCount("frames are no longer written"), 1);

    qmx::CaptureReader reader;
    std::string error;
    ASSERT_EQ(reader.Open(disk.file("ethernet.cap").c_str(), &error), 1);
    CaptureFrame frame;
    uint32_t n = 0;
    ReadStatus status;
    while ((status = reader.Next(&frame)) == ReadStatus::Frame) {
        ++n;
        ASSERT_EQ(frame.sequence, n);
        ASSERT_EQ(std::vector<uint8_t>(frame.data.begin(), frame.data.end()), FullFrame(n, 1000));
    }
    EXPECT_EQ(status, ReadStatus::End);
    EXPECT_GT(n, 100u);
    EXPECT_LT(n, kFrames);
}

TEST_F(PacketViewTest, WorkingFileRemovedDuringACaptureIsReportedOnce) {
    Make();
    view->CaptureToDisk();
    Deliver(1, FullFrame(1));
    ASSERT_EQ(unlink(dir.file("ethernet.cap").c_str()), 0);
    for (uint32_t n = 2; n <= 5; ++n) Deliver(n, FullFrame(n));
    view->StopCapture();
    EXPECT_EQ(StatusCount("was removed; frames are no longer written"), 1);
    EXPECT_EQ(window.Last1(), "5");
}

TEST_F(PacketViewTest, ClearDuringACaptureNeverSplitsAFrame) {
    Make(100000);
    view->CaptureToScreen();
    const size_t rowsPerFrame = RowsPerFullFrame();
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> delivered{0};
    std::thread reader([&] {
        for (uint32_t n = 1; !stop.load(); ++n) {
            Deliver(n, FullFrame(n));
            delivered.store(n);
        }
    });
    // A Clear inside a frame would leave the rest of that frame as rows
    // of their own at the top level, without the frame's LNK row.
    int splitFrames = 0;
    for (int i = 0; i < 200; ++i) {
        view->Clear();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        view->rows().Apply(nullptr);
        for (uint32_t r = 0; r < view->rows().RootRows(); ++r) {
            char text[256];
            view->rows().CopyText(view->rows().Root(r), text, sizeof text);
            splitFrames += std::string(text).find("LNK") == std::string::npos;
        }
    }
    EXPECT_EQ(splitFrames, 0);
    // Some frames after the last Clear, so that there is something to check.
    const uint32_t atLastClear = delivered.load();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delivered.load() < atLastClear + 20 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.store(true);
    reader.join();
    view->StopCapture();
    RowStore &rows = view->rows();
    rows.Apply(nullptr);
    ASSERT_GT(rows.RootRows(), 0u);
    // Every frame shown has all of its rows.
    size_t counted = 0;
    for (RowHandle row = rows.FirstRow(); row != kNoRow; row = rows.NextRow(row)) ++counted;
    EXPECT_EQ(counted, rows.RootRows() * rowsPerFrame);
}

TEST_F(PacketViewTest, LostCaptureServiceEndsTheCapture) {
    Make();
    view->CaptureToScreen();
    Deliver(1, FullFrame(1));
    view->CaptureSourceLost("the capture service has ended");
    EXPECT_EQ(view->mode(), MODE_IDLE);
    EXPECT_EQ(window.Status0().back(), "Capture service stopped: the capture service has ended");
    EXPECT_FALSE(view->captureFileOpen());
    Deliver(2, FullFrame(2));
    EXPECT_EQ(ShownNumbers(), Range(1, 1));
}

// A capture that is ended while frames keep coming as fast as they can:
// once the ending call returns the ring takes no further frame, so every
// row still reads its own frame back.
TEST_F(PacketViewTest, EndingAFastCaptureKeepsEveryRowOnItsOwnFrame) {
    struct Case {
        const char *name;
        std::string openAnswer; // Stop when null
        bool open;
    };
    qmx::testing::WriteFile(dir.file("other.qmx"), CaptureOf(3, 900000));
    const Case cases[] = {
        {"Stop", "", false},
        {"Open, cancelled", "", true},
        {"Open of a file", dir.file("other.qmx"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Make(64);
        view->CaptureToScreen();
        std::atomic<bool> stop{false};
        std::atomic<uint32_t> delivered{0};
        std::thread reader([&] {
            for (uint32_t n = 1; !stop.load(); ++n) {
                Deliver(n, FullFrame(n));
                delivered.store(n);
            }
        });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (delivered.load() < 5000 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        if (c.open) {
            window.openAnswer = c.openAnswer;
            view->FileOpen();
            view->WaitForPage();
        } else {
            view->StopCapture();
        }
        const uint64_t stored = buffer.count();
        // Frames go on arriving after the end.
        const uint32_t atEnd = delivered.load();
        while (delivered.load() < atEnd + 2000 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        stop.store(true);
        reader.join();
        EXPECT_EQ(buffer.count(), stored);
        if (view->mode() == MODE_FILE) {
            EXPECT_EQ(ShownNumbers(), Range(900000, 900002));
            continue;
        }
        view->rows().Apply(nullptr);
        ASSERT_GT(view->rows().RootRows(), 0u);
        int wrong = 0;
        for (uint32_t r = 0; r < view->rows().RootRows(); ++r) {
            const RowHandle root = view->rows().Root(r);
            RowInfo info;
            view->rows().Info(root, &info);
            uint8_t data[kSlotFrameBytes];
            uint32_t sequence = 0, timestamp = 0, length = sizeof data;
            ASSERT_EQ(view->ReadFrame(info.itemData, &sequence, &timestamp, data, &length), 1);
            wrong += sequence != std::strtoul(info.text.c_str(), nullptr, 10);
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Whatever ends a capture, the capture commands come back as Stop leaves
// them: nothing checked, To Screen, To Disk and Close Adapter enabled.
TEST_F(PacketViewTest, EndOfACaptureByAnyCommandResetsTheCaptureCommands) {
    struct Case {
        const char *name;
        void (PacketView::*end)();
    };
    const Case cases[] = {
        {"Open, cancelled", &PacketView::FileOpen},
        {"Close", &PacketView::FileClose},
        {"Stop", &PacketView::StopCapture},
    };
    for (const Case &c : cases) {
        for (bool toDisk : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (toDisk ? ", to disk" : ", to screen"));
            Make();
            toDisk ? view->CaptureToDisk() : view->CaptureToScreen();
            window.checked.clear();
            window.enabled.clear();
            window.openAnswer.clear();
            (view.get()->*c.end)();
            using Pair = std::pair<int, bool>;
            auto has = [](const std::vector<Pair> &v, Pair p) { return std::find(v.begin(), v.end(), p) != v.end(); };
            EXPECT_TRUE(has(window.checked, Pair{kCmdToScreen, false}));
            EXPECT_TRUE(has(window.checked, Pair{kCmdToDisk, false}));
            for (int id : {kCmdToScreen, kCmdToDisk, kCmdCloseAdapter}) EXPECT_TRUE(has(window.enabled, Pair{id, true})) << id;
        }
    }
    // The capture service's end, as the window's watch reports it.
    Make();
    view->CaptureToScreen();
    window.checked.clear();
    view->CaptureSourceLost("gone");
    EXPECT_NE(std::find(window.checked.begin(), window.checked.end(), std::pair<int, bool>{kCmdToScreen, false}),
              window.checked.end());
    // Idle to idle (no capture ran) leaves the commands alone.
    Make();
    window.checked.clear();
    window.enabled.clear();
    view->FileClose();
    EXPECT_TRUE(window.checked.empty());
}

// A little-endian pcapng file: sections of Ethernet packets, `perSection`
// each, numbered on from 1 (the frames are FullFrame(n)).
std::vector<uint8_t> PcapngOf(uint32_t sections, uint32_t perSection) {
    std::vector<uint8_t> bytes;
    auto put32 = [](std::vector<uint8_t> &out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto block = [&](uint32_t type, std::vector<uint8_t> body) {
        while (body.size() % 4) body.push_back(0);
        const uint32_t length = static_cast<uint32_t>(body.size() + 12);
        put32(bytes, type);
        put32(bytes, length);
        bytes.insert(bytes.end(), body.begin(), body.end());
        put32(bytes, length);
    };
    uint32_t number = 1;
    for (uint32_t section = 0; section < sections; ++section) {
        std::vector<uint8_t> head;
        put32(head, kPcapngByteOrderMagic);
        put32(head, 1); // version 1.0
        put32(head, 0xFFFFFFFF);
        put32(head, 0xFFFFFFFF);
        block(kPcapngSectionHeader, head);
        std::vector<uint8_t> interface;
        put32(interface, 1); // Ethernet, reserved 0
        put32(interface, 0);
        block(kPcapngInterface, interface);
        for (uint32_t i = 0; i < perSection; ++i, ++number) {
            const auto frame = FullFrame(number);
            std::vector<uint8_t> body;
            put32(body, 0);
            put32(body, 0);
            put32(body, 1000000 + number); // microseconds
            put32(body, static_cast<uint32_t>(frame.size()));
            put32(body, static_cast<uint32_t>(frame.size()));
            body.insert(body.end(), frame.begin(), frame.end());
            block(kPcapngEnhancedPacket, body);
        }
    }
    return bytes;
}

// pcap and pcapng files are viewed whole: every row reads its own frame
// back (the hex pane, the details, the frame numbers printing asks for),
// on every page, also going back within a page and between pages.
TEST_F(PacketViewTest, PcapAndPcapngFramesAreReadBackForTheirRows) {
    qmx::testing::PcapBuilder pcap;
    pcap.Header();
    for (uint32_t n = 1; n <= 8; ++n) pcap.Frame(1000 + n, n * 1000, FullFrame(n));
    qmx::testing::WriteFile(dir.file("eight.pcap"), pcap.bytes);
    qmx::testing::WriteFile(dir.file("eight.pcapng"), PcapngOf(2, 4));
    for (const char *name : {"eight.pcap", "eight.pcapng"}) {
        SCOPED_TRACE(name);
        Make(1000, 3);
        window.openAnswer = dir.file(name);
        view->FileOpen();
        view->WaitForPage();
        for (uint32_t page = 0; page < 3; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const uint32_t first = page * 3 + 1;
            const uint32_t last = std::min(first + 2, 8u);
            ASSERT_EQ(ShownNumbers(), Range(first, last));
            // Last row first, then back to the first, then a detail row.
            for (uint32_t r : {last - first, 0u, 1u}) {
                if (r >= view->rows().RootRows()) continue;
                const RowHandle root = view->rows().Root(r);
                window.hexText.clear();
                view->OnRowSelected(root);
                EXPECT_EQ(window.hexText, HexDumpText(FullFrame(first + r))) << "row " << r;
                EXPECT_EQ(window.Last1(), std::to_string(first + r));
                EXPECT_FALSE(window.highlights.empty());
                uint32_t sequence = 0, timestamp = 0, length = 0;
                ASSERT_EQ(view->ReadFrame(view->rows().ItemData(root), &sequence, &timestamp, nullptr, &length), 1);
                EXPECT_EQ(sequence, first + r);
            }
            const RowHandle detail = view->rows().Child(view->rows().Root(0), 0);
            window.highlights.clear();
            view->OnRowSelected(detail);
            EXPECT_FALSE(window.highlights.empty());
            view->NextPage();
            view->WaitForPage();
        }
    }
}

} // namespace
