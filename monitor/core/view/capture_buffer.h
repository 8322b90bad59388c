// capture_buffer.h - the capture ring: fixed-size frame slots filled by the
// frame callback on pktlink's reader thread, read back by the GUI thread for
// the hex pane and printing.
//
// The ring is one block of capacity x 1528 bytes, allocated once; storing a
// frame is one bounded copy. The buffer's mode decides what a delivered frame
// does: BUFFER_OFF drops it, BUFFER_DELIVER hands it to the handler only,
// BUFFER_STORE stores it in the next slot first.
//
// Threads: StoreFrame runs on the reader thread only, one frame at a time.
// SetMode, SetHandler and ReadFrame run on the GUI thread; the mode and the
// count are atomic words read once per frame. SetMode waits for a frame
// that is being stored or handled to finish, so once it returns every
// further frame sees the new mode: after BUFFER_OFF no slot changes, and
// rows made of the ring keep their frames. A ReadFrame that races a store
// into the same slot may return a mixture of the two frames. AllocateBuffer runs before frames can
// arrive (start-up), never while the reader thread runs.
//
// Frame keys: the index StoreFrame returns is the frame's number in the
// ring's life kept to 31 bits (item data of a tree row is a non-negative
// int32), so it stays a valid key however long a capture runs; ReadFrame
// maps a key back onto the latest frame that carried it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qmx {

class MessageBoxPort;

inline constexpr uint32_t kSlotFrameBytes = 1514;

// One ring position. 1528 bytes; data holds min(length, 1514) bytes.
struct FrameSlot {
    uint32_t sequence;
    uint32_t timestamp; // milliseconds
    uint32_t length;    // as delivered, not reduced
    uint8_t data[1516];
};
static_assert(sizeof(FrameSlot) == 1528);
static_assert(offsetof(FrameSlot, data) == 12);

enum BufferMode : int32_t { BUFFER_OFF = 0, BUFFER_DELIVER = 1, BUFFER_STORE = 2 };

// Called for every frame that is not dropped: the view's OnCapturedFrame.
// index is the frame's key (BUFFER_STORE) or to be ignored (BUFFER_DELIVER).
using FrameHandler = void (*)(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                              uint32_t length, int32_t index);

class CaptureBuffer {
public:
    // Starts with 100 slots, as the program's static state does.
    CaptureBuffer();
    CaptureBuffer(const CaptureBuffer &) = delete;
    CaptureBuffer &operator=(const CaptureBuffer &) = delete;

    // Frees the old slots, allocates capacity zero-filled slots, count 0.
    // 0, or -1 when the block cannot be allocated: then messages (when
    // given) beeps and shows "Packet buffer allocation failed \n(%d packets
    // requested)" captioned "QMX", capacity becomes 0 and every frame is
    // dropped from then on.
    int AllocateBuffer(uint32_t capacity, MessageBoxPort *messages);

    // pktlink's FrameCallbackEx with the buffer as context. The frame's key,
    // or -1 when it was dropped (no slots, or BUFFER_OFF).
    static int StoreFrame(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                          uint32_t length);

    // A frame of the ring by its key: sequence, timestamp and, when data is
    // given, min(slot length, *length, 1514) bytes; *length becomes that
    // number (it is set with data null too). 1 found, 0 when no frame with
    // that key was stored yet (or the key is negative).
    int ReadFrame(int32_t key, uint32_t *sequence, uint32_t *timestamp, uint8_t *data, uint32_t *length) const;

    // Returns once no frame is inside StoreFrame under the old mode.
    void SetMode(BufferMode mode);
    BufferMode mode() const { return mode_.load(); }
    // GUI thread, while no frame is delivered (before the connect).
    void SetHandler(FrameHandler handler, void *context);

    uint32_t capacity() const { return capacity_; }
    // Frames stored since the slots were last allocated; never decreases.
    uint64_t count() const { return count_.load(std::memory_order_acquire); }

private:
    int Store(uint32_t sequence, uint32_t timestamp, const uint8_t *data, uint32_t length);

    std::unique_ptr<FrameSlot[]> slots_;
    uint32_t capacity_ = 0;
    std::atomic<uint64_t> count_{0};
    std::atomic<BufferMode> mode_{BUFFER_OFF};
    // 1 while the reader thread is inside StoreFrame past its look at mode_.
    std::atomic<uint32_t> storing_{0};
    FrameHandler handler_ = nullptr;
    void *handlerContext_ = nullptr;
};

} // namespace qmx
