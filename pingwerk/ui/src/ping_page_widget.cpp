// ping_page_widget.cpp - the controls of the Ping page and their handlers.
#include "ping_page_widget.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>

#include "dialog_units.h"

namespace pingwerk::ui {
namespace {

PingEnvironment EnvironmentOf(const IcmpApi &icmp, const EchoHelperRoute &helper, OutputPane &pane,
                             StatusLine &status, void *page) {
    PingEnvironment env;
    env.icmp = &icmp;
    env.helper = helper;
    env.pane = &pane;
    env.status = &status;
    env.view = RunView{page, [](void *context, bool running) {
                           auto *self = static_cast<PingPageWidget *>(context);
                           QMetaObject::invokeMethod(self, "SetRunning", Qt::QueuedConnection,
                                                     Q_ARG(bool, running));
                       }};
    return env;
}

} // namespace

PingPageWidget::PingPageWidget(const IcmpApi &icmp, const EchoHelperRoute &helper, StatusLine &status,
                             QWidget *parent)
    : PageWidget(parent), page_(EnvironmentOf(icmp, helper, pane_, status, this)) {
    setObjectName(QStringLiteral("page101"));
    const DialogUnits du(font());
    du.place(new QLabel(tr("Destination"), this), 0, 8, 8, 50, 8);
    destination_ = du.place(new DestinationBox(this), 1000, 60, 6, 130, 12);
    start_ = du.place(new QPushButton(tr("Start"), this), 1005, 200, 5, 50, 14);
    stop_ = du.place(new QPushButton(tr("Stop"), this), 1008, 200, 22, 50, 14);
    du.place(new QLabel(tr("Buffer size"), this), 0, 8, 25, 50, 8);
    bufferSize_ = du.place(new QLineEdit(this), 1007, 60, 23, 34, 12);
    du.place(new QLabel(tr("TTL"), this), 0, 106, 25, 20, 8);
    ttl_ = du.place(new QLineEdit(this), 1035, 126, 23, 30, 12);
    du.place(new QGroupBox(tr("Requests"), this), 0, 8, 38, 244, 28);
    one_ = du.place(new QRadioButton(tr("1"), this), 1010, 16, 50, 24, 10);
    four_ = du.place(new QRadioButton(tr("4"), this), 1011, 44, 50, 24, 10);
    untilStopped_ = du.place(new QRadioButton(tr("Until stopped"), this), 1012, 72, 50, 64, 10);
    other_ = du.place(new QRadioButton(tr("Other"), this), 1014, 140, 50, 36, 10);
    otherField_ = du.place(new QLineEdit(this), 1013, 178, 49, 34, 12);
    paneView_ = du.place(new PaneView(pane_, this), 1004, 8, 70, 244, 84);
    auto *requests = new QButtonGroup(this);
    for (QRadioButton *button : {one_, four_, untilStopped_, other_}) {
        requests->addButton(button);
    }
    for (QWidget *control : std::initializer_list<QWidget *>{destination_, bufferSize_, ttl_, one_, four_,
                                                              untilStopped_, other_, otherField_, start_, stop_,
                                                              paneView_}) {
        AddTabStop(control);
    }

    connect(bufferSize_, &QLineEdit::textChanged, this,
            [this](const QString &text) { page_.OnBufferSizeText(text.toStdString()); });
    connect(ttl_, &QLineEdit::textChanged, this, [this](const QString &text) { page_.OnTtlText(text.toStdString()); });
    connect(one_, &QRadioButton::clicked, this, [this] { Choose(PingPage::kOne); });
    connect(four_, &QRadioButton::clicked, this, [this] { Choose(PingPage::kFour); });
    connect(untilStopped_, &QRadioButton::clicked, this, [this] { Choose(PingPage::kUntilStoppedChoice); });
    connect(other_, &QRadioButton::clicked, this, [this] { Choose(PingPage::kOther); });
    connect(otherField_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (page_.OnOtherFieldText(text.toStdString(), other_->isChecked())) {
            other_->setChecked(true);
            Choose(PingPage::kOther);
            otherField_->setCursorPosition(1);
        }
    });
    connect(destination_, &DestinationBox::Edited, this, [this] { page_.OnDestinationEdited(); });
    connect(destination_, &DestinationBox::Chosen, this, [this] { page_.OnDestinationChosen(); });
    connect(destination_, &DestinationBox::ReturnPressed, this, [this] {
        if (start_->isEnabled()) {
            Start();
        }
    });
    connect(start_, &QPushButton::clicked, this, &PingPageWidget::Start);
    connect(stop_, &QPushButton::clicked, this, [this] { page_.OnStop(); });

    // Page initialisation: the job's defaults, the fields, the worker, the history.
    page_.Open();
    bufferSize_->setText(QStringLiteral("20"));
    ttl_->setText(QStringLiteral("32"));
    four_->setChecked(true);
    stop_->setEnabled(false);
    start_->setDefault(true);
    destination_->ShowHistory(page_.History());
    destination_->setEditText(QString());
    destination_->setFocus();
}

PingPageWidget::~PingPageWidget() { page_.Close(); }

void PingPageWidget::ClosePage() { CloseWhileDrawing(page_); }

void PingPageWidget::Choose(PingPage::Requests choice) {
    if (page_.OnRequests(choice)) {
        otherField_->clear();
    }
}

void PingPageWidget::Start() {
    page_.OnStart(destination_->Text(), otherField_->text().toStdString());
    destination_->ShowHistory(page_.History());
}

void PingPageWidget::SetRunning(bool running) {
    ShowRunning(start_, stop_, running);
}

} // namespace pingwerk::ui
