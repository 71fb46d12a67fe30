/*
 * Paints khata rows straight onto the list, without a widget for each one. paint() fetches the row
 * from the model and lays the background and divider. It then draws either the compact picker
 * layout or, after an optional tick box, the shared khata tile from the view that viewOf() builds.
 * The setters only store state, so whoever calls them must also repaint the list. The rectangle
 * functions work from a row's own rectangle, which lets mouse handling test for the eye without
 * painting anything.
 */
#include "features/khatas/khata_row_delegate.h"


#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <QPainterPath>

#include "core/format/khata_phone.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/khata/khata_board_logic.h"

namespace qirvane {

using namespace controls;

const KhataRowStyle& KhataRowDelegate::style() {
  static const KhataRowStyle s;
  return s;
}

namespace {
// The tick box in front of a row; where it was drawn.
QRectF paintKhataTickBox(QPainter* p, const QRect& r, bool ticked) {
  const KhataRowStyle& st = KhataRowDelegate::style();
  const SkyTokens& t = sky();
  const QRectF box(r.left() + st.insetH, r.center().y() - st.tickSize / 2.0, st.tickSize, st.tickSize);
  QPainterPath path;
  path.addRoundedRect(box, 5, 5);
  if (ticked) {
    p->fillPath(path, t.primary);
    IconRegistry::paint(p, box.adjusted(2, 2, -2, -2), QStringLiteral("round/check"), st.tickSize - 4, t.onBrand);
  } else {
    p->setPen(QPen(t.muted, 1.6));
    p->drawPath(path);
  }
  return box;
}
}  // namespace

KhataRowDelegate::KhataRowDelegate(const KhataBoardModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// A row's height depends on the dense flag alone, not on its content. The width of 360 stands in
// while the option carries no usable rectangle.
QSize KhataRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width() > 0 ? option.rect.width() : 360, dense_ ? kDenseHeight : style().height};
}

QRect KhataRowDelegate::removeRect(const QRect& row) const {
  if (!removable()) return {};
  // The tile's last 32 px target, 8 from the end.
  const int size = style().eyeSize;
  // QRect::right() is the last pixel inside the row, hence size - 1. A row covering x 0 to 399
  // gives 399 - 8 - 31 = 360, so the icon covers 360 to 391.
  return {row.right() - 8 - (size - 1), row.center().y() - size / 2, size, size};
}

QRect KhataRowDelegate::eyeRect(const QRect& row) const {
  if (!quickView()) return {};
  // The tile's last 32 px target, 8 from the end, or just before the remove icon.
  const int size = style().eyeSize;
  // In that same row the remove icon starts at 360, so the eye ends at 358 and starts at 327.
  // Without the icon the eye takes 360 to 391 itself.
  const int end = removable() ? removeRect(row).left() - 2 : row.right() - 8;
  return {end - (size - 1), row.center().y() - size / 2, size, size};
}

// The sign is dropped, so -500 and 500 give the same text.
QString KhataRowDelegate::amountText(const KhataBoardItem& item) const {
  const qint64 balance = item.khata.balancePaisa();
  return kbMoneyText(balance < 0 ? -balance : balance, currency_, canSeeBalances_, hidden_);
}

TileView KhataRowDelegate::viewOf(const KhataBoardItem& item) const {
  // While the balances are hidden the amount reads as bullets and the pill carries no money.
  const bool plain = canSeeBalances_ && !hidden_;
  TileView v = khataTileView(currentStrings(), item, currency_, plain, canSeeContact_, query_,
                             asOf_.isValid() ? asOf_ : Clock::current().now(), quickView(), removable());
  // The view above was built with plain off, so the balance is set here together with its mask. A
  // member without the balance right skips this step and keeps the view as built.
  if (canSeeBalances_ && hidden_) {
    v.amountPaisa = item.khata.balancePaisa();
    v.amountMask = amountText(item);
  }
  return v;
}

void KhataRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!model_ || index.row() >= model_->rowCount()) return;
  const KhataBoardItem& item = model_->rowAt(index.row());
  const KhataRowStyle& st = style();
  const SkyTokens& t = sky();
  QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);

  // An empty key means nothing is open and must match no row. The open row's colour wins over the
  // hover colour.
  const bool current = !currentKey_.isEmpty() && item.khata.id() == currentKey_;
  const bool hover = option.state & QStyle::State_MouseOver;
  if (current)
    p->fillRect(r, t.selected);
  else if (hover)
    p->fillRect(r, withAlpha(t.fill, 0.8));

  // A thin divider under every row.
  p->fillRect(QRectF(r.left() + st.insetH, r.bottom(), r.width() - st.insetH, 1), withAlpha(t.line, 0.7));

  // Dense rows carry the box whether or not the board is selecting. selected_ may be null, which
  // reads as unticked.
  if (dense_) {
    paintDense(p, r, item, selected_ && selected_->contains(item.khata.id()));
    p->restore();
    return;
  }
  if (selecting_) {
    paintKhataTickBox(p, r, selected_ && selected_->contains(item.khata.id()));
    r.setLeft(r.left() + st.tickSize + st.tickGap);
  }
  paintTile(p, r, viewOf(item), option.font);
  p->restore();
}

QString KhataRowDelegate::denseTitle(const KhataBoardItem& item) {
  const QString name = item.khata.name().trimmed();
  const QString number = QStringLiteral("#") + noLabel(item.khata);
  return name.isEmpty() ? number : number + QStringLiteral(" · ") + name;
}

void KhataRowDelegate::paintDense(QPainter* p, QRect r, const KhataBoardItem& item, bool ticked) const {
  const KhataRowStyle& st = style();
  const SkyTokens& t = sky();
  const QRectF box = paintKhataTickBox(p, r, ticked);
  int left = int(box.right()) + st.tickGap;
  int right = r.right() - st.insetH;
  // The amount is drawn first because its measured width, plus a gap of 12, decides how much room
  // the two text lines get.
  if (canSeeBalances_) {
    const QFont amountFont = fontPx(12.5, 700);
    const QString amount = amountText(item);
    const int w = QFontMetrics(amountFont).horizontalAdvance(amount);
    p->setFont(amountFont);
    p->setPen(t.ink);
    p->drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, amount);
    right -= w + 12;
  }
  const int width = std::max(0, right - left);
  const QFont titleFont = fontPx(14.5, 600);
  const QFont subFont = fontPx(12.5, 400);
  const int titleH = QFontMetrics(titleFont).height();
  const int subH = QFontMetrics(subFont).height();
  // Centres both lines with their gap of 2: heights of 20 and 16 in a 56 px row leave (56 - 20 -
  // 16 - 2) / 2 = 9 above the title.
  const int top = r.top() + (r.height() - titleH - subH - 2) / 2;
  p->setFont(titleFont);
  p->setPen(t.ink);
  p->drawText(QRect(left, top, width, titleH), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(titleFont).elidedText(denseTitle(item), Qt::ElideRight, width));
  p->setFont(subFont);
  p->setPen(t.muted);
  p->drawText(QRect(left, top + titleH + 2, width, subH), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(subFont).elidedText(item.party.name(), Qt::ElideRight, width));
}

QString KhataRowDelegate::secondLineText(const KhataBoardItem& item) const {
  const TileView v = viewOf(item);
  return v.match ? v.subtitle + u'\n' + v.match->value : v.subtitle;
}

}  // namespace qirvane
