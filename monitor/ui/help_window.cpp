// help_window.cpp - the help window.
#include "help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qmx::ui {

QString HelpContentsPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/zephrane/help/qmx/index.html");
}

HelpWindow::HelpWindow(const QString &contents, QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("QMX Help");
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("helpBrowser");
    browser_->setOpenExternalLinks(false);
    browser_->setSource(QUrl::fromLocalFile(contents));
    auto *back = new QPushButton("&Back", this);
    auto *home = new QPushButton("&Contents", this);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(home, &QPushButton::clicked, browser_, &QTextBrowser::home);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(home);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);
    resize(640, 520);
}

} // namespace qmx::ui
