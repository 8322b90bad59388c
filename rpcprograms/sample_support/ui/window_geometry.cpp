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

void CenterOnScreen(QWidget *widget) {
    const QScreen *screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = widget->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
}

} // namespace zephrane::rpcsample
