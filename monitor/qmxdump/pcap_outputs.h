// pcap_outputs.h - the pcap and pcapng outputs of a qmxdump run (a
// conversion or a live capture): either, both or neither, each a file or
// standard output ("-").
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "pcap_file.h"

namespace qmx::dump {

class PcapOutputs {
public:
    // Creates the outputs named (an empty name is none). On a failure the
    // outputs made so far are dropped, *failed names the file and errno
    // says why; false.
    bool Create(const std::string &pcapPath, const std::string &pcapngPath, const char **failed);
    bool any() const { return outputs_[0].open || outputs_[1].open; }

    // Appends a frame stamped midnight + milliseconds to every output, and
    // with flush writes out their buffers. false on a failure: *failed names
    // the file, errno says why.
    bool Write(time_t midnight, uint32_t milliseconds, std::span<const uint8_t> frame, uint32_t originalLength,
               bool flush, const char **failed);
    // Closes them; false (with *failed and errno) when a close failed.
    bool Close(const char **failed);
    // Closes them and drops what was written, so that nothing half-written
    // passes for a whole capture; what stood at their names stays.
    void Discard();

private:
    struct Output {
        PcapFlavor flavor;
        std::string path;
        PcapWriter writer;
        bool open = false;
    };
    Output outputs_[2] = {{PcapFlavor::Pcap, {}, {}, false}, {PcapFlavor::Pcapng, {}, {}, false}};
};

} // namespace qmx::dump
