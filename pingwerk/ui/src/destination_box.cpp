// destination_box.cpp - the destination box and its history list.
#include "destination_box.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace pingwerk::ui {

DestinationBox::DestinationBox(QWidget *parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(10);
    lineEdit()->setMaxLength(63);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DestinationBox::Edited);
    connect(this, qOverload<int>(&QComboBox::activated), this, &DestinationBox::Chosen);
    connect(lineEdit(), &QLineEdit::returnPressed, this, &DestinationBox::ReturnPressed);
}

void DestinationBox::ShowHistory(const std::vector<std::string> &items) {
    const QSignalBlocker quiet(this);
    const QString text = currentText();
    clear();
    for (const std::string &item : items) {
        addItem(QString::fromStdString(item));
    }
    setEditText(text);
}

} // namespace pingwerk::ui
