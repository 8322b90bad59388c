// time_window.cpp - the TIME programs' window.
#include "time_window.h"

#include <QMenuBar>
#include <QPalette>
#include <QWidget>

#include "about_box.h"
#include "query_dialog.h"
#include "window_geometry.h"

namespace zephrane::timeprog {

TimeWindow::TimeWindow(Role role, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      role_(role) {
    setObjectName("TimeClass");
    setWindowTitle(role == Role::Server ? "Zephrane Time Server RPC Sample" : "Zephrane Time RPC Sample");

    QMenuBar *menu = menuBar();
    menu->setObjectName("TimeMenu");
    if (role == Role::Client) {
        query_ = menu->addAction("&Query", this, &TimeWindow::Query);
        query_->setObjectName("40001");
    }
    menu->addAction("&About", this, &TimeWindow::ShowAbout)->setObjectName("40002");
    menu->addAction("&Exit", this, &QWidget::close)->setObjectName("40003");

    auto *area = new QWidget;
    area->setAutoFillBackground(true);
    QPalette white = area->palette();
    white.setColor(QPalette::Window, Qt::white);
    area->setPalette(white);
    setCentralWidget(area);
    setFixedSize(rpcsample::DialogBaseUnitsSize(this, 50, 16));
    // The server and the client are often started together: the server
    // left of the middle, the client right of it, never one on the other.
    rpcsample::PlaceBesideCenter(this, role == Role::Server ? rpcsample::Side::Left : rpcsample::Side::Right);
}

void TimeWindow::ShowAbout() {
    const bool server = role_ == Role::Server;
    rpcsample::ShowAboutBox(this, "About", server ? "Zephrane Time Server RPC Sample" : "Zephrane Time RPC Sample",
                            server ? "Serves this machine's clock (UTC) over ONC RPC."
                                   : "Shows the clock (UTC) of a machine that runs the time server.",
                            true);
}

void TimeWindow::Query() { QueryDialog(this).exec(); }

} // namespace zephrane::timeprog
