// about_box.cpp - the About box.
#include "about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zephrane::qtui {

AboutBox::AboutBox(QWidget *parent, const AboutLook &look) : QDialog(parent) {
    setObjectName(look.objectName);
    setWindowTitle(look.windowTitle);
    icon_ = new QLabel(this);
    icon_->setPixmap(look.icon);
}

QDialogButtonBox *AboutBox::AddButtons(QDialogButtonBox::StandardButtons buttons) {
    auto *box = new QDialogButtonBox(buttons, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return box;
}

void AboutBox::ArrangeBesideIcon(std::initializer_list<QWidget *> lines, QDialogButtonBox *buttons) {
    auto *text = new QVBoxLayout;
    for (QWidget *line : lines) {
        text->addWidget(line);
    }
    auto *top = new QHBoxLayout;
    top->addWidget(icon_, 0, Qt::AlignTop);
    top->addLayout(text);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

} // namespace zephrane::qtui
