// repeated_capture.h - a large capture file for the monitor's benchmarks:
// the frames of a sample file repeated.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Writes a capture file of `frames` records, numbered from 1, whose frames
// are the sample's over and over. False (with a message on stderr when the
// sample cannot be read) on failure.
bool WriteRepeatedCapture(const std::string &sample, const std::string &path, uint32_t frames);

} // namespace bench
