// repeated_capture.cpp - a sample's frames repeated into a capture file.
#include "repeated_capture.h"

#include <cstdio>
#include <vector>

#include "capture_file.h"
#include "capture_reader.h"

namespace bench {

bool WriteRepeatedCapture(const std::string &sample, const std::string &path, uint32_t frames) {
    qmx::CaptureReader reader;
    std::string error;
    if (reader.Open(sample.c_str(), &error) != 1) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::vector<std::vector<uint8_t>> sampleFrames;
    qmx::CaptureFrame frame;
    while (reader.Next(&frame) == qmx::ReadStatus::Frame) sampleFrames.emplace_back(frame.data.begin(), frame.data.end());
    qmx::CaptureFileWriter writer;
    if (sampleFrames.empty() || writer.CreateCaptureFile(path.c_str()) != 1) return false;
    for (uint32_t i = 0; i < frames; ++i) {
        if (writer.WriteCaptureRecord(i + 1, i, sampleFrames[i % sampleFrames.size()]) != 1) return false;
    }
    return writer.Close() == 1;
}

} // namespace bench
