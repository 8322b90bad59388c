// window_test.cpp - the main window and the packet window on the offscreen
// platform, driven with QTest as a person would: start-up and its registry
// values, command states through the three phases, the view switches from
// keys and buttons, the Open Adapter dialog, a capture to screen from a
// replay adapter of the real capture service, selection and the hex pane,
// Save As and Open through real files, the window's placement.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <memory>
#include <thread>

#include "capture_reader.h"
#include "command_table.h"
#include "qtui/help_viewer.h"
#include "help_window.h"
#include "main_window.h"
#include "monitor_settings.h"
#include "packet_window.h"
#include "service_environment.h"
#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace qmx::ui {
namespace {

namespace reg = zephrane::registry;

constexpr const char *kDemo = QMX_SAMPLES_DIR "/demo.qmx";
constexpr const char *kLan = QMX_SAMPLES_DIR "/lan.qmx";

// The frames of a capture file, counted with the core's reader.
int FramesIn(const char *path) {
    CaptureReader reader;
    std::string error;
    if (reader.Open(path, &error) != 1) return -1;
    CaptureFrame frame;
    int n = 0;
    while (reader.Next(&frame) == ReadStatus::Frame) ++n;
    return n;
}

// Closes a dialog that a test step left open, so that its exec() returns.
void CloseLeftOpen(QWidget *dialog, const char *why) {
    ADD_FAILURE() << why << ": \"" << dialog->windowTitle().toStdString() << "\"";
    if (auto *modal = qobject_cast<QDialog *>(dialog)) {
        modal->reject();
    } else {
        dialog->close();
    }
}

// Acts on the next modal dialog as soon as it is shown (looking for it for
// at most 10 seconds, so that a dialog that never comes cannot reach into a
// later test). The act must close the dialog: one it leaves open fails the
// test and is closed, so that no test blocks in the dialog's exec().
void OnNextDialog(std::function<void(QWidget *)> act) {
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        QWidget *shown = QApplication::activeModalWidget();
        if (shown == nullptr && ++*ticks < 500) return;
        timer->stop();
        timer->deleteLater();
        if (shown == nullptr) {
            ADD_FAILURE() << "the dialog the test step waited for never came";
            return;
        }
        QPointer<QWidget> dialog(shown);
        act(shown);
        if (dialog && dialog->isVisible()) CloseLeftOpen(dialog, "the test step left its dialog open");
    });
    timer->start();
}

// Open and Save As answered through the window's file-dialog port: each
// takes the next path a test step chose. A command that finds no choice
// fails the test and is cancelled, as the dialog's Cancel would.
class ScriptedFileChoices : public FileDialogPort {
public:
    void Choose(std::string path) { paths_.emplace_back(std::move(path)); }
    // The next command is cancelled, as with the dialog's Cancel.
    void Cancel() { paths_.emplace_back(std::nullopt); }
    bool ChooseFileToOpen(std::string *path) override { return Next("Open", path); }
    bool ChooseFileToSave(std::string *path) override { return Next("Save As", path); }
    size_t unused() const { return paths_.size(); }

private:
    bool Next(const char *command, std::string *path) {
        if (paths_.empty()) {
            ADD_FAILURE() << command << " asked for a file that no test step chose";
            return false;
        }
        const std::optional<std::string> chosen = paths_.front();
        paths_.pop_front();
        if (!chosen) return false;
        *path = *chosen;
        return true;
    }

    std::deque<std::optional<std::string>> paths_;
};

// A value of the monitor's key, "" or 0 when it cannot be read.
std::string StoredText(const char *name) {
    char text[64];
    return reg::RegReadString(kQmxKey, name, nullptr, text, sizeof text) == 0 ? text : "";
}
uint32_t StoredNumber(const char *name) {
    uint32_t value = 0;
    reg::RegReadDword(kQmxKey, name, &value);
    return value;
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        const std::string reg = QMX_BUILD_DIR "/share/zephrane/decoders.reg";
        ASSERT_EQ(reg::ImportRegFile(reg, error), reg::REG_OK) << error;
        env_.NameReplayFile("demo", kDemo);
        env_.SetReplayFast(true);
        workingFile_ = env_.directory() + "/ethernet.cap";
        // A modal dialog that no test step answers fails the test within
        // seconds instead of holding it until the test's time-out.
        QObject::connect(&dialogWatch_, &QTimer::timeout, [this] {
            QWidget *shown = QApplication::activeModalWidget();
            if (shown != nullptr && shown == lastModal_) CloseLeftOpen(shown, "a dialog stayed open unanswered");
            lastModal_ = QApplication::activeModalWidget();
        });
        dialogWatch_.start(5000);
    }

    void Start() {
        MonitorOptions options;
        options.version = "1.0.0.7";
        options.workingFile = workingFile_;
        options.fileChoices = &files_;
        window_ = std::make_unique<MainWindow>(options);
        ASSERT_TRUE(window_->Initialise());
    }

    void TearDown() override {
        dialogWatch_.stop();
        EXPECT_EQ(files_.unused(), 0u) << "a chosen file was never asked for";
        if (window_) {
            window_->close();
            window_->Shutdown();
            window_.reset();
        }
    }

    void ChooseFile(const std::string &path) { files_.Choose(path); }
    QAction *menu(int id) { return window_->menuAction(id); }
    QAction *button(int id) { return window_->toolbarAction(id); }
    QWidget *buttonWidget(int id) { return window_->toolbar()->widgetForAction(button(id)); }
    QAbstractItemModel *model() { return window_->packetWindow()->tree()->model(); }

    // Open Adapter, with the dialog's first entry (the replay adapter).
    void OpenAdapter(QStringList *listed = nullptr) {
        OnNextDialog([listed](QWidget *dialog) {
            auto *list = dialog->findChild<QComboBox *>("adapterList");
            ASSERT_NE(list, nullptr);
            if (listed != nullptr) {
                for (int i = 0; i < list->count(); ++i) listed->append(list->itemText(i));
                listed->append(list->currentText());
            }
            static_cast<QDialog *>(dialog)->accept();
        });
        menu(kCmdOpenAdapter)->trigger();
    }

    void CaptureDemoToScreen() {
        OpenAdapter();
        menu(kCmdToScreen)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model()->rowCount() == demoFrames_; }, 20000))
            << model()->rowCount() << " rows";
    }

    // The enabled states of a command's menu item and its toolbar button agree.
    bool Enabled(int id) {
        const bool on = menu(id)->isEnabled();
        if (QAction *b = button(id)) {
            EXPECT_EQ(b->isEnabled(), on) << id;
        }
        return on;
    }

    sniffer::testing::ServiceEnvironment env_;
    std::string workingFile_;
    const int demoFrames_ = FramesIn(kDemo);
    ScriptedFileChoices files_;
    QTimer dialogWatch_;
    QPointer<QWidget> lastModal_;
    std::unique_ptr<MainWindow> window_; // last: it ends before the choices it asks
};

TEST_F(WindowTest, StartsInOrderAndWritesItsSettings) {
    Start();
    const std::vector<std::string> expected = {"platform", "toolbar and status bar", "Build", "MaxScreenRows",
                                               "packet window and ring", "decoders", "driver", "shown"};
    EXPECT_EQ(window_->startupSteps(), expected);
    EXPECT_EQ(StoredText("Build"), "0007");
    EXPECT_EQ(StoredNumber("MaxScreenRows"), 1000u);
    EXPECT_EQ(StoredNumber("MaxDiskRows"), 500u);
    EXPECT_EQ(window_->captureBuffer().capacity(), 1000u);
    EXPECT_GT(window_->parserTable().entryCount(), 0);
    EXPECT_FALSE(menu(kCmdPrint)->isEnabled());
    EXPECT_EQ(window_->windowTitle(), "Zephrane Network Monitor");
    EXPECT_EQ(window_->objectName(), "QMX");
    EXPECT_EQ(window_->packetWindow()->objectName(), "QmxPacketWnd");
    // The toolbar: 23 buttons (gaps included), every command button with its tooltip.
    EXPECT_EQ(window_->toolbar()->actions().size(), kToolbarButtonCount);
    EXPECT_EQ(button(kCmdToScreen)->toolTip(), "Capture to Screen");
    // The status bar: the banner and the date and time of the start.
    MonitorStatusBar *status = window_->monitorStatusBar();
    EXPECT_TRUE(status->PartText(0).startsWith("QMX Version 1.00") ||
                status->PartText(0).endsWith("protocol parsers registered"));
    EXPECT_TRUE(status->PartText(3).startsWith("    "));
}

TEST_F(WindowTest, StoredScreenRowsSizeTheRing) {
    ASSERT_EQ(reg::RegWriteDword(kQmxKey, "MaxScreenRows", 200), 0);
    Start();
    EXPECT_EQ(window_->captureBuffer().capacity(), 200u);
}

TEST_F(WindowTest, CommandStatesFollowTheThreePhases) {
    Start();
    struct Phase {
        const char *name;
        bool openAdapter, closeAdapter, toScreen, toDisk, stop;
    };
    auto expect = [&](const Phase &p) {
        EXPECT_EQ(Enabled(kCmdOpenAdapter), p.openAdapter) << p.name;
        EXPECT_EQ(Enabled(kCmdCloseAdapter), p.closeAdapter) << p.name;
        EXPECT_EQ(Enabled(kCmdToScreen), p.toScreen) << p.name;
        EXPECT_EQ(Enabled(kCmdToDisk), p.toDisk) << p.name;
        EXPECT_EQ(Enabled(kCmdStop), p.stop) << p.name;
    };
    expect({"no adapter", true, false, false, false, false});
    OpenAdapter();
    expect({"adapter open", false, true, true, true, true});
    EXPECT_TRUE(window_->frame()->adapterOpen());
    QTest::mouseClick(buttonWidget(kCmdToDisk), Qt::LeftButton);
    expect({"capturing to disk", false, false, false, false, true});
    EXPECT_TRUE(menu(kCmdToDisk)->isChecked());
    EXPECT_FALSE(button(kCmdToDisk)->isChecked()); // a push button
    menu(kCmdStop)->trigger();
    expect({"stopped", false, true, true, true, true});
    EXPECT_FALSE(menu(kCmdToDisk)->isChecked());
    menu(kCmdToScreen)->trigger();
    expect({"capturing to screen", false, false, false, false, true});
    EXPECT_TRUE(menu(kCmdToScreen)->isChecked());
    EXPECT_TRUE(menu(kCmdPrint)->isEnabled());
    menu(kCmdStop)->trigger();
    menu(kCmdCloseAdapter)->trigger();
    expect({"adapter closed", true, false, false, false, false});
    EXPECT_EQ(window_->windowTitle(), "Zephrane Network Monitor");
    EXPECT_EQ(window_->monitorStatusBar()->PartText(0), "Adapter closed");
}

TEST_F(WindowTest, AltThreeTogglesLevelThreeAndItsButtonAndAClickTogglesOnce) {
    Start();
    const int level3 = LevelCommand(3);
    ASSERT_TRUE(menu(level3)->isChecked());
    ASSERT_FALSE(button(level3)->isChecked());
    // Accelerators reach the active window only.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_3, Qt::AltModifier);
    EXPECT_FALSE(window_->packetView()->switches().levelShown[2]);
    EXPECT_FALSE(menu(level3)->isChecked());
    EXPECT_TRUE(button(level3)->isChecked()); // pressed while the level is off
    QTest::mouseClick(buttonWidget(level3), Qt::LeftButton);
    EXPECT_TRUE(window_->packetView()->switches().levelShown[2]);
    EXPECT_TRUE(menu(level3)->isChecked());
    EXPECT_FALSE(button(level3)->isChecked());
    // Details from its button; the other levels are untouched.
    QTest::mouseClick(buttonWidget(kCmdDetails), Qt::LeftButton);
    EXPECT_FALSE(window_->packetView()->switches().showDetails);
    EXPECT_FALSE(menu(kCmdDetails)->isChecked());
    EXPECT_TRUE(button(kCmdDetails)->isChecked());
    EXPECT_TRUE(window_->packetView()->switches().levelShown[1]);
    // The switches are kept for the next start.
    window_->close();
    window_->Shutdown();
    EXPECT_EQ(StoredText("ViewLevel"), "1111111");
    uint32_t details = 1;
    ASSERT_EQ(reg::RegReadDword(kQmxKey, "ViewDetails", &details), 0);
    EXPECT_EQ(details, 0u);
}

TEST_F(WindowTest, OpenAdapterListsTheAdaptersAndEnablesCapture) {
    Start();
    QStringList listed;
    OpenAdapter(&listed);
    ASSERT_FALSE(listed.isEmpty());
    const QString replay = "demo - Replay (fast) of demo.qmx";
    EXPECT_TRUE(listed.contains(replay)) << listed.join(", ").toStdString();
    QStringList sorted = listed.mid(0, listed.size() - 1);
    EXPECT_EQ(listed.last(), sorted.first()); // the first entry is selected
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, listed.mid(0, listed.size() - 1));
    EXPECT_TRUE(menu(kCmdToScreen)->isEnabled());
    if (listed.last() == replay) {
        EXPECT_EQ(window_->windowTitle(), "Zephrane Network Monitor - [Replay (fast) of demo.qmx]");
    }
}

TEST_F(WindowTest, CaptureToScreenFillsTheTreeAndASelectionColoursTheHexPane) {
    Start();
    CaptureDemoToScreen();
    const QModelIndex first = model()->index(0, 0);
    const QString text = model()->data(first, Qt::DisplayRole).toString();
    EXPECT_TRUE(text.startsWith("       1  ")) << text.toStdString();
    EXPECT_GT(model()->rowCount(first), 0); // the frame's layers
    EXPECT_FALSE(model()->data(first, Qt::DecorationRole).isNull());

    QTreeView *tree = window_->packetWindow()->tree();
    tree->setCurrentIndex(first);
    QTextEdit *hex = window_->packetWindow()->hexPane();
    const QString dump = hex->toPlainText();
    EXPECT_TRUE(dump.startsWith("0000  ")) << dump.left(80).toStdString();
    EXPECT_EQ(window_->monitorStatusBar()->PartText(1), "1");
    // The Ethernet header (14 bytes): the hex digits of line 0 up to byte 13
    // are red, its character column black.
    auto colourAt = [&](int line, int column) {
        QTextCursor cursor(hex->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.block().position() + column + 1);
        return cursor.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt(0, 6), QColor(Qt::red));
    EXPECT_EQ(colourAt(0, 6 + 3 * 13), QColor(Qt::red));
    EXPECT_EQ(colourAt(0, 6 + 3 * 14), QColor(Qt::black));
    EXPECT_EQ(colourAt(0, 60), QColor(Qt::black));
    EXPECT_EQ(colourAt(1, 6), QColor(Qt::black));

    // A layer row below: its own bytes in red.
    const QModelIndex layer = model()->index(0, 0, first);
    ASSERT_TRUE(layer.isValid());
    tree->setCurrentIndex(layer);
    EXPECT_FALSE(hex->toPlainText().isEmpty());
}

TEST_F(WindowTest, SaveAsAndOpenRoundTripThroughRealFiles) {
    Start();
    CaptureDemoToScreen();
    menu(kCmdStop)->trigger();
    const std::string saved = env_.directory() + "/monday"; // no dot: .qmx is added
    ChooseFile(saved);
    menu(kCmdSaveAs)->trigger();
    ASSERT_TRUE(std::filesystem::exists(saved + ".qmx"));
    const std::string bytes = ReadAll(saved + ".qmx");
    EXPECT_EQ(bytes, ReadAll(workingFile_));
    ASSERT_GT(bytes.size(), 32u);
    EXPECT_EQ(bytes.substr(0, 4), "QMXC");

    menu(kCmdClose)->trigger();
    ChooseFile(saved + ".qmx");
    menu(kCmdOpen)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->rowCount() == demoFrames_; }, 20000)) << model()->rowCount();
    EXPECT_EQ(window_->windowTitle(), "Zephrane Network Monitor - [monday.qmx]");
    EXPECT_TRUE(menu(kCmdPrint)->isEnabled());
    // The end of the page selects the first row, whose dump is read back from the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->packetWindow()->hexPane()->toPlainText().isEmpty(); }, 5000));
    EXPECT_TRUE(window_->packetWindow()->hexPane()->toPlainText().startsWith("0000  "));
    menu(kCmdClose)->trigger();
    EXPECT_EQ(window_->windowTitle(), "Zephrane Network Monitor");
    EXPECT_FALSE(menu(kCmdPrint)->isEnabled());
}

// A file named on the command line (a file manager opening a .qmx) opens
// as File, Open would, without a dialog.
TEST_F(WindowTest, OpenFileShowsTheNamedFileWithoutADialog) {
    Start();
    window_->OpenFile(kDemo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->rowCount() == demoFrames_; }, 20000)) << model()->rowCount();
    EXPECT_EQ(window_->windowTitle(), "Zephrane Network Monitor - [demo.qmx]");
    EXPECT_TRUE(menu(kCmdPrint)->isEnabled());
}

TEST_F(WindowTest, TheRowLimitKeepsTheNewestFramesWhileCapturingToScreen) {
    ASSERT_EQ(reg::RegWriteDword(kQmxKey, "MaxScreenRows", 10), 0);
    Start();
    OpenAdapter();
    menu(kCmdToScreen)->trigger();
    // The last frame's row is there once all have come; the oldest are gone.
    const QString last = QString::asprintf("%8d  ", demoFrames_);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int n = model()->rowCount();
            return n > 0 && model()->data(model()->index(n - 1, 0), Qt::DisplayRole).toString().startsWith(last);
        },
        20000));
    const int rows = model()->rowCount();
    EXPECT_TRUE(rows == 9 || rows == 10) << rows;
    const QString oldest = QString::asprintf("%8d  ", demoFrames_ - rows + 1);
    EXPECT_TRUE(model()->data(model()->index(0, 0), Qt::DisplayRole).toString().startsWith(oldest));
}

TEST_F(WindowTest, AFileIsReadPageByPageWithShiftPageDownAndUp) {
    ASSERT_EQ(reg::RegWriteDword(kQmxKey, "MaxDiskRows", 10), 0);
    Start();
    auto firstRow = [&] { return model()->data(model()->index(0, 0), Qt::DisplayRole).toString(); };
    auto pageShown = [&](int rows, int first) {
        return QTest::qWaitFor(
            [&] {
                return !window_->packetView()->pageBeingRead() && model()->rowCount() == rows &&
                       firstRow().startsWith(QString::asprintf("%8d  ", first));
            },
            10000);
    };
    ChooseFile(kDemo);
    menu(kCmdOpen)->trigger();
    ASSERT_TRUE(pageShown(10, 1)) << model()->rowCount() << " " << firstRow().toStdString();
    QTreeView *tree = window_->packetWindow()->tree();
    QTest::keyClick(tree, Qt::Key_PageDown, Qt::ShiftModifier);
    ASSERT_TRUE(pageShown(10, 11)) << firstRow().toStdString();
    QTest::keyClick(tree, Qt::Key_PageDown, Qt::ShiftModifier);
    ASSERT_TRUE(pageShown(10, 21)) << firstRow().toStdString();
    QTest::keyClick(tree, Qt::Key_PageDown, Qt::ShiftModifier);
    ASSERT_TRUE(pageShown(demoFrames_ - 30, 31)) << firstRow().toStdString();
    // The file has ended: there is no next page.
    QTest::keyClick(tree, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::qWait(100);
    ASSERT_TRUE(pageShown(demoFrames_ - 30, 31)) << firstRow().toStdString();
    QTest::keyClick(tree, Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_TRUE(pageShown(10, 21)) << firstRow().toStdString();
    // Page Up without Shift keeps its meaning in the tree: the page stays.
    QTest::keyClick(tree, Qt::Key_PageUp);
    QTest::qWait(100);
    EXPECT_TRUE(firstRow().startsWith(QString::asprintf("%8d  ", 21)));
}

// Every row's text under parent, depth first.
void CollectTexts(QAbstractItemModel *model, const QModelIndex &parent, std::vector<std::string> &texts) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
        QModelIndex index = model->index(r, 0, parent);
        texts.push_back(model->data(index, Qt::DisplayRole).toString().toStdString());
        CollectTexts(model, index, texts);
    }
}

// A capture of a dual-stack LAN opens with every layer: tags, IPv6 and
// ICMPv6, DNS over UDP and TCP, and the port mapper over TCP.
TEST_F(WindowTest, ADualStackLanOpensToItsLastLayers) {
    Start();
    ChooseFile(kLan);
    menu(kCmdOpen)->trigger();
    const int frames = FramesIn(kLan);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window_->packetView()->pageBeingRead() && model()->rowCount() == frames; }, 20000))
        << model()->rowCount() << " rows";
    std::vector<std::string> texts;
    CollectTexts(model(), QModelIndex(), texts);
    for (const char *row : {"802.1ad  id: 20  priority: 1  DEI: 0  type: 8100",
                            "802.1Q  id: 30  priority: 4  DEI: 0  type: 86DD", "IPv6  src: fd00::1  dest: fd00::2  prot: 17",
                            "ICMPv6  Type: 134  Code: 0", "Hop-by-hop     : next header 60  length 8",
                            "DNS  reply  id: 4242h  AAAA www.zq.test  rcode: 0  answers: 1",
                            "Answer         : www.zq.test  type: AAAA  class: IN  TTL: 300  address: fd00::50",
                            "Length         : ", "Record Mark : 80000018h  last fragment: 1  length: 24",
                            "Port Mapper Protocol Proc: 0  PMAPPROC_NULL  REPLY"}) {
        bool found = false;
        for (const std::string &text : texts) found = found || text.find(row) != std::string::npos;
        EXPECT_TRUE(found) << row;
    }
    // Left in the build tree for a look at the tree pane, with a DNS reply
    // over IPv6 opened.
    QTreeView *tree = window_->packetWindow()->tree();
    const QModelIndex reply = model()->index(17, 0);
    tree->expandRecursively(reply);
    tree->scrollTo(reply, QAbstractItemView::PositionAtTop);
    window_->grab().save(QMX_BUILD_DIR "/tests/lan-window.png");
}

TEST_F(WindowTest, HelpTopicsAndAbout) {
    Start();
    menu(kCmdHelpTopics)->trigger();
    auto *help = window_->findChild<zephrane::qtui::HelpViewer *>("HelpWindow");
    ASSERT_NE(help, nullptr) << "help pages missing at " << HelpContentsPath().toStdString();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->documentTitle(), "QMX Help: Contents");
    EXPECT_TRUE(help->browser()->toPlainText().contains("Capturing frames"));
    QString version;
    OnNextDialog([&version](QWidget *dialog) {
        if (auto *text = dialog->findChild<QLineEdit *>("versionText")) version = text->text();
        static_cast<QDialog *>(dialog)->accept();
    });
    menu(kCmdAbout)->trigger();
    EXPECT_EQ(version, "Version 1.0");
}

TEST_F(WindowTest, QmxRectPlacesTheWindowAndIsWrittenBackAtTheEnd) {
    ASSERT_EQ(reg::RegWriteString(kQmxKey, "QmxRect", "L100T50R900B650"), 0);
    Start();
    EXPECT_EQ(window_->geometry(), QRect(100, 50, 800, 600));
    window_->setGeometry(120, 60, 700, 500);
    window_->close();
    EXPECT_EQ(StoredText("QmxRect"), "L120T60R820B560");
}

TEST_F(WindowTest, AWindowAtTheLeftEdgeLeavesQmxRectUnchanged) {
    ASSERT_EQ(reg::RegWriteString(kQmxKey, "QmxRect", "L100T50R900B650"), 0);
    Start();
    window_->setGeometry(0, 60, 700, 500);
    window_->close();
    EXPECT_EQ(StoredText("QmxRect"), "L100T50R900B650");
}

TEST_F(WindowTest, ExitWithAnAdapterOpenClosesItFirst) {
    Start();
    OpenAdapter();
    ASSERT_TRUE(window_->frame()->adapterOpen());
    menu(kCmdExit)->trigger();
    EXPECT_FALSE(window_->frame()->adapterOpen());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(menu(kCmdOpenAdapter)->isEnabled());
}

TEST_F(WindowTest, StatusTextsFromAnotherThreadAndTheBannerTimer) {
    Start();
    MonitorStatusBar *status = window_->monitorStatusBar();
    std::thread decoder([status] { status->StatusText(0, "%u protocol parsers registered", 3u); });
    decoder.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->PartText(0) == "3 protocol parsers registered"; }, 2000));
    status->Tick(); // shown in this period: it stays
    EXPECT_EQ(status->PartText(0), "3 protocol parsers registered");
    status->Tick(); // a whole period without a message: the banner again
    EXPECT_TRUE(status->PartText(0).startsWith("QMX Version 1.00"));
}

TEST_F(WindowTest, PanesLayOutOnResizeAndTheBorderDrags) {
    Start();
    window_->resize(800, 600);
    PacketWindow *packets = window_->packetWindow();
    QTest::qWait(50);
    EXPECT_EQ(packets->hexPaneHeight(), kInitialHexPaneHeight);
    EXPECT_EQ(packets->hexPane()->height(), kInitialHexPaneHeight);
    EXPECT_EQ(packets->tree()->height(), packets->height() - kInitialHexPaneHeight);
    EXPECT_EQ(packets->hexPane()->y(), packets->tree()->height());
    // Drag the border (the hex pane's top edge) 40 pixels up.
    QWidget *hex = packets->hexPane();
    const QPoint onBorder(100, 1);
    QTest::mousePress(hex, Qt::LeftButton, Qt::NoModifier, onBorder);
    QTest::mouseMove(hex, onBorder - QPoint(0, 40));
    QTest::mouseRelease(hex, Qt::LeftButton, Qt::NoModifier, onBorder - QPoint(0, 40));
    EXPECT_EQ(packets->hexPaneHeight(), kInitialHexPaneHeight + 40);
    EXPECT_EQ(packets->hexPane()->height(), kInitialHexPaneHeight + 40);
    window_->resize(800, 700);
    QTest::qWait(50);
    EXPECT_EQ(packets->hexPane()->height(), kInitialHexPaneHeight + 40);
    EXPECT_EQ(packets->tree()->height(), packets->height() - kInitialHexPaneHeight - 40);
}

// The four parts end exactly at width - 220, - 160, - 80 and the right edge.
TEST_F(WindowTest, StatusPartsEndExactlyAtTheirEdges) {
    Start();
    for (int width : {800, 1024, 640}) {
        SCOPED_TRACE(width);
        window_->resize(width, 600);
        QTest::qWait(20);
        const std::array<int, 4> edges = StatusPartEdges(width);
        int left = 0;
        for (int i = 0; i < kStatusParts; ++i) {
            QLabel *part = window_->monitorStatusBar()->part(i);
            const QPoint start = part->mapTo(window_.get(), QPoint(0, 0));
            EXPECT_EQ(start.x(), left) << "part " << i;
            EXPECT_EQ(start.x() + part->width(), edges[static_cast<size_t>(i)]) << "part " << i;
            EXPECT_GT(part->height(), 0);
            left = edges[static_cast<size_t>(i)];
        }
    }
}

// File, Open during a capture stops it; cancelling the dialog leaves the
// menus as Stop would: nothing checked, To Screen, To Disk, Close Adapter
// and Stop enabled, Open Adapter greyed (the adapter is still open).
TEST_F(WindowTest, CancelledOpenDuringACaptureLeavesTheStoppedMenus) {
    Start();
    OpenAdapter();
    menu(kCmdToScreen)->trigger();
    ASSERT_TRUE(menu(kCmdToScreen)->isChecked());
    files_.Cancel();
    menu(kCmdOpen)->trigger();
    EXPECT_FALSE(menu(kCmdToScreen)->isChecked());
    EXPECT_FALSE(menu(kCmdToDisk)->isChecked());
    for (int id : {kCmdToScreen, kCmdToDisk, kCmdCloseAdapter, kCmdStop}) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(kCmdOpenAdapter));
    // And a capture can start again.
    menu(kCmdToScreen)->trigger();
    EXPECT_TRUE(menu(kCmdToScreen)->isChecked());
}

} // namespace
} // namespace qmx::ui

// The application object outlives every window of the tests.
int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
