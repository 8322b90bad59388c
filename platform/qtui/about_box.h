// about_box.h - the About box every window program shows: a dialog with the
// program's icon, its lines and the buttons that close it. The program
// brings its texts, its icon and, when it wants another one than the usual
// (icon at the top left beside the lines, one under another, the buttons
// below), its own layout of the same parts.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPixmap>
#include <QString>

#include <initializer_list>

class QLabel;

namespace zephrane::qtui {

struct AboutLook {
    QString objectName;  // what tests and xdotool find it by
    QString windowTitle; // "About ..."
    QPixmap icon;        // shown at its own size
};

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    AboutBox(QWidget *parent, const AboutLook &look);

    QLabel *icon() const { return icon_; }
    // The buttons, made after the program's lines so that the keyboard
    // reaches the lines first. Every button closes the box: OK accepts,
    // Cancel rejects.
    QDialogButtonBox *AddButtons(QDialogButtonBox::StandardButtons buttons);
    // The usual layout: the icon at the top left beside `lines`, the
    // buttons below both.
    void ArrangeBesideIcon(std::initializer_list<QWidget *> lines, QDialogButtonBox *buttons);

  private:
    QLabel *icon_;
};

} // namespace zephrane::qtui
