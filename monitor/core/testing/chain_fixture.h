// chain_fixture.h - test support: a decode chain over real plug-in files,
// registered in a fresh temporary registry, and the rows it produces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parser_table.h"

namespace qmx::testing {

// One row of the packet view, in display order; depth 0 is the top level.
struct Row {
    int depth;
    std::string text;
    int image;
    int32_t itemData;
};

// A RowSink that records rows with their depth.
class RecordingSink : public RowSink {
public:
    RowHandle InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) override;
    std::vector<Row> rows;

private:
    std::vector<int> depths_; // depth of row handle h at index h - 1
};

// A private temporary registry for this process: a fresh database file in a
// new temporary directory, removed again when the object ends.
class TemporaryRegistry {
public:
    TemporaryRegistry();
    ~TemporaryRegistry();
    TemporaryRegistry(const TemporaryRegistry &) = delete;
    TemporaryRegistry &operator=(const TemporaryRegistry &) = delete;
    const std::string &path() const { return path_; }
    const std::string &directory() const { return directory_; }

private:
    std::string directory_;
    std::string path_;
};

// The path of a built plug-in: a name such as "qpdtcp" is looked up in the
// build's library directory, anything with a '/' is taken as a path.
std::string PluginPath(std::string_view name);

// REGEDIT4 text that registers the plug-ins, in order, under the monitor's
// ParsingDLL key.
std::string ParsingDllRegText(const std::vector<std::string> &paths);

class DecoderChain {
public:
    // Registers the plug-ins in the given order in a fresh temporary
    // registry and loads the table from it. The status texts of the loading
    // and of the walks are collected in statusTexts().
    explicit DecoderChain(const std::vector<std::string> &plugins);

    ParserTable &table() { return table_; }
    int entryCount() const { return table_.entryCount(); }
    const std::vector<std::string> &statusTexts() const { return status_.texts; }

    std::vector<Row> Decode(std::span<const uint8_t> frame, const ViewSwitches &switches = {},
                            uint32_t sequence = 1, uint32_t timestamp = 0, int32_t rowKey = 0);

private:
    struct Status : StatusSink {
        void ShowStatus(const char *text) override { texts.emplace_back(text); }
        std::vector<std::string> texts;
    };
    TemporaryRegistry registry_;
    Status status_;
    ParserTable table_;
};

// "00 1a ff" (spaces, newlines and colons ignored) to bytes.
std::vector<uint8_t> Hex(std::string_view hex);

} // namespace qmx::testing
