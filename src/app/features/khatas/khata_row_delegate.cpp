#include "features/khatas/khata_row_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/control_support.h"
#include "features/common/khata_board_logic.h"

namespace qirvane {

using namespace controls;

const KhataRowStyle& KhataRowDelegate::style() {
  static const KhataRowStyle s;
  return s;
}

KhataRowDelegate::KhataRowDelegate(const KhataBoardModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QSize KhataRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width() > 0 ? option.rect.width() : 360, style().height};
}

QRect KhataRowDelegate::eyeRect(const QRect& row) const {
  if (!quickView()) return {};
  const KhataRowStyle& st = style();
  return {row.right() - st.insetH + 6 - st.eyeSize, row.center().y() - st.eyeSize / 2, st.eyeSize, st.eyeSize};
}

namespace {
// The due line of a row: late by n days, due in n days, due today, or nothing.
struct DueNote {
  QString text;
  QColor color;
};

DueNote dueNoteOf(const KhataBoardItem& item, const QDateTime& asOf) {
  const Strings& s = currentStrings();
  const auto days = item.daysOverdue(asOf);
  if (!days) return {};
  if (*days > 0) return {QStringLiteral("Late") + QStringLiteral(" · ") + QString::number(*days) + u'd', money().negative};
  if (*days == 0) return {s[Txt::dueToday], sky().warn};
  return {s[Txt::colDueDate] + QStringLiteral(" ") + kbDueShort(*item.effectiveDue), sky().muted};
}
}  // namespace

QString KhataRowDelegate::amountText(const KhataBoardItem& item) const {
  const qint64 balance = item.khata.balancePaisa();
  return kbMoneyText(balance < 0 ? -balance : balance, currency_, canSeeBalances_, hidden_);
}

void KhataRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!model_ || index.row() >= model_->rowCount()) return;
  const KhataBoardItem& item = model_->rowAt(index.row());
  const KhataRowStyle& st = style();
  const SkyTokens& t = sky();
  const QRectF r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);

  const bool current = !currentKey_.isEmpty() && item.khata.id() == currentKey_;
  const bool hover = option.state & QStyle::State_MouseOver;
  if (current)
    p->fillRect(r, t.selected);
  else if (hover)
    p->fillRect(r, withAlpha(t.fill, 0.8));

  // Divider under every row.
  p->fillRect(QRectF(r.left() + st.insetH, r.bottom(), r.width() - st.insetH, 1), withAlpha(t.line, 0.7));

  qreal x = r.left() + st.insetH;
  if (selecting_) {
    const bool ticked = selected_ && selected_->contains(item.khata.id());
    const QRectF box(x, r.center().y() - st.tickSize / 2.0, st.tickSize, st.tickSize);
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    if (ticked) {
      p->fillPath(path, t.primary);
      IconRegistry::paint(p, box.adjusted(2, 2, -2, -2), QStringLiteral("round/check"), st.tickSize - 4, t.onBrand);
    } else {
      p->setPen(QPen(t.muted, 1.6));
      p->drawPath(path);
    }
    x += st.tickSize + st.tickGap;
  }

  // The quick-view eye, at the very end.
  qreal endX = r.right() - st.insetH;
  if (const QRect eye = eyeRect(option.rect); !eye.isEmpty()) {
    const QRectF glyph = QRectF(eye).adjusted(6, 6, -6, -6);
    IconRegistry::paint(p, glyph, QStringLiteral("outlined/visibility"), int(glyph.width()), t.muted);
    endX = eye.left() - st.eyeGap;
  }

  // Amount column, end side.
  const qint64 balance = item.khata.balancePaisa();
  const QString amount = amountText(item);
  const QFont amountFont = fontPx(st.balanceSize, 800);
  const qreal amountW = textWidth(amount, amountFont) + 4;
  const bool plain = canSeeBalances_ && !hidden_;
  const QColor amountColor = !plain ? t.muted : balance > 0 ? money().positive : balance < 0 ? money().negative : t.muted;
  drawText(p, QRectF(endX - amountW, r.top() + 12, amountW, 22), amount, amountFont, amountColor, 1, Qt::AlignRight);
  const Strings& s = currentStrings();
  const QString side = !canSeeBalances_ ? QString()
                       : balance > 0    ? s[Txt::toReceive]
                       : balance < 0    ? s[Txt::advanceWord]
                                        : s[Txt::navSettled];
  const QFont sideFont = fontPx(st.chipSize, 600);
  const qreal sideW = std::max(textWidth(side, sideFont) + 4, amountW);
  drawText(p, QRectF(endX - sideW, r.top() + 36, sideW, 18), side, sideFont, t.muted, 1, Qt::AlignRight);

  // Name and khata number.
  const qreal textW = std::max<qreal>(40, endX - std::max(amountW, sideW) - 12 - x);
  const QString number = noLabel(item.khata);
  const QFont numberFont = fontPx(st.lineSize, 700);
  const qreal numberW = number.isEmpty() ? 0 : textWidth(number, numberFont) + 14;
  QString name = item.party.name();
  if (!item.khata.name().isEmpty() && item.khata.name() != name) name += QStringLiteral(" · ") + item.khata.name();
  drawText(p, QRectF(x, r.top() + 6, textW - numberW, 30), name, fontPx(st.nameSize, 700), t.ink);
  if (numberW > 0) {
    const QRectF pill(x + textW - numberW + 6, r.top() + 13, numberW - 6, 18);
    QPainterPath path;
    path.addRoundedRect(pill, 9, 9);
    p->fillPath(path, withAlpha(t.primary, 0.12));
    drawText(p, pill, number, numberFont, t.primary, 1, Qt::AlignHCenter);
  }

  // Second line: the due note, then the item or the matched phone.
  const DueNote due = dueNoteOf(item, asOf_);
  qreal lx = x;
  if (!due.text.isEmpty()) {
    const QFont f = fontPx(st.chipSize, 700);
    const qreal w = textWidth(due.text, f) + 14;
    const QRectF pill(lx, r.top() + 38, w, 18);
    QPainterPath path;
    path.addRoundedRect(pill, 9, 9);
    p->fillPath(path, withAlpha(due.color, 0.14));
    drawText(p, pill, due.text, f, due.color, 1, Qt::AlignHCenter);
    lx += w + 8;
  }
  const QString second = secondLineText(item);
  if (!second.isEmpty() && lx < x + textW)
    drawText(p, QRectF(lx, r.top() + 36, x + textW - lx, 22), second, fontPx(st.lineSize), t.muted);
  p->restore();
}

QString KhataRowDelegate::secondLineText(const KhataBoardItem& item) const {
  if (canSeeContact_ && item.matchedPhone && !item.matchedPhone->isEmpty()) return *item.matchedPhone;
  return item.itemNote.value_or(item.khata.description().value_or(QString()));
}

}  // namespace qirvane
