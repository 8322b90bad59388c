// destination_box.h - the editable drop-down list of a destination with its
// history: typing clears the chosen-from-list flag of the page, choosing an
// item sets it, Return starts.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

namespace pingwerk::ui {

class DestinationBox : public QComboBox {
    Q_OBJECT
  public:
    explicit DestinationBox(QWidget *parent);
    // Shows the history as the list, keeping the text being edited.
    void ShowHistory(const std::vector<std::string> &items);
    std::string Text() const { return currentText().toStdString(); }

  signals:
    void Edited();
    void Chosen();
    void ReturnPressed();
};

} // namespace pingwerk::ui
