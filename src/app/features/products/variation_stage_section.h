#pragma once
// The product form's variations: on a new product one tile over the form's own stage
// that opens the variation picker (the combinations are written with the product, in
// the same action); on an existing product the live variants with their stock, each
// opening its edit sheet, and "Add variations", which writes the new combinations at
// once.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/providers/provider_container.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "features/common/stock/variation_stage.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

// One tile showing a stage; tapping it opens the picker on it.
class VariationStageSection : public QWidget {
  Q_OBJECT
 public:
  VariationStageSection(ProviderContainer& container, VariationStage* stage, QString businessId, bool withQty,
                        QString unit, QWidget* parent = nullptr);
  QString title() const;
  QString subtitle() const;
  void open();
  // The unit the staged quantities are counted in (the form's unit as typed).
  void setUnit(QString unit) { unit_ = std::move(unit); }
  const QString& unit() const { return unit_; }

 protected:
  void changeEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void refresh();
  QPointer<ProviderContainer> container_;
  QPointer<VariationStage> stage_;
  QString businessId_;
  bool withQty_;
  QString unit_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

// The preview under the tile's title: up to three staged names (with their typed
// quantity), " …" after more; the kinds' labels while nothing is staged.
QString variationStagePreview(const VariationStage& stage);

// What the product form shows for its variations (see the top of this file).
class ProductVariationsSection : public QWidget {
  Q_OBJECT
 public:
  ProductVariationsSection(ProviderContainer& container, QString businessId, std::optional<QString> productId,
                           QWidget* parent = nullptr);
  VariationStage* stage() const { return stage_; }
  VariationStageSection* tile() const { return tile_; }
  // A new product's staging follows the form's unit ("piece" while it is blank).
  void setUnit(const QString& unit);
  // The edit form's rows, "name|stock" each.
  QStringList rowTexts() const;
  void add();
  bool busy() const { return busy_; }
  // A new product's staged combinations written onto it; throws on a failure so the
  // product's save is undone with them.
  void commitTo(const QString& actor, const QString& productId);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void renderRows();
  QPointer<ProviderContainer> container_;
  QString businessId_;
  std::optional<QString> productId_;
  std::optional<db::Product> product_;
  QList<db::ProductVariant> variants_;
  VariationStage* stage_;
  QList<VariationStage*> usedStages_;
  bool busy_ = false;
  VariationStageSection* tile_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* heading_ = nullptr;
  QPushButton* addBtn_ = nullptr;
};

// The binding of the product form's variations hooks.
QWidget* productVariationsSection(ProviderContainer& container, QWidget* parent, const QString& businessId,
                                  const std::optional<QString>& productId);
void commitProductVariations(QWidget* section, const QString& actor, const QString& productId);
bool productVariationsStaged(QWidget* section);

}  // namespace qirvane
