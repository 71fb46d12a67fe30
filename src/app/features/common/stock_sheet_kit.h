#pragma once
// Small pieces the stock sheets share: choice chips, section texts and the currency
// of the active business.
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/db/queries/product_queries.h"
#include "core/db/watch.h"

class QLabel;

namespace qirvane {

class ProviderContainer;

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

}  // namespace qirvane
