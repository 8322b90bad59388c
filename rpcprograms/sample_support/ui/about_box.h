// about_box.h - the About box of the sample programs: the icon, the title
// line and a line about the program, centred on the screen.
#pragma once

#include <QDialog>
#include <QString>

namespace zephrane::rpcsample {

class AboutBox : public QDialog {
  public:
    // withCancel adds a Cancel button beside OK; both close the box.
    AboutBox(QWidget *parent, const QString &windowTitle, const QString &titleLine, const QString &aboutLine,
             bool withCancel);
};

} // namespace zephrane::rpcsample
