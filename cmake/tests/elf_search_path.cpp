// elf_search_path.cpp - the search path of an ELF file, read with pread
// from its program headers and dynamic section.
#include "elf_search_path.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace zephrane::buildcheck {
namespace {

class File {
public:
    explicit File(const std::string &path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) close(fd_);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    bool ok() const { return fd_ >= 0; }

    // Reads exactly size bytes at offset; false when the file is shorter.
    bool Read(uint64_t offset, void *out, size_t size) const {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        auto *p = static_cast<char *>(out);
        while (size > 0) {
            ssize_t n = pread(fd_, p, size, static_cast<off_t>(offset));
            if (n <= 0) return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            size -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

// The file offset of a virtual address inside a loaded segment's file bytes.
std::optional<uint64_t> FileOffset(const std::vector<Elf64_Phdr> &segments, uint64_t address) {
    for (const Elf64_Phdr &s : segments) {
        if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz)
            return s.p_offset + (address - s.p_vaddr);
    }
    return std::nullopt;
}

void Split(std::string_view text, std::vector<std::string> &out) {
    for (;;) {
        size_t colon = text.find(':');
        out.emplace_back(text.substr(0, colon));
        if (colon == std::string_view::npos) return;
        text.remove_prefix(colon + 1);
    }
}

} // namespace

bool IsAnchored(std::string_view element) {
    if (element.starts_with('/')) return true;
    for (std::string_view origin : {"$ORIGIN", "${ORIGIN}"}) {
        if (element.starts_with(origin)) {
            std::string_view rest = element.substr(origin.size());
            return rest.empty() || rest.starts_with('/');
        }
    }
    return false;
}

SearchPath ReadSearchPath(const std::string &path) {
    SearchPath result;
    File file(path);
    Elf64_Ehdr header{};
    if (!file.ok() || !file.Read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return result;
    result.elf = true;
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        (header.e_phnum > 0 && header.e_phentsize != sizeof(Elf64_Phdr))) {
        result.error = "not a 64-bit little-endian ELF file";
        return result;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (size_t i = 0; i < segments.size(); ++i) {
        if (!file.Read(header.e_phoff + i * sizeof(Elf64_Phdr), &segments[i], sizeof(Elf64_Phdr))) {
            result.error = "program headers cut short";
            return result;
        }
    }
    const Elf64_Phdr *dynamic = nullptr;
    for (const Elf64_Phdr &s : segments)
        if (s.p_type == PT_DYNAMIC) dynamic = &s;
    if (dynamic == nullptr) return result; // linked statically: no search path

    uint64_t stringTable = 0, stringsSize = 0;
    std::vector<uint64_t> pathOffsets[2]; // DT_RPATH, DT_RUNPATH
    bool haveTable = false;
    for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic->p_filesz; at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry{};
        if (!file.Read(dynamic->p_offset + at, &entry, sizeof entry)) {
            result.error = "dynamic section cut short";
            return result;
        }
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_STRTAB) {
            stringTable = entry.d_un.d_ptr;
            haveTable = true;
        }
        if (entry.d_tag == DT_STRSZ) stringsSize = entry.d_un.d_val;
        if (entry.d_tag == DT_RPATH) pathOffsets[0].push_back(entry.d_un.d_val);
        if (entry.d_tag == DT_RUNPATH) pathOffsets[1].push_back(entry.d_un.d_val);
    }
    if (pathOffsets[0].empty() && pathOffsets[1].empty()) return result;
    std::optional<uint64_t> tableOffset = haveTable ? FileOffset(segments, stringTable) : std::nullopt;
    if (!tableOffset) {
        result.error = "no string table for the search path";
        return result;
    }
    for (const auto &offsets : pathOffsets) {
        for (uint64_t offset : offsets) {
            std::string text;
            for (uint64_t i = offset;; ++i) {
                char c = 0;
                if (i >= stringsSize || !file.Read(*tableOffset + i, &c, 1)) {
                    result.error = "search path string outside the string table";
                    return result;
                }
                if (c == '\0') break;
                text += c;
            }
            Split(text, result.elements);
        }
    }
    return result;
}

} // namespace zephrane::buildcheck
