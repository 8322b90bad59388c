// lookup_vendor.cpp - LookupVendor: a linear scan of the vendor table in row order.
#include <cstring>

#include "vendor_table.h"

namespace pingwerk {

const char *LookupVendor(std::span<const uint8_t> hardwareAddress)
{
    if (hardwareAddress.size() < 3)
        return "";
    // Not a sorted search: the first of two rows with one prefix wins and the
    // rows out of order are found like any other.
    for (const VendorRow &row : kVendorTable) {
        if (std::memcmp(row.prefix, hardwareAddress.data(), 3) == 0)
            return row.name;
    }
    return "";
}

} // namespace pingwerk
