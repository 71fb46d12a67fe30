#pragma once
// "/wallet/:id": one account with its balance, details, and its entries of one
// direction grouped by day with the starting balance among them; search, filters,
// paging, the account menu and deletions, and a transaction brought into view.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QSet>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "features/common/kit/highlight_pulse.h"
#include "core/repos/wallet_tx_filter.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class QVariantAnimation;

class QAction;
class QMouseEvent;

namespace qirvane {

class ChipFlow;
class ProviderContainer;
class WalletAppBar;
class WalletDetailHeader;
class WalletFilterButton;
class WalletResultRow;
class ActiveFilterChips;
class WalletSaveButton;

class WalletDetailScreen : public Screen {
  Q_OBJECT
 public:
  WalletDetailScreen(ProviderContainer& container, QString walletId, std::optional<QString> focusTx = std::nullopt,
                     QWidget* parent = nullptr);

  const WalletTxFilter& filter() const { return filter_; }
  // The filter without its direction, and that plus the search text.
  WalletTxFilter narrowing() const;
  WalletTxFilter live() const;
  void setFilter(WalletTxFilter filter);
  void pickDirection(const QString& direction);
  int limit() const { return limit_; }
  void loadMore();
  QLineEdit* searchField() const { return search_; }
  QLabel* emptyText() const { return empty_; }
  QWidget* list() const { return list_; }
  QPushButton* inButton() const { return inBtn_; }
  QPushButton* outButton() const { return outBtn_; }
  QPushButton* loadMoreButton() const { return loadMore_; }
  QWidget* bottomBar() const { return bottom_; }
  WalletDetailHeader* header() const { return header_; }
  QLabel* message() const { return message_; }
  // Rows of the list as drawn, by transaction id.
  WalletResultRow* rowFor(const QString& txId) const;
  // The labels of the active-filter chips, as shown now.
  const QStringList& chipLabels() const { return chipLabels_; }
  // The one-off highlight over the row the route pointed at (none before it is drawn).
  HighlightPulse* focusPulse() const { return focusPulse_; }
  // The menu's rows (labels), as offered now.
  QStringList menuLabels() const;
  // Runs the account's delete action.
  void trash();
  void openOpeningMenu();
  // The account's details as the copied text.
  QString detailsText() const;
  // Builds and presents the statement of what the list covers.
  void statement(bool asPng);

 protected:
  void render() override;
  // A press that no control takes lets the search field go.
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Puts the received / spent switch over its slot, or at the top once the slot has
  // scrolled above it.
  void placeSwitch();
  bool narrowed() const;
  void rebuildQueries();
  void renderList();
  void openMenu();
  void openFilters();
  void prepareFocus();
  static QCoro::Task<> trashTask(QPointer<WalletDetailScreen> self);
  static QCoro::Task<> deleteTxTask(QPointer<WalletDetailScreen> self, db::WalletTransaction tx);
  static QCoro::Task<> openingMenuTask(QPointer<WalletDetailScreen> self);
  static QCoro::Task<> pickOpeningDateTask(QPointer<WalletDetailScreen> self);
  static QCoro::Task<> removeOpeningTask(QPointer<WalletDetailScreen> self);
  static QCoro::Task<> openingSheetTask(QPointer<WalletDetailScreen> self);
  void writeOpening(const db::Wallet& shown, const QString& message, std::optional<QDateTime> asOf, qint64 paisa);

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<QString> focusTx_;
  std::optional<db::Wallet> wallet_;  // live and visible
  bool walletLoaded_ = false;
  WalletTxFilter filter_;
  QString search_text_;
  int limit_ = 50;
  QList<db::WalletTransaction> rows_;
  bool rowsLoaded_ = false;
  std::optional<std::pair<qint64, qint64>> totals_;
  std::optional<QSet<QString>> personalIds_;
  std::optional<QSet<QString>> assignedIds_;
  bool keepDirection_ = false;
  bool focusDone_ = false;
  // Laid over the focused row after every rebuild of the list: it plays once, so a
  // rebuild never replays it.
  QPointer<HighlightPulse> focusPulse_;
  QPointer<WalletResultRow> focusRowNow_;  // the focused row as last drawn
  void placeFocusPulse(WalletResultRow* row);
  bool detailsOpen_ = false;
  // Switching between the strip and the open card: the height the switch starts from
  // (none when no switch is pending), and the 260 ms move to the new height.
  std::optional<int> switchFrom_;
  QVariantAnimation* switchAnim_ = nullptr;
  void toggleDetails(bool open);
  void animateDetailsSwitch(QWidget* shown);
  QString renderedKey_;

  std::shared_ptr<Watch<QList<db::WalletTransaction>>> txWatch_;
  std::shared_ptr<Watch<std::pair<qint64, qint64>>> totalsWatch_;
  std::shared_ptr<Watch<QSet<QString>>> personal_;
  std::shared_ptr<Watch<QSet<QString>>> assigned_;

  WalletAppBar* bar_;
  WalletFilterButton* filterButton_;
  QToolButton* more_;
  QLabel* message_;
  QScrollArea* scroll_;
  QWidget* body_;
  WalletDetailHeader* header_;
  QPushButton* drawerTransfer_;
  QPushButton* detailsToggle_;
  QLabel* stripIcon_;
  QLabel* stripText_;
  QLabel* stripChevron_;
  QWidget* details_;
  QVBoxLayout* cardHost_;
  ChipFlow* photos_;
  QPushButton* hideDetails_;
  QString detailsKey_;  // what the open card was built from
  QLineEdit* search_;
  QAction* searchIcon_ = nullptr;
  ActiveFilterChips* chips_;
  QStringList chipLabels_;
  QWidget* switchSlot_;
  QWidget* switch_;
  QPushButton* inBtn_;
  QPushButton* outBtn_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QLabel* empty_;
  QPushButton* loadMore_;
  QToolButton* toTop_;
  QWidget* bottom_;
  WalletSaveButton* moneyOut_;
  WalletSaveButton* moneyIn_;
};

void registerWalletDetailScreen(ProviderContainer& container);

}  // namespace qirvane
