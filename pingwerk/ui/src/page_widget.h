// page_widget.h - what every page of the window has: its size, and the
// controls of its Tab cycle in order (the window moves the focus between
// them and the tab strip).
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>

namespace pingwerk::ui {

class PageWidget : public QWidget {
    Q_OBJECT
  public:
    explicit PageWidget(QWidget *parent);

    // The controls a Tab key can reach now, in Tab order (enabled and
    // visible ones; of a group of radio buttons only the checked one).
    QList<QWidget *> TabStops() const;
    // Ends the page's work (its worker) and saves what it keeps.
    virtual void ClosePage() {}

  protected:
    // Adds a control to the Tab cycle, in order.
    void AddTabStop(QWidget *control) { stops_.append(control); }

    // Start enabled while no run goes on, the button that ends a run (Stop,
    // Cancel) while one does; the one that is disabled hands the keyboard
    // focus to the other, rather than letting it leave the page.
    static void ShowRunning(QPushButton *start, QPushButton *end, bool running);

    // Ends the run of a page's logic (after the request or hop in progress)
    // while the window goes on drawing, then ends its worker.
    template <typename Logic>
    static void CloseWhileDrawing(Logic &logic) {
        if (!logic.IsOpen()) {
            return;
        }
        logic.EndRun();
        // A second close that comes in meanwhile may have closed it already.
        while (logic.IsOpen() && !logic.WorkerWaiting()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(10);
        }
        logic.Close();
    }

  private:
    QList<QPointer<QWidget>> stops_;
};

} // namespace pingwerk::ui
