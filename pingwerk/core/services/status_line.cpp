// status_line.cpp - status part 0 and the idle flag.
#include "status_line.h"

#include <cstdarg>
#include <cstdio>

namespace pingwerk {

void StatusLine::SetListener(Listener listener, void *context) {
    std::lock_guard<std::mutex> hold(lock_);
    listener_ = listener;
    listenerContext_ = context;
}

void StatusLine::Show(const std::string &text) {
    Listener listener;
    void *context;
    {
        std::lock_guard<std::mutex> hold(lock_);
        text_ = text;
        listener = listener_;
        context = listenerContext_;
    }
    if (listener != nullptr) {
        listener(context, text);
    }
}

void StatusLine::SetStatusText(const char *format, ...) {
    char text[kStatusTextMax];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Show(length < 0 ? std::string() : std::string(text));
}

void StatusLine::SetBusy(int mode) {
    bool idle;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (mode == kWorkerStarts) {
            idle_ = false;
            return;
        }
        if (mode == kWorkerEnds) {
            idle_ = true;
        }
        idle = idle_;
    }
    if (idle) {
        Show(kIdleBanner);
    }
}

std::string StatusLine::Text() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
}

bool StatusLine::Idle() const {
    std::lock_guard<std::mutex> hold(lock_);
    return idle_;
}

} // namespace pingwerk
