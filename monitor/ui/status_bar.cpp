// status_bar.cpp - the four parts, queued texts and the banner timer.
#include "status_bar.h"

#include <QDateTime>
#include <QFont>
#include <QResizeEvent>
#include <QThread>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace qmx::ui {

MonitorStatusBar::MonitorStatusBar(QWidget *parent) : QStatusBar(parent) {
    setObjectName("111");
    setSizeGripEnabled(false);
    // The parts have fixed widths (80 pixels for the date): a narrow face
    // keeps " Dec 24, 2026" whole in them.
    QFont compact = font();
    compact.setFamilies({"Liberation Sans", "Arial", "Nimbus Sans", "DejaVu Sans Condensed", "sans-serif"});
    compact.setPixelSize(11);
    setFont(compact);
    for (int i = 0; i < kStatusParts; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QString("part%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        // Placed by Place at their edges, not by the bar's layout, whose
        // margins and spacing would move them off the edges.
        parts_[static_cast<size_t>(i)] = label;
    }
    setMinimumHeight(parts_[0]->sizeHint().height() + 2 * kPartInset);
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    parts_[2]->setText(QString::fromStdString(DateText(local)));
    parts_[3]->setText(QString::fromStdString(TimeText(local)));
    ShowBanner();
    connect(&timer_, &QTimer::timeout, this, &MonitorStatusBar::Tick);
    timer_.start(kStatusTickMs);
}

void MonitorStatusBar::SetStatusText(int part, const char *text) {
    if (part < 0 || part >= kStatusParts) return;
    freshness_.MarkShown();
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        pending_[static_cast<size_t>(part)] = text != nullptr ? text : "";
        changed_[static_cast<size_t>(part)] = true;
        post = !posted_;
        posted_ = true;
    }
    if (post) QMetaObject::invokeMethod(this, "ShowPending", Qt::QueuedConnection);
}

void MonitorStatusBar::StatusText(int part, const char *format, ...) {
    char text[kStatusTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetStatusText(part, text);
}

void MonitorStatusBar::ShowPending() {
    std::array<std::string, kStatusParts> texts;
    std::array<bool, kStatusParts> changed{};
    {
        std::lock_guard<std::mutex> hold(lock_);
        texts.swap(pending_);
        changed.swap(changed_);
        posted_ = false;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        if (changed[i]) parts_[i]->setText(QString::fromLatin1(texts[i].c_str()));
    }
}

void MonitorStatusBar::ShowBanner() {
    {
        // A message queued before the banner is older than it.
        std::lock_guard<std::mutex> hold(lock_);
        changed_[0] = false;
    }
    parts_[0]->setText(QString::fromStdString(BannerText()));
}

void MonitorStatusBar::Tick() {
    if (freshness_.Tick()) ShowBanner();
}

void MonitorStatusBar::SetWidth(int width) {
    width_ = width;
    Place();
}

// Part i spans from the edge of the part before it (0 for part 0) to its own
// edge, exactly.
void MonitorStatusBar::Place() {
    const auto edges = StatusPartEdges(width_ >= 0 ? width_ : width());
    int left = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        parts_[i]->setGeometry(left, kPartInset, std::max(edges[i] - left, 0), std::max(height() - 2 * kPartInset, 0));
        left = edges[i];
    }
}

void MonitorStatusBar::resizeEvent(QResizeEvent *event) {
    QStatusBar::resizeEvent(event);
    Place();
}

QString MonitorStatusBar::PartText(int part) {
    ShowPending();
    return part >= 0 && part < kStatusParts ? parts_[static_cast<size_t>(part)]->text() : QString();
}

} // namespace qmx::ui
