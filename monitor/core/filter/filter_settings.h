// filter_settings.h - the Filter Settings dialog's logic: the texts it shows
// when it opens, its protocol and type lists, and the steps of its OK button
// (the address items sent to the capture driver, the content filter stored).
// The window only moves texts between its controls and these records.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "content_filter.h"
#include "parser_table.h"

namespace qmx {

// The dialog's fields as texts, in the order of the form.
struct FilterDialogTexts {
    std::string macA, macB;
    std::string ipA, ipB;
    std::string protocol;
    std::string value;
    int32_t typeIndex = kFilterNoType; // selection of the type list; -1: none
    std::string offset;
};

// The texts the dialog opens with: the four addresses (empty when zero);
// with a protocol set, the protocol, and with a value also set, the value,
// its type and its offset; every other field empty.
FilterDialogTexts OpeningTexts(const FilterSettings &settings);

// The protocol list: every entry's name once (exact match), sorted.
std::vector<std::string> ProtocolChoices(const ParserTable &table);
std::vector<std::string> ProtocolChoices(std::vector<std::string> names);

// The type list, unsorted: indexes 0 to 3 are the value types.
const std::vector<std::string> &ValueTypeChoices();

// Sends one address item to the capture driver (NmSetFilter's form):
// 1 set, anything else failed.
using FilterSender = int (*)(int handle, int kind, const void *value);

// What OK did.
struct FilterApplyResult {
    int requestsSent = 0;
    int requestsFailed = 0;
    // 1: the dialog closes; 0: it stays open after "Filter setting failed".
    int close = 1;
};

inline constexpr const char *kFilterFailedText = "Filter setting failed";
inline constexpr const char *kFilterFailedCaption = "Error";

// The OK button: each address field that changed its item is sent (MAC A,
// MAC B, IP A, IP B in that order); an item the driver refuses is cleared.
// Then the content filter is stored, under contentLock when given (the
// decoder table's lock, which the walks hold). The dialog stays open when
// any request sent was refused.
FilterApplyResult ApplyFilterDialog(FilterSettings &settings, const FilterDialogTexts &texts, FilterSender send,
                                    std::mutex *contentLock);

} // namespace qmx
