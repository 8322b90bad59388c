// stop_signal_bridge.cpp - the stop descriptor under a socket notifier.
#include "stop_signal_bridge.h"

#include <QSocketNotifier>

#include <utility>

namespace zephrane::qtui {

StopSignalBridge::StopSignalBridge(StopSignals &stopSignals, QObject *parent, std::function<void()> onStop)
    : QObject(parent) {
    if (!stopSignals.ok()) {
        return;
    }
    notifier_ = new QSocketNotifier(stopSignals.fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [&stopSignals, onStop = std::move(onStop)] {
        if (stopSignals.Take() != 0) {
            onStop();
        }
    });
}

} // namespace zephrane::qtui
