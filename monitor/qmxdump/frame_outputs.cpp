// frame_outputs.cpp - writing the frames read to a capture file and/or a
// pcap file.
#include "frame_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dump_options.h"

namespace qmx::dump {

namespace {

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

int FrameOutputs::Open(const std::string &input, const CaptureReader &reader, const std::string &qmxPath,
                       const std::string &pcapPath, FILE *err) {
    for (const std::string *out : {&qmxPath, &pcapPath}) {
        if (!out->empty() && SameFile(input, *out)) {
            std::fprintf(err, "qmxdump: %s is the input file; it is not overwritten\n", out->c_str());
            return kExitUsage;
        }
    }
    if (!qmxPath.empty() && !pcapPath.empty() && SameFile(qmxPath, pcapPath)) {
        std::fprintf(err, "qmxdump: --write-qmx and --write-pcap name the same file\n");
        return kExitUsage;
    }
    midnight_ = reader.midnight();
    if (!qmxPath.empty()) {
        if (qmx_.CreateCaptureFile(qmxPath.c_str(), reader.startTime()) == 0) {
            std::fprintf(err, "qmxdump: cannot create %s: %s\n", qmxPath.c_str(), std::strerror(errno));
            return kExitFile;
        }
        qmxPath_ = qmxPath;
        qmxOpen_ = true;
    }
    if (!pcapPath.empty()) {
        if (pcap_.Create(pcapPath.c_str()) == 0) {
            std::fprintf(err, "qmxdump: cannot create %s: %s\n", pcapPath.c_str(), std::strerror(errno));
            Discard();
            return kExitFile;
        }
        pcapPath_ = pcapPath;
        pcapOpen_ = true;
    }
    return kExitOk;
}

bool FrameOutputs::Write(const CaptureFrame &frame) {
    if (failed_) return false;
    if (qmxOpen_ && qmx_.WriteCaptureRecord(frame.sequence, frame.timestamp, frame.data) == 0) failed_ = true;
    if (!failed_ && pcapOpen_) {
        int64_t seconds = static_cast<int64_t>(midnight_) + frame.timestamp / 1000;
        uint32_t microseconds = frame.timestamp % 1000 * 1000;
        // The original length is the record's; it exceeds the bytes written
        // only for a record the reader had to cut.
        uint32_t original = std::max(frame.storedLength, static_cast<uint32_t>(frame.data.size()));
        if (pcap_.WriteFrame(seconds, microseconds, frame.data, original) == 0) failed_ = true;
    }
    if (failed_) {
        error_ = errno;
        return false;
    }
    ++written_;
    return true;
}

int FrameOutputs::Close(FILE *err) {
    bool ok = !failed_;
    if (qmxOpen_ && qmx_.Close() == 0 && ok) {
        ok = false;
        error_ = errno;
    }
    if (pcapOpen_ && pcap_.Close() == 0 && ok) {
        ok = false;
        error_ = errno;
    }
    if (ok) {
        qmxOpen_ = pcapOpen_ = false;
        return kExitOk;
    }
    std::fprintf(err, "qmxdump: cannot write the output: %s\n", std::strerror(error_));
    Discard();
    return kExitFile;
}

void FrameOutputs::Discard() {
    // Nothing half-written is left behind to be taken for a whole capture.
    if (qmxOpen_) {
        qmx_.Close();
        unlink(qmxPath_.c_str());
    }
    if (pcapOpen_) {
        pcap_.Close();
        unlink(pcapPath_.c_str());
    }
    qmxOpen_ = pcapOpen_ = false;
}

} // namespace qmx::dump
