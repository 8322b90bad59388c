// mutations.h - deterministic mutations of a seed for the replay tests: bit
// flips, cuts, boundary bytes (0x00, 0xFF, 0x7F, 0x80) put in or written
// over, chunks copied or dropped, and length-like fields set to huge values.
// The same seed bytes, stream and index give the same result on every run
// and every machine: the generator is our own, not the library's
// distributions, whose results differ between implementations.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zephrane::fuzz {

// A stream number from a name (FNV-1a), so that each seed file gets
// mutations of its own.
uint64_t StreamOf(std::string_view name);

// Mutation `index` of `seed` in stream `stream`: one to three steps.
std::vector<uint8_t> Mutate(std::span<const uint8_t> seed, uint64_t stream, uint32_t index);

} // namespace zephrane::fuzz
