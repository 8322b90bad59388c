// window_geometry.cpp - centring and dialog base units.
#include "window_geometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zephrane::rpcsample {

int DialogBaseWidthUnits(const QWidget *widget, int units) {
    return QFontMetrics(widget->font()).averageCharWidth() * units;
}

QSize DialogBaseUnitsSize(const QWidget *widget, int widthUnits, int heightUnits) {
    return {DialogBaseWidthUnits(widget, widthUnits), QFontMetrics(widget->font()).height() * heightUnits};
}

namespace {

const QScreen *ScreenOf(const QWidget *widget) {
    return widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
}

} // namespace

void CenterOnScreen(QWidget *widget) {
    const QScreen *screen = ScreenOf(widget);
    if (screen == nullptr) {
        return;
    }
    QRect frame = widget->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
}

void PlaceBesideCenter(QWidget *widget, Side side) {
    const QScreen *screen = ScreenOf(widget);
    if (screen == nullptr) {
        return;
    }
    const int gap = DialogBaseWidthUnits(widget, 2);
    const QPoint middle = screen->availableGeometry().center();
    QRect frame = widget->frameGeometry();
    frame.moveCenter(middle);
    if (side == Side::Left) {
        frame.moveRight(middle.x() - gap / 2);
    } else {
        frame.moveLeft(middle.x() + gap - gap / 2);
    }
    widget->move(frame.topLeft());
}

} // namespace zephrane::rpcsample
