// page_widget.cpp - page size, Tab stops and the run buttons; the fonts of the window.
#include "page_widget.h"

#include <QRadioButton>

#include "dialog_units.h"

namespace pingwerk::ui {

QFont PageFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    return font;
}

QFont PaneFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setPixelSize(15);
    return font;
}

PageWidget::PageWidget(QWidget *parent) : QWidget(parent) {
    setFont(PageFont());
    const DialogUnits units(font());
    setFixedSize(units.x(kPageWidthUnits), units.y(kPageHeightUnits));
}

QList<QWidget *> PageWidget::TabStops() const {
    QList<QWidget *> stops;
    for (const QPointer<QWidget> &control : stops_) {
        if (control.isNull() || !control->isEnabled() || control->isHidden()) {
            continue;
        }
        auto *radio = qobject_cast<QRadioButton *>(control.data());
        if (radio != nullptr && !radio->isChecked()) {
            continue;
        }
        stops.append(control.data());
    }
    return stops;
}

void PageWidget::ShowRunning(QPushButton *start, QPushButton *end, bool running) {
    QPushButton *const coming = running ? end : start;
    QPushButton *const going = running ? start : end;
    coming->setEnabled(true);
    if (going->hasFocus()) {
        coming->setFocus(Qt::OtherFocusReason);
    }
    going->setEnabled(false);
}

} // namespace pingwerk::ui
