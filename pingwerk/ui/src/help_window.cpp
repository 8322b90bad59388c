// help_window.cpp - where pingwerk's help lies and how its window looks: the
// page alone, filling the window.
#include "help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "qtui/help_viewer.h"

namespace pingwerk::ui {

QString HelpFile() {
    const QByteArray folder = qgetenv("ZEPHRANE_HELP_DIR");
    if (!folder.isEmpty()) {
        return QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("pingwerk.html"));
    }
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../share/zephrane/help/pingwerk.html"));
}

void ShowHelpContents(QWidget *parent) {
    const QString file = HelpFile();
    if (!QFileInfo::exists(file)) {
        QMessageBox::warning(parent, QStringLiteral("PINGWERK"),
                             QStringLiteral("The help file %1 is missing.").arg(QDir::cleanPath(file)));
        return;
    }
    const zephrane::qtui::HelpLook look{QStringLiteral("pingwerkHelp"), QStringLiteral("pingwerkHelpPage"),
                                        QStringLiteral("Pingwerk Help"), QSize(560, 480), false, true};
    zephrane::qtui::HelpViewer::Open(parent, file, look);
}

} // namespace pingwerk::ui
