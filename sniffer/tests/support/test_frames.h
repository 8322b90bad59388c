// test_frames.h - frames for the capture tests: Ethernet/IPv4/UDP frames
// that carry a number, so that a test can tell which frames arrived, and
// capture files made of them for the replay adapters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sniffer::testing {

using Bytes = std::vector<uint8_t>;
using Mac = std::array<uint8_t, 6>;
using Ip = std::array<uint8_t, 4>;

struct FrameAddresses {
    Mac source{0x02, 0, 0, 0, 0, 0x01};
    Mac destination{0x02, 0, 0, 0, 0, 0x02};
    Ip sourceIp{10, 9, 0, 1};
    Ip destinationIp{10, 9, 0, 2};
};

// An Ethernet/IPv4/UDP frame (ports 4000 to 9999) whose payload starts with
// `number`, padded to `length` bytes (at least 46 + 14 with the number).
Bytes NumberedFrame(uint32_t number, const FrameAddresses &addresses = {}, size_t length = 64);
// The number a NumberedFrame carries; none for any other frame.
std::optional<uint32_t> FrameNumber(std::span<const uint8_t> frame);

// An ARP request frame (no IPv4 header) from `source`.
Bytes ArpFrame(const Mac &source, const Ip &senderIp, const Ip &targetIp);

// Writes a capture file in the suite's format: one record per frame, with
// the given time stamps (milliseconds). Fails the running test on error.
void WriteCaptureFile(const std::string &path, const std::vector<Bytes> &frames,
                      const std::vector<uint32_t> &timestamps);

// Writes a pcap file (microsecond times, Ethernet) with one record per
// frame, empty frames included. Fails the running test on error.
void WritePcapFile(const std::string &path, const std::vector<Bytes> &frames,
                   const std::vector<uint32_t> &timestamps);

} // namespace sniffer::testing
