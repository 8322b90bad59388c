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
    // Sets the parts' widths for a bar this wide.
    void SetWidth(int width);

    // GUI thread: what a part shows now (after pending texts are shown).
    QString PartText(int part);
    bool fresh() const { return freshness_.fresh(); }
    // The timer's tick, called by the timer (and by tests).
    void Tick();

private:
    Q_INVOKABLE void ShowPending();

    std::array<QLabel *, kStatusParts> parts_{};
    QTimer timer_;
    StatusFreshness freshness_;
    std::mutex lock_;  // guards pending_ and posted_
    std::array<std::string, kStatusParts> pending_;
    std::array<bool, kStatusParts> changed_{};
    bool posted_ = false;
};

} // namespace qmx::ui
