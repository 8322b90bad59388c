// test_frames.cpp - frames for decode chain tests and the rows of a layer.
#include "test_frames.h"

#include <cstring>
#include <memory>

namespace qmx::testing {

namespace {

constexpr uint8_t kDestinationMac[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x20};
constexpr uint8_t kSourceMac[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x10};
constexpr uint8_t kSourceIp[] = {192, 0, 2, 10};
constexpr uint8_t kDestinationIp[] = {192, 0, 2, 20};

void PutU16(std::vector<uint8_t> &out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Ethernet and IPv4 headers for a datagram of protocol and transportLength bytes.
std::vector<uint8_t> LinkAndNetwork(uint8_t protocol, size_t transportLength) {
    std::vector<uint8_t> f(kDestinationMac, kDestinationMac + 6);
    f.insert(f.end(), kSourceMac, kSourceMac + 6);
    PutU16(f, 0x0800);
    size_t ipAt = f.size();
    f.push_back(0x45);
    f.push_back(0);
    PutU16(f, static_cast<uint16_t>(20 + transportLength));
    PutU16(f, 0x1234); // identification
    PutU16(f, 0x4000); // don't fragment
    f.push_back(64);
    f.push_back(protocol);
    PutU16(f, 0); // checksum, below
    f.insert(f.end(), kSourceIp, kSourceIp + 4);
    f.insert(f.end(), kDestinationIp, kDestinationIp + 4);
    uint32_t sum = 0;
    for (size_t i = ipAt; i < ipAt + 20; i += 2) sum += static_cast<uint32_t>(f[i] << 8 | f[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    uint16_t checksum = static_cast<uint16_t>(~sum);
    f[ipAt + 10] = static_cast<uint8_t>(checksum >> 8);
    f[ipAt + 11] = static_cast<uint8_t>(checksum);
    return f;
}

} // namespace

std::vector<uint8_t> UdpFrame(uint16_t sourcePort, uint16_t destinationPort, std::span<const uint8_t> payload) {
    std::vector<uint8_t> f = LinkAndNetwork(17, 8 + payload.size());
    PutU16(f, sourcePort);
    PutU16(f, destinationPort);
    PutU16(f, static_cast<uint16_t>(8 + payload.size()));
    PutU16(f, 0); // no checksum
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

std::vector<uint8_t> TcpFrame(uint16_t sourcePort, uint16_t destinationPort, std::span<const uint8_t> payload) {
    std::vector<uint8_t> f = LinkAndNetwork(6, 20 + payload.size());
    PutU16(f, sourcePort);
    PutU16(f, destinationPort);
    for (uint8_t b : {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00}) f.push_back(b); // sequence, acknowledgement
    f.push_back(0x50);                                                             // 20-byte header
    f.push_back(0x18);                                                             // PSH ACK
    PutU16(f, 8192);                                                               // window
    PutU16(f, 0);                                                                  // checksum
    PutU16(f, 0);                                                                  // urgent pointer
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

std::vector<uint8_t> UdpFrame(uint16_t sourcePort, uint16_t destinationPort, std::string_view payload) {
    return UdpFrame(sourcePort, destinationPort,
                    std::span(reinterpret_cast<const uint8_t *>(payload.data()), payload.size()));
}

std::vector<uint8_t> TcpFrame(uint16_t sourcePort, uint16_t destinationPort, std::string_view payload) {
    return TcpFrame(sourcePort, destinationPort,
                    std::span(reinterpret_cast<const uint8_t *>(payload.data()), payload.size()));
}

std::vector<std::string> LayerRows::detailTexts() const {
    std::vector<std::string> texts;
    for (const Row &row : details) texts.push_back(row.text);
    return texts;
}

std::optional<LayerRows> FindLayer(const std::vector<Row> &rows, std::string_view prefix) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text.compare(0, prefix.size(), prefix) != 0) continue;
        LayerRows layer{rows[i], {}};
        for (size_t j = i + 1; j < rows.size() && rows[j].depth > rows[i].depth; ++j)
            if (rows[j].depth == rows[i].depth + 1) layer.details.push_back(rows[j]);
        return layer;
    }
    return std::nullopt;
}

std::vector<Row> DecodeEveryPrefix(DecoderChain &chain, std::span<const uint8_t> frame) {
    for (size_t length = 0; length < frame.size(); ++length) {
        auto copy = std::make_unique<uint8_t[]>(length);
        if (length != 0) std::memcpy(copy.get(), frame.data(), length);
        chain.Decode(std::span<const uint8_t>(copy.get(), length));
    }
    return chain.Decode(frame);
}

std::vector<std::string> TransportChainWith(std::vector<std::string> applicationPlugins) {
    std::vector<std::string> plugins{"qpdetnt", "qpdarp", "qpdip", "qpdtcp", "qpdudp"};
    plugins.insert(plugins.end(), applicationPlugins.begin(), applicationPlugins.end());
    return plugins;
}

} // namespace qmx::testing
