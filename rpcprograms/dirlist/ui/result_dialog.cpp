// result_dialog.cpp - the DIRLIST result dialog and its model.
#include "result_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

#include "window_geometry.h"

namespace zephrane::dirlist {
namespace {

constexpr int kColumnWidthUnits = 20;

} // namespace

ListingModel::ListingModel(std::vector<ListedFile> files, QObject *parent)
    : QAbstractTableModel(parent), files_(std::move(files)) {}

int ListingModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

int ListingModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant ListingModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<size_t>(index.row()) >= files_.size()) {
        return {};
    }
    const ListedFile &file = files_[static_cast<size_t>(index.row())];
    return QString::fromStdString(index.column() == 0 ? NameText(file) : SizeText(file));
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    return section == 0 ? QString("File Name") : QString("File Size");
}

ResultDialog::ResultDialog(std::vector<ListedFile> files, QWidget *parent) : QDialog(parent) {
    setObjectName("DirlistResult");
    setWindowTitle("DIRLIST Listing");
    auto *list = new QTreeView;
    list->setObjectName("1005");
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setModel(new ListingModel(std::move(files), list));
    list->header()->setStretchLastSection(false);
    for (int column = 0; column < 2; ++column) {
        list->setColumnWidth(column, rpcsample::DialogBaseWidthUnits(this, kColumnWidthUnits));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(rpcsample::DialogBaseWidthUnits(this, 2 * kColumnWidthUnits + 6), fontMetrics().height() * 18);
}

} // namespace zephrane::dirlist
