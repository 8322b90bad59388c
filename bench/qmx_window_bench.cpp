// qmx_window_bench.cpp - the monitor's window under a flood of frames: a
// replay adapter in fast mode plays the demo sample's frames over and over
// (200,000 frames by default) into a capture to screen with the row limit
// 1000, while a click on the tree is posted every 100 ms. Prints the frames
// per second that reached the tree and the time from each click to the
// tree's repaint; then opens the whole file as one page (MaxDiskRows =
// FRAMES) and prints the time until the tree shows it. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise; asserts nothing.
//
// usage: qmx_window_bench [FRAMES]
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_table.h"
#include "main_window.h"
#include "packet_window.h"
#include "repeated_capture.h"
#include "zephrane/reg_text.h"
#include "zephrane/registry.h"
#include "zephrane/version.h"

namespace {

namespace reg = zephrane::registry;
using namespace qmx;
using namespace qmx::ui;

constexpr uint32_t kRowLimit = 1000;
constexpr int kClickEveryMs = 100;

// Measures the time from a posted click on the tree to the tree's next paint.
class ClickProbe : public QObject {
public:
    explicit ClickProbe(QWidget *viewport) : viewport_(viewport) { viewport_->installEventFilter(this); }

    void Click() {
        if (waiting_) return; // the last click is not answered yet
        const QPoint at(60, 10 + (clicks_ % 20) * 18);
        const QPointF global = viewport_->mapToGlobal(QPointF(at));
        waiting_ = true;
        ++clicks_;
        clock_.start();
        QCoreApplication::postEvent(viewport_, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at), global,
                                                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(viewport_, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), global,
                                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        viewport_->update();
    }

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && waiting_) {
            latenciesMs_.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
            waiting_ = false;
        }
        return false;
    }

    std::vector<double> latenciesMs_;

private:
    QWidget *viewport_;
    QElapsedTimer clock_;
    bool waiting_ = false;
    int clicks_ = 0;
};

} // namespace

int main(int argc, char **argv) {
    const char *usage =
        "Usage: qmx_window_bench [FRAMES]   (default 200000)\n"
        "The monitor's window fed by a fast replay adapter: frames per second into\n"
        "the tree and the click-to-repaint times meanwhile; then the time to open\n"
        "the file of FRAMES frames as one page.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "qmx_window_bench", usage); status >= 0) {
        return status;
    }
    const uint32_t frames = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 200000;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    char pattern[] = "/tmp/qmx-window-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;
    std::filesystem::create_directory(dir + "/run");
    std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    ::setenv("ZEPHRANE_REGISTRY", (dir + "/registry.db").c_str(), 1);
    reg::UseDatabase(dir + "/registry.db");
    std::string error;
    if (reg::ImportRegFile(bin + "/../share/zephrane/decoders.reg", error) != reg::REG_OK) {
        std::fprintf(stderr, "qmx_window_bench: %s\n", error.c_str());
        return 1;
    }
    const std::string flood = dir + "/flood.qmx";
    if (!bench::WriteRepeatedCapture(std::string(ZEPHRANE_SAMPLES_DIR) + "/demo.qmx", flood, frames)) return 1;
    reg::RegWriteString("SOFTWARE\\Zephrane\\Sniffer\\Replay", "flood", flood.c_str());
    reg::RegWriteDword("SOFTWARE\\Zephrane\\Sniffer\\Replay", "Fast", 1);
    reg::RegWriteDword("SOFTWARE\\Zephrane\\Apps\\QMX", "MaxScreenRows", kRowLimit);
    // The flood file is opened afterwards as one page.
    reg::RegWriteDword("SOFTWARE\\Zephrane\\Apps\\QMX", "MaxDiskRows", frames);

    QApplication app(argc, argv);
    MonitorOptions options;
    options.version = "1.0.0.0";
    options.workingFile = dir + "/ethernet.cap";
    MainWindow window(options);
    if (!window.Initialise()) return 1;
    window.resize(1000, 700);

    // Open Adapter: the dialog's entry of the flood adapter.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        auto *list = dialog->findChild<QComboBox *>("adapterList");
        list->setCurrentIndex(list->findText("flood", Qt::MatchStartsWith));
        dialog->accept();
    });
    window.Command(kCmdOpenAdapter, CommandSource::Menu);

    ClickProbe probe(window.packetWindow()->tree()->viewport());
    QTimer clicks;
    QObject::connect(&clicks, &QTimer::timeout, [&] { probe.Click(); });
    clicks.start(kClickEveryMs);

    QElapsedTimer clock;
    clock.start();
    window.Command(kCmdToScreen, CommandSource::Menu);
    PacketView *view = window.packetView();
    const uint32_t start = view->frameCounter();
    // Until every frame has come, or nothing came for 5 seconds.
    uint32_t last = start;
    qint64 lastChange = 0;
    while (view->frameCounter() - start < frames && clock.elapsed() - lastChange < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (view->frameCounter() != last) {
            last = view->frameCounter();
            lastChange = clock.elapsed();
        }
    }
    const double seconds = static_cast<double>(lastChange) / 1000.0;
    const uint32_t shown = last - start;
    window.Command(kCmdStop, CommandSource::Menu);
    clicks.stop();
    window.packetWindow()->ApplyRows();

    std::vector<double> latencies = probe.latenciesMs_;
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))];
    };
    std::printf("frames decoded into the tree: %u of %u in %.2f s: %.0f frames/s\n", shown, frames, seconds,
                seconds > 0 ? shown / seconds : 0.0);
    std::printf("top-level rows at the end: %u (row limit %u)\n", view->rows().RootRows(), kRowLimit);
    std::printf("clicks answered: %zu; click to repaint: median %.1f ms, 90%% %.1f ms, max %.1f ms\n",
                latencies.size(), at(0.5), at(0.9), latencies.empty() ? 0.0 : latencies.back());

    // The whole file as one page (MaxDiskRows = FRAMES): from the request to
    // the tree showing its rows with the first one selected.
    QElapsedTimer opening;
    opening.start();
    view->OpenCaptureView(flood.c_str(), PageRequest::First);
    QTreeView *tree = window.packetWindow()->tree();
    while (view->pageBeingRead() || !tree->currentIndex().isValid()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (opening.elapsed() > 60000) break;
    }
    tree->viewport()->repaint();
    std::printf("page of %u frames opened in the window: %.3f s, %u top-level rows, %zu rows held\n", frames,
                static_cast<double>(opening.nsecsElapsed()) / 1e9, view->rows().RootRows(), view->rows().rowsHeld());
    window.close();
    window.Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
