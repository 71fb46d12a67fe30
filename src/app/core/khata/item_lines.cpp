/*
 * Turns the typed texts of khata lines into paisa, adds them up, and rewrites rates and discounts
 * so that the lines meet a wanted total. Amounts are not stored but parsed from the texts on each
 * call, so a new rate shows at once in gross, discount and net. applyTypedTotal and
 * spreadOntoLines rely on this: they write proportional figures first, then measure again and
 * settle the paisa left by rounding. Both hold pointers into the caller's list, which must not be
 * resized or copied while they work.
 */
#include "core/khata/item_lines.h"

#include <algorithm>
#include <cmath>

#include "core/format/amount_limit.h"
#include "core/format/money_format.h"
#include "core/khata/installment_schedule.h"
#include "core/util/rounding.h"

namespace qirvane::khata {

namespace {
double decimal(const QString& text, double fallback) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}
}  // namespace

// Blank, unreadable, zero and negative quantities count as 1, so callers can divide by the result.
double ItemLine::qtyValue() const {
  const double q = decimal(qty, 1.0);
  return q > 0 ? q : 1.0;
}

qint64 ItemLine::ratePaisa() const { return paisaFromText(rate); }

qint64 ItemLine::grossPaisa() const { return roundHalfAwayPaisa(double(ratePaisa()) * qtyValue()); }

// A closed discount counts as 0 even if its text is still there. A gross of 9999 with 10 percent
// gives 999.9, rounded to 1000, so the net is 8999.
qint64 ItemLine::discountPaisa() const {
  if (!discountOpen || discount.trimmed().isEmpty()) return 0;
  const qint64 gross = grossPaisa();
  if (gross <= 0) return 0;
  qint64 d = 0;
  if (discountKind == kDiscountPct) {
    const double p = decimal(discount, 0.0);
    if (p <= 0) return 0;
    d = roundHalfAwayPaisa(double(gross) * p / 100.0);
  } else {
    d = paisaFromText(discount);
  }
  // Held between 0 and the gross, so that the net cannot fall below zero: 150 percent takes off
  // the whole gross.
  return std::clamp<qint64>(d, 0, gross);
}

bool ItemLine::overLimit() const { return !productWithinAmountLimit(ratePaisa(), qtyValue()); }

bool ItemLine::hasContent() const { return (productId && !productId->isEmpty()) || !name.trimmed().isEmpty(); }

// Compares the rate before any discount. A blank rate is not reported, nor is a minimum of 0.
bool ItemLine::belowMinRate() const {
  return minPricePaisa && *minPricePaisa > 0 && !rate.trimmed().isEmpty() && ratePaisa() < *minPricePaisa;
}

ProductSaleLine ItemLine::toSaleLine(bool withCost) const {
  ProductSaleLine l;
  l.productId = productId && !productId->isEmpty() ? productId : std::nullopt;
  l.variantId = variantId;
  l.name = name.trimmed();
  l.qty = qtyValue();
  l.unitPricePaisa = ratePaisa();
  l.lotIds = lotIds;
  l.discountPaisa = discountPaisa();
  // Only a line without a product carries its own cost. A cost of 0 is left out, so the line then
  // has no cost source either.
  if (!l.productId) {
    const qint64 c = withCost ? paisaFromText(cost) : hiddenCostPaisa.value_or(0);
    if (c > 0) {
      l.unitCostPaisa = c;
      l.costSource = QStringLiteral("manual");
    }
  }
  return l;
}

QList<ItemLine> usableLines(const QList<ItemLine>& lines) {
  QList<ItemLine> out;
  for (const auto& l : lines)
    if (l.usable()) out << l;
  return out;
}

qint64 linesTotalPaisa(const QList<ItemLine>& lines) {
  qint64 s = 0;
  for (const auto& l : lines)
    if (l.usable()) addSaturating(&s, l.netPaisa());
  return s;
}
qint64 linesGrossPaisa(const QList<ItemLine>& lines) {
  qint64 s = 0;
  for (const auto& l : lines)
    if (l.usable()) addSaturating(&s, l.grossPaisa());
  return s;
}
qint64 linesDiscountPaisa(const QList<ItemLine>& lines) {
  qint64 s = 0;
  for (const auto& l : lines)
    if (l.usable()) addSaturating(&s, l.discountPaisa());
  return s;
}

bool linesOverLimit(const QList<ItemLine>& lines) {
  qint64 s = 0;
  // overLimit is asked first so that a gross held at the range's end is not added to the sum. The
  // sum uses gross, so a discount does not bring lines back under the limit.
  for (const auto& l : lines)
    if (l.usable() && (l.overLimit() || !addWithinAmountLimit(&s, l.grossPaisa()))) return true;
  return false;
}

void applyDiscountToAll(QList<ItemLine>& lines, const QString& text, bool pct) {
  const QString t = text.trimmed();
  for (auto& l : lines) {
    if (!l.usable()) continue;
    if (t.isEmpty()) {
      l.discount.clear();
      l.discountOpen = false;
    } else {
      // An amount is given to each line in full: "50" on three lines takes off 50 three times.
      l.discountKind = pct ? kDiscountPct : kDiscountAmount;
      l.discount = t;
      l.discountOpen = true;
    }
  }
}

QString rateText(qint64 paisa) { return rupeesFromPaisa(paisa); }

void applyTypedTotal(QList<ItemLine>& lines, qint64 a) {
  QList<ItemLine*> u;
  for (auto& l : lines)
    if (l.usable()) u << &l;
  if (u.isEmpty()) return;
  const qint64 g = linesGrossPaisa(lines);
  // The gross is a divisor below, so 0 must stop here.
  if (g <= 0 || a < 1 || a == linesTotalPaisa(lines)) return;
  // A total above the gross leaves no room for discounts, so they are cleared and the rates alone
  // carry the rise.
  if (a > g) {
    for (ItemLine* l : u) {
      l->discount.clear();
      l->discountOpen = false;
      l->rate = rateText(roundHalfAwayPaisa(double(a) * double(l->ratePaisa()) / double(g)));
    }
  } else {
    for (ItemLine* l : u) {
      const qint64 gi = l->grossPaisa();
      // Three lines of 100 with a typed total of 200 keep 67 each, so each gets 33 off. That makes
      // 201, and the last line is corrected below.
      const qint64 off = gi - roundHalfAwayPaisa(double(a) * double(gi) / double(g));
      l->discountKind = kDiscountAmount;
      l->discount = off >= 1 ? rateText(off) : QString();
      l->discountOpen = off > 0;
    }
  }
  ItemLine* last = u.last();
  // What the last line must net once the others are counted: 200 - (201 - 67) = 66, so its
  // discount becomes 34. It stops at 0 when the others already exceed the total.
  const qint64 x = std::max<qint64>(0, a - (linesTotalPaisa(lines) - last->netPaisa()));
  qint64 gl = last->grossPaisa();
  if (x > gl) {
    const double q = last->qtyValue();
    // Rounds up so that the gross reaches x, and the excess comes off as a discount: x 1000 at
    // quantity 3 gives rate 334, gross 1002 and discount 2. The small subtraction keeps
    // floating-point noise from raising an exact quotient by a paisa.
    if (q > 0) last->rate = rateText(qint64(std::ceil(double(x) / q - 1e-9)));
    gl = last->grossPaisa();
  }
  last->discountKind = kDiscountAmount;
  last->discount = gl - x >= 1 ? rateText(gl - x) : QString();
  last->discountOpen = gl - x > 0;
}

namespace {

// Moves the difference between the total and the lines' nets onto the lines, trying the least
// visible change first.
void absorbDrift(QList<ItemLine*>& lines, qint64 total) {
  const auto leftover = [&] {
    qint64 s = 0;
    for (const auto* l : lines) s += l->netPaisa();
    return total - s;
  };
  if (leftover() == 0) return;
  for (ItemLine* l : lines) {
    // At quantity 1 without a discount, a paisa on the rate is a paisa on the net, so one such
    // line can take the whole difference.
    if (l->qtyValue() != 1.0 || l->discountOpen) continue;
    const qint64 next = l->ratePaisa() + leftover();
    if (next > 0) {
      l->rate = rateText(next);
      return;
    }
  }
  // The loop below skips percent discounts. If there is nothing else, the last line's percentage
  // becomes a fixed amount so that one line can be adjusted.
  const bool allPct = std::all_of(lines.begin(), lines.end(), [](const ItemLine* l) { return l->isPctDiscount(); });
  if (allPct && !lines.isEmpty()) {
    ItemLine* last = lines.last();
    // Read before the kind changes, because discountPaisa depends on the kind.
    const qint64 d = last->discountPaisa();
    last->discountKind = kDiscountAmount;
    last->discount = d < 1 ? QString() : rateText(d);
    last->discountOpen = d > 0;
  }
  for (ItemLine* l : lines) {
    const qint64 left = leftover();
    if (left == 0) return;
    if (l->isPctDiscount()) continue;
    const qint64 want = l->netPaisa() + left;
    if (want < 0) continue;
    // Raises the rate paisa by paisa until the net reaches the target, then the overshoot becomes
    // discount. Quantity 3 at rate 333 wanting 1000 goes to 334, gross 1002, discount 2. The cap
    // bounds the loop where a tiny quantity makes each step count for little.
    for (int raises = 0; l->grossPaisa() - l->discountPaisa() < want && raises < 10000; ++raises)
      l->rate = rateText(l->ratePaisa() + 1);
    const qint64 gross = l->grossPaisa();
    if (gross - l->discountPaisa() > want) {
      l->discountKind = kDiscountAmount;
      l->discount = rateText(gross - want);
      l->discountOpen = true;
    }
  }
}

}  // namespace

bool spreadOntoLines(QList<ItemLine>& lines, qint64 totalPaisa) {
  QList<ItemLine*> usable;
  QList<qint64> nets;
  for (auto& l : lines)
    if (l.usable()) {
      usable << &l;
      nets << l.netPaisa();
    }
  if (usable.isEmpty()) return false;
  const QList<qint64> targets = spreadProportional(nets, totalPaisa);
  for (int i = 0; i < usable.size(); ++i) {
    ItemLine& l = *usable[i];
    // A line whose share is unchanged keeps its rate text exactly as typed.
    if (targets[i] == nets[i]) continue;
    const double q = l.qtyValue();
    qint64 rate = 0;
    if (l.isPctDiscount()) {
      // The cap at 99.99 keeps the divisor above zero. A target of 9000 with 10 percent off at
      // quantity 2 gives 9000 / 0.9 / 2 = 5000.
      const double p = std::clamp(decimal(l.discount, 0.0), 0.0, 99.99);
      rate = roundHalfAwayPaisa(double(targets[i]) / (1.0 - p / 100.0) / q);
    } else {
      // The fixed discount is added back before dividing: a target of 900 with 100 off at quantity
      // 2 gives a rate of 500.
      rate = roundHalfAwayPaisa(double(targets[i] + l.discountPaisa()) / q);
    }
    l.rate = rateText(rate);
  }
  absorbDrift(usable, totalPaisa);
  return true;
}

}  // namespace qirvane::khata
