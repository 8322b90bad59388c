// window_geometry.h - placing the sample programs' windows: centred on the
// screen, sizes in dialog base units (the average character width and the
// height of the window's font).
#pragma once

#include <QSize>

class QWidget;

namespace zephrane::rpcsample {

// `widthUnits` average character widths by `heightUnits` font heights.
QSize DialogBaseUnitsSize(const QWidget *widget, int widthUnits, int heightUnits);
int DialogBaseWidthUnits(const QWidget *widget, int units);
// Moves the widget (at its current size) to the middle of its screen.
void CenterOnScreen(QWidget *widget);
// Moves the widget, vertically centred, to one side of its screen's middle
// with a small gap there: two such windows, one on each side, stand side by
// side (centred as a pair) instead of on top of each other.
enum class Side { Left, Right };
void PlaceBesideCenter(QWidget *widget, Side side);

} // namespace zephrane::rpcsample
