// shared_memory.cpp - the ring's memfd and its mappings.
#include "sniffer/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sniffer {

MappedRegion::~MappedRegion() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

MappedRegion::MappedRegion(MappedRegion &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedRegion &MappedRegion::operator=(MappedRegion &&other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) ::munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedRegion MappedRegion::Map(int fd, size_t size) {
    MappedRegion region;
    if (size == 0) {
        errno = EINVAL;
        return region;
    }
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return region;
    region.data_ = static_cast<uint8_t *>(p);
    region.size_ = size;
    return region;
}

UniqueFd CreateSealedMemory(const char *name, size_t size) {
    UniqueFd fd(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) return fd;
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
        ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        int saved = errno;
        fd.reset();
        errno = saved;
    }
    return fd;
}

size_t SealedMemorySize(int fd) {
    int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return 0;
    return static_cast<size_t>(st.st_size);
}

} // namespace sniffer
