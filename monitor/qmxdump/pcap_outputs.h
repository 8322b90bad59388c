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
    // outputs made so far are removed, *failed names the file and errno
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
    // Closes them and removes the files, so that nothing half-written
    // passes for a whole capture.
    void Discard();

private:
    struct Output {
        PcapFlavor flavor;
        std::string path;
        PcapWriter writer;
        bool open = false;
        bool made = false; // created by this run: Discard removes it
    };
    Output outputs_[2] = {{PcapFlavor::Pcap, {}, {}, false, false}, {PcapFlavor::Pcapng, {}, {}, false, false}};
};

// Removes a partial output unless it is standard output.
void RemovePartialOutput(const std::string &path);

} // namespace qmx::dump
