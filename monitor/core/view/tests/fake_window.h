// fake_window.h - test support: the window's ports as plain recorders, so
// that the packet view's logic runs and is checked without a display.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "row_store.h"
#include "ui_ports.h"

namespace qmx::testing {

// Every port of the window; status texts may come from any thread.
class FakeWindow : public StatusBarPort,
                   public TreePanePort,
                   public HexPanePort,
                   public CaptionPort,
                   public CommandStatePort,
                   public MessageBoxPort,
                   public MessageLoopPort,
                   public FileDialogPort {
public:
    WindowPorts ports() {
        return WindowPorts{this, this, this, this, this, this, this, this};
    }

    void SetStatusText(int part, const char *text) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (part == 0) status0.emplace_back(text);
            else last1 = text;
            if (part == 1 && recordPart1) status1.emplace_back(text);
        }
        if (onStatus) onStatus(part, text);
    }
    void RowsPending() override { pendingCalls.fetch_add(1); }
    void SetRedraw(bool on) override {
        std::lock_guard<std::mutex> guard(lock_);
        redraw.push_back(on);
    }
    void SelectFirstVisible() override { selectFirstCalls.fetch_add(1); }
    void FocusTree() override { ++focusCalls; }
    void ClearSelection() override { ++clearSelectionCalls; }
    void SetHexText(std::string_view text) override {
        hexText = std::string(text);
        highlights.clear();
    }
    void SetHighlights(std::span<const CharRange> red) override { highlights.assign(red.begin(), red.end()); }
    void SetCaption(const char *text) override { caption = text; }
    void EnableCommand(int id, bool on) override { enabled.emplace_back(id, on); }
    void CheckCommand(int id, bool on) override { checked.emplace_back(id, on); }
    void Beep() override { ++beeps; }
    void ShowMessageBox(const char *text, const char *boxCaption) override {
        boxes.emplace_back(text, boxCaption);
    }
    bool AskYesNo(const char *text, const char *boxCaption) override {
        questions.emplace_back(text, boxCaption);
        return answerYes;
    }
    void DispatchPendingMessages(int maxMilliseconds) override {
        ++dispatchCalls;
        // As a message loop with nothing to do would: wait a little.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(maxMilliseconds, 5)));
    }
    void PostCommand(int id) override { posted.push_back(id); }
    bool ShiftHeld() override { return shift; }
    bool ChooseFileToOpen(std::string *path) override {
        ++openDialogs;
        if (openAnswer.empty()) return false;
        *path = openAnswer;
        return true;
    }
    bool ChooseFileToSave(std::string *path) override {
        ++saveDialogs;
        if (saveAnswer.empty()) return false;
        *path = saveAnswer;
        return true;
    }

    std::vector<std::string> Status0() {
        std::lock_guard<std::mutex> guard(lock_);
        return status0;
    }
    std::string Last1() {
        std::lock_guard<std::mutex> guard(lock_);
        return last1;
    }
    std::vector<std::string> Status1() {
        std::lock_guard<std::mutex> guard(lock_);
        return status1;
    }
    std::vector<bool> Redraw() {
        std::lock_guard<std::mutex> guard(lock_);
        return redraw;
    }

    bool recordPart1 = false;
    // Called after each status text, on the thread that set it (a test can
    // hold a decoding thread there).
    std::function<void(int, const std::string &)> onStatus;
    std::atomic<int> pendingCalls{0};
    std::atomic<int> selectFirstCalls{0};
    int focusCalls = 0;
    int clearSelectionCalls = 0;
    std::string hexText;
    std::vector<CharRange> highlights;
    std::string caption;
    std::vector<std::pair<int, bool>> enabled;
    std::vector<std::pair<int, bool>> checked;
    int beeps = 0;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::pair<std::string, std::string>> questions;
    bool answerYes = false;
    int dispatchCalls = 0;
    std::vector<int> posted;
    bool shift = false;
    std::string openAnswer;
    std::string saveAnswer;
    int openDialogs = 0;
    int saveDialogs = 0;

private:
    std::mutex lock_;
    std::vector<std::string> status0;
    std::string last1;
    std::vector<std::string> status1;
    std::vector<bool> redraw;
};

// A RowStoreListener that writes down every notice, as a model would act on it.
class NoticeLog : public RowStoreListener {
public:
    void BeginReset() override { log.push_back("reset"); }
    void EndReset() override {}
    void BeginRemoveRoots(uint32_t first, uint32_t last) override {
        log.push_back("remove " + std::to_string(first) + "-" + std::to_string(last));
    }
    void EndRemoveRoots() override {}
    void BeginInsertRows(RowHandle parent, uint32_t first, uint32_t last) override {
        log.push_back(std::string("insert ") + (parent == kNoRow ? "top" : "child") + " " + std::to_string(first) +
                      "-" + std::to_string(last));
    }
    void EndInsertRows() override {}
    void ExpandRow(RowHandle row) override { expanded.push_back(row); }
    std::vector<std::string> log;
    std::vector<RowHandle> expanded;
};

} // namespace qmx::testing
