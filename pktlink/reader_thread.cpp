// reader_thread.cpp - waiting for records, taking them, calling back.
#include "reader_thread.h"

#include <cerrno>
#include <cstring>

#include "ring_reader.h"

namespace pktlink {
namespace {

bool Stopped(const BindSession &s) { return s.stop.load(std::memory_order_acquire) == 1; }

// The loop common to both variants; deliver(sequence, timestamp, data, length)
// calls the program.
template <typename Deliver>
void DrainUntilStopped(BindSession &s, Deliver deliver) {
    // The record buffer: one copy per frame, from the ring into here, handed
    // on by address.
    RecordBuffer buffer;
    // Wait without a limit: the bind always signals, on failure too.
    while (s.startEvent.Wait(-1) != platform::Event::WaitResult::Signalled) {
        if (Stopped(s)) return;
    }
    if (Stopped(s)) return;
    const std::span<uint8_t> ring = s.ring();
    bool serviceGone = false;
    while (!Stopped(s)) {
        while (PendingRecords(ring) == 0 && !Stopped(s) && !serviceGone) {
            if (s.dataEvent->Wait(kReaderPollMs, s.connectionWatch.get()) == platform::Event::WaitResult::DeviceLost)
                serviceGone = true;
        }
        uint32_t size = 0;
        int taken;
        while ((taken = TakeRecord(ring, buffer, &size)) == kRecordTaken) {
            // The record taken when stop is seen is dropped; the rest stay in the ring.
            if (Stopped(s)) return;
            if (size <= sniffer::kRecordHeaderSize) continue; // an over-long record: skipped
            sniffer::RingRecordHeader record;
            std::memcpy(&record, buffer.data(), sizeof record);
            deliver(record.sequence, record.timestamp, buffer.data() + sniffer::kRecordHeaderSize, record.length);
        }
        // The service ended (what it had written is delivered), or the ring
        // is not a ring any more: nothing more will come.
        if (taken == kRingDamaged) {
            s.endReason.store(EBADMSG, std::memory_order_release);
            return;
        }
        if (serviceGone) {
            s.endReason.store(ECONNRESET, std::memory_order_release);
            return;
        }
    }
}

} // namespace

// A connection made without any callback still drains the ring.
void ReaderThread(std::shared_ptr<BindSession> session) {
    DrainUntilStopped(*session, [callback = session->callback](uint32_t sequence, uint32_t timestamp,
                                                               const uint8_t *data, uint32_t length) {
        if (callback != nullptr) callback(sequence, timestamp, data, length);
    });
}

void ReaderThreadEx(std::shared_ptr<BindSession> session) {
    DrainUntilStopped(*session, [callback = session->callbackEx, context = session->context](
                                    uint32_t sequence, uint32_t timestamp, const uint8_t *data, uint32_t length) {
        if (callback != nullptr) callback(context, sequence, timestamp, data, length);
    });
}

} // namespace pktlink
