// help_viewer.h - the help window every window program shows: the HTML help
// installed beside the program in a text browser, one window per program,
// opened at the contents page. The program brings the file, its title, its
// size and whether Back and Contents buttons sit above the page.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace zephrane::qtui {

struct HelpLook {
    QString objectName;  // of the window
    QString browserName; // of the text browser inside
    QString windowTitle;
    QSize size;
    bool navigation = false; // Back and Contents above the page
    bool reopenAtContents = false; // a second Open goes back to the contents
};

class HelpViewer : public QWidget {
    Q_OBJECT
  public:
    // A window of its own, deleted when closed.
    HelpViewer(const QString &contents, const HelpLook &look, QWidget *parent);
    QTextBrowser *browser() const { return browser_; }

    // The owner's help window: made on the first call, then raised again;
    // shown either way.
    static HelpViewer *Open(QWidget *owner, const QString &contents, const HelpLook &look);

  private:
    QTextBrowser *browser_;
};

} // namespace zephrane::qtui
