// server_window.cpp - timeserver's window.
#include "server_window.h"

#include <QCloseEvent>

#include "server_host.h"
#include "time_service.h"

namespace zephrane::timeprog {

ServerWindow::ServerWindow(StopSignals &stopSignals, QWidget *parent)
    : TimeWindow(Role::Server, parent), host_(new rpcsample::ServerHost(this, TimeProgram(), stopSignals, "TIME Sample")) {}

bool ServerWindow::StartServer() { return host_->Start(); }

void ServerWindow::closeEvent(QCloseEvent *event) {
    host_->Stop(); // unregister, end the loop, wait for the thread
    event->accept();
}

} // namespace zephrane::timeprog
