#pragma once
// Small pieces the stock sheets share: choice chips, section texts, the currency of
// the active business, and the sheet frame of one product's stock change.
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/db/queries/product_queries.h"
#include "core/db/watch.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletSaveButton;

// A checkable, rounded chip; its look follows its checked state and the theme.
class StockChip : public QPushButton {
  Q_OBJECT
 public:
  explicit StockChip(const QString& text, QWidget* parent = nullptr);
  void setSelected(bool on);
  void restyle();
};

// A word-wrapping label in the theme's ink (muted for a hint).
QLabel* stockSheetText(QWidget* parent, qreal px, int weight, bool muted = false);
void restyleStockText(QLabel* label, qreal px, int weight, const QColor& color);

// The row of a staged photo: a 48 px thumb, a caption and a remove button named
// prefix + "PhotoRemove" that calls onRemove.
struct StockPhotoRow {
  QWidget* row = nullptr;
  QLabel* thumb = nullptr;
  QLabel* caption = nullptr;
  QPushButton* remove = nullptr;
};
StockPhotoRow stockPhotoRow(QWidget* parent, const QString& prefix, std::function<void()> onRemove);
// Shows the photo in the thumb; nothing for none.
void showStockPhotoThumb(ProviderContainer* container, QLabel* thumb, const std::optional<QString>& photo);

// Follows the pool cost of a product, or of one variant, while the viewer may see cost
// ("view_cost"); each follow ends the one before.
class StockCostFollow {
 public:
  void follow(ProviderContainer* container, QObject* owner, const QString& productId,
              const std::optional<QString>& variantId, std::function<void(const CostFacts&)> onCost);

 private:
  std::shared_ptr<Watch<CostFacts>> watch_;
  QPointer<QObject> scope_;
};

// Asks which of the product's variants: through the variant hook when one is set,
// else a sheet of the variants, each with its stock. `chosen` gets the pick while
// `sheet` lives.
QCoro::Task<> askStockVariant(QPointer<QWidget> sheet, ProviderContainer& container, db::Product product,
                              QList<db::ProductVariant> variants, std::function<void(const db::ProductVariant&)> chosen);
// Takes a photo of the product and stages it; `staged` gets its key while `sheet` lives.
QCoro::Task<> takeStockPhoto(QPointer<QWidget> sheet, QPointer<ProviderContainer> container,
                             std::function<void(const QString& key)> staged);

std::optional<QString> activeBizOf(ProviderContainer& c);
QString activeCurrencyOf(ProviderContainer& c);

// A stock text made, named `name` (unnamed when empty) and added to `layout`.
QLabel* addStockText(QWidget* parent, QVBoxLayout* layout, qreal px, int weight, bool muted, const QString& name);

// A sheet that changes one product's stock: the product, its live variants and the
// chosen one, the staged photo, the pool cost while the viewer may see it, the error
// line's text and the save's state. The sheet built on it lays out and draws itself.
class StockSheet : public QWidget {
  Q_OBJECT
 public:
  bool saving() const { return saving_; }
  bool saved() const { return saved_; }
  void setVariant(std::optional<db::ProductVariant> variant);
  void setPhoto(std::optional<QString> photo);

 protected:
  StockSheet(ProviderContainer& container, db::Product product, const QString& objectName, QWidget* parent);

  void changeEvent(QEvent* e) override;
  virtual void render() = 0;
  // Follows the cost of the product or of the chosen variant.
  void watchCost();
  // Follows the product row, its live variants (the chosen one keeps its fresh stock)
  // and the rights the sheets read, while the sheet is open: a sale or a sync elsewhere
  // changes the stock shown and checked, a right given or taken shows or hides its
  // part. Each change runs `changed`.
  void followLive(std::function<void()> changed);
  // The staged photo's row, named under `prefix`, added to `layout`.
  void addPhotoRow(QWidget* parent, QVBoxLayout* layout, const QString& prefix);
  // The save button named `name` that runs `save`, added to `layout`.
  WalletSaveButton* addSaveButton(QWidget* parent, QVBoxLayout* layout, const QString& name,
                                  std::function<void()> save);
  // After a write: stays open showing `refused`, else closes as saved and syncs.
  void endSave(const std::optional<QString>& refused);

  QPointer<ProviderContainer> container_;
  db::Product product_;
  QList<db::ProductVariant> variants_;
  std::optional<db::ProductVariant> variant_;
  std::optional<QString> photo_;
  std::optional<QString> errorText_;
  bool saving_ = false;
  bool saved_ = false;
  std::optional<CostFacts> cost_;
  StockCostFollow costFollow_;
  std::shared_ptr<Watch<std::optional<db::Product>>> productWatch_;
  std::shared_ptr<Watch<QList<db::ProductVariant>>> variantsWatch_;

  QWidget* photoRow_ = nullptr;
  QLabel* photoThumb_ = nullptr;
  QLabel* photoAdded_ = nullptr;
  QPushButton* photoRemove_ = nullptr;
};

// Opens the sheet `make` builds (nothing while the container is gone) as a form sheet;
// true when it closed after a save.
QCoro::Task<bool> openStockSheet(QWidget* context, ProviderContainer& container,
                                 std::function<QWidget*(ProviderContainer&)> make);

}  // namespace qirvane
