// window_main.cpp - the window program: start-up (auto-dial off, the
// system's services, the window), the wait cursor of lookups, SIGINT and
// SIGTERM closing the window as its close box does, and the end.
#include "window_main.h"

#include <QApplication>
#include <QCursor>
#include <QTabBar>
#include <QThread>

#include <cstdio>

#include "main_window.h"
#include "name_service_client.h"
#include "address.h"
#include "autodial.h"
#include "helper_process.h"
#include "qtui/stop_signal_bridge.h"
#include "qtui/window_application.h"
#include "system_cards.h"

namespace pingwerk {
namespace {

// Lookups wait on the window's thread (Start) and on the workers' threads
// (Traceroute names); the cursor belongs to the window's thread.
void ShowWaitCursor(bool waiting) {
    auto apply = [waiting] {
        if (waiting) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    };
    if (QThread::currentThread() == qApp->thread()) {
        apply();
    } else {
        QMetaObject::invokeMethod(qApp, apply, Qt::QueuedConnection);
    }
}

ui::WindowServices SystemServices() {
    ui::WindowServices services;
    services.icmp = &SystemIcmp();
    // A user who may open no ICMP socket pings through the helper beside the
    // program, as the command line does.
    services.echoHelper.icmpOpens = IcmpSocketsAllowed;
    services.echoHelper.path = BesideProgram(kEchoHelperFromBin);
    services.cards = SystemCardServices();
    services.names = nbns::SystemNameClient();
    return services;
}

void PrintControls(const QWidget &window, const QTabWidget &tabs) {
    const QTabBar *strip = tabs.tabBar();
    for (int tab = 0; tab < tabs.count(); ++tab) {
        const QRect r(strip->mapTo(&window, strip->tabRect(tab).topLeft()), strip->tabRect(tab).size());
        std::printf("tab %d %s %d %d %d %d\n", tab, qPrintable(tabs.tabText(tab).replace(' ', '_')), r.x(), r.y(),
                    r.width(), r.height());
        const QWidget *page = tabs.widget(tab);
        // Every page lies where the visible one lies.
        const QPoint origin = tabs.currentWidget()->mapTo(&window, QPoint(0, 0));
        for (const QWidget *control : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!control->objectName().startsWith(QStringLiteral("id"))) {
                continue;
            }
            const QRect g = control->geometry().translated(origin);
            std::printf("control %d %s %d %d %d %d\n", tab, qPrintable(control->objectName().mid(2)), g.x(), g.y(),
                        g.width(), g.height());
        }
    }
}

constexpr zephrane::qtui::WindowProgram kProgram{
    "pingwerk", "pingwerk --ping HOST, --traceroute HOST, --cards, --nbt HOST (pingwerk --help)"};

} // namespace

int RunWindow(int argc, char **argv) {
    const auto app = zephrane::qtui::StartWindowApplication(argc, argv, kProgram);
    AutodialOff autodial;
    SetWaitCursorHook(ShowWaitCursor);
    int result = 0;
    {
        zephrane::StopSignals stopSignals;
        ui::MainWindow window(SystemServices());
        new zephrane::qtui::StopSignalBridge(stopSignals, &window, [&window] { window.close(); });
        window.show();
        result = app->exec();
    }
    SetWaitCursorHook(nullptr);
    return result;
}

int ListControls(int argc, char **argv) {
    const auto app = zephrane::qtui::StartWindowApplication(argc, argv, kProgram);
    ui::MainWindow window(SystemServices());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QApplication::processEvents();
    PrintControls(window, *window.Tabs());
    std::fflush(stdout);
    window.close();
    return 0;
}

} // namespace pingwerk
