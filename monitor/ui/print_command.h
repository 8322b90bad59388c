// print_command.h - File, Print: the system print dialog with the packet
// range and its wording, then the core's placements drawn on the printer
// (a PDF file when no printer is set up).
#pragma once

#include <QString>

#include "packet_view.h"

class QWidget;

namespace qmx::ui {

inline constexpr const char *kPrintDialogName = "QmxPrintDialog";

// Prints the packet view's rows for the frames chosen in the print dialog.
// 1 printed, 0 when cancelled, when nothing was to print or the printer
// could not be opened (then with a message). pdfWhenNoPrinter: the file
// the dialog offers when the machine has no printer.
int PrintPacketListing(PacketView &view, QWidget *parent, const QString &pdfWhenNoPrinter);

} // namespace qmx::ui
