// query_dialog.h - the client's "Query Host" dialog (IDD_QUERYBOX):
// "&Host Name:" (edit 1002), "&Query" (default) and "&Cancel". "&Query"
// asks the host for its time and shows the answer in a message box.
#pragma once

#include <QDialog>

class QLineEdit;

namespace zephrane::timeprog {

// Every client message box: this caption and the exclamation icon.
void ShowClientMessage(QWidget *parent, const QString &text);

class QueryDialog : public QDialog {
  public:
    explicit QueryDialog(QWidget *parent = nullptr);

  private:
    void Query();

    QLineEdit *host_;
};

} // namespace zephrane::timeprog
