// packet_tree_model.cpp - the item model over the row store.
#include "packet_tree_model.h"

#include "drawn_images.h"

namespace qmx::ui {

PacketTreeModel::PacketTreeModel(const RowStore &rows, QObject *parent)
    : QAbstractItemModel(parent), rows_(rows), images_(TreePixmaps()) {}

RowHandle PacketTreeModel::HandleOf(const QModelIndex &index) const {
    return index.isValid() ? static_cast<RowHandle>(index.internalId()) : kNoRow;
}

QModelIndex PacketTreeModel::IndexOf(RowHandle row) const {
    if (row == kNoRow) return {};
    return createIndex(static_cast<int>(rows_.RowInParent(row)), 0, static_cast<quintptr>(row));
}

QModelIndex PacketTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (row < 0 || column != 0) return {};
    const RowHandle handle = rows_.Child(HandleOf(parent), static_cast<uint32_t>(row));
    return handle == kNoRow ? QModelIndex() : createIndex(row, 0, static_cast<quintptr>(handle));
}

QModelIndex PacketTreeModel::parent(const QModelIndex &child) const {
    return IndexOf(rows_.Parent(HandleOf(child)));
}

int PacketTreeModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(rows_.ChildCount(HandleOf(parent)));
}

int PacketTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant PacketTreeModel::data(const QModelIndex &index, int role) const {
    const RowHandle handle = HandleOf(index);
    if (handle == kNoRow) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        char text[kRowTextSize];
        rows_.CopyText(handle, text, sizeof text);
        return QString::fromLatin1(text);
    }
    if (role == Qt::DecorationRole) {
        RowInfo info;
        if (!rows_.Info(handle, &info)) return {};
        const size_t image = info.image >= 0 && static_cast<size_t>(info.image) < images_.size()
                                 ? static_cast<size_t>(info.image)
                                 : 0;
        return images_[image];
    }
    return {};
}

void PacketTreeModel::BeginReset() { beginResetModel(); }
void PacketTreeModel::EndReset() { endResetModel(); }

void PacketTreeModel::BeginRemoveRoots(uint32_t first, uint32_t last) {
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
}
void PacketTreeModel::EndRemoveRoots() { endRemoveRows(); }

void PacketTreeModel::BeginInsertRows(RowHandle parent, uint32_t first, uint32_t last) {
    beginInsertRows(IndexOf(parent), static_cast<int>(first), static_cast<int>(last));
}
void PacketTreeModel::EndInsertRows() { endInsertRows(); }

void PacketTreeModel::ExpandRow(RowHandle row) { emit expandRequested(IndexOf(row)); }

} // namespace qmx::ui
