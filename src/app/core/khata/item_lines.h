#pragma once
// The item lines of the khata form as data: the amount rules of one line (quantity,
// rate, gross, a discount in percent or rupees, net), the totals of the usable lines,
// the discount for all lines at once, and spreading a plan's total over the lines'
// rates so that their nets add up to it to the paisa.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/repos/entry_repo.h"

namespace qirvane::khata {

inline const QString kDiscountAmount = QStringLiteral("amt");
inline const QString kDiscountPct = QStringLiteral("pct");

struct ItemLine {
  std::optional<QString> productId;
  std::optional<QString> variantId;
  bool trackUnits = false;
  QStringList lotIds;
  std::optional<qint64> hiddenCostPaisa;
  std::optional<qint64> minPricePaisa;
  QString name;
  QString qty = QStringLiteral("1");
  QString rate;
  QString cost;  // buying rate of a free line
  QString discount;
  QString discountKind = kDiscountAmount;
  bool discountOpen = false;
  bool costOpen = false;
  // Loaded from a stored sale whose amount cannot be split over its lines: shown as it
  // is, never changed or written again.
  bool keptAsStored = false;

  double qtyValue() const;
  qint64 ratePaisa() const;
  qint64 grossPaisa() const;
  qint64 discountPaisa() const;
  qint64 netPaisa() const { return grossPaisa() - discountPaisa(); }
  bool hasContent() const;
  bool usable() const { return hasContent() && qtyValue() > 0; }
  bool isPctDiscount() const { return discountKind == kDiscountPct && discountOpen && !discount.trimmed().isEmpty(); }
  bool belowMinRate() const;
  // The rate times the quantity passes the largest amount: such a line is refused, its
  // gross (held at the end of the range) never stored.
  bool overLimit() const;
  // The line as the entry repository records it. withCost: the buying rate is shown to
  // this user (else a kept hidden cost is used).
  ProductSaleLine toSaleLine(bool withCost) const;
};

QList<ItemLine> usableLines(const QList<ItemLine>& lines);
// The totals never wrap: a sum past the range is held at its end (linesOverLimit refuses it).
qint64 linesTotalPaisa(const QList<ItemLine>& lines);
qint64 linesGrossPaisa(const QList<ItemLine>& lines);
qint64 linesDiscountPaisa(const QList<ItemLine>& lines);
// A usable line passes the largest amount, or the lines' gross does as it adds up.
bool linesOverLimit(const QList<ItemLine>& lines);

// Copies one discount onto every usable line (each line gets it off); blank text
// clears and closes every usable line's discount.
void applyDiscountToAll(QList<ItemLine>& lines, const QString& text, bool pct);
// Fits the usable lines to a typed total: above their gross the rates rise in
// proportion, otherwise each line gets an amount discount; the last line takes the
// rounding. Nothing for a total under 1 paisa or one the lines already make.
void applyTypedTotal(QList<ItemLine>& lines, qint64 typedPaisa);
// Rates written back as rupees: no decimals when whole (115, 57.5, 115.01).
QString rateText(qint64 paisa);
// Changes the usable lines' rates so that their nets share totalPaisa in proportion to
// their present nets (percent discounts kept), then lets one line absorb the rounding.
// False when there is no usable line.
bool spreadOntoLines(QList<ItemLine>& lines, qint64 totalPaisa);

}  // namespace qirvane::khata
