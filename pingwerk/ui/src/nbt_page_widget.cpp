// nbt_page_widget.cpp - the controls of the NBT page and their handlers.
// The name list shows each row's tab-separated fields in columns at the
// list's tab stops (10, 40, 120 and 180 dialog units), sorted by row text.
#include "nbt_page_widget.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>

#include <algorithm>

#include "dialog_units.h"
#include "history.h"
#include "shown_row.h"

namespace pingwerk::ui {
namespace {

constexpr int kTabStops[] = {10, 40, 120, 180};
constexpr int kListWidth = 236; // inside the list's frame

// Columns from tab stop to tab stop, as a list box with these tab stops
// would place the fields; the last field of the rows runs to the end.
void SetColumns(QTreeWidget *list, const DialogUnits &du, int fields) {
    for (int column = 0; column < 5; ++column) {
        const int start = column == 0 ? 0 : kTabStops[column - 1];
        const bool last = column + 1 >= fields || column >= static_cast<int>(std::size(kTabStops));
        const int end = last ? kListWidth : kTabStops[column];
        list->setColumnHidden(column, column >= fields);
        list->setColumnWidth(column, du.x(std::max(end - start, 1)));
    }
}

} // namespace

NbtPageWidget::NbtPageWidget(const NameClient &client, QWidget *parent) : PageWidget(parent), page_(client) {
    setObjectName(QStringLiteral("page109"));
    const DialogUnits du(font());
    local_ = du.place(new QRadioButton(tr("Local Name Table"), this), 1041, 8, 6, 100, 10);
    cache_ = du.place(new QRadioButton(tr("Remote Name Cache"), this), 1042, 8, 18, 100, 10);
    remote_ = du.place(new QRadioButton(tr("Remote Machine Name Table"), this), 1043, 8, 30, 112, 10);
    address_ = du.place(new DestinationBox(this), 1044, 122, 29, 86, 12);
    refresh_ = du.place(new QPushButton(tr("Refresh"), this), 1039, 212, 28, 40, 14);
    du.place(new QLabel(tr("Status"), this), 0, 8, 47, 30, 8);
    status_ = du.place(new QLineEdit(this), 1025, 40, 45, 212, 12);
    status_->setReadOnly(true);
    names_ = du.place(new QTreeWidget(this), 1038, 8, 60, 244, 94);
    names_->setColumnCount(5);
    names_->setHeaderHidden(true);
    names_->setRootIsDecorated(false);
    auto *choices = new QButtonGroup(this);
    for (QRadioButton *button : {local_, cache_, remote_}) {
        choices->addButton(button);
    }
    for (QWidget *control : std::initializer_list<QWidget *>{local_, cache_, remote_, address_, refresh_, names_}) {
        AddTabStop(control);
    }

    connect(local_, &QRadioButton::clicked, this, [this] { Choose(NAME_CLIENT_LOCAL_TABLE); });
    connect(cache_, &QRadioButton::clicked, this, [this] { Choose(NAME_CLIENT_REMOTE_CACHE); });
    connect(remote_, &QRadioButton::clicked, this, [this] { Choose(NAME_CLIENT_REMOTE_TABLE); });
    connect(refresh_, &QPushButton::clicked, this, &NbtPageWidget::Refresh);
    connect(address_, &DestinationBox::ReturnPressed, this, &NbtPageWidget::Refresh);

    std::vector<std::string> history;
    LoadHistory(kPingHistory, history);
    address_->ShowHistory(history);
    address_->setEditText(QString());
    local_->setChecked(true);
    // The local table shows at once, as after a click on it.
    QMetaObject::invokeMethod(this, [this] { Choose(NAME_CLIENT_LOCAL_TABLE); }, Qt::QueuedConnection);
}

void NbtPageWidget::Choose(int mode) {
    const bool refreshNow = page_.Choose(mode);
    ShowResult();
    if (refreshNow) {
        QMetaObject::invokeMethod(this, "Refresh", Qt::QueuedConnection);
    }
}

void NbtPageWidget::Refresh() {
    QWidget *focused = focusWidget();
    refresh_->setEnabled(false);
    page_.Refresh(address_->currentText().toStdString());
    ShowResult();
    refresh_->setEnabled(true);
    if (focused != nullptr && focusWidget() != focused) {
        focused->setFocus();
    }
}

void NbtPageWidget::ShowResult() {
    status_->setText(QString::fromStdString(page_.status()));
    std::vector<std::string> rows = page_.rows();
    std::sort(rows.begin(), rows.end()); // the list is sorted by its row text
    names_->clear();
    int columns = 4; // a name table's rows; the cache's have five
    for (const std::string &row : rows) {
        columns = std::max(columns, static_cast<int>(std::count(row.begin(), row.end(), '\t')) + 1);
    }
    SetColumns(names_, DialogUnits(font()), std::min(columns, 5));
    for (const std::string &row : rows) {
        // The names come from other machines: their controls show as dots.
        const QStringList fields = QString::fromStdString(ShownRow(row, true)).split('\t');
        auto *item = new QTreeWidgetItem(names_, fields);
        item->setData(0, Qt::UserRole, QString::fromStdString(row));
    }
}

} // namespace pingwerk::ui
