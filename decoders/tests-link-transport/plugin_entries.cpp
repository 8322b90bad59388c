// plugin_entries.cpp - the plug-in files, instances and line pools of the
// link, network and transport tests.
#include "plugin_entries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace lt {

const std::array<DecoderInfo, 7> kDecoders = {{
    {"qpdetnt", "Ethernet", 0},
    {"qpdarp", "ARP", 9},
    {"qpdarp", "RARP", 9},
    {"qpdip", "IP", 12},
    {"qpdip", "ICMP", 2},
    {"qpdtcp", "TCP", 9},
    {"qpdudp", "UDP", 4},
}};

std::string PluginFile(std::string_view plugin) {
    static const std::map<std::string, std::string, std::less<>> files = {
        {"qpdetnt", QPDETNT_PATH}, {"qpdarp", QPDARP_PATH}, {"qpdip", QPDIP_PATH},
        {"qpdtcp", QPDTCP_PATH},   {"qpdudp", QPDUDP_PATH}, {"lt_port_probe", LT_PORT_PROBE_PATH},
    };
    auto it = files.find(plugin);
    return it != files.end() ? it->second : std::string(plugin);
}

const qmx::testing::PluginInstance &Plugin(std::string_view plugin) {
    static std::map<std::string, std::unique_ptr<qmx::testing::PluginInstance>, std::less<>> instances;
    auto it = instances.find(plugin);
    if (it == instances.end()) {
        auto instance = std::make_unique<qmx::testing::PluginInstance>(PluginFile(plugin));
        if (!instance->loaded()) ADD_FAILURE() << "cannot load " << PluginFile(plugin) << ": " << instance->error();
        it = instances.emplace(std::string(plugin), std::move(instance)).first;
    }
    return *it->second;
}

Decoder FindDecoder(std::string_view plugin, std::string_view tag) {
    const qmx::testing::PluginInstance &instance = Plugin(plugin);
    Decoder d{instance.summary(tag), instance.details(tag)};
    if (d.summary == nullptr || d.details == nullptr) ADD_FAILURE() << plugin << " lacks the entries of " << tag;
    return d;
}

constexpr unsigned char kMarker = 0xA5;

LinePool::LinePool() {
    std::memset(records_.data(), kMarker, sizeof records_);
    for (size_t i = 0; i < records_.size(); ++i) pointers_[i] = &records_[i];
}

bool LinePool::untouched(size_t i) const {
    const auto *bytes = reinterpret_cast<const unsigned char *>(&records_[i]);
    for (size_t k = 0; k < sizeof(DetailLine); ++k)
        if (bytes[k] != kMarker) return false;
    return true;
}

std::vector<Line> LinePool::take(int32_t count) const {
    std::vector<Line> out;
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(records_.size()); ++i) {
        const DetailLine &r = records_[static_cast<size_t>(i)];
        out.push_back({r.offset, r.length, std::string(r.text, strnlen(r.text, sizeof r.text))});
    }
    return out;
}

ExactFrame::ExactFrame(std::span<const uint8_t> bytes)
    : bytes_(std::make_unique<uint8_t[]>(bytes.size())), size_(static_cast<int32_t>(bytes.size())) {
    if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
}

std::string KeyHex(const uint8_t *key, int32_t length) {
    std::string text;
    char byte[3];
    for (int32_t i = 0; i < length && i < QMX_KEY_SIZE; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", key[i]);
        text += byte;
    }
    return text;
}

} // namespace lt
