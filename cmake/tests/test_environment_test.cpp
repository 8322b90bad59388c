// test_environment_test.cpp - every GoogleTest case runs with both folders
// of the build in its environment: ZEPHRANE_BUILD_DIR (the programs, the
// plug-ins, the screenshots) and ZEPHRANE_SOURCE_DIR (samples, man pages,
// docs), each naming the tree it stands for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(TestEnvironment, NamesTheBuildAndTheSourceTree) {
    const struct {
        const char *variable;
        const char *marker; // a file only that tree holds
    } cases[] = {
        {"ZEPHRANE_BUILD_DIR", "CMakeCache.txt"},
        {"ZEPHRANE_SOURCE_DIR", "cmake/Zephrane.cmake"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variable);
        const char *folder = std::getenv(c.variable);
        ASSERT_NE(folder, nullptr) << c.variable << " is not set";
        EXPECT_TRUE(fs::path(folder).is_absolute()) << folder;
        EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / c.marker)) << folder << " holds no " << c.marker;
    }
}

} // namespace
