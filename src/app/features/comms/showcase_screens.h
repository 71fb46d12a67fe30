#pragma once
// "/showcase-preview": the shop window as customers get it (running offers and the
// products shown in the showcase), read-only; "/reported-products": customers'
// reports against showcase products, newest first, with the actions that close them.
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "db/tables/businesses.h"
#include "core/nav/screen.h"
#include "db/tables/offers.h"
#include "db/tables/product_reports.h"
#include "db/tables/products.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QListView;
class QScrollArea;

namespace qirvane {

class ProviderContainer;

// One product of the showcase: its first photo (or the placeholder), the photo count
// when it has several, the name and the price.
// The product grid over `room` pixels: the column count and the cell width, cells 12
// apart and at most 200 wide, sharing the whole width.
std::pair<int, int> showcaseGridOf(int room);

class ShowcaseProductCard : public QWidget {
  Q_OBJECT
 public:
  ShowcaseProductCard(ProviderContainer& container, db::Product product, QString currency, QWidget* parent = nullptr);
  const QStringList& imageKeys() const { return keys_; }
  bool showsCount() const { return keys_.size() > 1; }
  const QString& currency() const { return currency_; }
  // Opens the photos when there are any; a card without photos ignores the tap.
  bool openGallery();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  db::Product product_;
  QStringList keys_;
  QString currency_;
  QWidget* picture_;
};

// The showcase of one business.
class ShowcaseScreen : public Screen {
  Q_OBJECT
 public:
  ShowcaseScreen(ProviderContainer& container, QString businessId, QWidget* parent = nullptr);
  const QList<db::Product>& products() const { return products_; }
  const QList<db::Offer>& offers() const { return offers_; }
  QList<ShowcaseProductCard*> cards() const;
  QWidget* offersStrip() const { return strip_; }
  QLabel* emptyLabel() const { return empty_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  QString biz_;
  QString currency_ = QStringLiteral("PKR");
  QList<db::Product> products_;
  QList<db::Offer> offers_;
  bool productsLoaded_ = false;
  int builtWidth_ = -1;
  std::shared_ptr<Watch<QList<db::Product>>> productWatch_;
  std::shared_ptr<Watch<QList<db::Offer>>> offerWatch_;
  std::shared_ptr<Watch<std::optional<db::Business>>> businessWatch_;
  CommsPage page_;
  QScrollArea* scroll_;
  QLabel* empty_;
  QWidget* strip_ = nullptr;
};

class ShowcasePreviewScreen : public Screen {
  Q_OBJECT
 public:
  explicit ShowcasePreviewScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool allowed() const;
  ShowcaseScreen* showcase() const { return showcase_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  CommsPage page_;
  ShowcaseScreen* showcase_ = nullptr;
};

class ReportedProductsScreen : public Screen {
  Q_OBJECT
 public:
  explicit ReportedProductsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // The first read of the list has come back from its worker.
  bool listRead() const { return listRead_; }
  bool allowed() const;
  QList<db::ProductReport> shownReports() const { return model_->rows(); }
  // The product's name, or "—" while unknown or gone.
  QString titleOf(const db::ProductReport& report) const;
  QLabel* emptyLabel() const { return empty_; }
  QListView* list() const { return list_; }
  void openMenu(const QString& reportId);
  void act(const QString& reportId, const QString& status);

 protected:
  void render() override;

 private:
  bool listRead_ = false;
  static QCoro::Task<> actTask(QPointer<ReportedProductsScreen> self, db::ProductReport report, QString status);
  void loadProducts();
  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  QHash<QString, std::optional<db::Product>> products_;
  QPoint pressAt_;
  CommsPage page_;
  QWidget* body_;
  QLabel* empty_;
  QListView* list_;
  WatchedListModel<db::ProductReport>* model_;
  friend class ReportRowDelegate;
};

void registerShowcaseScreens(ProviderContainer& container);

}  // namespace qirvane
