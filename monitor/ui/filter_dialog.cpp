// filter_dialog.cpp - the Filter Settings dialog's controls, in the order of
// the form, over the core's opening texts and OK steps.
#include "filter_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qmx::ui {

namespace {

// The dialog's fields hold what their records hold: 31 characters for the
// address and value texts, 63 for the protocol.
constexpr int kAddressLength = 31;
constexpr int kProtocolLength = 63;
constexpr int kValueLength = 31;

QLineEdit *Edit(const char *name, int maxLength, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

QLabel *Label(const char *text, QWidget *buddy, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

std::string Text(const QLineEdit *edit) { return edit->text().toLatin1().toStdString(); }

} // namespace

FilterDialog::FilterDialog(FilterSettings &settings, const ParserTable &table, FilterSender send,
                           std::mutex *contentLock, QWidget *parent)
    : QDialog(parent), settings_(settings), send_(send), contentLock_(contentLock) {
    setObjectName("FilterSettingsDialog");
    setWindowTitle("Filter Settings");
    macA_ = Edit("macA", kAddressLength, this);
    macB_ = Edit("macB", kAddressLength, this);
    ipA_ = Edit("ipA", kAddressLength, this);
    ipB_ = Edit("ipB", kAddressLength, this);
    protocol_ = new QComboBox(this);
    protocol_->setObjectName("protocol");
    protocol_->setEditable(true);
    protocol_->setInsertPolicy(QComboBox::NoInsert);
    protocol_->lineEdit()->setMaxLength(kProtocolLength);
    protocol_->setMinimumContentsLength(36);
    for (const std::string &name : ProtocolChoices(table)) protocol_->addItem(QString::fromLatin1(name.c_str()));
    value_ = Edit("value", kValueLength, this);
    valueType_ = new QComboBox(this);
    valueType_->setObjectName("valueType");
    for (const std::string &type : ValueTypeChoices()) valueType_->addItem(QString::fromLatin1(type.c_str()));
    offset_ = Edit("offset", 10, this);

    auto *grid = new QGridLayout;
    grid->addWidget(Label("MAC", macA_, this), 0, 0);
    grid->addWidget(macA_, 0, 1);
    grid->addWidget(new QLabel("or", this), 0, 2);
    grid->addWidget(macB_, 0, 3);
    grid->addWidget(Label("IP address", ipA_, this), 1, 0);
    grid->addWidget(ipA_, 1, 1);
    grid->addWidget(new QLabel("or", this), 1, 2);
    grid->addWidget(ipB_, 1, 3);
    grid->addWidget(Label("Protocol", protocol_, this), 2, 0);
    grid->addWidget(protocol_, 2, 1, 1, 3);
    grid->addWidget(Label("Value", value_, this), 3, 0);
    grid->addWidget(value_, 3, 1);
    grid->addWidget(valueType_, 3, 3);
    grid->addWidget(Label("Offset", offset_, this), 4, 0);
    grid->addWidget(offset_, 4, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("ok");
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Tab order is the order of the form.
    QWidget *order[] = {macA_, macB_, ipA_, ipB_, protocol_, value_, valueType_, offset_};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    Show(OpeningTexts(settings_));
}

void FilterDialog::Show(const FilterDialogTexts &texts) {
    macA_->setText(QString::fromLatin1(texts.macA.c_str()));
    macB_->setText(QString::fromLatin1(texts.macB.c_str()));
    ipA_->setText(QString::fromLatin1(texts.ipA.c_str()));
    ipB_->setText(QString::fromLatin1(texts.ipB.c_str()));
    const QString protocol = QString::fromLatin1(texts.protocol.c_str());
    const int listed = protocol_->findText(protocol, Qt::MatchExactly);
    protocol_->setCurrentIndex(listed);
    protocol_->setEditText(protocol);
    value_->setText(QString::fromLatin1(texts.value.c_str()));
    valueType_->setCurrentIndex(texts.typeIndex);
    offset_->setText(QString::fromLatin1(texts.offset.c_str()));
}

FilterDialogTexts FilterDialog::texts() const {
    FilterDialogTexts texts;
    texts.macA = Text(macA_);
    texts.macB = Text(macB_);
    texts.ipA = Text(ipA_);
    texts.ipB = Text(ipB_);
    texts.protocol = protocol_->currentText().toLatin1().toStdString();
    texts.value = Text(value_);
    texts.typeIndex = valueType_->currentIndex();
    texts.offset = Text(offset_);
    return texts;
}

void FilterDialog::accept() {
    if (ApplyFilterDialog(settings_, texts(), send_, contentLock_).close == 1) {
        QDialog::accept();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kFilterFailedCaption, kFilterFailedText, QMessageBox::Ok, this);
    box.setObjectName("FilterFailedBox");
    box.exec();
}

} // namespace qmx::ui
