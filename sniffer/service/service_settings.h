// service_settings.h - what a capture service is told when it starts: its
// driver name, the size of the frame ring it gives each bind, and where to
// report that it is ready. The command line wins over the registry value
// RingSize of SOFTWARE\Zephrane\Sniffer, which wins over the default.
#pragma once

#include <cstdint>
#include <string>

namespace sniffer {

struct ServiceSettings {
    std::string name = "Sniffer";
    // Room for a burst of about 100,000 small frames, or 10,000 full ones.
    uint32_t ringSize = 16u << 20;
    // A pipe to write one byte to once the socket listens; -1 for none.
    int readyFd = -1;
    // Serves replay adapters only: the copy of the service that anyone may
    // run, started for users who may not run the one that captures live.
    bool replayOnly = false;
};

inline constexpr uint32_t kMinRingSize = 64u << 10;
inline constexpr uint32_t kMaxRingSize = 1u << 30;
inline constexpr const char *kRingSizeValue = "RingSize";

// Reads the settings from the registry and the command line. 0 to run; 1
// after printing the usage or an error (to stdout for --help, else stderr),
// with *exitCode the code to exit with.
int ParseServiceSettings(int argc, char **argv, ServiceSettings *settings, int *exitCode);

// Why a live capture on interface is refused to a user outside the capture
// group, and how to get in.
std::string LiveCaptureRefusal(const std::string &interface);

} // namespace sniffer
