// live_capture.cpp - qmxdump's live capture: the frame callback on
// pktlink's reader thread (decode and print, or append a record), and the
// main thread's connect, bind, wait for the end, unbind and disconnect.
#include "live_capture.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "address_filter_items.h"
#include "capture_record_writer.h"
#include "decoded_rows.h"
#include "pktlink.h"
#include "stop_signals.h"

namespace qmx::dump {

namespace {

// How often the main thread looks at the stop conditions, and how often it
// asks the capture service whether it is still there.
constexpr long kPollNanoseconds = 20 * 1000 * 1000;
constexpr int kPollsPerServiceCheck = 50;

// The run's state: the callback's context.
class CaptureState {
public:
    // Set by the main thread before the bind; then used by the reader
    // thread alone until the unbind. Exactly one of them is set.
    DecodedRows *rows = nullptr;
    CaptureRecordWriter *file = nullptr;
    uint32_t limit = UINT32_MAX;

    static int OnFrame(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t *data, uint32_t length) {
        auto *state = static_cast<CaptureState *>(context);
        state->inCallback_.store(true);
        state->Take(sequence, timestamp, std::span<const uint8_t>(data, length));
        state->inCallback_.store(false);
        return 0;
    }

    // The writer's fault handler, on whichever thread met the fault.
    static void OnFault(void *context, WriterFault fault, int error) {
        auto *state = static_cast<CaptureState *>(context);
        state->writeError_.store(fault == WriterFault::FileRemoved ? ENOENT : error);
        state->finished_.store(true);
    }

    // Read by the main thread.
    bool finished() const { return finished_.load(); }
    bool inCallback() const { return inCallback_.load(); }
    uint32_t taken() const { return taken_.load(); }
    int writeError() const { return writeError_.load(); }

private:
    void Take(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame) {
        // Frames that come between the last one wanted and the unbind are
        // not taken, so that --count N gives exactly N.
        if (finished_.load()) return;
        const uint32_t n = taken_.load(std::memory_order_relaxed);
        bool written;
        if (rows != nullptr) {
            // The monitor keys a frame's rows by its ring slot; here, by its
            // place in the capture.
            rows->Decode(sequence, timestamp, frame, static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)));
            // Each frame's rows go out whole and at once.
            written = rows->Flush();
        } else {
            // Buffered: a fault may come from the writer's flusher too,
            // and is kept by OnFault.
            written = file->Write(sequence, timestamp, frame) == 1;
        }
        if (written) taken_.store(n + 1);
        if (!written || n + 1 >= limit) finished_.store(true);
    }

    // Written by the reader thread, read by the main thread.
    std::atomic<uint32_t> taken_{0};
    std::atomic<bool> finished_{false};   // the count is reached, or the output failed
    std::atomic<bool> inCallback_{false};
    std::atomic<int> writeError_{0};
};

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Why the wait for the end of the capture ended.
enum class Ending { Stopped, ServiceGone };

// The main thread's wait: until the state is finished, the time is up, a
// stop signal came, or the capture service has gone.
Ending WaitForTheEnd(const CaptureState &state, const DumpOptions &options, int handle, uint32_t *serviceError) {
    const double end = options.secondsGiven ? MonotonicSeconds() + options.seconds : 0;
    for (int polls = 1;; ++polls) {
        if (StopSignals::requested() || state.finished()) return Ending::Stopped;
        if (options.secondsGiven && MonotonicSeconds() >= end) return Ending::Stopped;
        if (polls % kPollsPerServiceCheck == 0) {
            // A service that has died delivers nothing more; without this
            // look a capture without a count or a time would wait forever.
            PktStatistics statistics{};
            int answered;
            {
                StopSignals::Blocked quiet; // a signal must not cut the request short
                answered = NmGetStatistics(handle, &statistics);
                *serviceError = NmGetLastError();
            }
            if (answered != 1 && !StopSignals::requested()) return Ending::ServiceGone;
        }
        timespec pause{0, kPollNanoseconds};
        nanosleep(&pause, nullptr); // a stop signal ends it early
    }
}

} // namespace

int RunLive(const DumpOptions &options, int outFd, FILE *err) {
    StopSignals signals;
    const char *adapter = options.liveAdapter.c_str();
    std::optional<DecodedRows> rows;
    CaptureRecordWriter file;
    CaptureState state;
    file.SetFaultHandler(CaptureState::OnFault, &state);
    if (options.countGiven) state.limit = options.count;
    // The decoder table is complete before any frame can arrive.
    if (options.writeQmx.empty()) {
        rows.emplace(options, outFd, err);
        state.rows = &*rows;
    } else {
        state.file = &file;
    }

    const int handle = NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, CaptureState::OnFrame, &state);
    if (handle == 0) {
        std::fprintf(err, "qmxdump: cannot connect to the capture driver: %s\n", NmErrorText(NmGetLastError()));
        return kExitFile;
    }
    if (SendAddressFilter(handle, options, err) != kExitOk) {
        NmDisconnectDriver(handle);
        return kExitFile;
    }
    // Created just before the bind, so that its header holds the start of
    // the capture: the frames' times count from midnight of the bind's day.
    int createError = 0;
    if (state.file != nullptr && file.Create(options.writeQmx.c_str(), &createError) == 0) {
        std::fprintf(err, "qmxdump: cannot create %s: %s\n", options.writeQmx.c_str(), std::strerror(createError));
        NmDisconnectDriver(handle);
        return kExitFile;
    }
    int bound;
    uint32_t bindError;
    {
        StopSignals::Blocked quiet; // the reader thread the bind creates never takes a stop signal
        bound = NmBindAdapter(handle, adapter);
        bindError = NmGetLastError();
    }
    if (bound != 1) {
        std::fprintf(err, "qmxdump: cannot capture on %s: %s\n", adapter, NmErrorText(bindError));
        NmDisconnectDriver(handle);
        if (state.file != nullptr) {
            // It holds no frame; left behind it would pass for an empty capture.
            file.Close();
            unlink(options.writeQmx.c_str());
        }
        return kExitFile;
    }

    uint32_t serviceError = 0;
    const Ending ending = WaitForTheEnd(state, options, handle, &serviceError);
    NmUnbindAdapter(handle);
    if (state.inCallback()) {
        // The unbind gave up waiting for the callback: the reader thread is
        // stuck in it (an output nobody reads) and still uses the state, so
        // nothing of it may be touched or destroyed. What was written stays.
        std::fprintf(err, "qmxdump: the output has taken nothing for 5 seconds; the capture ends without it\n");
        NmDisconnectDriver(handle);
        _exit(kExitFile);
    }
    NmDisconnectDriver(handle);

    int result = kExitOk;
    if (ending == Ending::ServiceGone) {
        std::fprintf(err, "qmxdump: the capture service stopped: %s\n", NmErrorText(serviceError));
        result = kExitFile;
    }
    if (rows) {
        if (rows->Finish(err) != kExitOk) result = kExitFile;
        std::fprintf(err, "qmxdump: %u frame(s) captured\n", state.taken());
        return result;
    }
    // A failed write keeps the file: the writer has cut it back to its last
    // whole record.
    const int closed = file.Close();
    const int writeError = state.writeError();
    if (closed == 0 && writeError == 0) {
        std::fprintf(err, "qmxdump: cannot write %s: %s\n", options.writeQmx.c_str(), std::strerror(errno));
        result = kExitFile;
    }
    if (writeError != 0) {
        std::fprintf(err, "qmxdump: cannot write %s: %s; the capture ended there\n", options.writeQmx.c_str(),
                     std::strerror(writeError));
        result = kExitFile;
    }
    std::fprintf(err, "qmxdump: %u frame(s) written\n", state.taken());
    return result;
}

} // namespace qmx::dump
