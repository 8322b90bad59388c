// filter_dialog.h - the "Filter Settings" dialog (Edit, Filter): the address
// filter's two hardware and two IP addresses, and the content filter's
// protocol, value, type and offset. The dialog only moves texts between its
// controls and the core's FilterDialogTexts; the OK steps are the core's.
#pragma once

#include <QDialog>
#include <mutex>

#include "filter_settings.h"
#include "parser_table.h"

class QComboBox;
class QLineEdit;

namespace qmx::ui {

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    // settings outlives the dialog; contentLock is the decoder table's lock.
    FilterDialog(FilterSettings &settings, const ParserTable &table, FilterSender send, std::mutex *contentLock,
                 QWidget *parent = nullptr);

    FilterDialogTexts texts() const;

public slots:
    // OK: the core's steps; "Filter setting failed" keeps the dialog open.
    void accept() override;

private:
    void Show(const FilterDialogTexts &texts);

    FilterSettings &settings_;
    FilterSender send_;
    std::mutex *contentLock_;
    QLineEdit *macA_;
    QLineEdit *macB_;
    QLineEdit *ipA_;
    QLineEdit *ipB_;
    QComboBox *protocol_;
    QLineEdit *value_;
    QComboBox *valueType_;
    QLineEdit *offset_;
};

} // namespace qmx::ui
