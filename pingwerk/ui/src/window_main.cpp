// window_main.cpp - the window program: start-up (auto-dial off, the
// system's services, the window), the wait cursor of lookups, SIGINT and
// SIGTERM closing the window as its close box does, and the end.
#include "window_main.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QSocketNotifier>
#include <QTabBar>
#include <QThread>

#include <cstdio>

#include "main_window.h"
#include "name_service_client.h"
#include "pingwerk/address.h"
#include "pingwerk/autodial.h"
#include "system_cards.h"

namespace pingwerk {
namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// Closes the window when SIGINT or SIGTERM arrives, through a pipe that the
// window's thread watches.
class CloseOnSignal {
  public:
    explicit CloseOnSignal(QWidget &window) {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, &window, [&window] {
            char drained[16];
            while (::read(g_signalPipe[0], drained, sizeof drained) > 0) {
            }
            window.close();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    ~CloseOnSignal() {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        notifier_.reset();
        for (int &fd : g_signalPipe) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    CloseOnSignal(const CloseOnSignal &) = delete;
    CloseOnSignal &operator=(const CloseOnSignal &) = delete;

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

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

} // namespace

int RunWindow(int argc, char **argv) {
    QApplication app(argc, argv);
    AutodialOff autodial;
    SetWaitCursorHook(ShowWaitCursor);
    int result = 0;
    {
        ui::MainWindow window(SystemServices());
        CloseOnSignal closeOnSignal(window);
        window.show();
        result = app.exec();
    }
    SetWaitCursorHook(nullptr);
    return result;
}

int ListControls(int argc, char **argv) {
    QApplication app(argc, argv);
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
