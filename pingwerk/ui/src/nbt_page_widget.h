// nbt_page_widget.h - the "NBT Name Info" page (dialog 109): the three
// choices, the remote machine's box, Status, the name list and Refresh,
// wired to the page's logic (NbtPage).
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "destination_box.h"
#include "nbt_page.h"
#include "page_widget.h"

namespace pingwerk::ui {

class NbtPageWidget : public PageWidget {
    Q_OBJECT
  public:
    NbtPageWidget(const NameClient &client, QWidget *parent);
    const NbtPage &Logic() const { return page_; }

  private:
    void Choose(int mode);
    Q_INVOKABLE void Refresh();
    void ShowResult();

    NbtPage page_;
    QRadioButton *local_;
    QRadioButton *cache_;
    QRadioButton *remote_;
    DestinationBox *address_;
    QLineEdit *status_;
    QTreeWidget *names_;
    QPushButton *refresh_;
};

} // namespace pingwerk::ui
