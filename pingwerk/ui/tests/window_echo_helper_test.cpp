// window_echo_helper_test.cpp - the Ping and Traceroute pages of a window
// that may open no ICMP socket (QTest, offscreen): their runs go through
// pingwerk-echo, here a script in the test's folder that prints records or
// misbehaves. The words the helper gets, its records on the pages as their
// own lines, every way it can fail, Stop, Cancel and the window's close, and
// the page's own layer when ICMP opens after all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "address.h"
#include "fake_cards.h"
#include "fake_icmp.h"
#include "main_window.h"
#include "offscreen_app.h"
#include "ping_page_widget.h"
#include "temp_registry.h"
#include "trace_page_widget.h"

namespace pingwerk::ui {
namespace {

namespace reg = zephrane::registry;
using pingwerk::testing::FakeIcmp;
using pingwerk::testing::ScriptedAnswer;

[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new testing::OffscreenApp);
using testing::WaitFor;

// Whether the window "may open an ICMP socket": no, unless a test says so.
std::atomic<bool> g_icmpOpens{false};
bool IcmpOpens() { return g_icmpOpens.load(); }

// "lab.host" is 10.77.2.9; 10.77.1.254 is "gw.lab"; nothing else has a name.
constexpr uint32_t kRouter = 0xFE014D0Au; // 10.77.1.254
const NameResolver kNames{
    [](const char *name) -> uint32_t { return std::strcmp(name, "lab.host") == 0 ? 0x09024D0Au : 0; },
    [](uint32_t address, char *name, size_t size) {
        if (address != kRouter) {
            return false;
        }
        std::snprintf(name, size, "gw.lab");
        return true;
    }};

int NoNames(void *, int, uint32_t, std::span<uint8_t, kNameReplySize>) { return kNameClientUnavailable; }
uint32_t NoAddress(void *, const char *) { return 0; }


std::string ReadText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process has ended (gone, or a zombie nobody reaped yet).
bool Ended(const std::string &pidText) {
    const std::string stat = ReadText("/proc/" + std::to_string(std::atoi(pidText.c_str())) + "/stat");
    const size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
}

// Counts the times a button was enabled: a run shows by enabling Stop or
// Cancel, however quickly it ends.
class EnabledCount : public QObject {
  public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled()) {
            ++count;
        }
        return false;
    }
    int count = 0;
};

class EchoHelperPages : public reg::testing::TempRegistry {
  protected:
    void SetUp() override {
        TempRegistry::SetUp();
        g_icmpOpens = false;
        SetNameResolver(&kNames);
        folder = dir().string();
        helper = folder + "/pingwerk-echo";
        icmp = std::make_unique<FakeIcmp>();
        cards = std::make_unique<pingwerk::testing::FakeCards>(icmp->api());
    }
    void TearDown() override {
        window.reset();
        SetNameResolver(nullptr);
        TempRegistry::TearDown();
    }
    // The stand-in helper: a shell script that first notes its words, one a
    // line, in `argv`.
    void WriteHelper(const std::string &body, mode_t mode = 0755) {
        {
            std::ofstream out(helper, std::ios::trunc);
            out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << folder << "/argv'\n" << body << "\n";
        }
        ::chmod(helper.c_str(), mode);
    }
    std::string Words() { return ReadText(folder + "/argv"); }
    void Open(int silenceMs = kHelperSilenceMs) {
        WindowServices services;
        services.icmp = &icmp->api();
        services.echoHelper = EchoHelperRoute{IcmpOpens, helper, silenceMs};
        services.cards = cards->services();
        services.names = NameClient{nullptr, NoNames, NoAddress};
        window = std::make_unique<MainWindow>(services);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    template <typename Widget>
    Widget *Control(int tab, int id) {
        return window->Tabs()->widget(tab)->findChild<Widget *>(QStringLiteral("id%1").arg(id));
    }
    static constexpr int kPane[] = {1004, 1037};
    static constexpr int kEnd[] = {1008, 1036}; // Stop, Cancel
    std::string Pane(int tab) {
        return Control<QPlainTextEdit>(tab, kPane[tab])->toPlainText().toStdString();
    }
    void SetField(int id, const char *text) {
        auto *field = Control<QLineEdit>(0, id);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Types the destination and clicks Start; a run that ends this page's
    // next run is one after this Start.
    void Start(int tab, const QString &destination) {
        window->Tabs()->setCurrentIndex(tab);
        auto *end = Control<QPushButton>(tab, kEnd[tab]);
        end->installEventFilter(&runs[tab]);
        runsBefore[tab] = runs[tab].count;
        auto *box = Control<QComboBox>(tab, 1000);
        box->setFocus();
        QTest::keyClicks(box, destination);
        QTest::mouseClick(Control<QPushButton>(tab, 1005), Qt::LeftButton);
    }
    bool RunEnded(int tab) {
        return WaitFor([&] {
            return runs[tab].count > runsBefore[tab] && Control<QPushButton>(tab, 1005)->isEnabled() &&
                   !Control<QPushButton>(tab, kEnd[tab])->isEnabled();
        });
    }
    void SaveScreenshot(const char *name) {
        const QByteArray build = qgetenv("ZEPHRANE_BUILD_DIR");
        if (!build.isEmpty()) {
            window->grab().save(QString::fromLocal8Bit(build) + "/screenshots/" + name + ".png");
        }
    }

    std::string folder;
    std::string helper;
    std::unique_ptr<FakeIcmp> icmp;
    std::unique_ptr<pingwerk::testing::FakeCards> cards;
    std::unique_ptr<MainWindow> window;
    EnabledCount runs[2];
    int runsBefore[2] = {};
};

TEST_F(EchoHelperPages, PingRunsTheHelperWithThePagesSettingsAndShowsItsRepliesAsItsOwn) {
    WriteHelper("echo 'echo 0 10.77.2.2 5 1'\n"
                "echo 'echo 11010 0.0.0.0 1000 0'\n"
                "echo 'echo 0 10.77.2.2 7 0'\n"
                "echo 'echo 11003 0.0.0.0 1 0'\n"
                "sleep 0.5\n"
                "echo 'end 1'");
    Open();
    SetField(1007, "64");  // Buffer size
    SetField(1035, "300"); // TTL: its low 8 bits are sent
    QTest::mouseClick(Control<QRadioButton>(0, 1014), Qt::LeftButton);
    SetField(1013, "7");
    Start(0, "10.77.2.2");
    ASSERT_TRUE(WaitFor([&] { return Control<QPushButton>(0, 1008)->isEnabled(); }));
    EXPECT_EQ(window->StatusPart(0)->text(), "  Pinging 10.77.2.2...");
    ASSERT_TRUE(RunEnded(0));
    EXPECT_EQ(Words(), "--ping\n10.77.2.2\n--count\n7\n--size\n64\n--ttl\n44\n--records\n");
    EXPECT_EQ(Pane(0), "Reply from 10.77.2.2  5 ms\n"
                       "Request timed out\n"
                       "Reply from 10.77.2.2  7 ms: invalid buffer data\n"
                       "Destination host unreachable\n");
    EXPECT_TRUE(icmp->Sent().empty());
    EXPECT_TRUE(WaitFor([&] { return window->StatusPart(0)->text() == "TCP/IP Utilities for Windows 95"; }));
    SaveScreenshot("echo-helper-ping");
}

// The destination is read as the page reads it; the helper gets the address
// it came to as one word, never the typed text.
struct DestinationCase {
    const char *typed;
    const char *word; // nullptr: the helper is not started
};

class HelperDestination : public EchoHelperPages, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(HelperDestination, IsTheAddressThePageReadItTo) {
    WriteHelper("echo 'end 0'");
    Open();
    QTest::mouseClick(Control<QRadioButton>(0, 1010), Qt::LeftButton); // "1"
    Start(0, QString::fromUtf8(GetParam().typed));
    if (GetParam().word == nullptr) {
        QTest::qWait(300);
        EXPECT_EQ(Pane(0), "Host name not found\n");
        EXPECT_EQ(Words(), ""); // never started
        return;
    }
    ASSERT_TRUE(RunEnded(0));
    EXPECT_EQ(Words(), std::string("--ping\n") + GetParam().word + "\n--count\n1\n--size\n20\n--ttl\n32\n--records\n");
    EXPECT_FALSE(std::ifstream(folder + "/pwned").good());
}

INSTANTIATE_TEST_SUITE_P(Texts, HelperDestination,
                         ::testing::Values(DestinationCase{"lab.host", "10.77.2.9"},
                                           DestinationCase{"no.such.host", nullptr},
                                           DestinationCase{"10.77.2.2 --count 9", "10.77.2.2"},
                                           DestinationCase{"10.77.2.2;touch pwned", "10.77.2.2"},
                                           DestinationCase{"--traceroute", nullptr}));

// A helper that fails: one clear line on the page (after whatever it showed
// before), and the run ends.
struct FailureCase {
    const char *name;
    const char *body;  // the script after its first line; nullptr: no helper at all
    mode_t mode;
    const char *shown; // the pane's text; %s stands for the helper's path
};

class HelperFailure : public EchoHelperPages, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HelperFailure, IsToldOnThePageAndEndsTheRun) {
    const FailureCase &c = GetParam();
    if (c.body != nullptr) {
        WriteHelper(c.body, c.mode);
    }
    Open(300);
    Start(0, "10.77.2.2");
    ASSERT_TRUE(RunEnded(0)) << Pane(0);
    std::string shown = c.shown;
    const size_t at = shown.find("%s");
    if (at != std::string::npos) {
        shown.replace(at, 2, helper);
    }
    EXPECT_EQ(Pane(0), shown);
    EXPECT_TRUE(WaitFor([&] { return window->StatusPart(0)->text() == "TCP/IP Utilities for Windows 95"; }));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HelperFailure,
    ::testing::Values(
        FailureCase{"Missing", nullptr, 0, "No ICMP socket may be opened here, and the echo helper %s is missing\n"},
        FailureCase{"NotExecutable", "echo 'end 0'", 0644,
                    "No ICMP socket may be opened here, and the echo helper %s is not executable\n"},
        FailureCase{"NoRecord", "echo 'Reply from 10.77.2.2  5 ms'",
                    0755, "The echo helper sent something unexpected: \"Reply from 10.77.2.2  5 ms\"\n"},
        FailureCase{"UsageOnStandardError", "echo 'pingwerk: unexpected \"--records\"' >&2; exit 2", 0755,
                    "The echo helper sent something unexpected: \"pingwerk: unexpected \"--records\"\"\n"},
        FailureCase{"ControlsInItsText", "printf '\\010\\010oops\\021\\n'", 0755,
                    "The echo helper sent something unexpected: \"\\x08\\x08oops\\x11\"\n"},
        FailureCase{"RecordOfTraceroute", "echo 'hop 1'", 0755,
                    "The echo helper sent something unexpected: \"hop 1\"\n"},
        FailureCase{"LineTooLong", "head -c 600 /dev/zero | tr '\\000' x; echo", 0755,
                    "The echo helper sent something unexpected: a line of more than 512 characters\n"},
        FailureCase{"MoreAfterItsEnd", "echo 'end 0'; echo 'echo 0 10.77.2.2 1 1'", 0755,
                    "The echo helper sent something unexpected: \"echo 0 10.77.2.2 1 1\"\n"},
        FailureCase{"EndsEarly", "echo 'echo 0 10.77.2.2 5 1'; exit 3", 0755,
                    "Reply from 10.77.2.2  5 ms\n"
                    "The echo helper %s ended with status 3 before its run was over\n"},
        FailureCase{"EndsWithoutAWord", "exit 0", 0755,
                    "The echo helper %s ended with status 0 before its run was over\n"},
        FailureCase{"Killed", "kill -9 $$", 0755, "The echo helper %s ended by signal 9 before its run was over\n"},
        FailureCase{"FallsSilent", "exec sleep 30", 0755, "The echo helper sent nothing for 1 s and was ended\n"}),
    [](const ::testing::TestParamInfo<FailureCase> &row) { return std::string(row.param.name); });

TEST_F(EchoHelperPages, AHelperThatCannotBeStartedIsTold) {
    {
        std::ofstream out(helper, std::ios::binary);
        out << "\x7f" "ELF not a program";
    }
    ::chmod(helper.c_str(), 0755);
    Open();
    Start(0, "10.77.2.2");
    ASSERT_TRUE(RunEnded(0));
    EXPECT_EQ(Pane(0), "The echo helper " + helper + " could not be started: Exec format error\n");
}

// Stop and Cancel end the helper and what it started at once, without a line.
struct EndCase {
    int tab;
    const char *records; // before the helper waits
    const char *shown;   // the pane after the end
};

class HelperEnd : public EchoHelperPages, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HelperEnd, StopsTheHelpersWholeGroupAtOnce) {
    const EndCase &c = GetParam();
    WriteHelper(std::string(c.records) + "\nsleep 60 &\necho $! > '" + folder + "/child'\nwait");
    Open();
    if (c.tab == 0) {
        QTest::mouseClick(Control<QRadioButton>(0, 1012), Qt::LeftButton); // "Until stopped"
    }
    Start(c.tab, "10.77.2.2");
    ASSERT_TRUE(WaitFor([&] { return !ReadText(folder + "/child").empty() && !Pane(c.tab).empty(); }));
    QTest::mouseClick(Control<QPushButton>(c.tab, kEnd[c.tab]), Qt::LeftButton);
    ASSERT_TRUE(RunEnded(c.tab)); // not the 60 s of the helper's child
    EXPECT_TRUE(WaitFor([&] { return Ended(ReadText(folder + "/child")); }, 2000));
    QTest::qWait(200);
    EXPECT_EQ(Pane(c.tab), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Pages, HelperEnd,
                         ::testing::Values(EndCase{0, "echo 'echo 0 10.77.2.2 5 1'", "Reply from 10.77.2.2  5 ms\n"},
                                           EndCase{1, "echo 'hop 1'; echo 'probe 1 1 3 10.77.1.254'",
                                                   " 1.    3"}));

TEST_F(EchoHelperPages, ClosingTheWindowEndsTheHelper) {
    WriteHelper("echo 'echo 0 10.77.2.2 5 1'\nsleep 60 &\necho $! > '" + folder + "/child'\nwait");
    Open();
    QTest::mouseClick(Control<QRadioButton>(0, 1012), Qt::LeftButton);
    Start(0, "10.77.2.2");
    ASSERT_TRUE(WaitFor([&] { return !ReadText(folder + "/child").empty() && !Pane(0).empty(); }));
    QElapsedTimer timer;
    timer.start();
    window->close(); // returns once the page's worker has ended
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(WaitFor([&] { return Ended(ReadText(folder + "/child")); }, 2000));
    window.reset();
}

TEST_F(EchoHelperPages, TracerouteBuildsItsHopLinesFromTheHelpersRecords) {
    WriteHelper("for p in 1 2 3; do [ $p = 1 ] && echo 'hop 1'; echo \"probe 1 $p $p 10.77.1.254\"; done\n"
                "echo 'hop 2'\n"
                "echo 'probe 2 1 * 10.77.2.2'\n"
                "echo 'probe 2 2 2 10.77.2.2'\n"
                "echo 'probe 2 3 4 10.77.2.2'\n"
                "echo 'end 1'");
    Open();
    Start(1, "10.77.2.2");
    ASSERT_TRUE(RunEnded(1));
    EXPECT_EQ(Words(), "--traceroute\n10.77.2.2\n--records\n");
    EXPECT_EQ(Pane(1), " 1.    2 : gw.lab (10.77.1.254)\n"
                       " 2.  335 : 10.77.2.2\n"); // (1000 for the lost one + 2 + 4) / 3
    EXPECT_TRUE(icmp->Sent().empty());
    SaveScreenshot("echo-helper-traceroute");
}

struct TraceOrderCase {
    const char *records;
    const char *shown;
};

class TraceRecordOrder : public EchoHelperPages, public ::testing::WithParamInterface<TraceOrderCase> {};

TEST_P(TraceRecordOrder, OutOfARunsOrderIsUnexpected) {
    WriteHelper(GetParam().records);
    Open();
    Start(1, "10.77.2.2");
    ASSERT_TRUE(RunEnded(1));
    EXPECT_EQ(Pane(1), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Records, TraceRecordOrder,
    ::testing::Values(
        TraceOrderCase{"echo 'hop 2'", "The echo helper sent something unexpected: \"hop 2\"\n"},
        TraceOrderCase{"echo 'hop 1'; echo 'probe 1 2 5 10.77.2.2'",
                       " 1.     The echo helper sent something unexpected: \"probe 1 2 5 10.77.2.2\"\n"},
        TraceOrderCase{"echo 'probe 1 1 5 10.77.2.2'",
                       "The echo helper sent something unexpected: \"probe 1 1 5 10.77.2.2\"\n"},
        TraceOrderCase{"echo 'echo 0 10.77.2.2 5 1'",
                       "The echo helper sent something unexpected: \"echo 0 10.77.2.2 5 1\"\n"},
        TraceOrderCase{"echo 'hop 1'; echo 'error 1 1 11050'; echo 'probe 1 2 5 10.77.2.2'; echo 'probe 1 3 * "
                       "10.77.2.2'; echo 'end 0'",
                       " 1.     1. [unknown] - 10.77.2.2: General failure\n 1.    * : 10.77.2.2\n"}));

TEST_F(EchoHelperPages, WhenICMPOpensThePagesUseTheirOwnLayerAndNeverTheHelper) {
    WriteHelper("echo 'end 0'");
    g_icmpOpens = true;
    icmp->Script({ScriptedAnswer{1, IP_SUCCESS, 3}, ScriptedAnswer{1, IP_SUCCESS, 1}, ScriptedAnswer{1, IP_SUCCESS, 1},
                  ScriptedAnswer{1, IP_SUCCESS, 1}});
    Open();
    QTest::mouseClick(Control<QRadioButton>(0, 1010), Qt::LeftButton); // "1"
    Start(0, "10.77.2.2");
    ASSERT_TRUE(RunEnded(0));
    EXPECT_EQ(Pane(0), "Reply from 10.77.2.2  3 ms\n");
    Start(1, "10.77.2.2");
    ASSERT_TRUE(RunEnded(1));
    EXPECT_EQ(Pane(1), " 1.    1 : 10.77.2.2\n");
    EXPECT_EQ(icmp->Sent().size(), 4u);
    EXPECT_EQ(Words(), ""); // never started
}

} // namespace
} // namespace pingwerk::ui
