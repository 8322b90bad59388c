// filter_settings_test.cpp - the Filter Settings dialog's logic: opening
// texts, lists, and the OK steps with a fake capture driver and with real
// decoders behind the content filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "chain_fixture.h"
#include "filter_settings.h"

namespace qmx {
namespace {

// A capture driver that records every request and refuses the kinds told.
struct FakeDriver {
    struct Request {
        int handle;
        int kind;
        std::vector<uint8_t> value;
    };
    std::vector<Request> requests;
    std::vector<int> refused;

    static FakeDriver *current;
    static int Send(int handle, int kind, const void *value) {
        const auto *bytes = static_cast<const uint8_t *>(value);
        current->requests.push_back({handle, kind, std::vector<uint8_t>(bytes, bytes + (kind <= 2 ? 6 : 4))});
        return std::count(current->refused.begin(), current->refused.end(), kind) > 0 ? 0 : 1;
    }
};
FakeDriver *FakeDriver::current = nullptr;

class FilterDialogOk : public ::testing::Test {
protected:
    void SetUp() override {
        FakeDriver::current = &driver_;
        settings_.handle = 1;
    }
    FilterApplyResult Ok(const FilterDialogTexts &texts) {
        return ApplyFilterDialog(settings_, texts, &FakeDriver::Send, &lock_);
    }
    FakeDriver driver_;
    FilterSettings settings_{};
    std::mutex lock_;
};

TEST_F(FilterDialogOk, MacTextsSendOnlyAChangedAddress) {
    struct Case {
        const char *text;
        int sent;
        std::array<uint8_t, 6> stored;
    } cases[] = {
        {"00:A0:24:12:34:56", 1, {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56}},
        {"00:A0:24:12:34:56", 0, {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56}}, // unchanged
        {"00-A0-24-12-34-56", 0, {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56}}, // dashes ignored
        {"0:A0:24:12:34:56", 0, {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56}},  // 16 characters ignored
        {"", 1, {}},                                                     // emptied: zero sent
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        driver_.requests.clear();
        FilterDialogTexts texts;
        texts.macA = c.text;
        EXPECT_EQ(Ok(texts).close, 1);
        ASSERT_EQ(driver_.requests.size(), static_cast<size_t>(c.sent));
        if (c.sent == 1) {
            EXPECT_EQ(driver_.requests[0].kind, 1);
            EXPECT_EQ(driver_.requests[0].handle, 1);
            EXPECT_TRUE(std::equal(c.stored.begin(), c.stored.end(), driver_.requests[0].value.begin()));
        }
        EXPECT_EQ(0, std::memcmp(settings_.macA, c.stored.data(), 6));
    }
}

TEST_F(FilterDialogOk, IpTextsStoreNetworkOrderAndShowAgain) {
    FilterDialogTexts texts;
    texts.ipA = "192.168.001.010";
    EXPECT_EQ(Ok(texts).requestsSent, 1);
    EXPECT_EQ(driver_.requests[0].kind, 3);
    EXPECT_EQ(driver_.requests[0].value, (std::vector<uint8_t>{192, 168, 1, 10}));
    const uint8_t expected[4] = {192, 168, 1, 10};
    EXPECT_EQ(0, std::memcmp(settings_.ipA, expected, 4));
    EXPECT_EQ(OpeningTexts(settings_).ipA, "192.168.001.010");

    // 0.0.0.0 is ignored; an emptied field sends the zero address.
    driver_.requests.clear();
    texts.ipA = "0.0.0.0";
    EXPECT_EQ(Ok(texts).requestsSent, 0);
    EXPECT_EQ(0, std::memcmp(settings_.ipA, expected, 4));
    texts.ipA = "";
    EXPECT_EQ(Ok(texts).requestsSent, 1);
    EXPECT_EQ(driver_.requests[0].value, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(OpeningTexts(settings_).ipA, "");
}

TEST_F(FilterDialogOk, RequestsGoInTheFormsOrder) {
    FilterDialogTexts texts{"02:00:00:00:00:01", "02:00:00:00:00:02", "10.0.0.1", "10.0.0.2", "", "", -1, ""};
    const FilterApplyResult result = Ok(texts);
    EXPECT_EQ(result.requestsSent, 4);
    EXPECT_EQ(result.close, 1);
    std::vector<int> kinds;
    for (const auto &r : driver_.requests) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(FilterDialogOk, RefusedRequestClearsItsItemAndKeepsTheDialogOpen) {
    struct Case {
        const char *name;
        std::vector<int> refused;
        int close;
    } cases[] = {
        {"none refused", {}, 1},
        {"the last refused", {4}, 0},
        // An earlier refusal is not hidden by a later success.
        {"an earlier one refused", {1}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings_ = FilterSettings{};
        driver_ = FakeDriver{};
        driver_.refused = c.refused;
        FilterDialogTexts texts;
        texts.macA = "02:00:00:00:00:01";
        texts.ipB = "10.0.0.2";
        EXPECT_EQ(Ok(texts).close, c.close);
        const bool macKept = std::count(c.refused.begin(), c.refused.end(), 1) == 0;
        const bool ipKept = std::count(c.refused.begin(), c.refused.end(), 4) == 0;
        EXPECT_EQ(settings_.macA[5] == 1, macKept);
        EXPECT_EQ(settings_.ipB[3] == 2, ipKept);
        // The next OK with the same texts sends the cleared item again.
        driver_.requests.clear();
        driver_.refused.clear();
        EXPECT_EQ(Ok(texts).requestsSent, static_cast<int>(c.refused.size()));
    }
}

TEST_F(FilterDialogOk, NoDriverConnection) {
    // pktlink's answer without a connection is 0 for every item.
    auto refuseAll = [](int, int, const void *) { return 0; };
    FilterDialogTexts texts;
    texts.ipA = "10.1.2.3";
    const FilterApplyResult result = ApplyFilterDialog(settings_, texts, refuseAll, nullptr);
    EXPECT_EQ(result.close, 0);
    EXPECT_EQ(OpeningTexts(settings_).ipA, "");
}

TEST_F(FilterDialogOk, ContentFilterFields) {
    const char *kTcp = "TCP - Transmission Control Protocol";
    FilterDialogTexts texts;
    texts.protocol = kTcp;
    texts.value = "80";
    texts.typeIndex = kFilterWord;
    texts.offset = "2";
    Ok(texts);
    EXPECT_STREQ(settings_.protocol, kTcp);
    EXPECT_STREQ(settings_.value, "80");
    EXPECT_EQ(settings_.valueType, kFilterWord);
    EXPECT_EQ(settings_.offset, 2u);
    FilterDialogTexts shown = OpeningTexts(settings_);
    EXPECT_EQ(shown.protocol, kTcp);
    EXPECT_EQ(shown.value, "80");
    EXPECT_EQ(shown.typeIndex, kFilterWord);
    EXPECT_EQ(shown.offset, "2");

    struct Case {
        const char *offset;
        uint32_t stored;
    } offsets[] = {{"0", 0}, {"4294967295", 0xFFFFFFFFu}, {"4294967296", 0}, {"-3", 0}, {"12x", 0}, {"", 0}};
    for (const Case &c : offsets) {
        SCOPED_TRACE(c.offset);
        texts.offset = c.offset;
        Ok(texts);
        EXPECT_EQ(settings_.offset, c.stored);
    }

    // A value with no type chosen, and an emptied value and protocol.
    texts.typeIndex = kFilterNoType;
    Ok(texts);
    EXPECT_EQ(settings_.valueType, kFilterNoType);
    EXPECT_EQ(OpeningTexts(settings_).typeIndex, kFilterNoType);
    texts.value = "";
    Ok(texts);
    shown = OpeningTexts(settings_);
    EXPECT_EQ(shown.protocol, kTcp);
    EXPECT_EQ(shown.value, "");
    EXPECT_EQ(shown.offset, "");
    texts.protocol = "";
    Ok(texts);
    EXPECT_EQ(OpeningTexts(settings_).protocol, "");
    EXPECT_TRUE(driver_.requests.empty());
}

TEST(FilterDialogOpen, AddressesEmptyWhenZero) {
    FilterSettings settings{};
    FilterDialogTexts texts = OpeningTexts(settings);
    EXPECT_EQ(texts.macA + texts.macB + texts.ipA + texts.ipB + texts.protocol + texts.value + texts.offset, "");
    EXPECT_EQ(texts.typeIndex, kFilterNoType);
    const uint8_t mac[6] = {0x00, 0xa0, 0x24, 0x12, 0x34, 0x56};
    std::memcpy(settings.macB, mac, 6);
    settings.ipB[0] = 7;
    // A value without a protocol is not shown.
    std::strcpy(settings.value, "80");
    texts = OpeningTexts(settings);
    EXPECT_EQ(texts.macB, "00:A0:24:12:34:56");
    EXPECT_EQ(texts.ipB, "007.000.000.000");
    EXPECT_EQ(texts.value, "");
}

TEST(FilterDialogLists, ProtocolsOnceAndSortedTypesInOrder) {
    EXPECT_EQ(ProtocolChoices({"UDP", "IP", "TCP", "IP", "ARP"}), (std::vector<std::string>{"ARP", "IP", "TCP", "UDP"}));
    EXPECT_EQ(ValueTypeChoices(), (std::vector<std::string>{"BYTE", "WORD", "DWORD", "STRING"}));

    // The shipped decoders: the two builds of the DHCP source register the
    // same names, which the list holds once.
    testing::DecoderChain chain({"qpdetnt", "qpdip", "qpdudp", "qpddhcp", "qpdbtp"});
    std::vector<std::string> all;
    char name[QMX_NAME_SIZE];
    for (int i = 0; chain.table().EntryName(i, name, sizeof name) == 1; ++i) all.emplace_back(name);
    const std::vector<std::string> choices = ProtocolChoices(chain.table());
    EXPECT_TRUE(std::is_sorted(choices.begin(), choices.end()));
    EXPECT_EQ(std::adjacent_find(choices.begin(), choices.end()), choices.end());
    for (const std::string &n : all) EXPECT_NE(std::find(choices.begin(), choices.end(), n), choices.end()) << n;
}

// The content filter as the dialog sets it, over the real decoders.
TEST(FilterDialogContent, ShowsOnlyTheChosenProtocolsMatchingLayers) {
    testing::DecoderChain chain({"qpdetnt", "qpdip", "qpdtcp", "qpdhttp"});
    FilterSettings settings{};
    ContentFilter filter(settings);
    chain.table().SetContentFilter(&filter);
    // Ethernet, IP (20 bytes), TCP from 1025 to the port given, then text.
    auto frame = [](uint16_t port, const std::string &payload) {
        std::vector<uint8_t> f = testing::Hex(
            "02 00 00 00 00 02 02 00 00 00 00 00 08 00"
            "45 00 00 00 00 01 00 00 40 06 00 00 0a 00 00 01 0a 00 00 02"
            "04 01 00 00 00 00 00 01 00 00 00 00 50 18 20 00 00 00 00 00");
        f[36] = static_cast<uint8_t>(port >> 8);
        f[37] = static_cast<uint8_t>(port);
        f.insert(f.end(), payload.begin(), payload.end());
        const size_t ipLength = f.size() - 14;
        f[16] = static_cast<uint8_t>(ipLength >> 8);
        f[17] = static_cast<uint8_t>(ipLength);
        return f;
    };
    const auto web = frame(80, "GET /index.html HTTP/1.0\r\n\r\n");
    const auto post = frame(80, "POST /form HTTP/1.0\r\n\r\n");
    const auto mail = frame(25, "HELO host\r\n");
    ViewSwitches noDetails;
    noDetails.showDetails = false;
    auto okWith = [&](const char *protocol, const char *value, int type, const char *offset) {
        ApplyFilterDialog(settings, {"", "", "", "", protocol, value, type, offset},
                          [](int, int, const void *) { return 1; }, &chain.table().lock());
    };

    okWith("TCP - Transmission Control Protocol", "80", kFilterWord, "2");
    const auto webRows = chain.Decode(web, noDetails);
    ASSERT_EQ(webRows.size(), 1u);
    EXPECT_EQ(webRows[0].depth, 0);
    EXPECT_NE(webRows[0].text.find("TCP  "), std::string::npos) << webRows[0].text;
    EXPECT_TRUE(chain.Decode(mail, noDetails).empty());

    okWith("HTTP - HyperText Transfer Protocol", "GET", kFilterString, "0");
    const auto getRows = chain.Decode(web, noDetails);
    ASSERT_EQ(getRows.size(), 1u);
    EXPECT_NE(getRows[0].text.find("HTTP  GET"), std::string::npos) << getRows[0].text;
    EXPECT_TRUE(chain.Decode(post, noDetails).empty());

    // DWORD 2048 at offset 10 of Ethernet: the bytes 00 00 08 00 (type 0800).
    okWith("Ethernet - Ethernet Protocol", "2048", kFilterDword, "10");
    EXPECT_EQ(chain.Decode(mail, noDetails).size(), 1u);
    okWith("Ethernet - Ethernet Protocol", "2054", kFilterDword, "10");
    EXPECT_TRUE(chain.Decode(mail, noDetails).empty());

    // A value with no type: the protocol alone decides.
    okWith("TCP - Transmission Control Protocol", "9999", kFilterNoType, "2");
    EXPECT_EQ(chain.Decode(mail, noDetails).size(), 1u);
    chain.table().SetContentFilter(nullptr);
}

} // namespace
} // namespace qmx
