// result_dialog.h - the answer of one DIRLIST query: the list 1005 in
// report style with the columns "File Name" and "File Size", and OK.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

#include "dirlist_query.h"

namespace zephrane::dirlist {

// The entries of one listing, one row each, in the order of the reply.
class ListingModel : public QAbstractTableModel {
  public:
    explicit ListingModel(std::vector<ListedFile> files, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<ListedFile> files_;
};

class ResultDialog : public QDialog {
  public:
    ResultDialog(std::vector<ListedFile> files, QWidget *parent = nullptr);
};

} // namespace zephrane::dirlist
