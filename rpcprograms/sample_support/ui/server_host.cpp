// server_host.cpp - the server thread inside a window program.
#include "server_host.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>

#include <utility>

#include "qtui/stop_signal_bridge.h"

namespace zephrane::rpcsample {

ServerHost::ServerHost(QWidget *window, const ServedProgram &program, StopSignals &stopSignals, QString failureCaption)
    : QObject(window), window_(window), failureCaption_(std::move(failureCaption)),
      server_(program, [this] { emit serverFailed(); }) {
    connect(this, &ServerHost::serverFailed, this, &ServerHost::ShowFailure, Qt::QueuedConnection);
    new qtui::StopSignalBridge(stopSignals, this, [this] { EndOnStopSignal(); });
}

ServerHost::~ServerHost() { server_.Stop(); }

void ServerHost::EndOnStopSignal() {
    // A box over the window (the failure message, the About box) runs an
    // event loop of its own: the window's end would wait behind it until
    // someone clicked it away. End each first, then the window.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QDialog *>(widget);
        if (box != nullptr && box != window_ && box->isVisible()) {
            box->reject();
        }
    }
    window_->close();
}

void ServerHost::ShowFailure() {
    QMessageBox::critical(window_, failureCaption_, "Error in running the server");
}

} // namespace zephrane::rpcsample
