// about_dialog.cpp - the About box.
#include "about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "zephrane/version.h"

namespace pingwerk::ui {

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 0;

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dialog104"));
    setWindowTitle(tr("About Pingwerk"));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto *name = new QLabel(tr("TCP/IP Utilities - Pingwerk"), this);
    auto *version = new QLabel(QString::asprintf("Version %d.%d", kMajorVersion, kMinorVersion), this);
    version->setObjectName(QStringLiteral("version"));
    auto *maker =
        new QLabel(tr("Zephrane network tools, build %1").arg(QString::fromLatin1(zephrane::kVersionText)), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addWidget(maker);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setFixedSize(sizeHint());
}

} // namespace pingwerk::ui
