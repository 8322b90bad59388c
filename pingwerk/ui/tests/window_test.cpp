// window_test.cpp - the pingwerk window offscreen (QTest): the frame, the Tab
// cycle, Ping runs (against a namespace host and the scripted layer), Stop,
// "Until stopped", the Other field, the history at close, a tab change
// during a run, the NBT page's first request, and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_cards.h"
#include "fake_icmp.h"
#include "lab_network.h"
#include "main_window.h"
#include "offscreen_app.h"
#include "name_reply.h"
#include "ping_page_widget.h"
#include "trace_page_widget.h"
#include "history.h"
#include "temp_registry.h"
#include "zephrane/registry.h"

namespace pingwerk::ui {
namespace {

namespace reg = zephrane::registry;
using pingwerk::testing::FakeIcmp;
using pingwerk::testing::ScriptedAnswer;

[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new testing::OffscreenApp);
using testing::WaitFor;

// The NetBIOS name client of the tests: every request recorded, the local
// table holding workstation names (one by default).
struct FakeNames {
    std::vector<int> requests;
    std::vector<std::string> workstations{"ZEPHRANE"};
    static int Request(void *context, int mode, uint32_t, std::span<uint8_t, kNameReplySize> reply) {
        auto *self = static_cast<FakeNames *>(context);
        self->requests.push_back(mode);
        std::vector<NodeName> table;
        for (const std::string &workstation : self->workstations) {
            NodeName name{};
            std::memset(name.name, ' ', sizeof name.name);
            std::memcpy(name.name, workstation.data(), std::min(workstation.size(), sizeof name.name));
            name.flags = 0x0400;
            table.push_back(name);
        }
        WriteNameTable(table, reply);
        return kNameClientOk;
    }
    std::vector<std::string> parsed; // the address texts Refresh parsed
    static uint32_t Parse(void *context, const char *text) {
        static_cast<FakeNames *>(context)->parsed.emplace_back(text);
        return 0;
    }
    NameClient client() { return NameClient{this, Request, Parse}; }
};


class WindowTest : public reg::testing::TempRegistry {
  protected:
    void SetUp() override {
        TempRegistry::SetUp();
        icmp = std::make_unique<FakeIcmp>();
        cards = std::make_unique<pingwerk::testing::FakeCards>(icmp->api());
    }
    void TearDown() override {
        window.reset();
        TempRegistry::TearDown();
    }
    // Opens the window on the given ICMP layer (the scripted one by default).
    void Open(const IcmpApi *layer = nullptr) {
        WindowServices services;
        services.icmp = layer != nullptr ? layer : &icmp->api();
        services.cards = cards->services();
        services.names = names.client();
        window = std::make_unique<MainWindow>(services);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QApplication::processEvents();
    }
    template <typename Widget>
    Widget *Control(int tab, int id) {
        return window->Tabs()->widget(tab)->findChild<Widget *>(QStringLiteral("id%1").arg(id));
    }
    // The window as it looks now, under build-test/screenshots/, to be looked at.
    void SaveScreenshot(const char *name) {
        const QByteArray build = qgetenv("ZEPHRANE_BUILD_DIR");
        if (!build.isEmpty()) {
            const QString folder = QString::fromLocal8Bit(build) + "/screenshots";
            QDir().mkpath(folder);
            window->grab().save(folder + "/" + name + ".png");
        }
    }
    QString Pane() { return Control<QPlainTextEdit>(0, 1004)->toPlainText(); }
    int ReplyLines() { return static_cast<int>(Pane().count(QStringLiteral("Reply from"))); }
    void TypeDestination(const QString &text) {
        auto *box = Control<QComboBox>(0, 1000);
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    std::unique_ptr<FakeIcmp> icmp;
    std::unique_ptr<pingwerk::testing::FakeCards> cards;
    FakeNames names;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowTest, FrameHasTheFivePagesInTableOrderAndTheStatusParts) {
    Open();
    EXPECT_EQ(window->windowTitle(), "Zephrane Pingwerk");
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // no sizing
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QStringList labels{"Ping", "Traceroute", "NBT Name Info", "Change IP address", "Card Info"};
    ASSERT_EQ(window->Tabs()->count(), 5);
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(window->Tabs()->tabText(tab), labels[tab]);
    }
    const QStringList dialogs{"page101", "page108", "page109", "page102", "page105"};
    for (int tab = 0; tab < 5; ++tab) {
        window->Tabs()->setCurrentIndex(tab);
        int visible = 0;
        for (int i = 0; i < 5; ++i) {
            visible += window->Tabs()->widget(i)->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(visible, 1);
        EXPECT_EQ(window->Tabs()->currentWidget()->objectName(), dialogs[tab]);
    }
    EXPECT_EQ(window->StatusPart(0)->text(), "TCP/IP Utilities for Windows 95");
    EXPECT_TRUE(QRegularExpression("^  (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{1,2}, \\d{4}$")
                    .match(window->StatusPart(1)->text())
                    .hasMatch())
        << window->StatusPart(1)->text().toStdString();
    EXPECT_TRUE(QRegularExpression("^    \\d\\d:\\d\\d$").match(window->StatusPart(2)->text()).hasMatch());
    EXPECT_EQ(QApplication::focusWidget(), window->Tabs()->tabBar()); // the tab strip has the focus
}

struct TabCase {
    int tab;
    const char *from; // "strip", or the id of the control that has the focus
    bool shift;
    const char *to;
};

class TabCycle : public WindowTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabCycle, TheStripIsOneStopOfTheCycle) {
    Open();
    const TabCase &c = GetParam();
    window->Tabs()->setCurrentIndex(c.tab);
    QWidget *page = window->Tabs()->currentWidget();
    auto find = [&](const char *name) -> QWidget * {
        if (std::strcmp(name, "strip") == 0) {
            return window->Tabs()->tabBar();
        }
        return page->findChild<QWidget *>(QStringLiteral("id%1").arg(name));
    };
    QWidget *from = find(c.from);
    ASSERT_NE(from, nullptr);
    from->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget *expected = find(c.to);
    ASSERT_NE(expected, nullptr);
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus))
        << "focus on " << (focus ? focus->objectName().toStdString() : "nothing");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TabCycle,
    ::testing::Values(TabCase{0, "strip", false, "1000"}, // into the first control
                      TabCase{0, "strip", true, "1004"},  // into the last control
                      TabCase{0, "1004", false, "strip"}, // past the last control
                      TabCase{0, "1000", true, "strip"},  // back out of the first
                      TabCase{0, "1000", false, "1007"},  // within the page
                      TabCase{0, "1035", false, "1011"},  // only the checked radio button is a stop
                      TabCase{1, "strip", false, "1000"}, TabCase{1, "1000", true, "strip"},
                      TabCase{2, "strip", false, "1041"}, TabCase{2, "1041", true, "strip"},
                      TabCase{4, "strip", true, "1027"}, TabCase{4, "1027", false, "strip"},
                      TabCase{3, "strip", false, "1024"}));

TEST_F(WindowTest, PingAgainstANamespaceHostFillsThePane) {
    const std::string reason = pingwerk::testing::LabNetwork::UnavailableReason();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    pingwerk::testing::LabNetwork lab;
    ASSERT_TRUE(lab.ok());
    ASSERT_TRUE(lab.EnterA()); // the workers, started from this thread, live in A too
    Open(&SystemIcmp());
    TypeDestination(QString::fromLatin1(pingwerk::testing::LabNetwork::kHostB));
    QTest::mouseClick(Control<QPushButton>(0, 1005), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return Control<QPushButton>(0, 1008)->isEnabled(); }));
    EXPECT_TRUE(window->StatusPart(0)->text() == "  Pinging 10.77.2.2...");
    EXPECT_TRUE(WaitFor([&] { return ReplyLines() == 4 && Control<QPushButton>(0, 1005)->isEnabled(); }));
    const QStringList lines = Pane().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (const QString &line : lines) {
        EXPECT_TRUE(QRegularExpression("^Reply from 10\\.77\\.2\\.2  \\d+ ms$").match(line).hasMatch())
            << line.toStdString();
    }
    EXPECT_FALSE(Control<QPushButton>(0, 1008)->isEnabled());
    window.reset();
    lab.LeaveA();
}

TEST_F(WindowTest, UntilStoppedGoesOnUntilStop) {
    icmp->Script(std::vector<ScriptedAnswer>(100, ScriptedAnswer{1, IP_SUCCESS, 900}));
    Open();
    QTest::mouseClick(Control<QRadioButton>(0, 1012), Qt::LeftButton);
    TypeDestination("10.77.2.2");
    QTest::mouseClick(Control<QPushButton>(0, 1005), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ReplyLines() >= 3; }));
    QTest::mouseClick(Control<QPushButton>(0, 1008), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Control<QPushButton>(0, 1005)->isEnabled(); }));
    const size_t sent = icmp->Sent().size();
    QTest::qWait(300);
    EXPECT_EQ(icmp->Sent().size(), sent);
    EXPECT_EQ(window->StatusPart(0)->text(), "TCP/IP Utilities for Windows 95");
}

TEST_F(WindowTest, TypingIntoTheOtherFieldChecksOther) {
    icmp->Script(std::vector<ScriptedAnswer>(10, ScriptedAnswer{1, IP_SUCCESS, 999}));
    Open();
    auto *other = Control<QRadioButton>(0, 1014);
    auto *field = Control<QLineEdit>(0, 1013);
    ASSERT_TRUE(Control<QRadioButton>(0, 1011)->isChecked());
    field->setFocus();
    QTest::keyClicks(field, "7");
    EXPECT_TRUE(other->isChecked());
    EXPECT_EQ(field->cursorPosition(), 1);
    TypeDestination("10.77.2.2");
    QTest::mouseClick(Control<QPushButton>(0, 1005), Qt::LeftButton);
    EXPECT_EQ(window->PingPage()->Logic().Job().count.load(), 7);
    // Choosing "4" empties the field again.
    QTest::mouseClick(Control<QRadioButton>(0, 1011), Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    QTest::mouseClick(Control<QPushButton>(0, 1008), Qt::LeftButton);
}

TEST_F(WindowTest, ARunGoesOnWhileAnotherTabIsShown) {
    icmp->Script(std::vector<ScriptedAnswer>(100, ScriptedAnswer{1, IP_SUCCESS, 950}));
    Open();
    QTest::mouseClick(Control<QRadioButton>(0, 1012), Qt::LeftButton);
    TypeDestination("10.77.2.2");
    QTest::mouseClick(Control<QPushButton>(0, 1005), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ReplyLines() >= 1; }));
    window->Tabs()->setCurrentIndex(1);
    const size_t sent = icmp->Sent().size();
    EXPECT_TRUE(WaitFor([&] { return icmp->Sent().size() >= sent + 2; }));
    EXPECT_TRUE(WaitFor([&] { return ReplyLines() >= 3; })); // the hidden pane keeps filling
    EXPECT_FALSE(Control<QPushButton>(0, 1005)->isEnabled());
}

TEST_F(WindowTest, ClosingSavesTenOfTwelveDestinations) {
    reg::Key key;
    ASSERT_EQ(reg::CreateKey(std::string(kApplicationKey) + "\\PingIP", key), reg::REG_OK);
    for (int i = 0; i < 11; ++i) {
        ASSERT_EQ(reg::WriteString(key, QString::asprintf("%04d", i).toStdString(),
                                   QString::asprintf("10.0.0.%d", i + 1).toStdString()),
                  reg::REG_OK);
    }
    Open();
    auto *box = Control<QComboBox>(0, 1000);
    EXPECT_EQ(box->count(), 11);
    QTest::mouseClick(Control<QRadioButton>(0, 1010), Qt::LeftButton); // "1"
    TypeDestination("10.0.0.99");
    QTest::mouseClick(Control<QPushButton>(0, 1005), Qt::LeftButton);
    EXPECT_EQ(box->count(), 12);
    EXPECT_EQ(box->itemText(0), "10.0.0.99");
    ASSERT_TRUE(WaitFor([&] { return ReplyLines() == 0 && Control<QPushButton>(0, 1005)->isEnabled(); }));
    window->close();
    window.reset();
    std::vector<std::string> saved;
    LoadHistory(kPingHistory, saved);
    // "0000" to "0009" rewritten; "0010" is the one left from before.
    ASSERT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved[0], "10.0.0.99");
    EXPECT_EQ(saved[9], "10.0.0.9");
    EXPECT_EQ(saved[10], "10.0.0.11");
}

TEST_F(WindowTest, ClosingDuringARunStopsItAndItsWorker) {
    icmp->Script(std::vector<ScriptedAnswer>(100, ScriptedAnswer{1, IP_SUCCESS, 10}));
    Open();
    QTest::mouseClick(Control<QRadioButton>(0, 1012), Qt::LeftButton);
    TypeDestination("10.77.2.2");
    QTest::mouseClick(Control<QPushButton>(0, 1005), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ReplyLines() >= 1; }));
    window->close(); // returns once the worker has ended
    EXPECT_EQ(icmp->OpenHandles(), 0);
    const size_t sent = icmp->Sent().size();
    QTest::qWait(1200);
    EXPECT_EQ(icmp->Sent().size(), sent);
    std::vector<std::string> saved;
    LoadHistory(kPingHistory, saved);
    EXPECT_EQ(saved, std::vector<std::string>{"10.77.2.2"});
}

TEST_F(WindowTest, NbtPageAsksForTheLocalTableOnceAndTheRemoteChoiceEmptiesTheList) {
    Open();
    EXPECT_TRUE(WaitFor([&] { return names.requests.size() == 1; }));
    EXPECT_EQ(names.requests, std::vector<int>{NAME_CLIENT_LOCAL_TABLE});
    auto *list = Control<QTreeWidget>(2, 1038);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "0400");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "ZEPHRANE");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "Workstation name");
    window->Tabs()->setCurrentIndex(2);
    SaveScreenshot("nbt-local-table");
    QTest::mouseClick(Control<QRadioButton>(2, 1043), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(names.requests.size(), 1u); // nothing sent before Refresh
    QTest::mouseClick(Control<QPushButton>(2, 1039), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(2, 1025)->text(), "Invalid IP number specified");
}

TEST_F(WindowTest, ControlsOfRemoteNamesShowAsDots) {
    // A stray C1 byte, C1 in UTF-8, a right-to-left override, an escape.
    names.workstations = {"A\x9B" "1", "B\xC2\x9B" "2", "\xE2\x80\xAE" "C3", "D\x1B[2J4"};
    Open();
    auto *list = Control<QTreeWidget>(2, 1038);
    ASSERT_TRUE(WaitFor([&] { return list->topLevelItemCount() == 4; }));
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        shown.append(list->topLevelItem(i)->text(2));
    }
    shown.sort();
    EXPECT_EQ(shown.join(' ').toStdString(), ".C3 A.1 B.2 D.[2J4");
    window->Tabs()->setCurrentIndex(2);
    SaveScreenshot("nbt-remote-controls");
}

// An editable drop-down list with a history entry that begins with the
// typed text: the box keeps what was typed, and Return uses it.
struct TypedOverHistoryCase {
    int tab;
    int box;
    const char *history; // subkey of the entry, "PingIP" or "TraceIP"
};

class TypingOverHistory : public WindowTest, public ::testing::WithParamInterface<TypedOverHistoryCase> {};

TEST_P(TypingOverHistory, KeepsTheTypedTextWithoutCompletingIt) {
    const TypedOverHistoryCase &c = GetParam();
    reg::Key key;
    ASSERT_EQ(reg::CreateKey(std::string(kApplicationKey) + "\\" + c.history, key), reg::REG_OK);
    ASSERT_EQ(reg::WriteString(key, "0000", "10.91.3.254"), reg::REG_OK);
    icmp->Script(std::vector<ScriptedAnswer>(4, ScriptedAnswer{1, IP_SUCCESS, 999}));
    Open();
    window->Tabs()->setCurrentIndex(c.tab);
    if (c.tab == 2) {
        QTest::mouseClick(Control<QRadioButton>(2, 1043), Qt::LeftButton); // "Remote Machine Name Table"
    }
    auto *box = Control<QComboBox>(c.tab, c.box);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 1);
    box->setFocus();
    QTest::keyClicks(box, "10.91.3.2");
    EXPECT_EQ(box->currentText().toStdString(), "10.91.3.2");
    EXPECT_EQ(box->lineEdit()->selectedText().toStdString(), "");
    QTest::keyClick(box, Qt::Key_Return);
    const uint32_t typed = pingwerk::testing::Ip("10.91.3.2");
    switch (c.tab) {
    case 0:
        EXPECT_EQ(window->PingPage()->Logic().Job().destination.load(), typed);
        EXPECT_TRUE(WaitFor([&] { return !icmp->Sent().empty(); }));
        EXPECT_EQ(icmp->Sent().at(0).destination, typed);
        QTest::mouseClick(Control<QPushButton>(0, 1008), Qt::LeftButton);
        break;
    case 1:
        EXPECT_EQ(window->TracePage()->Logic().Job().destination.load(), typed);
        QTest::mouseClick(Control<QPushButton>(1, 1036), Qt::LeftButton);
        break;
    default:
        EXPECT_EQ(names.parsed, std::vector<std::string>{"10.91.3.2"});
        break;
    }
    SaveScreenshot(("typed-over-history-" + std::to_string(c.tab)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Boxes, TypingOverHistory,
                         ::testing::Values(TypedOverHistoryCase{0, 1000, "PingIP"},
                                           TypedOverHistoryCase{1, 1000, "TraceIP"},
                                           TypedOverHistoryCase{2, 1044, "PingIP"}),
                         [](const ::testing::TestParamInfo<TypedOverHistoryCase> &param) {
                             return "Tab" + std::to_string(param.param.tab);
                         });

// A click on Start disables it: the focus goes to the button that ends the
// run, and back to Start when the run is over, never out of the page.
struct FocusAfterStartCase {
    int tab;
    int start, end; // Start, and Stop or Cancel
};

std::string FocusName() {
    const QWidget *focus = QApplication::focusWidget();
    return focus == nullptr ? "nothing" : focus->objectName().toStdString();
}

class FocusAfterStart : public WindowTest, public ::testing::WithParamInterface<FocusAfterStartCase> {};

TEST_P(FocusAfterStart, StaysInThePage) {
    const FocusAfterStartCase &c = GetParam();
    std::atomic<bool> answer{false}; // the first request is on the wire until the test lets it come back
    ScriptedAnswer held{1, IP_SUCCESS, 900};
    held.during = [&answer] {
        while (!answer.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    icmp->Script({held});
    Open();
    window->Tabs()->setCurrentIndex(c.tab);
    if (c.tab == 0) {
        QTest::mouseClick(Control<QRadioButton>(0, 1010), Qt::LeftButton); // one request
    }
    auto *box = Control<QComboBox>(c.tab, 1000);
    box->setFocus();
    QTest::keyClicks(box, "10.77.2.2");
    auto *start = Control<QPushButton>(c.tab, c.start);
    auto *end = Control<QPushButton>(c.tab, c.end);
    QTest::mouseClick(start, Qt::LeftButton);
    const bool running = WaitFor([&] { return end->isEnabled(); });
    EXPECT_EQ(FocusName(), end->objectName().toStdString());
    QTest::mouseClick(end, Qt::LeftButton);
    answer = true;
    ASSERT_TRUE(running);
    ASSERT_TRUE(WaitFor([&] { return start->isEnabled() && !end->isEnabled(); }));
    EXPECT_EQ(FocusName(), start->objectName().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Pages, FocusAfterStart,
                         ::testing::Values(FocusAfterStartCase{0, 1005, 1008}, FocusAfterStartCase{1, 1005, 1036}));

// Two cards: eth0 with a static address, eth1 managed by DHCP with a lease.
void AddTwoCards(pingwerk::testing::FakeCards &cards) {
    pingwerk::testing::FakeInterface plain;
    plain.record.index = 2;
    const uint8_t mac[6] = {0x00, 0x00, 0x5A, 0x01, 0x02, 0x03};
    std::memcpy(plain.record.hardwareAddress, mac, 6);
    plain.record.description = "eth0 (e1000)";
    plain.addresses = {{pingwerk::testing::Ip("10.0.0.5"), 2, pingwerk::testing::Ip("255.255.255.0")}};
    plain.bindingName = "eth0";
    plain.gateway = "10.0.0.1";
    pingwerk::testing::FakeInterface leased = plain;
    leased.record.index = 3;
    leased.record.hardwareAddress[5] = 4;
    leased.record.description = "eth1 (e1000)";
    leased.addresses = {{pingwerk::testing::Ip("10.1.0.50"), 3, pingwerk::testing::Ip("255.255.0.0")}};
    leased.bindingName = "eth1";
    leased.dhcpManaged = true;
    leased.leaseAddress = pingwerk::testing::Ip("10.1.0.50");
    leased.leaseServer = pingwerk::testing::Ip("10.1.0.1");
    cards.interfaces = {plain, leased};
}

TEST_F(WindowTest, CardInfoShowsTheChosenCard) {
    AddTwoCards(*cards);
    Open();
    window->Tabs()->setCurrentIndex(4);
    auto *card = Control<QComboBox>(4, 1024);
    ASSERT_EQ(card->count(), 2);
    EXPECT_TRUE(WaitFor([&] { return !Control<QLineEdit>(4, 1033)->text().isEmpty(); })); // the first, posted
    EXPECT_EQ(Control<QLineEdit>(4, 1020)->text(), "10.0.0.5");
    EXPECT_EQ(Control<QLineEdit>(4, 1031)->text(), "255.255.255.0");
    EXPECT_EQ(Control<QLineEdit>(4, 1033)->text(), "00-00-5A-01-02-03");
    EXPECT_EQ(Control<QLineEdit>(4, 1049)->text(), "10.0.0.1");
    card->setCurrentIndex(1);
    EXPECT_EQ(Control<QLineEdit>(4, 1020)->text(), "10.1.0.50");
    EXPECT_EQ(Control<QLineEdit>(4, 1034)->text(), "10.1.0.1");
    SaveScreenshot("card-info");
}

TEST_F(WindowTest, CardInfoSaysHowManyAdaptersTheListCannotHold) {
    AddTwoCards(*cards);
    for (uint32_t index = 10; index < 20; ++index) {
        pingwerk::testing::FakeInterface more = cards->interfaces.front();
        more.record.index = index;
        more.record.hardwareAddress[5] = static_cast<uint8_t>(index);
        more.record.description = "veth" + std::to_string(index) + " (veth)";
        more.addresses.clear();
        cards->interfaces.push_back(more);
    }
    Open();
    window->Tabs()->setCurrentIndex(4);
    EXPECT_EQ(Control<QComboBox>(4, 1024)->count(), 10);
    auto *more = window->Tabs()->widget(4)->findChild<QLabel *>("moreAdapters");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(WaitFor([&] { return more->text() == "2 more adapters are not listed (the list holds 10)"; }))
        << more->text().toStdString();
    SaveScreenshot("card-info-more-adapters");
}

TEST_F(WindowTest, ChangeIpMarksDhcpCardsAndReportsAMissingAddress) {
    AddTwoCards(*cards);
    Open();
    window->Tabs()->setCurrentIndex(3);
    auto *card = Control<QComboBox>(3, 1024);
    ASSERT_EQ(card->count(), 2);
    EXPECT_EQ(card->itemText(0), "eth0 (e1000) ");
    EXPECT_EQ(card->itemText(1), "eth1 (e1000) **");
    ASSERT_TRUE(WaitFor([&] { return Control<QLineEdit>(3, 1020)->text() == "10.0.0.5"; }));
    EXPECT_FALSE(Control<QCheckBox>(3, 1032)->isEnabled()); // not managed by DHCP
    EXPECT_TRUE(Control<QCheckBox>(3, 1022)->isChecked());
    QTest::mouseClick(Control<QPushButton>(3, 1017), Qt::LeftButton);
    // The change runs off the window's thread, its outcome comes a moment later.
    EXPECT_TRUE(WaitFor([&] { return Control<QLineEdit>(3, 1025)->text() == "Invalid IP number"; }));
    card->setCurrentIndex(1);
    auto *dhcp = Control<QCheckBox>(3, 1032);
    EXPECT_TRUE(dhcp->isEnabled());
    QTest::mouseClick(dhcp, Qt::LeftButton);
    EXPECT_FALSE(Control<QComboBox>(3, 1021)->isEnabled()); // the "New" boxes go while DHCP is checked
    EXPECT_FALSE(Control<QComboBox>(3, 1023)->isEnabled());
    SaveScreenshot("change-ip");
}

TEST_F(WindowTest, ChangeWaitsOffTheWindowsThread) {
    AddTwoCards(*cards);
    cards->renewAddress = pingwerk::testing::Ip("10.1.0.60");
    std::atomic<bool> renewing{false}, answer{false};
    cards->duringRenew = [&] {
        // The DHCP server takes its time: until the test lets it answer, 5 s at most.
        renewing = true;
        for (int i = 0; i < 500 && !answer; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        renewing = false;
    };
    Open();
    window->Tabs()->setCurrentIndex(3);
    auto *card = Control<QComboBox>(3, 1024);
    card->setCurrentIndex(1); // eth1, which holds a lease
    QTest::mouseClick(Control<QCheckBox>(3, 1032), Qt::LeftButton);
    auto *change = Control<QPushButton>(3, 1017);
    QTest::mouseClick(change, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return renewing.load(); }, 2000)) << "the click waited for the renewal";

    // While the renewal waits: Change and the card list are disabled, the
    // focus stays in the page, the status part says what is going on.
    EXPECT_FALSE(change->isEnabled());
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(FocusName(), "id1025");
    const QString waiting = QStringLiteral("  Waiting for a DHCP lease for eth1 (e1000)...");
    EXPECT_TRUE(WaitFor([&] { return window->StatusPart(0)->text() == waiting; }))
        << window->StatusPart(0)->text().toStdString();
    SaveScreenshot("change-ip-waiting");
    // Another tab answers at once.
    QTabBar *strip = window->Tabs()->tabBar();
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->tabRect(4).center());
    EXPECT_EQ(window->Tabs()->currentIndex(), 4);
    EXPECT_TRUE(renewing.load());

    answer = true;
    ASSERT_TRUE(WaitFor([&] { return change->isEnabled(); }));
    EXPECT_EQ(Control<QLineEdit>(3, 1025)->text(), "IP change succesful");
    EXPECT_EQ(Control<QLineEdit>(3, 1020)->text(), "10.1.0.60");
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(cards->calls, (std::vector<std::string>{"release 3", "renew 3"}));
    EXPECT_TRUE(WaitFor([&] { return window->StatusPart(0)->text() == "TCP/IP Utilities for Windows 95"; }));
}

TEST_F(WindowTest, AboutShowsItsLinesAndGivesTheFocusBack) {
    Open();
    window->Tabs()->setCurrentIndex(4);
    auto *about = Control<QPushButton>(4, 1027);
    QString title, version;
    bool named = false;
    QTimer::singleShot(100, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog != nullptr) {
            title = dialog->windowTitle();
            version = dialog->findChild<QLabel *>("version")->text();
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                named = named || label->text() == "TCP/IP Utilities - Pingwerk";
            }
            dialog->accept();
        }
    });
    QTest::mouseClick(about, Qt::LeftButton);
    EXPECT_EQ(title, "About Pingwerk");
    EXPECT_EQ(version, "Version 1.0");
    EXPECT_TRUE(named);
    EXPECT_EQ(window->focusWidget(), about); // the window's focus, once it is active again
}

} // namespace
} // namespace pingwerk::ui
