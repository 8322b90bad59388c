// echo_record.h - the records form of the echo runs: one line of fixed
// fields for each echo request of a ping, for each hop and probe of a
// traceroute, and for the end of a run. pingwerk-echo prints them
// (--records) for a window program that may open no ICMP socket itself; the
// window reads them back and shows them as it shows its own results.
//
//   echo STATUS ADDRESS RTT SAME   a request: STATUS 0 for a reply (SAME 1
//                                  when it carried the data sent, else 0),
//                                  else the report's or the error's code
//   hop HOP                        a hop's probes start
//   probe HOP PROBE RTT ADDRESS    a probe's answer; RTT "*" for a lost one
//   error HOP PROBE STATUS         a probe that failed with STATUS
//   end COUNT                      the run is over: good replies (ping),
//                                  1 when the destination replied (traceroute)
//
// Fields are separated by one space; numbers are decimal, addresses dotted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pingwerk {

enum class RecordKind { kEcho, kHop, kProbe, kError, kEnd };

constexpr long kLostProbe = -1; // the RTT of a probe that got no answer

struct EchoRecord {
    RecordKind kind = RecordKind::kEnd;
    uint32_t status = 0;   // echo, error
    uint32_t address = 0;  // echo, probe: who answered (network order in memory)
    long rtt = 0;          // echo, probe: milliseconds (probe: kLostProbe for none)
    bool sameData = false; // echo
    int hop = 0;           // hop, probe, error: 1 to kRecordHopMax
    int probe = 0;         // probe, error: 1 to kRecordProbeMax
    uint32_t count = 0;    // end
};

constexpr int kRecordHopMax = 255;
constexpr int kRecordProbeMax = 3;
constexpr size_t kRecordLineMax = 80; // the longest line, its NUL included

// Where a run's records go instead of its pane (the helper's standard output).
struct RecordSink {
    void *context = nullptr;
    void (*put)(void *context, const EchoRecord &record) = nullptr;
};

// The record's line, without a line end; its length.
size_t FormatRecord(const EchoRecord &record, char (&line)[kRecordLineMax]);

// Reads one line (without its line end); false when it is no record by the
// rules above, numbers and addresses in range.
bool ParseRecord(std::string_view line, EchoRecord &record);

} // namespace pingwerk
