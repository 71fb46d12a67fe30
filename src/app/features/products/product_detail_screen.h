#pragma once
// "/product/:id": one product read back, and the door to what can be done to it: its
// photos, price, stock and worth, folder path and badges, variants and goods still
// pending, rates with the staff-only buying rates and profit, description, extra
// fields and details; stock in, editing, copying, the showcase and the trash.
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/db/watch.h"
#include "core/nav/route_table.h"
#include "core/nav/screen.h"
#include "db/tables/product_folders.h"
#include "db/tables/product_rates.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "core/stock/stock_facts.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/product_page_aids.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class AppDb;
class AutoText;
class FolderRepo;
class HighlightPulse;
class ProviderContainer;
class VariationStage;

struct ProductDetailArgs {
  QString id;
  std::optional<FocusTarget> focus;
  std::optional<QString> variant;
};

// One key-value line of a block as the screen shows it.
struct ProductDetailLine {
  QString label;
  QString value;
  bool strong = false;
  friend bool operator==(const ProductDetailLine&, const ProductDetailLine&) = default;
};

class ProductDetailScreen : public Screen {
  Q_OBJECT
 public:
  ProductDetailScreen(ProviderContainer& container, ProductDetailArgs args, QWidget* parent = nullptr);
  ~ProductDetailScreen() override;

  // ---- state read by tests ----
  bool hasAccess() const;
  const std::optional<db::Product>& product() const { return product_; }
  QString titleText() const;
  QString priceText() const;
  QString stockPillText() const;
  std::optional<QString> worthText() const;
  std::optional<QString> folderPath() const;
  QStringList badges() const;
  QStringList quickActionKeys() const;
  QList<ProductDetailLine> rateLines() const;
  QList<ProductDetailLine> detailLines() const;
  QStringList variantLines() const;
  QStringList pendingLines() const;
  // The pending rows as drawn: the status, the quantity after it, the second line, the
  // amount (empty when none shows) and the bill each opens.
  struct PendingRowTexts {
    QString status;
    QString qty;
    QString second;
    QString amount;
    QString purchaseId;
  };
  QList<PendingRowTexts> pendingRows() const;
  const QList<StockInStatus>& stockInStatuses() const { return statuses_; }
  QList<SheetAction> menuActions();
  HighlightPulse* topPulse() const { return topPulse_; }

  // ---- operations ----
  void openMenu();
  void setShowcase(bool visible);
  // The trash flow: ask (with the khata warning), trash, sync, close.
  void openHistory();
  QCoro::Task<> stockOut();
  QCoro::Task<bool> deleteProduct();
  // "Add variations": the picker over the screen's stage, then the new combinations
  // written; a failure says so. One run at a time.
  QCoro::Task<> addVariations();
  bool addingVariations() const { return addingVariations_; }
  VariationStage* variationStage() const { return stage_; }
  // A pending row's tap: its purchase bill's editor at this product's line.
  void openPendingLine(int index);
  HighlightPulse* variationsPulse() const { return variationsPulse_; }

 protected:
  void render() override;

 private:
  void buildUi();
  void watchSources();
  void rebuildBody();
  QWidget* topCard(QWidget* parent);
  QWidget* quickActions(QWidget* parent);
  bool perm(const QString& key) const;
  AppDb* db() const;
  QString money(qint64 paisa) const;

  QPointer<ProviderContainer> container_;
  ProductDetailArgs args_;
  std::optional<QString> biz_;
  QString currency_ = QStringLiteral("PKR");
  std::optional<db::Product> product_;
  bool productLoaded_ = false;
  std::optional<CostFacts> facts_;
  std::optional<db::ProductRate> rate_;
  QList<db::ProductVariant> variants_;
  QList<PendingIntakeRow> pending_;
  QList<db::ProductFolder> folders_;
  bool unitsHidden_ = false;
  int photoIndex_ = 0;
  bool deleting_ = false;
  bool addingVariations_ = false;
  // The landing of the route (the top card's glow, the variant's scroll and glow) runs
  // at the first build only; later rebuilds of the body keep the page where it is.
  bool landed_ = false;
  bool variantLanding_ = true;  // until the variations block has come into view once
  // The rights the reads were started with: the reads start again when they change.
  QString watchedRights_;
  QList<StockInStatus> statuses_;
  VariationStage* stage_ = nullptr;  // the stage the next "Add variations" starts on
  QList<VariationStage*> usedStages_;  // kept until the screen closes
  QString bodySig_;

  std::unique_ptr<FolderRepo> folderRepo_;
  std::shared_ptr<Watch<std::optional<db::Product>>> productWatch_;
  std::shared_ptr<Watch<CostFacts>> factsWatch_;
  std::shared_ptr<Watch<std::optional<db::ProductRate>>> rateWatch_;
  std::shared_ptr<Watch<QList<db::ProductVariant>>> variantsWatch_;
  std::shared_ptr<Watch<QList<PendingIntakeRow>>> pendingWatch_;
  std::shared_ptr<Watch<QList<db::ProductFolder>>> foldersWatch_;
  std::shared_ptr<Watch<std::optional<QString>>> statusesWatch_;

  AutoText* title_ = nullptr;
  QPushButton* moreBtn_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* page_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  ProductLockView lock_;
  HighlightPulse* topPulse_ = nullptr;
  QWidget* variationsBlock_ = nullptr;
  HighlightPulse* variationsPulse_ = nullptr;
};

void registerProductDetailScreen(ProviderContainer& container);

}  // namespace qirvane
