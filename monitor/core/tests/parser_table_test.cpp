// parser_table_test.cpp - the decoder table and decode chain over real test
// plug-ins registered in a temporary registry.
//
// The test frames follow the test plug-ins' own little format:
//   LNK (level 1): 2 bytes type; 00 01 selects NET/NETB/REJ, 00 03 BAD.
//   NET (level 3): protocol byte, flags byte (see tp_net.cpp).
//   APP (level 5): protocol 07 or alt key 77; takes the rest.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chain_fixture.h"
#include "parser_table.h"
#include "zephrane/registry.h"

namespace {

using qmx::PackedLength;
using qmx::PackedOffset;
using qmx::ViewSwitches;
using qmx::testing::DecoderChain;
using qmx::testing::Hex;
using qmx::testing::PluginPath;
using qmx::testing::Row;

std::string TestPlugin(const char *name) { return std::string(QMX_TEST_PLUGIN_DIR) + "/" + name + ".so"; }

// depth and text of each row, for compact expectations.
std::vector<std::pair<int, std::string>> Shape(const std::vector<Row> &rows) {
    std::vector<std::pair<int, std::string>> out;
    for (const Row &r : rows) out.emplace_back(r.depth, r.text);
    return out;
}

ViewSwitches LevelsOff(std::initializer_list<int> levels, bool details = true) {
    ViewSwitches s;
    for (int level : levels) s.levelShown[static_cast<size_t>(level - 1)] = false;
    s.showDetails = details;
    return s;
}

const std::vector<uint8_t> kFullFrame = Hex("00 01  07 00  78 79 7a"); // LNK, NET proto 7, APP "xyz"

TEST(DecodeChain, NestsLayersByLevelWithDetailsAndItemData) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")});
    ASSERT_EQ(chain.entryCount(), 4);
    auto rows = chain.Decode(kFullFrame, {}, 1, 3723004, 42);
    std::vector<std::pair<int, std::string>> expected = {
        {0, "       1  01:02:03.004  LNK  type 0001"},
        {1, "Type:         0001"},
        {1, "Frame length: 7"},
        {1, "NET  proto 7"},
        {2, "Protocol: 7"},
        {2, "Flags:    00"},
        {2, "APP  data 3 bytes"},
        {3, "Line 0"}, {3, "Line 1"}, {3, "Line 2"}, {3, "Line 3"}, {3, "Line 4"},
    };
    EXPECT_EQ(Shape(rows), expected);
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows[0].itemData, 42);
    EXPECT_EQ(rows[0].image, 1);
    EXPECT_EQ(rows[1].image, 0);
    // Layer rows pack their offset and header length, detail lines theirs.
    EXPECT_LT(rows[3].itemData, 0);
    EXPECT_EQ(PackedOffset(rows[3].itemData), 2);
    EXPECT_EQ(PackedLength(rows[3].itemData), 2);
    EXPECT_EQ(rows[3].image, 3);
    EXPECT_EQ(PackedOffset(rows[5].itemData), 3);
    EXPECT_EQ(PackedLength(rows[5].itemData), 1);
    EXPECT_EQ(PackedOffset(rows[6].itemData), 4);
    EXPECT_EQ(PackedLength(rows[6].itemData), 3);
    EXPECT_EQ(rows[6].image, 5);
    EXPECT_EQ(PackedOffset(rows[2].itemData), 0);
    EXPECT_EQ(PackedLength(rows[2].itemData), 7);
}

TEST(DecodeChain, LevelSwitchesHideRowsButNotTheLayersAbove) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")});
    struct Case {
        const char *name;
        ViewSwitches switches;
        std::vector<std::pair<int, std::string>> rows;
    } cases[] = {
        {"level 1 off: NET at top with the prefix, APP under it",
         LevelsOff({1}, false),
         {{0, "       1  00:00:00.000  NET  proto 7"}, {1, "APP  data 3 bytes"}}},
        {"level 3 off: APP under the LNK row, the last row inserted",
         LevelsOff({3}, false),
         {{0, "       1  00:00:00.000  LNK  type 0001"}, {1, "APP  data 3 bytes"}}},
        {"levels 1 and 3 off: APP alone at top",
         LevelsOff({1, 3}, false),
         {{0, "       1  00:00:00.000  APP  data 3 bytes"}}},
        {"all off: nothing", LevelsOff({1, 2, 3, 4, 5, 6, 7}), {}},
    };
    for (const Case &c : cases) EXPECT_EQ(Shape(chain.Decode(kFullFrame, c.switches)), c.rows) << c.name;
}

TEST(DecodeChain, LayerOfEqualLevelStandsBeside) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net")});
    // NET with flag 04 hands on 00 02 "Test": ALT, level 3 like NET.
    auto rows = chain.Decode(Hex("00 01 07 04 aa"), LevelsOff({}, false));
    std::vector<std::pair<int, std::string>> expected = {
        {0, "       1  00:00:00.000  LNK  type 0001"}, {1, "NET  proto 7"}, {1, "ALT  alt"}};
    EXPECT_EQ(Shape(rows), expected);
}

TEST(DecodeChain, SelectionRule) {
    struct Case {
        const char *name;
        std::vector<std::string> plugins;
        std::vector<uint8_t> frame;
        std::vector<std::string> texts; // rows without details, prefix cut
    } cases[] = {
        {"alt key matches APP's alt key", {"tp_link", "tp_net", "tp_app"}, Hex("00 01 09 01 aa"),
         {"LNK  type 0001", "NET  proto 9", "APP  data 1 bytes"}},
        {"no key matches: the chain ends", {"tp_link", "tp_net", "tp_app"}, Hex("00 01 09 00 aa"),
         {"LNK  type 0001", "NET  proto 9"}},
        {"empty next key space matches any key space", {"tp_link", "tp_net", "tp_app"}, Hex("00 01 07 02 aa"),
         {"LNK  type 0001", "NET  proto 7", "APP  data 1 bytes"}},
        {"first registered of two on one key wins", {"tp_link", "tp_net", "tp_net_b"}, Hex("00 01 07 00"),
         {"LNK  type 0001", "NET  proto 7"}},
        {"registry order decides", {"tp_link", "tp_net_b", "tp_net"}, Hex("00 01 07 00"),
         {"LNK  type 0001", "NETB  proto 7"}},
        {"a rejection sends the search on with the same state", {"tp_link", "tp_net", "tp_net_b", "tp_app"},
         Hex("00 01 07 80 aa"), {"LNK  type 0001", "NETB  proto 7", "APP  data 1 bytes"}},
        {"search continues past an always-rejecting decoder", {"tp_link", "tp_reject", "tp_net"},
         Hex("00 01 07 00"), {"LNK  type 0001", "NET  proto 7"}},
        {"keyless decoder one level up gets the prefill and hands it on",
         {"tp_link", "tp_net", "tp_top", "tp_app"}, Hex("00 01 07 01 aa bb"),
         {"LNK  type 0001", "NET  proto 7", "TOP  prefill offset 4 key 07/1 alt 77/1 space Test Proto",
          "APP  data 1 bytes"}},
        {"keyless decoder of another level is not selected", {"tp_link", "tp_top"}, Hex("00 01 07 00"),
         {"LNK  type 0001"}},
        {"a frame too short for the root decoder has no rows", {"tp_link", "tp_net"}, Hex("00"), {}},
        {"an empty frame has no rows", {"tp_link", "tp_net"}, {}, {}},
        {"no level-1 decoder: no rows", {"tp_net", "tp_app"}, Hex("00 01 07 00"), {}},
        // After a success the search starts again at the first entry, so
        // decoders of higher layers registered first are still found.
        {"higher layers registered first", {"tp_app", "tp_net", "tp_link"}, Hex("00 01 07 00 aa"),
         {"LNK  type 0001", "NET  proto 7", "APP  data 1 bytes"}},
        // Keys compare over the length handed on: PRE's one-byte key 00 is a
        // prefix of 00 01 but does not match it; padded, it matches 00 00.
        {"a key that is a prefix of the next key does not match", {"tp_link", "tp_prefix", "tp_net"},
         Hex("00 01 07 00"), {"LNK  type 0001", "NET  proto 7"}},
        {"a short key matches over the length handed on", {"tp_link", "tp_prefix", "tp_net"}, Hex("00 00 07 00"),
         {"LNK  type 0000", "PRE  prefix"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> paths;
        for (const std::string &p : c.plugins) paths.push_back(TestPlugin(p.c_str()));
        DecoderChain chain(paths);
        std::vector<std::string> texts;
        for (const Row &r : chain.Decode(c.frame, LevelsOff({}, false))) {
            texts.push_back(r.depth == 0 && r.text.size() > 24 ? r.text.substr(24) : r.text);
        }
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

TEST(DecodeChain, PrefixAndTimeTexts) {
    struct Case {
        uint32_t sequence, timestamp;
        const char *text;
    } cases[] = {
        {1, 3723004, "       1  01:02:03.004  LNK  type 0001"},
        {1, 90000000, "       1  25:00:00.000  LNK  type 0001"},
        {123456789, 59999, "123456789  00:00:59.999  LNK  type 0001"},
        {7, 4294967295u, "       7  1193:02:47.295  LNK  type 0001"},
    };
    DecoderChain chain({TestPlugin("tp_link")});
    for (const Case &c : cases) {
        auto rows = chain.Decode(Hex("00 01"), LevelsOff({}, false), c.sequence, c.timestamp);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, c.text);
    }
    char text[32];
    qmx::FormatTimestamp(0, text, sizeof text);
    EXPECT_STREQ(text, "00:00:00.000");
}

TEST(DecodeChain, SummaryTooLongForThePrefixStandsAlone) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_bad")});
    ASSERT_EQ(chain.entryCount(), 2) << "only BAD of tp_bad's four declarations is usable";
    auto rows = chain.Decode(Hex("00 03 05"), LevelsOff({1}, false));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, std::string(255, 'S')) << "an unterminated summary is cut at 255 characters";
}

TEST(DecodeChain, HostileAnswersCountAsFailedSummaries) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_bad")});
    for (const char *frame : {"00 03 01 aa", "00 03 02 aa", "00 03 03 aa", "00 03 04 aa"}) {
        auto rows = chain.Decode(Hex(frame), LevelsOff({}, false));
        ASSERT_EQ(rows.size(), 1u) << frame;
        EXPECT_EQ(rows[0].text.substr(24), "LNK  type 0003") << frame;
    }
}

TEST(DecodeChain, DetailLinesAreBoundedAndClamped) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_bad")});
    auto rows = chain.Decode(Hex("00 03 05"), LevelsOff({1}));
    // The BAD row and at most 200 of its lines, whatever it declared.
    ASSERT_EQ(rows.size(), 201u);
    EXPECT_EQ(rows[1].text, std::string(255, 'D'));
    EXPECT_EQ(rows[1].itemData, static_cast<int32_t>(0x80000000u)) << "negative offset and length become 0";
    EXPECT_EQ(PackedOffset(rows[2].itemData), 65535);
    EXPECT_EQ(PackedLength(rows[2].itemData), 32767);
}

TEST(DecodeChain, RunDetailsLimitsAndNeedLinesIsNotRetried) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app"), TestPlugin("tp_bad")});
    qmx::ParserTable &table = chain.table();
    ASSERT_EQ(table.entryCount(), 5);
    EXPECT_EQ(table.maxDetailLines(), 200);
    char texts[200][QMX_TEXT_SIZE];
    int32_t offsets[200], lengths[200];
    std::lock_guard<std::mutex> guard(table.lock());
    int app = 3;
    char name[QMX_NAME_SIZE];
    ASSERT_EQ(table.EntryName(app, name, sizeof name), 1);
    ASSERT_STREQ(name, "APP - Test Application");
    int32_t count = 4; // APP needs 5
    EXPECT_EQ(table.RunDetails(app, kFullFrame.data(), 7, texts, &count, offsets, lengths), 0);
    EXPECT_EQ(count, 0);
    count = 200;
    EXPECT_EQ(table.RunDetails(app, kFullFrame.data(), 7, texts, &count, offsets, lengths), 1);
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(texts[4], "Line 4");
    int bad = 4;
    count = 10;
    EXPECT_EQ(table.RunDetails(bad, kFullFrame.data(), 7, texts, &count, offsets, lengths), 1);
    EXPECT_EQ(count, 10) << "never more than the capacity offered";
    EXPECT_EQ(table.EntryName(5, name, sizeof name), 0);
    EXPECT_EQ(table.EntryName(-1, name, sizeof name), 0);
}

TEST(DecodeChain, RunSummaryRecordsTheLayerState) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net")});
    qmx::ParserTable &table = chain.table();
    std::lock_guard<std::mutex> guard(table.lock());
    char text[QMX_TEXT_SIZE];
    int32_t offset = -1, length = -1;
    ASSERT_EQ(table.RunSummary(0, kFullFrame.data(), 7, text, &offset, &length), 1);
    EXPECT_STREQ(text, "LNK  type 0001");
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 2);
    const qmx::LayerState &state = table.layerState(1);
    EXPECT_EQ(state.level, 1);
    EXPECT_EQ(state.nextOffset, 2);
    EXPECT_EQ(state.nextKeyLength, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(state.nextKeySpace),
                          static_cast<size_t>(state.nextKeySpaceLength)),
              "Test");
    EXPECT_EQ(table.entry(0).decoded, 1);
    EXPECT_EQ(table.RunSummary(0, kFullFrame.data(), 1, nullptr, &offset, &length), 0);
    EXPECT_EQ(table.entry(0).decoded, 0);
}

TEST(DecodeChain, FirstShownLayer) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")});
    struct Case {
        ViewSwitches switches;
        int result;
        int32_t offset, length;
    } cases[] = {
        {LevelsOff({}), 1, 0, 2},
        {LevelsOff({1}), 1, 2, 2},
        {LevelsOff({1, 3}), 1, 4, 3},
        {LevelsOff({1, 3, 5}), 0, -1, -1},
    };
    for (const Case &c : cases) {
        int32_t offset = -1, length = -1;
        EXPECT_EQ(chain.table().FirstShownLayer(c.switches, kFullFrame.data(), 7, &offset, &length), c.result);
        if (c.result == 1) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(length, c.length);
        }
    }
}

class RejectByName : public qmx::ContentFilterHook {
public:
    explicit RejectByName(std::string name) : name_(std::move(name)) {}
    bool Rejects(const qmx::ParserTable &table, int entryIndex, const uint8_t *, int32_t) const override {
        char name[QMX_NAME_SIZE];
        table.EntryName(entryIndex, name, sizeof name);
        return name_ == name;
    }

private:
    std::string name_;
};

TEST(DecodeChain, ContentFilterHidesLayersWhereTheChainAsksIt) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")});
    RejectByName filter("NET - Test Network");
    chain.table().SetContentFilter(&filter);
    std::vector<std::pair<int, std::string>> expected = {{0, "       1  00:00:00.000  LNK  type 0001"},
                                                         {1, "APP  data 3 bytes"}};
    EXPECT_EQ(Shape(chain.Decode(kFullFrame, LevelsOff({}, false))), expected);
    int32_t offset = -1, length = -1;
    RejectByName rejectLink("LNK - Test Link");
    chain.table().SetContentFilter(&rejectLink);
    EXPECT_EQ(chain.table().FirstShownLayer({}, kFullFrame.data(), 7, &offset, &length), 1);
    EXPECT_EQ(offset, 2);
    chain.table().SetContentFilter(nullptr);
}

// A test plug-in opened by the test itself, to call the counters it exports.
class OpenPlugin {
public:
    OpenPlugin(const char *name, int flags) : library_(dlopen(TestPlugin(name).c_str(), RTLD_NOW | flags)) {}
    ~OpenPlugin() {
        if (library_ != nullptr) dlclose(library_);
    }
    OpenPlugin(const OpenPlugin &) = delete;
    OpenPlugin &operator=(const OpenPlugin &) = delete;
    bool loaded() const { return library_ != nullptr; }
    // The counter's value, or -1 when the plug-in does not export it.
    int Count(const char *counter) const {
        auto read = reinterpret_cast<int (*)()>(library_ != nullptr ? dlsym(library_, counter) : nullptr);
        return read != nullptr ? read() : -1;
    }

private:
    void *library_;
};

// Kills the test instead of letting a walk that does not end hold the run.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { alarm(seconds); }
    ~Watchdog() { alarm(0); }
};

// The looping decoders of tp_loop (see there) behind LNK, with NET and APP.
TEST(DecodeChain, WalksThatMakeNoProgressEndWithTheRowsSoFar) {
    Watchdog watchdog(60);
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_loop"), TestPlugin("tp_net"), TestPlugin("tp_app")});
    ASSERT_EQ(chain.entryCount(), 10);
    std::vector<uint8_t> stepFrame = Hex("00 09");
    stepFrame.resize(1500, 0xAB);
    struct Case {
        const char *name;
        std::vector<uint8_t> frame;
        std::vector<std::pair<int, std::string>> rows; // top row without its prefix
        const char *named;                             // the decoder on the status line, or none
    } cases[] = {
        {"a layer of length 0 that selects itself", Hex("00 05 aa"), {{0, "LNK  type 0005"}, {1, "SELF  at 2"}},
         "SELF - Test Self Loop"},
        {"two decoders that select each other",
         Hex("00 06 aa"),
         {{0, "LNK  type 0006"}, {1, "PING  at 2"}, {2, "PONG  at 2"}},
         "PING - Test Ping"},
        {"a result offset that moves back", Hex("00 08 aa bb"), {{0, "LNK  type 0008"}, {1, "BACK  at 1"}},
         "BACK - Test Back"},
        {"an honest layer of length 0 that hands on another key",
         Hex("00 0a 07 00 aa"),
         {{0, "LNK  type 000A"}, {1, "ZERO  at 2"}, {2, "NET  proto 7"}, {3, "APP  data 1 bytes"}},
         nullptr},
    };
    for (const Case &c : cases) {
        auto rows = Shape(chain.Decode(c.frame, LevelsOff({}, false)));
        if (!rows.empty()) rows[0].second = rows[0].second.substr(24);
        EXPECT_EQ(rows, c.rows) << c.name;
        // The same frame again: the same rows, and no second status text.
        rows = Shape(chain.Decode(c.frame, LevelsOff({}, false)));
        EXPECT_EQ(rows.size(), c.rows.size()) << c.name;
    }
    // Progress by one byte a layer still ends after as many layers as the
    // table has entries.
    auto rows = chain.Decode(stepFrame, LevelsOff({}, false));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[9].text, "STEP  at 10");

    std::vector<std::string> expected = {"10 protocol parsers registered"};
    for (const Case &c : cases)
        if (c.named != nullptr) expected.push_back(std::string("Decoder ") + c.named + " makes no progress; its frames end there");
    expected.push_back("Decoder STEP - Test Step makes no progress; its frames end there");
    std::vector<std::string> texts = chain.statusTexts();
    texts.erase(texts.begin(), texts.begin() + 9); // "1 ..." to "9 protocol parsers registered"
    EXPECT_EQ(texts, expected) << "each looping decoder is named once";
}

class RejectEverything : public qmx::ContentFilterHook {
public:
    bool Rejects(const qmx::ParserTable &, int, const uint8_t *, int32_t) const override { return true; }
};

TEST(DecodeChain, LoopsEndWhenNothingIsShownAndForTheFirstShownLayer) {
    Watchdog watchdog(60);
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_loop")});
    const std::vector<uint8_t> frames[] = {Hex("00 05 aa"), Hex("00 06 aa"), Hex("00 08 aa bb")};
    RejectEverything filter;
    for (const auto &frame : frames) {
        int32_t offset = -1, length = -1;
        EXPECT_EQ(chain.table().FirstShownLayer(LevelsOff({1}), frame.data(), static_cast<int32_t>(frame.size()),
                                                &offset, &length),
                  1);
        EXPECT_EQ(offset, frame[1] == 0x08 ? 1 : 2);
        chain.table().SetContentFilter(&filter);
        EXPECT_TRUE(chain.Decode(frame).empty());
        EXPECT_EQ(chain.table().FirstShownLayer({}, frame.data(), static_cast<int32_t>(frame.size()), &offset, &length),
                  0);
        chain.table().SetContentFilter(nullptr);
        EXPECT_TRUE(chain.Decode(frame, LevelsOff({1, 2, 3, 4, 5, 6, 7})).empty());
    }
    EXPECT_EQ(chain.statusTexts().size(), 7u + 3u) << "seven registered, three decoders named once each";
}

TEST(LoadDecoders, EveryAnswerButRejectedCarriesADeclarationUntilTheLast) {
    DecoderChain chain({TestPlugin("tp_status"), TestPlugin("tp_link")});
    ASSERT_EQ(chain.entryCount(), 4);
    const char *names[] = {"ST0 - Test Status 0", "ST6 - Test Status 6", "ST3 - Test Status 3", "LNK - Test Link"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(chain.table().entry(i).name, names[i]);
    OpenPlugin plugin("tp_status", RTLD_NOLOAD);
    ASSERT_TRUE(plugin.loaded());
    EXPECT_EQ(plugin.Count("TestPluginRegistrationCalls"), 3) << "no call after PARSE_LAST";
}

TEST(LoadDecoders, APluginThatNeverSaysLastIsCalledABoundedNumberOfTimes) {
    // Held open here, so its counter survives the table's unloading of a
    // library that registered nothing.
    OpenPlugin plugin("tp_endless", 0);
    ASSERT_TRUE(plugin.loaded());
    DecoderChain chain({TestPlugin("tp_endless"), TestPlugin("tp_link")});
    EXPECT_EQ(chain.entryCount(), 1);
    EXPECT_EQ(plugin.Count("TestPluginRegistrationCalls"), 4 * qmx::kMaxEntries);
}

TEST(LoadDecoders, RegistrationCountsCallsAndReportsStatus) {
    DecoderChain chain({TestPlugin("tp_net")});
    EXPECT_EQ(chain.entryCount(), 2);
    std::vector<std::string> expected = {"1 protocol parsers registered", "2 protocol parsers registered"};
    EXPECT_EQ(chain.statusTexts(), expected);
    OpenPlugin plugin("tp_net", RTLD_NOLOAD);
    ASSERT_TRUE(plugin.loaded());
    EXPECT_EQ(plugin.Count("TestPluginRegistrationCalls"), 2) << "PARSE_MORE then PARSE_LAST, no further call";
}

TEST(LoadDecoders, SkipsAndUnloadsLibrariesThatRegisterNothing) {
    qmx::testing::TemporaryRegistry scratch;
    std::string notAPlugin = scratch.directory() + "/notes.txt";
    std::ofstream(notAPlugin) << "not a library\n";
    std::vector<std::string> plugins = {TestPlugin("tp_noentry"), TestPlugin("tp_missing"),
                                        "/nonexistent/qpdnothing.so", notAPlugin, TestPlugin("tp_link")};
    DecoderChain chain(plugins);
    EXPECT_EQ(chain.entryCount(), 1);
    std::vector<std::string> expected = {"1 protocol parsers registered"};
    EXPECT_EQ(chain.statusTexts(), expected);
    for (const char *unloaded : {"tp_noentry", "tp_missing"})
        EXPECT_EQ(dlopen(TestPlugin(unloaded).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << unloaded;
    void *kept = dlopen(TestPlugin("tp_link").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(kept, nullptr);
    if (kept != nullptr) dlclose(kept);
    EXPECT_EQ(chain.Decode(Hex("00 01"), LevelsOff({}, false)).size(), 1u);
}

TEST(LoadDecoders, TableHoldsAtMostOneHundredEntries) {
    DecoderChain chain({TestPlugin("tp_flood"), TestPlugin("tp_link")});
    EXPECT_EQ(chain.entryCount(), 100);
    ASSERT_EQ(chain.statusTexts().size(), 100u);
    EXPECT_EQ(chain.statusTexts().back(), "100 protocol parsers registered");
    EXPECT_TRUE(chain.Decode(Hex("00 01")).empty()) << "tp_link came after the table was full";
    EXPECT_EQ(dlopen(TestPlugin("tp_link").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(LoadDecoders, MissingParsingDllKey) {
    qmx::testing::TemporaryRegistry registry;
    struct Status : qmx::StatusSink {
        void ShowStatus(const char *text) override { texts.emplace_back(text); }
        std::vector<std::string> texts;
    } status;
    qmx::ParserTable table;
    EXPECT_EQ(table.LoadDecoders("SOFTWARE\\Zephrane\\Apps\\QMX", &status), 0);
    ASSERT_EQ(status.texts.size(), 1u);
    EXPECT_EQ(status.texts[0], "No ParsingDLL entry found in SOFTWARE\\Zephrane\\Apps\\QMX");
    qmx::testing::RecordingSink sink;
    table.DecodeFrame(sink, {}, 1, 0, kFullFrame.data(), 7, 0);
    EXPECT_TRUE(sink.rows.empty());
}

TEST(LoadDecoders, PluginsRegisteredWithZregImport) {
    qmx::testing::TemporaryRegistry registry;
    std::string regFile = registry.directory() + "/plugins.reg";
    std::ofstream(regFile) << qmx::testing::ParsingDllRegText(
        {TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")});
    std::string command = "ZEPHRANE_REGISTRY='" + registry.path() + "' '" ZREG_PATH "' import '" + regFile + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    qmx::ParserTable table;
    EXPECT_EQ(table.LoadDecoders("SOFTWARE\\Zephrane\\Apps\\QMX", nullptr), 4);
    qmx::testing::RecordingSink sink;
    table.DecodeFrame(sink, {}, 1, 0, kFullFrame.data(), 7, 0);
    EXPECT_EQ(sink.rows.size(), 12u);
}

TEST(LoadDecoders, DecoratedRegistrationNameIsLookedUpFirst) {
    static std::vector<std::string> asked;
    static ParseStatus (*const decorated)(ParserRegistration *) = [](ParserRegistration *) -> ParseStatus { return PARSE_LAST; };
    static ParseStatus (*const plain)(ParserRegistration *) = [](ParserRegistration *) -> ParseStatus { return PARSE_MORE; };
    struct Fake {
        static void *Both(void *, const char *name) {
            asked.emplace_back(name);
            return reinterpret_cast<void *>(std::string(name) == QMX_REGISTER_DECORATED ? decorated : plain);
        }
        static void *PlainOnly(void *, const char *name) {
            asked.emplace_back(name);
            return std::string(name) == QMX_REGISTER_PLAIN ? reinterpret_cast<void *>(plain) : nullptr;
        }
        static void *Neither(void *, const char *) { return nullptr; }
    };
    EXPECT_EQ(qmx::FindRegisterEntry(nullptr, Fake::Both), decorated);
    EXPECT_EQ(asked, std::vector<std::string>{"_QMXParseRegister@4"});
    asked.clear();
    EXPECT_EQ(qmx::FindRegisterEntry(nullptr, Fake::PlainOnly), plain);
    EXPECT_EQ(asked, (std::vector<std::string>{"_QMXParseRegister@4", "QMXParseRegister"}));
    EXPECT_EQ(qmx::FindRegisterEntry(nullptr, Fake::Neither), nullptr);
}

TEST(DecodeChain, OneWalkAtATime) {
    DecoderChain chain({TestPlugin("tp_link"), TestPlugin("tp_net")});
    const std::vector<uint8_t> frame = Hex("00 01 07 04 aa"); // LNK -> NET -> ALT
    auto worker = [&] {
        for (int i = 0; i < 3000; ++i) {
            struct Counting : qmx::RowSink {
                qmx::RowHandle InsertRow(qmx::RowHandle, const char *, int, int32_t) override { return ++n; }
                qmx::RowHandle n = 0;
            } sink;
            if (i % 3 == 0) {
                int32_t offset, length;
                chain.table().FirstShownLayer({}, frame.data(), 5, &offset, &length);
                continue;
            }
            chain.table().DecodeFrame(sink, {}, 1, 0, frame.data(), static_cast<int32_t>(frame.size()), 0);
            ASSERT_EQ(sink.n, 7u); // LNK + 2 lines, NET + 2 lines, ALT
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    OpenPlugin plugin("tp_net", RTLD_NOLOAD);
    ASSERT_TRUE(plugin.loaded());
    EXPECT_EQ(plugin.Count("TestPluginOverlaps"), 0);
}

TEST(PackItemData, PacksAndClamps) {
    struct Case {
        int32_t offset, length;
        uint32_t packed;
    } cases[] = {
        {0, 0, 0x80000000u},     {14, 20, 0x8014000Eu},   {65535, 32767, 0xFFFFFFFFu},
        {65536, 32768, 0xFFFFFFFFu}, {-1, -1, 0x80000000u}, {1000000, 5, 0x8005FFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(static_cast<uint32_t>(qmx::PackItemData(c.offset, c.length)), c.packed)
            << c.offset << "," << c.length;
}

} // namespace
