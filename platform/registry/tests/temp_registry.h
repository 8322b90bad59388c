// temp_registry.h - a test fixture giving each test its own empty registry
// database in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "zephrane/registry.h"

namespace zephrane::registry::testing {

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class TempRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "zreg-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        dbPath_ = (dir_ / "registry.db").string();
        UseDatabase(dbPath_);
    }
    void TearDown() override {
        UseDatabase(""); // closes the database before its directory goes
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const std::string &dbPath() const { return dbPath_; }
    const std::filesystem::path &dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string dbPath_;
};

} // namespace zephrane::registry::testing
