// adapter_dialog.h - the Open Adapter dialog: a label "Adapter" and a
// sorted drop-down list of "%s - %s" entries, the first one selected.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;

namespace qmx::ui {

class AdapterDialog : public QDialog {
    Q_OBJECT
public:
    AdapterDialog(const std::vector<std::string> &entries, QWidget *parent);
    // The list's text.
    std::string chosenEntry() const;
    QComboBox *list() const { return list_; }

private:
    QComboBox *list_;
};

} // namespace qmx::ui
