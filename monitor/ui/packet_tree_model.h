// packet_tree_model.h - the tree pane's item model: a QAbstractItemModel
// straight over the core's row store (no copy of the rows). The store's
// Apply turns pending rows into a few large begin/end notices, which this
// model passes on to the view; between two Apply calls the published rows
// stay as announced. An index's internal id is its row handle.
#pragma once

#include <QAbstractItemModel>
#include <QPixmap>
#include <vector>

#include "row_store.h"

namespace qmx::ui {

class PacketTreeModel : public QAbstractItemModel, public RowStoreListener {
    Q_OBJECT
public:
    explicit PacketTreeModel(const RowStore &rows, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    RowHandle HandleOf(const QModelIndex &index) const;
    QModelIndex IndexOf(RowHandle row) const;

    // RowStoreListener, called from inside RowStore::Apply on the GUI thread.
    void BeginReset() override;
    void EndReset() override;
    void BeginRemoveRoots(uint32_t first, uint32_t last) override;
    void EndRemoveRoots() override;
    void BeginInsertRows(RowHandle parent, uint32_t first, uint32_t last) override;
    void EndInsertRows() override;
    void ExpandRow(RowHandle row) override;

signals:
    // A published row to be shown expanded.
    void expandRequested(const QModelIndex &index);

private:
    const RowStore &rows_;
    std::vector<QPixmap> images_;
};

} // namespace qmx::ui
