// hop_line.cpp - the pane line of one hop, built up cell by cell: each cell
// is four characters that the next probe's cell replaces (the backspace
// convention of AppendOutput).
#include <cstdio>
#include <string>

#include "address.h"
#include "icmp_status.h"
#include "trace.h"

namespace pingwerk {
namespace {

// The cell of a lost probe: an asterisk in the column of its number.
constexpr const char *kLostCells[kProbesPerHop] = {" *  ", "  * ", "   *"};

void StartLine(OutputPane &pane, HopLine &line, int hop) {
    AppendOutput(pane, "%2d.     %c", hop, kNoLineEnd);
    line.open = true;
}

} // namespace

void HopProbe(OutputPane &pane, HopLine &line, int hop, int probe, long rtt, uint32_t address) {
    if (probe == 0) {
        StartLine(pane, line, hop);
        line.hopSum = 0;
        line.hopAddress = 0;
        return;
    }
    if (!line.open) {
        // An error line ended this hop's line: later cells go on a line of
        // their own instead of eating the end of the error text.
        StartLine(pane, line, hop);
    }
    char cell[16];
    if (rtt == kNoReply) {
        line.hopSum += kLostProbeMs;
        std::snprintf(cell, sizeof cell, "%s", kLostCells[(probe - 1) % kProbesPerHop]);
    } else {
        line.hopSum += static_cast<uint32_t>(rtt);
        line.hopAddress = address;
        std::snprintf(cell, sizeof cell, "%4ld", static_cast<long>(line.hopSum / static_cast<uint32_t>(probe)));
    }
    if (probe < kProbesPerHop) {
        AppendOutput(pane, "\b\b\b\b%s%c", cell, kNoLineEnd);
        return;
    }
    AppendOutput(pane, "\b\b\b\b%s : %c", cell, kNoLineEnd);
    line.open = false;
    if (line.hopAddress == 0) {
        AppendOutput(pane, "Request timed out");
        return;
    }
    std::string name;
    if (LookupHostName(line.hopAddress, name)) {
        AppendOutput(pane, "%s (%s)", name.c_str(), FormatAddress(line.hopAddress).c_str());
    } else {
        AppendOutput(pane, "%s", FormatAddress(line.hopAddress).c_str());
    }
}

void HopError(OutputPane &pane, HopLine &line, int hop, uint32_t destination, uint32_t code) {
    std::string name;
    if (!LookupHostName(destination, name)) {
        name = "[unknown]";
    }
    AppendOutput(pane, "%d. %s - %s: %s", hop, name.c_str(), FormatAddress(destination).c_str(),
                 IcmpStatusText(code).c_str());
    line.open = false;
}

void ShowHopRecord(OutputPane &pane, HopLine &line, uint32_t destination, const EchoRecord &record) {
    switch (record.kind) {
    case RecordKind::kHop:
        HopProbe(pane, line, record.hop, 0, 0, 0);
        break;
    case RecordKind::kProbe:
        HopProbe(pane, line, record.hop, record.probe, record.rtt, record.address);
        break;
    case RecordKind::kError:
        HopError(pane, line, record.hop, destination, record.status);
        break;
    case RecordKind::kEcho:
    case RecordKind::kEnd:
        break;
    }
}

} // namespace pingwerk
