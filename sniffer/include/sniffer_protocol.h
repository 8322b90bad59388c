// sniffer_protocol.h - what the capture service snifferd and the library
// pktlink share: the control request codes, the byte layouts of the bind and
// filter requests, the shared frame ring (its header, its records and the wrap
// marker), and the framing of requests and replies on the service's socket.
//
// Every layout here crosses a process boundary, so each gets static_asserts
// on its size and offsets. All fields are little-endian; both sides run on
// the same host, so native order is little-endian order (asserted below).
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace sniffer {

static_assert(std::endian::native == std::endian::little,
              "the ring and the requests are little-endian and read in place");

// ---------------------------------------------------------------------------
// Control requests. A code is formed as a device control code: device type
// A8A0 hex in the high word, the function number shifted by two, buffered
// transfer and any access (both zero).
inline constexpr uint32_t kDeviceType = 0xA8A0;
constexpr uint32_t MakeControlCode(uint32_t function) { return kDeviceType << 16 | function << 2; }

enum ControlCode : uint32_t {
    IOCTL_PKT_CONNECT = 0xA8A02A28,
    IOCTL_PKT_BIND = 0xA8A02A2C,
    IOCTL_PKT_UNBIND = 0xA8A02A30,
    IOCTL_PKT_START = 0xA8A02A34,
    IOCTL_PKT_SET_FILTER = 0xA8A02A38,
    IOCTL_PKT_GET_ADDRESS = 0xA8A02A3C,
    // The service's counters since the bind (CaptureStatistics).
    IOCTL_PKT_GET_STATISTICS = 0xA8A02A40,
    // A classic BPF program that frames must also pass (ProgramRequest).
    IOCTL_PKT_SET_PROGRAM = 0xA8A02A44,
};
static_assert(MakeControlCode(0xA8A) == IOCTL_PKT_CONNECT);
static_assert(MakeControlCode(0xA8B) == IOCTL_PKT_BIND);
static_assert(MakeControlCode(0xA8C) == IOCTL_PKT_UNBIND);
static_assert(MakeControlCode(0xA8D) == IOCTL_PKT_START);
static_assert(MakeControlCode(0xA8E) == IOCTL_PKT_SET_FILTER);
static_assert(MakeControlCode(0xA8F) == IOCTL_PKT_GET_ADDRESS);
static_assert(MakeControlCode(0xA90) == IOCTL_PKT_GET_STATISTICS);
static_assert(MakeControlCode(0xA91) == IOCTL_PKT_SET_PROGRAM);

// Reply of IOCTL_PKT_CONNECT: 4 bytes that the library does not interpret;
// the service puts its protocol version there.
inline constexpr uint32_t kServiceVersion = 1;
inline constexpr size_t kConnectReplySize = 4;
inline constexpr size_t kHardwareAddressSize = 6;

// Longest adapter name a bind carries (the NUL takes the 32nd byte).
inline constexpr size_t kAdapterNameField = 32;
// Longest driver name a connect accepts.
inline constexpr size_t kMaxDriverName = 32;

// Input and output of IOCTL_PKT_BIND. The eventfd to signal travels with the
// request as an attached descriptor; `event` holds its number in the
// library's process, for messages only. The reply carries the ring's memfd as
// an attached descriptor and `ringAddress`, the ring's address in the
// library's space: an offset from the start of the library's mapping of that
// memfd.
struct BindRequest {
    uint32_t event;
    char adapterName[kAdapterNameField];
    uint32_t ringAddress;
    uint8_t reserved[12];
};
static_assert(sizeof(BindRequest) == 52);
static_assert(offsetof(BindRequest, event) == 0);
static_assert(offsetof(BindRequest, adapterName) == 4);
static_assert(offsetof(BindRequest, ringAddress) == 36);
static_assert(offsetof(BindRequest, reserved) == 40);

// Input of IOCTL_PKT_SET_FILTER: one bit of `which` names the item set; every
// other field is zero. An all-zero address removes its item.
inline constexpr uint32_t FILTER_BIT_MAC_A = 0x10;
inline constexpr uint32_t FILTER_BIT_MAC_B = 0x20;
inline constexpr uint32_t FILTER_BIT_IP_A = 0x40;
inline constexpr uint32_t FILTER_BIT_IP_B = 0x80;
struct FilterRequest {
    uint32_t which;
    uint8_t macA[6];
    uint8_t macB[6];
    uint8_t ipA[4]; // network order, as the caller stores it
    uint8_t ipB[4];
    uint32_t reserved;
};
static_assert(sizeof(FilterRequest) == 28);
static_assert(offsetof(FilterRequest, which) == 0);
static_assert(offsetof(FilterRequest, macA) == 4);
static_assert(offsetof(FilterRequest, macB) == 10);
static_assert(offsetof(FilterRequest, ipA) == 16);
static_assert(offsetof(FilterRequest, ipB) == 20);
static_assert(offsetof(FilterRequest, reserved) == 24);

// Input of IOCTL_PKT_SET_PROGRAM: the number of instructions of a classic
// BPF program for Ethernet frames as the client sees them (with their VLAN
// tags), which travels as an attached memory file of exactly that many
// ProgramInstructions; 0 instructions, without a file, removes the program.
// A frame is delivered when it passes the address filter and the program.
// At most this many, so that with the address filter it stays within the
// kernel's 4096 instructions of a socket filter.
inline constexpr uint32_t kMaxProgramInstructions = 4000;
struct ProgramInstruction {
    uint16_t code;
    uint8_t jumpTrue;
    uint8_t jumpFalse;
    uint32_t k;
};
static_assert(sizeof(ProgramInstruction) == 8);
struct ProgramRequest {
    uint32_t instructions;
    uint32_t reserved;  // zero
};
static_assert(sizeof(ProgramRequest) == 8);
static_assert(offsetof(ProgramRequest, reserved) == 4);

// Output of IOCTL_PKT_GET_STATISTICS: the service's counters for the current
// (or last) bind of this connection.
struct CaptureStatistics {
    uint64_t received;       // frames the capture source handed over
    uint64_t filtered;       // frames the address filter did not pass
    uint64_t delivered;      // records written into the ring
    uint64_t dropped;        // frames lost because the ring had no room
    uint64_t kernelDropped;  // frames the kernel lost before the service read them
    uint32_t filterItems;    // FILTER_BIT_ of every item set to a non-zero address
    uint32_t filterRequests; // IOCTL_PKT_SET_FILTER requests taken on this connection
};
static_assert(sizeof(CaptureStatistics) == 48);
static_assert(offsetof(CaptureStatistics, dropped) == 24);
static_assert(offsetof(CaptureStatistics, kernelDropped) == 32);
static_assert(offsetof(CaptureStatistics, filterItems) == 40);
static_assert(offsetof(CaptureStatistics, filterRequests) == 44);

// ---------------------------------------------------------------------------
// The frame ring: a RingHeader at the start of the shared region, then
// records back to back. The addresses are 32-bit values in each side's own
// space: the library's are offsets from the start of its mapping, the
// service's are offsets plus a base of its own choosing.
struct RingHeader {
    uint32_t pending;     // records not yet taken; both sides change it atomically
    uint32_t readDriver;  // next record to take, service space
    uint32_t writeDriver; // the service's write position, service space
    uint32_t readUser;    // next record to take, library space
    uint32_t baseDriver;  // the ring's address in service space
    uint32_t baseUser;    // the ring's address in library space
};
static_assert(sizeof(RingHeader) == 24);
static_assert(offsetof(RingHeader, pending) == 0);
static_assert(offsetof(RingHeader, readDriver) == 4);
static_assert(offsetof(RingHeader, writeDriver) == 8);
static_assert(offsetof(RingHeader, readUser) == 12);
static_assert(offsetof(RingHeader, baseDriver) == 16);
static_assert(offsetof(RingHeader, baseUser) == 20);

// The fixed part of a ring record; `length` frame bytes follow. Records are
// not aligned, so their fields are read and written with memcpy.
struct RingRecordHeader {
    uint32_t sequence;
    uint32_t reserved1;
    uint32_t timestamp; // milliseconds
    uint32_t reserved2;
    uint32_t length;    // frame bytes that follow; kWrapMarker marks the wrap point
};
static_assert(sizeof(RingRecordHeader) == 20);
static_assert(offsetof(RingRecordHeader, sequence) == 0);
static_assert(offsetof(RingRecordHeader, timestamp) == 8);
static_assert(offsetof(RingRecordHeader, length) == 16);

inline constexpr uint32_t kRingHeaderSize = sizeof(RingHeader);
inline constexpr uint32_t kRecordHeaderSize = sizeof(RingRecordHeader);
inline constexpr uint32_t kFirstRecordOffset = kRingHeaderSize;
inline constexpr uint32_t kWrapMarker = 0;
inline constexpr size_t kRecordLengthOffset = offsetof(RingRecordHeader, length);
// No record carries more frame bytes than this.
inline constexpr uint32_t kMaxFrameBytes = 1514;
// The library's record buffer: a header and the longest frame, with room to spare.
inline constexpr uint32_t kRecordBufferSize = 1536;
static_assert(kRecordHeaderSize + kMaxFrameBytes <= kRecordBufferSize);

// The words both processes change in place are lock-free 32-bit atomics, so
// that the library's decrement and the service's increment of `pending`
// cannot lose one another across processes.
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(alignof(RingHeader) == std::atomic_ref<uint32_t>::required_alignment);

// ---------------------------------------------------------------------------
// Framing on the service's socket (a Unix SOCK_SEQPACKET connection): every
// request and every reply is one packet, a MessageHeader followed by
// `length` payload bytes, with at most one attached descriptor.
//
// A reply carries the sequence number of the request it answers. The
// library numbers its requests and passes over replies with another number:
// the late answers of requests it stopped waiting for, so that one reply
// that comes too late cannot put every later request out of step.
struct MessageHeader {
    uint32_t code;     // the ControlCode
    uint32_t status;   // 0 in requests; in replies 0 or the reason (an errno value)
    uint32_t length;   // payload bytes that follow
    uint32_t sequence; // the request's number; a reply repeats it
};
static_assert(sizeof(MessageHeader) == 16);
static_assert(offsetof(MessageHeader, status) == 4);
static_assert(offsetof(MessageHeader, length) == 8);
static_assert(offsetof(MessageHeader, sequence) == 12);

// The largest payload either side sends.
inline constexpr size_t kMaxPayload = 64;
static_assert(sizeof(BindRequest) <= kMaxPayload && sizeof(CaptureStatistics) <= kMaxPayload);

} // namespace sniffer
