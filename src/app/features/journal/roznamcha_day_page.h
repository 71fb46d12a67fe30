#pragma once
// One page of the Day Book: everything about one calendar day. From the top the
// board (day start, received, spent, day balance, the end figure), the account strip
// (each account's own day, folded or open), the heading of the money lines with its
// filter, the received/spent buttons (pinned while the lines scroll), the lines and
// the "Not cash" strip. Each block shows only when the viewer's gates allow it. The
// day is read off the UI thread.
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/repos/roznamcha_repo.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/money/journal_access.h"

class QLabel;
class QListView;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class InOutPair;
class ProviderContainer;

// What a background read of one day hands back: the day, or the reason it failed.
struct JournalDayResult {
  std::optional<RoznamchaDayRead> read;
  QString error;
  // The business's currency as read with the day, so a change of it is followed.
  QString currency;
  friend bool operator==(const JournalDayResult&, const JournalDayResult&) = default;
};

// One money line as the list draws it.
struct JournalLineItem {
  db::WalletTransaction tx;
  QString title;
  std::optional<QString> subtitle;
  bool amountShown = true;
  QString key() const { return tx.id(); }
};

class JournalLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  JournalLineDelegate(const WatchedListModel<JournalLineItem>* model, const QString* currency, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static constexpr int kRowHeight = 64;

 private:
  const WatchedListModel<JournalLineItem>* model_;
  const QString* currency_;
};

class JournalDayPage : public QWidget {
  Q_OBJECT
 public:
  JournalDayPage(ProviderContainer& container, QWidget* parent = nullptr);
  ~JournalDayPage() override;

  void setDay(const QDate& day, bool isToday);
  void setFilter(const RoznamchaFilter& filter);
  void setAccountsOpen(bool open);
  void onFilterChange(std::function<void(const RoznamchaFilter&)> fn) { onFilter_ = std::move(fn); }
  void onAccountsOpenChange(std::function<void(bool)> fn) { onAccounts_ = std::move(fn); }
  // Reads the viewer's gates and the day again.
  void refresh();

  QDate day() const { return day_; }
  bool loaded() const { return result_.read.has_value() || !result_.error.isEmpty(); }
  const JournalDayResult& result() const { return result_; }
  const RozGates& gates() const { return gates_; }
  // The texts shown, for tests: the board's lines and the strip's summary.
  QStringList boardTexts() const;
  QStringList lineTitles() const;
  QStringList lineAmounts() const;
  QString headingText() const;
  QString emptyText() const;
  QStringList filterChips() const;
  // The filter sheet's rows (labels) and choosing one of them.
  QStringList filterOptions() const;
  void chooseFilterOption(const QString& label);
  QWidget* content() const { return column_; }
  QScrollArea* scroll() const { return scroll_; }

 private:
  // keepShown leaves what the page shows until the new read arrives (a change of the list's filter).
  void rebuildWatch(bool keepShown = false);
  void rebuild();
  void buildBoard(QVBoxLayout* into, const RoznamchaDay& day);
  void buildStrip(QVBoxLayout* into, const RoznamchaDay& day);
  void buildHeading(QVBoxLayout* into, const std::optional<RoznamchaDay>& day);
  void buildNonCash(QVBoxLayout* into, const RoznamchaNonCash& n);
  void updatePinned();
  QString currency() const;
  struct Option {
    QString label, icon;
    std::function<RoznamchaFilter()> apply;
  };
  QList<Option> options(bool withClear) const;
  void proposeFilter(const RoznamchaFilter& f);

  QPointer<ProviderContainer> container_;
  QDate day_;
  bool isToday_ = true;
  RoznamchaFilter filter_;
  bool accountsOpen_ = false;
  RozGates gates_;
  JournalDayResult result_;
  std::optional<QSet<QString>> personalIds_;
  std::optional<QSet<QString>> assignedIds_;
  std::optional<QString> assignedUser_;
  std::shared_ptr<BackgroundWatch<JournalDayResult>> watch_;
  std::shared_ptr<Watch<QSet<QString>>> personal_;
  std::shared_ptr<Watch<QSet<QString>>> assigned_;
  std::function<void(const RoznamchaFilter&)> onFilter_;
  std::function<void(bool)> onAccounts_;
  QString currency_ = QStringLiteral("PKR");

  QScrollArea* scroll_;
  QWidget* column_;
  QVBoxLayout* blocks_;
  QWidget* dynamic_ = nullptr;
  QWidget* pairAnchor_ = nullptr;
  QWidget* pinned_ = nullptr;
  QListView* list_;
  WatchedListModel<JournalLineItem>* model_;
  QLabel* empty_;
  QLabel* emptyIcon_ = nullptr;
  QWidget* tail_ = nullptr;
  QStringList boardTexts_;
};

}  // namespace qirvane
