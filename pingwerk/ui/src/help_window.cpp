// help_window.cpp - the help window, a text browser on the HTML help file.
#include "help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace pingwerk::ui {

QString HelpWindow::HelpFile() {
    const QByteArray folder = qgetenv("ZEPHRANE_HELP_DIR");
    if (!folder.isEmpty()) {
        return QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("pingwerk.html"));
    }
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../share/zephrane/help/pingwerk.html"));
}

void HelpWindow::ShowContents(QWidget *parent) {
    static QPointer<QTextBrowser> browser;
    const QString file = HelpFile();
    if (!QFileInfo::exists(file)) {
        QMessageBox::warning(parent, QStringLiteral("PINGWERK"),
                             QStringLiteral("The help file %1 is missing.").arg(QDir::cleanPath(file)));
        return;
    }
    if (browser.isNull()) {
        browser = new QTextBrowser(parent);
        browser->setWindowFlag(Qt::Window);
        browser->setObjectName(QStringLiteral("pingwerkHelp"));
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->resize(560, 480);
    }
    browser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    browser->setWindowTitle(QStringLiteral("Pingwerk Help"));
    browser->show();
    browser->raise();
}

} // namespace pingwerk::ui
