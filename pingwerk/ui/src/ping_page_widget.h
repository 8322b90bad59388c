// ping_page_widget.h - the Ping page (dialog 101): its controls wired to the
// Ping page's logic (PingPage), which runs the worker.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "destination_box.h"
#include "page_widget.h"
#include "pane_view.h"
#include "ping_page.h"

namespace pingwerk::ui {

class PingPageWidget : public PageWidget {
    Q_OBJECT
  public:
    // The page's runs go through the helper when `helper` says so.
    PingPageWidget(const IcmpApi &icmp, const EchoHelperRoute &helper, StatusLine &status, QWidget *parent);
    ~PingPageWidget() override;
    void ClosePage() override;
    PingPage &Logic() { return page_; }

  private:
    void Start();
    void Choose(PingPage::Requests choice);
    Q_INVOKABLE void SetRunning(bool running);

    OutputPane pane_;
    PingPage page_;
    DestinationBox *destination_;
    QLineEdit *bufferSize_;
    QLineEdit *ttl_;
    QRadioButton *one_;
    QRadioButton *four_;
    QRadioButton *untilStopped_;
    QRadioButton *other_;
    QLineEdit *otherField_;
    PaneView *paneView_;
    QPushButton *start_;
    QPushButton *stop_;
};

} // namespace pingwerk::ui
