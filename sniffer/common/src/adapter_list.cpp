// adapter_list.cpp - kernel interfaces through the socket ioctls, replay
// adapters through the registry.
#include "sniffer/adapter_list.h"

// net/if.h before the kernel's headers, which then leave its definitions alone.
#include <net/if.h>
#include <linux/ethtool.h>
#include <linux/if_arp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "sniffer_protocol.h"
#include "zephrane/registry.h"
#include "zephrane/unique_fd.h"

namespace sniffer {

using zephrane::UniqueFd;

namespace {

namespace reg = zephrane::registry;

struct InterfaceFacts {
    uint16_t hardwareType = 0; // ARPHRD_*
    std::array<uint8_t, 6> address{};
    std::string driver;
};

std::optional<InterfaceFacts> QueryInterface(int sock, std::string_view name) {
    if (name.empty() || name.size() >= IFNAMSIZ) return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, name.data(), name.size());
    if (::ioctl(sock, SIOCGIFHWADDR, &request) != 0) return std::nullopt;
    InterfaceFacts facts;
    facts.hardwareType = request.ifr_hwaddr.sa_family;
    std::memcpy(facts.address.data(), request.ifr_hwaddr.sa_data, facts.address.size());

    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    request.ifr_data = reinterpret_cast<char *>(&info);
    if (::ioctl(sock, SIOCETHTOOL, &request) == 0) {
        info.driver[sizeof info.driver - 1] = '\0';
        facts.driver = info.driver;
    }
    return facts;
}

std::string DescribeInterface(const InterfaceFacts &facts) {
    if (facts.hardwareType == ARPHRD_LOOPBACK) return "Loopback";
    char text[64];
    const auto &a = facts.address;
    if (facts.driver.empty()) {
        std::snprintf(text, sizeof text, "Ethernet %02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2],
                      a[3], a[4], a[5]);
    } else {
        std::snprintf(text, sizeof text, "Ethernet (%.24s) %02X:%02X:%02X:%02X:%02X:%02X",
                      facts.driver.c_str(), a[0], a[1], a[2], a[3], a[4], a[5]);
    }
    return text;
}

bool CarriesEthernetFrames(const InterfaceFacts &facts) {
    return facts.hardwareType == ARPHRD_ETHER || facts.hardwareType == ARPHRD_LOOPBACK;
}

UniqueFd QuerySocket() { return UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)); }

bool IsKernelEthernetInterface(int sock, std::string_view name) {
    auto facts = QueryInterface(sock, name);
    return facts && CarriesEthernetFrames(*facts);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string FileName(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<AdapterInfo> KernelAdapters() {
    std::vector<AdapterInfo> adapters;
    UniqueFd sock = QuerySocket();
    if (!sock) return adapters;
    struct if_nameindex *names = ::if_nameindex();
    if (names == nullptr) return adapters;
    for (struct if_nameindex *n = names; n->if_index != 0 && n->if_name != nullptr; ++n) {
        auto facts = QueryInterface(sock.get(), n->if_name);
        if (!facts || !CarriesEthernetFrames(*facts)) continue;
        adapters.push_back({n->if_name, DescribeInterface(*facts)});
    }
    ::if_freenameindex(names);
    return adapters;
}

std::vector<ReplayAdapter> ReplayAdapters() {
    std::vector<ReplayAdapter> adapters;
    reg::Key key;
    if (reg::OpenKey(kReplayKey, key) != reg::REG_OK) return adapters;
    std::vector<std::string> names;
    if (reg::ListValues(key, names) != reg::REG_OK) return adapters;
    for (const std::string &name : names) {
        if (name.empty() || name.size() >= kAdapterNameField) continue;
        reg::Value value;
        if (reg::ReadValue(key, name, value) != reg::REG_OK) continue;
        if (value.type != reg::ValueType::String || value.text.empty()) continue;
        adapters.push_back({name, value.text});
    }
    return adapters;
}

bool ReplayFast() {
    reg::Key key;
    if (reg::OpenKey(kReplayKey, key) != reg::REG_OK) return false;
    reg::Value value;
    if (reg::ReadValue(key, kFastValue, value) != reg::REG_OK) return false;
    return value.type == reg::ValueType::Dword && value.dword == 1;
}

std::vector<AdapterInfo> ListAdapters() {
    std::vector<AdapterInfo> adapters = KernelAdapters();
    std::vector<ReplayAdapter> replays = ReplayAdapters();
    if (replays.empty()) return adapters;
    const char *pace = ReplayFast() ? "Replay (fast)" : "Replay";
    UniqueFd sock = QuerySocket();
    for (const ReplayAdapter &replay : replays) {
        if (sock && IsKernelEthernetInterface(sock.get(), replay.name)) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%s of %s", pace, FileName(replay.path).c_str());
        adapters.push_back({replay.name, text});
    }
    return adapters;
}

std::optional<ReplayAdapter> FindReplayAdapter(std::string_view name) {
    if (IsCaptureInterface(name)) return std::nullopt;
    for (ReplayAdapter &replay : ReplayAdapters()) {
        // Registry names compare without regard to case.
        if (EqualIgnoringCase(replay.name, name)) return std::move(replay);
    }
    return std::nullopt;
}

bool IsCaptureInterface(std::string_view name) {
    UniqueFd sock = QuerySocket();
    return sock && IsKernelEthernetInterface(sock.get(), name);
}

std::optional<std::array<uint8_t, 6>> InterfaceHardwareAddress(std::string_view name) {
    UniqueFd sock = QuerySocket();
    if (!sock) return std::nullopt;
    auto facts = QueryInterface(sock.get(), name);
    if (!facts) return std::nullopt;
    return facts->address;
}

} // namespace sniffer
