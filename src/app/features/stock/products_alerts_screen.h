#pragma once
// "/products/alerts", "Needs attention": the products that need the shopkeeper's hand
// (out of stock, pending on a stock-in bill, no buying rate, no barcode, shown without
// a photo) as cards with their counts, the door to the buy list, and a list page of
// each kind.
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/product_queries.h"
#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/common/stock/product_alerts_logic.h"
#include "features/common/kit/watched_list_model.h"
#include "features/stock/pending_cards.h"
#include "features/common/kit/delayed_input.h"

class QLabel;
class QLineEdit;
class QListView;
class QVBoxLayout;

#include <QFont>
#include <QStringList>

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class WalletFilterButton;

class ProductsAlertsScreen : public Screen {
  Q_OBJECT
 public:
  ProductsAlertsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  QList<AlertCard> cards() const { return cards_; }
  bool allowed() const;
  QLabel* message() const { return message_; }
  QLabel* sign() const { return sign_; }
  // What a tap on a card does.
  void openCard(const AlertCard& card);

 protected:
  void render() override;

 private:
  AlertRights rights() const;
  void rebuildWatches();

  QPointer<ProviderContainer> container_;
  std::optional<QString> lastBiz_;
  std::optional<ProductAlertCounts> counts_;
  qint64 buyCount_ = 0;
  QStringList hiddenIds_;
  bool buyWatched_ = false;
  QList<AlertCard> cards_;
  std::shared_ptr<BackgroundWatch<ProductAlertCounts>> countsWatch_;
  ProviderSubscription hidesSub_;
  std::shared_ptr<Watch<qint64>> buyWatch_;

  WalletAppBar* bar_;
  QWidget* body_;
  QVBoxLayout* cardsLayout_;
  QLabel* sign_;  // the lock over the message
  QLabel* message_;
};

class ProductAlertRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ProductAlertRowDelegate(ProductAlertKind kind, const QString* currency, const WatchedListModel<db::Product>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override { return {option.rect.width(), 72}; }
  // The line under the name.
  QString secondLine(const db::Product& p) const;

 private:
  ProductAlertKind kind_;
  const QString* currency_;
  const WatchedListModel<db::Product>* model_;
};

class ProductAlertListPage : public Screen {
  Q_OBJECT
 public:
  ProductAlertListPage(ProviderContainer& container, ProductAlertKind kind, QWidget* parent = nullptr);
  ProductAlertKind kind() const { return kind_; }
  QList<db::Product> shownRows() const { return model_->rows(); }
  QLineEdit* searchField() const { return search_; }
  QLabel* message() const { return message_; }
  QLabel* sign() const { return sign_; }
  QLabel* limitLine() const { return limit_; }
  QString secondLine(int row) const;
  void applySearch();
  void openRow(int row);

  // The pending list: its cards, its filter and what a tap on a card does (entry -1:
  // the header, the product's page; else that line's bill, opened for editing).
  QList<PendingGoodsCard> shownCards() const { return cardsModel_->rows(); }
  const PendingGoodsLook& cardLook() const { return cardLook_; }
  const PendingFilter& pendingFilter() const { return pendingFilter_; }
  void setPendingFilter(const PendingFilter& f);
  void openPendingFilter();
  void openCard(int card, int entry);
  WalletFilterButton* filterButton() const { return filterBtn_; }
  QListView* cardsList() const { return cardsList_; }

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void signEmpty(bool noMatch);
  void rebuildWatch();
  void rebuildPendingWatches();
  void rebuildCards();
  bool pendingKind() const { return kind_ == ProductAlertKind::pending; }

  QPointer<ProviderContainer> container_;
  ProductAlertKind kind_;
  QString applied_;
  bool answered_ = false;
  QString currency_ = QStringLiteral("PKR");
  std::shared_ptr<BackgroundWatch<QList<db::Product>>> watch_;
  QPointer<QObject> scope_;

  WalletAppBar* bar_;
  QLabel* why_;
  QLineEdit* search_;
  QLabel* limit_;
  QLabel* sign_;  // the lock, no-match or all-done sign over the message
  QLabel* message_;
  QListView* list_;
  WatchedListModel<db::Product>* model_;
  ProductAlertRowDelegate* delegate_;

  PendingFilter pendingFilter_;
  QHash<QString, QList<PendingIntakeRow>> pendingLines_;
  bool linesAnswered_ = false;
  PendingSuppliers suppliers_;
  PendingGoodsLook cardLook_;
  std::shared_ptr<BackgroundWatch<QHash<QString, QList<PendingIntakeRow>>>> linesWatch_;
  std::shared_ptr<BackgroundWatch<PendingSuppliers>> suppliersWatch_;
  std::shared_ptr<Watch<std::optional<QString>>> statusesWatch_;
  QPointer<QObject> linesScope_;
  QStringList linesKey_;
  WalletFilterButton* filterBtn_ = nullptr;
  QListView* cardsList_ = nullptr;
  WatchedListModel<PendingGoodsCard>* cardsModel_ = nullptr;
  PendingGoodsDelegate* cardsDelegate_ = nullptr;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

// A card's reason line laid out in `width`: at most two lines, the second cut with an
// ellipsis when the words run on.
QStringList alertReasonLines(const QString& text, const QFont& font, qreal width);

void registerProductsAlertsScreen(ProviderContainer& container);

}  // namespace qirvane
