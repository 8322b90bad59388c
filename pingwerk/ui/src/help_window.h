// help_window.h - the program's help: the HTML file "pingwerk.html" installed
// beside the program (share/zephrane/help), shown at its contents.
#pragma once

#include <QString>

class QWidget;

namespace pingwerk::ui {

// The help file: $ZEPHRANE_HELP_DIR/pingwerk.html, else
// <program>/../share/zephrane/help/pingwerk.html.
QString HelpFile();
// Opens (or raises) the help window at the file's contents; a missing file
// is reported in a message box.
void ShowHelpContents(QWidget *parent);

} // namespace pingwerk::ui
