// pane_view.h - an output pane on the screen: a read-only text view that
// follows an OutputPane, which the workers write from their threads. Changes
// are coalesced and shown on the window's thread.
#pragma once

#include <QPlainTextEdit>

#include <atomic>

#include "output_pane.h"

namespace pingwerk::ui {

class PaneView : public QPlainTextEdit {
    Q_OBJECT
  public:
    PaneView(OutputPane &pane, QWidget *parent);
    ~PaneView() override;

  public slots:
    void Refresh();

  private:
    static void OnChange(void *context, const PaneChange &change);

    OutputPane &pane_;
    std::atomic<bool> refreshPosted_{false};
};

} // namespace pingwerk::ui
