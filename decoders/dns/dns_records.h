// dns_records.h - the texts of resource records: type and class names and
// the data of the record types shown field by field (A, AAAA, CNAME, NS,
// PTR, MX, TXT, SOA, SRV); every other type shows its number and length.
#pragma once

#include <cstdint>

#include "dns_name.h"

namespace qmx::dns {

inline constexpr uint16_t kTypeOpt = 41;

// The type's name for the types decoded, else its number, into text.
void AppendType(TextBuilder &text, uint16_t type);
// "IN", "CH", "HS", "ANY", else the number.
void AppendClass(TextBuilder &text, uint16_t recordClass);

// Appends the data of a record of type whose data takes length bytes at at.
// Returns false (with the reason appended) when the data is malformed.
bool AppendRecordData(TextBuilder &text, const Message &m, uint16_t type, int32_t at, int32_t length);

} // namespace qmx::dns
