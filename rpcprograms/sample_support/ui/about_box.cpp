// about_box.cpp - the sample programs' About texts, icon and placement.
#include "about_box.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "qtui/about_box.h"
#include "window_geometry.h"
#include "zephrane/version.h"

namespace zephrane::rpcsample {

void ShowAboutBox(QWidget *parent, const QString &windowTitle, const QString &titleLine, const QString &aboutLine,
                  bool withCancel) {
    const QPixmap icon = QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32);
    qtui::AboutBox box(parent, {"IDD_ABOUTBOX", windowTitle, icon});
    auto *title = new QLabel(titleLine);
    title->setObjectName("titleLine");
    auto *about = new QLabel(aboutLine + QString("\nVersion ") + zephrane::kVersionText);
    box.ArrangeBesideIcon({title, about}, box.AddButtons(withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                                    : QDialogButtonBox::Ok));
    box.adjustSize();
    CenterOnScreen(&box);
    box.exec();
}

} // namespace zephrane::rpcsample
