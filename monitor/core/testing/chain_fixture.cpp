// chain_fixture.cpp - temporary registries and recorded decode chains for tests.
#include "chain_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace qmx::testing {

RowHandle RecordingSink::InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) {
    int depth = parent == kNoRow ? 0 : depths_.at(parent - 1) + 1;
    rows.push_back(Row{depth, text, image, itemData});
    depths_.push_back(depth);
    return depths_.size();
}

TemporaryRegistry::TemporaryRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zephrane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    path_ = directory_ + "/registry.db";
    zephrane::registry::UseDatabase(path_);
}

TemporaryRegistry::~TemporaryRegistry() {
    zephrane::registry::UseDatabase("");
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string PluginPath(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return std::string(name);
    return std::string(QMX_PLUGIN_DIR) + "/" + std::string(name) + ".so";
}

std::string ParsingDllRegText(const std::vector<std::string> &paths) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX\\ParsingDLL]\n";
    int n = 0;
    for (const std::string &path : paths) {
        text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX\\ParsingDLL\\plugin" + std::to_string(n++) +
                "]\n\"Path\"=\"" + path + "\"\n";
    }
    return text;
}

DecoderChain::DecoderChain(const std::vector<std::string> &plugins) {
    std::vector<std::string> paths;
    for (const std::string &p : plugins) paths.push_back(PluginPath(p));
    std::string error;
    if (zephrane::registry::ImportRegText(ParsingDllRegText(paths), error) != zephrane::registry::REG_OK)
        throw std::runtime_error("registry import failed: " + error);
    table_.LoadDecoders("SOFTWARE\\Zephrane\\Apps\\QMX", &status_);
    table_.SetStatusSink(&status_);
}

std::vector<Row> DecoderChain::Decode(std::span<const uint8_t> frame, const ViewSwitches &switches,
                                      uint32_t sequence, uint32_t timestamp, int32_t rowKey) {
    RecordingSink sink;
    table_.DecodeFrame(sink, switches, sequence, timestamp, frame.data(), static_cast<int32_t>(frame.size()),
                       rowKey);
    return std::move(sink.rows);
}

std::vector<uint8_t> Hex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}

} // namespace qmx::testing
