// dialog_units.h - page geometry in dialog units: a quarter of the font's
// average character width across, an eighth of its height down, so the
// pages keep their proportions in whatever font the system gives.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QWidget>

namespace pingwerk::ui {

constexpr int kPageWidthUnits = 260;
constexpr int kPageHeightUnits = 160;

class DialogUnits {
  public:
    explicit DialogUnits(const QFont &font) {
        const QFontMetrics metrics(font);
        baseX_ = metrics.horizontalAdvance(
                     QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
        baseY_ = metrics.height();
    }
    int x(int units) const { return static_cast<int>(units * baseX_ / 4 + 0.5); }
    int y(int units) const { return static_cast<int>(units * baseY_ / 8 + 0.5); }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }
    // Places a control of the page and names it after its id.
    template <typename Widget>
    Widget *place(Widget *widget, int id, int left, int top, int width, int height) const {
        widget->setGeometry(rect(left, top, width, height));
        if (id != 0) {
            widget->setObjectName(QStringLiteral("id%1").arg(id));
        }
        return widget;
    }

  private:
    double baseX_ = 6;
    double baseY_ = 13;
};

// The font of the pages: a plain sans-serif of 8 points.
QFont PageFont();
// The font of the output panes: a monospace face, character height 15 px.
QFont PaneFont();

} // namespace pingwerk::ui
