// destination_box.cpp - the destination box and its history list.
#include "destination_box.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace pingwerk::ui {

void MakeEditable(QComboBox *box, int maxLength) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr); // an editable box completes inline from its items unless told not to
    box->lineEdit()->setMaxLength(maxLength);
}

DestinationBox::DestinationBox(QWidget *parent) : QComboBox(parent) {
    MakeEditable(this, 63);
    setMaxVisibleItems(10);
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
