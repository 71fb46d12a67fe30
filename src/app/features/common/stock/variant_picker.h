#pragma once
// "Choose the type": the sheet that asks which variant of a product is meant, with
// the product's live variants, their price and stock, chips to narrow by option value
// (colour, then size) and a search. Any screen that picked only a product calls it.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class VariantPickList;
class ListSheetKeys;
class VariantRepo;

// What the sheet shows for the variants, the picks and the search text. Pure.
class VariantPickerLogic {
 public:
  struct Axis {
    QString kind;
    QStringList values;
  };
  // New variants: the axes are rebuilt and picks whose value vanished are dropped.
  void setVariants(QList<db::ProductVariant> variants);
  const QList<db::ProductVariant>& variants() const { return variants_; }
  const QList<Axis>& axes() const { return axes_; }
  // Picking the picked value of a kind removes the pick; another value replaces it.
  void tapChip(const QString& kind, const QString& value);
  std::optional<QString> pick(const QString& kind) const;
  void setSearchText(const QString& raw) { search_ = raw.trimmed(); }
  const QString& searchText() const { return search_; }
  // Every pick holds for the variant, but the one of `ignoreKind`.
  bool matchesPicked(const db::ProductVariant& v, const QString& ignoreKind = QString()) const;
  QList<db::ProductVariant> shown() const;
  // The stock of the variants carrying the value that match the other kinds' picks.
  double chipStock(const QString& kind, const QString& value) const;

 private:
  void dropStalePicks();
  QList<db::ProductVariant> variants_;
  QList<Axis> axes_;
  QHash<QString, QHash<QString, QString>> options_;  // variant id -> kind -> value
  QList<std::pair<QString, QString>> picked_;         // kind, value (one per kind)
  QString search_;
};

class VariantPicker : public QWidget {
  Q_OBJECT
 public:
  VariantPicker(ProviderContainer& container, db::Product product, bool outNote, QString title, QWidget* parent = nullptr);
  ~VariantPicker() override;

  QSize sizeHint() const override;
  const VariantPickerLogic& logic() const { return logic_; }
  // Rows shown, in order, by variant id; the sub line of one row.
  QStringList rowIds() const;
  QString rowLine(const QString& variantId) const;
  bool rowHasOutNote(const QString& variantId) const;
  // The figure a chip shows: the stock, or "Finished".
  QString chipFigure(const QString& kind, const QString& value) const;
  bool showsEmptyText() const;

  void setSearch(const QString& text);
  void tapChip(const QString& kind, const QString& value);
  void tapRow(const QString& variantId);
  const std::optional<db::ProductVariant>& choice() const { return choice_; }
  std::function<void(const db::ProductVariant&)> onChosen;
  // The current row the keys move and pick (a tap on it).
  ListSheetKeys* keys() const { return keys_; }
  // Feeds variants without a database (the sheet's tests).
  void setVariants(QList<db::ProductVariant> variants);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void refresh();
  void renderAxes();

  QPointer<ProviderContainer> container_;
  db::Product product_;
  bool outNote_ = true;
  QString title_;
  QString currency_ = QStringLiteral("PKR");
  VariantPickerLogic logic_;
  std::optional<db::ProductVariant> choice_;
  std::unique_ptr<VariantRepo> repo_;
  std::shared_ptr<Watch<QList<db::ProductVariant>>> watch_;

  QLabel* titleLabel_ = nullptr;
  QLabel* productName_ = nullptr;
  QLineEdit* search_ = nullptr;
  QToolButton* clear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* axesBox_ = nullptr;
  QVBoxLayout* axesLayout_ = nullptr;
  QLabel* empty_ = nullptr;
  VariantPickList* list_ = nullptr;
  ListSheetKeys* keys_ = nullptr;
  QString axesSig_;
};

// Opens the sheet; the tapped variant, or none when it was closed without one.
QCoro::Task<std::optional<db::ProductVariant>> showVariantPicker(QWidget* context, ProviderContainer& container,
                                                                 db::Product product, bool outNote = true,
                                                                 QString title = QString());
// The same, finding the account's container from the widget (none without one).
QCoro::Task<std::optional<db::ProductVariant>> showVariantPickerFor(QWidget* context, db::Product product);

}  // namespace qirvane
