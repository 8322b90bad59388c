// adapter_dialog.cpp - the Open Adapter dialog.
#include "adapter_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qmx::ui {

AdapterDialog::AdapterDialog(const std::vector<std::string> &entries, QWidget *parent) : QDialog(parent) {
    setObjectName("OpenAdapterDialog");
    setWindowTitle("Open Adapter");
    auto *label = new QLabel("Adapter", this);
    list_ = new QComboBox(this);
    list_->setObjectName("adapterList");
    list_->setMinimumContentsLength(40);
    list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const std::string &entry : entries) list_->addItem(QString::fromStdString(entry));
    list_->model()->sort(0);
    list_->setCurrentIndex(list_->count() > 0 ? 0 : -1);
    label->setBuddy(list_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(list_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

std::string AdapterDialog::chosenEntry() const { return list_->currentText().toStdString(); }

} // namespace qmx::ui
