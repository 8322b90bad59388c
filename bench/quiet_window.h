// quiet_window.h - the monitor window's ports doing nothing, for benchmarks
// that run the packet view without a display; status texts are counted.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "ui_ports.h"

namespace bench {

class QuietWindow : public qmx::StatusBarPort,
                    public qmx::TreePanePort,
                    public qmx::HexPanePort,
                    public qmx::CaptionPort,
                    public qmx::CommandStatePort,
                    public qmx::MessageBoxPort,
                    public qmx::MessageLoopPort,
                    public qmx::FileDialogPort {
public:
    qmx::WindowPorts ports() { return {this, this, this, this, this, this, this, this}; }
    void SetStatusText(int part, const char *text) override {
        statusTexts.fetch_add(1, std::memory_order_relaxed);
        if (part == 0 && text[0] != '\0') {
            // Messages are rare; the last one is kept for the report.
            std::lock_guard<std::mutex> guard(lock_);
            lastMessage_ = text;
        }
    }
    std::string lastMessage() {
        std::lock_guard<std::mutex> guard(lock_);
        return lastMessage_;
    }
    void RowsPending() override {}
    void SetRedraw(bool) override {}
    void SelectFirstVisible() override {}
    void FocusTree() override {}
    void ClearSelection() override {}
    void SetHexText(std::string_view) override {}
    void SetHighlights(std::span<const qmx::CharRange>) override {}
    void SetCaption(const char *) override {}
    void EnableCommand(int, bool) override {}
    void CheckCommand(int, bool) override {}
    void Beep() override {}
    void ShowMessageBox(const char *, const char *) override {}
    bool AskYesNo(const char *, const char *) override { return false; }
    void DispatchPendingMessages(int) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    void PostCommand(int) override {}
    bool ShiftHeld() override { return false; }
    bool ChooseFileToOpen(std::string *) override { return false; }
    bool ChooseFileToSave(std::string *) override { return false; }

    std::atomic<long> statusTexts{0};

private:
    std::mutex lock_;
    std::string lastMessage_;
};

} // namespace bench
