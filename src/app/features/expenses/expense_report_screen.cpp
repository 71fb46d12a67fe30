/*
 * Shows the expense insights page: the period's total against the one before, a donut by category,
 * a six-month chart and lists by account and by payer. A new filter goes through setFilter, which
 * restarts the database watches in rewatch; each watch stores its result in a member and asks for
 * a redraw, and render builds the body anew from what the members hold by then. The category list
 * must arrive first, because the personal categories found in it are an input of the queries.
 * Sections whose data has not come yet are left out. The free functions at the top turn grouped
 * sums into slices and slices into routes.
 */
#include "features/expenses/expense_report_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "core/prefs/account_notifiers.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/expense_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/rounding.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/expenses/expense_filter_page.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/expenses/expenses_screen.h"
#include "features/common/home/home_charts.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::ExpenseCategory;

// Keeps the six largest groups as slices and adds up the others in one more. With eight groups the
// result has seven slices, the last holding the seventh and eighth. Colours are spread at the end,
// once the final order is known, because spreadDonutColors works by position.
QList<ExpenseReportSlice> expenseReportSlices(const Strings& s, const QHash<QString, qint64>& groups,
                                              const QHash<QString, ExpenseCategory>& categories, const QColor& muted) {
  QList<std::pair<QString, qint64>> entries;
  for (auto it = groups.cbegin(); it != groups.cend(); ++it) entries.append({it.key(), it.value()});
  // The tie-break by key gives one definite order for the same groups. expenseReportSliceLocation
  // sorts again in the same way to find out which groups were folded, so the two comparisons must
  // stay alike.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  QList<ExpenseReportSlice> out;
  qint64 rest = 0;
  for (int i = 0; i < entries.size(); ++i) {
    const auto& [key, paisa] = entries[i];
    if (i >= 6) {
      rest += paisa;
      continue;
    }
    const auto it = categories.constFind(key);
    // Spending without a category, or with one that is not in the list, has no key, and without a
    // key the slice leads nowhere when tapped. Its muted colour is marked as fixed, so spreading
    // does not turn it into a palette colour.
    if (key.isEmpty() || it == categories.constEnd()) {
      out.append({s[Txt::oldCategories], paisa, muted, QStringLiteral("outlined/receipt_long"), std::nullopt, true});
    } else {
      out.append({expCatLabel(s, *it), paisa, expCatColor(*it), expCatIconOf(it->icon()), key, false});
    }
  }
  // The collecting slice uses the same muted colour at 45 percent opacity, which sets it apart
  // from an old-categories slice. "__rest__" is a marker that expenseReportSliceLocation
  // recognises, not a category id.
  if (rest > 0) {
    QColor c = muted;
    c.setAlphaF(0.45f);
    out.append({s[Txt::catOther], rest, c, QStringLiteral("outlined/more_horiz"), QStringLiteral("__rest__"), true});
  }
  QList<QColor> colors;
  // Holds positions in out and not colours, so the indexes here must match the order of the list
  // passed along.
  QSet<int> fixed;
  for (int i = 0; i < out.size(); ++i) {
    colors << out[i].color;
    if (out[i].fixedColor) fixed.insert(i);
  }
  const QList<QColor> spread = spreadDonutColors(colors, fixed);
  for (int i = 0; i < out.size(); ++i) out[i].color = spread[i];
  return out;
}

// An empty result means that the slice cannot be opened. An ordinary slice leads to its own
// category. The collecting slice has to list its members, which are worked out again from groups;
// callers must therefore pass the same groups the slices were made from.
QString expenseReportSliceLocation(const ExpenseReportSlice& slice, const QHash<QString, qint64>& groups) {
  if (!slice.key) return {};
  if (*slice.key != u"__rest__") return QStringLiteral("/expenses?cat=") + *slice.key;
  QList<std::pair<QString, qint64>> entries;
  for (auto it = groups.cbegin(); it != groups.cend(); ++it) entries.append({it.key(), it.value()});
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  QUrlQuery q;
  // Starts at 6, the number of slices expenseReportSlices keeps. With eight groups whose last two
  // ids are c7 and c8 the query becomes cat=c7&cat=c8. The group without an id is skipped, as
  // there is nothing to filter by; if it was the only one folded, the query stays empty and so
  // does the result.
  for (int i = 6; i < entries.size(); ++i)
    if (!entries[i].first.isEmpty()) q.addQueryItem(QStringLiteral("cat"), entries[i].first);
  if (q.isEmpty()) return {};
  return QStringLiteral("/expenses?") + q.toString(QUrl::FullyEncoded);
}

// Starting on the current month and not on an empty filter gives the page both dates, without
// which expensePreviousPeriod has nothing to compare against.
ExpenseFilter expenseReportStartFilter(const QDate& today) {
  return expenseReportMonthFilter(ExpenseFilter{}, today);
}

// Replaces the period only; categories, wallet and the personal switch stay as chosen. Any day of
// the month will do: 15 February 2024 gives 1 to 29 February, since a month after the 1st is 1
// March and one day less is the 29th. The key "month" makes expensePreviousPeriod take the
// calendar month before and lets the chart mark the bar.
ExpenseFilter expenseReportMonthFilter(const ExpenseFilter& filter, const QDate& month) {
  ExpenseFilter f = filter.copyWith({.clearDates = true});
  const QDate first(month.year(), month.month(), 1);
  f.from = QDateTime(first, QTime(0, 0));
  f.to = QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0));
  f.periodKey = QStringLiteral("month");
  return f;
}

namespace {

// Paid spending per month key (year * 12 + month) from `start`, personal categories
// left out unless asked for.
QHash<int, qint64> readTrend(sqlite::Connection& c, const QString& businessId, const QDateTime& start,
                             const QDateTime& end, const QSet<QString>& personal, bool includePersonal) {
  struct Row {
    int key;
    QString category;
    qint64 paisa;
  };
  // The upper bound is exclusive, so the caller passes the first day of the month after the last
  // one. Months are cut in local time to match bounds made from local midnights. The key runs on
  // without a gap over the new year: December 2023 is 2023 * 12 + 12 = 24288 and January 2024 is
  // 24289. Spending without a status counts as paid.
  const auto rows = query::queryMapped<Row>(
      c,
      QStringLiteral("SELECT CAST(strftime('%Y', expense_date, 'unixepoch', 'localtime') AS INTEGER) * 12 + "
                     "CAST(strftime('%m', expense_date, 'unixepoch', 'localtime') AS INTEGER), "
                     "COALESCE(category_id, ''), SUM(amount_paisa) FROM expenses WHERE business_id = ? AND "
                     "deleted_at IS NULL AND (status IS NULL OR status = '' OR status = 'paid') AND "
                     "expense_date >= ? AND expense_date < ? GROUP BY 1, 2"),
      [](const sqlite::Statement& st) { return Row{int(st.i64(0)), st.text(1), st.i64(2)}; }, businessId,
      start.toSecsSinceEpoch(), end.toSecsSinceEpoch());
  // The query groups by category as well, so one month can return several rows. That lets personal
  // categories be dropped here, and the remaining sums of a month are added up under its key.
  QHash<int, qint64> out;
  for (const Row& r : rows)
    if (includePersonal || r.category.isEmpty() || !personal.contains(r.category)) out[r.key] += r.paisa;
  return out;
}


// A section: a card with a bold heading over its content.
QWidget* section(QWidget* parent, const QString& title, QWidget* content, const QString& name) {
  auto* card = new QWidget(parent);
  card->setObjectName(name);
  card->setAttribute(Qt::WA_StyledBackground, true);
  const SkyTokens& t = sky();
  // The rule is bound to the object name, so the labels and charts inside do not inherit the
  // border. The name must therefore be usable as a style sheet id.
  card->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:16px;}")
                          .arg(name, t.card.name(), t.line.name()));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 14, 16, 14);
  l->setSpacing(10);
  // The heading is created before the content is taken in, which makes it the first label among
  // the card's direct children. rebuildBody relies on that when it marks the section title.
  auto* head = new QLabel(title, card);
  head->setFont(walletFont(15, 700));
  l->addWidget(head);
  // The card becomes the owner, so content may come without a parent and is deleted together with
  // the card.
  content->setParent(card);
  l->addWidget(content);
  return card;
}

// Painted rows: an icon in a tinted square, a label (with a muted line under it), the
// amount in the money-out colour, the share or a bar.
struct ShareRow {
  QString label;
  qint64 paisa = 0;
  QString sub;
  QString icon;
  QColor color;
  QString trailing;  // e.g. "42%"; empty: a bar under the row
  // Left empty, the row does not react to a tap.
  std::function<void()> onTap;
  QString subTail;  // after the muted line and never cut (an account's "•••• 1234")
};

// Draws all rows in one widget without child widgets, so the row under the pointer is worked out
// from its height. Drawing, size and tapping all depend on rowHeight(). The rows are set once in
// the constructor; new figures need a new widget.
class ShareRows : public QWidget {
 public:
  ShareRows(QList<ShareRow> rows, QString currency, bool bars, QWidget* parent)
      : QWidget(parent), rows_(std::move(rows)), currency_(std::move(currency)), bars_(bars) {
    setMinimumHeight(rowHeight() * int(rows_.size()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The cursor belongs to the whole widget, so one row that can be tapped is enough to show the
    // hand over all of them.
    for (const auto& r : rows_)
      if (r.onTap) setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return {320, rowHeight() * int(rows_.size())}; }

 protected:
  int rowHeight() const { return bars_ ? 62 : 50; }
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    const QColor out = money().negative;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Starting from 1 keeps the division for the bars away from zero when every amount is 0.
    qint64 max = 1;
    for (const auto& r : rows_) max = std::max(max, r.paisa);
    for (int i = 0; i < rows_.size(); ++i) {
      const ShareRow& r = rows_[i];
      const QRect row(0, i * rowHeight(), width(), rowHeight());
      const QRect box(row.left(), row.top() + 6, 36, 36);
      QColor soft = r.color;
      soft.setAlphaF(0.16f);
      QPainterPath bp;
      bp.addRoundedRect(box, 10, 10);
      p.fillPath(bp, soft);
      IconRegistry::paint(&p, box, r.icon, 20, r.color);
      // The font is set before measuring, because the amount's width decides how much room the
      // label gets. In a widget 320 wide with a percent and an amount 80 wide, the amount starts
      // at 319 - 48 - 80 = 191. The label starts at 35 + 12 = 47 and may take 191 - 8 - 47 = 136
      // before it is cut.
      p.setFont(walletFont(14, 700));
      const QString amount = formatPaisa(r.paisa, currency_);
      const int aw = p.fontMetrics().horizontalAdvance(amount) + 4;
      const int tw = r.trailing.isEmpty() ? 0 : 48;
      const QRect amountRect(row.right() - tw - aw, box.top(), aw, 22);
      p.setPen(out);
      p.drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amount);
      if (!r.trailing.isEmpty()) {
        p.setFont(walletFont(13, 600));
        p.setPen(t.muted);
        p.drawText(QRect(row.right() - tw, box.top(), tw, 22), Qt::AlignRight | Qt::AlignVCenter, r.trailing);
      }
      const int left = box.right() + 12;
      const int lw = std::max(10, amountRect.left() - 8 - left);
      p.setFont(walletFont(14, 700));
      p.setPen(t.ink);
      p.drawText(QRect(left, box.top(), lw, 22), Qt::AlignLeft | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(r.label, Qt::ElideRight, lw));
      if (!r.sub.isEmpty() || !r.subTail.isEmpty()) {
        p.setFont(walletFont(12.5, 400));
        p.setPen(t.muted);
        // The tail keeps its whole width; the sub-heading gives way before it.
        const QString tail = r.sub.isEmpty() || r.subTail.isEmpty() ? r.subTail : QStringLiteral("  ") + r.subTail;
        const int tailW = tail.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(tail) + 1;
        const int subW = std::max(0, width() - left - tailW);
        const QString shown = p.fontMetrics().elidedText(r.sub, Qt::ElideRight, subW);
        // Measured on the cut text and not on the full one, so the tail follows right behind what
        // is really drawn.
        const int shownW = r.sub.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(shown);
        p.drawText(QRect(left, box.top() + 20, subW, 18), Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (!tail.isEmpty()) p.drawText(QRect(left + shownW, box.top() + 20, tailW, 18), Qt::AlignLeft | Qt::AlignVCenter, tail);
      }
      if (bars_) {
        // Bars are relative to the largest row, not to the sum: with 1200 as the largest, 300
        // fills a quarter of the track. The lower limit of 0.02 keeps a very small amount visible.
        const qreal frac = std::clamp(double(r.paisa) / double(max), 0.02, 1.0);
        const QRectF track(left, row.bottom() - 10, width() - left, 6);
        QPainterPath tp;
        tp.addRoundedRect(track, 3, 3);
        p.fillPath(tp, t.line);
        QPainterPath fp;
        fp.addRoundedRect(QRectF(track.left(), track.top(), track.width() * frac, track.height()), 3, 3);
        p.fillPath(fp, out);
      }
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Whole-number division finds the row: with bars a release at y = 130 gives 130 / 62 = 2, the
    // third row. The range check covers a widget that is taller than its rows.
    const int i = int(e->position().y()) / rowHeight();
    if (i >= 0 && i < rows_.size() && rows_[i].onTap) rows_[i].onTap();
  }

 private:
  QList<ShareRow> rows_;
  QString currency_;
  bool bars_;
};

}  // namespace

// The filter is set before any watch starts, so the first queries already cover the current month.
// Without an active business no watch is made and no figures appear. The first redraw is asked for
// at once and does not wait for data.
ExpenseReportScreen::ExpenseReportScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()),
      filter_(expenseReportStartFilter(Clock::current().now().toLocalTime().date())) {
  setObjectName(QStringLiteral("ExpenseReportScreen"));
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseReport"));
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  // The tune mark with a small badge counting the filters in use.
  filterButton_ = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  filterButton_->setObjectName(QStringLiteral("expenseReportFilter"));
  bar_->actions()->addWidget(filterButton_);
  body_ = new QWidget;
  body_->setMaximumWidth(860);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(16, 8, 16, 24);
  bodyLayout_->setSpacing(14);
  scroll_->setWidget(centredBody(scroll_, body_));
  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  if (biz_) {
    catWatch_ = container.read(expenseCategoryRepoProvider).watchCategories(*biz_);
    catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      // Both values have to be taken before categories_ is replaced. The queries depend on the set
      // of personal categories only, so a changed name or colour leads to a redraw and not to new
      // queries.
      const bool first = !categoriesLoaded_;
      const QSet<QString> before = personalCategoryIds(categories_);
      categories_ = cats;
      categoriesLoaded_ = true;
      if (first || before != personalCategoryIds(categories_)) rewatch();
      scheduleRender();
    });
    membersWatch_ = Phase4Queries(container.read(dbProvider)).watchEmployees(*biz_);
    membersWatch_->listen(this, [this](const QList<db::BusinessMember>& m) {
      members_ = m;
      scheduleRender();
    });
  }
  scheduleRender();
}

ExpenseReportScreen::~ExpenseReportScreen() = default;

// The page shows totals as well as the report, so it asks for the right to the total card on top
// of the other two, and for the expenses switch to be on.
bool ExpenseReportScreen::allowed() const {
  return expensesOn(container_) && expensePerm(container_, "view_expenses") &&
         expensePerm(container_, "expense_reports") && expensePerm(container_, "view_expense_total_card");
}

// Chips, filter page and chart taps all end here. An equal filter is ignored, since going on would
// clear the figures and start the queries again for the same result.
void ExpenseReportScreen::setFilter(const ExpenseFilter& filter) {
  if (filter == filter_) return;
  filter_ = filter.normalized();
  rewatch();
  scheduleRender();
}

void ExpenseReportScreen::tapMonth(const QDate& month) { setFilter(expenseReportMonthFilter(filter_, month)); }

// Replaces the watches that depend on the filter or on the personal categories. Until the
// categories are loaded it does nothing; the first category list calls it again, so a filter set
// earlier is not lost.
void ExpenseReportScreen::rewatch() {
  if (!container_ || !biz_ || !categoriesLoaded_) return;
  AppDb& db = container_->read(dbProvider);
  const QString biz = *biz_;
  const QSet<QString> personal = personalCategoryIds(categories_);
  // The old figures are cleared at once, so the new filter is not shown beside the sums of the old
  // one. trend_ is kept, which lets the chart stay in place until its new points arrive.
  totals_.reset();
  prevTotals_.reset();
  totalsWatch_ = db.watchInBackground<ExpenseTotals>(ExpenseRepo::expenseTotalsQuery(biz, filter_, personal, {}, {}));
  totalsWatch_->listen(this, [this](const ExpenseTotals& t) {
    totals_ = t;
    scheduleRender();
  });
  // Dropped first because the branch below may not make a new one. A filter without both dates has
  // no period before it, and the old watch would go on filling prevTotals_.
  prevWatch_.reset();
  // For March 2024 with the key "month" this is February 2024; for 10 to 14 March picked by hand
  // it is 5 to 9 March, the same five days' length.
  if (const auto prev = expensePreviousPeriod(filter_)) {
    prevWatch_ = db.watchInBackground<ExpenseTotals>(ExpenseRepo::expenseTotalsQuery(biz, *prev, personal, {}, {}));
    prevWatch_->listen(this, [this](const ExpenseTotals& t) {
      prevTotals_ = t;
      scheduleRender();
    });
  }
  ExpenseRepo& repo = container_->read(expenseRepoProvider);
  // into points to a member of this screen, so the listener may keep it after the lambda has
  // returned; a pointer to a local would dangle. Clearing it hides the section until the new sums
  // arrive.
  const auto group = [&](const QString& by, std::optional<QHash<QString, qint64>>* into) {
    into->reset();
    auto w = repo.watchExpenseGroupTotals(biz, filter_, by, personal);
    w->listen(this, [this, into](const QHash<QString, qint64>& m) {
      *into = m;
      scheduleRender();
    });
    return w;
  };
  catGroups_ = group(QStringLiteral("category"), &byCategory_);
  walletGroups_ = group(QStringLiteral("wallet"), &byWallet_);
  payerGroups_ = group(QStringLiteral("paid_by"), &byPayer_);
  // The six months: one grouped read off the UI thread.
  const QDate today = Clock::current().now().toLocalTime().date();
  // The chart covers the six months up to today whatever period is filtered; of the filter only
  // the personal switch matters. In March 2024 the read runs from 1 October 2023 up to, but not
  // including, 1 April 2024.
  const QList<QDate> months = expenseTrendMonths(today);
  const QDateTime start(months.first(), QTime(0, 0));
  const QDateTime end(months.last().addMonths(1), QTime(0, 0));
  const bool incl = filter_.includePersonal;
  // All inputs are captured as copies, since the read runs away from the UI thread while filter_
  // and categories_ can change here.
  trendWatch_ = db.watchInBackground<QHash<int, qint64>>([biz, start, end, personal, incl](sqlite::Connection& c) {
    return readTrend(c, biz, start, end, personal, incl);
  });
  // today is captured with the request, so the points are laid out for the same six months that
  // were read, even if the date changes in between.
  trendWatch_->listen(this, [this, today](const QHash<int, qint64>& byMonth) {
    trend_ = expenseTrendPoints(today, byMonth);
    scheduleRender();
  });
}

// Reads the titles back from the widgets in their order on the page. Only labels that rebuildBody
// marked with the property count, so the comparison line is left out.
QStringList ExpenseReportScreen::sectionTitles() const {
  QStringList out;
  for (int i = 0; i < bodyLayout_->count(); ++i)
    if (QWidget* w = bodyLayout_->itemAt(i)->widget())
      for (QLabel* l : w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->property("sectionTitle").toBool()) out << l->text();
  return out;
}

void ExpenseReportScreen::openFilters() {
  if (!container_ || !biz_) return;
  const bool personal = expensePerm(container_, "view_personal_expenses");
  ExpenseFilterInputs in;
  in.categories = pickableCategories(categories_, personal);
  in.currency = walletCurrencyOf(container_->read(dbProvider), biz_);
  in.currentUserId = currentUserId();
  if (!members_.isEmpty()) in.members = members_;
  in.membersWatch = membersWatch_;
  in.filter = filter_;
  // The filter page may still call back after this screen is gone; the guarded pointer turns such
  // a call into nothing.
  QPointer<ExpenseReportScreen> self(this);
  in.onChange = [self](const ExpenseFilter& f) {
    if (self) self->setFilter(f);
  };
  in.maySeePersonal = personal;
  const auto usage = container_->read(expenseCategoryRepoProvider)
                         .categoryUsage(*biz_, personal, QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
  for (auto it = usage.cbegin(); it != usage.cend(); ++it) in.usedCategoryIds.insert(it.key());
  // Archived wallets are not offered as a choice, and wallets that are not loaded yet count as an
  // empty list.
  for (const auto& w : container_->read(walletsProvider).value().valueOr({}))
    if (!w.isArchived()) in.wallets << w;
  openExpenseFilterPage(this, in);
}

// Colours and texts are applied again on each run, so a changed theme or language shows without a
// new screen. Without the rights it stops before rebuildBody, with the scroll area and the filter
// button hidden.
void ExpenseReportScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bar_->setTitle(s[Txt::expenseInsights]);
  const bool ok = allowed();
  setExpenseLocked(message_, !ok);
  message_->setText(s[Txt::noAccessToThis]);
  message_->setVisible(!ok);
  scroll_->setVisible(ok);
  filterButton_->setVisible(ok);
  if (!ok) return;
  filterButton_->setToolTip(s[Txt::expFilters]);
  // The cast holds because the constructor makes filterButton_ as a WalletFilterButton; another
  // button type there would break it.
  static_cast<WalletFilterButton*>(filterButton_)->setCount(filter_.activeCount());
  rebuildBody();
}

void ExpenseReportScreen::rebuildBody() {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  // The bars stay to move to the new figures; the rest of the old body goes at once:
  // hidden now, deleted later.
  if (trendChart_) trendChart_->setParent(nullptr);
  // The chart was detached just before, otherwise it would be deleted with its old card. takeAt
  // hands over the layout item but not its widget, so both are disposed of here. Hiding is needed
  // because deleteLater leaves the widget in body_ until the event loop runs.
  while (QLayoutItem* it = bodyLayout_->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete it;
  }
  const QString currency = walletCurrencyOf(container_->read(dbProvider), biz_);
  QHash<QString, ExpenseCategory> byId;
  for (const auto& c : categories_) byId.insert(c.id(), c);
  QPointer<ExpenseReportScreen> self(this);

  // The active criteria's chips; each clears its own.
  if (filter_.active()) {
    auto* chips = new QWidget(body_);
    chips->setObjectName(QStringLiteral("expenseReportChips"));
    auto* cl = new QHBoxLayout(chips);
    cl->setContentsMargins(0, 0, 0, 0);
    int n = 0;
    // clear is a change and not a finished filter: it is applied to filter_ as it stands at the
    // moment of the click. Each chip thus removes one criterion and leaves the others.
    const auto chip = [&](const QString& label, ExpenseFilter::Changes clear) {
      auto* b = new QPushButton(label + QStringLiteral("  \u00D7"), chips);
      b->setProperty("qirvaneButton", QStringLiteral("outlined"));
      connect(b, &QPushButton::clicked, this, [self, clear] {
        if (self) self->setFilter(self->filter_.copyWith(clear));
      });
      cl->addWidget(b);
      ++n;
    };
    if (filter_.from || filter_.to)
      chip((filter_.from ? formatDateShort(*filter_.from) : QString()) + QStringLiteral(" \u2013 ") +
               (filter_.to ? formatDateShort(*filter_.to) : QString()),
           {.clearDates = true});
    if (!filter_.categoryIds.isEmpty()) {
      // The summary can come back empty; the chip then shows the general word for category so it
      // still has a text.
      const QString label = expenseCategorySummary(s, filter_.categoryIds, byId);
      chip(label.isEmpty() ? s[Txt::category] : label, {.clearCategories = true});
    }
    if (filter_.walletId) chip(s[Txt::paidFrom], {.clearWallet = true});
    if (filter_.includePersonal) chip(s[Txt::countPersonalInTotal], {.includePersonal = false});
    // With a single criterion its own chip does the same job, so the button for all of them
    // appears from two on.
    if (n >= 2) {
      auto* b = new QPushButton(s[Txt::clear], chips);
      b->setObjectName(QStringLiteral("expenseReportClear"));
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      // Clears the dates too, so this leads to all spending and not back to the current month, and
      // the comparison with an earlier period disappears.
      connect(b, &QPushButton::clicked, this, [self] {
        if (self) self->setFilter(ExpenseFilter{});
      });
      cl->addWidget(b);
    }
    cl->addStretch(1);
    bodyLayout_->addWidget(chips);
  }
  if (!biz_) {
    bodyLayout_->addStretch(1);
    return;
  }

  // The summary card and the comparison under it.
  compareText_.clear();
  if (totals_) {
    auto* card = new ExpenseSummaryCard(body_);
    card->setValues(*totals_, currency, expensePerm(container_, "view_personal_expenses"));
    bodyLayout_->addWidget(card);
    if (prevTotals_) {
      // There is no percent when the earlier period is 0, and the line is then left out. From 2000
      // to 2500 the change is 500 / 2000, so 25 is shown with a rising arrow. The arrow carries
      // the direction, which is why the number is printed without its sign.
      if (const auto pct = expenseChangePercent(prevTotals_->paidPaisa, totals_->paidPaisa)) {
        const bool up = totals_->paidPaisa - prevTotals_->paidPaisa > 0;
        compareText_ = QString::number(std::abs(*pct)) + QStringLiteral("% \u00B7 ") + s[Txt::vsLastPeriod];
        auto* row = new QLabel(body_);
        row->setObjectName(QStringLiteral("expenseReportCompare"));
        row->setTextFormat(Qt::RichText);
        // More spending takes the negative colour and less the positive one. The translated text
        // is escaped because the label shows rich text, and it goes in with the last arg call so
        // that a percent sign in it cannot be taken for a placeholder.
        row->setText(QStringLiteral("<span style='color:%1;font-weight:700'>%2 %3%</span> "
                                    "<span style='color:%4'>\u00B7 %5</span>")
                         .arg((up ? m.negative : m.positive).name(), up ? QStringLiteral("\u2197") : QStringLiteral("\u2199"))
                         .arg(std::abs(*pct))
                         .arg(t.muted.name(), s[Txt::vsLastPeriod].toHtmlEscaped()));
        bodyLayout_->addWidget(row);
      }
    }
  }
  const auto addSection = [&](const QString& title, QWidget* content, const QString& name) {
    QWidget* card = section(body_, title, content, name);
    // The first direct label is the heading that section() made; stopping there keeps a label
    // among the content from being marked as a title.
    for (QLabel* l : card->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      l->setProperty("sectionTitle", true);
      break;
    }
    bodyLayout_->addWidget(card);
  };

  // By category.
  slices_.clear();
  if (byCategory_ && !byCategory_->isEmpty()) {
    slices_ = expenseReportSlices(s, *byCategory_, byId, t.muted);
    // The total of all groups serves as the centre figure and as the base of the percents. Each
    // percent is rounded by itself, so they need not add up to 100: three equal groups show 33%
    // each.
    qint64 total = 0;
    for (auto it = byCategory_->cbegin(); it != byCategory_->cend(); ++it) total += it.value();
    auto* box = new QWidget;
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    StatusDonut::Look look;
    look.size = 196;
    look.hole = 60;
    look.ring = 28;
    look.centerFont = 20;
    // The rows below name each slice with its colour, amount and share, so the donut needs no
    // legend of its own.
    look.legend = false;
    auto* donut = new StatusDonut(look, box);
    QList<DonutSection> sections;
    for (const auto& sl : slices_) sections.append({sl.label, sl.paisa, sl.color});
    donut->setData(sections, QString(), formatPaisa(total, currency));
    bl->addWidget(donut, 0, Qt::AlignHCenter);
    QList<ShareRow> rows;
    const QHash<QString, qint64> groups = *byCategory_;
    for (const auto& sl : slices_) {
      ShareRow r{sl.label, sl.paisa, QString(), sl.icon, sl.color,
                 QString::number(expensePercentOf(sl.paisa, total)) + QLatin1Char('%'), {}};
      const QString where = expenseReportSliceLocation(sl, groups);
      if (!where.isEmpty()) r.onTap = [where] { AppRouter::instance().pushLocation(where); };
      rows << r;
    }
    bl->addWidget(new ShareRows(rows, currency, false, box));
    addSection(s[Txt::byCategory], box, QStringLiteral("expenseReportByCategory"));
  }

  // Last 6 months.
  if (!trend_.isEmpty()) {
    QList<MonthBar> bars;
    for (const auto& p : trend_) bars.append({p.label, p.month, p.paisa});
    MonthBars* chart = trendChart_;
    // A chart that is already there only gets new bars, which lets them move from the old figures
    // to the new. The tap is connected once, on creation; connecting on each redraw would make one
    // tap fire several times.
    if (chart) {
      chart->setBars(bars);
    } else {
      chart = new MonthBars(bars);
      chart->setObjectName(QStringLiteral("expenseReportTrend"));
      connect(chart, &MonthBars::tapped, this, [self](const QDate& month) {
        if (self) self->tapMonth(month);
      });
      trendChart_ = chart;
    }
    chart->setColor(m.negative);
    chart->setValueLabel([currency](qint64 paisa) { return formatPaisa(paisa, currency); });
    // A bar is marked only when a whole month is chosen. The start of such a filter is the 1st,
    // the same day that the points carry as their month, so the two can be matched.
    chart->setSelected(filter_.periodKey == u"month" && filter_.from ? std::optional<QDate>(filter_.from->date())
                                                                      : std::nullopt);
    addSection(s[Txt::last6Months], chart, QStringLiteral("expenseReportLast6"));
    // Detaching the chart with setParent hid it, and a new parent does not bring it back into
    // view, so it has to be shown explicitly.
    chart->show();
  } else if (trendChart_) {
    trendChart_->deleteLater();
  }

  // By account.
  if (byWallet_ && !byWallet_->isEmpty()) {
    const QList<db::Wallet> wallets = container_->read(walletsProvider).value().valueOr({});
    const bool openWallets = walletScreenAllowed(*container_);
    QList<std::pair<QString, qint64>> entries;
    for (auto it = byWallet_->cbegin(); it != byWallet_->cend(); ++it) entries.append({it.key(), it.value()});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<ShareRow> rows;
    for (const auto& [key, paisa] : entries) {
      // Starts with a dash, which stays when the key belongs to no wallet in the list, so the
      // amount is still shown and the rows keep their full sum.
      ShareRow r{QStringLiteral("\u2014"), paisa, QString(), QStringLiteral("outlined/account_balance_wallet"),
                 t.brand, QString(), {}};
      for (const auto& w : wallets) {
        if (w.id() != key) continue;
        // The cash wallet and the drawer get translated names in place of their stored ones. For
        // the same two the account digits below are left out.
        r.label = w.isCashDefault() ? s[Txt::cashInHand] : isDrawerWallet(w) ? s[Txt::cashInDrawer] : w.name();
        r.sub = walletSubHead(s, w).value_or(QString());
        const QString last4 = w.accountNoLast4().value_or(QString()).trimmed();
        if (!w.isCashDefault() && !isDrawerWallet(w) && !last4.isEmpty())
          r.subTail = QStringLiteral("\u2022\u2022\u2022\u2022 ") + last4;
        r.icon = walletIconPath(w);
        // The row opens the wallet only for those who may see that screen. The id is captured by
        // value, since the loop variable is gone when the tap comes.
        if (openWallets) r.onTap = [id = w.id()] { AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id); };
      }
      rows << r;
    }
    addSection(s[Txt::byAccount], new ShareRows(rows, currency, true, nullptr), QStringLiteral("expenseReportByAccount"));
  }

  // Who paid, only with more than one payer.
  if (byPayer_ && byPayer_->size() > 1) {
    QList<std::pair<QString, qint64>> entries;
    for (auto it = byPayer_->cbegin(); it != byPayer_->cend(); ++it) entries.append({it.key(), it.value()});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    const auto me = currentUserId();
    QList<ShareRow> rows;
    for (const auto& [key, paisa] : entries) {
      QString label = QStringLiteral("\u2014");
      // The current user is tested first and shown as "me" even when the member list has not
      // arrived. Others need an entry in members_ with a name, or the dash remains; a later member
      // list asks for another redraw and fills them in.
      if (me && key == *me) label = s[Txt::me];
      else
        for (const auto& mb : members_)
          if (mb.userId() == key) label = walletEmployeeName(mb.permissionsJson()).value_or(label);
      rows << ShareRow{label, paisa, QString(), QStringLiteral("outlined/person_outline"), t.brand, QString(), {}};
    }
    addSection(s[Txt::whoPaid], new ShareRows(rows, currency, true, nullptr), QStringLiteral("expenseReportWhoPaid"));
  }
  bodyLayout_->addStretch(1);
}

// The name given here is the key under which the screen is registered; the new screen belongs to
// the parent passed in.
void registerExpenseReportScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseReportScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseReportScreen(c, parent);
                 });
}

}  // namespace qirvane
