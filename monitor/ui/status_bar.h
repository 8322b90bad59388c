// status_bar.h - the monitor's status bar: four parts (messages, mode and
// frame numbers, the date and the time at start-up), texts from any thread,
// and the 8-second timer that brings the banner back.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <array>
#include <mutex>
#include <string>

#include "status_texts.h"
#include "ui_ports.h"

namespace qmx::ui {

class MonitorStatusBar : public QStatusBar, public StatusBarPort {
    Q_OBJECT
public:
    explicit MonitorStatusBar(QWidget *parent = nullptr);

    // Any thread: the latest text of a part is kept and shown on the GUI
    // thread; a burst of texts from a decoding thread costs one queued call.
    void SetStatusText(int part, const char *text) override;
    // printf-style text of at most 255 characters.
    void StatusText(int part, const char *format, ...) __attribute__((format(printf, 3, 4)));

    void ShowBanner();
    // Places the parts for a window this wide: each ends exactly at its
    // edge (StatusPartEdges), in the bar's own coordinates.
    void SetWidth(int width);
    QLabel *part(int i) const { return parts_[static_cast<size_t>(i)]; }

    // GUI thread: what a part shows now (after pending texts are shown).
    QString PartText(int part);
    bool fresh() const { return freshness_.fresh(); }
    // The timer's tick, called by the timer (and by tests).
    void Tick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Q_INVOKABLE void ShowPending();
    void Place();

    static constexpr int kPartInset = 1; // pixels above and below the parts
    int width_ = -1; // the window's width given by SetWidth; -1: the bar's own

    std::array<QLabel *, kStatusParts> parts_{};
    QTimer timer_;
    StatusFreshness freshness_;
    std::mutex lock_;  // guards pending_ and posted_
    std::array<std::string, kStatusParts> pending_;
    std::array<bool, kStatusParts> changed_{};
    bool posted_ = false;
};

} // namespace qmx::ui
