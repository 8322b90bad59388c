// trace_page_widget.cpp - the controls of the Traceroute page and their
// handlers.
#include "trace_page_widget.h"

#include <QLabel>

#include "dialog_units.h"

namespace pingwerk::ui {
namespace {

TraceEnvironment EnvironmentOf(const IcmpApi &icmp, const EchoHelperRoute &helper, OutputPane &pane,
                             StatusLine &status, void *page) {
    TraceEnvironment env;
    env.icmp = &icmp;
    env.helper = helper;
    env.pane = &pane;
    env.status = &status;
    env.view = RunView{page, [](void *context, bool running) {
                           QMetaObject::invokeMethod(static_cast<TracePageWidget *>(context), "SetRunning",
                                                     Qt::QueuedConnection, Q_ARG(bool, running));
                       }};
    return env;
}

} // namespace

TracePageWidget::TracePageWidget(const IcmpApi &icmp, const EchoHelperRoute &helper, StatusLine &status,
                             QWidget *parent)
    : PageWidget(parent), page_(EnvironmentOf(icmp, helper, pane_, status, this)) {
    setObjectName(QStringLiteral("page108"));
    const DialogUnits du(font());
    du.place(new QLabel(tr("Destination"), this), 0, 8, 8, 50, 8);
    destination_ = du.place(new DestinationBox(this), 1000, 60, 6, 130, 12);
    start_ = du.place(new QPushButton(tr("Start"), this), 1005, 200, 5, 50, 14);
    cancel_ = du.place(new QPushButton(tr("Cancel"), this), 1036, 200, 22, 50, 14);
    paneView_ = du.place(new PaneView(pane_, this), 1037, 8, 40, 244, 114);
    for (QWidget *control : std::initializer_list<QWidget *>{destination_, start_, cancel_, paneView_}) {
        AddTabStop(control);
    }

    connect(destination_, &DestinationBox::Edited, this, [this] { page_.OnDestinationEdited(); });
    connect(destination_, &DestinationBox::Chosen, this, [this] { page_.OnDestinationChosen(); });
    connect(destination_, &DestinationBox::ReturnPressed, this, [this] {
        if (start_->isEnabled()) {
            Start();
        }
    });
    connect(start_, &QPushButton::clicked, this, &TracePageWidget::Start);
    connect(cancel_, &QPushButton::clicked, this, [this] { page_.OnCancel(); });

    page_.Open();
    destination_->ShowHistory(page_.History());
    destination_->setEditText(QString());
    cancel_->setEnabled(false);
    start_->setDefault(true);
}

TracePageWidget::~TracePageWidget() { page_.Close(); }

void TracePageWidget::ClosePage() { CloseWhileDrawing(page_); }

void TracePageWidget::Start() {
    page_.OnStart(destination_->Text());
    destination_->ShowHistory(page_.History());
}

void TracePageWidget::SetRunning(bool running) {
    ShowRunning(start_, cancel_, running);
}

} // namespace pingwerk::ui
