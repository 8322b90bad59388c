// about_box.h - the About box of the sample programs: the icon, the title
// line and a line about the program, centred on the screen.
#pragma once

#include <QString>

class QWidget;

namespace zephrane::rpcsample {

// Shows the box over `parent` until it is closed. withCancel adds a Cancel
// button beside OK; both close the box.
void ShowAboutBox(QWidget *parent, const QString &windowTitle, const QString &titleLine, const QString &aboutLine,
                  bool withCancel);

} // namespace zephrane::rpcsample
