// dns_records.cpp - type and class names and the data texts of resource
// records. Names inside a record's data must end inside its data.
#include "dns_records.h"

#include "address_text.h"
#include "ipv6_text.h"

namespace qmx::dns {

namespace {

enum : uint16_t {
    kA = 1,
    kNs = 2,
    kCname = 5,
    kSoa = 6,
    kPtr = 12,
    kMx = 15,
    kTxt = 16,
    kAaaa = 28,
    kSrv = 33,
};

struct Named {
    uint16_t value;
    const char *name;
};

constexpr Named kTypeNames[] = {{kA, "A"},     {kNs, "NS"},     {kCname, "CNAME"}, {kSoa, "SOA"},
                                {kPtr, "PTR"}, {kMx, "MX"},     {kTxt, "TXT"},     {kAaaa, "AAAA"},
                                {kSrv, "SRV"}, {kTypeOpt, "OPT"}, {255, "ANY"}};
constexpr Named kClassNames[] = {{1, "IN"}, {3, "CH"}, {4, "HS"}, {255, "ANY"}};

const char *Find(const Named *table, size_t size, uint16_t value) {
    for (size_t i = 0; i < size; ++i)
        if (table[i].value == value) return table[i].name;
    return nullptr;
}

// A name that must end inside [at, end): appended with its label, or the
// reason it is malformed. Returns the byte after it, or -1.
int32_t AppendName(TextBuilder &text, const Message &m, const char *label, int32_t at, int32_t end) {
    text.append(label);
    NameResult name = ReadName(m, at, text);
    if (name.status != NameStatus::Ok) {
        text.append("<");
        text.append(NameStatusText(name.status));
        text.append(">");
        return -1;
    }
    if (name.next > end) {
        text.append("<name runs past the record's data>");
        return -1;
    }
    return name.next;
}

bool Malformed(TextBuilder &text) {
    text.append("<malformed data>");
    return false;
}

} // namespace

void AppendType(TextBuilder &text, uint16_t type) {
    if (const char *name = Find(kTypeNames, std::size(kTypeNames), type)) text.append(name);
    else text.appendf("%u", type);
}

void AppendClass(TextBuilder &text, uint16_t recordClass) {
    if (const char *name = Find(kClassNames, std::size(kClassNames), recordClass)) text.append(name);
    else text.appendf("%u", recordClass);
}

bool AppendRecordData(TextBuilder &text, const Message &m, uint16_t type, int32_t at, int32_t length) {
    const FrameReader &r = m.reader;
    const int32_t end = at + length;
    switch (type) {
    case kA: {
        if (length != 4) return Malformed(text);
        auto ip = r.bytes(at, 4);
        text.appendf("address: " QMX_IP_FORMAT, QMX_IP_ARGS(ip));
        return true;
    }
    case kAaaa: {
        if (length != 16) return Malformed(text);
        char address[kIpv6TextSize];
        text.append("address: ");
        text.append(Ipv6Text(r.bytes(at, 16).first<16>(), address));
        return true;
    }
    case kCname: return AppendName(text, m, "cname: ", at, end) >= 0;
    case kNs: return AppendName(text, m, "ns: ", at, end) >= 0;
    case kPtr: return AppendName(text, m, "ptr: ", at, end) >= 0;
    case kMx:
        if (length < 3) return Malformed(text);
        text.appendf("preference: %u  ", *r.u16be(at));
        return AppendName(text, m, "exchange: ", at + 2, end) >= 0;
    case kSrv:
        if (length < 7) return Malformed(text);
        text.appendf("priority: %u  weight: %u  port: %u  ", *r.u16be(at), *r.u16be(at + 2), *r.u16be(at + 4));
        return AppendName(text, m, "target: ", at + 6, end) >= 0;
    case kSoa: {
        int32_t next = AppendName(text, m, "mname: ", at, end);
        if (next < 0) return false;
        next = AppendName(text, m, "  rname: ", next, end);
        if (next < 0) return false;
        if (end - next < 20) return Malformed(text);
        text.appendf("  serial: %lu  refresh: %lu  retry: %lu  expire: %lu  minimum: %lu",
                     static_cast<unsigned long>(*r.u32be(next)), static_cast<unsigned long>(*r.u32be(next + 4)),
                     static_cast<unsigned long>(*r.u32be(next + 8)), static_cast<unsigned long>(*r.u32be(next + 12)),
                     static_cast<unsigned long>(*r.u32be(next + 16)));
        return true;
    }
    case kTxt: {
        text.append("text:");
        for (int32_t pos = at; pos < end;) {
            uint8_t n = *r.u8(pos);
            if (pos + 1 + n > end) return Malformed(text);
            text.append(" \"");
            for (int32_t i = 0; i < n; ++i) {
                uint8_t c = *r.u8(pos + 1 + i);
                if (IsPrintable(c) && c != '"' && c != '\\') text.push(static_cast<char>(c));
                else text.appendf("\\%03u", c);
            }
            text.push('"');
            pos += 1 + n;
        }
        return true;
    }
    default: text.appendf("length: %d", length); return true;
    }
}

} // namespace qmx::dns
