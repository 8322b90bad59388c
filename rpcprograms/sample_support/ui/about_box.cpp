// about_box.cpp - the sample programs' About box.
#include "about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "window_geometry.h"
#include "zephrane/version.h"

namespace zephrane::rpcsample {

AboutBox::AboutBox(QWidget *parent, const QString &windowTitle, const QString &titleLine, const QString &aboutLine,
                   bool withCancel)
    : QDialog(parent) {
    setObjectName("IDD_ABOUTBOX");
    setWindowTitle(windowTitle);
    auto *icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    auto *title = new QLabel(titleLine);
    title->setObjectName("titleLine");
    auto *about = new QLabel(aboutLine + QString("\nVersion ") + zephrane::kVersionText);
    auto *texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(about);
    auto *row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts);
    auto *buttons = new QDialogButtonBox(withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                    : QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    adjustSize();
    CenterOnScreen(this);
}

} // namespace zephrane::rpcsample
