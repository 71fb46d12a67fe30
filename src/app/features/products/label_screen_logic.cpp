/*
 * Turns the label rows and settings into what the sheet prints and the page shows: each row yields
 * one LabelItem, rows with a count become runs, and the runs give the numbers in the title. The
 * functions work on their arguments alone and keep no state, so they can be called again after any
 * change. The code facts do not follow the count filter: they look at every row, so a row counted
 * 0 can still raise a flag.
 */
#include "features/products/label_screen_logic.h"

#include "core/format/money_format.h"

namespace qirvane {

namespace {
std::optional<QString> nonBlankCode(const std::optional<QString>& s) {
  if (!s) return std::nullopt;
  const QString t = s->trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
}  // namespace

QString LabelRow::key() const { return product.id() + QLatin1Char(':') + (variant ? variant->id() : QString()); }

QString LabelRow::name() const { return variant ? product.name() + QStringLiteral(" · ") + variant->name() : product.name(); }

int LabelRow::qty() const {
  bool ok = false;
  const int n = countText.trimmed().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

// A code made of spaces counts as none, so a variant whose barcode is blank falls through to the
// product's own.
std::optional<QString> LabelRow::savedBarcode() const {
  if (auto m = nonBlankCode(madeBarcode)) return m;
  if (variant)
    if (auto v = nonBlankCode(variant->barcode())) return v;
  return nonBlankCode(product.barcode());
}

// The test is whether the variant has a price, not how large it is: a variant price of 0 still
// wins over the product's.
qint64 LabelRow::pricePaisa() const { return variant && variant->pricePaisa() ? *variant->pricePaisa() : product.pricePaisa(); }

LabelItem LabelRow::itemFor(const LabelSpec& spec) const {
  LabelItem item;
  item.name = name();
  item.pricePaisa = pricePaisa();
  const auto saved = savedBarcode();
  if (spec.source == LabelCodeSource::saved && saved) {
    item.code = *saved;
    item.digits = *saved;
  } else {
    // With no barcode to use, the symbol carries the id, and digits is left untouched so the id is
    // not passed on as readable digits.
    item.code = variant ? variant->id() : product.id();
  }
  return item;
}

LabelSpec effectiveLabelSpec(LabelSpec spec) {
  spec.source = LabelCodeSource::saved;
  return spec;
}

QList<LabelRun> labelRunsOf(const QList<LabelRow>& rows, const LabelSpec& spec) {
  QList<LabelRun> runs;
  for (const LabelRow& r : rows)
    if (const int n = r.qty(); n > 0) runs.append(LabelRun{r.itemFor(spec), n});
  return runs;
}

QString labelCountTitle(const QList<LabelRow>& rows, const LabelSpec& spec, const QString& labelsWord, const QString& sheetsWord) {
  const QList<LabelRun> runs = labelRunsOf(rows, spec);
  const QString labels = QString::number(labelTotalCount(runs)) + QLatin1Char(' ') + labelsWord;
  if (spec.preset().isRoll) return labels;
  return labels + QStringLiteral(" · ") + QString::number(labelSheetCount(runs, spec)) + QLatin1Char(' ') + sheetsWord;
}

LabelCodeFacts labelCodeFactsOf(const QList<LabelRow>& rows, const LabelSpec& spec, const QString& shopName, const QString& currency) {
  LabelCodeFacts f;
  const bool qr = spec.symbology == LabelSymbology::qr;
  const LabelPreset preset = spec.preset();
  const double inset = labelInsetMm(preset);
  for (const LabelRow& r : rows) {
    const LabelItem item = r.itemFor(spec);
    const LabelCodeKind kind = labelCodeKindFor(item.code, qr);
    if (!f.kinds.contains(kind)) f.kinds.append(kind);
    // Height is passed before width, each less the inset on both sides: 40 mm with an inset of 2
    // leaves 36. Texts that are switched off go in as empty strings.
    const LabelLayout plan = labelLayoutFor(labelCodeModules(kind, item.code), QString(), spec.showName ? item.name.trimmed() : QString(),
                                            spec.showRate ? formatPaisaAscii(item.pricePaisa, currency) : QString(),
                                            spec.showShop ? shopName.trimmed() : QString(), spec, preset.heightMm - 2 * inset,
                                            preset.widthMm - 2 * inset);
    if (plan.tooSmall) {
      f.tooSmall = true;
      if (!r.savedBarcode()) f.tooSmallNoCode = true;
    }
    // A code the bar lines cannot carry (Code 128 is ASCII only) draws no symbol, and the
    // sheet would not be made at all: the QR, which carries any text, is the way out.
    if (!qr && labelCodeModules(kind, item.code) < 1) {
      f.tooSmall = true;
      f.tooSmallNoCode = true;
    }
  }
  return f;
}

}  // namespace qirvane
