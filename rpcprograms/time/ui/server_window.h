// server_window.h - timeserver's window: the TIME window that holds the
// server thread; closing it (Exit, a stop signal) unregisters the program,
// ends the loop and waits for the thread.
#pragma once

#include "signals/stop_signals.h"
#include "time_window.h"

namespace zephrane::rpcsample {
class ServerHost;
}

namespace zephrane::timeprog {

class ServerWindow : public TimeWindow {
  public:
    explicit ServerWindow(StopSignals &stopSignals, QWidget *parent = nullptr);

    // Starts the server thread; false when no thread could be started.
    bool StartServer();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    rpcsample::ServerHost *host_;
};

} // namespace zephrane::timeprog
