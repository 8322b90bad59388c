// test_frames.h - test support for decoder chains: whole Ethernet/IPv4
// frames around a UDP or TCP payload, and the rows of one layer in the rows
// that a decode chain produced.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chain_fixture.h"

namespace qmx::testing {

// Where the payload starts in the frames below.
inline constexpr int32_t kUdpPayloadAt = 14 + 20 + 8;
inline constexpr int32_t kTcpPayloadAt = 14 + 20 + 20;

// Ethernet II, IPv4 without options (192.0.2.10 to 192.0.2.20, valid header
// checksum) and a UDP header or a TCP header (PSH ACK, no options).
std::vector<uint8_t> UdpFrame(uint16_t sourcePort, uint16_t destinationPort, std::span<const uint8_t> payload);
std::vector<uint8_t> TcpFrame(uint16_t sourcePort, uint16_t destinationPort, std::span<const uint8_t> payload);
std::vector<uint8_t> UdpFrame(uint16_t sourcePort, uint16_t destinationPort, std::string_view payload);
std::vector<uint8_t> TcpFrame(uint16_t sourcePort, uint16_t destinationPort, std::string_view payload);

// One layer's rows: its summary row and the detail rows under it.
struct LayerRows {
    Row summary;
    std::vector<Row> details;
    std::vector<std::string> detailTexts() const;
};

// The first row whose text starts with prefix, with its children; empty
// when there is none.
std::optional<LayerRows> FindLayer(const std::vector<Row> &rows, std::string_view prefix);

// Decodes every prefix of frame, each copied to a buffer of exactly its
// length, so that AddressSanitizer catches a read past the end anywhere in
// the chain; returns the rows of the whole frame.
std::vector<Row> DecodeEveryPrefix(DecoderChain &chain, std::span<const uint8_t> frame);

// The shipped link and transport plug-ins followed by the given ones, in
// the shipped registration order.
std::vector<std::string> TransportChainWith(std::vector<std::string> applicationPlugins);

} // namespace qmx::testing
