// about_dialog.h - the About dialog: the program's icon and name and, in a
// text field, "Version %d.%d".
#pragma once

#include <QDialog>

namespace qmx::ui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent);
};

} // namespace qmx::ui
