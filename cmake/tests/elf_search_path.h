// elf_search_path.h - reads the library search path (DT_RPATH and
// DT_RUNPATH) out of an ELF file's dynamic section, and judges its elements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zephrane::buildcheck {

struct SearchPath {
    bool elf = false;                  // false: not an ELF file (skipped)
    std::string error;                 // an ELF file that could not be read
    std::vector<std::string> elements; // of DT_RPATH, then DT_RUNPATH, split at ':'
};

// Reads the 64-bit little-endian ELF file at path; every read is checked
// against the file and the section it belongs to.
SearchPath ReadSearchPath(const std::string &path);

// True for an element the loader resolves the same way from any current
// directory: an absolute path, or one anchored at $ORIGIN (the file's own
// directory). An empty element, ".", and every other relative one are not.
bool IsAnchored(std::string_view element);

} // namespace zephrane::buildcheck
