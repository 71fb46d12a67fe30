#pragma once
// "/wallets": the business's payment accounts with their balances, the total card
// with money in and out under a saved filter, a search over accounts and their
// entries, and the way to add an account, the cash drawer or a transfer.
#include <QList>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/repos/wallet_tx_filter.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

class QMouseEvent;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class WalletFilterButton;

class WalletsScreen : public Screen {
  Q_OBJECT
 public:
  explicit WalletsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const WalletTxFilter& filter() const { return filter_; }
  // Sets and stores the filter of the figures.
  void setFilter(const WalletTxFilter& filter);
  void setQuery(const QString& text);
  QLineEdit* searchField() const { return search_; }
  QWidget* content() const { return content_; }
  QLabel* message() const { return message_; }
  QPushButton* transferButton() const { return transfer_; }
  QPushButton* addButton() const { return add_; }
  std::optional<std::pair<qint64, qint64>> totals() const { return totals_; }
  QList<db::WalletTransaction> shownHits() const { return lastHits_; }
  // A drop of the card at oldIndex at the drop position newIndex (narrow windows only).
  void moveWallet(int oldIndex, int newIndex);
  // The menu's rows as offered now.
  QStringList menuLabels() const;
  // Asks for the period and kinds, then makes the statement of the listed accounts.
  void statementAll(bool asPng);

 protected:
  void render() override;
  // A press that no control takes lets the search field go.
  void mousePressEvent(QMouseEvent* e) override;

 private:
  bool narrowed() const;
  void rebuildFigureWatches();
  void rebuildHitWatches();
  void collectFigures();
  void collectHits();
  void bootstrap();
  void openFilters();
  void clearContent();
  void openMenu();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool reorderable() const;
  std::optional<int> dragFrom_;
  bool handlesShown_ = false;  // the cards were last laid out with their drag handles
  static QCoro::Task<> statementAllTask(QPointer<WalletsScreen> self, bool asPng);

  QPointer<ProviderContainer> container_;
  QList<db::Wallet> wallets_;
  bool walletsLoaded_ = false;
  WalletTxFilter filter_;
  QString query_;
  QList<db::WalletTransaction> lastHits_;
  bool hitsLoaded_ = true;
  std::optional<std::pair<qint64, qint64>> totals_;
  std::optional<QSet<QString>> personalIds_;
  std::optional<QSet<QString>> assignedIds_;
  bool bootstrapped_ = false;

  std::shared_ptr<Watch<std::pair<qint64, qint64>>> bizTotals_;
  std::vector<std::shared_ptr<Watch<std::pair<qint64, qint64>>>> walletTotals_;
  std::shared_ptr<Watch<QList<db::WalletTransaction>>> bizHits_;
  std::vector<std::shared_ptr<Watch<QList<db::WalletTransaction>>>> walletHits_;
  std::shared_ptr<Watch<QSet<QString>>> personal_;
  std::shared_ptr<Watch<QSet<QString>>> assigned_;

  WalletAppBar* bar_;
  WalletFilterButton* filterButton_;
  QToolButton* more_;
  QToolButton* dayBook_;
  QLineEdit* search_;
  QWidget* chips_;
  QHBoxLayout* chipsLayout_;
  QLabel* message_;
  QLabel* lock_;  // above the message when the screen is closed to the user
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  QWidget* bottom_;
  QPushButton* transfer_;
  QPushButton* add_;
};

void registerWalletsScreen(ProviderContainer& container);

}  // namespace qirvane
