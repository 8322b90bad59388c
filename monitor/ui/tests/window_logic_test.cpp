// window_logic_test.cpp - the window's Qt-free logic: the command table and
// toolbar, the registry settings, the adapter entries, the status texts
// and timer rule, the single-instance guard and the fault box's text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adapter_choice.h"
#include "chain_fixture.h"
#include "command_table.h"
#include "fault_guard.h"
#include "monitor_settings.h"
#include "single_instance.h"
#include "status_texts.h"
#include "zephrane/registry.h"
#include "zephrane/runtime_folder.h"

namespace qmx::ui {
namespace {

namespace reg = zephrane::registry;

TEST(CommandTable, ToolbarHoldsTwentyThreeButtonsInTheirOrder) {
    // The tooltips of the command buttons, gaps as "": the documented order.
    const char *expected[kToolbarButtonCount] = {
        "", "Open File", "Close File", "Save", "", "Open Adapter", "Close Adapter", "", "Set Filter", "",
        "Details", "", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "", "Clear", "",
        "Capture to Screen", "Capture to Disk", "Stop Capturing"};
    std::set<int> images;
    for (int i = 0; i < kToolbarButtonCount; ++i) {
        const int id = ToolbarButtons()[static_cast<size_t>(i)];
        if (expected[i][0] == '\0') {
            EXPECT_EQ(id, kToolbarGap) << "button " << i;
            continue;
        }
        const CommandInfo *command = FindCommand(id);
        ASSERT_NE(command, nullptr) << "button " << i;
        EXPECT_STREQ(command->tooltip, expected[i]) << "button " << i;
        images.insert(ToolbarImage(id));
    }
    EXPECT_EQ(images.size(), static_cast<size_t>(kToolbarImageCount));
    EXPECT_EQ(*images.begin(), 0);
    EXPECT_EQ(*images.rbegin(), kToolbarImageCount - 1);
}

TEST(CommandTable, StartStatesAndAccelerators) {
    struct Case {
        int id;
        const char *menuText;
        bool enabled;
        bool checked;
        const char *accelerator;
    };
    const Case cases[] = {
        {kCmdCloseAdapter, "Close A&dapter", false, false, nullptr},
        {kCmdToScreen, "To &Screen", false, false, nullptr},
        {kCmdToDisk, "To &Disk", false, false, nullptr},
        {kCmdStop, "St&op", false, false, nullptr},
        {kCmdPrint, "&Print...", false, false, nullptr},
        {kCmdDetails, "&Details", true, true, nullptr},
        {LevelCommand(3), "Level &3", true, true, "Alt+3"},
        {kCmdRefresh, "&Refresh\tF5", true, false, "F5"},
        {kCmdOpenAdapter, "Open &Adapter...", true, false, nullptr},
    };
    for (const Case &c : cases) {
        const CommandInfo *command = FindCommand(c.id);
        ASSERT_NE(command, nullptr) << c.id;
        EXPECT_STREQ(command->menuText, c.menuText);
        EXPECT_EQ(command->enabledAtStart, c.enabled) << c.menuText;
        EXPECT_EQ(command->checkedAtStart, c.checked) << c.menuText;
        if (c.accelerator == nullptr) {
            EXPECT_EQ(command->accelerator, nullptr) << c.menuText;
        } else {
            EXPECT_STREQ(command->accelerator, c.accelerator);
        }
    }
    EXPECT_EQ(Commands().size(), 22u);
    EXPECT_EQ(LevelOfCommand(40019), 3);
    EXPECT_EQ(LevelOfCommand(kCmdDetails), 0);
}

TEST(MonitorSettings, BuildNumberOfAVersion) {
    struct Case {
        const char *version;
        int build;
    };
    const Case cases[] = {{"3.1.3", 3}, {"1.0.0.1", 1}, {"1.0.0.12345", 1234}, {"1.0.0.", 0}, {"7", 7},
                          {"1.0.x", 0}, {"", 0}};
    for (const Case &c : cases) EXPECT_EQ(BuildNumberFromVersion(c.version), c.build) << c.version;
}

TEST(MonitorSettings, WindowRectTexts) {
    struct Case {
        const char *text;
        bool parsed;
        WindowRect rect;
    };
    const Case cases[] = {
        {"L100T50R900B650", true, {100, 50, 900, 650}},
        {"L-8T-8R1032B776", true, {-8, -8, 1032, 776}},
        {"T50L100B650R900", true, {100, 50, 900, 650}}, // each number follows its letter
        {"L100T50R900", false, {}},
        {"", false, {}},
        {"LxTyRzBw", true, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        const auto rect = ParseWindowRect(c.text);
        ASSERT_EQ(rect.has_value(), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(*rect, c.rect) << c.text;
        }
    }
    EXPECT_EQ(FormatWindowRect({100, 50, 900, 650}), "L100T50R900B650");
}

class SettingsInRegistry : public ::testing::Test {
protected:
    testing::TemporaryRegistry registry_;
};

TEST_F(SettingsInRegistry, DefaultsAreWrittenBackAndStoredValuesKept) {
    EXPECT_EQ(ReadDwordWritingDefault("MaxScreenRows", kDefaultMaxScreenRows), 1000u);
    uint32_t stored = 0;
    ASSERT_EQ(reg::RegReadDword(kQmxKey, "MaxScreenRows", &stored), 0);
    EXPECT_EQ(stored, 1000u);
    ASSERT_EQ(reg::RegWriteDword(kQmxKey, "MaxDiskRows", 200), 0);
    EXPECT_EQ(ReadDwordWritingDefault("MaxDiskRows", kDefaultMaxDiskRows), 200u);

    ASSERT_EQ(WriteBuildValue("3.1.3"), 0);
    char build[16];
    ASSERT_EQ(reg::RegReadString(kQmxKey, "Build", nullptr, build, sizeof build), 0);
    EXPECT_STREQ(build, "0003");
}

// Counts are read into their range: a stored value past it is used as the
// most, said once, and left in the registry as it was.
TEST_F(SettingsInRegistry, CountsBeyondTheirRangeAreClampedAndNamed) {
    struct Case {
        const char *name;
        std::optional<uint32_t> stored;
        uint32_t used;
        std::string notice;
    };
    // The missing value first, while the registry is empty.
    const Case cases[] = {
        {"MaxScreenRows", std::nullopt, kDefaultMaxScreenRows, ""},
        {"MaxScreenRows", 4000000000u, kMaxCountSetting,
         "MaxScreenRows 4000000000 is more than the monitor can hold; 2147483647 is used"},
        {"MaxDiskRows", 2147483648u, kMaxCountSetting,
         "MaxDiskRows 2147483648 is more than the monitor can hold; 2147483647 is used"},
        {"MaxScreenRows", 2147483647u, 2147483647u, ""},
        {"MaxDiskRows", 200u, 200u, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.stored ? std::to_string(*c.stored) : "missing"));
        if (c.stored) {
            ASSERT_EQ(reg::RegWriteDword(kQmxKey, c.name, *c.stored), 0);
        }
        std::string notice;
        EXPECT_EQ(ReadCountSetting(c.name, kDefaultMaxScreenRows, kMaxCountSetting, &notice), c.used);
        EXPECT_EQ(notice, c.notice);
        uint32_t kept = 0;
        ASSERT_EQ(reg::RegReadDword(kQmxKey, c.name, &kept), 0);
        EXPECT_EQ(kept, c.stored.value_or(kDefaultMaxScreenRows));
    }
}

TEST_F(SettingsInRegistry, RectangleAtTheScreenEdgeIsNotSaved) {
    EXPECT_TRUE(SaveWindowRect({100, 50, 900, 650}));
    EXPECT_FALSE(SaveWindowRect({0, 50, 800, 650}));
    EXPECT_FALSE(SaveWindowRect({10, 0, 800, 650}));
    const auto rect = ReadWindowRect();
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(*rect, (WindowRect{100, 50, 900, 650}));
}

TEST(AdapterChoice, NameAndDescriptionFromTheEntry) {
    struct Case {
        const char *entry;
        bool parsed;
        const char *name;
        const char *description;
    };
    const Case cases[] = {
        {"eth0 - Ethernet (virtio_net) 52:54:00:12:34:56", true, "eth0", "Ethernet (virtio_net) 52:54:00:12:34:56"},
        {"demo - Replay (fast) of demo.qmx", true, "demo", "Replay (fast) of demo.qmx"},
        // A name with a hyphen of its own stays whole.
        {"br-lan - Ethernet (bridge) 02:00:00:00:00:01", true, "br-lan", "Ethernet (bridge) 02:00:00:00:00:01"},
        {"veth-a - Ethernet (veth) 02:00:00:00:00:02", true, "veth-a", "Ethernet (veth) 02:00:00:00:00:02"},
        // Without the entry's separator: the character before the first "-" ends the name.
        {"lo- Loopback", true, "l", "Loopback"},
        {"", false, "", ""},
        {"no hyphen here", false, "", ""},
    };
    for (const Case &c : cases) {
        const auto choice = ParseAdapterChoice(c.entry);
        ASSERT_EQ(choice.has_value(), c.parsed) << c.entry;
        if (!c.parsed) continue;
        EXPECT_EQ(choice->name, c.name) << c.entry;
        EXPECT_EQ(choice->description, c.description) << c.entry;
    }
    EXPECT_EQ(AdapterEntryText("lo", "Loopback"), "lo - Loopback");
    // Only the first 127 characters of the list's text count.
    const auto longOne = ParseAdapterChoice("a - " + std::string(200, 'x'));
    ASSERT_TRUE(longOne.has_value());
    EXPECT_EQ(longOne->description.size(), 123u);
}

TEST(StatusTexts, BannerDateTimeAndParts) {
    EXPECT_EQ(BannerText().rfind("QMX Version 1.00", 0), 0u);
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 4;
    day.tm_hour = 9;
    day.tm_min = 5;
    EXPECT_EQ(DateText(day), " Dec 04, 2026");
    EXPECT_EQ(TimeText(day), "    09:05");
    EXPECT_EQ(StatusPartEdges(800), (std::array<int, 4>{580, 640, 720, 800}));
    EXPECT_EQ(StatusPartEdges(100), (std::array<int, 4>{0, 0, 20, 100}));
}

TEST(StatusTexts, AMessageStaysOneOrTwoTicks) {
    StatusFreshness freshness;
    EXPECT_TRUE(freshness.Tick()); // idle: the banner
    freshness.MarkShown();
    EXPECT_FALSE(freshness.Tick()); // shown during this period: it stays
    EXPECT_TRUE(freshness.Tick());  // a whole period without a message: the banner
    // Texts from another thread count as well.
    std::thread writer([&] { freshness.MarkShown(); });
    writer.join();
    EXPECT_FALSE(freshness.Tick());
}

TEST(FaultBox, Text) {
    EXPECT_EQ(FaultBoxText(0xB, 0x4011A0),
              "Unrecoverable Exception 0000000B at\naddress 004011A0. Program will be stopped.");
}

TEST(SingleInstanceGuard, ASecondClaimAsksTheFirstToComeForward) {
    const std::filesystem::path run =
        std::filesystem::temp_directory_path() / ("qmx-instance-" + std::to_string(::getpid()));
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    {
        SingleInstance first("QMXtest");
        std::string problem;
        ASSERT_EQ(first.Claim(&problem), SingleInstance::Outcome::First) << problem;
        ASSERT_GE(first.listenFd(), 0);
        std::atomic<bool> raised{false};
        std::thread answer([&] {
            for (int i = 0; i < 200 && !raised; ++i) {
                if (first.TakeRequest()) raised = true;
                else std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        SingleInstance second("QMXtest");
        EXPECT_EQ(second.Claim(&problem), SingleInstance::Outcome::OtherRaised);
        answer.join();
        EXPECT_TRUE(raised);
    }
    // The first has ended: the next claim is first again.
    SingleInstance third("QMXtest");
    std::string problem;
    EXPECT_EQ(third.Claim(&problem), SingleInstance::Outcome::First) << problem;
    std::filesystem::remove_all(run);
}

// Peers that reach the socket and say nothing (five of them, as a stream
// socket's idle connections would) neither hold the window's thread nor
// hide the request that follows: the first look after it answers it.
TEST(SingleInstanceGuard, IdlePeersNeverHoldBackARequest) {
    const std::filesystem::path run =
        std::filesystem::temp_directory_path() / ("qmx-idle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    {
        SingleInstance first("QMXidle");
        std::string problem;
        ASSERT_EQ(first.Claim(&problem), SingleInstance::Outcome::First) << problem;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = zephrane::SocketPath("QMXidle");
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        std::vector<zephrane::UniqueFd> idle;
        for (int type : {SOCK_STREAM, SOCK_SEQPACKET, SOCK_DGRAM}) {
            for (int i = 0; i < 5; ++i) {
                zephrane::UniqueFd peer(::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
                ASSERT_TRUE(peer);
                // A stream peer cannot connect at all; a datagram peer connects and sends nothing.
                (void)::connect(peer.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
                idle.push_back(std::move(peer));
            }
        }
        EXPECT_FALSE(first.TakeRequest()) << "nothing was asked";
        SingleInstance second("QMXidle");
        EXPECT_EQ(second.Claim(&problem), SingleInstance::Outcome::OtherRaised);
        EXPECT_TRUE(first.TakeRequest()) << "the request waited behind idle peers";
        EXPECT_FALSE(first.TakeRequest()) << "one request raises once";
    }
    std::filesystem::remove_all(run);
}

} // namespace
} // namespace qmx::ui
