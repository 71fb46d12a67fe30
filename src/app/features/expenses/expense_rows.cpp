// The expense list's painted rows (a day's heading over its first row, the category,
// the amount) and the total card above them.
#include "features/expenses/expenses_screen.h"

#include <QDebug>

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/sync/request_sync.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/account/app_mode.h"
#include "core/nav/route_table.h"
#include "core/pdf/pdf_present.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_report_pdf.h"
#include "features/expenses/expense_search.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Expense;
using db::ExpenseCategory;

// Both the day headings and each row's second line take their wording from here. The stored moment
// is turned into local time before its date is taken, so 20:30 UTC on 4 May reads as 5 May at
// UTC+5. Only the day equal to `today` and the one before it get words; older and future dates go
// to formatDate.
QString expenseDayLabel(const QDateTime& date, const QDate& today) {
  const QDate d = date.toLocalTime().date();
  const Strings& s = currentStrings();
  if (d == today) return s[Txt::recToday];
  if (d == today.addDays(-1)) return s[Txt::fgYesterday];
  return formatDate(date);
}

// Looks only at the row directly above, so the list must already be ordered by date; a day split
// by another would get its heading twice. Row 0 answers true before rows[i - 1] is read, and `i`
// must otherwise be a valid index.
bool expenseRowStartsDay(const QList<Expense>& rows, int i) {
  if (i <= 0) return true;
  return rows[i - 1].expenseDate().toLocalTime().date() != rows[i].expenseDate().toLocalTime().date();
}

// ---- Rows -------------------------------------------------------------------------------

ExpenseRowDelegate::ExpenseRowDelegate(const ExpenseRowContext* ctx, const WatchedListModel<Expense>* model,
                                       QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

// Must reserve exactly what paint() uses. Row 0 always starts a day, so its height is kRowHeight +
// kHeaderHeight + leadHeight, while a later row of the same day is kRowHeight alone.
QSize ExpenseRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool header = expenseRowStartsDay(model_->rows(), index.row());
  return {option.rect.width(), kRowHeight + (header ? kHeaderHeight : 0) + (index.row() == 0 ? ctx_->leadHeight : 0)};
}

// Works downwards through the optional lead space, the optional day heading and the card. Inside
// the card the amount is measured first, because the title, its marks and the second line share
// the width it leaves.
void ExpenseRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const Expense& e = model_->rowAt(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The lead space of row 0 is skipped here and left unpainted, matching the extra height from
  // sizeHint().
  QRect r = option.rect.adjusted(16, index.row() == 0 ? ctx_->leadHeight : 0, -16, 0);
  if (expenseRowStartsDay(model_->rows(), index.row())) {
    const QRect head(r.left() + 4, r.top(), r.width() - 8, kHeaderHeight);
    p->setFont(walletFont(13, 700));
    p->setPen(t.muted);
    p->drawText(head, Qt::AlignLeft | Qt::AlignVCenter, expenseDayLabel(e.expenseDate(), ctx_->today));
    const QDate day = e.expenseDate().toLocalTime().date();
    // A day with no entry in dayTotals shows its heading without a figure, not a zero.
    if (ctx_->showAmounts && ctx_->dayTotals.contains(day)) {
      p->setFont(walletFont(13, 600));
      p->drawText(head, Qt::AlignRight | Qt::AlignVCenter, formatPaisa(ctx_->dayTotals.value(day), ctx_->currency));
    }
    // Moves the card below the heading; without this the two would overlap.
    r.setTop(r.top() + kHeaderHeight);
  }
  // Three pixels off the top and bottom leave a 6 px gap between neighbouring cards of one day.
  const QRect card = r.adjusted(0, 3, 0, -3);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->fillPath(path, t.card);  // a row a link pointed at is marked by the pulse laid over it
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);

  // Both stay null when the expense has no category id or the id is not in ctx_->categories, and
  // the colour, icon and title below each have a fallback for that. They point into the context's
  // own entries, so they hold only while that collection is unchanged.
  const ExpenseCategory* cat = nullptr;
  const ExpenseCategory* parent = nullptr;
  if (e.categoryId()) {
    const auto it = ctx_->categories.constFind(*e.categoryId());
    if (it != ctx_->categories.constEnd()) cat = &*it;
  }
  // Only one level up is looked up; a parent id that is not found leaves `parent` null, and the
  // label is still built from `cat`.
  if (cat && cat->parentId()) {
    const auto it = ctx_->categories.constFind(*cat->parentId());
    if (it != ctx_->categories.constEnd()) parent = &*it;
  }
  const QRect box(card.left() + 12, card.center().y() - 20, 40, 40);
  const QColor color = cat ? expCatColor(*cat) : t.muted;
  QColor soft = color;
  soft.setAlphaF(0.16f);
  QPainterPath boxPath;
  boxPath.addRoundedRect(box, 12, 12);
  p->fillPath(boxPath, soft);
  IconRegistry::paint(p, box, cat ? expCatIconOf(cat->icon()) : QStringLiteral("outlined/receipt"), 22, color);

  QString amount;
  // With amounts hidden the string stays empty, so amountW is 0 and the text runs to the card's
  // right padding.
  if (ctx_->showAmounts) amount = formatPaisa(e.amountPaisa(), ctx_->currency);
  p->setFont(walletFont(15, 700));
  // Measured with the font set just above, the one the amount is drawn in. An amount 70 px wide
  // takes 78, which keeps 8 px between it and the text.
  const int amountW = amount.isEmpty() ? 0 : p->fontMetrics().horizontalAdvance(amount) + 8;
  const int textLeft = box.right() + 12;
  const int textRight = card.right() - 14 - amountW;
  if (!amount.isEmpty()) {
    p->setPen(money().negative);
    p->drawText(QRect(textRight, card.top(), card.right() - 14 - textRight, card.height()),
                Qt::AlignRight | Qt::AlignVCenter, amount);
  }
  QString title;
  // Without a known category the text stored on the expense is used, and a blank or absent one
  // becomes catOther. That blank test is also what makes the dereference in the last branch valid.
  if (cat) title = expCatPathLabel(s, *cat, parent);
  else title = e.category().value_or(QString()).trimmed().isEmpty() ? s[Txt::catOther] : e.category()->trimmed();
  QStringList marks;
  if (e.categoryId() && ctx_->personalIds.contains(*e.categoryId())) marks << QStringLiteral("outlined/person_outline");
  if (e.photoUrl() && !e.photoUrl()->isEmpty()) marks << QStringLiteral("outlined/photo_library");
  // Each mark takes 18 px, a 16 px icon and a 2 px gap. Two marks take 36 px from the title before
  // it is elided, so a long title cannot push them over the amount.
  const int marksW = int(marks.size()) * 18;
  p->setFont(walletFont(14.5, 600));
  p->setPen(cat ? t.ink : t.muted);
  const QRect titleRect(textLeft, card.top() + 12, textRight - textLeft - marksW, 22);
  const QString shownTitle = p->fontMetrics().elidedText(title, Qt::ElideRight, titleRect.width());
  p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
  // Measures the elided title, not the full one, so the marks sit right behind what is visible.
  int mx = textLeft + p->fontMetrics().horizontalAdvance(shownTitle) + 4;
  for (const QString& m : marks) {
    IconRegistry::paint(p, QRectF(mx, titleRect.top() + 3, 16, 16), m, 15, t.muted);
    mx += 18;
  }
  QString sub = expenseDayLabel(e.expenseDate(), ctx_->today);
  // Trimmed first, so a note of spaces adds no dangling separator.
  const QString note = e.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) sub += QStringLiteral(" \u00B7 ") + note;
  p->setFont(walletFont(12.5, 400));
  p->setPen(t.muted);
  const QRect subRect(textLeft, card.top() + 36, textRight - textLeft, 20);
  p->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(sub, Qt::ElideRight, subRect.width()));
  p->restore();
}

// ---- Total card -------------------------------------------------------------------------

ExpenseSummaryCard::ExpenseSummaryCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("expenseSummaryCard"));
  // The fixed vertical policy holds the card to the height sizeHint() gives.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ExpenseSummaryCard::setValues(const ExpenseTotals& totals, const QString& currency, bool showPersonal) {
  totals_ = totals;
  currency_ = currency;
  showPersonal_ = showPersonal;
  // The height depends on showsPersonalRow(), so the layout has to ask for the size again;
  // update() alone would repaint at the old height.
  updateGeometry();
  update();
}

// The 30 px difference makes room for the personal row, which ends 127 px down: 13 px of inset, an
// offset of 90 and a height of 24.
QSize ExpenseSummaryCard::sizeHint() const { return {360, showsPersonalRow() ? 142 : 112}; }

void ExpenseSummaryCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by one pixel so the outline is not cut off at the widget's edge.
  const QRect card = rect().adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(card, 18, 18);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  const QRect in = card.adjusted(18, 12, -18, -12);
  p.setFont(walletFont(14, 600));
  p.setPen(t.ink);
  const QString count = countText(s, totals_.count, Txt::nExpensesOne, Txt::nExpenses);
  p.setFont(walletFont(13, 500));
  // The count is measured before the heading, which gets the remainder: in 300 px, a count 82 px
  // wide takes 90 and leaves 210, where the heading is elided.
  const int countW = p.fontMetrics().horizontalAdvance(count) + 8;
  p.setPen(t.muted);
  p.drawText(QRect(in.right() - countW, in.top(), countW, 22), Qt::AlignRight | Qt::AlignVCenter, count);
  p.setFont(walletFont(14, 600));
  p.setPen(t.ink);
  p.drawText(QRect(in.left(), in.top(), in.width() - countW, 22), Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(s[Txt::exTotalExpenses], Qt::ElideRight, in.width() - countW));
  // The amount shrinks to fit the width.
  const QString amount = formatPaisa(totals_.paidPaisa, currency_);
  // Starts at 26 and drops by 1 until the amount fits, but not below 12, where the loop ends
  // whatever the width.
  qreal size = 26;
  QFont f = walletFont(size, 900);
  while (size > 12 && QFontMetrics(f).horizontalAdvance(amount) > in.width()) f = walletFont(size -= 1, 900);
  p.setFont(f);
  p.setPen(money().negative);
  p.drawText(QRect(in.left(), in.top() + 24, in.width(), 38), Qt::AlignLeft | Qt::AlignVCenter, amount);
  p.setFont(walletFont(12.5, 400));
  p.setPen(t.muted);
  p.drawText(QRect(in.left(), in.top() + 62, in.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, s[Txt::moneyLeftShop]);
  // Has to be the same test as in sizeHint(), or the row would fall outside the 112 px card.
  if (showsPersonalRow()) {
    const QRect row(in.left(), in.top() + 90, in.width(), 24);
    IconRegistry::paint(&p, QRectF(row.left(), row.top() + 3, 18, 18), QStringLiteral("outlined/person_outline"), 17,
                        t.muted);
    p.setPen(t.ink);
    p.setFont(walletFont(13, 500));
    p.drawText(row.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s[Txt::exPersonal]);
    p.setFont(walletFont(13, 700));
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, formatPaisa(totals_.personalPaisa, currency_));
  }
}

}  // namespace qirvane
