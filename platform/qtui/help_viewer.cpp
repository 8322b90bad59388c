// help_viewer.cpp - the help window.
#include "help_viewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zephrane::qtui {
namespace {

QUrl PageUrl(const QString &contents) { return QUrl::fromLocalFile(QFileInfo(contents).absoluteFilePath()); }

} // namespace

HelpViewer::HelpViewer(const QString &contents, const HelpLook &look, QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(look.objectName);
    setWindowTitle(look.windowTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(look.browserName);
    browser_->setOpenExternalLinks(false);
    browser_->setSource(PageUrl(contents));
    auto *layout = new QVBoxLayout(this);
    if (look.navigation) {
        auto *back = new QPushButton("&Back", this);
        auto *home = new QPushButton("&Contents", this);
        connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(home, &QPushButton::clicked, browser_, &QTextBrowser::home);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(back);
        buttons->addWidget(home);
        buttons->addStretch(1);
        layout->addLayout(buttons);
    } else {
        layout->setContentsMargins(0, 0, 0, 0); // the page fills the window
    }
    layout->addWidget(browser_, 1);
    resize(look.size);
}

HelpViewer *HelpViewer::Open(QWidget *owner, const QString &contents, const HelpLook &look) {
    auto *viewer = owner->findChild<HelpViewer *>(look.objectName, Qt::FindDirectChildrenOnly);
    if (viewer == nullptr) {
        viewer = new HelpViewer(contents, look, owner);
    } else if (look.reopenAtContents) {
        viewer->browser()->setSource(PageUrl(contents));
    }
    viewer->show();
    viewer->raise();
    return viewer;
}

} // namespace zephrane::qtui
