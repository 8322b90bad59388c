// main_window.h - the "Zephrane Pingwerk" window: the tab control with the
// five pages in the page table's order, the status bar of three parts and
// its 5-second timer, and the Tab cycle in which the tab strip is one stop.
#pragma once

#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include "adapter_table.h"
#include "card_services.h"
#include "echo_helper_route.h"
#include "nbt_page.h"
#include "icmp.h"
#include "status_line.h"

namespace pingwerk::ui {

class PageWidget;
class PingPageWidget;
class TracePageWidget;
class NbtPageWidget;
class ChangeIpPageWidget;
class CardInfoPageWidget;

// What the window's pages work with: the system's services in the program,
// stand-ins in tests.
struct WindowServices {
    const IcmpApi *icmp = nullptr;
    EchoHelperRoute echoHelper{}; // Ping and Traceroute through pingwerk-echo, when needed
    CardServices cards{};
    NameClient names{};
};

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(const WindowServices &services);
    ~MainWindow() override;

    QTabWidget *Tabs() const { return tabs_; }
    PingPageWidget *PingPage() const { return ping_; }
    TracePageWidget *TracePage() const { return trace_; }
    NbtPageWidget *NbtPage() const { return nbt_; }
    StatusLine &Status() { return status_; }
    // Part 0 to 2 of the status bar.
    QLabel *StatusPart(int part) const { return parts_[part]; }

  protected:
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void OnTimer();
    Q_INVOKABLE void ShowStatus(const QString &text);
    void ShowDateAndTime();

    StatusLine status_;
    AdapterTable adapters_;
    QTabWidget *tabs_ = nullptr;
    PingPageWidget *ping_ = nullptr;
    TracePageWidget *trace_ = nullptr;
    NbtPageWidget *nbt_ = nullptr;
    ChangeIpPageWidget *changeIp_ = nullptr;
    CardInfoPageWidget *cardInfo_ = nullptr;
    QLabel *parts_[3] = {};
    QTimer timer_;
};

} // namespace pingwerk::ui
