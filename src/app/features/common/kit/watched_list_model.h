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

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size() + restLeft()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == keyRole()) return keyAt(index.row());
    return dataOf_(rowAt(index.row()), role);
  }

  // The role that answers a row's key.
  static int keyRole() { return Qt::UserRole + 1000; }
  const Row& rowAt(int i) const { return i < rows_.size() ? rows_[i] : rest_[restAt_ + i - rows_.size()]; }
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

  // Applies the rows as a keyed diff against the current ones, in one pass from the
  // top: the rows before the pass's place are the new ones, those after it the old
  // ones not reached yet, so each removal, insertion or kept row costs the same
  // wherever it falls (only a moved row is looked for among the old ones).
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
    rest_ = std::exchange(rows_, {});
    restKeys_ = std::exchange(keys_, {});
    restAt_ = 0;
    rows_.reserve(next.size());
    keys_.reserve(next.size());
    QSet<QString> old(restKeys_.begin(), restKeys_.end());
    const auto inRest = [&](const QString& key) { return old.contains(key); };
    int i = 0;
    while (i < next.size() || restLeft() > 0) {
      // Old rows the new list does not hold, in one run.
      if (restLeft() > 0 && (i >= next.size() || !nextAt.contains(restKeys_[restAt_]))) {
        int end = restAt_ + 1;
        while (end < restKeys_.size() && (i >= next.size() || !nextAt.contains(restKeys_[end]))) ++end;
        beginRemoveRows({}, i, i + (end - restAt_) - 1);
        for (int j = restAt_; j < end; ++j) old.remove(restKeys_[j]);
        restAt_ = end;
        endRemoveRows();
        continue;
      }
      const QString key = keyOf_(next[i]);
      if (restLeft() > 0 && restKeys_[restAt_] == key) {  // kept at its place
        old.remove(key);
        rows_.append(std::move(rest_[restAt_]));
        keys_.append(std::move(restKeys_[restAt_]));
        ++restAt_;
        updateAt(i, next[i]);
        ++i;
        continue;
      }
      if (!inRest(key)) {  // new rows, in one run
        int end = i + 1;
        while (end < next.size() && !inRest(keyOf_(next[end]))) ++end;
        beginInsertRows({}, i, end - 1);
        for (int j = i; j < end; ++j) {
          rows_.append(next[j]);
          keys_.append(keyOf_(next[j]));
        }
        endInsertRows();
        i = end;
        continue;
      }
      // A row further down moves up to this place.
      const int from = int(restKeys_.indexOf(key, restAt_));
      beginMoveRows({}, i + (from - restAt_), i + (from - restAt_), {}, i);
      old.remove(key);
      rows_.append(rest_.takeAt(from));
      keys_.append(restKeys_.takeAt(from));
      endMoveRows();
      updateAt(i, next[i]);
      ++i;
    }
    rest_.clear();
    restKeys_.clear();
    restAt_ = 0;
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

  int restLeft() const { return int(rest_.size()) - restAt_; }
  const QString& keyAt(int i) const { return i < keys_.size() ? keys_[i] : restKeys_[restAt_ + i - keys_.size()]; }

  std::shared_ptr<void> watch_;
  KeyOf keyOf_;
  DataOf dataOf_;
  QList<Row> rows_;
  QList<QString> keys_;
  QSet<QString> keySet_;  // the keys, kept by appendRows; setRows empties it
  // While setRows runs: the old rows its pass has not reached, from restAt_ on.
  QList<Row> rest_;
  QList<QString> restKeys_;
  int restAt_ = 0;
};

}  // namespace qirvane
