// trace_page_widget.h - the Traceroute page (dialog 108): its controls wired
// to the Traceroute page's logic (TracePage), which runs the worker.
#pragma once

#include <QPushButton>

#include "destination_box.h"
#include "page_widget.h"
#include "pane_view.h"
#include "trace_page.h"

namespace pingwerk::ui {

class TracePageWidget : public PageWidget {
    Q_OBJECT
  public:
    // The page's runs go through the helper when `helper` says so.
    TracePageWidget(const IcmpApi &icmp, const EchoHelperRoute &helper, StatusLine &status, QWidget *parent);
    ~TracePageWidget() override;
    void ClosePage() override;
    TracePage &Logic() { return page_; }

  private:
    void Start();
    Q_INVOKABLE void SetRunning(bool running);

    OutputPane pane_;
    TracePage page_;
    DestinationBox *destination_;
    QPushButton *start_;
    QPushButton *cancel_;
    PaneView *paneView_;
};

} // namespace pingwerk::ui
