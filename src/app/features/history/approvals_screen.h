#pragma once
// "/approvals": the owner's queue of staff actions waiting for approval, merged per
// record, each kept or rejected (which undoes it). "/approvals-history": the decisions
// of the last 30 days. Both show only to the owner.
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/history/approval_logic.h"

class QFrame;
class QLabel;
class QListView;
class QToolButton;
class QPushButton;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

// One card: the approval (a merged representative in the queue) and what it shows.
struct ApprovalCardItem {
  explicit ApprovalCardItem(db::ActionApproval a) : approval(std::move(a)) {}
  // The history's note on the 30 days, the list's first row (over the card it heads,
  // whose approval it carries only to be a row at all).
  static ApprovalCardItem bannerRow(const db::ActionApproval& first) {
    ApprovalCardItem b(first);
    b.banner = true;
    b.history = true;
    return b;
  }
  db::ActionApproval approval;
  QString memberName;
  QList<db::ActionApproval> groupRows;  // queue only, oldest first
  ApprovalContext ctx;
  bool history = false;
  bool banner = false;
  QString key() const { return banner ? QStringLiteral("~banner") : approval.id(); }
};

// One read of a screen's cards, made on a worker: the queue merged per record (or the
// decisions), each card with its group and context, before the filters.
struct ApprovalCardsRun {
  qsizetype rawCount = 0;           // the rows as read, before merging
  std::optional<bool> anyEver;      // queue with nothing pending: whether any approval was ever made
  QList<ApprovalCardItem> cards;    // in the order read
  QStringList memberIds;            // who sent them, in order of first card
  QHash<QString, QString> names;    // member id -> name
};

class ApprovalCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ApprovalCardDelegate(const WatchedListModel<ApprovalCardItem>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  enum class Hit { none, open, chip, keep, reject };
  Hit hitAt(const ApprovalCardItem& item, const QRect& rect, const QPoint& pos) const;
  // The rectangles of Reject & undo and Keep in a queue card.
  static std::pair<QRect, QRect> buttonRects(const QRect& card, bool wide);
  bool wideWindow() const;

 private:
  const WatchedListModel<ApprovalCardItem>* model_;
};

class ApprovalsScreen : public Screen {
  Q_OBJECT
 public:
  // history: the decisions of the last 30 days instead of the queue.
  ApprovalsScreen(ProviderContainer& container, bool history, QWidget* parent = nullptr);
  bool allowed() const;
  bool loaded() const { return loaded_; }
  const ApprovalFilters& filters() const { return filters_; }
  void setFilters(const ApprovalFilters& f);
  QList<ApprovalCardItem> cards() const;
  // Whether the list's first row is the note on the 30 days (it scrolls with the cards).
  bool bannerLeadsList() const { return model_->rowCount() > 0 && model_->rowAt(0).banner; }
  QStringList memberIds() const { return memberIds_; }
  QString emptyText() const;
  int limit() const { return limit_; }
  // The card actions, as their buttons run them.
  void keep(const QString& approvalId);
  void rejectWith(const QString& approvalId, const std::optional<QString>& reason);
  void askReject(const QString& approvalId);
  void open(const QString& approvalId);
  void showSteps(const QString& approvalId);
  void openFilters();
  QListView* list() const { return list_; }
  QLabel* denied() const { return denied_; }

 protected:
  void render() override;

 private:
  void rewatch();
  void rebuildCards();
  std::optional<ApprovalCardItem> cardOf(const QString& id) const;

  QPointer<ProviderContainer> container_;
  bool history_;
  QString businessId_;
  ApprovalFilters filters_;
  int limit_ = 100;
  bool loaded_ = false;
  std::optional<bool> hadAny_;
  qsizetype rawCount_ = 0;
  QList<ApprovalCardItem> all_;  // every card read, before the filters
  QStringList memberIds_;
  QHash<QString, QString> names_;
  std::shared_ptr<BackgroundWatch<ApprovalCardsRun>> watch_;

  WalletAppBar* bar_;
  QToolButton* historyBtn_;
  QToolButton* filterBtn_;
  QLabel* intro_;
  QFrame* bannerBox_;
  QLabel* bannerIcon_;
  QLabel* banner_;
  QWidget* empty_;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyText_;
  QLabel* emptyHint_;
  QPushButton* addEmployee_;
  QLabel* denied_;
  QListView* list_;
  WatchedListModel<ApprovalCardItem>* model_;
};

void registerApprovalScreens(ProviderContainer& container);

}  // namespace qirvane
