/*
 * Turns products and their pending intake lines into cards, and paints each card as one list row
 * with a header and one entry per line. pendingCards builds the data, the text helpers word the
 * chip and the two lines of an entry, and the delegate reads the cards from its model and the
 * display choices from look_ whenever it measures or paints. sizeHint, hitAt and paint share the
 * same header height, entry height and card rectangle, so a change to the layout must be made in
 * all three or clicks will land on the wrong entry.
 */
#include "features/stock/pending_cards.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_paint.h"
#include "features/common/money/money_screen_kit.h"
#include "core/l10n/language_notifier.h"

namespace qirvane {

namespace {
// Counted inside the row's own height: sizeHint adds it and pendingCardRect takes it off the
// bottom again.
constexpr int kPendingCardGap = 10;  // between cards
const QString kPendingDot = QStringLiteral(" \u00B7 ");

// Whole quantities lose their decimals, so 2.0 reads "2" while 2.5 stays "2.5". The 1e15 bound
// keeps the cast to qint64 in range; larger values fall through to 12 significant digits.
QString plainQty(double qty) {
  if (std::isfinite(qty) && qty == std::floor(qty) && std::abs(qty) < 1e15) return QString::number(qint64(qty));
  return QString::number(qty, 'g', 12);
}

QRect pendingCardRect(const QRect& row) { return row.adjusted(16, 0, -16, -kPendingCardGap); }
}  // namespace

// Cards keep the order of the products. A product with no entry in the hash gets an empty list of
// lines.
QList<PendingGoodsCard> pendingCards(const QList<db::Product>& products, const QHash<QString, QList<PendingIntakeRow>>& lines,
                                const PendingFilter& filter) {
  QList<PendingGoodsCard> out;
  const bool narrowed = !filter.isDefault();
  for (const db::Product& p : products) {
    QList<PendingIntakeRow> passing = applyPendingFilter(lines.value(p.id()), filter);
    // Under the default filter a product stays as a bare header even without lines; once the
    // filter narrows, a product with no passing line is dropped.
    if (narrowed && passing.isEmpty()) continue;
    out << PendingGoodsCard{p, std::move(passing)};
  }
  return out;
}

// Zero or fewer lines give an empty text, which paint takes as no chip at all.
QString pendingChipText(const Strings& s, int lines) {
  if (lines <= 0) return {};
  if (lines == 1) return keyedText(s, "alertsOnePending", "1 pending");
  return fill(keyedText(s, "alertsNPending", "{n} pending"), {{QStringLiteral("{n}"), QString::number(lines)}});
}

// A unit is written only after a quantity, and a blank supplier name becomes the bazaar word: 12,
// "kg" and no supplier give "12 kg · Bazaar". The result is empty when there is no quantity and
// suppliers are hidden.
QString pendingEntryFirstLine(const PendingIntakeRow& line, bool showSupplier, const QString& bazaarWord) {
  QStringList parts;
  if (line.qty) {
    QString q = plainQty(*line.qty);
    const QString unit = line.unit.value_or(QString()).trimmed();
    if (!unit.isEmpty()) q += QLatin1Char(' ') + unit;
    parts << q;
  }
  if (showSupplier) {
    const QString name = line.supplierName.value_or(QString()).trimmed();
    parts << (name.isEmpty() ? bazaarWord : name);
  }
  return parts.join(kPendingDot);
}

QString pendingEntrySecondLine(const PendingIntakeRow& line, const QString& currency, bool showCost) {
  QStringList parts;
  const QString bill = line.billNo.value_or(QString()).trimmed();
  if (!bill.isEmpty()) parts << QLatin1Char('#') + bill;
  // The date is the one part added without a condition, so this line still has a part when the
  // bill number is blank and the cost is hidden or not above zero.
  parts << formatDate(line.purchaseDate);
  if (showCost && line.amountPaisa > 0) parts << formatPaisa(line.amountPaisa, currency);
  return parts.join(kPendingDot);
}

QString pendingStatusText(const Strings& s, const QList<StockInStatus>& statuses, const std::optional<QString>& status) {
  const QString key = status.value_or(QString()).trimmed();
  if (key.isEmpty()) return {};
  if (const auto known = stockInStatusFor(statuses, status)) return stockInStatusLabel(s, *known);
  // A status missing from the list is shown as its own trimmed key, so the entry still carries a
  // chip.
  return key;
}

// ---- painting ------------------------------------------------------------------------------

PendingGoodsDelegate::PendingGoodsDelegate(const WatchedListModel<PendingGoodsCard>* model, const PendingGoodsLook* look, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), look_(look) {}

// An invalid or outdated index measures as a card without lines. Two lines give the header, two
// entries, 8 pixels of padding and the gap of 10.
QSize PendingGoodsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int lines = index.isValid() && index.row() < model_->rowCount() ? int(model_->rowAt(index.row()).lines.size()) : 0;
  return {option.rect.width(), kHeaderHeight + lines * kEntryHeight + (lines > 0 ? 8 : 0) + kPendingCardGap};
}

// Returns -1 for the header, the line's index from 0 for an entry, and nothing outside the card,
// which includes the side margins and the gap below.
std::optional<int> PendingGoodsDelegate::hitAt(const QRect& rect, int lines, const QPoint& pos) {
  const QRect card = pendingCardRect(rect);
  if (!card.contains(pos)) return std::nullopt;
  const int y = pos.y() - card.top();
  if (y < kHeaderHeight) return -1;
  const int entry = (y - kHeaderHeight) / kEntryHeight;
  // The padding under the last entry divides out to an index equal to lines, so it counts as no
  // hit.
  if (entry >= lines) return std::nullopt;
  return entry;
}

void PendingGoodsDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= model_->rowCount()) return;
  const PendingGoodsCard& card = model_->rowAt(index.row());
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect r = pendingCardRect(option.rect);
  paintStockCard(*p, r, 16, t.card);

  // Header: photo or box sign, name, what is on the shelf, the pending chip, an arrow.
  const QRectF photo(r.left() + 14, r.top() + 14, 48, 48);
  const QString ref = card.product.photoUrl().value_or(QString()).trimmed();
  // The photo is asked for only when there is a reference and a callback is set; otherwise the box
  // sign is drawn.
  const std::optional<QImage> picture = !ref.isEmpty() && look_->photo ? look_->photo(ref) : std::nullopt;
  QPainterPath clip;
  clip.addRoundedRect(photo, 12, 12);
  if (picture && !picture->isNull()) {
    // This inner save and restore confines the rounded clip to the photo; without it the chip and
    // the texts would be cut away too.
    p->save();
    p->setClipPath(clip);
    // Scales to cover 96 by 96, twice the drawn size, then takes the middle. A 200 by 100 picture
    // becomes 192 by 96 and is read from x = 48.
    const QImage scaled = picture->scaled(photo.size().toSize() * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p->drawImage(photo, scaled, QRectF(QPointF((scaled.width() - photo.width() * 2) / 2, (scaled.height() - photo.height() * 2) / 2),
                                       photo.size() * 2));
    p->restore();
  } else {
    QColor tint = t.accent;
    tint.setAlphaF(0.12f);
    p->fillPath(clip, tint);
    IconRegistry::paint(p, photo, QStringLiteral("outlined/inventory_2"), 24, t.accent);
  }
  // The right limit for the header texts, starting clear of the arrow. The chip moves it further
  // left, so it must be laid out before the name and shelf lines.
  int right = r.right() - 34;
  p->setPen(QPen(t.muted, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF m(r.right() - 20, photo.center().y());
  p->drawPolyline(QList<QPointF>{m + QPointF(-3, -6), m + QPointF(3, 0), m + QPointF(-3, 6)});
  const QString chip = pendingChipText(s, int(card.lines.size()));
  if (!chip.isEmpty()) {
    p->setFont(walletFont(12, 700));
    // The metrics follow the painter's current font, so the font has to be set before measuring.
    const int w = p->fontMetrics().horizontalAdvance(chip) + 18;
    const QRectF box(right - w, photo.center().y() - 12, w, 24);
    QColor tint = t.accent;
    tint.setAlphaF(0.14f);
    QPainterPath cp;
    cp.addRoundedRect(box, 12, 12);
    p->fillPath(cp, tint);
    p->setPen(t.accent);
    p->drawText(box, Qt::AlignCenter, chip);
    right = int(box.left()) - 8;
  }
  const int left = int(photo.right()) + 12;
  // Held at zero so that a very narrow card doesn't pass a negative width on to the eliding and
  // the text rectangles.
  const int w = std::max(0, right - left);
  p->setFont(walletFont(15, 700));
  p->setPen(t.ink);
  p->drawText(QRect(left, r.top() + 14, w, 24), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(card.product.name(), Qt::ElideRight, w));
  p->setFont(walletFont(12.5, 400));
  p->setPen(t.muted);
  const QString shelf = keyedText(s, "pdOnShelf", "On shelf") + QStringLiteral(": ") + packQtyLabel(card.product, card.product.stockCached());
  p->drawText(QRect(left, r.top() + 40, w, 20), Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(shelf, Qt::ElideRight, w));

  // The lines, divided by thin rules, each ending in its status chip.
  const QString bazaar = keyedText(s, "bazaar", "Bazaar");
  for (int i = 0; i < card.lines.size(); ++i) {
    const PendingIntakeRow& line = card.lines[i];
    // Entry i starts at the same offset that hitAt divides back into an index.
    const QRect e(r.left() + 14, r.top() + kHeaderHeight + i * kEntryHeight, r.width() - 28, kEntryHeight);
    p->setPen(QPen(t.line, 1));
    p->drawLine(e.topLeft(), e.topRight());
    int textRight = e.right();
    const QString status = pendingStatusText(s, look_->statuses, line.status);
    if (!status.isEmpty()) {
      p->setFont(walletFont(11.5, 700));
      // A long status may take at most half the entry and is then elided, which leaves room for
      // the two text lines.
      const int sw = std::min(p->fontMetrics().horizontalAdvance(status) + 16, e.width() / 2);
      const QRectF box(e.right() - sw, e.center().y() - 11, sw, 22);
      QColor tint = money().negative;
      tint.setAlphaF(0.10f);
      QPainterPath sp;
      sp.addRoundedRect(box, 11, 11);
      p->fillPath(sp, tint);
      p->setPen(money().negative);
      p->drawText(box, Qt::AlignCenter, p->fontMetrics().elidedText(status, Qt::ElideRight, sw - 10));
      // Both text lines stop 8 pixels before the chip; without a status they run to the entry's
      // edge.
      textRight = int(box.left()) - 8;
    }
    const int tw = std::max(0, textRight - e.left());
    p->setFont(walletFont(13.5, 600));
    p->setPen(t.ink);
    p->drawText(QRect(e.left(), e.top() + 8, tw, 20), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(pendingEntryFirstLine(line, look_->showSupplier, bazaar), Qt::ElideRight, tw));
    p->setFont(walletFont(12, 400));
    p->setPen(t.muted);
    p->drawText(QRect(e.left(), e.top() + 30, tw, 18), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(pendingEntrySecondLine(line, look_->currency, look_->showCost), Qt::ElideRight, tw));
  }
  p->restore();
}

}  // namespace qirvane
