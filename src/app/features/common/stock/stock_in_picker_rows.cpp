/*
 * Draws one picker entry at a time: a folder or tile goes to the shared tile delegate, a product
 * in list mode becomes a card with one strip per picked line. Nothing about the picks is kept
 * here; sizeHint and paint both ask the logic for the product's lines, so a row has to be measured
 * again when its number of lines changes. The rectangle methods are the single source of the strip
 * layout, and the two factory functions at the end make the widgets that fit those rectangles.
 */
#include "features/common/stock/stock_in_picker_rows.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/text/decimal_cap_formatter.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/stock/product_board_logic.h"

namespace qirvane {

using namespace controls;

// The three pointers are kept without being owned, so model, look and logic must outlive the
// delegate. The tile delegate gets the same model and look, which keeps rows and tiles in step.
PickEntryDelegate::PickEntryDelegate(const ProductBoardModel* model, const ProductEntryLook* look, const ItemPickerLogic* logic,
                                     QObject* parent)
    : QStyledItemDelegate(parent), model_(model), look_(look), logic_(logic), tiles_(model, look, this) {}

// Rounded up so that scaled content is not cut: at scale 1.16, 69.6 becomes 70.
int PickEntryDelegate::topHeight() const { return int(std::ceil(60 * scale())); }
// Growth stops at scale 1.16, where 46.4 becomes 47, while the top part goes on growing with the
// scale.
int PickEntryDelegate::stripHeight() const { return int(std::ceil(40 * std::min(scale(), 1.16))); }

// The index follows the order of the logic's linesOf. With an item at y 0 and scale 1 the box
// starts at 4, so strip 0 starts at 64 and strip 1 at 104. The 1 px inset at the sides leaves the
// card's border visible.
QRect PickEntryDelegate::stripRect(const QRect& item, int i) const {
  const QRect b = box(item);
  return QRect(b.left() + 1, b.top() + topHeight() + i * stripHeight(), b.width() - 2, stripHeight());
}

// The side must stay equal to the fixed size set in newPickRemoveButton.
QRect PickEntryDelegate::removeRect(const QRect& strip) const {
  const int side = 28;
  return QRect(strip.right() - side - 6, strip.center().y() - side / 2, side, side);
}

// Placed from the remove button leftwards with an 8 px gap; the width runs from 64 at scale 1 up
// to 74.
QRect PickEntryDelegate::qtyRect(const QRect& strip) const {
  const QRect rm = removeRect(strip);
  const int w = int(64 * std::min(scale(), 1.16));
  return QRect(rm.left() - 8 - w, strip.center().y() - 14, w, 28);
}

QSize PickEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // In the grid the size comes from the view's width alone, so folders and products get equal
  // cells.
  if (look_->grid) return tiles_.tileSize(look_->viewWidth);
  const BoardEntry entry = entryOf(index);
  if (entry.kind == BoardEntry::Kind::folder) return tiles_.sizeHint(option, index);
  const int n = entry.kind == BoardEntry::Kind::product ? int(logic_->linesOf(model_->rowAt(entry.row).id()).size()) : 0;
  // The last 8 px are the 4 px that box() takes off above and below. At scale 1 two lines give 60
  // + 80 + 8 = 148, so the strips end exactly at the box's bottom. The 360 stands in while the
  // view has given no width yet.
  return {option.rect.width() > 0 ? option.rect.width() : 360, topHeight() + n * stripHeight() + 8};
}

void PickEntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const BoardEntry entry = entryOf(index);
  if (entry.kind == BoardEntry::Kind::folder) return tiles_.paint(p, option, index);
  // The entry's row is used as a product row only after this check.
  if (entry.kind != BoardEntry::Kind::product) return;
  const db::Product& product = model_->rowAt(entry.row);
  if (look_->grid) {
    // The tile goes first because the mark is a see-through wash laid over it.
    tiles_.paint(p, option, index);
    paintTileMark(p, QRectF(option.rect).adjusted(10, 8, 0, -12), product);
    return;
  }
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  paintRow(p, option.rect, product);
  p->restore();
}

// A picked product's tile: a wash with an accent border over the picture, and a badge
// with the quantity of all its lines.
void PickEntryDelegate::paintTileMark(QPainter* p, const QRectF& r, const db::Product& product) const {
  if (logic_->linesOf(product.id()).isEmpty()) return;
  const SkyTokens& t = sky();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // A square built on the width; the height of the given rectangle is not read.
  const QRectF face(r.left(), r.top(), r.width(), r.width());
  QPainterPath path;
  // The 1 px inset keeps the 2 px border wholly inside the face.
  path.addRoundedRect(face.adjusted(1, 1, -1, -1), 14, 14);
  p->fillPath(path, withAlpha(t.accent, 0.14));
  p->setPen(QPen(t.accent, 2));
  p->drawPath(path);
  const QString text = QStringLiteral("×") + formatQty(logic_->pickedQty(product.id()));
  const QFont f = fontPx(11.5, 800);
  // The 30 px beyond the text are 22 for the check mark on the left, 4 for the right margin and 4
  // to spare.
  const QRectF badge(face.left() + 5, face.top() + 5, textWidth(text, f) + 30, 22);
  QPainterPath pill;
  pill.addRoundedRect(badge, 11, 11);
  p->fillPath(pill, t.accent);
  IconRegistry::paint(p, QRectF(badge.left() + 6, badge.center().y() - 6.5, 13, 13), QStringLiteral("round/check"), 13, t.onBrand);
  drawText(p, badge.adjusted(22, 0, -4, 0), text, f, t.onBrand);
  p->restore();
}

// Lays the top part out from both ends: the thumbnail fixes the left edge, then the plus and the
// rates move `end` leftwards, and the name gets what remains between them.
void PickEntryDelegate::paintRow(QPainter* p, const QRect& item, const db::Product& product) const {
  const SkyTokens& t = sky();
  const qreal s = scale();
  const QList<PickLine> lines = logic_->linesOf(product.id());
  const QRectF b = box(item);
  QPainterPath card;
  // The half pixel puts the 1 px border on whole pixels, so it stays sharp.
  card.addRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p->fillPath(card, t.card);
  p->setPen(QPen(lines.isEmpty() ? t.line : t.accent, 1));
  p->drawPath(card);

  const QRectF top(b.left() + 10 * s, b.top(), b.width() - 20 * s, topHeight());
  const qreal thumb = 40 * std::min(s, 1.16);
  paintThumb(p, QRectF(top.left(), top.center().y() - thumb / 2, thumb, thumb), product);
  const qreal x = top.left() + thumb + 10;
  // The plus at the end, then the rates and the barcode.
  const qreal plus = 22 * std::min(s, 1.16);
  IconRegistry::paint(p, QRectF(top.right() - plus, top.center().y() - plus / 2, plus, plus),
                      lines.isEmpty() ? QStringLiteral("round/add_circle_outline") : QStringLiteral("round/add"), plus, t.accent);
  qreal end = top.right() - plus - 8;
  const ProductRateAmounts rates = tiles_.rateAmountsOf(product);
  const QString code = look_->showCode ? product.barcode().value_or(QString()) : QString();
  if (!rates.empty() || !code.isEmpty()) {
    // At scale 1 an item 360 wide leaves a top of 316, whose 38% is about 120, so both limits meet
    // there; narrower rows shrink this column to spare the name.
    const qreal w = std::min<qreal>(120 * s, top.width() * 0.38);
    if (!rates.empty())
      drawText(p, QRectF(end - w, top.center().y() - (code.isEmpty() ? 9 : 17) * s, w, 18 * s), productRateText(rates, look_->currency),
               fontPx(13 * s, 700), t.ink, 1, Qt::AlignRight);
    // Below the rates when there are any; alone, its 16 px are centred on the row.
    if (!code.isEmpty())
      drawText(p, QRectF(end - w, top.center().y() + (rates.empty() ? -8 : 2), w, 16), code, fontPx(10.5, 500), t.muted, 1,
               Qt::AlignRight);
    end -= w + 8;
  }
  // The name keeps 30 px even when the right-hand column leaves less.
  const qreal w = std::max<qreal>(30, end - x);
  QStringList detail;
  if (look_->showStock) detail << formatQty(product.stockCached()) + u' ' + product.unit();
  const QString itemCode = productItemCode(product);
  if (!itemCode.isEmpty()) detail << itemCode;
  // A lone name is centred. With a detail line the two together take 38 scaled px, from 19 above
  // the middle to 19 below it.
  const qreal nameTop = detail.isEmpty() ? top.center().y() - 10 * s : top.center().y() - 19 * s;
  drawText(p, QRectF(x, nameTop, w, 20 * s), product.name(), fontPx(14 * s, 700), t.ink);
  if (!detail.isEmpty())
    drawText(p, QRectF(x, nameTop + 21 * s, w, 17 * s), detail.join(QStringLiteral(" · ")), fontPx(12 * s),
             product.stockCached() <= 0 ? t.warn : t.muted);

  for (int i = 0; i < lines.size(); ++i) paintStrip(p, stripRect(item, i), lines[i]);
}

// The row's thumbnail: the product's photo covering the square, or an accent-tinted
// square with a box mark while it has none (or its picture has not come yet).
void PickEntryDelegate::paintThumb(QPainter* p, const QRectF& box, const db::Product& product) const {
  const QString ref = product.photoUrl().value_or(QString());
  // The screen's pixel ratio goes into the choice of picture, so that a dense screen can get a
  // larger one.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  // The cache is held by a QPointer, which turns null when the cache is destroyed; the placeholder
  // then takes over.
  const QImage image = !ref.isEmpty() && thumbs_ ? thumbs_->imageOf(ref, productPhotoPick(box.width(), dpr)) : QImage();
  QPainterPath clip;
  clip.addRoundedRect(box, 8, 8);
  if (image.isNull()) {
    QColor tint = sky().accent;
    tint.setAlphaF(0.12);
    p->fillPath(clip, tint);
    const qreal mark = box.width() * 0.55;
    IconRegistry::paint(p, QRectF(box.center().x() - mark / 2, box.center().y() - mark / 2, mark, mark), QStringLiteral("outlined/inventory_2"),
                        mark, sky().accent);
    return;
  }
  // Scaled to cover, not to fit: an 80 x 40 photo in a 40 px square stays 80 x 40 and starts 20 px
  // left of it, and the clip cuts 20 px from each side.
  const QSizeF size = image.size().scaled(box.size().toSize(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
  p->save();
  // Intersecting keeps a clip already set on the painter; the restore below lifts this one before
  // the name is drawn.
  p->setClipPath(clip, Qt::IntersectClip);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  p->drawImage(target, image);
  p->restore();
}

// One picked line under its row; the quantity box and the remove button are laid over it.
void PickEntryDelegate::paintStrip(QPainter* p, const QRect& strip, const PickLine& line) const {
  const SkyTokens& t = sky();
  const qreal s = std::min(scale(), 1.16);
  p->fillRect(QRectF(strip.left() + 8, strip.top(), strip.width() - 16, 1), t.line);
  IconRegistry::paint(p, QRectF(strip.left() + 12, strip.center().y() - 8 * s, 16 * s, 16 * s), QStringLiteral("filled/check_circle"),
                      16 * s, t.accent);
  // Text is laid out from right to left and must stay clear of the widgets. At scale 1, a strip
  // from 13 to 346 has its quantity box at 240, so text ends at 232.
  qreal end = (logic_->config().editQty ? qtyRect(strip) : removeRect(strip)).left() - 8;
  // Without an editable quantity no room is left for the box, so the amount is painted instead.
  if (!logic_->config().editQty) {
    const QString times = QStringLiteral("×") + formatQty(line.qty);
    const QFont f = fontPx(13 * s, 700);
    const qreal tw = textWidth(times, f) + 2;
    drawText(p, QRectF(end - tw, strip.top(), tw, strip.height()), times, f, t.ink, 1, Qt::AlignRight | Qt::AlignVCenter);
    end -= tw + 8;
  }
  if (logic_->config().selling) {
    const QString value = formatPaisa(line.valuePaisa(), look_->currency);
    const QFont f = fontPx(12.5 * s, 700);
    const qreal vw = textWidth(value, f) + 2;
    drawText(p, QRectF(end - vw, strip.top(), vw, strip.height()), value, f, t.muted, 1, Qt::AlignRight | Qt::AlignVCenter);
    end -= vw + 8;
  }
  // Past the check mark: 13 + 12 + 16 + 8 = 49 in the same strip, which leaves 183 px for name and
  // value.
  const qreal x = strip.left() + 12 + 16 * s + 8;
  drawText(p, QRectF(x, strip.top(), std::max<qreal>(20, end - x), strip.height()),
           line.variant ? line.variant->name() : line.product.name(), fontPx(13 * s, 700), t.ink, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

QLineEdit* newPickQtyField(QWidget* parent, const PickLine& line) {
  auto* f = new QLineEdit(parent);
  // The line's key makes the name distinct, so the field of one line can be found again.
  f->setObjectName(QStringLiteral("pickQty_") + line.key());
  f->setAlignment(Qt::AlignCenter);
  f->setFont(fontPx(13, 700));
  f->setPlaceholderText(line.product.unit());
  capQtyInput(f);
  f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Filled before the caller has the field to connect to, so this first text does not reach the
  // caller as an edit.
  f->setText(line.qtyText);
  return f;
}

QToolButton* newPickRemoveButton(QWidget* parent, const PickLine& line) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("pickRemove_") + line.key());
  b->setAutoRaise(true);
  b->setToolTip(keyedText(currentStrings(), "pickRemove", "Remove"));
  // The colour is read once, here; after a change of theme the button needs a new icon.
  b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted)));
  b->setFixedSize(28, 28);
  return b;
}

}  // namespace qirvane
