// card_pages.cpp - the controls of the two adapter pages and their handlers.
#include "card_pages.h"

#include <QApplication>
#include <QLabel>
#include <QSignalBlocker>

#include "about_dialog.h"
#include "destination_box.h"
#include "dialog_units.h"
#include "help_window.h"

namespace pingwerk::ui {
namespace {

QLineEdit *Field(QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setReadOnly(true);
    return field;
}

void FillList(QComboBox *box, const std::vector<std::string> &items, int selected) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::string &item : items) {
        box->addItem(QString::fromStdString(item));
    }
    box->setCurrentIndex(selected);
}

QString Text(const std::string &text) { return QString::fromStdString(text); }

// The rows both adapter pages begin with: the Card list (1024), and the
// card's address (1020) and netmask (1031).
void PlaceCardRows(const DialogUnits &du, QWidget *page, QComboBox *&card, QLineEdit *&address,
                   QLineEdit *&netmask) {
    du.place(new QLabel(QObject::tr("Card"), page), 0, 8, 8, 30, 8);
    card = du.place(new QComboBox(page), 1024, 40, 6, 212, 12);
    du.place(new QLabel(QObject::tr("IP and netmask"), page), 0, 8, 25, 60, 8);
    address = du.place(Field(page), 1020, 70, 23, 70, 12);
    netmask = du.place(Field(page), 1031, 146, 23, 70, 12);
}

// Fills a card list; when the refill posts a selection change, the page's
// handler runs afterwards as if the user had chosen the item.
template <typename Page>
void ShowCardList(Page *page, QComboBox *box, const std::vector<std::string> &items, const ListSelection &selection,
                  void (Page::*chosen)(int)) {
    FillList(box, items, selection.item);
    if (selection.postSelection) {
        QMetaObject::invokeMethod(page, [page, chosen, item = selection.item] { (page->*chosen)(item); },
                                  Qt::QueuedConnection);
    }
}

} // namespace

// ---- Change IP address ----

ChangeIpPageWidget::ChangeIpPageWidget(AdapterTable &table, const CardServices &services, StatusLine &statusBar,
                                       QWidget *parent)
    : PageWidget(parent), page_(table, services) {
    setObjectName(QStringLiteral("page102"));
    const DialogUnits du(font());
    PlaceCardRows(du, this, card_, address_, netmask_);
    du.place(new QLabel(tr("New IP number"), this), 0, 8, 42, 60, 8);
    newAddress_ = du.place(new QComboBox(this), 1021, 70, 40, 70, 12);
    MakeEditable(newAddress_, static_cast<int>(kNewAddressLimit));
    dhcp_ = du.place(new QCheckBox(tr("DHCP"), this), 1032, 150, 41, 50, 10);
    du.place(new QLabel(tr("New netmask"), this), 0, 8, 59, 60, 8);
    newNetmask_ = du.place(new QComboBox(this), 1023, 70, 57, 70, 12);
    MakeEditable(newNetmask_);
    for (const char *mask : kNetmaskChoices) {
        newNetmask_->addItem(QString::fromLatin1(mask));
    }
    pingFirst_ = du.place(new QCheckBox(tr("Ping new IP number first"), this), 1022, 8, 76, 130, 10);
    du.place(new QLabel(tr("Status"), this), 0, 8, 95, 30, 8);
    status_ = du.place(Field(this), 1025, 40, 93, 212, 12);
    change_ = du.place(new QPushButton(tr("Change"), this), 1017, 202, 112, 50, 14);
    for (QWidget *control : std::initializer_list<QWidget *>{card_, newAddress_, dhcp_, newNetmask_, pingFirst_,
                                                              change_}) {
        AddTabStop(control);
    }

    connect(card_, qOverload<int>(&QComboBox::currentIndexChanged), this, &ChangeIpPageWidget::ChooseCard);
    connect(dhcp_, &QCheckBox::toggled, this, [this](bool checked) {
        page_.OnDhcpChecked(checked);
        newAddress_->setEnabled(page_.newBoxesEnabled());
        newNetmask_->setEnabled(page_.newBoxesEnabled());
    });
    connect(pingFirst_, &QCheckBox::toggled, this, [this](bool checked) { page_.OnPingFirstChecked(checked); });
    connect(newAddress_, &QComboBox::editTextChanged, this,
            [this](const QString &text) { page_.OnNewAddressText(text.toStdString()); });
    connect(newNetmask_, &QComboBox::editTextChanged, this,
            [this](const QString &text) { page_.OnNewNetmaskText(text.toStdString()); });
    connect(change_, &QPushButton::clicked, this, &ChangeIpPageWidget::Change);

    ChangeProgress progress;
    progress.context = this;
    progress.statusShown = StatusShown;
    progress.statusBar = &statusBar;
    page_.ShowProgressIn(progress);
    const ListSelection selection = page_.Initialise();
    newNetmask_->setEditText(QString());
    ShowCards(selection);
    pingFirst_->setChecked(page_.pingFirst());
}

ChangeIpPageWidget::~ChangeIpPageWidget() { EndChange(); }

void ChangeIpPageWidget::EndChange() {
    if (changer_.joinable()) {
        changer_.join();
    }
}

void ChangeIpPageWidget::ClosePage() {
    while (changer_.joinable()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100); // ChangeEnded joins it
        QThread::msleep(10);
    }
}

// From the thread of the change.
void ChangeIpPageWidget::StatusShown(void *context, const char *status) {
    auto *self = static_cast<ChangeIpPageWidget *>(context);
    QMetaObject::invokeMethod(
        self, [self, text = QString::fromLocal8Bit(status)] { self->status_->setText(text); }, Qt::QueuedConnection);
}

void ChangeIpPageWidget::ShowCards(const ListSelection &selection) {
    ShowCardList(this, card_, page_.cards(), selection, &ChangeIpPageWidget::ChooseCard);
}

void ChangeIpPageWidget::ChooseCard(int item) {
    page_.OnCardSelected(item);
    ShowFields();
}

void ChangeIpPageWidget::ShowFields() {
    address_->setText(Text(page_.address()));
    netmask_->setText(Text(page_.netmask()));
    status_->setText(Text(page_.status()));
    {
        const QSignalBlocker quietAddress(newAddress_);
        const QSignalBlocker quietMask(newNetmask_);
        const QSignalBlocker quietDhcp(dhcp_);
        newAddress_->setEditText(Text(page_.newAddress()));
        newNetmask_->setEditText(Text(page_.newNetmask()));
        dhcp_->setChecked(page_.dhcpChecked());
    }
    dhcp_->setEnabled(page_.dhcpEnabled());
    newAddress_->setEnabled(page_.newBoxesEnabled());
    newNetmask_->setEnabled(page_.newBoxesEnabled());
}

void ChangeIpPageWidget::Change() {
    if (changer_.joinable()) {
        return;
    }
    if (!page_.BeginChange()) {
        ShowFields();
        card_->setFocus();
        return;
    }
    SetChanging(true);
    changer_ = std::thread([this] {
        page_.RunChange();
        QMetaObject::invokeMethod(this, "ChangeEnded", Qt::QueuedConnection);
    });
}

void ChangeIpPageWidget::ChangeEnded() {
    changer_.join();
    page_.FinishChange();
    FillList(card_, page_.cards(), page_.selectedCard());
    SetChanging(false);
    ShowFields();
    card_->setFocus();
}

void ChangeIpPageWidget::SetChanging(bool changing) {
    if (changing && isAncestorOf(QApplication::focusWidget())) {
        status_->setFocus(); // the one control that stays: the focus stays in the page
    }
    for (QWidget *control : std::initializer_list<QWidget *>{card_, newAddress_, dhcp_, newNetmask_, pingFirst_,
                                                              change_}) {
        control->setEnabled(!changing); // ShowFields then sets DHCP and the "New" boxes as the card has them
    }
}

// ---- Card Info ----

CardInfoPageWidget::CardInfoPageWidget(AdapterTable &table, const CardServices &services, QWidget *parent)
    : PageWidget(parent), page_(table, services) {
    setObjectName(QStringLiteral("page105"));
    const DialogUnits du(font());
    PlaceCardRows(du, this, card_, address_, netmask_);
    du.place(new QLabel(tr("MAC address"), this), 0, 8, 42, 60, 8);
    mac_ = du.place(Field(this), 1033, 70, 40, 100, 12);
    du.place(new QLabel(tr("Manufacturer"), this), 0, 8, 59, 60, 8);
    manufacturer_ = du.place(Field(this), 1048, 70, 57, 182, 12);
    du.place(new QLabel(tr("DHCP server"), this), 0, 8, 76, 60, 8);
    dhcpServer_ = du.place(Field(this), 1034, 70, 74, 70, 12);
    du.place(new QLabel(tr("Gateway"), this), 0, 8, 93, 60, 8);
    gateway_ = du.place(Field(this), 1049, 70, 91, 70, 12);
    // Adapters beyond the list's ten, when there are any.
    moreAdapters_ = du.place(new QLabel(this), 0, 8, 112, 244, 10);
    moreAdapters_->setObjectName(QStringLiteral("moreAdapters"));
    help_ = du.place(new QPushButton(tr("Help"), this), 1050, 146, 140, 50, 14);
    about_ = du.place(new QPushButton(tr("About..."), this), 1027, 202, 140, 50, 14);
    for (QWidget *control : std::initializer_list<QWidget *>{card_, help_, about_}) {
        AddTabStop(control);
    }

    connect(card_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CardInfoPageWidget::ChooseCard);
    connect(help_, &QPushButton::clicked, this, &CardInfoPageWidget::ShowHelp);
    connect(about_, &QPushButton::clicked, this, &CardInfoPageWidget::ShowAbout);

    ShowCardList(this, card_, page_.cards(), page_.Initialise(), &CardInfoPageWidget::ChooseCard);
}

void CardInfoPageWidget::ChooseCard(int item) {
    page_.OnCardSelected(item);
    ShowFields();
}

void CardInfoPageWidget::ShowFields() {
    const CardInfoFields &fields = page_.fields();
    address_->setText(Text(fields.address));
    netmask_->setText(Text(fields.netmask));
    mac_->setText(Text(fields.hardwareAddress));
    manufacturer_->setText(Text(fields.manufacturer));
    dhcpServer_->setText(Text(fields.dhcpServer));
    gateway_->setText(Text(fields.gateway));
    moreAdapters_->setText(Text(page_.moreAdapters()));
}

void CardInfoPageWidget::ShowHelp() { ShowHelpContents(window()); }

void CardInfoPageWidget::ShowAbout() {
    ShowAboutDialog(this);
    about_->setFocus();
}

} // namespace pingwerk::ui
