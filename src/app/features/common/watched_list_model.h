#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

#include "core/db/watch.h"

namespace qirvane {

// A list model over a watched read of rows. Each new result is applied as a keyed
// diff: rows are matched by their key (the row id), so a row that stays keeps its
// place in the model (its selection, current index and scroll position survive),
// a changed row announces dataChanged, and only rows that came or went are inserted
// or removed (moved rows move). Every list screen shows its rows through one.
//
//   auto model = new WatchedListModel<db::Party>(db.watchParties(businessId),
//       [](const db::Party& p) { return p.id; },
//       [](const db::Party& p, int role) -> QVariant { return role == Qt::DisplayRole ? QVariant(p.name) : QVariant(); },
//       this);
//   list->setModel(model);
//   list->setItemDelegate(new AutoTextDelegate(list));
template <typename Row>
class WatchedListModel : public QAbstractListModel {
 public:
  using KeyOf = std::function<QString(const Row&)>;
  using DataOf = std::function<QVariant(const Row&, int role)>;

  // Without a watch the model starts empty and takes rows through setRows.
  // Rows set by hand (setRows) only.
  WatchedListModel(std::nullptr_t, KeyOf keyOf, DataOf dataOf, QObject* parent = nullptr)
      : QAbstractListModel(parent), keyOf_(std::move(keyOf)), dataOf_(std::move(dataOf)) {}
  // The watch is a Watch or a BackgroundWatch of the rows.
  template <typename W>
  WatchedListModel(std::shared_ptr<W> watch, KeyOf keyOf, DataOf dataOf, QObject* parent = nullptr)
      : QAbstractListModel(parent), watch_(watch), keyOf_(std::move(keyOf)), dataOf_(std::move(dataOf)) {
    if (watch) watch->listen(this, [this](const QList<Row>& rows) { setRows(rows); });
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == keyRole()) return keys_[index.row()];
    return dataOf_(rows_[index.row()], role);
  }

  // The role that answers a row's key.
  static int keyRole() { return Qt::UserRole + 1000; }
  const Row& rowAt(int i) const { return rows_[i]; }
  const QList<Row>& rows() const { return rows_; }
  // The row of a key, or -1.
  int indexOfKey(const QString& key) const { return int(keys_.indexOf(key)); }

  // Adds rows after the last one (a next page), skipping keys already shown; one
  // insertion, the shown rows untouched.
  void appendRows(const QList<Row>& more) {
    if (keySet_.size() != keys_.size()) keySet_ = QSet<QString>(keys_.begin(), keys_.end());
    QList<Row> add;
    QList<QString> addKeys;
    for (const Row& r : more) {
      const QString key = keyOf_(r);
      if (keySet_.contains(key)) continue;
      keySet_.insert(key);
      add.append(r);
      addKeys.append(key);
    }
    if (add.isEmpty()) return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + add.size()) - 1);
    rows_.append(add);
    keys_.append(addKeys);
    endInsertRows();
  }

  // Applies the rows as a keyed diff against the current ones.
  void setRows(const QList<Row>& next) {
    keySet_.clear();
    QHash<QString, int> nextAt;
    nextAt.reserve(next.size());
    for (int i = 0; i < next.size(); ++i) nextAt.insert(keyOf_(next[i]), i);
    // A longer list that starts with the current rows (the next page): one insertion.
    if (next.size() > rows_.size() && nextAt.size() == next.size()) {
      bool prefix = true;
      for (int i = 0; prefix && i < keys_.size(); ++i) prefix = nextAt.value(keys_[i], -1) == i;
      if (prefix) {
        for (int i = 0; i < keys_.size(); ++i) updateAt(i, next[i]);
        const int from = int(rows_.size());
        beginInsertRows({}, from, int(next.size()) - 1);
        for (int i = from; i < next.size(); ++i) {
          rows_.append(next[i]);
          keys_.append(keyOf_(next[i]));
        }
        endInsertRows();
        return;
      }
    }
    // Rows that went, from the end, in runs.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
      if (nextAt.contains(keys_[i])) {
        --i;
        continue;
      }
      int first = i;
      while (first > 0 && !nextAt.contains(keys_[first - 1])) --first;
      beginRemoveRows({}, first, i);
      rows_.remove(first, i - first + 1);
      keys_.remove(first, i - first + 1);
      endRemoveRows();
      i = first - 1;
    }
    // Walk the new order: keep, move up, or insert each row at its place (a run of new
    // rows in one insertion).
    QSet<QString> have(keys_.begin(), keys_.end());
    for (int i = 0; i < next.size(); ++i) {
      const QString key = keyOf_(next[i]);
      if (i < keys_.size() && keys_[i] == key) {
        updateAt(i, next[i]);
        continue;
      }
      if (!have.contains(key)) {
        int end = i + 1;
        while (end < next.size() && !have.contains(keyOf_(next[end]))) ++end;
        beginInsertRows({}, i, end - 1);
        for (int j = i; j < end; ++j) {
          rows_.insert(j, next[j]);
          keys_.insert(j, keyOf_(next[j]));
        }
        endInsertRows();
        i = end - 1;
        continue;
      }
      const int from = int(keys_.indexOf(key, i));
      if (from > i) {
        beginMoveRows({}, from, from, {}, i);
        rows_.move(from, i);
        keys_.move(from, i);
        endMoveRows();
        updateAt(i, next[i]);
      } else {
        beginInsertRows({}, i, i);
        rows_.insert(i, next[i]);
        keys_.insert(i, key);
        endInsertRows();
      }
    }
  }

 private:
  void updateAt(int i, const Row& row) {
    if constexpr (std::equality_comparable<Row>) {
      if (rows_[i] == row) return;
    }
    rows_[i] = row;
    const QModelIndex at = index(i);
    emit dataChanged(at, at);
  }

  std::shared_ptr<void> watch_;
  KeyOf keyOf_;
  DataOf dataOf_;
  QList<Row> rows_;
  QList<QString> keys_;
  QSet<QString> keySet_;  // the keys, kept by appendRows; setRows empties it
};

}  // namespace qirvane
