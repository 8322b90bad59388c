// server_host.h - a sample server's thread as its window holds it: started
// with the window, stopped (unregister, end the loop, join) when the window
// closes, with SIGINT and SIGTERM closing the window (and any box over it)
// and a failure of the thread shown as a message box on the window thread.
#pragma once

#include <QObject>
#include <QString>

#include "server_thread.h"
#include "signals/stop_signals.h"

class QWidget;

namespace zephrane::rpcsample {

class ServerHost : public QObject {
    Q_OBJECT
  public:
    // `window` is closed on a stop signal; failures show failureText
    // captioned failureCaption over it.
    ServerHost(QWidget *window, const ServedProgram &program, StopSignals &stopSignals, QString failureCaption);
    ~ServerHost() override;

    bool Start() { return server_.Start(); }
    void Stop() { server_.Stop(); }

  Q_SIGNALS:
    void serverFailed(); // emitted on the server thread, delivered queued

  private:
    void EndOnStopSignal();
    void ShowFailure();

    QWidget *window_;
    QString failureCaption_;
    ServerThread server_;
};

} // namespace zephrane::rpcsample
