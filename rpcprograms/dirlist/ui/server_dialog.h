// server_dialog.h - dlserver's dialog: one "Quit" button; the server thread
// runs while the dialog is shown.
#pragma once

#include <QDialog>

#include "signals/stop_signals.h"

namespace zephrane::rpcsample {
class ServerHost;
}

namespace zephrane::dirlist {

class ServerDialog : public QDialog {
  public:
    explicit ServerDialog(StopSignals &stopSignals, QWidget *parent = nullptr);

    // Starts the server thread; false when no thread could be started.
    bool StartServer();

  protected:
    void done(int result) override; // Quit, Escape, closing the window, a stop signal

  private:
    void ShowAbout();

    rpcsample::ServerHost *host_;
};

} // namespace zephrane::dirlist
