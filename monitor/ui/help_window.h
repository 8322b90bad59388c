// help_window.h - Help Topics: the HTML help installed beside the program
// (share/zephrane/help/qmx next to bin/), opened at its contents page in a
// help window with Back and Contents.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace qmx::ui {

// The contents page: <program dir>/../share/zephrane/help/qmx/index.html.
QString HelpContentsPath();

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const QString &contents, QWidget *parent = nullptr);
    QTextBrowser *browser() const { return browser_; }

private:
    QTextBrowser *browser_;
};

} // namespace qmx::ui
