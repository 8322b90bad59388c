#!/usr/bin/env python3
"""Writes vendor_table.cpp, the hardware vendor table that pingwerk compiles in.

The table has 762 rows: 654 prefixes with a first byte of 00 and 78 with 08
from the IEEE registration authority's public list (Debian's ieee-data
package, /usr/share/ieee-data/oui.txt), and 30 historic and unofficial
prefixes that never were in that list. Some rows are fixed where they stand,
with their own names; the rows between them are picked evenly from the
registry's assignments in that range, so the table keeps ascending prefix
order apart from the two rows that stand out of order on purpose.

    pingwerk/core/vendor/make_vendor_table.py [oui.txt] > pingwerk/core/vendor/vendor_table.cpp
"""
import re
import sys

NAME_LIMIT = 55

# Blocks of the 00 range that the registry had handed out by the late 1990s.
OLD_00_BLOCKS = {0x00, 0x10, 0x20, 0x40, 0x60, 0x80, 0x90, 0xA0, 0xAA, 0xC0, 0xD0, 0xE0}


def P(text):
    return tuple(int(part, 16) for part in text.split("-"))


# Rows fixed by position: (row, prefix, name).
FIXED = [
    (0, "00-00-01", "SuperLAN-2U"),
    (2, "00-00-0C", "Cisco"),
    (10, "00-00-1B", "Novell"),
    (36, "00-00-5A", "SK"),
    (37, "00-00-5A", "Xerox 806"),
    (51, "00-00-6E", "Artisoft, Inc."),
    (52, "00-00-68", "Rosemount Controls"),
    (434, "00-A0-D2", "Allied Telesyn"),
    (435, "00-A0-24", "3com"),
    (438, "00-AA-00", "Intel"),
    (654, "02-04-06", "BBN internal use (not registered)"),
    (655, "02-07-01", "MICOM/Interlan"),
    (656, "02-07-01", "Racal-Datacom"),
    (657, "02-1C-7C", "Perq Systems"),
    (658, "02-60-86", "Satelcom MegaPac"),
    (659, "02-60-8C", "3Com (IBM PC, Imagen, Valid, Cisco, Macintosh)"),
    (660, "02-CF-1F", "Communication Machinery Corp."),
    (669, "08-00-09", "Hewlett-Packard"),
    (683, "08-00-20", "Sun"),
    (690, "08-00-2B", "DEC"),
    (739, "09-00-09", "Hewlett-Packard probe (multicast)"),
    (740, "09-00-2B", "DEC (multicast)"),
    (741, "10-00-5A", "IBM"),
    (742, "10-00-90", "Hewlett-Packard"),
    (743, "10-00-D4", "DEC"),
    (744, "10-00-E0", "Apple A/UX"),
    (745, "2E-2E-2E", "LAA (Locally Administered Address) for Meditech Systems"),
    (746, "3C-00-00", "3Com dual function (V2 or V3 Ethernet)"),
    (747, "40-00-03", "NetWare (locally administered)"),
    (748, "44-45-53", "Microsoft dial-up adapter (not registered)"),
    (749, "47-54-43", "GTC (not registered)"),
    (750, "48-44-53", "HDS (not registered)"),
    (751, "48-4C-00", "Network Solutions"),
    (752, "4C-42-4D", "Information Modes software address"),
    (753, "80-00-10", "AT&T"),
    (754, "80-AD-00", "CNET Technology (not registered)"),
    (755, "AA-00-00", "DEC"),
    (756, "AA-00-01", "DEC"),
    (757, "AA-00-02", "DEC"),
    (758, "AA-00-03", "DEC"),
    (759, "AA-00-04", "DEC"),
    (760, "C0-00-00", "Western Digital"),
    (761, "EC-10-00", "Enance Source Co."),
]
ROWS = 762

# The 08 rows before 08-00-09 are the registry's first eight, all of them.
FIXED_FROM_REGISTRY = [(661 + i, "08-00-%02X" % (i + 1)) for i in range(8)]

# Gaps filled from the registry: (first row, last row, lowest prefix,
# highest prefix, prefixes left out, candidate test).
GAPS = [
    (1, 1, "00-00-02", "00-00-0B", []),
    (3, 9, "00-00-0D", "00-00-1A", []),
    (11, 35, "00-00-1C", "00-00-59", []),
    (38, 50, "00-00-5B", "00-00-6D", ["00-00-68"]),
    (53, 433, "00-00-6F", "00-A0-D1", ["00-A0-24"]),
    (436, 437, "00-A0-D3", "00-A9-FF", []),
    (439, 653, "00-AA-01", "00-FF-FF", []),
    (670, 682, "08-00-0A", "08-00-1F", []),
    (684, 689, "08-00-21", "08-00-2A", []),
    (691, 738, "08-00-2C", "08-FF-FF", []),
]


def read_registry(path):
    names = {}
    pattern = re.compile(r"^([0-9A-F]{2})-([0-9A-F]{2})-([0-9A-F]{2})\s+\(hex\)\s+(.*)$")
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            match = pattern.match(line.rstrip("\r\n"))
            if match:
                prefix = tuple(int(match.group(i), 16) for i in (1, 2, 3))
                names[prefix] = match.group(4).strip()
    return names


def historic(prefix):
    if prefix[0] == 0x00:
        return prefix[1] in OLD_00_BLOCKS
    if prefix[0] == 0x08:
        return prefix[1] == 0x00
    return False


def pick_evenly(candidates, count):
    if len(candidates) < count:
        sys.exit("make_vendor_table: %d candidates for %d rows" % (len(candidates), count))
    return [candidates[i * len(candidates) // count] for i in range(count)]


def c_string(text):
    text = text.encode("ascii", "replace").decode("ascii")[:NAME_LIMIT]
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    registry = read_registry(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/ieee-data/oui.txt")
    rows = [None] * ROWS
    for row, prefix, name in FIXED:
        rows[row] = (P(prefix), name)
    for row, prefix in FIXED_FROM_REGISTRY:
        if P(prefix) not in registry:
            sys.exit("make_vendor_table: %s is missing from the registry" % prefix)
        rows[row] = (P(prefix), registry[P(prefix)])
    for first, last, low, high, left_out in GAPS:
        excluded = {P(p) for p in left_out}
        candidates = sorted(p for p in registry
                            if P(low) <= p <= P(high) and p not in excluded and historic(p))
        for row, prefix in zip(range(first, last + 1), pick_evenly(candidates, last - first + 1)):
            rows[row] = (prefix, registry[prefix])
    missing = [i for i, row in enumerate(rows) if row is None]
    if missing:
        sys.exit("make_vendor_table: rows without content: %s" % missing)

    print("// vendor_table.cpp - the hardware vendor table, generated by make_vendor_table.py")
    print("// from the IEEE registry (ieee-data) and the fixed rows of that script. Do not edit.")
    print('#include "vendor_table.h"')
    print()
    print("namespace pingwerk {")
    print()
    print("const VendorRow kVendorTable[kVendorRowCount] = {")
    for prefix, name in rows:
        print("    {{0x%02X, 0x%02X, 0x%02X}, 0, %s}," % (prefix[0], prefix[1], prefix[2], c_string(name)))
    print("};")
    print()
    print("} // namespace pingwerk")


main()
