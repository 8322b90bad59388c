// terminal_pane.h - shows an output pane on a terminal or in a pipe: each
// line is written once it is complete, with the backspaces of the pane
// already applied, and "\r\n" written as "\n".
#pragma once

#include <cstdio>
#include <string>

#include "output_pane.h"

namespace pingwerk::cli {

class TerminalPane {
  public:
    TerminalPane(OutputPane &pane, FILE *out);
    ~TerminalPane();
    TerminalPane(const TerminalPane &) = delete;
    TerminalPane &operator=(const TerminalPane &) = delete;

    // Writes what is left of an unfinished line.
    void Flush();

  private:
    static void OnChange(void *context, const PaneChange &change);

    OutputPane &pane_;
    FILE *out_;
    std::string pending_; // the unfinished line, not yet written
};

} // namespace pingwerk::cli
