// echo_record.cpp - the record lines of pingwerk-echo, written and read.
#include "echo_record.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "address.h"

namespace pingwerk {
namespace {

constexpr size_t kMaxFields = 5;

// The words of a line split at single spaces; false for an empty word (two
// spaces, a space at either end) or more words than any record has.
bool SplitFields(std::string_view line, std::array<std::string_view, kMaxFields> &fields, size_t &count) {
    count = 0;
    for (;;) {
        const size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        if (word.empty() || count == kMaxFields) {
            return false;
        }
        fields[count++] = word;
        if (space == std::string_view::npos) {
            return true;
        }
        line.remove_prefix(space + 1);
    }
}

// Decimal digits only, at most `max`.
bool ReadNumber(std::string_view word, uint64_t max, uint64_t &value) {
    if (word.empty() || word.size() > 10) {
        return false;
    }
    value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= max;
}

template <typename T>
bool ReadField(std::string_view word, uint64_t min, uint64_t max, T &out) {
    uint64_t value = 0;
    if (!ReadNumber(word, max, value) || value < min) {
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

// Four dotted numbers of 0 to 255, as FormatAddress writes them.
bool ReadAddress(std::string_view word, uint32_t &address) {
    address = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = part < 3 ? word.find('.') : word.size();
        uint64_t octet = 0;
        if (dot == std::string_view::npos || dot > 3 || !ReadNumber(word.substr(0, dot), 255, octet)) {
            return false;
        }
        address |= static_cast<uint32_t>(octet) << (8 * part);
        word.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return true;
}

constexpr uint64_t kU32 = 0xFFFFFFFFu;

} // namespace

size_t FormatRecord(const EchoRecord &record, char (&line)[kRecordLineMax]) {
    int n = 0;
    switch (record.kind) {
    case RecordKind::kEcho:
        n = std::snprintf(line, sizeof line, "echo %u %s %ld %d", record.status, FormatAddress(record.address).c_str(),
                          record.rtt, record.sameData ? 1 : 0);
        break;
    case RecordKind::kHop:
        n = std::snprintf(line, sizeof line, "hop %d", record.hop);
        break;
    case RecordKind::kProbe:
        if (record.rtt == kLostProbe) {
            n = std::snprintf(line, sizeof line, "probe %d %d * %s", record.hop, record.probe,
                              FormatAddress(record.address).c_str());
        } else {
            n = std::snprintf(line, sizeof line, "probe %d %d %ld %s", record.hop, record.probe, record.rtt,
                              FormatAddress(record.address).c_str());
        }
        break;
    case RecordKind::kError:
        n = std::snprintf(line, sizeof line, "error %d %d %u", record.hop, record.probe, record.status);
        break;
    case RecordKind::kEnd:
        n = std::snprintf(line, sizeof line, "end %u", record.count);
        break;
    }
    return n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line - 1);
}

bool ParseRecord(std::string_view line, EchoRecord &record) {
    std::array<std::string_view, kMaxFields> f;
    size_t count = 0;
    if (!SplitFields(line, f, count)) {
        return false;
    }
    EchoRecord r;
    bool ok = false;
    if (f[0] == "echo" && count == 5) {
        r.kind = RecordKind::kEcho;
        uint32_t same = 0;
        ok = ReadField(f[1], 0, kU32, r.status) && ReadAddress(f[2], r.address) && ReadField(f[3], 0, kU32, r.rtt) &&
             ReadField(f[4], 0, 1, same);
        r.sameData = same == 1;
    } else if (f[0] == "hop" && count == 2) {
        r.kind = RecordKind::kHop;
        ok = ReadField(f[1], 1, kRecordHopMax, r.hop);
    } else if (f[0] == "probe" && count == 5) {
        r.kind = RecordKind::kProbe;
        ok = ReadField(f[1], 1, kRecordHopMax, r.hop) && ReadField(f[2], 1, kRecordProbeMax, r.probe) &&
             (f[3] == "*" ? (r.rtt = kLostProbe, true) : ReadField(f[3], 0, kU32, r.rtt)) &&
             ReadAddress(f[4], r.address);
    } else if (f[0] == "error" && count == 4) {
        r.kind = RecordKind::kError;
        ok = ReadField(f[1], 1, kRecordHopMax, r.hop) && ReadField(f[2], 1, kRecordProbeMax, r.probe) &&
             ReadField(f[3], 0, kU32, r.status);
    } else if (f[0] == "end" && count == 2) {
        r.kind = RecordKind::kEnd;
        ok = ReadField(f[1], 0, kU32, r.count);
    }
    if (ok) {
        record = r;
    }
    return ok;
}

} // namespace pingwerk
