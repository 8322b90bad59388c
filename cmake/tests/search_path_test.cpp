// search_path_test.cpp - no program or library of the build, and none that
// the install step writes, searches for libraries in the current directory
// or a path relative to it; installed files search $ORIGIN/../lib alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "elf_search_path.h"

namespace zephrane::buildcheck {
namespace {

namespace fs = std::filesystem;

std::string BuildDir() {
    const char *dir = std::getenv("ZEPHRANE_BUILD_DIR");
    return dir != nullptr ? dir : ".";
}

// Every ELF file below the given directories, with its search path.
std::vector<std::pair<std::string, SearchPath>> ElfFiles(const std::vector<fs::path> &roots) {
    std::vector<std::pair<std::string, SearchPath>> files;
    for (const fs::path &root : roots) {
        std::error_code error;
        if (!fs::is_directory(root, error)) continue;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root, error)) {
            if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
            SearchPath path = ReadSearchPath(entry.path().string());
            if (path.elf) files.emplace_back(entry.path().string(), std::move(path));
        }
    }
    return files;
}

std::string Joined(const std::vector<std::string> &elements) {
    std::string text;
    for (const std::string &e : elements) text += (text.empty() ? "" : ":") + e;
    return "[" + text + "]";
}

TEST(SearchPath, AnchoredElements) {
    struct Case {
        const char *element;
        bool anchored;
    } cases[] = {
        {"", false},          {".", false},           {"./lib", false},        {"lib", false},
        {"../lib", false},    {"$ORIGINAL", false},   {"$ORIGIN", true},       {"$ORIGIN/../lib", true},
        {"${ORIGIN}/x", true}, {"/usr/lib", true},     {"/work/build/lib", true},
    };
    for (const Case &c : cases) EXPECT_EQ(IsAnchored(c.element), c.anchored) << "\"" << c.element << "\"";
}

TEST(SearchPath, EveryBuiltFileSearchesOnlyAnchoredPaths) {
    fs::path build = BuildDir();
    auto files = ElfFiles({build / "bin", build / "lib", build / "tests"});
    ASSERT_GE(files.size(), 20u) << "the build's programs and libraries were not found under " << build;
    bool sawProgramPath = false;
    for (const auto &[file, path] : files) {
        EXPECT_TRUE(path.error.empty()) << file << ": " << path.error;
        for (const std::string &element : path.elements)
            EXPECT_TRUE(IsAnchored(element)) << file << " searches \"" << element << "\" in " << Joined(path.elements);
        if (file == (build / "bin" / "qmxdump").string()) {
            EXPECT_EQ(Joined(path.elements), "[$ORIGIN/../lib]") << file;
            sawProgramPath = true;
        }
    }
    EXPECT_TRUE(sawProgramPath) << "qmxdump, which links libpktlink.so, was not among the files";
}

TEST(SearchPath, InstalledFilesSearchOnlyTheirOwnLibraryDirectory) {
    std::string pattern = (fs::temp_directory_path() / "zephrane-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path prefix = pattern;
    std::string command = std::string("'") + CMAKE_COMMAND_PATH + "' --install '" + BuildDir() + "' --prefix '" +
                          prefix.string() + "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    auto files = ElfFiles({prefix});
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
    ASSERT_EQ(status, 0) << command;
    ASSERT_FALSE(files.empty()) << "the install step wrote no program or library";
    for (const auto &[file, path] : files) {
        EXPECT_TRUE(path.error.empty()) << file << ": " << path.error;
        if (!path.elements.empty()) {
            EXPECT_EQ(Joined(path.elements), "[$ORIGIN/../lib]") << file;
        }
    }
}

} // namespace
} // namespace zephrane::buildcheck
