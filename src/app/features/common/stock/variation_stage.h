#pragma once
// A product's variations before they are written: the kinds of option picked for it
// (at most three), the values picked on each, and every combination with its own typed
// sale rate, quantity, buy rate and barcode. The screen that makes a stage owns it; the
// stage owns each combination's texts until it is destroyed, also for combinations that
// dropped out, so that a combination that comes back finds its typing again.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/repos/variant_matrix.h"
#include "core/repos/variant_repo.h"
#include "db/tables/products.h"
#include "db/tables/variation_types.h"

namespace qirvane {

class ProviderContainer;

// One picked kind of option.
struct StagedAxis {
  QString label;  // the kind's name when added, trimmed; the key in every combination's options
  db::VariationType type;
  QStringList values;       // picked, in picking order, no two equal
  QStringList extraValues;  // typed into the stage, no two equal ignoring case
};

// One combination and the texts typed for it.
class StagedVariant : public QObject {
  Q_OBJECT
 public:
  enum class Field { rate, qty, buyRate, barcode };
  StagedVariant(QString name, OptionMap options, QObject* parent = nullptr)
      : QObject(parent), name_(std::move(name)), options_(std::move(options)) {}
  const QString& name() const { return name_; }
  const OptionMap& options() const { return options_; }
  const QString& text(Field f) const { return texts_[size_t(f)]; }
  void setText(Field f, const QString& t);
  const QString& rateText() const { return text(Field::rate); }
  const QString& qtyText() const { return text(Field::qty); }
  const QString& buyRateText() const { return text(Field::buyRate); }
  const QString& barcodeText() const { return text(Field::barcode); }

 signals:
  void textChanged(qirvane::StagedVariant::Field field);

 private:
  QString name_;
  OptionMap options_;
  std::array<QString, 4> texts_;
};

class VariationStage : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxAxes = kMatrixMaxAxes;
  static constexpr int kMaxCombos = kMatrixMaxCombos;

  explicit VariationStage(QObject* parent = nullptr) : QObject(parent) {}
  ~VariationStage() override;

  QList<StagedAxis*> axes() const;
  QList<StagedVariant*> staged() const { return staged_; }
  bool hasStaged() const { return !staged_.isEmpty(); }
  // True when the last regeneration reached the 200-combination limit.
  bool capped() const { return capped_; }
  // The typed quantities summed; a blank or unreadable text counts 0.
  double totalQty() const;
  bool hasTypeRow(const db::VariationType& type) const;
  bool hasTypeLabeled(const QString& label) const;

  // Each change below regenerates the combinations and then signals `changed`, all
  // before it returns; a change that does nothing does not signal.
  void addType(const QString& label, const db::VariationType& type);
  void removeType(StagedAxis* axis);
  void toggleValue(StagedAxis* axis, const QString& value);
  void addCustomValue(StagedAxis* axis, const QString& value);
  void removeStaged(StagedVariant* variant);
  // Empties every typed quantity (staged or not) without signalling.
  void clearQtys();

  // Writes the staged combinations to an existing product: drafts (rate, barcode),
  // missing barcodes made when the business wants them, the variants created, then an
  // "opening" movement per staged quantity above 0 when asked. Runs on the caller's
  // thread and action; failures of the repositories are thrown.
  void commit(const QString& actor, const QString& businessId, bool withOpeningStock, const QString& productId,
              ProviderContainer& container, std::optional<qint64> unitCostPaisa);

 signals:
  void changed();

 private:
  bool owns(const StagedAxis* axis) const;
  void regen();
  void purgePair(const QString& label, const QString& value);

  std::vector<std::unique_ptr<StagedAxis>> axes_;
  QHash<QString, StagedVariant*> byKey_;
  QList<StagedVariant*> retired_;
  QSet<QString> removedKeys_;
  QList<StagedVariant*> staged_;
  bool capped_ = false;
};

// A typed number: trimmed, unreadable or blank is 0.
double stagedNumber(const QString& text);

// The staged combinations the product lacks, as drafts: a combination whose options a
// live variant has, or whose name an option-less variant has (ignoring case and
// spaces), is skipped, as is a repeat within the stage.
QList<VariantDraft> newStagedDrafts(const QList<StagedVariant*>& staged, const QList<db::ProductVariant>& live);

// Adds the combinations the product lacks as new variants (barcodes made when the
// business wants them; actor "offline" without a known user). True when every new one
// was created or there was nothing to create; false when any was refused or a step
// failed ("variation create failed: " on the console). The stage is kept as it is.
bool commitStagedVariations(ProviderContainer& container, const QString& businessId, const db::Product& product,
                            VariationStage& stage);

}  // namespace qirvane
