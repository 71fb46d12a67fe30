#pragma once
// "/trash": every trashed record of the business that can still come back, as one
// list newest first, filtered by kind and deletion day; a Restore button on each row
// this user may restore; the owner selects rows to restore or delete forever.
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/trash/trash_feed.h"

class QLabel;
class QListView;
class QToolButton;
class QPushButton;
class QHBoxLayout;

namespace qirvane {

class ProviderContainer;
class TrashSourceFeed;
class WalletAppBar;

class TrashRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using SelectedFn = std::function<bool(const QString& id)>;
  TrashRowDelegate(const WatchedListModel<TrashRow>* model, SelectedFn selected, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The Restore button of a row (empty when the row has none).
  static QRect restoreRect(const TrashRow& row, const QRect& rect);
  // True while checkboxes stand in for the icons.
  bool selecting = false;

 private:
  const WatchedListModel<TrashRow>* model_;
  SelectedFn selected_;
};

class TrashScreen : public Screen {
  Q_OBJECT
 public:
  explicit TrashScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~TrashScreen() override;

  bool allowed() const;
  bool owner() const;
  bool loaded() const;
  bool busy() const { return busy_; }
  // The listed rows (after the filters).
  QList<TrashRow> rows() const { return model_->rows(); }
  const QSet<QString>& selection() const { return selection_; }
  const TrashFilter& filter() const { return filter_; }
  void setFilter(const TrashFilter& f);
  QString title() const;
  QString stripText() const;

  // The row controls, as a tap, a long press and the Restore button run them.
  void tap(const QString& id);
  void longPress(const QString& id);
  void restoreRow(const QString& id);
  // The bulk bar: the labels of its buttons (empty when a button is absent) and their presses.
  QString selectAllLabel() const;
  QString restoreAllLabel() const;
  QString deleteAllLabel() const;
  void pressSelectAll();
  void pressRestoreAll();
  void pressDeleteAll();
  void openFilterSheet();

  QListView* list() const { return list_; }

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  friend QCoro::Task<> trashRestoreManyTask(QPointer<TrashScreen> screen, QList<TrashRow> rows);
  friend QCoro::Task<> trashDeleteTask(QPointer<TrashScreen> screen, QList<TrashRow> rows, QSet<QString> ids, bool all);
  TrashViewer viewer() const;
  // Merges the sources and applies the filter on a worker; the newest ask wins.
  void rebuildRows();
  void showRows(QList<TrashRow> shown);
  bool restoreOne(TrashKind kind, const QString& id);
  QList<TrashRow> restorable() const;
  void setBusy(bool busy);
  std::optional<TrashRow> rowOf(const QString& id) const;

  QPointer<ProviderContainer> container_;
  QString businessId_;
  TrashSourceFeed* feed_ = nullptr;
  TrashFilter filter_;
  QSet<QString> selection_;
  bool busy_ = false;
  bool merging_ = false;
  quint64 asked_ = 0;   // merges asked for
  quint64 merged_ = 0;  // the ask whose rows are shown
  QString pressedId_;
  qint64 pressedAt_ = 0;

  WalletAppBar* bar_;
  QToolButton* filterBtn_;
  QWidget* body_;
  QLabel* notice_;
  QWidget* strip_;
  QLabel* stripLabel_;
  QWidget* bulkBar_;
  QPushButton* selectAllBtn_;
  QPushButton* restoreAllBtn_;
  QPushButton* deleteAllBtn_;
  QWidget* divider_;
  QLabel* empty_;
  QWidget* denied_;
  QLabel* deniedText_;
  QLabel* deniedIcon_;
  QListView* list_ = nullptr;
  WatchedListModel<TrashRow>* model_;
  TrashRowDelegate* delegate_;
};

void registerTrashScreen(ProviderContainer& container);

}  // namespace qirvane
