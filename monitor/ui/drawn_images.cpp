// drawn_images.cpp - toolbar, tree and program images, drawn in code so that
// the program ships no image files of others.
#include "drawn_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>


namespace qmx::ui {

namespace {

const QColor kInk(40, 40, 40);

QPixmap Blank(int size = kImageSize) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void Folder(QPainter &p) {
    p.setPen(QPen(QColor(140, 100, 10), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(6, 4), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
}

void RedCross(QPainter &p, int x, int y, int s) {
    p.setPen(QPen(QColor(210, 20, 20), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(x, y, x + s, y + s);
    p.drawLine(x + s, y, x, y + s);
}

void Card(QPainter &p) {
    p.setPen(QPen(QColor(20, 90, 40), 1));
    p.setBrush(QColor(60, 160, 90));
    p.drawRect(1, 3, 12, 8);
    p.setBrush(QColor(230, 200, 60));
    p.setPen(Qt::NoPen);
    for (int x = 3; x < 13; x += 3) p.drawRect(x, 11, 2, 3); // the edge connector
    p.setBrush(kInk);
    p.drawRect(4, 5, 5, 4); // the chip
}

void Layers(QPainter &p, int level) {
    const QColor shades[] = {QColor(70, 110, 200), QColor(90, 150, 220), QColor(140, 190, 240)};
    for (int i = 2; i >= 0; --i) {
        p.setPen(QPen(QColor(30, 50, 110), 1));
        p.setBrush(shades[i]);
        p.drawRect(1 + i, 2 + i * 2, 8, 4);
    }
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(160, 20, 20));
    p.drawText(QRect(8, 5, 8, 11), Qt::AlignCenter, QString::number(level));
}

void DrawToolbarImage(QPainter &p, int index) {
    switch (index) {
    case 0: // Open File: a folder with an arrow out of it
        Folder(p);
        p.setPen(QPen(QColor(20, 110, 20), 2));
        p.drawLine(10, 9, 10, 2);
        p.drawLine(8, 4, 10, 2);
        p.drawLine(12, 4, 10, 2);
        break;
    case 1: // Close File
        Folder(p);
        RedCross(p, 6, 6, 6);
        break;
    case 2: // Save: a diskette
        p.setPen(QPen(QColor(20, 30, 80), 1));
        p.setBrush(QColor(50, 70, 160));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 9, 9, 5);
        break;
    case 3: // Open Adapter: a network card with a green arrow
        Card(p);
        p.setPen(QPen(QColor(20, 150, 20), 2));
        p.drawLine(11, 1, 15, 1);
        p.drawLine(13, 0, 15, 1);
        break;
    case 4: // Close Adapter
        Card(p);
        RedCross(p, 9, 1, 5);
        break;
    case 5: // Set Filter: a funnel
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(120, 180, 230));
        p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(14, 2), QPoint(9, 8), QPoint(9, 14), QPoint(6, 12), QPoint(6, 8)}));
        break;
    case 6: // Details: a tree of lines
        p.setPen(QPen(kInk, 1));
        p.drawLine(2, 2, 2, 13);
        for (int y = 4; y <= 13; y += 3) {
            p.drawLine(2, y, 5, y);
            p.fillRect(6, y - 1, 8, 2, QColor(60, 100, 190));
        }
        p.fillRect(1, 1, 13, 2, QColor(200, 40, 40));
        break;
    case 7: case 8: case 9: case 10: case 11:
        Layers(p, index - 6);
        break;
    case 12: // Clear: an eraser
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(240, 130, 150));
        p.drawPolygon(QPolygon({QPoint(1, 10), QPoint(8, 3), QPoint(14, 8), QPoint(8, 14), QPoint(5, 14)}));
        p.setBrush(QColor(250, 250, 250));
        p.drawPolygon(QPolygon({QPoint(1, 10), QPoint(4, 7), QPoint(9, 12), QPoint(8, 14), QPoint(5, 14)}));
        break;
    case 13: // Capture to Screen: a screen with a wave
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(30, 40, 60));
        p.drawRect(1, 1, 13, 10);
        p.fillRect(5, 12, 6, 2, kInk);
        p.setPen(QPen(QColor(80, 230, 90), 1));
        p.drawPolyline(QPolygon({QPoint(2, 7), QPoint(4, 7), QPoint(6, 3), QPoint(8, 9), QPoint(10, 5), QPoint(13, 5)}));
        break;
    case 14: { // Capture to Disk: a drum with a wave
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(170, 170, 185));
        p.drawRect(2, 4, 11, 9);
        p.drawEllipse(2, 1, 11, 5);
        p.drawArc(2, 10, 11, 5, 180 * 16, 180 * 16);
        p.setPen(QPen(QColor(20, 130, 20), 1));
        p.drawPolyline(QPolygon({QPoint(4, 10), QPoint(6, 7), QPoint(8, 11), QPoint(11, 8)}));
        break;
    }
    case 15: // Stop
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(220, 30, 30));
        p.drawRect(3, 3, 10, 10);
        break;
    default:
        break;
    }
}

} // namespace

QPixmap ToolbarPixmap(int index) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawToolbarImage(p, index);
    return pixmap;
}

std::vector<QPixmap> TreePixmaps() {
    // Level colours from the wire up; image 0 is a detail line's bullet.
    const QColor levels[] = {QColor(90, 90, 200),  QColor(40, 150, 60),  QColor(200, 110, 20),
                             QColor(180, 40, 140), QColor(20, 140, 170), QColor(130, 90, 40),
                             QColor(100, 100, 100)};
    std::vector<QPixmap> images;
    QPixmap detail = Blank();
    {
        QPainter p(&detail);
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(Qt::white);
        p.drawRect(4, 2, 8, 11);
        p.drawLine(6, 5, 10, 5);
        p.drawLine(6, 8, 10, 8);
        p.drawLine(6, 11, 9, 11);
    }
    images.push_back(detail);
    for (int level = 1; level < kTreeImageCount; ++level) {
        QPixmap image = Blank();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(levels[level - 1]);
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kImageSize, kImageSize), Qt::AlignCenter, QString::number(level));
        images.push_back(image);
    }
    return images;
}

QIcon ProgramIcon() {
    QPixmap pixmap = Blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 60, 120), 2));
    p.setBrush(QColor(210, 230, 250));
    p.drawEllipse(QRectF(3, 3, 19, 19));
    p.setPen(QPen(QColor(20, 150, 60), 2));
    p.drawPolyline(QPolygon({QPoint(6, 13), QPoint(9, 13), QPoint(11, 7), QPoint(14, 18), QPoint(16, 11), QPoint(19, 11)}));
    p.setPen(QPen(QColor(20, 60, 120), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(21, 21, 29, 29);
    return QIcon(pixmap);
}

} // namespace qmx::ui
