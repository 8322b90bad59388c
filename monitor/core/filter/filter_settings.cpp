// filter_settings.cpp - the Filter Settings dialog's opening texts, lists
// and OK steps.
#include "filter_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


namespace qmx {

namespace {

// Filter kinds of the capture driver's address filter.
constexpr int kFilterMacA = 1;
constexpr int kFilterMacB = 2;
constexpr int kFilterIpA = 3;
constexpr int kFilterIpB = 4;

bool AllZero(const uint8_t *bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

std::string MacText(const uint8_t mac[6]) {
    if (AllZero(mac, 6)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

std::string IpText(const uint8_t ip[4]) {
    if (AllZero(ip, 4)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", ip[0], ip[1], ip[2], ip[3]);
    return text;
}

// The dialog's fields are read with a fixed capacity: longer texts are cut.
std::string Cut(const std::string &text, size_t capacity) { return text.substr(0, capacity - 1); }

// The Offset field as an unsigned decimal number; 0 when it is not one.
uint32_t OffsetValue(const std::string &text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return 0;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

FilterDialogTexts OpeningTexts(const FilterSettings &settings) {
    FilterDialogTexts texts;
    texts.macA = MacText(settings.macA);
    texts.macB = MacText(settings.macB);
    texts.ipA = IpText(settings.ipA);
    texts.ipB = IpText(settings.ipB);
    const std::string protocol(settings.protocol, strnlen(settings.protocol, sizeof settings.protocol));
    if (protocol.empty()) return texts;
    texts.protocol = protocol;
    const std::string value(settings.value, strnlen(settings.value, sizeof settings.value));
    if (value.empty()) return texts;
    texts.value = value;
    texts.typeIndex = settings.valueType >= kFilterByte && settings.valueType <= kFilterString ? settings.valueType
                                                                                                : kFilterNoType;
    texts.offset = std::to_string(settings.offset);
    return texts;
}

std::vector<std::string> ProtocolChoices(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> ProtocolChoices(const ParserTable &table) {
    std::vector<std::string> names;
    char name[QMX_NAME_SIZE];
    for (int i = 0; table.EntryName(i, name, sizeof name) == 1; ++i) names.emplace_back(name);
    return ProtocolChoices(std::move(names));
}

const std::vector<std::string> &ValueTypeChoices() {
    static const std::vector<std::string> kTypes{"BYTE", "WORD", "DWORD", "STRING"};
    return kTypes;
}

FilterApplyResult ApplyFilterDialog(FilterSettings &settings, const FilterDialogTexts &texts, FilterSender send,
                                    std::mutex *contentLock) {
    FilterApplyResult result;
    auto sendItem = [&](int kind, uint8_t *item, size_t size) {
        ++result.requestsSent;
        if (send(settings.handle, kind, item) == 1) return;
        ++result.requestsFailed;
        std::memset(item, 0, size);
    };
    // The address fields hold at most 31 characters.
    if (ParseMacText(Cut(texts.macA, 32).c_str(), settings.macA) == 1) sendItem(kFilterMacA, settings.macA, 6);
    if (ParseMacText(Cut(texts.macB, 32).c_str(), settings.macB) == 1) sendItem(kFilterMacB, settings.macB, 6);
    if (ParseIpField(Cut(texts.ipA, 32).c_str(), settings.ipA) == 1) sendItem(kFilterIpA, settings.ipA, 4);
    if (ParseIpField(Cut(texts.ipB, 32).c_str(), settings.ipB) == 1) sendItem(kFilterIpB, settings.ipB, 4);

    const std::string protocol = Cut(texts.protocol, sizeof settings.protocol);
    const std::string value = Cut(texts.value, sizeof settings.value);
    std::unique_lock<std::mutex> lock;
    if (contentLock != nullptr) lock = std::unique_lock<std::mutex>(*contentLock);
    StoreContentFilter(settings, protocol, value, texts.typeIndex, OffsetValue(texts.offset));
    if (lock.owns_lock()) lock.unlock();

    // Any refused item keeps the dialog open, not only the last one sent:
    // the user must learn that an earlier item was not set.
    result.close = result.requestsFailed == 0 ? 1 : 0;
    return result;
}

} // namespace qmx
