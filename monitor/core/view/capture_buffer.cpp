// capture_buffer.cpp - the capture ring: allocation, StoreFrame on the
// reader thread, ReadFrame by key.
#include "capture_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "ui_ports.h"

namespace qmx {

namespace {

constexpr uint32_t kStartSlots = 100;
// Keys are kept to 31 bits: a row's item data is a non-negative int32.
constexpr uint64_t kKeySpace = uint64_t{1} << 31;

} // namespace

CaptureBuffer::CaptureBuffer() { AllocateBuffer(kStartSlots, nullptr); }

int CaptureBuffer::AllocateBuffer(uint32_t capacity, MessageBoxPort *messages) {
    slots_.reset();
    capacity_ = 0;
    count_.store(0);
    if (capacity == 0) return 0;
    // Value-initialised: the slots start zero-filled.
    std::unique_ptr<FrameSlot[]> slots(new (std::nothrow) FrameSlot[capacity]());
    if (!slots) {
        if (messages != nullptr) {
            char text[96];
            std::snprintf(text, sizeof text, "Packet buffer allocation failed \n(%d packets requested)",
                          static_cast<int>(capacity));
            messages->Beep();
            messages->ShowMessageBox(text, "QMX");
        }
        return -1;
    }
    slots_ = std::move(slots);
    capacity_ = capacity;
    return 0;
}

void CaptureBuffer::SetHandler(FrameHandler handler, void *context) {
    handler_ = handler;
    handlerContext_ = context;
}

int CaptureBuffer::StoreFrame(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                              uint32_t length) {
    return static_cast<CaptureBuffer *>(context)->Store(sequence, timestamp, data, length);
}

void CaptureBuffer::SetMode(BufferMode mode) {
    // Sequentially consistent with Store's mark and look: either the frame
    // in flight sees the new mode, or this sees its mark and waits for it.
    mode_.store(mode);
    while (storing_.load() != 0) std::this_thread::yield();
}

int CaptureBuffer::Store(uint32_t sequence, uint32_t timestamp, const uint8_t *data, uint32_t length) {
    storing_.store(1);
    struct Unmark {
        std::atomic<uint32_t> &mark;
        ~Unmark() { mark.store(0); }
    } unmark{storing_};
    const BufferMode mode = mode_.load();
    if (capacity_ == 0 || mode == BUFFER_OFF) return -1;
    const uint64_t count = count_.load(std::memory_order_relaxed);
    if (mode == BUFFER_STORE) {
        FrameSlot &slot = slots_[count % capacity_];
        slot.sequence = sequence;
        slot.timestamp = timestamp;
        slot.length = length;
        std::memcpy(slot.data, data, std::min(length, kSlotFrameBytes));
        // Release: a ReadFrame that sees the new count sees the slot.
        count_.store(count + 1, std::memory_order_release);
    }
    // BUFFER_DELIVER writes no slot: the index handed on is to be ignored.
    const uint64_t stored = count_.load(std::memory_order_relaxed);
    const int32_t key = stored == 0 ? -1 : static_cast<int32_t>((stored - 1) % kKeySpace);
    if (handler_ != nullptr) handler_(handlerContext_, sequence, timestamp, data, length, key);
    return key;
}

int CaptureBuffer::ReadFrame(int32_t key, uint32_t *sequence, uint32_t *timestamp, uint8_t *data,
                             uint32_t *length) const {
    const uint64_t count = count_.load(std::memory_order_acquire);
    if (key < 0 || count == 0 || capacity_ == 0) return 0;
    // The latest frame index that carries this key; none when the key lies
    // beyond the frames stored so far.
    const uint64_t newest = count - 1;
    const uint64_t k = static_cast<uint64_t>(key);
    const uint64_t behind = (newest - k) % kKeySpace;
    if (behind > newest) return 0;
    const uint64_t index = newest - behind;
    const FrameSlot &slot = slots_[index % capacity_];
    *sequence = slot.sequence;
    *timestamp = slot.timestamp;
    const uint32_t n = std::min({slot.length, *length, kSlotFrameBytes});
    *length = n;
    if (data != nullptr) std::memcpy(data, slot.data, n);
    return 1;
}

} // namespace qmx
