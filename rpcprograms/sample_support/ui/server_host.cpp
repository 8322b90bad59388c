// server_host.cpp - the server thread inside a window program.
#include "server_host.h"

#include <QMessageBox>
#include <QWidget>

#include <utility>

#include "qtui/stop_signal_bridge.h"

namespace zephrane::rpcsample {

ServerHost::ServerHost(QWidget *window, const ServedProgram &program, StopSignals &stopSignals, QString failureCaption)
    : QObject(window), window_(window), failureCaption_(std::move(failureCaption)),
      server_(program, [this] { emit serverFailed(); }) {
    connect(this, &ServerHost::serverFailed, this, &ServerHost::ShowFailure, Qt::QueuedConnection);
    new qtui::StopSignalBridge(stopSignals, this, [this] { window_->close(); });
}

ServerHost::~ServerHost() { server_.Stop(); }

void ServerHost::ShowFailure() {
    QMessageBox::critical(window_, failureCaption_, "Error in running the server");
}

} // namespace zephrane::rpcsample
