/*
 * Keeps the option kinds and values picked for a product as axes and rebuilds the list of staged
 * combinations whenever they change. The mutators edit axes_ or removedKeys_, call regen() and
 * then emit changed(), so a listener finds a finished list. byKey_ holds on to a combination after
 * it leaves staged_, which is how its typing can return. Both commit functions turn staged
 * combinations into drafts for the variant repository; the member one can also record opening
 * stock.
 */
#include "features/common/stock/variation_stage.h"

#include <cmath>

#include "core/format/money_format.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/util/log.h"
#include "features/common/stock/variant_providers.h"

namespace qirvane {

namespace {
// Must give the same form as one piece of a variantOptionsKey() split at '|', or purgePair() would
// find nothing. " Size " and "XL" give "size=xl".
QString stagePair(const QString& label, const QString& value) {
  return label.trimmed().toLower() + u'=' + value.trimmed().toLower();
}

std::optional<QString> stagedTrimmed(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Only rate and barcode travel in the draft; commit() reads the quantity separately. A blank rate
// leaves pricePaisa at its default instead of setting a price of 0.
VariantDraft stagedDraft(const StagedVariant& v) {
  VariantDraft d;
  d.name = v.name();
  d.options = v.options();
  if (const auto rate = stagedTrimmed(v.rateText())) d.pricePaisa = paisaFromText(*rate);
  d.barcode = stagedTrimmed(v.barcodeText());
  return d;
}
}  // namespace

void StagedVariant::setText(Field f, const QString& t) {
  // Equal text ends here without a signal, so a textChanged handler that writes the same text back
  // does not loop.
  if (texts_[size_t(f)] == t) return;
  texts_[size_t(f)] = t;
  emit textChanged(f);
}

double stagedNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

// The StagedVariant objects are children of the stage, so QObject's destructor frees them after
// this body has run.
VariationStage::~VariationStage() {
  // The texts go with the stage; nothing may be told about it any more.
  blockSignals(true);
}

// The pointers stay valid until removeType() erases their axis: each axis has its own allocation,
// so growth of axes_ does not move it.
QList<StagedAxis*> VariationStage::axes() const {
  QList<StagedAxis*> out;
  for (const auto& a : axes_) out << a.get();
  return out;
}

double VariationStage::totalQty() const {
  double sum = 0;
  // Goes over staged_, not byKey_: a quantity typed on a combination that has dropped out is kept
  // but not counted.
  for (const StagedVariant* v : staged_) sum += stagedNumber(v->qtyText());
  return sum;
}

bool VariationStage::hasTypeRow(const db::VariationType& type) const {
  for (const auto& a : axes_)
    if (a->type.id() == type.id()) return true;
  return false;
}

bool VariationStage::hasTypeLabeled(const QString& label) const {
  const QString want = label.trimmed().toLower();
  for (const auto& a : axes_)
    if (a->label.toLower() == want) return true;
  return false;
}

// Compares addresses and never follows the pointer, so it can be asked before the axis is used.
bool VariationStage::owns(const StagedAxis* axis) const {
  for (const auto& a : axes_)
    if (a.get() == axis) return true;
  return false;
}

void VariationStage::addType(const QString& label, const db::VariationType& type) {
  const QString l = label.trimmed();
  if (l.isEmpty() || int(axes_.size()) >= kMaxAxes) return;
  if (hasTypeLabeled(l) || hasTypeRow(type)) return;
  axes_.push_back(std::make_unique<StagedAxis>(StagedAxis{l, type, {}, {}}));
  regen();
  emit changed();
}

void VariationStage::removeType(StagedAxis* axis) {
  auto it = std::find_if(axes_.begin(), axes_.end(), [axis](const auto& a) { return a.get() == axis; });
  if (it == axes_.end()) return;
  // Taken before the erase, which frees the axis. The '=' keeps the kind "size" from matching a
  // pair such as "sizes=xl".
  const QString prefix = (*it)->label.trimmed().toLower() + u'=';
  axes_.erase(it);
  // Forgets removals that name this kind, so that adding it again later starts with none of them
  // in force.
  for (auto k = removedKeys_.begin(); k != removedKeys_.end();) {
    bool mentions = false;
    for (const QString& pair : k->split(u'|'))
      if (pair.startsWith(prefix)) mentions = true;
    if (mentions) k = removedKeys_.erase(k);
    else ++k;
  }
  regen();
  emit changed();
}

void VariationStage::toggleValue(StagedAxis* axis, const QString& value) {
  const QString v = value.trimmed();
  if (v.isEmpty() || !owns(axis)) return;
  if (axis->values.contains(v)) axis->values.removeAll(v);
  else axis->values << v;
  // Runs on picking and unpicking alike: toggling a value forgets the removals that involve it, so
  // picking it again brings its combinations back.
  purgePair(axis->label, v);
  regen();
  emit changed();
}

void VariationStage::addCustomValue(StagedAxis* axis, const QString& value) {
  const QString v = value.trimmed();
  if (v.isEmpty() || !owns(axis)) return;
  // Takes over the spelling typed first: with "Red" in extraValues, typing "red" picks "Red" and
  // adds no second value.
  QString spelling = v;
  bool known = false;
  for (const QString& e : axis->extraValues)
    if (e.compare(v, Qt::CaseInsensitive) == 0) {
      spelling = e;
      known = true;
      break;
    }
  if (!known) axis->extraValues << v;
  // Unlike toggleValue(), adding a value that is already picked leaves it picked.
  if (!axis->values.contains(spelling)) axis->values << spelling;
  purgePair(axis->label, spelling);
  regen();
  emit changed();
}

// Hides one combination by its key, then unpicks values that no staged combination uses any more.
// With sizes S and M and the one colour Red, removing M/Red leaves M unused, so M is unpicked and
// its removal forgotten; picking M later offers M/Red again.
void VariationStage::removeStaged(StagedVariant* variant) {
  if (!variant) return;
  removedKeys_.insert(variantOptionsKey(variant->options()));
  regen();
  // Purging keys and dropping values changes what regen() yields, so passes repeat until one finds
  // nothing to unpick.
  for (bool changedPass = true; changedPass;) {
    changedPass = false;
    for (const auto& axis : axes_) {
      // A copy, because the loop removes entries from axis->values.
      const QStringList picked = axis->values;
      for (const QString& value : picked) {
        bool used = false;
        for (const StagedVariant* v : staged_)
          for (const auto& [kind, val] : v->options())
            if (kind == axis->label && val == value) used = true;
        if (used) continue;
        axis->values.removeAll(value);
        purgePair(axis->label, value);
        changedPass = true;
      }
    }
    if (changedPass) regen();
  }
  emit changed();
}

void VariationStage::clearQtys() {
  // Silences the stage only; each StagedVariant still emits textChanged for the quantity it loses.
  const QSignalBlocker quiet(this);
  for (StagedVariant* v : std::as_const(byKey_))
    if (!v->qtyText().isEmpty()) v->setText(StagedVariant::Field::qty, QString());
}

void VariationStage::purgePair(const QString& label, const QString& value) {
  const QString pair = stagePair(label, value);
  for (auto k = removedKeys_.begin(); k != removedKeys_.end();) {
    // Compares whole pairs after the split, so "size=x" does not hit a key holding "size=xl".
    if (k->split(u'|').contains(pair)) k = removedKeys_.erase(k);
    else ++k;
  }
}

// Rebuilds staged_ in matrix order, reusing the object stored under each options key so that typed
// texts survive. It emits nothing itself; the callers signal once they are done.
void VariationStage::regen() {
  QList<VariantAxis> matrixAxes;
  for (const auto& a : axes_) matrixAxes << VariantAxis{a->label, a->values};
  const QList<VariantCombo> combos = generateVariantMatrix(matrixAxes);
  // Counted before removed combinations are skipped, so removing some does not by itself clear the
  // flag.
  capped_ = combos.size() >= kMaxCombos;
  QList<StagedVariant*> next;
  next.reserve(combos.size());
  for (const VariantCombo& c : combos) {
    const QString key = variantOptionsKey(c.options);
    if (removedKeys_.contains(key)) continue;
    StagedVariant* entry = byKey_.value(key);
    if (!entry) {
      entry = new StagedVariant(c.name, c.options, this);
      byKey_.insert(key, entry);
    } else if (entry->name() != c.name) {
      // The same options in another axis order: the typing comes along, the code does not.
      auto* renamed = new StagedVariant(c.name, c.options, this);
      renamed->setText(StagedVariant::Field::rate, entry->rateText());
      renamed->setText(StagedVariant::Field::qty, entry->qtyText());
      renamed->setText(StagedVariant::Field::buyRate, entry->buyRateText());
      // A name cannot change once constructed, hence the new object. The old one stays alive as a
      // child of the stage, so pointers still held to it do not dangle.
      retired_ << entry;
      byKey_.insert(key, renamed);
      entry = renamed;
    }
    next << entry;
  }
  staged_ = next;
}

void VariationStage::commit(const QString& actor, const QString& businessId, bool withOpeningStock,
                            const QString& productId, ProviderContainer& container, std::optional<qint64> unitCostPaisa) {
  if (staged_.isEmpty()) return;
  QList<VariantDraft> drafts;
  for (const StagedVariant* v : staged_) drafts << stagedDraft(*v);
  VariantRepo& variants = container.read(variantRepoProvider);
  variants.convertToVariants(actor, withAutoVariantBarcodes(container, businessId, drafts), productId);
  if (!withOpeningStock) return;
  // Read after the variants are created, so the new ids are in it. Staged and live variants are
  // matched by options key, and a combination without a match gets no movement.
  QHash<QString, QString> idByKey;
  for (const auto& live : variants.liveVariants(productId)) idByKey.insert(variantOptionsKey(variantOptions(live)), live.id());
  ProductRepo& products = container.read(productRepoProvider);
  for (const StagedVariant* v : staged_) {
    const double qty = stagedNumber(v->qtyText());
    if (!(qty > 0)) continue;
    const QString id = idByKey.value(variantOptionsKey(v->options()));
    if (id.isEmpty()) continue;
    StockAdjustment a;
    a.actorUserId = actor;
    a.businessId = businessId;
    a.productId = productId;
    a.reason = QStringLiteral("opening");
    a.variantId = id;
    a.qty = qty;
    a.unitCostPaisa = unitCostPaisa;
    // Rounds to whole paisa, halves away from zero: 2.5 units at 1999 paisa make 4997.5, stored as
    // 4998.
    if (unitCostPaisa) a.costValuePaisa = std::llround(qty * double(*unitCostPaisa));
    products.adjustStock(a);
  }
}

QList<VariantDraft> newStagedDrafts(const QList<StagedVariant*>& staged, const QList<db::ProductVariant>& live) {
  QSet<QString> byOptions, byName;
  for (const auto& v : live) {
    const OptionMap options = variantOptions(v);
    byOptions.insert(variantOptionsKey(options));
    // Names count only for live variants without options. A plain variant "Red" blocks a staged
    // "red", while one that has options is compared by its options alone.
    if (options.isEmpty()) byName.insert(v.name().trimmed().toLower());
  }
  QSet<QString> taken;
  QList<VariantDraft> drafts;
  for (const StagedVariant* v : staged) {
    const QString key = variantOptionsKey(v->options());
    if (byOptions.contains(key) || byName.contains(v->name().trimmed().toLower()) || taken.contains(key)) continue;
    taken.insert(key);
    drafts << stagedDraft(*v);
  }
  return drafts;
}

bool commitStagedVariations(ProviderContainer& container, const QString& businessId, const db::Product& product,
                            VariationStage& stage) {
  const QList<StagedVariant*> staged = stage.staged();
  if (staged.isEmpty()) return true;
  // Repository exceptions end here as a log line and false, whereas VariationStage::commit() lets
  // them through to its caller.
  try {
    VariantRepo& variants = container.read(variantRepoProvider);
    const QList<VariantDraft> drafts = newStagedDrafts(staged, variants.liveVariants(product.id()));
    if (drafts.isEmpty()) return true;
    const QString actor = currentUserId().value_or(QStringLiteral("offline"));
    const QStringList ids =
        variants.convertToVariants(actor, withAutoVariantBarcodes(container, businessId, drafts), product.id());
    // Fewer ids than drafts means that some were not created.
    return ids.size() >= drafts.size();
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("variation create failed: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace qirvane
