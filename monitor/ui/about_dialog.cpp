// about_dialog.cpp - qmx's About box: its texts and its grid.
#include "about_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "qtui/about_box.h"
#include "drawn_images.h"
#include "status_texts.h"

namespace qmx::ui {

void ShowAboutDialog(QWidget *parent) {
    zephrane::qtui::AboutBox box(parent, {"AboutDialog", "About QMX", ProgramIcon().pixmap(32, 32)});
    auto *name = new QLabel("Zephrane Network Monitor", &box);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto *version = new QLineEdit(&box);
    version->setObjectName("versionText");
    version->setReadOnly(true);
    version->setText(QString::asprintf("Version %d.%d", kVersionMajor, kVersionMinor));
    auto *note = new QLabel("Packet capture and protocol decoding for Ethernet networks.", &box);
    QDialogButtonBox *buttons = box.AddButtons(QDialogButtonBox::Ok);
    auto *layout = new QGridLayout(&box);
    layout->addWidget(box.icon(), 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(version, 1, 1);
    layout->addWidget(note, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    box.exec();
}

} // namespace qmx::ui
