// server_dialog.cpp - dlserver's dialog.
#include "server_dialog.h"

#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "about_box.h"
#include "dirlist_service.h"
#include "server_host.h"
#include "window_geometry.h"

namespace zephrane::dirlist {

ServerDialog::ServerDialog(StopSignals &stopSignals, QWidget *parent)
    : QDialog(parent), host_(new rpcsample::ServerHost(this, DirlistProgram(), stopSignals, "DIRLIST Server")) {
    setObjectName("DirlistServer");
    setWindowTitle("DIRLIST Server - Zephrane RPC Sample");
    auto *quit = new QPushButton("Quit");
    quit->setObjectName("IDOK");
    quit->setDefault(true);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
    auto *menuBar = new QMenuBar;
    menuBar->addMenu("&Help")->addAction("&About DIRLIST Server...", this, &ServerDialog::ShowAbout);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(quit);
    setMinimumWidth(rpcsample::DialogBaseWidthUnits(this, 44));
}

bool ServerDialog::StartServer() { return host_->Start(); }

void ServerDialog::done(int result) {
    host_->Stop(); // unregister, end the loop, wait for the thread
    QDialog::done(result);
}

void ServerDialog::ShowAbout() {
    rpcsample::ShowAboutBox(this, "About DIRLIST Server", "DIRLIST Server - Zephrane RPC Sample",
                            "Serves the DIRLIST program over ONC RPC.", false);
}

} // namespace zephrane::dirlist
