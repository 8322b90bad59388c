// filter_print_window_test.cpp - the Filter Settings dialog and File, Print
// on the offscreen platform, driven with QTest: the dialog's controls and
// lists, what OK stores and sends, a refused request, an IP filter at work
// on a replay adapter of the real capture service and (as root) on a veth
// pair between two network namespaces, and a print of frames
// 10 to 20 to a PDF file read back with pdftotext.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstring>
#include <filesystem>
#include <functional>

#include "capture_reader.h"
#include "command_table.h"
#include "filter_dialog.h"
#include "main_window.h"
#include "netns_fixture.h"
#include "packet_window.h"
#include "pdf_text.h"
#include "print_command.h"
#include "service_environment.h"
#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace qmx::ui {
namespace {

namespace reg = zephrane::registry;
namespace fs = std::filesystem;

constexpr const char *kDemo = QMX_SAMPLES_DIR "/demo.qmx";
constexpr uint8_t kHost[4] = {10, 77, 0, 53};

// Runs act on the modal widget of class T named name as soon as it shows,
// then once more the chain's next step (if any) on the one after it.
template <typename T>
void WhenShown(const char *name, std::function<void(T *)> act) {
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
        auto *shown = qobject_cast<T *>(QApplication::activeModalWidget());
        if (shown == nullptr || (name != nullptr && shown->objectName() != name)) return;
        poll->stop();
        poll->deleteLater();
        act(shown);
    });
    poll->start();
}

// The frames of the demo capture, all or those whose IPv4 source or destination is the host.
int DemoFrames(bool ofHostOnly) {
    CaptureReader reader;
    std::string error;
    if (reader.Open(kDemo, &error) != 1) return -1;
    CaptureFrame frame;
    int n = 0;
    while (reader.Next(&frame) == ReadStatus::Frame) {
        const auto &d = frame.data;
        if (!ofHostOnly || (d.size() >= 34 && d[12] == 0x08 && d[13] == 0x00 &&
            (std::memcmp(&d[26], kHost, 4) == 0 || std::memcmp(&d[30], kHost, 4) == 0)))
            ++n;
    }
    return n;
}

class FilterPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_EQ(reg::ImportRegFile(QMX_BUILD_DIR "/share/zephrane/decoders.reg", error), reg::REG_OK) << error;
        env_.NameReplayFile("demo", kDemo);
        env_.SetReplayFast(true);
        MonitorOptions options;
        options.version = "1.0.0.7";
        options.workingFile = env_.directory() + "/ethernet.cap";
        window_ = std::make_unique<MainWindow>(options);
        ASSERT_TRUE(window_->Initialise());
    }
    void TearDown() override {
        if (window_) {
            window_->close();
            window_->Shutdown();
            window_.reset();
        }
        pair_.reset();
    }

    QAbstractItemModel *model() { return window_->packetWindow()->tree()->model(); }

    // Edit, Filter: act on the dialog, which is then accepted or not by act.
    void FilterDialogDoes(std::function<void(FilterDialog *)> act) {
        bool shown = false;
        WhenShown<FilterDialog>("FilterSettingsDialog", [&, act](FilterDialog *dialog) {
            shown = true;
            act(dialog);
        });
        window_->menuAction(kCmdFilter)->trigger();
        ASSERT_TRUE(shown);
    }

    // Open Adapter with the entry that starts with adapter, then To Screen.
    void CaptureFrom(const QString &adapter) {
        WhenShown<QDialog>("OpenAdapterDialog", [adapter](QDialog *dialog) {
            auto *list = dialog->findChild<QComboBox *>("adapterList");
            for (int i = 0; i < list->count(); ++i)
                if (list->itemText(i).startsWith(adapter + " - ")) list->setCurrentIndex(i);
            dialog->accept();
        });
        window_->menuAction(kCmdOpenAdapter)->trigger();
        window_->menuAction(kCmdToScreen)->trigger();
    }
    void CaptureDemo(int frames) {
        CaptureFrom("demo");
        ASSERT_TRUE(QTest::qWaitFor([&] { return model()->rowCount() == frames; }, 20000)) << model()->rowCount();
    }
    // Whether every frame of the tree has an IP layer naming the address.
    void ExpectEveryFrameNames(const char *address) {
        for (int r = 0; r < model()->rowCount(); ++r) {
            const QModelIndex frame = model()->index(r, 0);
            bool named = false;
            for (int c = 0; c < model()->rowCount(frame); ++c) {
                const QString layer = model()->index(c, 0, frame).data().toString();
                named = named || (layer.startsWith("IP  ") && layer.contains(address));
            }
            EXPECT_TRUE(named) << frame.data().toString().toStdString();
        }
    }

    std::unique_ptr<pktlink::testing::VethPair> pair_;
    sniffer::testing::ServiceEnvironment env_;
    const int demoFrames_ = DemoFrames(false);
    std::unique_ptr<MainWindow> window_;
};

TEST_F(FilterPrintTest, DialogHoldsTheControlsInTheFormsOrder) {
    FilterDialogDoes([this](FilterDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Filter Settings");
        // Focus moves through the fields in the order of the form.
        const char *order[] = {"macA", "macB", "ipA", "ipB", "protocol", "value", "valueType", "offset"};
        QWidget *at = dialog->findChild<QWidget *>("macA");
        for (size_t i = 1; i < std::size(order); ++i) {
            QWidget *next = at->nextInFocusChain();
            while (next->focusProxy() != nullptr || !(next->focusPolicy() & Qt::TabFocus) ||
                   next->objectName().isEmpty())
                next = next->nextInFocusChain();
            EXPECT_EQ(next->objectName(), order[i]);
            at = next;
        }
        QStringList labels;
        for (QLabel *label : dialog->findChildren<QLabel *>()) labels << label->text();
        EXPECT_EQ(labels, (QStringList{"MAC", "or", "IP address", "or", "Protocol", "Value", "Offset"}));
        auto *protocol = dialog->findChild<QComboBox *>("protocol");
        ASSERT_NE(protocol, nullptr);
        EXPECT_TRUE(protocol->isEditable());
        QStringList names;
        for (int i = 0; i < protocol->count(); ++i) names << protocol->itemText(i);
        QStringList expected;
        for (const std::string &n : ProtocolChoices(window_->parserTable())) expected << QString::fromStdString(n);
        EXPECT_EQ(names, expected);
        EXPECT_GT(names.size(), 10);
        EXPECT_EQ(protocol->currentText(), "");
        auto *types = dialog->findChild<QComboBox *>("valueType");
        QStringList typeNames;
        for (int i = 0; i < types->count(); ++i) typeNames << types->itemText(i);
        EXPECT_EQ(typeNames, (QStringList{"BYTE", "WORD", "DWORD", "STRING"}));
        EXPECT_EQ(types->currentIndex(), -1);
        dialog->findChild<QAbstractButton *>("cancel")->click();
    });
}

TEST_F(FilterPrintTest, OkStoresWhatWasTypedAndShowsItAgain) {
    FilterDialogDoes([](FilterDialog *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("macA"), "00:A0:24:12:34:56");
        QTest::keyClicks(dialog->findChild<QLineEdit *>("macB"), "00-A0-24-12-34-57"); // ignored
        QTest::keyClicks(dialog->findChild<QLineEdit *>("ipA"), "192.168.001.010");
        QTest::keyClicks(dialog->findChild<QLineEdit *>("ipB"), "0.0.0.0");            // ignored
        auto *protocol = dialog->findChild<QComboBox *>("protocol");
        protocol->setCurrentIndex(protocol->findText("TCP - Transmission Control Protocol"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>("value"), "80");
        dialog->findChild<QComboBox *>("valueType")->setCurrentIndex(kFilterWord);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("offset"), "2");
        dialog->findChild<QAbstractButton *>("ok")->click();
    });
    const FilterSettings &s = window_->filterSettings();
    const uint8_t mac[6] = {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56};
    const uint8_t ip[4] = {192, 168, 1, 10};
    EXPECT_EQ(std::memcmp(s.macA, mac, 6), 0);
    EXPECT_EQ(std::memcmp(s.macB, "\0\0\0\0\0\0", 6), 0);
    EXPECT_EQ(std::memcmp(s.ipA, ip, 4), 0);
    EXPECT_EQ(std::memcmp(s.ipB, "\0\0\0\0", 4), 0);
    EXPECT_STREQ(s.protocol, "TCP - Transmission Control Protocol");
    EXPECT_EQ(s.valueType, kFilterWord);
    EXPECT_EQ(s.offset, 2u);

    // Opened again, the dialog shows what was stored; Cancel keeps it all.
    FilterDialogDoes([](FilterDialog *dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit *>("macA")->text(), "00:A0:24:12:34:56");
        EXPECT_EQ(dialog->findChild<QLineEdit *>("ipA")->text(), "192.168.001.010");
        EXPECT_EQ(dialog->findChild<QLineEdit *>("ipB")->text(), "");
        EXPECT_EQ(dialog->findChild<QComboBox *>("protocol")->currentText(), "TCP - Transmission Control Protocol");
        EXPECT_EQ(dialog->findChild<QLineEdit *>("value")->text(), "80");
        EXPECT_EQ(dialog->findChild<QComboBox *>("valueType")->currentText(), "WORD");
        EXPECT_EQ(dialog->findChild<QLineEdit *>("offset")->text(), "2");
        dialog->findChild<QLineEdit *>("ipA")->clear();
        dialog->findChild<QAbstractButton *>("cancel")->click();
    });
    EXPECT_EQ(std::memcmp(window_->filterSettings().ipA, ip, 4), 0);
}

TEST_F(FilterPrintTest, RefusedRequestShowsTheBoxAndKeepsTheDialogOpen) {
    FilterSettings settings{};
    FilterDialog dialog(settings, window_->parserTable(), [](int, int, const void *) { return 0; }, nullptr,
                        window_.get());
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit *>("ipA"), "10.0.0.1");
    QString text, caption;
    WhenShown<QMessageBox>("FilterFailedBox", [&](QMessageBox *box) {
        text = box->text();
        caption = box->windowTitle();
        box->accept();
    });
    dialog.findChild<QAbstractButton *>("ok")->click();
    EXPECT_EQ(text, "Filter setting failed");
    EXPECT_EQ(caption, "Error");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(std::memcmp(settings.ipA, "\0\0\0\0", 4), 0);
    dialog.findChild<QAbstractButton *>("cancel")->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FilterPrintTest, IpFilterLetsOnlyThatHostsFramesArrive) {
    const int hostFrames = DemoFrames(true);
    ASSERT_GT(hostFrames, 0);
    FilterDialogDoes([](FilterDialog *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("ipA"), "10.77.0.53");
        dialog->findChild<QAbstractButton *>("ok")->click();
    });
    CaptureDemo(hostFrames);
    // The DHCP broadcasts and ARP did not arrive: every frame has an IP
    // layer with the host as its source or destination.
    QTest::qWait(300);
    ASSERT_EQ(model()->rowCount(), hostFrames);
    ExpectEveryFrameNames("010.077.000.053");
}

// The window in namespace B of a veth pair: the capture service it starts
// captures there.
class VethFilterTest : public FilterPrintTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "live capture over veth needs root (CI runs as root)";
        pair_ = std::make_unique<pktlink::testing::VethPair>();
        ASSERT_TRUE(pair_->ok());
        ASSERT_TRUE(pair_->EnterB());
        FilterPrintTest::SetUp();
    }
};

// Two hosts of namespace A ping B: with the second host's address set in
// the dialog, only its echo requests and replies reach the window.
TEST_F(VethFilterTest, IpFilterLetsOnlyThatHostsFramesArrive) {
    using pktlink::testing::VethPair;
    ASSERT_TRUE(VethPair::Shell("ip -n " + pair_->nsA + " addr add 10.200.0.3/24 dev " + pair_->ifA));
    FilterDialogDoes([](FilterDialog *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("ipA"), "10.200.0.3");
        dialog->findChild<QAbstractButton *>("ok")->click();
    });
    CaptureFrom(QString::fromStdString(pair_->ifB));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->packetView()->mode() == MODE_SCREEN; }, 5000));
    const std::string ping = "ip netns exec " + pair_->nsA + " ping -c 2 -i 0.2 -W 1 -I ";
    ASSERT_TRUE(VethPair::Shell(ping + "10.200.0.1 10.200.0.2 >/dev/null"));
    ASSERT_TRUE(VethPair::Shell(ping + "10.200.0.3 10.200.0.2 >/dev/null"));
    // Two requests and two replies; what came first would be in by then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model()->rowCount() >= 4; }, 10000)) << model()->rowCount();
    QTest::qWait(300);
    EXPECT_EQ(model()->rowCount(), 4);
    ExpectEveryFrameNames("010.200.000.003");
}

// The tree's rows of frames first to last in display order, as words.
std::vector<std::string> RowsOfFrames(const QAbstractItemModel *model, int first, int last) {
    std::vector<std::string> rows;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &index) {
        rows.push_back(qmx::testing::Words(index.data().toString().toStdString()));
        for (int c = 0; c < model->rowCount(index); ++c) walk(model->index(c, 0, index));
    };
    for (int r = first - 1; r < last; ++r) walk(model->index(r, 0));
    return rows;
}

TEST_F(FilterPrintTest, PrintsFramesTenToTwentyToPdf) {
    if (!qmx::testing::HavePopplerTools()) GTEST_SKIP() << "poppler-utils is not installed";
    CaptureDemo(demoFrames_);
    ASSERT_TRUE(window_->menuAction(kCmdPrint)->isEnabled());
    const std::string pdf = env_.directory() + "/frames.pdf";
    QString rangeText, allText;
    int from = -1, to = -1;
    WhenShown<QPrintDialog>(kPrintDialogName, [&](QPrintDialog *dialog) {
        QTest::qWait(50); // the wording is set once the dialog runs
        auto *range = dialog->findChild<QAbstractButton *>("printRange");
        rangeText = range->text();
        allText = dialog->findChild<QAbstractButton *>("printAll")->text();
        auto *fromBox = dialog->findChild<QSpinBox *>("from");
        auto *toBox = dialog->findChild<QSpinBox *>("to");
        from = fromBox->value();
        to = toBox->value();
        dialog->findChild<QLineEdit *>("filename")->setText(QString::fromStdString(pdf));
        range->click();
        fromBox->setValue(10);
        toBox->setValue(20);
        dialog->accept();
    });
    window_->menuAction(kCmdPrint)->trigger();
    EXPECT_EQ(rangeText, "&Packets");
    EXPECT_EQ(allText, "Print all packets");
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, demoFrames_);
    ASSERT_TRUE(fs::exists(pdf));

    const auto pages = qmx::testing::PdfPages(pdf);
    std::vector<std::string> lines;
    std::vector<size_t> indents;
    for (const auto &page : pages)
        for (const qmx::testing::PdfLine &line : page) {
            lines.push_back(line.words);
            indents.push_back(line.indent);
        }
    const std::vector<std::string> expected = RowsOfFrames(model(), 10, 20);
    EXPECT_EQ(lines, expected);
    EXPECT_GT(pages.size(), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("10 ", 0), 0u) << lines.front();
    // Detail lines stand right of their layer.
    EXPECT_LT(indents[1], indents[2]) << lines[1] << " / " << lines[2];
    EXPECT_NE(qmx::testing::PdfInfo(pdf).find("QmxPrint"), std::string::npos);

    const fs::path shots = fs::path(QMX_BUILD_DIR) / "screenshots";
    fs::create_directories(shots);
    const std::string picture = (shots / "qmx-print-page1").string();
    EXPECT_TRUE(qmx::testing::RenderFirstPage(pdf, picture));
}

TEST_F(FilterPrintTest, CancelledPrintWritesNothing) {
    CaptureDemo(demoFrames_);
    const std::string pdf = env_.directory() + "/never.pdf";
    WhenShown<QPrintDialog>(kPrintDialogName, [&](QPrintDialog *dialog) {
        dialog->findChild<QLineEdit *>("filename")->setText(QString::fromStdString(pdf));
        dialog->reject();
    });
    window_->menuAction(kCmdPrint)->trigger();
    EXPECT_FALSE(fs::exists(pdf));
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
