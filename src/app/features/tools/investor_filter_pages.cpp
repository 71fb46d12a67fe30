/*
 * Builds the two investor filter forms and runs them as sheets. Each body draws its whole form
 * from filter_ in rebuild(), throwing the previous shell away, so chips, tile marks and badges are
 * worked out afresh from the same state. A chip carries a change that names just the field it
 * sets, while dates come from a second sheet awaited in askInvestorDays. The two show functions
 * wrap a body in a builder, wait for the sheet to close and turn its result into yes or no.
 */
#include "features/tools/investor_filter_pages.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/people/people_filter_kit.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/filters/loan_filter_pages.h"

namespace qirvane {

namespace {
// Converts to local time before taking the day. At UTC+5, 5 Mar 20:30 UTC is 6 Mar 01:30, so the
// day is 6 Mar; without the conversion it would be one day early.
std::optional<QDate> dayOf(const std::optional<QDateTime>& t) {
  return t ? std::optional<QDate>(t->toLocalTime().date()) : std::nullopt;
}
// Gives the first moment of the day in local time, so dayOf on the result returns the same day.
std::optional<QDateTime> startOf(const std::optional<QDate>& d) {
  return d ? std::optional<QDateTime>(d->startOfDay()) : std::nullopt;
}

// Asks for a window; none when the sheet was closed, an empty pair when the dates were cleared.
QCoro::Task<std::optional<std::pair<std::optional<QDateTime>, std::optional<QDateTime>>>> askWindow(
    QWidget* context, QString hint, std::optional<QDateTime> from, std::optional<QDateTime> to) {
  const Strings& s = currentStrings();
  // The sheet works in whole days, so the stored moments go through dayOf first, and any time of
  // day in them is dropped.
  const auto a = pastFilterDays<FilterDateSheetArgs>(
      s[Txt::date] + QStringLiteral(" \u2014 ") + keyedText(s, "invChooseDates", "Choose dates"), hint, dayOf(from),
      dayOf(to));
  auto ask = showFilterDateSheet(context, a);
  const std::optional<FilterDateResult> r = co_await ask;
  // This empty outer optional means "leave the dates alone". Cleared dates take the return below
  // instead, as a pair that is present with both halves empty.
  if (!r) co_return std::nullopt;
  // Both ends are stored as the start of their day: for 1 Mar to 5 Mar, `to` is the first moment
  // of 5 Mar, not its end.
  co_return std::make_pair(startOf(r->from), startOf(r->to));
}

// A result without a value counts as no, the same as one that converts to false.
QCoro::Task<bool> showFilterSheet(QWidget* context, SheetBuilder build) {
  auto shown = showFilterForm(context, std::move(build));
  const NavResult r = co_await shown;
  co_return r.value && r.value->toBool();
}
}  // namespace

// Goes by local days, so two moments within one day give the same text.
QString investorDateSummary(const Strings& s, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  return filterDaySummary(s, dayOf(from), dayOf(to));
}

QString investorStatusLabel(const Strings& s, InvestorListStatus status) {
  switch (status) {
    case InvestorListStatus::all: return keyedText(s, "invAll", "All");
    case InvestorListStatus::owed: return keyedText(s, "invProfitToPay", "Profit to pay");
    case InvestorListStatus::hasMoney: return keyedText(s, "invStatusHasMoney", "Money in shop");
    case InvestorListStatus::settled: return keyedText(s, "invStatusSettled", "Nothing left");
  }
  // Reached only by a value outside the enum. With no default case in the switch, compilers can
  // warn when a new status lacks a label.
  return {};
}

// Serves both as the chip's text and as the badge of the "kind" tile, so the two read alike.
QString investorGroupLabel(const Strings& s, InvestorKindGroup group) {
  switch (group) {
    case InvestorKindGroup::all: return keyedText(s, "invAll", "All");
    case InvestorKindGroup::investment: return keyedText(s, "invCatInvestment", "Investment");
    case InvestorKindGroup::profit: return keyedText(s, "invCatProfit", "Profit");
    case InvestorKindGroup::moneyIn: return keyedText(s, "invPeriodMoneyIn", "Money in");
    case InvestorKindGroup::moneyOut: return keyedText(s, "invPeriodMoneyOut", "Money out");
  }
  return {};
}

// ---- one investor's ledger lines ------------------------------------------------------

// Asks for a window of days under the page's hint and sets it on the page while it
// stands.
template <typename Page>
QCoro::Task<> askInvestorDays(QPointer<Page> self, QString hint) {
  // The page is held by QPointer because it can be destroyed while the sheet is open, and this
  // coroutine may go on after it.
  if (!self) co_return;
  auto ask = askWindow(self, hint, self->filter().from, self->filter().to);
  const auto window = co_await ask;
  // Checked again after the wait: the page may have gone meanwhile, and a sheet closed without an
  // answer must leave the dates as they were.
  if (!self || !window) co_return;
  // Both ends go in one call, so an empty pair clears the whole window at once.
  self->setDays(window->first, window->second);
}

InvestorTxnFilterBody::InvestorTxnFilterBody(QString currency, InvestorTxnFilter filter,
                                             std::function<void(const InvestorTxnFilter&)> onChange,
                                             std::optional<QString> confirmLabel, QWidget* parent)
    : PeopleFilterPage(QStringLiteral("invTxnFilterPage"), std::move(filter), std::move(onChange), parent),
      confirmLabel_(std::move(confirmLabel)) {
  // Has to come before rebuild(), which reparents min_ and max_ straight away.
  addAmountFields(QStringLiteral("invFilter"), this, currency, QStringLiteral("invTxnTile_amount"));
  rebuild();
}

void InvestorTxnFilterBody::rebuild() {
  const Strings& s = currentStrings();
  // Qt deletes children with their parent, so the two amount edits are moved back to the page
  // before the old shell goes. They are made once, in the constructor, and used again by each
  // rebuild.
  for (QLineEdit* e : {min_, max_}) e->setParent(this);
  // deleteLater, not delete: the old shell lives on until the event loop runs, so a chip in it
  // whose tap led here can finish its handler. On the first build there is no shell yet.
  if (shell_) shell_->deleteLater();
  using C = InvestorTxnFilterChanges;
  FilterTileList tiles(QStringLiteral("invTxnTile_"), false);
  const auto tile = [&tiles](auto&&... a) { tiles.add(a...); };

  // Used twice, as the tile's subtitle and as the hint of the date sheet; the callback keeps a
  // copy, since it runs after this method has returned.
  const QString dateSub = keyedText(s, "invFilterDateSub", "Only the lines written in these days");
  addDateTile(tiles, s, QStringLiteral("invTxnDate"), investorDateSummary(s, filter_.from, filter_.to),
              keyedText(s, "invChooseDates", "Choose dates"), dateSub, [this, dateSub] {
                spawn(askInvestorDays(QPointer(this), dateSub), this, QStringLiteral("investor line filter dates"));
              }, keyedText(s, "invAnyWindow", "Any"));

  auto* kind = new ChipFlow(nullptr, 7);
  // The list sets the order of the chips, but their object names use the enum's number, so
  // renumbering the enum renames them.
  const QList<std::pair<InvestorKindGroup, QString>> groups{
      {InvestorKindGroup::all, {}},
      {InvestorKindGroup::investment, QStringLiteral("outlined/handshake")},
      {InvestorKindGroup::profit, QStringLiteral("round/trending_up")},
      {InvestorKindGroup::moneyIn, QStringLiteral("round/south_west")},
      {InvestorKindGroup::moneyOut, QStringLiteral("round/north_east")}};
  for (const auto& [g, icon] : groups)
    chip(kind, investorGroupLabel(s, g), filter_.group == g, C{.group = g},
         QStringLiteral("invTxnGroup_") + QString::number(int(g)), icon);
  // With "all" chosen the tile is unmarked and its badge empty; any other group marks it and shows
  // its label.
  tile(QStringLiteral("kind"), QStringLiteral("outlined/category"), keyedText(s, "invFilterKindTitle", "Kind of entry"),
       keyedText(s, "invFilterKindSub", "Investment, profit, or the money that really moved"),
       filter_.group != InvestorKindGroup::all,
       filter_.group != InvestorKindGroup::all ? investorGroupLabel(s, filter_.group) : QString(), kind);

  // One bound is enough to mark the tile; the other may stay open.
  tile(QStringLiteral("amount"), QStringLiteral("outlined/price_check"), keyedText(s, "invAmountBetween", "Amount between"),
       keyedText(s, "invFilterAmountSub", "Only lines between two amounts"),
       filter_.minPaisa.has_value() || filter_.maxPaisa.has_value(), amountBadge(), amountRow(s));

  // Sort orders are plain strings, spelled once in a chip's test, again in its change and again in
  // the tile's badge below. A new order needs all of them, or its chip does not light up or its
  // badge stays blank.
  auto* sort = new ChipFlow(nullptr, 7);
  chip(sort, keyedText(s, "invSortNewest", "Newest first"), filter_.sort == u"newest", C{.sort = QStringLiteral("newest")},
       QStringLiteral("invTxnSort_newest"));
  chip(sort, keyedText(s, "invSortOldest", "Oldest first"), filter_.sort == u"oldest", C{.sort = QStringLiteral("oldest")},
       QStringLiteral("invTxnSort_oldest"));
  chip(sort, keyedText(s, "invSortBiggest", "Biggest amount first"), filter_.sort == u"biggest", C{.sort = QStringLiteral("biggest")},
       QStringLiteral("invTxnSort_biggest"));
  // "newest" is the resting order and leaves the tile unmarked. A sort string unknown here would
  // mark the tile but give it an empty badge.
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), keyedText(s, "invSortTitle", "Sort"),
       keyedText(s, "invFilterSortSub", "Which line comes first"), filter_.sort != u"newest",
       filter_.sort == u"oldest"    ? keyedText(s, "invSortOldest", "Oldest first")
       : filter_.sort == u"biggest" ? keyedText(s, "invSortBiggest", "Biggest amount first")
                                    : QString(),
       sort);

  placeShell(s, tiles, confirmLabel_, QStringLiteral("invTxn"));
  // Must follow placeShell: before it, shell_ is still null on a first build, or the discarded
  // shell on a later one.
  if (!confirmLabel_) shell_->applyButton()->setText(keyedText(s, "invFilterDone", "Done"));
}

// ---- the investors list ---------------------------------------------------------------

InvestorListFilterBody::InvestorListFilterBody(InvestorListFilter filter,
                                               std::function<void(const InvestorListFilter&)> onChange,
                                               std::optional<QString> confirmLabel, QWidget* parent)
    : PeopleFilterPage(QStringLiteral("invListFilterPage"), std::move(filter), std::move(onChange), parent),
      confirmLabel_(std::move(confirmLabel)) {
  // This form has no amount edits, so its rebuild() has nothing to rescue from the old shell.
  rebuild();
}

void InvestorListFilterBody::rebuild() {
  const Strings& s = currentStrings();
  if (shell_) shell_->deleteLater();
  using C = InvestorListFilterChanges;
  FilterTileList tiles(QStringLiteral("invListTile_"), false);
  const auto tile = [&tiles](auto&&... a) { tiles.add(a...); };

  const QString dateSub = keyedText(s, "invListDateSub", "The figures then show only what moved in these days");
  addDateTile(tiles, s, QStringLiteral("invListDate"), investorDateSummary(s, filter_.from, filter_.to),
              keyedText(s, "invChooseDates", "Choose dates"), dateSub, [this, dateSub] {
                // The same helper as for the ledger lines; the type of QPointer(this) picks the
                // version for this page.
                spawn(askInvestorDays(QPointer(this), dateSub), this, QStringLiteral("investor list filter dates"));
              }, keyedText(s, "invAnyWindow", "Any"));

  // Tapping the chosen kind of partner again goes back to both.
  auto* type = new ChipFlow(nullptr, 7);
  // The outer optional says whether a change touches the field, the inner one what it becomes.
  // `none` is a present outer with an empty inner, meaning "set to both"; a bare std::nullopt
  // would leave the outer empty and say nothing about the field.
  const std::optional<std::optional<bool>> none(std::in_place, std::nullopt);
  const auto only = [](bool w) { return std::optional<std::optional<bool>>(std::in_place, w); };
  // Tests whether a value is present, not whether it is false: sleeping partners are stored as
  // false and must not light "All".
  chip(type, keyedText(s, "invAll", "All"), !filter_.workingOnly, C{.workingOnly = none}, QStringLiteral("invListType_all"));
  // An empty optional equals neither true nor false, so with no choice made both flags are off.
  const bool working = filter_.workingOnly == true, sleeping = filter_.workingOnly == false;
  // With shopkeepers chosen, `working` is true and the chip carries `none`, so a tap clears the
  // choice; otherwise it carries only(true).
  chip(type, s[Txt::shopkeeper], working, C{.workingOnly = working ? none : only(true)},
       QStringLiteral("invListType_working"), QStringLiteral("outlined/storefront"));
  const QString sleepingLabel = QStringLiteral("Sleeping partner");  // the same in every language
  chip(type, sleepingLabel, sleeping, C{.workingOnly = sleeping ? none : only(false)},
       QStringLiteral("invListType_sleeping"));
  // has_value() marks the tile for sleeping partners too, whose stored value is false.
  tile(QStringLiteral("type"), QStringLiteral("outlined/person_outline"), s[Txt::whatIsHe],
       keyedText(s, "invFilterTypeSub", "Partners who run the shop, or the ones who only put money in"),
       filter_.workingOnly.has_value(),
       working ? s[Txt::shopkeeper] : sleeping ? sleepingLabel : QString(), type);

  auto* status = new ChipFlow(nullptr, 7);
  // Chips follow the order of this list; a status added to the enum gets no chip until it is named
  // here as well.
  for (InvestorListStatus st : {InvestorListStatus::all, InvestorListStatus::owed, InvestorListStatus::hasMoney,
                                InvestorListStatus::settled})
    chip(status, investorStatusLabel(s, st), filter_.status == st, C{.status = st},
         QStringLiteral("invListStatus_") + QString::number(int(st)));
  tile(QStringLiteral("status"), QStringLiteral("outlined/filter_alt"), keyedText(s, "invFilterStatusTitle", "Show"),
       keyedText(s, "invFilterStatusSub", "Only the men you are looking for right now"),
       filter_.status != InvestorListStatus::all,
       filter_.status != InvestorListStatus::all ? investorStatusLabel(s, filter_.status) : QString(), status);

  auto* sort = new ChipFlow(nullptr, 7);
  // Kept in variables because the chip and the tile's badge below show the same words.
  const QString capital = keyedText(s, "invSortCapital", "Most investment");
  const QString due = keyedText(s, "invSortDue", "Most profit to pay");
  chip(sort, keyedText(s, "invSortName", "Name"), filter_.sort == u"name", C{.sort = QStringLiteral("name")},
       QStringLiteral("invListSort_name"));
  chip(sort, capital, filter_.sort == u"capital", C{.sort = QStringLiteral("capital")},
       QStringLiteral("invListSort_capital"));
  chip(sort, due, filter_.sort == u"due", C{.sort = QStringLiteral("due")}, QStringLiteral("invListSort_due"));
  chip(sort, keyedText(s, "invSortNewest", "Newest first"), filter_.sort == u"newest", C{.sort = QStringLiteral("newest")},
       QStringLiteral("invListSort_newest"));
  // The resting order here is "name", not "newest" as for the ledger lines, so "newest" marks this
  // tile and has a badge.
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), keyedText(s, "invSortTitle", "Sort"), keyedText(s, "invListSortSub", "Who comes first"),
       filter_.sort != u"name",
       filter_.sort == u"capital" ? capital
       : filter_.sort == u"due"   ? due
       : filter_.sort == u"newest" ? keyedText(s, "invSortNewest", "Newest first")
                                   : QString(),
       sort);

  placeShell(s, tiles, confirmLabel_, QStringLiteral("invList"));
  if (!confirmLabel_) shell_->applyButton()->setText(keyedText(s, "invFilterDone", "Done"));
}

QCoro::Task<bool> showInvestorTxnFilterPage(QWidget* context, QString currency, InvestorTxnFilter filter,
                                            std::function<void(const InvestorTxnFilter&)> onChange,
                                            std::optional<QString> confirmLabel) {
  // The builder holds copies of everything it needs and passes copies on, so it does not depend on
  // this function's own parameters and each call gives a separate body.
  SheetBuilder build = [currency, filter, onChange, confirmLabel]() -> QWidget* {
    return new InvestorTxnFilterBody(currency, filter, onChange, confirmLabel);
  };
  auto shown = showFilterSheet(context, std::move(build));
  const bool ok = co_await shown;
  // Without a confirm label the answer is no even when the sheet returned yes. A no therefore does
  // not mean that the filter is unchanged: onChange may already have been told of new settings.
  co_return ok && confirmLabel.has_value();
}

QCoro::Task<bool> showInvestorListFilterPage(QWidget* context, InvestorListFilter filter,
                                             std::function<void(const InvestorListFilter&)> onChange,
                                             std::optional<QString> confirmLabel) {
  SheetBuilder build = [filter, onChange, confirmLabel]() -> QWidget* {
    return new InvestorListFilterBody(filter, onChange, confirmLabel);
  };
  auto shown = showFilterSheet(context, std::move(build));
  const bool ok = co_await shown;
  // The same rule as for the ledger lines: ok = true with no label still answers false, and only
  // ok = true with a label answers true.
  co_return ok && confirmLabel.has_value();
}

}  // namespace qirvane
