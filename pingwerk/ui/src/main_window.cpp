// main_window.cpp - start-up of the window in the documented order, the
// status bar, the timer, the Tab cycle and the shutdown of the pages.
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QStatusBar>
#include <QTabBar>
#include <QTime>
#include <QVBoxLayout>

#include "card_pages.h"
#include "dialog_units.h"
#include "nbt_page_widget.h"
#include "ping_page_widget.h"
#include "trace_page_widget.h"

namespace pingwerk::ui {
namespace {

constexpr int kTimerMs = 5000;
constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The page table, in tab order.
struct PageRow {
    const char *label;
    int dialog;
};
constexpr PageRow kPageTable[] = {
    {"Ping", 101}, {"Traceroute", 108}, {"NBT Name Info", 109}, {"Change IP address", 102}, {"Card Info", 105},
};

// A part of the status bar; `widest` sizes a part of fixed width.
QLabel *StatusPartLabel(QWidget *parent, const QString &widest) {
    auto *label = new QLabel(parent);
    label->setFont(PageFont());
    label->setFrameStyle(QFrame::Panel | QFrame::Raised); // the pop-out border
    if (!widest.isEmpty()) {
        label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(widest) + 12);
    }
    return label;
}

} // namespace

MainWindow::MainWindow(const WindowServices &services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PINGWERK"));
    setWindowTitle(QStringLiteral("Zephrane Pingwerk"));

    // The adapter table, filled once at start.
    QueryAdapters(adapters_, services.cards.source);
    QueryDhcp(adapters_, services.cards.source);

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    parts_[0] = StatusPartLabel(statusBar, QString());
    parts_[1] = StatusPartLabel(statusBar, QStringLiteral("  May 30, 2000"));
    parts_[2] = StatusPartLabel(statusBar, QStringLiteral("    00:00"));
    statusBar->addWidget(parts_[0], 1);
    statusBar->addPermanentWidget(parts_[1]);
    statusBar->addPermanentWidget(parts_[2]);
    ShowDateAndTime();

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabControl"));
    tabs_->tabBar()->setFocusPolicy(Qt::StrongFocus);
    tabs_->tabBar()->setFont(PageFont()); // the small font of icon titles
    tabs_->setUsesScrollButtons(false);

    status_.SetListener([](void *context, const std::string &text) {
        QMetaObject::invokeMethod(static_cast<MainWindow *>(context), "ShowStatus", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromLocal8Bit(text.c_str())));
    }, this);

    // The pages, created in start-up order; each one's initialisation runs now.
    ping_ = new PingPageWidget(*services.icmp, services.echoHelper, status_, tabs_);
    trace_ = new TracePageWidget(*services.icmp, services.echoHelper, status_, tabs_);
    changeIp_ = new ChangeIpPageWidget(adapters_, services.cards, status_, tabs_);
    cardInfo_ = new CardInfoPageWidget(adapters_, services.cards, tabs_);
    nbt_ = new NbtPageWidget(services.names, tabs_);
    PageWidget *const pages[] = {ping_, trace_, nbt_, changeIp_, cardInfo_};
    for (size_t i = 0; i < std::size(kPageTable); ++i) {
        tabs_->addTab(pages[i], QString::fromLatin1(kPageTable[i].label));
    }

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto *inside = new QVBoxLayout;
    inside->setContentsMargins(8, 8, 8, 8); // the tab control 8 pixels inside, and above the status bar
    inside->addWidget(tabs_);
    frame->addLayout(inside);
    frame->addWidget(statusBar);
    frame->setSizeConstraint(QLayout::SetFixedSize); // no sizing

    tabs_->setCurrentIndex(0);
    tabs_->tabBar()->setFocus();
    status_.SetBusy(StatusLine::kRefresh);
    connect(&timer_, &QTimer::timeout, this, &MainWindow::OnTimer);
    timer_.start(kTimerMs);
}

MainWindow::~MainWindow() {
    // The workers and a change write the status line, which goes before the
    // pages do.
    ping_->Logic().Close();
    trace_->Logic().Close();
    changeIp_->EndChange();
    status_.SetListener(nullptr, nullptr);
}

void MainWindow::OnTimer() {
    status_.SetBusy(StatusLine::kRefresh);
    ShowDateAndTime();
}

void MainWindow::ShowStatus(const QString &text) { parts_[0]->setText(text); }

void MainWindow::ShowDateAndTime() {
    const QDate date = QDate::currentDate();
    const QTime time = QTime::currentTime();
    parts_[1]->setText(QString::asprintf("  %s %d, %02d", kMonths[date.month() - 1], date.day(), date.year()));
    parts_[2]->setText(QString::asprintf("    %02d:%02d", time.hour(), time.minute()));
}

bool MainWindow::focusNextPrevChild(bool next) {
    auto *page = qobject_cast<PageWidget *>(tabs_->currentWidget());
    QTabBar *strip = tabs_->tabBar();
    if (page == nullptr) {
        return QWidget::focusNextPrevChild(next);
    }
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const QList<QWidget *> stops = page->TabStops();
    QWidget *focus = QApplication::focusWidget();
    if (focus == strip) {
        if (!stops.isEmpty()) {
            (next ? stops.first() : stops.last())->setFocus(reason);
        }
        return true;
    }
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (stops[i] == focus || stops[i]->isAncestorOf(focus)) {
            at = i;
            break;
        }
    }
    const qsizetype to = at < 0 ? -1 : at + (next ? 1 : -1);
    if (to < 0 || to >= stops.size()) {
        strip->setFocus(reason); // out of the page: back to the tab strip
    } else {
        stops[to]->setFocus(reason);
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Each page ends its run and its worker, and saves its history.
    ping_->ClosePage();
    trace_->ClosePage();
    changeIp_->ClosePage();
    timer_.stop();
    event->accept();
}

} // namespace pingwerk::ui
