// service_settings.cpp - the command line and the registry settings of snifferd.
#include "service_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "service_messages.h"
#include "sniffer/adapter_list.h"
#include "sniffer/runtime_paths.h"
#include "zephrane/registry.h"

namespace sniffer {
namespace {

const char kUsage[] =
    "usage: snifferd [--name NAME] [--ring-size BYTES] [--ready-fd FD] [--replay-only]\n"
    "The capture service of the Zephrane tools. pktlink starts it when a program\n"
    "connects to the capture driver NAME (default Sniffer) and stops it when the\n"
    "program disconnects; it serves one client, on the socket NAME.sock in\n"
    "$XDG_RUNTIME_DIR/zephrane (or /run/zephrane).\n"
    "  --name NAME        the driver name it serves\n"
    "  --ring-size BYTES  size of each bind's frame ring (65536 to 1073741824;\n"
    "                     default: the registry value RingSize, else 16 MiB)\n"
    "  --ready-fd FD      write one byte to FD once the socket listens\n"
    "  --replay-only      serve replay adapters and refuse kernel interfaces\n"
    "  --help, --version  this text, the version\n"
    "Capturing a kernel interface needs CAP_NET_RAW on this program (as root:\n"
    "setcap cap_net_raw+ep PROGRAM; the Debian package gives it to the members of\n"
    "the group " ZEPHRANE_CAPTURE_GROUP "). Replay adapters need no privilege.\n";

bool ParseNumber(const char *text, unsigned long long *out) {
    if (text == nullptr || *text == '\0') return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || text[0] == '-') return false;
    *out = value;
    return true;
}

} // namespace

int ParseServiceSettings(int argc, char **argv, ServiceSettings *settings, int *exitCode) {
    uint32_t fromRegistry = 0;
    if (zephrane::registry::RegReadDword(kSnifferKey, kRingSizeValue, &fromRegistry) == 0 && fromRegistry != 0) {
        if (fromRegistry < kMinRingSize || fromRegistry > kMaxRingSize) {
            Say("registry value %s %u is outside %u to %u; using %u", kRingSizeValue, fromRegistry, kMinRingSize,
                kMaxRingSize, settings->ringSize);
        } else {
            settings->ringSize = fromRegistry;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long number = 0;
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            *exitCode = 0;
            return 1;
        }
        if (std::strcmp(arg, "--name") == 0 && value != nullptr) {
            if (!IsValidDriverName(value)) {
                Say("the driver name \"%s\" is not 1 to 32 letters, digits, '.', '_' or '-'", value);
                *exitCode = 2;
                return 1;
            }
            settings->name = value;
        } else if (std::strcmp(arg, "--ring-size") == 0 && ParseNumber(value, &number)) {
            if (number < kMinRingSize || number > kMaxRingSize) {
                Say("--ring-size must lie between %u and %u", kMinRingSize, kMaxRingSize);
                *exitCode = 2;
                return 1;
            }
            settings->ringSize = static_cast<uint32_t>(number);
        } else if (std::strcmp(arg, "--ready-fd") == 0 && ParseNumber(value, &number) && number <= 65535) {
            settings->readyFd = static_cast<int>(number);
        } else if (std::strcmp(arg, "--replay-only") == 0) {
            settings->replayOnly = true;
            continue; // takes no value
        } else {
            Say("bad argument %s", arg);
            std::fputs(kUsage, stderr);
            *exitCode = 2;
            return 1;
        }
        ++i;
    }
    return 0;
}

std::string LiveCaptureRefusal(const std::string &interface) {
    return "cannot capture on " + interface + ": live capture needs membership of the group " ZEPHRANE_CAPTURE_GROUP
           "; an administrator adds you with \"usermod -a -G " ZEPHRANE_CAPTURE_GROUP
           " USER\", and it counts from your next login (replay adapters and capture files need no membership)";
}

} // namespace sniffer
