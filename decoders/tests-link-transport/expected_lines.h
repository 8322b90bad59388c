// expected_lines.h - the detail lines that the sample frames must give, as
// (frame offset, length, text), shared by the direct and the chain tests.
#pragma once

#include <vector>

#include "plugin_entries.h"

namespace lt {

inline const std::vector<Line> kArpRequestLines = {
    {14, 2, "Hardware address type  : 1"},
    {16, 2, "Protocol address type  : 0800h"},
    {18, 1, "Hardware address size  : 6"},
    {19, 1, "Protocol address size  : 4"},
    {20, 2, "Operation              : 1"},
    {22, 6, "Sender ethernet address: 00:1A:2B:3C:4D:5E"},
    {28, 4, "Sender IP address      : 010.000.000.001"},
    {32, 6, "Target ethernet address: 00:00:00:00:00:00"},
    {38, 4, "Target IP address      : 010.000.000.002"},
};

inline const std::vector<Line> kIpOfEchoRequestLines = {
    {14, 1, "Version        : 4"},
    {14, 1, "Header length  : 20"},
    {15, 1, "TOS            : 00h"},
    {16, 2, "Total length   : 60"},
    {18, 2, "ID             : 4D2Eh"},
    {20, 1, "Flags          : 02h"},
    {20, 2, "Fragment offset: 0"},
    {22, 1, "TTL            : 64"},
    {23, 1, "Protocol       : 1 "},
    {24, 2, "Checksum       : D990h"},
    {26, 4, "Source IP      : 010.000.000.001"},
    {30, 4, "Dest IP        : 010.000.000.002"},
};

// An echo has one line only.
inline const std::vector<Line> kEchoRequestLines = {
    {34, 40, "echo request  identifier: 1234  seq number: 0001"},
};

inline const std::vector<Line> kIpOfPortUnreachableLines = {
    {14, 1, "Version        : 4"},
    {14, 1, "Header length  : 20"},
    {15, 1, "TOS            : 00h"},
    {16, 2, "Total length   : 56"},
    {18, 2, "ID             : 0101h"},
    {20, 1, "Flags          : 00h"},
    {20, 2, "Fragment offset: 0"},
    {22, 1, "TTL            : 64"},
    {23, 1, "Protocol       : 1 "},
    {24, 2, "Checksum       : 65C2h"},
    {26, 4, "Source IP      : 010.000.000.002"},
    {30, 4, "Dest IP        : 010.000.000.001"},
};

inline const std::vector<Line> kPortUnreachableLines = {
    {34, 36, "destination unreachable: port unreachable"},
    {0, 0, ""},
};

inline const std::vector<Line> kIpOfTcpSynLines = {
    {14, 1, "Version        : 4"},
    {14, 1, "Header length  : 20"},
    {15, 1, "TOS            : 00h"},
    {16, 2, "Total length   : 44"},
    {18, 2, "ID             : 2001h"},
    {20, 1, "Flags          : 02h"},
    {20, 2, "Fragment offset: 0"},
    {22, 1, "TTL            : 64"},
    {23, 1, "Protocol       : 6 "},
    {24, 2, "Checksum       : 06C9h"},
    {26, 4, "Source IP      : 010.000.000.001"},
    {30, 4, "Dest IP        : 010.000.000.002"},
};

inline const std::vector<Line> kTcpSynLines = {
    {34, 2, "Source Port            : 1025"},
    {36, 2, "Destination Port       : 23"},
    {38, 4, "Sequence Number        : 0A1B2C3Dh"},
    {42, 4, "Acknowledgement Number : 00000000h"},
    {46, 1, "Header Length          : 24"},
    {47, 1, "Flags                  : 02h"},
    {48, 2, "Window Size            : 8192"},
    {50, 2, "TCP Checksum           : 29B4h"},
    {52, 2, "Urgent Pointer         : 0"},
};

inline const std::vector<Line> kIpOfDnsLines = {
    {14, 1, "Version        : 4"},
    {14, 1, "Header length  : 20"},
    {15, 1, "TOS            : 00h"},
    {16, 2, "Total length   : 57"},
    {18, 2, "ID             : 3001h"},
    {20, 1, "Flags          : 02h"},
    {20, 2, "Fragment offset: 0"},
    {22, 1, "TTL            : 64"},
    {23, 1, "Protocol       : 17"},
    {24, 2, "Checksum       : F6B0h"},
    {26, 4, "Source IP      : 010.000.000.001"},
    {30, 4, "Dest IP        : 010.000.000.002"},
};

inline const std::vector<Line> kUdpDnsLines = {
    {34, 2, "Source Port            : 5000"},
    {36, 2, "Destination Port       : 53"},
    {38, 2, "UDP Length             : 37"},
    {40, 2, "UDP Checksum           : 5CA9h"},
};

} // namespace lt
