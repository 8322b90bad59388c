// card_pages.h - the two adapter pages: "Change IP address" (dialog 102)
// and "Card Info" (dialog 105, with Help and About), wired to their logic
// (ChangeIpPage, CardInfoPage) on the shared adapter table.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <thread>

#include "card_info_page.h"
#include "change_ip_page.h"
#include "page_widget.h"

namespace pingwerk::ui {

class ChangeIpPageWidget : public PageWidget {
    Q_OBJECT
  public:
    ChangeIpPageWidget(AdapterTable &table, const CardServices &services, StatusLine &statusBar, QWidget *parent);
    ~ChangeIpPageWidget() override;
    // Waits, drawing, for a change in progress to end.
    void ClosePage() override;
    // Waits for it without drawing; what it would show is dropped.
    void EndChange();

  private:
    void ShowCards(const ListSelection &selection);
    void ChooseCard(int item);
    void ShowFields();
    void Change();
    Q_INVOKABLE void ChangeEnded();
    void SetChanging(bool changing);
    static void StatusShown(void *context, const char *status);

    ChangeIpPage page_;
    // Runs a change off the window's thread, which goes on drawing and
    // answering; the page's controls are disabled meanwhile.
    std::thread changer_;
    QComboBox *card_;
    QLineEdit *address_;
    QLineEdit *netmask_;
    QComboBox *newAddress_;
    QCheckBox *dhcp_;
    QComboBox *newNetmask_;
    QCheckBox *pingFirst_;
    QLineEdit *status_;
    QPushButton *change_;
};

class CardInfoPageWidget : public PageWidget {
    Q_OBJECT
  public:
    CardInfoPageWidget(AdapterTable &table, const CardServices &services, QWidget *parent);

  private:
    void ChooseCard(int item);
    void ShowFields();
    void ShowHelp();
    void ShowAbout();

    CardInfoPage page_;
    QComboBox *card_;
    QLineEdit *address_;
    QLineEdit *netmask_;
    QLineEdit *mac_;
    QLineEdit *manufacturer_;
    QLineEdit *dhcpServer_;
    QLineEdit *gateway_;
    QLabel *moreAdapters_;
    QPushButton *help_;
    QPushButton *about_;
};

} // namespace pingwerk::ui
