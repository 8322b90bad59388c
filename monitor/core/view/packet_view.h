// packet_view.h - the packet view's logic: capture modes and the per-frame
// path, the file view with its page thread, the File commands, selection
// with the hex pane, and the view commands. The window (Qt) owns the panes
// and forwards commands here; it implements the ports of ui_ports.h.
//
// Threads:
// - GUI thread: every public member except OnCapturedFrame.
// - pktlink's reader thread: OnCapturedFrame (through CaptureBuffer's
//   handler): appends the record to the working capture file and, capturing
//   to screen, decodes the frame into the row store.
// - the page thread (one at a time): reads one page of a viewed file and
//   decodes it into the row store.
// The row store publishes rows to the GUI thread as RowStore says.
//
// Serialisation:
// - The working capture file is a CaptureRecordWriter: its lock keeps a
//   close or a new file off a record being written.
// - Clear during a capture (or a page) takes the decoder table's lock, so
//   it falls between two frames, never inside one: every frame keeps all of
//   its rows or none.
// - Close, a capture command and the view's end stop a page that is still
//   being read (a stop flag the page thread looks at before every record)
//   and wait for the thread before the tree is cleared, so that no row of an
//   old page lands in a new view.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "capture_buffer.h"
#include "capture_pager.h"
#include "capture_reader.h"
#include "capture_record_writer.h"
#include "parser_table.h"
#include "row_store.h"
#include "ui_ports.h"

namespace qmx {

enum CaptureMode : int32_t { MODE_IDLE = 0, MODE_SCREEN = 1, MODE_DISK = 2, MODE_FILE = 3 };

enum class PageRequest { First, Previous, Next };

inline constexpr const char *kWorkingCaptureFile = "ethernet.cap";

struct PacketViewConfig {
    uint32_t maxScreenRows = 1000; // MaxScreenRows: ring slots, row limit to screen
    uint32_t rowsPerPage = kDefaultRowsPerPage; // MaxDiskRows
    std::string workingFile = kWorkingCaptureFile; // the capture commands' file
    size_t writerBuffer = kDefaultRecordBuffer;
};

class PacketView {
public:
    // Gives the buffer its frame handler (this view). The table, buffer and
    // ports outlive the view.
    PacketView(ParserTable &table, CaptureBuffer &buffer, const WindowPorts &ports,
               const PacketViewConfig &config);
    // Stops a page being read and ends any capture (SetCaptureMode idle).
    // Destroy the view only once the capture driver is unbound, so that no
    // frame reaches its handler meanwhile.
    ~PacketView();
    PacketView(const PacketView &) = delete;
    PacketView &operator=(const PacketView &) = delete;

    // ---- capture ----

    // The buffer's handler, on the reader thread.
    static void OnCapturedFrame(void *view, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                                uint32_t length, int32_t index);
    // Switches the capture mode: "Clearing ..." and 100 ms of message
    // dispatch and the panes cleared (not for idle); the old file closed;
    // then the new mode's steps. name: the working file for the capture
    // modes, the file to view (or null: the current one) for MODE_FILE.
    void SetCaptureMode(CaptureMode mode, const char *name);
    // The capture commands: To Screen and To Disk first perform Close.
    void CaptureToScreen();
    void CaptureToDisk();
    void StopCapture();
    // The capture service has gone (the window found it so): reports
    // "Capture service stopped: %s" in part 0 and ends the capture.
    void CaptureSourceLost(const char *reason);

    // A frame by its key: a ring key, or in MODE_FILE the offset of its
    // record in the viewed file. *length: buffer size in, bytes out. 1 or 0.
    int ReadFrame(int64_t key, uint32_t *sequence, uint32_t *timestamp, uint8_t *data, uint32_t *length);

    // ---- file view ----

    void OpenCaptureView(const char *name, PageRequest which);
    void FileOpen();
    void FileClose();
    void FileSave();
    void FileSaveAs();
    void Refresh();
    void PreviousPage(); // Shift+Page Up in the tree
    void NextPage();     // Shift+Page Down in the tree
    bool pageBeingRead() const { return pageRunning_.load(); }
    // Waits until no page is being read (tests, program end).
    void WaitForPage();

    // ---- view ----

    void ToggleLevel(int level); // Level 1 to Level 5
    void ToggleDetails();
    void Clear();
    // The tree reports a newly selected (published) row.
    void OnRowSelected(RowHandle row);
    void LoadViewSettings(const char *appKey);
    void SaveViewSettings(const char *appKey) const;

    RowStore &rows() { return rows_; }
    const RowStore &rows() const { return rows_; }
    ViewSwitches switches() const;
    CaptureMode mode() const { return mode_.load(); }
    uint32_t frameCounter() const { return frameCounter_.load(); }
    const std::string &fileName() const { return fileName_; }          // the viewed file
    const std::string &currentFileName() const { return currentName_; } // the dialogs' file name
    const CapturePager &pager() const { return pager_; }
    bool expandAll() const { return expandAll_.load(); }
    // The key whose dump the hex pane holds; -1 for none.
    int64_t shownFrame() const { return shownFrame_; }
    bool captureFileOpen() const;
    const PacketViewConfig &config() const { return config_; }

private:
    void ClearPanes();
    void CaptureTo(CaptureMode mode);
    void OpenWorkingFile(const char *name);
    void OpenViewedFile(const char *name);
    void StartPage();
    void StopPage();
    void ReadPage(std::string path, int64_t start);
    void Take(uint32_t sequence, uint32_t timestamp, const uint8_t *data, uint32_t length, int32_t index);
    void ShowFrameDump(int64_t key, const uint8_t *frame, uint32_t length);
    void Status(int part, const char *text);
    static void OnWriterFault(void *view, WriterFault fault, int error);
    bool CopyWorkingFileTo(const std::string &path);

    ParserTable &table_;
    CaptureBuffer &buffer_;
    WindowPorts ports_;
    PacketViewConfig config_;
    RowStore rows_;

    // Read once per frame by the decoding threads; written by the GUI thread.
    std::atomic<CaptureMode> mode_{MODE_IDLE};
    std::atomic<uint32_t> frameCounter_{0};
    std::array<std::atomic<bool>, kLevelCount> levelShown_;
    std::atomic<bool> showDetails_{true};
    std::atomic<bool> expandAll_{false};

    CaptureRecordWriter writer_;      // the working capture file
    std::atomic<bool> writerFaultShown_{false};
    std::string workingName_;         // the file writer_ writes
    CaptureReader viewed_;            // MODE_FILE: the viewed file, for ReadFrame
    bool viewedOpen_ = false;
    bool viewedMarked_ = false;       // viewed_ has its mark at the page's start
    std::string fileName_;            // GUI thread
    std::string currentName_;         // GUI thread
    CapturePager pager_;              // GUI thread; the page thread records the next start
    int64_t shownFrame_ = -1;         // GUI thread

    std::thread pageThread_;
    std::atomic<bool> pageRunning_{false};
    std::atomic<bool> pageStop_{false};
};

} // namespace qmx
