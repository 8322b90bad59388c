// live_capture.cpp - qmxdump's live capture: the frame callback on
// pktlink's reader thread (decode and print, or append the frame to the
// outputs: a capture file, a pcap file, a pcapng file), and the main
// thread's connect, bind, wait for the end, unbind and disconnect.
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
#include "pcap_outputs.h"
#include "pktlink.h"
#include "signals/stop_signals.h"
#include "zephrane/output_file.h"
#include "messages.h"

namespace qmx::dump {

namespace {

// How often the main thread looks at the stop conditions and at the state
// of the capture.
constexpr long kPollNanoseconds = 20 * 1000 * 1000;

// The run's state: the callback's context.
class CaptureState {
public:
    // Set by the main thread before the bind; then used by the reader
    // thread alone until the unbind. Either rows or the outputs are set.
    DecodedRows *rows = nullptr;
    CaptureRecordWriter *file = nullptr;
    PcapOutputs *pcap = nullptr;
    const PacketFilter *filter = nullptr;
    const char *qmxName = "";   // the capture file's name, for messages
    time_t midnight = 0;        // the zero of the frames' time stamps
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
        state->failedOutput_.store(state->qmxName);
        state->finished_.store(true);
    }

    // Read by the main thread.
    bool finished() const { return finished_.load(); }
    bool inCallback() const { return inCallback_.load(); }
    uint32_t taken() const { return taken_.load(); }
    int writeError() const { return writeError_.load(); }
    const char *failedOutput() const { return failedOutput_.load(); }

private:
    void Take(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame) {
        // Frames that come between the last one wanted and the unbind are
        // not taken, so that --count N gives exactly N.
        if (finished_.load() || !filter->Matches(frame, static_cast<uint32_t>(frame.size()))) return;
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
            written = file == nullptr || file->Write(sequence, timestamp, frame) == 1;
            if (written) written = WritePcap(timestamp, frame);
        }
        if (written) taken_.store(n + 1);
        if (!written || n + 1 >= limit) finished_.store(true);
    }

    // The pcap outputs' buffers go out at the latest with the first frame
    // 100 ms after the last flush.
    bool WritePcap(uint32_t timestamp, std::span<const uint8_t> frame) {
        if (pcap == nullptr || !pcap->any()) return true;
        const int64_t now = MonotonicMilliseconds();
        const bool flush = now - lastPcapFlush_ >= kFlushIntervalMs;
        if (flush) lastPcapFlush_ = now;
        const char *failed = nullptr;
        if (pcap->Write(midnight, timestamp, frame, static_cast<uint32_t>(frame.size()), flush, &failed)) return true;
        writeError_.store(errno != 0 ? errno : EIO);
        failedOutput_.store(failed);
        return false;
    }

    int64_t lastPcapFlush_ = 0; // reader thread only

    // Written by the reader thread, read by the main thread.
    std::atomic<uint32_t> taken_{0};
    std::atomic<bool> finished_{false};   // the count is reached, or the output failed
    std::atomic<bool> inCallback_{false};
    std::atomic<int> writeError_{0};
    std::atomic<const char *> failedOutput_{""};
};

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Why the wait for the end of the capture ended.
enum class Ending { Stopped, ServiceGone };

// The main thread's wait: until the state is finished, the time is up, a
// stop signal came, or the capture has ended by itself (the capture service
// has gone, and with it pktlink's reader thread).
Ending WaitForTheEnd(const zephrane::StopSignals &signals, const CaptureState &state, const DumpOptions &options,
                     int handle, uint32_t *serviceError) {
    const double end = options.secondsGiven ? MonotonicSeconds() + options.seconds : 0;
    for (;;) {
        if (signals.requested() || state.finished()) return Ending::Stopped;
        if (options.secondsGiven && MonotonicSeconds() >= end) return Ending::Stopped;
        // Without this look a capture without a count or a time would wait
        // forever for a service that has died.
        if (NmGetCaptureState(handle, serviceError) == CAPTURE_ENDED) return Ending::ServiceGone;
        timespec pause{0, kPollNanoseconds};
        nanosleep(&pause, nullptr); // a stop signal ends it early
    }
}

} // namespace

int RunLive(const DumpOptions &options, const PacketFilter &filter, int outFd, FILE *err) {
    zephrane::StopSignals signals;
    const char *adapter = options.liveAdapter.c_str();
    std::optional<DecodedRows> rows;
    CaptureRecordWriter file;
    zephrane::OutputFile fileOutput; // the name of file's output
    PcapOutputs pcap;
    CaptureState state;
    state.filter = &filter;
    file.SetFaultHandler(CaptureState::OnFault, &state);
    if (options.countGiven) state.limit = options.count;
    // The decoder table is complete before any frame can arrive.
    if (!options.converting()) {
        rows.emplace(options, outFd, err);
        if (rows->noDecoders()) return DecodedRows::ReportNoDecoders(err);
        state.rows = &*rows;
    } else {
        if (!options.writeQmx.empty()) state.file = &file;
        state.qmxName = options.writeQmx.c_str();
        state.pcap = &pcap;
    }
    // Outputs made so far, removed when the capture cannot start: left
    // behind they would pass for empty captures.
    auto removeOutputs = [&]() {
        if (state.file != nullptr) {
            file.Close();
            fileOutput.Abandon();
        }
        pcap.Discard();
    };

    const int handle = NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, CaptureState::OnFrame, &state);
    if (handle == 0) {
        Message(err, "qmxdump: cannot connect to the capture driver: %s\n", NmErrorText(NmGetLastError()));
        return kExitFile;
    }
    if (SendAddressFilter(handle, options, err) != kExitOk) {
        NmDisconnectDriver(handle);
        return kExitFile;
    }
    // The service runs the expression's program (in the kernel where it
    // can): frames it rejects never reach this process. The check in Take
    // stays for frames the service queued before the program came.
    static_assert(sizeof(bpf_insn) == 8);
    const std::span<const bpf_insn> program = filter.program();
    if (!program.empty() &&
        NmSetFilterProgram(handle, program.data(), static_cast<uint32_t>(program.size())) != 1) {
        Message(err, "qmxdump: the capture driver refused the filter expression: %s\n",
                     NmErrorText(NmGetLastError()));
        NmDisconnectDriver(handle);
        return kExitFile;
    }
    // Created just before the bind, so that the capture file's header holds
    // the start of the capture: the frames' times count from midnight of
    // the bind's day, for the pcap outputs too.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const CaptureStartTime start = LocalCaptureTime(now.tv_sec, static_cast<uint32_t>(now.tv_nsec / 1000000));
    state.midnight = LocalMidnight(start);
    if (rows) rows->SetMidnight(state.midnight);
    int createError = 0;
    if (state.file != nullptr &&
        file.Create(fileOutput.Open(options.writeQmx), start, &createError) == 0) {
        Message(err, "qmxdump: cannot create %s: %s\n", options.writeQmx.c_str(), std::strerror(createError));
        NmDisconnectDriver(handle);
        return kExitFile;
    }
    const char *failed = nullptr;
    if (state.pcap != nullptr && !pcap.Create(options.writePcap, options.writePcapng, &failed)) {
        Message(err, "qmxdump: cannot create %s: %s\n", failed, std::strerror(errno));
        removeOutputs();
        NmDisconnectDriver(handle);
        return kExitFile;
    }
    int bound;
    uint32_t bindError;
    {
        zephrane::StopSignals::Blocked quiet; // the reader thread the bind creates never takes a stop signal
        bound = NmBindAdapter(handle, adapter);
        bindError = NmGetLastError();
    }
    if (bound != 1) {
        Message(err, "qmxdump: cannot capture on %s: %s\n", adapter, NmErrorText(bindError));
        NmDisconnectDriver(handle);
        removeOutputs();
        return kExitFile;
    }

    uint32_t serviceError = 0;
    const Ending ending = WaitForTheEnd(signals, state, options, handle, &serviceError);
    NmUnbindAdapter(handle);
    if (state.inCallback()) {
        // The unbind gave up waiting for the callback: the reader thread is
        // stuck in it (an output nobody reads) and still uses the state, so
        // nothing of it may be touched or destroyed. What was written stays.
        Message(err, "qmxdump: the output has taken nothing for 5 seconds; the capture ends without it\n");
        NmDisconnectDriver(handle);
        _exit(kExitFile);
    }
    NmDisconnectDriver(handle);

    int result = kExitOk;
    if (ending == Ending::ServiceGone) {
        Message(err, "qmxdump: the capture service stopped: %s\n", NmErrorText(serviceError));
        result = kExitFile;
    }
    if (rows) {
        if (rows->Finish(err) != kExitOk) result = kExitFile;
        Message(err, "qmxdump: %u frame(s) captured\n", state.taken());
        return result;
    }
    // A failed write keeps the capture file, which its writer has cut back
    // to its last whole record; a pcap output, which may end inside a
    // record, is dropped and what stood at its name stays.
    int closeError = 0;
    const char *unclosed = nullptr;
    if (state.file != nullptr) {
        // Even after a failure what was captured takes the file's place.
        const bool closed = file.Close() != 0;
        const int saved = errno;
        const bool placed = fileOutput.Commit();
        if (!closed || !placed) {
            closeError = closed ? errno : saved;
            unclosed = options.writeQmx.c_str();
        }
    }
    if (!pcap.Close(&failed) && unclosed == nullptr) {
        closeError = errno;
        unclosed = failed;
    }
    const int writeError = state.writeError();
    if (writeError != 0) {
        Message(err, "qmxdump: cannot write %s: %s; the capture ended there\n", state.failedOutput(),
                     std::strerror(writeError));
        result = kExitFile;
    } else if (unclosed != nullptr) {
        Message(err, "qmxdump: cannot write %s: %s\n", unclosed, std::strerror(closeError));
        result = kExitFile;
    }
    Message(err, "qmxdump: %u frame(s) written\n", state.taken());
    return result;
}

} // namespace qmx::dump
