// about_dialog.h - "About Pingwerk" (dialog 104): the program's icon, its
// name line and its version.
#pragma once

#include <QDialog>

namespace pingwerk::ui {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget *parent);
};

} // namespace pingwerk::ui
