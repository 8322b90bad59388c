// address.h - IPv4 address texts and host name lookups shared by the pingwerk
// pages. An address is a 32-bit value holding the four octets in network
// order in memory (the first octet in the lowest byte).
//
// Lookups run on short-lived threads of their own and are waited for at most
// kLookupLimitMs. A thread cannot be ended by force, so a lookup that outlives
// its wait keeps its own state alive (shared with the waiter) and writes only
// there; the waiter has long returned "not found" by then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pingwerk {

constexpr int kLookupLimitMs = 3000;
constexpr size_t kHostNameMax = 127; // characters of a looked-up name

// Dotted text in storage of its own, so that threads may format at once.
struct AddressText {
    char text[16];
    const char *c_str() const { return text; }
};

// "%u.%u.%u.%u" from the lowest byte up.
AddressText FormatAddress(uint32_t address);

// Dotted decimal (leading zeros of each part dropped, missing parts 0, each
// octet the low 8 bits of its number) or, when the first character is not a
// digit, a host name looked up within kLookupLimitMs. 0 means none.
uint32_t ParseAddress(std::string_view text);

// False when dotted text (its first character a digit) has a part that does
// not read as a number from 0 to 255, which ParseAddress would cut to its
// low 8 bits (999.1.2.3 as 231.1.2.3); true for any other text.
bool DottedOctetsInRange(std::string_view text);

// The mask of a prefix length (0 to 32, more counts as 32), and the prefix
// length of a mask of leading ones (-1 for any other mask).
uint32_t MaskOfPrefix(unsigned prefixLength);
int PrefixOfMask(uint32_t mask);

// The official name of the host at an address, looked up within
// kLookupLimitMs; false on time-out or when nothing was found.
bool LookupHostName(uint32_t address, std::string &name);

// The name service behind the lookups; the system's unless a test sets one.
struct NameResolver {
    // The first IPv4 address of a host, 0 when it has none.
    uint32_t (*resolve)(const char *name);
    // The official name (NUL-terminated, at most size - 1 characters);
    // false when the address has none.
    bool (*reverse)(uint32_t address, char *name, size_t size);
};
// nullptr restores the system's resolver. Lookups already started keep theirs.
void SetNameResolver(const NameResolver *resolver);

// Called with true before a lookup waits and false after, from the thread
// that waits (the window shows the wait cursor). nullptr for none.
void SetWaitCursorHook(void (*hook)(bool waiting));

} // namespace pingwerk
