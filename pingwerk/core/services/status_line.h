// status_line.h - part 0 of the pingwerk status bar: the progress text of a
// run, or the idle banner when no worker owns it. Workers and the window
// thread write it at once.
#pragma once

#include <mutex>
#include <string>

namespace pingwerk {

constexpr const char *kIdleBanner = "TCP/IP Utilities for Windows 95";
constexpr size_t kStatusTextMax = 256;

class StatusLine {
  public:
    enum BusyMode { kRefresh = 0, kWorkerStarts = 1, kWorkerEnds = 2 };

    // Called after every change of the text, with the new text, outside the
    // lock; from whichever thread made the change.
    using Listener = void (*)(void *context, const std::string &text);
    void SetListener(Listener listener, void *context);

    // Formats (bounded) and shows the text.
    void SetStatusText(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // kWorkerStarts: a worker owns the text (idle flag 0). kWorkerEnds: idle
    // flag 1, then as kRefresh. kRefresh: the banner, when idle.
    void SetBusy(int mode);

    std::string Text() const;
    bool Idle() const;

  private:
    void Show(const std::string &text);

    mutable std::mutex lock_;
    std::string text_;
    bool idle_ = true;
    Listener listener_ = nullptr;
    void *listenerContext_ = nullptr;
};

} // namespace pingwerk
