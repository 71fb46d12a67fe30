#pragma once
// "Choose variations": the sheet in which a product's variants are built. For each
// kind of option of the business's library it shows the values as chips; tapping them
// fills the caller's VariationStage, whose combinations appear at the bottom as chips
// that can be removed or opened for their own rate, quantity and barcode. New values
// typed here are saved into the library at once. The sheet writes nothing about the
// product: it edits the stage and says whether Done was pressed.
#include <QColor>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "db/tables/products.h"
#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"
#include "features/common/kit/staged_combo_chips.h"
#include "features/common/stock/variation_stage.h"

class QLineEdit;
class QVBoxLayout;
class QLabel;

namespace qirvane {

struct VariationPickerOptions {
  bool withQty = false;
  bool showRate = true;
  bool showBuyRate = false;
  QString unit;
};

// The swatch of a built-in colour value key; none for any other key.
std::optional<QColor> varSwatchOf(const QString& valueKey);

class VariationPickerSheet : public QWidget {
  Q_OBJECT
 public:
  VariationPickerSheet(ProviderContainer& container, QString businessId, VariationStage* stage,
                       VariationPickerOptions options, QWidget* parent = nullptr);

  // What is shown, for the checks.
  QStringList kindTitles() const;
  QStringList chipTexts(const QString& typeId) const;
  bool chipSelected(const QString& typeId, const QString& text) const;
  QStringList comboTexts() const;
  // Whether the combination's chip opens its editor on a tap.
  bool comboOpens(int index) const;
  QString summary() const;
  QString hint() const;
  bool showsNoTypes() const;
  bool showsCap() const;
  bool canEdit() const { return canEdit_; }
  bool inputOpen(const QString& typeId) const { return editingTypeId_ == typeId; }

  // What a tap does.
  void tapValue(const QString& typeId, const QString& text);
  void openInput(const QString& typeId);
  void addValue(const QString& typeId, const QString& text);
  void removeCombo(int index);
  void done();
  void manage();
  // Called after a combination's editor closes: the chips show the new texts.
  void refresh() { rebuild(); }
  // As tall as the content wants, at most the larger of 240 and 82 % of the window less
  // 48 (a bottom sheet's frame included); the kinds scroll inside.
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fitSummary();
  const db::VariationType* kind(const QString& typeId) const;
  StagedAxis* axisOf(const db::VariationType& kind) const;
  StagedAxis* ensureAxis(const db::VariationType& kind);
  void followValues();
  void rebuild();
  QWidget* typeBlock(const db::VariationType& kind, QWidget* parent);
  StagedComboChip comboChip(StagedVariant* v) const;
  void editCombo(StagedVariant* v);

  QPointer<ProviderContainer> container_;
  QString businessId_;
  QPointer<VariationStage> stage_;
  VariationPickerOptions options_;
  QString currency_ = QStringLiteral("PKR");
  bool canEdit_ = false;
  std::optional<QString> editingTypeId_;
  QString valueText_;
  QList<db::VariationType> kinds_;
  QHash<QString, QList<db::VariationValue>> values_;
  QHash<QString, ProviderSubscription> valueSubs_;

  QLabel* title_ = nullptr;
  QLabel* sub_ = nullptr;
  QWidget* listBody_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* summaryBox_ = nullptr;
  QVBoxLayout* summaryLayout_ = nullptr;
  QLineEdit* valueInput_ = nullptr;
};

// One combination's own rate, buy rate, quantity and barcode; every field writes
// straight into the stage as it is typed.
class VariationComboEditor : public QDialog {
  Q_OBJECT
 public:
  VariationComboEditor(ProviderContainer& container, QString businessId, StagedVariant* variant,
                       VariationPickerOptions options, QWidget* parent = nullptr);
  QLineEdit* buyRate() const { return buyRate_; }
  QLineEdit* saleRate() const { return saleRate_; }
  QLineEdit* qty() const { return qty_; }
  QLineEdit* barcode() const { return barcode_; }
  // "Make a code": a free in-store code into the barcode field; nothing when none was found.
  void makeCode();

 private:
  QLineEdit* bound(StagedVariant::Field field, const QString& label, const QString& hint, const QString& icon);
  QPointer<ProviderContainer> container_;
  QString businessId_;
  QPointer<StagedVariant> variant_;
  QVBoxLayout* layout_ = nullptr;
  QLineEdit* buyRate_ = nullptr;
  QLineEdit* saleRate_ = nullptr;
  QLineEdit* qty_ = nullptr;
  QLineEdit* barcode_ = nullptr;
};

// Opens the sheet on the stage; true only when Done was pressed.
QCoro::Task<bool> openVariationPicker(QWidget* context, ProviderContainer& container, QString businessId,
                                      VariationStage* stage, VariationPickerOptions options);

// The picker on an existing product's stage (sale rates asked, no quantities), then
// the combinations the product lacks written. True when Done wrote every new one or
// the sheet was left without Done, or when the product or the right to add products
// went meanwhile (said here, nothing written); false when a creation failed.
QCoro::Task<bool> openAddVariations(QWidget* context, ProviderContainer& container, QString businessId,
                                    db::Product product, VariationStage* stage);

}  // namespace qirvane
