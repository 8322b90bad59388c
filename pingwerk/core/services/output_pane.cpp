// output_pane.cpp - the pane text and AppendOutput's rules: DC1, leading
// backspaces, and the 8000/6000 trim.
#include "output_pane.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace pingwerk {

void OutputPane::SetListener(Listener listener, void *context) {
    std::lock_guard<std::mutex> hold(lock_);
    listener_ = listener;
    listenerContext_ = context;
}

void OutputPane::Append(std::string_view formatted) {
    std::string line(formatted);
    if (!line.empty() && line.back() == kNoLineEnd) {
        line.pop_back();
    } else {
        line += "\r\n";
    }
    const size_t backspaces = std::min(line.find_first_not_of(kBackspace), line.size());
    line.erase(0, backspaces);

    std::lock_guard<std::mutex> hold(lock_);
    PaneChange change;
    if (text_.size() > kPaneLimit) {
        text_.erase(0, kPaneDrop);
        change.droppedFront = kPaneDrop;
    }
    change.erasedTail = std::min(backspaces, text_.size());
    text_.erase(text_.size() - change.erasedTail);
    text_ += line;
    change.appended = line;
    if (listener_ != nullptr) {
        listener_(listenerContext_, change);
    }
}

void OutputPane::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    text_.clear();
    if (listener_ != nullptr) {
        PaneChange change;
        change.cleared = true;
        listener_(listenerContext_, change);
    }
}

std::string OutputPane::Text() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
}

size_t OutputPane::Size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_.size();
}

void AppendOutput(OutputPane &pane, const char *format, ...) {
    char line[kOutputLineMax];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) {
        return;
    }
    pane.Append(std::string_view(line, std::min(static_cast<size_t>(length), sizeof line - 1)));
}

std::string TerminalText(std::string_view paneText) {
    std::string out;
    out.reserve(paneText.size());
    for (size_t i = 0; i < paneText.size(); ++i) {
        if (paneText[i] == '\r' && i + 1 < paneText.size() && paneText[i + 1] == '\n') {
            continue;
        }
        out.push_back(paneText[i]);
    }
    return out;
}

} // namespace pingwerk
