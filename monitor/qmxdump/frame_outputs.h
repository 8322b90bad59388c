// frame_outputs.h - qmxdump's conversions: the frames read go to a capture
// file, a pcap file, a pcapng file, or several of them; "-" names standard
// output.
#pragma once

#include <cstdio>
#include <string>

#include "capture_file.h"
#include "capture_reader.h"
#include "pcap_outputs.h"
#include "zephrane/output_file.h"

namespace qmx::dump {

class FrameOutputs {
public:
    // Creates the outputs named (empty names are skipped). The capture
    // file's header gets the input's start time; pcap times are the input's
    // midnight plus each frame's milliseconds. kExitOk, kExitUsage when an
    // output is the input itself, kExitFile when one cannot be created; a
    // message goes to err.
    int Open(const std::string &input, const CaptureReader &reader, const std::string &qmxPath,
             const std::string &pcapPath, const std::string &pcapngPath, FILE *err);
    // false once a write has failed.
    bool Write(const CaptureFrame &frame);
    // Closes the outputs; a failure is reported and the partial outputs
    // removed. kExitOk or kExitFile.
    int Close(FILE *err);
    // After a failure elsewhere: closes and removes the outputs.
    void Discard();
    uint64_t written() const { return written_; }

private:
    CaptureFileWriter qmx_;
    zephrane::OutputFile qmxOutput_; // the name qmx_ writes to
    bool qmxOpen_ = false;
    PcapOutputs pcap_;
    bool failed_ = false;
    int error_ = 0;
    time_t midnight_ = 0;
    uint64_t written_ = 0;
};

} // namespace qmx::dump
