// output_pane.h - the text of an output pane (Ping and Traceroute pages) and
// AppendOutput, which both workers and the window thread call at once.
//
// Lines end in "\r\n". A formatted text ending in DC1 (11h) gets no line end;
// each leading backspace (08h) removes one character from the end of the pane
// before the text is added, which is how a hop line is built up in place.
// A pane holding more than kPaneLimit characters loses its first kPaneDrop
// before the next text is added.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace pingwerk {

constexpr char kNoLineEnd = '\x11'; // DC1
constexpr char kBackspace = '\x08';
constexpr size_t kPaneLimit = 8000;
constexpr size_t kPaneDrop = 6000;
constexpr size_t kOutputLineMax = 1024; // the formatting buffer of AppendOutput

// One change of a pane, in the order it was made: the first `droppedFront`
// characters went, then the last `erasedTail`, then `appended` was added.
// `cleared` means the pane was emptied (the other fields are then 0/empty).
struct PaneChange {
    bool cleared = false;
    size_t droppedFront = 0;
    size_t erasedTail = 0;
    std::string_view appended;
};

class OutputPane {
  public:
    // Called after every change with the pane's lock held, so listeners see
    // the changes in order. A listener must not call back into the pane.
    using Listener = void (*)(void *context, const PaneChange &change);

    void SetListener(Listener listener, void *context);

    // Adds a formatted text by the rules above.
    void Append(std::string_view formatted);
    void Clear();
    std::string Text() const;
    size_t Size() const;

  private:
    mutable std::mutex lock_;
    std::string text_;
    Listener listener_ = nullptr;
    void *listenerContext_ = nullptr;
};

// Formats (bounded to kOutputLineMax - 1 characters) and appends to the pane.
void AppendOutput(OutputPane &pane, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The pane's text as a terminal shows it: "\r\n" becomes "\n".
std::string TerminalText(std::string_view paneText);

} // namespace pingwerk
