// print_command.cpp - the print dialog, the printer's font and page size,
// and the drawing of the core's placements.
#include "print_command.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>

#include "print_layout.h"

namespace qmx::ui {

namespace {

// Printer units are device pixels at this resolution (the PDF output of
// qmxdump uses the same).
constexpr int kPrinterDpi = 300;

// The print dialog's page numbers are ints.
int DialogNumber(uint32_t frameNumber) { return static_cast<int>(std::min<uint32_t>(frameNumber, INT_MAX)); }

// Speaks of packets where the dialog speaks of pages; the choices that the
// printing does not read (a list of page ranges) are hidden.
void WordForPackets(QPrintDialog &dialog) {
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        const QString name = button->objectName();
        if (name == "printRange") button->setText(kPacketRangeText);
        else if (name == "printAll")
            button->setText(QString::fromStdString(AllPacketsText(button->text().toStdString())));
        else if (name == "pagesRadioButton") button->hide();
    }
    if (QWidget *ranges = dialog.findChild<QWidget *>("pagesLineEdit")) ranges->hide();
}

// "Courier New" whose cell (ascent and descent) is 48 printer units high.
QFont PrinterFont(QPrinter &printer) {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kPrintFontHeight);
    const int cell = QFontMetrics(font, &printer).height();
    if (cell > 0) font.setPixelSize(std::max(1, kPrintFontHeight * kPrintFontHeight / cell));
    return font;
}

} // namespace

int PrintPacketListing(PacketView &view, QWidget *parent, const QString &pdfWhenNoPrinter) {
    const FrameNumberLookup frameNumber = [&view](int32_t key, uint32_t *sequence) {
        uint8_t frame[1514];
        uint32_t length = sizeof frame;
        uint32_t timestamp = 0;
        return view.ReadFrame(key, sequence, &timestamp, frame, &length) == 1;
    };
    PrintRange offered;
    InitialPrintRange(view.rows(), frameNumber, &offered);

    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrinterDpi);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(kPrintDocumentName);
    if (QPrinterInfo::availablePrinters().isEmpty() && !pdfWhenNoPrinter.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfWhenNoPrinter);
    }

    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(kPrintDialogName);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // A ring of frames numbered across a wrap can have its newest frame's
    // number below the oldest's; the dialog needs From not above To.
    const int from = DialogNumber(offered.first);
    const int to = std::max(from, DialogNumber(offered.last));
    dialog.setMinMax(from, to);
    dialog.setFromTo(from, to);
    QTimer::singleShot(0, &dialog, [&dialog] { WordForPackets(dialog); });
    if (dialog.exec() != QDialog::Accepted) return 0;

    PrintRange chosen = offered;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        chosen.first = static_cast<uint32_t>(printer.fromPage());
        chosen.last = static_cast<uint32_t>(std::max(printer.toPage(), printer.fromPage()));
    }

    const QFont font = PrinterFont(printer);
    const QFontMetrics metrics(font, &printer);
    PrintMetrics placing;
    // The cell's part above the em square is the font's internal leading.
    placing.lineAdvance = PrintLineAdvance(metrics.height(), metrics.height() - font.pixelSize(), metrics.leading());
    placing.pageHeight = printer.pageLayout().fullRectPixels(printer.resolution()).height();
    const PrintLayout layout = LayOutPrint(view.rows(), frameNumber, chosen, placing);
    if (layout.placements.empty()) return 0;

    QPainter painter;
    if (!painter.begin(&printer)) {
        QMessageBox::warning(parent, "QMX", "The printer cannot be opened.");
        return 0;
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    uint32_t page = layout.placements.front().page;
    for (const PrintPlacement &placed : layout.placements) {
        if (placed.page != page) {
            printer.newPage();
            page = placed.page;
        }
        painter.drawText(placed.x, placed.y + metrics.ascent(), QString::fromLatin1(placed.text.c_str()));
    }
    painter.end();
    return 1;
}

} // namespace qmx::ui
