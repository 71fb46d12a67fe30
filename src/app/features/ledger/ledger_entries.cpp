/*
 * Decides which khata entries the ledger shows, what each row says, and how it is painted as a
 * card or as a table line. The model leaves out the entries that carry installment profit, and the
 * row description adds the context's profit to the principal entry instead, so the two must agree.
 * The delegate keeps no row data: on each paint it takes the entry and the shared context from the
 * model and describes the row anew. Running balances are worked out separately with the same
 * folding of profit, and paint looks them up in the context by entry id. The table's layout
 * function and the badge painter share fixed paddings that have to change together.
 */
#include "features/ledger/ledger_entries.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/khata/ledger_texts.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

// Profit entries are recognised by their note alone, which must equal installmentProfitNote()
// exactly; a "gave" entry with any other text is an ordinary row.
bool isMarkupEntry(const db::Entry& e) {
  return e.type() == QStringLiteral("gave") && e.note() && *e.note() == installmentProfitNote();
}

// No settlement gives no marker, while an unknown value is returned as it is, so the row still
// counts as marked. The closed flag changes the wording of a discount alone.
std::optional<QString> settlementMarker(const Strings& s, const std::optional<QString>& settlement, bool closed) {
  if (!settlement) return std::nullopt;
  const QString& v = *settlement;
  if (v == QStringLiteral("loss")) return ledgerText(s, QStringLiteral("entLoss"), QStringLiteral("Loss (khata closed)"));
  if (v == QStringLiteral("discount"))
    return closed ? ledgerText(s, QStringLiteral("entDiscount"), QStringLiteral("Discount (khata closed)"))
                  : ledgerText(s, QStringLiteral("entDiscountOpen"), QStringLiteral("Discount"));
  if (v == QStringLiteral("markup"))
    return ledgerText(s, QStringLiteral("entMarkupOff"), QStringLiteral("Installment profit removed"));
  return v;
}

LedgerRowView describeLedgerRow(const db::Entry& e, const LedgerRowContext& ctx, const Strings& s) {
  LedgerRowView v;
  // An opening balance can be negative, and it then counts as inflow although its type is not
  // "received". An amount of -5000 is drawn as 5000 with the inflow tone, because the sign is
  // dropped below.
  v.inflow = e.type() == QStringLiteral("received") || e.amountPaisa() < 0;
  const auto marker = settlementMarker(s, e.settlement(), ctx.closed);
  v.marked = marker.has_value();
  // A settlement marker wins over the direction: the row turns neutral and gets the lock icon,
  // though inflow stays set.
  v.tone = v.marked ? RowTone::neutral : (v.inflow ? RowTone::in : RowTone::out);
  v.icon = v.marked   ? QStringLiteral("outlined/lock")
           : v.inflow ? QStringLiteral("round/south_west")
                      : QStringLiteral("round/north_east");
  const bool principal = ctx.principalId && *ctx.principalId == e.id();
  if (marker) {
    v.title = *marker;
  } else if (e.type() == QStringLiteral("gave")) {
    v.title = principal ? textOr(s.activityKindLabels(), QStringLiteral("sale"), s[Txt::gave]) : s[Txt::gave];
  } else if (e.type() == QStringLiteral("received")) {
    v.title = s[Txt::received];
  } else {
    v.title = s[Txt::oldBalance];
  }
  // The principal row carries the hidden profit: 100000 paisa with a markup of 20000 shows 120000.
  // The sum is taken before qAbs, so the markup is added to the signed amount.
  v.amountPaisa = qAbs(e.amountPaisa() + (principal ? ctx.markupPaisa : 0));
  const auto names = ctx.productNames.value(e.id());
  // Product names replace the entry's own note; the note shows when the context has no names for
  // this id.
  v.note = !names.isEmpty() ? names.join(QStringLiteral(" \u00B7 ")) : e.note().value_or(QString());
  v.date = formatDate(e.entryDate());
  v.edited = e.isEdited();
  v.duplicate = e.duplicateFlag();
  return v;
}

// Rows are identified by entry id. The delegate reads whole entries through rowAt, so these roles
// do not feed the painting.
LedgerEntriesModel::LedgerEntriesModel(QObject* parent)
    : WatchedListModel<db::Entry>(
          nullptr, [](const db::Entry& e) { return e.id(); },
          [](const db::Entry& e, int role) -> QVariant {
            if (role == Qt::DisplayRole) return e.note().value_or(QString());
            if (role == Qt::AccessibleTextRole) return e.id();
            return {};
          },
          parent) {}

// Filtering can make the model shorter than the given list, so a row number is not an index into
// that list.
void LedgerEntriesModel::setEntries(const QList<db::Entry>& entries) {
  QList<db::Entry> shown;
  shown.reserve(entries.size());
  for (const auto& e : entries)
    if (!isMarkupEntry(e)) shown.append(e);
  setRows(shown);
}

// Later entries need the same filter as setEntries, or the profit would appear both as its own row
// and inside the principal's amount.
void LedgerEntriesModel::appendEntries(const QList<db::Entry>& more) {
  QList<db::Entry> shown;
  shown.reserve(more.size());
  for (const auto& e : more)
    if (!isMarkupEntry(e)) shown.append(e);
  appendRows(shown);
}

void LedgerEntriesModel::setContext(LedgerRowContext ctx) {
  if (ctx == ctx_) return;
  ctx_ = std::move(ctx);
  // The context touches how every row is described but not which rows exist, so a repaint of the
  // full range is enough. An empty model is skipped because it has no valid first or last index.
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// ---- painting ----

LedgerRowStyle& LedgerEntryDelegate::style() {
  // One style object is shared by all delegates and handed out as a mutable reference, so a change
  // reaches size hints, painting and badge measuring alike.
  static LedgerRowStyle s;
  return s;
}

LedgerEntryDelegate::LedgerEntryDelegate(Form form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

QSize LedgerEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const LedgerRowStyle& st = style();
  // The gap below a card is part of the row's height; paint takes it off the bottom again.
  return {option.rect.width(), form_ == Form::cards ? st.cardHeight + st.cardGap : st.tableRowHeight};
}

namespace {

QColor toneColor(RowTone t) {
  const MoneyColors& m = money();
  return t == RowTone::in ? m.positive : t == RowTone::out ? m.negative : m.zero;
}

QFont sized(const QFont& base, qreal px, int weight) {
  QFont f = base;
  // Pixel sizes are whole numbers, so 13.5 becomes 14. Measuring and drawing both go through this
  // function, which keeps their widths equal.
  f.setPixelSize(qRound(px));
  f.setWeight(QFont::Weight(weight));
  return f;
}

// Badges after the title; answers the x after the last one.
int drawBadges(QPainter* p, const LedgerRowView& v, const Strings& s, QPoint at, int height, const QFont& base) {
  const LedgerRowStyle& st = LedgerEntryDelegate::style();
  const SkyTokens& t = sky();
  QFont f = sized(base, st.badgeSize, 700);
  p->setFont(f);
  const QFontMetrics fm(f);
  int x = at.x();
  auto badge = [&](const QString& text, const QColor& ink) {
    // A pill is its text plus 12, followed by a gap of 6: a text 50 wide gives a pill of 62 and
    // moves x by 68. ledgerTableTypeLayout repeats these numbers.
    const int w = fm.horizontalAdvance(text) + 12;
    const QRect r(x, at.y() + (height - fm.height() - 4) / 2, w, fm.height() + 4);
    QPainterPath path;
    path.addRoundedRect(r, st.badgeRadius, st.badgeRadius);
    p->fillPath(path, t.fill);
    p->setPen(ink);
    p->drawText(r, Qt::AlignCenter, text);
    x += w + 6;
  };
  if (v.edited) badge(s[Txt::edited], t.muted);
  if (v.duplicate) badge(s[Txt::possibleDuplicate], t.warn);
  return x;
}

}  // namespace

void LedgerEntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast is unchecked, so the view must use a LedgerEntriesModel directly, without a proxy
  // model in between.
  const auto* model = static_cast<const LedgerEntriesModel*>(index.model());
  const db::Entry& e = model->rowAt(index.row());
  const Strings& s = currentStrings();
  const LedgerRowView v = describeLedgerRow(e, model->context(), s);
  const LedgerRowStyle& st = style();
  const SkyTokens& t = sky();
  const QColor tone = toneColor(v.tone);
  const bool hover = option.state & QStyle::State_MouseOver;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QString amount = formatPaisa(v.amountPaisa, model->context().currency);
  const QFont base = option.font;

  if (form_ == Form::cards) {
    const QRect card = option.rect.adjusted(0, 0, 0, -st.cardGap);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel border on pixel centres, so it is not smeared over
    // two pixels.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), st.cardRadius, st.cardRadius);
    // A soft shadow under the card in the light theme; the dark one keeps its border alone.
    if (t.brightness == Brightness::light)
      controls::paintShadow(p, QRectF(card).adjusted(1, 1, -1, -1), st.cardRadius, QColor(15, 23, 42, 18), QPointF(0, 2), 6);
    p->fillPath(path, hover ? t.fill : t.card);
    p->setPen(QPen(t.line, 1));
    p->drawPath(path);
    // Leading square with the direction.
    const QRect box(card.left() + st.padding, card.top() + (card.height() - st.iconBox) / 2, st.iconBox, st.iconBox);
    QColor soft = tone;
    soft.setAlphaF(0.14);
    QPainterPath bp;
    bp.addRoundedRect(box, st.iconRadius, st.iconRadius);
    p->fillPath(bp, soft);
    IconRegistry::paint(p, box, v.icon, 20, tone);
    p->setPen(tone);
    // Amount at the end.
    const QFont af = sized(base, st.amountSize, 800);
    const int aw = QFontMetrics(af).horizontalAdvance(amount);
    const int right = card.right() - st.padding - 16;
    p->setFont(af);
    p->drawText(QRect(right - aw, card.top(), aw, card.height()), Qt::AlignVCenter | Qt::AlignRight, amount);
    IconRegistry::paint(p, QRectF(right + 1, card.top() + (card.height() - 18) / 2.0, 18, 18), QStringLiteral("round/more_vert"), 18,
                        t.muted);
    // Title with badges, then the date and note.
    const int x0 = box.right() + st.padding;
    // The amount is measured first and never shortened; title, badges and note share what remains,
    // which can fall below zero on a narrow card, hence the qMax calls.
    const int textRight = right - aw - st.padding;
    const QFont tf = sized(base, st.titleSize, 700);
    const QFontMetrics tfm(tf);
    const int top = card.top() + st.padding;
    const QString title = tfm.elidedText(v.title, Qt::ElideRight, qMax(0, textRight - x0));
    p->setFont(tf);
    p->setPen(tone);
    p->drawText(QRect(x0, top, textRight - x0, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    p->save();
    // Badges are not elided, so the clip stops them before they run into the amount.
    p->setClipRect(QRect(x0, top, qMax(0, textRight - x0), tfm.height()));
    drawBadges(p, v, s, QPoint(x0 + tfm.horizontalAdvance(title) + 8, top), tfm.height(), base);
    p->restore();
    const QFont sf = sized(base, st.subSize, 500);
    const QFontMetrics sfm(sf);
    QString sub = v.date;
    // The date comes first because the line is elided at its end: a long note loses text before
    // the date does.
    if (!v.note.isEmpty()) sub += QStringLiteral(" \u00B7 ") + v.note;
    p->setFont(sf);
    p->setPen(t.muted);
    p->drawText(QRect(x0, card.bottom() - st.padding - sfm.height(), textRight - x0, sfm.height()),
                Qt::AlignLeft | Qt::AlignVCenter, sfm.elidedText(sub, Qt::ElideRight, qMax(0, textRight - x0)));
  } else {
    const QRect row = option.rect;
    if (hover) {
      QPainterPath path;
      path.addRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 8, 8);
      p->fillPath(path, t.fill);
    }
    p->setPen(QPen(t.line, 0.7));
    p->drawLine(row.bottomLeft(), row.bottomRight());
    const std::vector<WideTableCol> cols = ledgerTableColumns(s);
    const auto cells = wideTableCells(cols, row.width());
    // Cells are picked by position: 0 date, 1 type, 2 note, 3 amount, 4 balance, as
    // ledgerTableColumns orders them.
    auto cell = [&](int i) { return QRect(row.left() + cells[i].first, row.top(), cells[i].second, row.height()); };
    const QFont mf = sized(base, 13, 500);
    const QFontMetrics mfm(mf);
    p->setFont(mf);
    p->setPen(t.muted);
    p->drawText(cell(0), Qt::AlignLeft | Qt::AlignVCenter, v.date);
    const LedgerTableTypeCell at = ledgerTableTypeLayout(v, s, cell(1), cell(2), base);
    // The note is drawn now, while the muted font and pen are still set. Its rectangle is empty
    // when the badges have used up the note column.
    if (!at.note.isEmpty())
      p->drawText(at.note, Qt::AlignLeft | Qt::AlignVCenter, mfm.elidedText(v.note, Qt::ElideRight, at.note.width()));
    const QFont tf = sized(base, 13.5, 700);
    const QFontMetrics tfm(tf);
    p->setFont(tf);
    p->setPen(tone);
    const QString title = tfm.elidedText(v.title, Qt::ElideRight, cell(1).width());
    p->drawText(cell(1), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!at.badges.isEmpty()) {
      p->save();
      p->setClipRect(at.badges);
      drawBadges(p, v, s, QPoint(at.badges.left(), row.top()), row.height(), base);
      p->restore();
    }
    p->setFont(sized(base, 14, 800));
    p->setPen(tone);
    p->drawText(cell(3), Qt::AlignRight | Qt::AlignVCenter, amount);
    // An id without a balance leaves the cell blank instead of showing zero. Inside this block the
    // name at means the balance found, not the type layout above.
    if (const auto at = model->context().balances.constFind(e.id()); at != model->context().balances.cend()) {
      p->setFont(sized(base, 13.5, 600));
      p->setPen(t.ink);
      p->drawText(cell(4), Qt::AlignRight | Qt::AlignVCenter, formatPaisa(*at, model->context().currency));
    }
  }
  p->restore();
}

// The order is fixed by paint, which addresses the cells by index.
std::vector<WideTableCol> ledgerTableColumns(const Strings& s) {
  return {WideTableCol{s[Txt::ledDate], 2, 96, false}, WideTableCol{s[Txt::colType], 2, std::nullopt, false},
          WideTableCol{QStringLiteral("Note"), 4, std::nullopt, false},
          WideTableCol{s[Txt::ledAmount], 2, 150, true}, WideTableCol{s[Txt::colBalance], 2, 150, true}};
}

// Balances start from zero at the oldest entry, so the list has to reach back to the first one.
// With a principal of 100000, a markup of 20000 and then 30000 received, the balances are 120000
// and 90000. The skipped profit entry gets no balance of its own; with a markup of zero it is
// counted like any other entry.
QHash<QString, qint64> ledgerRunningBalances(const QList<LedgerEffect>& newestFirst,
                                             const std::optional<QString>& principalId, qint64 markupPaisa) {
  QHash<QString, qint64> out;
  out.reserve(newestFirst.size());
  qint64 running = 0;
  for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
    const bool markup = markupPaisa > 0 && it->type == u"gave" && it->note == installmentProfitNote();
    if (markup) continue;
    qint64 amount = it->amountPaisa;
    if (principalId && it->id == *principalId) amount += markupPaisa;
    running = it->type == u"received" ? running - amount : running + amount;
    out.insert(it->id, running);
  }
  return out;
}

// Badges follow the title and may spill into the note column, pushing the note right. With the
// type cell at 100 and 80 wide, a title 40 wide, a note cell from 180 to 380 and one badge text 50
// wide, the badge takes 148 to 210 and the note starts at 218.
LedgerTableTypeCell ledgerTableTypeLayout(const LedgerRowView& v, const Strings& s, const QRect& typeCell,
                                          const QRect& noteCell, const QFont& base) {
  LedgerTableTypeCell out;
  const QFontMetrics tfm(sized(base, 13.5, 700));
  out.title = QRect(typeCell.left(), typeCell.top(), std::min(tfm.horizontalAdvance(v.title), typeCell.width()),
                    typeCell.height());
  if (!v.edited && !v.duplicate) {
    out.note = noteCell;
    return out;
  }
  const LedgerRowStyle& st = LedgerEntryDelegate::style();
  const QFontMetrics fm(sized(base, st.badgeSize, 700));
  int width = 0;
  for (const auto& [on, text] : {std::pair{v.edited, s[Txt::edited]}, std::pair{v.duplicate, s[Txt::possibleDuplicate]}})
    if (on) width += fm.horizontalAdvance(text) + 12 + 6;
  // QRect::right() is the last pixel inside, so 1 is added to get the edge just past it.
  const int end = noteCell.right() + 1;
  const int left = std::min(out.title.right() + 1 + 8, end);
  // The last badge's trailing gap of 6 is taken off. If space runs out the width shrinks to what
  // is left, and paint clips the badges to it.
  out.badges = QRect(left, typeCell.top(), std::min(width - 6, end - left), typeCell.height());
  const int noteLeft = std::min(std::max(noteCell.left(), out.badges.right() + 1 + 8), end);
  out.note = QRect(noteLeft, noteCell.top(), end - noteLeft, noteCell.height());
  return out;
}

}  // namespace qirvane
