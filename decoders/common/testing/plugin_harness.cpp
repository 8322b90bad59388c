// plugin_harness.cpp - private plug-in instances and checked entry calls.
#include "plugin_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

namespace qmx::testing {

PluginInstance::PluginInstance(const std::string &path) {
    namespace fs = std::filesystem;
    std::string directory = (fs::temp_directory_path() / "zephrane-plugin-XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) {
        error_ = "mkdtemp failed";
        return;
    }
    // The copy's own name makes the loader treat it as a library of its own.
    fs::path copy = fs::path(directory) / fs::path(path).filename();
    std::error_code failure;
    fs::copy_file(path, copy, failure);
    if (failure) {
        error_ = "cannot copy " + path + ": " + failure.message();
    } else {
        handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) error_ = dlerror();
    }
    fs::remove_all(directory, failure); // the loaded copy stays mapped
}

PluginInstance::~PluginInstance() {
    if (handle_ != nullptr) dlclose(handle_);
}

void *PluginInstance::symbol(const char *name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

QmxParseRegisterFn PluginInstance::registration() const {
    return reinterpret_cast<QmxParseRegisterFn>(symbol(QMX_REGISTER_PLAIN));
}

QmxParseSummaryFn PluginInstance::summary(std::string_view tag) const {
    return reinterpret_cast<QmxParseSummaryFn>(symbol(("QmxParseSummary" + std::string(tag)).c_str()));
}

QmxParseDetailsFn PluginInstance::details(std::string_view tag) const {
    return reinterpret_cast<QmxParseDetailsFn>(symbol(("QmxParseDetails" + std::string(tag)).c_str()));
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::vector<uint8_t> Behind(std::span<const uint8_t> payload, int32_t offset) {
    std::vector<uint8_t> frame(static_cast<size_t>(offset), 0);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::vector<uint8_t> Behind(std::string_view payload, int32_t offset) { return Behind(Bytes(payload), offset); }

namespace {

// A heap copy of exactly frame.size() bytes.
std::unique_ptr<uint8_t[]> ExactCopy(std::span<const uint8_t> frame) {
    auto copy = std::make_unique<uint8_t[]>(frame.size());
    if (!frame.empty()) std::memcpy(copy.get(), frame.data(), frame.size());
    return copy;
}

} // namespace

SummaryCall CallSummary(QmxParseSummaryFn summary, std::span<const uint8_t> frame, int32_t offset) {
    auto copy = ExactCopy(frame);
    SummaryCall call{};
    std::memset(&call.result, 0xA5, sizeof call.result); // not cleared by the caller
    call.status = summary(copy.get(), static_cast<int32_t>(frame.size()), offset, &call.result);
    return call;
}

DetailsCall CallDetails(QmxParseDetailsFn details, std::span<const uint8_t> frame, int32_t offset,
                        int32_t capacity) {
    auto copy = ExactCopy(frame);
    std::vector<DetailLine> pool(static_cast<size_t>(std::max(capacity, 0)));
    std::vector<DetailLine *> pointers;
    for (DetailLine &line : pool) {
        std::memset(&line, 0xA5, sizeof line);
        pointers.push_back(&line);
    }
    DetailsCall call{};
    call.count = capacity;
    call.status = details(copy.get(), static_cast<int32_t>(frame.size()), offset, pointers.data(), &call.count);
    if (call.status == PARSE_OK) {
        for (int32_t i = 0; i < call.count && i < capacity; ++i) {
            const DetailLine &line = pool[static_cast<size_t>(i)];
            size_t textLength = strnlen(line.text, sizeof line.text);
            call.lines.push_back(Line{line.offset, line.length, std::string(line.text, textLength)});
        }
    }
    return call;
}

void ExpectPayloadSummary(QmxParseSummaryFn summary, std::string_view payload, std::string_view text) {
    SCOPED_TRACE(::testing::PrintToString(std::string(payload)));
    SummaryCall call = CallSummary(summary, Behind(payload), kPayloadOffset);
    ASSERT_EQ(call.status, PARSE_OK);
    EXPECT_EQ(call.text(), text);
    EXPECT_EQ(call.result.offset, kPayloadOffset);
    EXPECT_EQ(call.result.headerLength, static_cast<int32_t>(payload.size()));
    EXPECT_EQ(call.result.nextKeyLength, 0);
}

void ExpectDetailLines(QmxParseDetailsFn details, std::string_view payload, std::vector<Line> lines) {
    SCOPED_TRACE(::testing::PrintToString(std::string(payload)));
    DetailsCall call = CallDetails(details, Behind(payload), kPayloadOffset);
    ASSERT_EQ(call.status, PARSE_OK);
    for (Line &line : lines) line.offset += kPayloadOffset;
    EXPECT_EQ(call.lines, lines);
}

void ExpectNeedAndEmpty(QmxParseDetailsFn details, std::string_view payload, int32_t need, ParseStatus emptyStatus) {
    DetailsCall small = CallDetails(details, Behind(payload), kPayloadOffset, need - 1);
    EXPECT_EQ(small.status, PARSE_NEED_LINES);
    EXPECT_EQ(small.count, need);
    DetailsCall empty = CallDetails(details, Behind(""), kPayloadOffset);
    EXPECT_EQ(empty.status, emptyStatus);
    EXPECT_EQ(empty.count, 0);
}

void ExpectSafeOnEveryPrefix(QmxParseSummaryFn summary, QmxParseDetailsFn details, std::span<const uint8_t> frame,
                             int32_t offset, int32_t maxLines) {
    for (size_t length = 0; length <= frame.size(); ++length) {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        std::span<const uint8_t> prefix = frame.first(length);
        int32_t payload = std::max<int32_t>(static_cast<int32_t>(length) - offset, 0);
        if (summary != nullptr) {
            SummaryCall call = CallSummary(summary, prefix, offset);
            if (call.status == PARSE_OK) {
                const SummaryResult &r = call.result;
                EXPECT_EQ(r.offset, offset);
                EXPECT_GE(r.headerLength, 0);
                EXPECT_LE(r.headerLength, payload);
                EXPECT_EQ(r.nextKeyLength, 0);
                EXPECT_EQ(r.nextAltKeyLength, 0);
                EXPECT_EQ(r.nextKeySpaceLength, 0);
                size_t textLength = strnlen(r.summary, sizeof r.summary);
                ASSERT_LT(textLength, sizeof r.summary);
                // The record was cleared first: nothing of the caller's bytes is left behind the text.
                for (size_t i = textLength; i < sizeof r.summary; ++i) ASSERT_EQ(r.summary[i], 0) << "at " << i;
            }
        }
        if (details != nullptr) {
            DetailsCall call = CallDetails(details, prefix, offset);
            EXPECT_TRUE(call.status == PARSE_OK || call.status == PARSE_REJECTED ||
                        call.status == PARSE_NOT_VARIANT)
                << call.status;
            if (call.status != PARSE_OK) continue;
            EXPECT_GE(call.count, 0);
            EXPECT_LE(call.count, maxLines);
            for (const Line &line : call.lines) {
                EXPECT_GE(line.offset, offset) << line;
                EXPECT_GE(line.length, 0) << line;
                EXPECT_LE(static_cast<int64_t>(line.offset) + line.length, static_cast<int64_t>(length)) << line;
                EXPECT_LT(line.text.size(), static_cast<size_t>(QMX_TEXT_SIZE)) << line;
            }
        }
    }
}

namespace {

void ExpectDeclared(const PluginInstance &plugin, const ParserRegistration &reg, const ExpectedDeclaration &want) {
    EXPECT_EQ(std::string(reg.name, strnlen(reg.name, sizeof reg.name)), want.name);
    EXPECT_EQ(reg.level, want.level);
    ASSERT_EQ(reg.keyLength, want.key.size());
    EXPECT_EQ(std::vector<uint8_t>(reg.key, reg.key + reg.keyLength), want.key);
    EXPECT_EQ(std::string(reg.keySpace, reg.keySpaceLength), want.keySpace);
    EXPECT_EQ(reg.maxDetailLines, want.maxDetailLines);
    EXPECT_EQ(reg.parseSummary, plugin.summary(want.tag));
    EXPECT_EQ(reg.parseDetails, plugin.details(want.tag));
    EXPECT_NE(reg.parseSummary, nullptr);
    EXPECT_NE(reg.parseDetails, nullptr);
    // Cleared first: no byte of the host's record is left behind.
    EXPECT_EQ(reg.altKeyLength, 0u);
    for (size_t i = strnlen(reg.name, sizeof reg.name); i < sizeof reg.name; ++i) EXPECT_EQ(reg.name[i], 0);
    for (size_t i = reg.keyLength; i < sizeof reg.key; ++i) EXPECT_EQ(reg.key[i], 0);
    for (uint8_t b : reg.altKey) EXPECT_EQ(b, 0);
    for (size_t i = reg.keySpaceLength; i < sizeof reg.keySpace; ++i) EXPECT_EQ(reg.keySpace[i], 0);
}

} // namespace

void ExpectRegistrations(const PluginInstance &plugin, const std::vector<ExpectedDeclaration> &expected) {
    QmxParseRegisterFn registration = plugin.registration();
    ASSERT_NE(registration, nullptr);
    ASSERT_FALSE(expected.empty());
    if (expected.size() == 1) {
        for (int call = 0; call < 3; ++call) {
            SCOPED_TRACE("call " + std::to_string(call));
            ParserRegistration reg;
            std::memset(&reg, 0xA5, sizeof reg);
            EXPECT_EQ(registration(&reg), PARSE_LAST);
            ExpectDeclared(plugin, reg, expected[0]);
        }
        return;
    }
    for (size_t call = 0; call < expected.size(); ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        ParserRegistration reg;
        std::memset(&reg, 0xA5, sizeof reg);
        EXPECT_EQ(registration(&reg), call + 1 == expected.size() ? PARSE_LAST : PARSE_MORE);
        ExpectDeclared(plugin, reg, expected[call]);
    }
    for (int extra = 0; extra < 2; ++extra) {
        ParserRegistration reg{};
        EXPECT_EQ(registration(&reg), PARSE_REJECTED);
    }
}

std::ostream &operator<<(std::ostream &out, const Line &line) {
    return out << "{" << line.offset << ", " << line.length << ", \"" << line.text << "\"}";
}

} // namespace qmx::testing
