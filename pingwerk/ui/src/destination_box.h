// destination_box.h - the editable drop-down list of a destination with its
// history: typing clears the chosen-from-list flag of the page, choosing an
// item sets it, Return starts. Its text is what was typed: no entry of the
// list completes it (10.91.3.2 must not become 10.91.3.254).
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

namespace pingwerk::ui {

// Makes a drop-down list editable as every such box of the window is: the
// text at most maxLength characters (a line edit's own limit by default),
// never completed from the list, and never added to the list by Return.
void MakeEditable(QComboBox *box, int maxLength = 32767);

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
