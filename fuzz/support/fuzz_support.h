// fuzz_support.h - what the fuzz targets share: the entry point they all
// define, splitting one input into parts, and a file in memory for the
// readers that take a path.
//
// Every target defines LLVMFuzzerTestOneInput; libFuzzer calls it in the
// fuzzer programs, the replay tests call it over the seed corpus. A target
// sets itself up on its first call, so both callers work alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Optional set-up before fuzzing starts; libFuzzer calls it, the replay
// tests do not (the targets set up on their first input anyway).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace zephrane::fuzz {

// Parts of one input: several frames, packets or files travel in one input
// separated by this marker, so that state carried from one part to the next
// (an RPC call and its reply, a filter request and the frames it filters)
// is found and reproduced by a single input.
inline constexpr std::string_view kPartSeparator = "~ZPART~";

// The parts between separators, in order; an input without a separator is
// one part. Parts may be empty.
std::vector<std::span<const uint8_t>> SplitParts(std::span<const uint8_t> input);

// Joins parts with the separator (the inverse of SplitParts), for seeds.
std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>> &parts);

// "a,b,c" to {"a", "b", "c"}; empty items are dropped.
std::vector<std::string> SplitList(std::string_view list);

// An anonymous file in memory holding given bytes, reachable by a path
// while the object lives.
class MemoryFile {
public:
    explicit MemoryFile(std::span<const uint8_t> bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    bool valid() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // /proc/self/fd/N: opening it opens the same file again.
    const std::string &path() const { return path_; }
    // The file's bytes as they are now (after others wrote to it).
    std::vector<uint8_t> Contents() const;

private:
    int fd_ = -1;
    std::string path_;
};

// Ends the program with a message when an invariant of the code under test
// does not hold: a failure the fuzzer and the replay tests report as a crash.
[[noreturn]] void InvariantBroken(const char *what);
inline void Require(bool holds, const char *what) {
    if (!holds) InvariantBroken(what);
}

} // namespace zephrane::fuzz
