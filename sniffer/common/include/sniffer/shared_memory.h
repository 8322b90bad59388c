// shared_memory.h - the memory the frame ring lives in: a memfd that the
// service creates and seals against resizing, and the mapping that each side
// makes of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zephrane/unique_fd.h"

namespace sniffer {

using zephrane::UniqueFd;

// A shared read-write mapping of a whole file, unmapped when its owner ends.
class MappedRegion {
public:
    MappedRegion() = default;
    ~MappedRegion();
    MappedRegion(MappedRegion &&other) noexcept;
    MappedRegion &operator=(MappedRegion &&other) noexcept;
    MappedRegion(const MappedRegion &) = delete;
    MappedRegion &operator=(const MappedRegion &) = delete;

    // Maps `size` bytes of fd; an invalid region (errno set) on failure.
    static MappedRegion Map(int fd, size_t size);

    bool valid() const { return data_ != nullptr; }
    std::span<uint8_t> bytes() const { return {data_, size_}; }

private:
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

// A new memfd of `size` zero bytes, sealed so that neither side can shrink
// it (which would make the other side's accesses fault) or grow it. Invalid
// (errno set) on failure.
UniqueFd CreateSealedMemory(const char *name, size_t size);

// The size of a memfd received from the other side, or 0 when it is not a
// memfd sealed against shrinking (so that mapping it would be unsafe).
size_t SealedMemorySize(int fd);

} // namespace sniffer
