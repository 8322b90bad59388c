// frame_outputs.cpp - writing the frames read to a capture file, a pcap
// file and a pcapng file.
#include "frame_outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dump_options.h"
#include "messages.h"

namespace qmx::dump {

int FrameOutputs::Open(const std::string &input, const CaptureReader &reader, const std::string &qmxPath,
                       const std::string &pcapPath, const std::string &pcapngPath, FILE *err) {
    const std::pair<const char *, const std::string *> outputs[] = {
        {"--write-qmx", &qmxPath}, {"--write-pcap", &pcapPath}, {"--write-pcapng", &pcapngPath}};
    for (size_t i = 0; i < 3; ++i) {
        const std::string &out = *outputs[i].second;
        if (out.empty()) continue;
        if (zephrane::SameFile(input, out)) {
            Message(err, "qmxdump: %s is the input file; it is not overwritten\n", out.c_str());
            return kExitUsage;
        }
        for (size_t j = i + 1; j < 3; ++j)
            if (zephrane::SameFile(out, *outputs[j].second) || (out == *outputs[j].second)) {
                Message(err, "qmxdump: %s and %s name the same file\n", outputs[i].first, outputs[j].first);
                return kExitUsage;
            }
    }
    midnight_ = reader.midnight();
    if (!qmxPath.empty()) {
        if (qmx_.CreateCaptureFile(qmxOutput_.Open(qmxPath), reader.startTime()) == 0) {
            Message(err, "qmxdump: cannot create %s: %s\n", qmxPath.c_str(), std::strerror(errno));
            return kExitFile;
        }
        qmxOpen_ = true;
    }
    const char *failed = nullptr;
    if (!pcap_.Create(pcapPath, pcapngPath, &failed)) {
        Message(err, "qmxdump: cannot create %s: %s\n", failed, std::strerror(errno));
        Discard();
        return kExitFile;
    }
    return kExitOk;
}

bool FrameOutputs::Write(const CaptureFrame &frame) {
    if (failed_) return false;
    if (qmxOpen_ && qmx_.WriteCaptureRecord(frame.sequence, frame.timestamp, frame.data) == 0) failed_ = true;
    // The original length is the record's; it exceeds the bytes written
    // only for a record the reader had to cut.
    uint32_t original = std::max(frame.storedLength, static_cast<uint32_t>(frame.data.size()));
    const char *unused = nullptr;
    if (!failed_ && !pcap_.Write(midnight_, frame.timestamp, frame.data, original, false, &unused)) failed_ = true;
    if (failed_) {
        error_ = errno;
        return false;
    }
    ++written_;
    return true;
}

int FrameOutputs::Close(FILE *err) {
    if (failed_) {
        // A conversion cut short is no copy of the input: it stays out.
        Discard();
        Message(err, "qmxdump: cannot write the output: %s\n", std::strerror(error_));
        return kExitFile;
    }
    bool ok = true;
    if (qmxOpen_ && (qmx_.Close() == 0 || !qmxOutput_.Commit()) && ok) {
        ok = false;
        error_ = errno;
    }
    const char *unused = nullptr;
    if (!pcap_.Close(&unused) && ok) {
        ok = false;
        error_ = errno;
    }
    if (ok) {
        qmxOpen_ = false;
        return kExitOk;
    }
    Message(err, "qmxdump: cannot write the output: %s\n", std::strerror(error_));
    Discard();
    return kExitFile;
}

void FrameOutputs::Discard() {
    // Nothing half-written is left behind to be taken for a whole capture.
    if (qmxOpen_) {
        qmx_.Close();
        qmxOutput_.Abandon();
    }
    pcap_.Discard();
    qmxOpen_ = false;
}

} // namespace qmx::dump
