// test_frames.cpp - building numbered test frames and capture files.
#include "test_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "capture_file.h"

namespace sniffer::testing {
namespace {

constexpr size_t kEthernet = 14;
constexpr size_t kIpHeader = 20;
constexpr size_t kUdpHeader = 8;
constexpr uint16_t kSourcePort = 4000;
constexpr uint16_t kDestinationPort = 9999;
constexpr uint8_t kMagic[4] = {'Z', 'N', 'U', 'M'};

void Put16(Bytes &b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

uint16_t IpChecksum(const uint8_t *header) {
    uint32_t sum = 0;
    for (size_t i = 0; i < kIpHeader; i += 2) sum += static_cast<uint32_t>(header[i] << 8 | header[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

} // namespace

Bytes NumberedFrame(uint32_t number, const FrameAddresses &a, size_t length) {
    const size_t minimum = kEthernet + kIpHeader + kUdpHeader + sizeof kMagic + 4;
    Bytes f(std::max(length, minimum), 0);
    std::memcpy(f.data(), a.destination.data(), 6);
    std::memcpy(f.data() + 6, a.source.data(), 6);
    Put16(f, 12, 0x0800);
    uint8_t *ip = f.data() + kEthernet;
    ip[0] = 0x45;
    Put16(f, kEthernet + 2, static_cast<uint16_t>(f.size() - kEthernet));
    Put16(f, kEthernet + 4, static_cast<uint16_t>(number));
    ip[8] = 64;
    ip[9] = 17;
    std::memcpy(ip + 12, a.sourceIp.data(), 4);
    std::memcpy(ip + 16, a.destinationIp.data(), 4);
    Put16(f, kEthernet + 10, IpChecksum(ip));
    const size_t udp = kEthernet + kIpHeader;
    Put16(f, udp, kSourcePort);
    Put16(f, udp + 2, kDestinationPort);
    Put16(f, udp + 4, static_cast<uint16_t>(f.size() - udp));
    const size_t payload = udp + kUdpHeader;
    std::memcpy(f.data() + payload, kMagic, sizeof kMagic);
    for (int i = 0; i < 4; ++i) f[payload + 4 + i] = static_cast<uint8_t>(number >> (24 - 8 * i));
    return f;
}

std::optional<uint32_t> FrameNumber(std::span<const uint8_t> frame) {
    const size_t payload = kEthernet + kIpHeader + kUdpHeader;
    if (frame.size() < payload + 8 || std::memcmp(frame.data() + payload, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = n << 8 | frame[payload + 4 + i];
    return n;
}

Bytes ArpFrame(const Mac &source, const Ip &senderIp, const Ip &targetIp) {
    Bytes f(60, 0);
    std::memset(f.data(), 0xFF, 6);
    std::memcpy(f.data() + 6, source.data(), 6);
    Put16(f, 12, 0x0806);
    const uint8_t arp[8] = {0, 1, 8, 0, 6, 4, 0, 1};
    std::memcpy(f.data() + 14, arp, sizeof arp);
    std::memcpy(f.data() + 22, source.data(), 6);
    std::memcpy(f.data() + 28, senderIp.data(), 4);
    std::memcpy(f.data() + 38, targetIp.data(), 4);
    return f;
}

void WriteCaptureFile(const std::string &path, const std::vector<Bytes> &frames,
                      const std::vector<uint32_t> &timestamps) {
    ASSERT_EQ(frames.size(), timestamps.size());
    qmx::CaptureFileWriter writer;
    ASSERT_EQ(writer.CreateCaptureFile(path.c_str()), 1) << path;
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(writer.WriteCaptureRecord(static_cast<uint32_t>(i + 1), timestamps[i], frames[i]), 1);
    ASSERT_EQ(writer.Close(), 1);
}

void WritePcapFile(const std::string &path, const std::vector<Bytes> &frames,
                   const std::vector<uint32_t> &timestamps) {
    ASSERT_EQ(frames.size(), timestamps.size());
    Bytes file;
    auto put32 = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&file](uint16_t v) {
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(v >> 8));
    };
    put32(0xA1B2C3D4); // little-endian, microseconds
    put16(2);
    put16(4);
    put32(0);
    put32(0);
    put32(65535);
    put32(1); // Ethernet
    for (size_t i = 0; i < frames.size(); ++i) {
        put32(timestamps[i] / 1000);
        put32(timestamps[i] % 1000 * 1000);
        put32(static_cast<uint32_t>(frames[i].size()));
        put32(static_cast<uint32_t>(frames[i].size()));
        file.insert(file.end(), frames[i].begin(), frames[i].end());
    }
    FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    const size_t written = std::fwrite(file.data(), 1, file.size(), out);
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_EQ(written, file.size());
}

} // namespace sniffer::testing
