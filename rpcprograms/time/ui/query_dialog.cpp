// query_dialog.cpp - the client's query dialog.
#include "query_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "time_query.h"
#include "window_geometry.h"

namespace zephrane::timeprog {

void ShowClientMessage(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Warning, "Zephrane Time RPC Sample", text, QMessageBox::Ok, parent);
    box.exec();
}

QueryDialog::QueryDialog(QWidget *parent) : QDialog(parent) {
    setObjectName("IDD_QUERYBOX");
    setWindowTitle("Query Host");
    host_ = new QLineEdit;
    host_->setObjectName("1002");
    host_->setMaxLength(static_cast<int>(kMaxHostLength));
    auto *label = new QLabel("&Host Name:");
    label->setBuddy(host_);
    auto *buttons = new QDialogButtonBox;
    QPushButton *query = buttons->addButton("&Query", QDialogButtonBox::AcceptRole);
    query->setObjectName("IDOK");
    query->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("IDCANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &QueryDialog::Query);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(host_);
    layout->addWidget(buttons);
    setMinimumWidth(rpcsample::DialogBaseWidthUnits(this, 40));
    adjustSize();
    rpcsample::CenterOnScreen(this);
}

void QueryDialog::Query() {
    const TimeResult result = QueryTime(host_->text().toStdString());
    ShowClientMessage(this, QString::fromStdString(result.text));
    if (result.outcome != TimeOutcome::NoHost) {
        accept();
    }
}

} // namespace zephrane::timeprog
