// stop_signal_bridge.h - SIGINT and SIGTERM reaching a window: the stop
// module's descriptor watched from the window's event loop, so that a signal
// ends the program through the same steps as the window's own Exit.
#pragma once

#include <QObject>

#include <functional>

#include "signals/stop_signals.h"

class QSocketNotifier;

namespace zephrane::qtui {

class StopSignalBridge : public QObject {
    Q_OBJECT
  public:
    // Calls `onStop` on the window's thread each time stop signals have
    // arrived; does nothing when !stopSignals.ok(). Lives as parent's child.
    StopSignalBridge(StopSignals &stopSignals, QObject *parent, std::function<void()> onStop);

  private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace zephrane::qtui
