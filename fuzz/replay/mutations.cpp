// mutations.cpp - the mutation steps of the replay tests.
#include "mutations.h"

#include <algorithm>

namespace zephrane::fuzz {
namespace {

// splitmix64: small, fast and fully specified.
class Generator {
public:
    explicit Generator(uint64_t state) : state_(state) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to bound - 1; bound > 0.
    size_t below(size_t bound) { return static_cast<size_t>(next() % bound); }

private:
    uint64_t state_;
};

constexpr uint8_t kBoundaryBytes[] = {0x00, 0xFF, 0x7F, 0x80};
// Values that break lengths and counts: all ones, the sign bit, just below
// it, the 16-bit limits and zero.
constexpr uint32_t kHugeValues[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFF0u,
                                    0x0000FFFFu, 0x00008000u, 0x00007FFFu, 0x00000000u};

uint8_t BoundaryByte(Generator &g) { return kBoundaryBytes[g.below(sizeof kBoundaryBytes)]; }

void FlipBits(std::vector<uint8_t> &b, Generator &g) {
    if (b.empty()) return;
    for (size_t n = 1 + g.below(8); n > 0; --n) b[g.below(b.size())] ^= static_cast<uint8_t>(1u << g.below(8));
}

void Truncate(std::vector<uint8_t> &b, Generator &g) {
    if (!b.empty()) b.resize(g.below(b.size()));
}

void InsertBoundary(std::vector<uint8_t> &b, Generator &g) {
    size_t at = g.below(b.size() + 1);
    std::vector<uint8_t> bytes(1 + g.below(4));
    for (uint8_t &byte : bytes) byte = BoundaryByte(g);
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

void OverwriteBoundary(std::vector<uint8_t> &b, Generator &g) {
    if (b.empty()) return;
    size_t at = g.below(b.size());
    for (size_t n = 1 + g.below(4); n > 0 && at < b.size(); --n, ++at) b[at] = BoundaryByte(g);
}

// A 16- or 32-bit field, big- or little-endian, most often on a word
// boundary, where the formats keep their lengths.
void HugeLength(std::vector<uint8_t> &b, Generator &g) {
    size_t width = g.below(3) == 0 ? 2 : 4;
    if (b.size() < width) return;
    size_t at = g.below(b.size() - width + 1);
    if (g.below(2) == 0) at &= ~size_t{3};
    uint32_t value = kHugeValues[g.below(std::size(kHugeValues))];
    bool bigEndian = g.below(2) == 0;
    for (size_t i = 0; i < width; ++i) {
        size_t shift = 8 * (bigEndian ? width - 1 - i : i);
        b[at + i] = static_cast<uint8_t>(value >> shift);
    }
}

void CopyChunk(std::vector<uint8_t> &b, Generator &g) {
    if (b.empty()) return;
    size_t from = g.below(b.size());
    size_t length = 1 + g.below(std::min<size_t>(b.size() - from, 64));
    std::vector<uint8_t> chunk(b.begin() + static_cast<std::ptrdiff_t>(from),
                               b.begin() + static_cast<std::ptrdiff_t>(from + length));
    size_t at = g.below(b.size() + 1);
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
}

void DropChunk(std::vector<uint8_t> &b, Generator &g) {
    if (b.empty()) return;
    size_t from = g.below(b.size());
    size_t length = 1 + g.below(std::min<size_t>(b.size() - from, 16));
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + length));
}

using Step = void (*)(std::vector<uint8_t> &, Generator &);
// Bit flips and huge lengths find the most; they come twice.
constexpr Step kSteps[] = {FlipBits,   FlipBits,   Truncate,  InsertBoundary, OverwriteBoundary,
                           HugeLength, HugeLength, CopyChunk, DropChunk};

} // namespace

uint64_t StreamOf(std::string_view name) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::vector<uint8_t> Mutate(std::span<const uint8_t> seed, uint64_t stream, uint32_t index) {
    Generator g(stream ^ (uint64_t{index} * 0xD6E8FEB86659FD93ull));
    std::vector<uint8_t> bytes(seed.begin(), seed.end());
    for (size_t steps = 1 + g.below(3); steps > 0; --steps) kSteps[g.below(std::size(kSteps))](bytes, g);
    return bytes;
}

} // namespace zephrane::fuzz
