// client_dialog.cpp - dlclient's dialog.
#include "client_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "about_box.h"
#include "result_dialog.h"

namespace zephrane::dirlist {
namespace {

constexpr const char *kCaption = "DIRLIST Client";

QLineEdit *Field(const char *id, int maxLength) {
    auto *field = new QLineEdit;
    field->setObjectName(id);
    field->setMaxLength(maxLength);
    return field;
}

} // namespace

ClientDialog::ClientDialog(QWidget *parent) : QDialog(parent) {
    setObjectName("DirlistClient");
    setWindowTitle("DIRLIST Client - Zephrane RPC Sample");

    host_ = Field("1000", static_cast<int>(kMaxFieldLength));
    path_ = Field("1001", static_cast<int>(kMaxFieldLength));
    count_ = Field("1002", 3);
    count_->setText(QString::number(kInitialCount));
    udp_ = new QRadioButton("UDP");
    udp_->setObjectName("1003");
    udp_->setChecked(true);
    tcp_ = new QRadioButton("TCP");
    tcp_->setObjectName("1004");

    auto *fields = new QFormLayout;
    fields->addRow("Host Name:", host_);
    fields->addRow("Path:", path_);
    fields->addRow("Count:", count_);
    auto *protocol = new QGroupBox("Protocol");
    auto *protocolLayout = new QHBoxLayout(protocol);
    protocolLayout->addWidget(udp_);
    protocolLayout->addWidget(tcp_);

    query_ = new QPushButton("Query...");
    query_->setObjectName("IDOK");
    query_->setDefault(true);
    auto *exit = new QPushButton("Exit");
    exit->setObjectName("IDCANCEL");
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(query_);
    buttons->addWidget(exit);
    buttons->addStretch();

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(protocol);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(buttons);

    // The window menu of the platform cannot take items here: the About
    // item sits in a menu of its own.
    auto *menuBar = new QMenuBar;
    menuBar->addMenu("&Help")->addAction("&About DIRLIST...", this, &ClientDialog::ShowAbout);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(body);
    host_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);

    for (QLineEdit *field : {host_, path_, count_}) {
        connect(field, &QLineEdit::textChanged, this, &ClientDialog::UpdateQueryButton);
    }
    connect(query_, &QPushButton::clicked, this, &ClientDialog::Query);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    UpdateQueryButton();
}

QueryForm ClientDialog::Form() const {
    return {host_->text().toStdString(), path_->text().toStdString(), count_->text().toStdString(),
            tcp_->isChecked()};
}

void ClientDialog::UpdateQueryButton() { query_->setEnabled(QueryEnabled(Form())); }

void ClientDialog::Query() {
    const QueryForm form = Form();
    if (!QueryEnabled(form)) {
        return; // Return pressed while the button is off
    }
    const QueryResult result = RunQuery(form);
    if (result.outcome == QueryOutcome::InvalidData && !result.prompt.empty()) {
        QMessageBox::warning(this, kCaption, QString::fromStdString(result.prompt));
    }
    if (result.outcome != QueryOutcome::Listed) {
        QMessageBox::warning(this, kCaption, OutcomeMessage(result.outcome));
        return;
    }
    ResultDialog(result.files, this).exec();
}

void ClientDialog::ShowAbout() {
    rpcsample::ShowAboutBox(this, "About DIRLIST", "DIRLIST Client - Zephrane RPC Sample",
                            "Lists the files of a remote machine over ONC RPC.", false);
}

} // namespace zephrane::dirlist
