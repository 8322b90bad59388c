// help_window.h - the program's help: the HTML file "pingwerk.html" installed
// beside the program (share/zephrane/help), shown at its contents.
#pragma once

#include <QString>
#include <QWidget>

namespace pingwerk::ui {

class HelpWindow {
  public:
    // The help file: $ZEPHRANE_HELP_DIR/pingwerk.html, else
    // <program>/../share/zephrane/help/pingwerk.html.
    static QString HelpFile();
    // Opens (or raises) the help window at the file's contents.
    static void ShowContents(QWidget *parent);
};

} // namespace pingwerk::ui
