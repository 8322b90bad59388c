// about_dialog.cpp - the texts and icon of "About Pingwerk".
#include "about_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "qtui/about_box.h"
#include "zephrane/version.h"

namespace pingwerk::ui {

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 0;

void ShowAboutDialog(QWidget *parent) {
    zephrane::qtui::AboutBox box(parent, {QStringLiteral("dialog104"), QStringLiteral("About Pingwerk"),
                                          QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)});
    auto *name = new QLabel(QStringLiteral("TCP/IP Utilities - Pingwerk"), &box);
    auto *version = new QLabel(QString::asprintf("Version %d.%d", kMajorVersion, kMinorVersion), &box);
    version->setObjectName(QStringLiteral("version"));
    const QString build = QString::fromLatin1(zephrane::kVersionText);
    auto *maker = new QLabel(QStringLiteral("Zephrane network tools, build %1").arg(build), &box);
    box.ArrangeBesideIcon({name, version, maker}, box.AddButtons(QDialogButtonBox::Ok));
    box.setFixedSize(box.sizeHint());
    box.exec();
}

} // namespace pingwerk::ui
