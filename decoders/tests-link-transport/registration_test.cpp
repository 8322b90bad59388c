// registration_test.cpp - what each plug-in declares on successive
// registration calls, byte for byte, and its exported entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_entries.h"

namespace {

struct Declared {
    const char *name;
    uint32_t level;
    std::vector<uint8_t> key;
    std::string keySpace;
    uint32_t maxDetailLines;
    const char *tag; // names the entries: QmxParseSummary<tag>, QmxParseDetails<tag>
};

struct RegistrationCase {
    const char *plugin;
    std::vector<Declared> declarations; // in registration order
};

const RegistrationCase kCases[] = {
    {"qpdetnt", {{"Ethernet - Ethernet Protocol", 1, {}, "", 0, "Ethernet"}}},
    {"qpdarp",
     {{"ARP - Address Resolution Protocol", 3, {0x08, 0x06}, "Ethernet", 9, "ARP"},
      {"RARP - Reverse Address Resolution Protocol", 3, {0x80, 0x35}, "Ethernet", 9, "RARP"}}},
    {"qpdip",
     {{"IP - Internet Protocol", 3, {0x08, 0x00}, "Ethernet", 12, "IP"},
      {"IP - Internet Protocol", 3, {0x01}, "IP Protocol", 2, "ICMP"}}},
    {"qpdtcp", {{"TCP - Transmission Control Protocol", 4, {0x06}, "IP Protocol", 9, "TCP"}}},
    {"qpdudp", {{"UDP - User Datagram Protocol", 4, {0x11}, "IP Protocol", 4, "UDP"}}},
};

// The record as the host must receive it: every unlisted byte 0.
ParserRegistration Expected(const qmx::testing::PluginInstance &plugin, const Declared &d) {
    ParserRegistration r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.name, d.name, sizeof r.name - 1);
    r.level = d.level;
    if (!d.key.empty()) std::memcpy(r.key, d.key.data(), d.key.size());
    r.keyLength = static_cast<uint32_t>(d.key.size());
    std::memcpy(r.keySpace, d.keySpace.data(), d.keySpace.size());
    r.keySpaceLength = static_cast<uint32_t>(d.keySpace.size());
    r.maxDetailLines = d.maxDetailLines;
    r.parseSummary = plugin.summary(d.tag);
    r.parseDetails = plugin.details(d.tag);
    return r;
}

void ExpectSameRecord(const ParserRegistration &got, const ParserRegistration &want, const std::string &where) {
    EXPECT_STREQ(got.name, want.name) << where;
    EXPECT_EQ(got.level, want.level) << where;
    EXPECT_EQ(lt::KeyHex(got.key, static_cast<int32_t>(got.keyLength)),
              lt::KeyHex(want.key, static_cast<int32_t>(want.keyLength)))
        << where;
    EXPECT_EQ(std::string(got.keySpace, std::min<size_t>(got.keySpaceLength, sizeof got.keySpace)),
              std::string(want.keySpace, want.keySpaceLength))
        << where;
    EXPECT_EQ(got.maxDetailLines, want.maxDetailLines) << where;
    EXPECT_EQ(got.parseSummary, want.parseSummary) << where;
    EXPECT_EQ(got.parseDetails, want.parseDetails) << where;
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << where << ": a field that must be 0 is set";
}

} // namespace

// Several decoders: PARSE_MORE, ..., PARSE_LAST, then PARSE_REJECTED with
// the record left alone. One decoder: PARSE_LAST with it on every call.
TEST(LinkTransportRegistration, EachPluginDeclaresItsDecodersInOrderThenStops) {
    for (const RegistrationCase &c : kCases) {
        // A private instance: its registration counter starts at 0.
        const qmx::testing::PluginInstance plugin(lt::PluginFile(c.plugin));
        ASSERT_TRUE(plugin.loaded()) << plugin.error();
        QmxParseRegisterFn registerEntry = plugin.registration();
        ASSERT_NE(registerEntry, nullptr) << c.plugin;
        const bool single = c.declarations.size() == 1;
        const size_t calls = c.declarations.size() + 2;
        for (size_t call = 0; call < calls; ++call) {
            std::string where = std::string(c.plugin) + " call " + std::to_string(call);
            ParserRegistration got;
            std::memset(&got, 0xCC, sizeof got); // the host's record holds anything on entry
            ParseStatus status = registerEntry(&got);
            if (single || call < c.declarations.size()) {
                const Declared &d = c.declarations[single ? 0 : call];
                bool last = single || call + 1 == c.declarations.size();
                EXPECT_EQ(status, last ? PARSE_LAST : PARSE_MORE) << where;
                ExpectSameRecord(got, Expected(plugin, d), where);
            } else {
                EXPECT_EQ(status, PARSE_REJECTED) << where;
                ParserRegistration untouched;
                std::memset(&untouched, 0xCC, sizeof untouched);
                EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0) << where << ": record written";
            }
        }
    }
}

// The host finds the registration entry by its plain name; the summary and
// details entries are exported under theirs.
TEST(LinkTransportRegistration, EntriesAreExportedWithCLinkageUnderPlainNames) {
    for (const RegistrationCase &c : kCases) {
        const qmx::testing::PluginInstance &plugin = lt::Plugin(c.plugin);
        EXPECT_NE(plugin.symbol(QMX_REGISTER_PLAIN), nullptr) << c.plugin;
        for (const Declared &d : c.declarations) {
            EXPECT_NE(plugin.summary(d.tag), nullptr) << c.plugin << " " << d.tag;
            EXPECT_NE(plugin.details(d.tag), nullptr) << c.plugin << " " << d.tag;
        }
    }
}

// A details call offered fewer lines than the decoder's need fills nothing
// and names the need; offered the need or more it never fills more.
TEST(LinkTransportRegistration, DetailsNeedTheirDeclaredLinesAndNeverFillMore) {
    const auto frame = lt::ExactFrame(std::vector<uint8_t>(80, 0x45));
    for (const lt::DecoderInfo &d : lt::kDecoders) {
        std::string where = std::string(d.plugin) + " " + d.tag;
        lt::Decoder entries = lt::FindDecoder(d.plugin, d.tag);
        if (d.need > 0) {
            lt::LinePool pool;
            int32_t count = d.need - 1;
            EXPECT_EQ(entries.details(frame.data(), frame.size(), 14, pool.lines(), &count), PARSE_NEED_LINES)
                << where;
            EXPECT_EQ(count, d.need) << where;
            for (size_t i = 0; i < QMX_DETAIL_CAPACITY; ++i) ASSERT_TRUE(pool.untouched(i)) << where << " line " << i;
        }
        for (int32_t offered : {d.need, int32_t{QMX_DETAIL_CAPACITY}}) {
            lt::LinePool pool;
            int32_t count = offered;
            EXPECT_EQ(entries.details(frame.data(), frame.size(), 14, pool.lines(), &count), PARSE_OK) << where;
            EXPECT_GE(count, 0) << where;
            EXPECT_LE(count, d.need) << where;
            for (size_t i = static_cast<size_t>(d.need); i < QMX_DETAIL_CAPACITY; ++i)
                ASSERT_TRUE(pool.untouched(i)) << where << " wrote line " << i;
        }
    }
}
