// status_bar.cpp - the four parts, queued texts and the banner timer.
#include "status_bar.h"

#include <QDateTime>
#include <QFont>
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
        addWidget(label, i == 0 ? 1 : 0);
        parts_[static_cast<size_t>(i)] = label;
    }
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
    const auto edges = StatusPartEdges(width);
    // Status part 0 takes what the others leave; they end at their edges.
    for (size_t i = 1; i < edges.size(); ++i) parts_[i]->setFixedWidth(std::max(edges[i] - edges[i - 1], 0));
}

QString MonitorStatusBar::PartText(int part) {
    ShowPending();
    return part >= 0 && part < kStatusParts ? parts_[static_cast<size_t>(part)]->text() : QString();
}

} // namespace qmx::ui
