// adapter_list.h - the adapters a capture service offers: the kernel's
// network interfaces that carry Ethernet frames, and the replay adapters of
// the registry, each of which plays a capture file.
//
// The library lists them without a connection to the service and the service
// resolves a bind's name with the same rules, so both read them here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sniffer {

// The registry key of the service's settings and of its replay adapters.
inline constexpr const char *kSnifferKey = "SOFTWARE\\Zephrane\\Sniffer";
inline constexpr const char *kReplayKey = "SOFTWARE\\Zephrane\\Sniffer\\Replay";
inline constexpr const char *kFastValue = "Fast";

struct AdapterInfo {
    std::string name;
    std::string description; // readable: kind, driver, hardware address
};

struct ReplayAdapter {
    std::string name;
    std::string path; // the capture file it plays
};

// Kernel interfaces with Ethernet framing (Ethernet and loopback), in the
// order of their interface index.
std::vector<AdapterInfo> KernelAdapters();

// The string values of the replay key: each is one adapter, named by the
// value's name, playing the file its text names. Names a bind could not
// carry (32 characters or more) are left out.
std::vector<ReplayAdapter> ReplayAdapters();

// True when the replay key's 32-bit value Fast is 1: replay then goes as
// fast as the reader drains the ring, and nothing is dropped.
bool ReplayFast();

// Every adapter, kernel interfaces first. A replay adapter that has a kernel
// interface's name is left out: the interface wins.
std::vector<AdapterInfo> ListAdapters();

// The replay adapter a bind of `name` plays, or none when the name is a
// kernel interface or no replay adapter.
std::optional<ReplayAdapter> FindReplayAdapter(std::string_view name);

// True when the name is a kernel interface that carries Ethernet frames.
bool IsCaptureInterface(std::string_view name);

// The hardware address of a kernel interface, when it has one.
std::optional<std::array<uint8_t, 6>> InterfaceHardwareAddress(std::string_view name);

} // namespace sniffer
