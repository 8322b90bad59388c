// pane_view.cpp - the output pane shown with "\n" line ends, scrolled to
// its end after every change.
#include "pane_view.h"

#include <QScrollBar>

#include "dialog_units.h"

namespace pingwerk::ui {

PaneView::PaneView(OutputPane &pane, QWidget *parent) : QPlainTextEdit(parent), pane_(pane) {
    setReadOnly(true);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(PaneFont());
    pane_.SetListener(OnChange, this);
}

PaneView::~PaneView() { pane_.SetListener(nullptr, nullptr); }

void PaneView::OnChange(void *context, const PaneChange &) {
    auto *self = static_cast<PaneView *>(context);
    if (!self->refreshPosted_.exchange(true)) {
        QMetaObject::invokeMethod(self, "Refresh", Qt::QueuedConnection);
    }
}

void PaneView::Refresh() {
    refreshPosted_ = false;
    const std::string text = TerminalText(pane_.Text());
    setPlainText(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace pingwerk::ui
