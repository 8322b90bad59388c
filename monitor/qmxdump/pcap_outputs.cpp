// pcap_outputs.cpp - writing frames to the pcap and pcapng outputs.
#include "pcap_outputs.h"

namespace qmx::dump {

bool PcapOutputs::Create(const std::string &pcapPath, const std::string &pcapngPath, const char **failed) {
    const std::string *paths[2] = {&pcapPath, &pcapngPath};
    for (size_t i = 0; i < 2; ++i) {
        Output &output = outputs_[i];
        if (paths[i]->empty()) continue;
        output.path = *paths[i];
        if (output.writer.Create(output.path.c_str(), output.flavor) == 0) {
            *failed = output.path.c_str();
            const int saved = errno;
            Discard();
            errno = saved;
            return false;
        }
        output.open = true;
    }
    return true;
}

bool PcapOutputs::Write(time_t midnight, uint32_t milliseconds, std::span<const uint8_t> frame,
                        uint32_t originalLength, bool flush, const char **failed) {
    // pcap and pcapng have whole seconds and microseconds.
    const int64_t seconds = static_cast<int64_t>(midnight) + milliseconds / 1000;
    const uint32_t microseconds = milliseconds % 1000 * 1000;
    for (Output &output : outputs_) {
        if (!output.open) continue;
        if (output.writer.WriteFrame(seconds, microseconds, frame, originalLength) == 0 ||
            (flush && !output.writer.Flush())) {
            *failed = output.path.c_str();
            return false;
        }
    }
    return true;
}

bool PcapOutputs::Close(const char **failed) {
    bool ok = true;
    for (Output &output : outputs_) {
        if (!output.open) continue;
        output.open = false;
        if (output.writer.Close() == 0 && ok) {
            ok = false;
            *failed = output.path.c_str();
        }
    }
    return ok;
}

void PcapOutputs::Discard() {
    for (Output &output : outputs_) {
        if (output.open) output.writer.Discard();
        output.open = false;
    }
}

} // namespace qmx::dump
