#pragma once
// Three small sheets over existing product variants ("types" on screen): edit one
// variant's name, own rate and barcode; give a product's loose stock to its variants;
// say why a variant with stock cannot be deleted. Each write goes through VariantRepo.
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/repos/variant_repo.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

class QLabel;

namespace qirvane {

class ProviderContainer;
class WalletSaveButton;

enum class VariantEditOutcome { nameRequired, refused, saved };
// Writes the edit: a blank rate clears the own price, a blank barcode clears it.
VariantEditOutcome applyVariantEdit(VariantRepo& repo, const QString& variantId, const QString& actor,
                                    const QString& name, const QString& rate, const QString& barcode);

// The typed quantities: a blank, unreadable or non-positive field counts 0.
double distributeTypedTotal(const QStringList& texts);
QList<VariantStockMove> distributeMoves(const QList<db::ProductVariant>& variants, const QStringList& texts);

class VariantEditSheet : public QWidget {
  Q_OBJECT
 public:
  VariantEditSheet(ProviderContainer& container, db::Product product, db::ProductVariant variant,
                   QWidget* parent = nullptr);
  QLineEdit* name() const { return name_; }
  QLineEdit* rate() const { return rate_; }
  QLineEdit* barcode() const { return barcode_; }
  QLabel* nameError() const { return nameError_; }
  void save();

 private:
  QPointer<ProviderContainer> container_;
  db::Product product_;
  db::ProductVariant variant_;
  QLineEdit* name_;
  QLineEdit* rate_;
  QLineEdit* barcode_;
  QLabel* nameError_;
  WalletSaveButton* saveButton_;
  bool saving_ = false;
};

class VariantDistributeSheet : public QWidget {
  Q_OBJECT
 public:
  VariantDistributeSheet(ProviderContainer& container, db::Product product, QList<db::ProductVariant> variants,
                         double looseQty, QWidget* parent = nullptr);
  QList<QLineEdit*> fields() const { return fields_; }
  QLabel* remaining() const { return remaining_; }
  bool canSave() const;
  void save();

 private:
  QStringList texts() const;
  void refresh();

  QPointer<ProviderContainer> container_;
  db::Product product_;
  QList<db::ProductVariant> variants_;
  double loose_ = 0;
  QList<QLineEdit*> fields_;
  QLabel* remaining_;
  WalletSaveButton* saveButton_;
  bool busy_ = false;
};

QCoro::Task<> showVariantEditSheet(QWidget* context, ProviderContainer& container, db::Product product,
                                   db::ProductVariant variant);
QCoro::Task<> showVariantDistributeSheet(QWidget* context, ProviderContainer& container, db::Product product,
                                         QList<db::ProductVariant> variants, double looseQty);
QCoro::Task<> showVariantTrashBlockedSheet(QWidget* context, db::ProductVariant variant);
// The distribute sheet for a product's loose stock, reading its live variants first;
// finds the account's container from the widget and does nothing without one or
// without variants. For screens of other areas that hold only the product.
void openVariantDistribute(QWidget* context, db::Product product, double looseQty);

}  // namespace qirvane
