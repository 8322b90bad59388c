// client_dialog.h - dlclient's dialog: Host Name (1000), Path (1001), Count
// (1002), the Protocol group with UDP (1003) and TCP (1004), "Query..." and
// "Exit". The query itself is dirlist_query's; this only wires the fields.
#pragma once

#include <QDialog>

#include "dirlist_query.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zephrane::dirlist {

class ClientDialog : public QDialog {
  public:
    explicit ClientDialog(QWidget *parent = nullptr);

    QueryForm Form() const;

  private:
    void UpdateQueryButton();
    void Query();
    void ShowAbout();

    QLineEdit *host_;
    QLineEdit *path_;
    QLineEdit *count_;
    QRadioButton *udp_;
    QRadioButton *tcp_;
    QPushButton *query_;
};

} // namespace zephrane::dirlist
