// about_dialog.cpp - the About dialog.
#include "about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "drawn_images.h"
#include "status_texts.h"

namespace qmx::ui {

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent) {
    setObjectName("AboutDialog");
    setWindowTitle("About QMX");
    auto *icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto *name = new QLabel("Zephrane Network Monitor", this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto *version = new QLineEdit(this);
    version->setObjectName("versionText");
    version->setReadOnly(true);
    version->setText(QString::asprintf("Version %d.%d", kVersionMajor, kVersionMinor));
    auto *note = new QLabel("Packet capture and protocol decoding for Ethernet networks.", this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(version, 1, 1);
    layout->addWidget(note, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
}

} // namespace qmx::ui
