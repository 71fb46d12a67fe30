#pragma once
// The customer's window onto the active shop ("/customer-showcase" and the shell's
// "Shop" tab): the products the shop shows, its running offers, a search by name and a
// category filter; a product opens its sheet. Read-only, and empty when the shop hides
// its products from this customer.
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "db/tables/offers.h"
#include "db/tables/products.h"

class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
template <typename Row>
class WatchedListModel;

// One card of the grid: the product, its newest running offer and its photo keys.
struct ShopCard {
  db::Product product;
  std::optional<db::Offer> offer;
  QStringList keys;
  QString key() const { return product.id(); }
};

class ShopCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ShopCardDelegate(ProviderContainer* container, const WatchedListModel<ShopCard>* model, QObject* parent);
  void setCurrency(const QString& currency) { currency_ = currency; }
  void setCell(QSize cell) { cell_ = cell; }
  QSize cell() const { return cell_; }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Asked once for every photo not in the memory cache yet.
  std::function<void(const QString& key)> wantImage;

 private:
  QPointer<ProviderContainer> container_;
  const WatchedListModel<ShopCard>* model_;
  QString currency_ = QStringLiteral("PKR");
  QSize cell_{180, 281};
};

class CustomerShopScreen : public Screen {
  Q_OBJECT
 public:
  explicit CustomerShopScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // Whether the shop hides its products from this customer (the keys are known).
  bool hidden() const;
  bool loaded() const { return productsLoaded_ && offersLoaded_; }
  const QList<db::Product>& products() const { return products_; }
  const QList<db::Offer>& offers() const { return offers_; }
  QStringList categories() const { return categories_; }
  std::optional<QString> category() const { return category_; }
  void chooseCategory(const std::optional<QString>& category);
  // The grid's cards after the filters.
  QList<ShopCard> cards() const;
  QString emptyText() const;
  QString titleText() const;
  bool showsSearch() const;
  bool showsOffers() const;
  bool showsChips() const;
  // The product sheet opened for a card or an offer; false when it does nothing.
  bool openCard(int row);
  bool openOffer(const QString& offerId);
  void refresh();
  // Where a tapped card or offer goes; by default the product sheet.
  std::function<void(const db::Product&, const std::optional<db::Offer>&)> onOpen;

  QLineEdit* searchField() const { return search_; }
  QListView* grid() const { return grid_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void follow();
  void watchBusiness(const QString& businessId);
  void rebuildOffers();
  void rebuildChips();
  void refilter();
  void layoutGrid();
  void open(const db::Product& product, const std::optional<db::Offer>& offer);

  QPointer<ProviderContainer> container_;
  QString businessId_;
  bool keysLoading_ = true;
  std::optional<QSet<QString>> hiddenKeys_;
  QList<db::Product> products_;
  QList<db::Offer> offers_;
  bool productsLoaded_ = false;
  bool offersLoaded_ = false;
  QStringList categories_;
  std::optional<QString> category_;
  QString builtOffers_;
  QString builtChips_;
  QSet<QString> askedImages_;
  std::shared_ptr<BackgroundWatch<QList<db::Product>>> productWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::Offer>>> offerWatch_;

  WalletAppBar* bar_;
  QToolButton* refresh_;
  QWidget* loading_;
  QWidget* body_;
  QLineEdit* search_;
  QScrollArea* offersArea_;
  QScrollArea* chipsArea_;
  QListView* grid_;
  WatchedListModel<ShopCard>* model_;
  ShopCardDelegate* delegate_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyText_;
};

void registerCustomerShopScreens(ProviderContainer& container);

}  // namespace qirvane
