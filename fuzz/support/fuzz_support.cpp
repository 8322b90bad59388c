// fuzz_support.cpp - splitting inputs into parts and files in memory.
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zephrane::fuzz {

std::vector<std::span<const uint8_t>> SplitParts(std::span<const uint8_t> input) {
    const auto separator = std::span(reinterpret_cast<const uint8_t *>(kPartSeparator.data()), kPartSeparator.size());
    std::vector<std::span<const uint8_t>> parts;
    for (;;) {
        auto at = std::search(input.begin(), input.end(), separator.begin(), separator.end());
        parts.push_back(input.first(static_cast<size_t>(at - input.begin())));
        if (at == input.end()) return parts;
        input = input.subspan(static_cast<size_t>(at - input.begin()) + separator.size());
    }
}

std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>> &parts) {
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined.insert(joined.end(), kPartSeparator.begin(), kPartSeparator.end());
        joined.insert(joined.end(), parts[i].begin(), parts[i].end());
    }
    return joined;
}

std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> items;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

MemoryFile::MemoryFile(std::span<const uint8_t> bytes) {
    fd_ = memfd_create("zephrane-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) return;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        written += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
    if (fd_ >= 0) close(fd_);
}

std::vector<uint8_t> MemoryFile::Contents() const {
    std::vector<uint8_t> bytes;
    if (fd_ < 0) return bytes;
    uint8_t chunk[4096];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd_, chunk, sizeof chunk, at);
        if (n <= 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
        at += n;
    }
}

void InvariantBroken(const char *what) {
    std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
    std::abort();
}

} // namespace zephrane::fuzz
