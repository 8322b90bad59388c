// terminal_pane.cpp - the pane's lines written as they are completed.
#include "terminal_pane.h"

#include <algorithm>

namespace pingwerk::cli {

TerminalPane::TerminalPane(OutputPane &pane, FILE *out) : pane_(pane), out_(out) {
    pane_.SetListener(OnChange, this);
}

TerminalPane::~TerminalPane() {
    pane_.SetListener(nullptr, nullptr);
    Flush();
}

void TerminalPane::OnChange(void *context, const PaneChange &change) {
    auto *self = static_cast<TerminalPane *>(context);
    if (change.cleared) {
        self->pending_.clear();
        return;
    }
    // Backspaces reach into the unfinished line only; written lines stay.
    self->pending_.erase(self->pending_.size() - std::min(change.erasedTail, self->pending_.size()));
    self->pending_.append(change.appended);
    const size_t lineEnd = self->pending_.rfind('\n');
    if (lineEnd == std::string::npos) {
        return;
    }
    const std::string lines = TerminalText(std::string_view(self->pending_).substr(0, lineEnd + 1));
    std::fwrite(lines.data(), 1, lines.size(), self->out_);
    std::fflush(self->out_);
    self->pending_.erase(0, lineEnd + 1);
}

void TerminalPane::Flush() {
    if (pending_.empty()) {
        return;
    }
    std::fwrite(pending_.data(), 1, pending_.size(), out_);
    std::fflush(out_);
    pending_.clear();
}

} // namespace pingwerk::cli
