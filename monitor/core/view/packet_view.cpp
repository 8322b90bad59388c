// packet_view.cpp - PacketView: capture modes and the per-frame path, the
// file view and its page thread, the File commands, selection and the view
// commands.
#include "packet_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "hex_view.h"
#include "monitor_commands.h"
#include "view_settings.h"
#include "zephrane/unique_fd.h"
#include "zephrane/output_file.h"
#include "zephrane/unique_fd.h"

namespace qmx {

namespace {

constexpr int kClearingDispatchMs = 100;
constexpr const char *kCaption = "Zephrane Network Monitor";

std::string CaptionWith(const std::string &name) {
    std::string caption(kCaption);
    return caption + " - [" + name + "]";
}

// Up to size bytes of fd; fewer only at the end of the file; -1 on an error.
ssize_t ReadUpTo(int fd, uint8_t *out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Whether two files hold the same bytes (or are one file); false when
// either cannot be read.
bool SameContents(const std::string &a, const std::string &b) {
    const zephrane::UniqueFd first(open(a.c_str(), O_RDONLY | O_CLOEXEC));
    const zephrane::UniqueFd second(open(b.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sa {};
    struct stat sb {};
    if (!first || !second || fstat(first.get(), &sa) != 0 || fstat(second.get(), &sb) != 0) return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    if (sa.st_size != sb.st_size) return false;
    static constexpr size_t kBlock = 65536;
    std::vector<uint8_t> left(kBlock), right(kBlock);
    for (;;) {
        const ssize_t n = ReadUpTo(first.get(), left.data(), kBlock);
        if (n < 0 || ReadUpTo(second.get(), right.data(), kBlock) != n) return false;
        if (n == 0) return true;
        if (std::memcmp(left.data(), right.data(), static_cast<size_t>(n)) != 0) return false;
    }
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

PacketView::PacketView(ParserTable &table, CaptureBuffer &buffer, const WindowPorts &ports,
                       const PacketViewConfig &config)
    : table_(table), buffer_(buffer), ports_(ports), config_(config), rows_(ports.tree),
      writer_(config.writerBuffer), pager_(config.rowsPerPage) {
    for (auto &shown : levelShown_) shown.store(true);
    writer_.SetFaultHandler(OnWriterFault, this);
    buffer_.SetHandler(OnCapturedFrame, this);
}

PacketView::~PacketView() {
    StopPage();
    SetCaptureMode(MODE_IDLE, nullptr);
    buffer_.SetHandler(nullptr, nullptr);
}

void PacketView::Status(int part, const char *text) { ports_.status->SetStatusText(part, text); }

ViewSwitches PacketView::switches() const {
    ViewSwitches switches;
    for (size_t i = 0; i < switches.levelShown.size(); ++i)
        switches.levelShown[i] = levelShown_[i].load(std::memory_order_relaxed);
    switches.showDetails = showDetails_.load(std::memory_order_relaxed);
    return switches;
}

// ---- capture ----

void PacketView::OnCapturedFrame(void *view, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                                 uint32_t length, int32_t index) {
    static_cast<PacketView *>(view)->Take(sequence, timestamp, data, length, index);
}

void PacketView::Take(uint32_t sequence, uint32_t timestamp, const uint8_t *data, uint32_t length, int32_t index) {
    const CaptureMode mode = mode_.load(std::memory_order_relaxed);
    if (mode != MODE_SCREEN && mode != MODE_DISK) return;
    // A file that could not be created or has failed takes no record; the
    // frame is still counted (and, to screen, shown).
    writer_.Write(sequence, timestamp, std::span<const uint8_t>(data, length));
    char counter[24];
    std::snprintf(counter, sizeof counter, "%ld", static_cast<long>(frameCounter_.fetch_add(1)));
    Status(1, counter);
    if (mode == MODE_SCREEN) table_.DecodeFrame(rows_, switches(), sequence, timestamp, data,
                                                static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)), index);
}

void PacketView::OnWriterFault(void *context, WriterFault fault, int error) {
    auto *view = static_cast<PacketView *>(context);
    if (view->writerFaultShown_.exchange(true)) return;
    char text[512];
    if (fault == WriterFault::FileRemoved)
        std::snprintf(text, sizeof text, "Capture file %s was removed; frames are no longer written",
                      view->workingName_.c_str());
    else
        std::snprintf(text, sizeof text, "Capture file %s: %s; frames are no longer written",
                      view->workingName_.c_str(), std::strerror(error));
    view->Status(0, text);
}

void PacketView::OpenWorkingFile(const char *name) {
    // Set while no file is open, so the fault handler never reads it
    // while it changes.
    workingName_ = name != nullptr ? name : "";
    writerFaultShown_.store(false);
    int error = 0;
    if (writer_.Create(workingName_.c_str(), &error) == 1) return;
    char text[512];
    std::snprintf(text, sizeof text, "Cannot create capture file %s: %s; frames are not written",
                  workingName_.c_str(), std::strerror(error));
    Status(0, text);
}

void PacketView::OpenViewedFile(const char *name) {
    if (name != nullptr) fileName_ = name;
    if (fileName_.empty()) return;
    ports_.caption->SetCaption(CaptionWith(fileName_).c_str());
    rows_.SetRowLimit(0);
    std::string error;
    viewedOpen_ = viewed_.Open(fileName_.c_str(), &error) == 1;
    viewedMarked_ = false;
    if (!viewedOpen_) fileName_.clear();
}

void PacketView::SetCaptureMode(CaptureMode mode, const char *name) {
    // A page still being read ends here, before anything of the view
    // changes: none of its rows may reach the next view.
    StopPage();
    // So does a capture: once the ring is off (and the frame in flight has
    // been handled) no slot that a row points to changes any more.
    const CaptureMode was = mode_.load();
    buffer_.SetMode(BUFFER_OFF);
    if (mode != MODE_IDLE) {
        Status(0, "Clearing ...");
        // Whole milliseconds cut off the fraction at both ends: one tick
        // more makes sure the full time has passed.
        const int64_t start = MonotonicMilliseconds();
        for (int64_t elapsed = 0; elapsed <= kClearingDispatchMs; elapsed = MonotonicMilliseconds() - start) {
            ports_.loop->DispatchPendingMessages(static_cast<int>(std::max<int64_t>(kClearingDispatchMs - elapsed, 0)));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ClearPanes();
        Status(0, "");
    }
    mode_.store(mode);
    writer_.Close();
    viewed_.Close();
    viewedOpen_ = false;
    switch (mode) {
    case MODE_IDLE:
        fileName_.clear();
        buffer_.SetMode(BUFFER_OFF);
        break;
    case MODE_SCREEN:
        rows_.SetRowLimit(config_.maxScreenRows);
        Status(1, "Screen");
        OpenWorkingFile(name);
        fileName_.clear();
        buffer_.SetMode(BUFFER_STORE);
        ports_.commands->EnableCommand(kCmdPrint, true);
        break;
    case MODE_DISK:
        frameCounter_.store(1);
        Status(1, "Disk");
        OpenWorkingFile(name);
        fileName_.clear();
        buffer_.SetMode(BUFFER_DELIVER);
        break;
    case MODE_FILE:
        buffer_.SetMode(BUFFER_OFF);
        OpenViewedFile(name);
        break;
    }
    // A capture ended by anything but Stop (Open, the service's end) leaves
    // the menus as Stop does.
    const bool capturing = mode == MODE_SCREEN || mode == MODE_DISK;
    if ((was == MODE_SCREEN || was == MODE_DISK) && !capturing) ShowCaptureStopped(*ports_.commands);
}

void PacketView::CaptureToScreen() {
    FileClose();
    SetCaptureMode(MODE_SCREEN, config_.workingFile.c_str());
}

void PacketView::CaptureToDisk() {
    FileClose();
    SetCaptureMode(MODE_DISK, config_.workingFile.c_str());
}

void PacketView::StopCapture() { SetCaptureMode(MODE_IDLE, nullptr); }

void PacketView::CaptureSourceLost(const char *reason) {
    char text[256];
    std::snprintf(text, sizeof text, "Capture service stopped: %s", reason != nullptr ? reason : "");
    const CaptureMode mode = mode_.load();
    if (mode == MODE_SCREEN || mode == MODE_DISK) SetCaptureMode(MODE_IDLE, nullptr);
    Status(0, text);
}

bool PacketView::captureFileOpen() const { return writer_.isOpen() || viewedOpen_; }

int PacketView::ReadFrame(int64_t key, uint32_t *sequence, uint32_t *timestamp, uint8_t *data,
                          uint32_t *length) {
    if (mode_.load() == MODE_FILE) {
        if (!viewedOpen_) return 0;
        // A pcap or pcapng frame's number is its place in the file: the
        // reader counts up to it once, to the page's start, and goes on from
        // there for every frame of the page.
        if (!viewedMarked_) {
            viewedMarked_ = true;
            if (viewed_.Seek(pager_.currentStart()) == 1) viewed_.MarkHere();
        }
        return viewed_.ReadFrameAt(key, sequence, timestamp, data, length);
    }
    if (key < 0 || key > INT32_MAX) return 0;
    return buffer_.ReadFrame(static_cast<int32_t>(key), sequence, timestamp, data, length);
}

// ---- file view ----

void PacketView::OpenCaptureView(const char *name, PageRequest which) {
    if (pageRunning_.load()) return;
    if (name == nullptr && fileName_.empty()) return;
    switch (which) {
    case PageRequest::First:
        pager_.First();
        break;
    case PageRequest::Previous:
        if (!pager_.Previous()) return;
        break;
    case PageRequest::Next:
        if (!pager_.Next()) return;
        break;
    }
    ports_.tree->FocusTree();
    // Copied first: name may be the view's own file name.
    const std::string path = name != nullptr ? std::string(name) : std::string();
    SetCaptureMode(MODE_FILE, name != nullptr ? path.c_str() : nullptr);
    if (!viewedOpen_) return;
    StartPage();
}

void PacketView::StartPage() {
    if (pageThread_.joinable()) pageThread_.join();
    pageStop_.store(false);
    pageRunning_.store(true);
    try {
        pageThread_ = std::thread(&PacketView::ReadPage, this, fileName_, pager_.currentStart());
    } catch (const std::system_error &) {
        pageRunning_.store(false);
        Status(0, "Cannot start reading the capture file");
    }
}

void PacketView::StopPage() {
    if (!pageThread_.joinable()) return;
    pageStop_.store(true);
    pageThread_.join();
    pageStop_.store(false);
}

void PacketView::WaitForPage() {
    if (pageThread_.joinable()) pageThread_.join();
}

// The page thread: reads up to rowsPerPage records from start (0: the first
// record) and decodes each into the row store.
void PacketView::ReadPage(std::string path, int64_t start) {
    Status(0, "Parsing capture data...");
    const bool suspendRedraw = expandAll_.load();
    if (suspendRedraw) ports_.tree->SetRedraw(false);
    char message[512] = "";
    bool stopped = false;
    CaptureReader reader;
    std::string error;
    uint32_t records = 0;
    if (reader.Open(path.c_str(), &error) == 0) {
        std::snprintf(message, sizeof message, "%s", error.c_str());
    } else if (start > reader.fileSize() || reader.Seek(start) == 0) {
        std::snprintf(message, sizeof message, "Capture file %s has no frame at offset %" PRId64
                      "; it has changed since it was opened", path.c_str(), start);
    } else {
        CaptureFrame frame;
        while (records < pager_.rowsPerPage()) {
            if (pageStop_.load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            // A record that fails leaves frame as the one before it was.
            const int64_t at = reader.position();
            const ReadStatus status = reader.Next(&frame);
            if (status == ReadStatus::CutShort) {
                std::snprintf(message, sizeof message, "Capture file %s ends inside the frame at offset %" PRId64,
                              path.c_str(), at);
                break;
            }
            if (status == ReadStatus::Error) {
                std::snprintf(message, sizeof message, "Cannot read capture file %s: %s", path.c_str(),
                              std::strerror(reader.error()));
                break;
            }
            if (status != ReadStatus::Frame) break;
            if (frame.offset > INT32_MAX) {
                // A row keeps its frame's offset in 31 bits.
                std::snprintf(message, sizeof message, "Capture file %s: frames past 2 GB cannot be shown",
                              path.c_str());
                break;
            }
            char number[24];
            std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(frame.sequence));
            Status(1, number);
            table_.DecodeFrame(rows_, switches(), frame.sequence, frame.timestamp, frame.data.data(),
                               static_cast<int32_t>(frame.data.size()), static_cast<int32_t>(frame.offset));
            ++records;
        }
    }
    // A stopped page is incomplete: where the next one starts is unknown.
    if (!stopped) pager_.RecordPageEnd(records, reader.position());
    reader.Close();
    if (suspendRedraw) ports_.tree->SetRedraw(true);
    if (!stopped) {
        ports_.tree->SelectFirstVisible();
        Status(0, message[0] != '\0' ? message : "Done");
    }
    pageRunning_.store(false);
}

void PacketView::FileOpen() {
    currentName_.clear();
    SetCaptureMode(MODE_IDLE, nullptr);
    std::string path;
    if (!ports_.dialogs->ChooseFileToOpen(&path)) return;
    currentName_ = path;
    const bool shift = ports_.loop->ShiftHeld();
    expandAll_.store(shift);
    rows_.SetExpandAll(shift);
    OpenCaptureView(path.c_str(), PageRequest::First);
    ports_.caption->SetCaption(CaptionWith(BaseName(path)).c_str());
    ports_.commands->EnableCommand(kCmdPrint, true);
}

void PacketView::FileClose() {
    currentName_.clear();
    SetCaptureMode(MODE_IDLE, nullptr);
    ports_.caption->SetCaption(kCaption);
    ports_.commands->EnableCommand(kCmdPrint, false);
}

void PacketView::FileSave() {
    if (currentName_.empty()) {
        FileSaveAs();
        return;
    }
    // The file named is the one opened: the view shows its frames, and the
    // last capture holds others. Replacing it is asked first.
    writer_.Flush();
    if (!SameContents(config_.workingFile, currentName_)) {
        char question[640];
        std::snprintf(question, sizeof question,
                      "Replace %s with the frames of the last capture (%s)?\n"
                      "The frames it holds now, which the window shows, will be lost.",
                      currentName_.c_str(), config_.workingFile.c_str());
        if (!ports_.messages->AskYesNo(question, "QMX")) return;
    }
    CopyWorkingFileTo(currentName_);
}

void PacketView::FileSaveAs() {
    currentName_.clear();
    std::string path;
    if (!ports_.dialogs->ChooseFileToSave(&path)) return;
    if (path.find('.') == std::string::npos) path += ".qmx";
    CopyWorkingFileTo(path);
    currentName_.clear();
}

// Copies the working capture file to path, replacing it, as every output of
// the suite is written (zephrane/output_file.h): a regular file takes the
// copy's place only once it is whole (a full disk leaves the old file as it
// was), a link keeps its place, a device or FIFO is written in place and
// never removed. Copying the working file onto itself does nothing.
bool PacketView::CopyWorkingFileTo(const std::string &path) {
    writer_.Flush();
    zephrane::UniqueFd source(open(config_.workingFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source) return false;
    struct stat from {};
    struct stat to {};
    if (fstat(source.get(), &from) != 0 ||
        (stat(path.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino))
        return false;
    zephrane::OutputFile output;
    zephrane::UniqueFd target(output.Open(path));
    if (!target) return false;
    bool copied = true;
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = read(source.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        if (!WriteFully(target.get(), block, static_cast<size_t>(n))) {
            copied = false;
            break;
        }
    }
    if (close(target.release()) != 0) copied = false;
    return copied && output.Commit(); // else the output's end drops the copy
}

void PacketView::Refresh() {
    if (currentName_.empty()) return;
    const std::string path = currentName_;
    OpenCaptureView(path.c_str(), PageRequest::First);
}

void PacketView::PreviousPage() { OpenCaptureView(nullptr, PageRequest::Previous); }
void PacketView::NextPage() { OpenCaptureView(nullptr, PageRequest::Next); }

// ---- view ----

void PacketView::ClearPanes() {
    // Under the decoder table's lock: a frame being decoded keeps all of its
    // rows, and the next one starts the empty tree.
    std::lock_guard<std::mutex> guard(table_.lock());
    ports_.tree->ClearSelection();
    rows_.Clear();
    ports_.hex->SetHexText("");
    shownFrame_ = -1;
}

void PacketView::Clear() { ClearPanes(); }

void PacketView::ToggleLevel(int level) {
    if (level < 1 || level > 5) return;
    auto &shown = levelShown_[static_cast<size_t>(level - 1)];
    const bool on = !shown.load();
    shown.store(on);
    ports_.commands->CheckCommand(kCmdLevel1 + level - 1, on);
}

void PacketView::ToggleDetails() {
    const bool shift = ports_.loop->ShiftHeld();
    expandAll_.store(shift);
    rows_.SetExpandAll(shift);
    const bool on = !showDetails_.load();
    showDetails_.store(on);
    ports_.commands->CheckCommand(kCmdDetails, on);
    ports_.loop->PostCommand(kCmdRefresh);
}

void PacketView::ShowFrameDump(int64_t key, const uint8_t *frame, uint32_t length) {
    ports_.hex->SetHexText(HexDumpText(std::span<const uint8_t>(frame, length)));
    shownFrame_ = key;
}

void PacketView::OnRowSelected(RowHandle row) {
    RowInfo info;
    if (!rows_.Info(row, &info)) return;
    uint8_t frame[kSlotFrameBytes];
    uint32_t length = sizeof frame;
    uint32_t sequence = 0;
    uint32_t timestamp = 0;
    char number[24];
    if (!IsPackedItemData(info.itemData)) {
        const int64_t key = info.itemData;
        if (ReadFrame(key, &sequence, &timestamp, frame, &length) == 0) return;
        ShowFrameDump(key, frame, length);
        int32_t offset = 0;
        int32_t headerLength = 0;
        if (table_.FirstShownLayer(switches(), frame, static_cast<int32_t>(length), &offset, &headerLength) == 1 &&
            (offset != 0 || headerLength != 0))
            ports_.hex->SetHighlights(
                HighlightRanges(static_cast<uint32_t>(offset), static_cast<uint32_t>(headerLength)));
        std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(sequence));
        Status(1, number);
        return;
    }
    const int64_t key = rows_.ItemData(rows_.TopLevelOf(row));
    const bool textData = info.text == "Text Data";
    const uint32_t offset = static_cast<uint32_t>(PackedOffset(info.itemData));
    if (textData || key != shownFrame_) {
        if (ReadFrame(key, &sequence, &timestamp, frame, &length) == 0) return;
        std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(sequence));
        Status(1, number);
        if (textData) {
            ports_.hex->SetHexText(TextFromOffset(std::span<const uint8_t>(frame, length), offset));
            shownFrame_ = -1;
        } else {
            ShowFrameDump(key, frame, length);
        }
    }
    const uint32_t packedLength = static_cast<uint32_t>(PackedLength(info.itemData));
    if (!textData && (offset != 0 || packedLength != 0))
        ports_.hex->SetHighlights(HighlightRanges(offset, packedLength));
}

void PacketView::LoadViewSettings(const char *appKey) {
    ViewSwitches loaded;
    qmx::LoadViewSettings(appKey, &loaded);
    for (size_t i = 0; i < loaded.levelShown.size(); ++i) levelShown_[i].store(loaded.levelShown[i]);
    showDetails_.store(loaded.showDetails);
    for (int level = 1; level <= 5; ++level)
        ports_.commands->CheckCommand(kCmdLevel1 + level - 1, loaded.levelShown[static_cast<size_t>(level - 1)]);
    ports_.commands->CheckCommand(kCmdDetails, loaded.showDetails);
}

void PacketView::SaveViewSettings(const char *appKey) const { qmx::SaveViewSettings(appKey, switches()); }

} // namespace qmx
