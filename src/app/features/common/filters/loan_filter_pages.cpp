/*
 * Builds the two loan filter forms, one for the loan board and one for a single person's entries,
 * and opens them as sheets. A show function wraps the form in a builder and waits for the sheet to
 * finish; the form's constructor calls rebuild(), which lays out tiles of chips from filter_. A
 * chip carries the change its tap stands for and is registered through the base page, which is
 * also given the filter and the onChange callback. Dates take a longer way: their tile starts a
 * coroutine that opens a second sheet and hands the chosen days to setDays().
 */
#include "features/common/filters/loan_filter_pages.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/people/people_filter_kit.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/wallet_controls.h"

namespace qirvane {

// The switch has no default, so a compiler that checks enum switches can point at a value added
// later without a label. A value outside the listed ones falls through to an empty string.
QString loanWhoLabel(const Strings& s, LoanWho who) {
  switch (who) {
    case LoanWho::all: return s[Txt::pAll];
    case LoanWho::willGet: return loanText(s, "loanChipGet", "I will get");
    case LoanWho::willGive: return loanText(s, "loanChipGive", "I will give");
    case LoanWho::overdue: return loanText(s, "loanChipOverdue", "Late");
    case LoanWho::dead: return loanText(s, "loanChipDead", "Dead");
    case LoanWho::closed: return loanText(s, "loanChipClosed", "Closed");
  }
  return {};
}

// ---- the board's page ------------------------------------------------------------------

namespace {
// Asks for past days under the page's hint and sets them on the page while it stands.
template <typename Page>
QCoro::Task<> askLoanDays(QPointer<Page> self, QString hint) {
  // The page is held by a QPointer because it can be destroyed while the date sheet is open. The
  // hint is taken by value so that it lives in the coroutine's frame across the wait.
  if (!self) co_return;
  const Strings& s = currentStrings();
  const auto a = pastFilterDays<FilterDateSheetArgs>(s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates],
                                                     hint, self->filter().from, self->filter().to);
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  // Checked again after the wait, since the page may have gone meanwhile. Without a result the
  // filter keeps the days it had.
  if (!self || !r) co_return;
  self->setDays(r->from, r->to);
}
}  // namespace

LoanFilterBody::LoanFilterBody(QString currency, LoanFilter filter, bool anyClosed,
                               std::function<void(const LoanFilter&)> onChange, QWidget* parent)
    : PeopleFilterPage(QStringLiteral("loanFilterPage"), std::move(filter), std::move(onChange), parent),
      anyClosed_(anyClosed) {
  // The amount fields must exist before rebuild() runs, because it uses min_ and max_ without a
  // null check. They are made once here and carried from one rebuilt page to the next.
  addAmountFields(QStringLiteral("loanFilter"), nullptr, currency, QStringLiteral("loanTile_amount"));
  rebuild();
}

void LoanFilterBody::rebuild() {
  const Strings& s = currentStrings();
  // Keep the amount fields: take them out of the old page first.
  for (QLineEdit* e : {min_, max_}) e->setParent(nullptr);
  // A deleted widget takes its children with it, which is why the fields had to leave first.
  // deleteLater() keeps the old shell alive until control is back in the event loop, so a chip in
  // it whose click is still being handled stays valid. On the first run there is no shell yet.
  if (shell_) shell_->deleteLater();
  using C = LoanFilter::Changes;
  FilterTileList tiles(QStringLiteral("loanTile_"), true);
  const auto tile = [&tiles](auto&&... a) { tiles.add(a...); };

  auto* who = new ChipFlow(nullptr, 7);
  QList<std::pair<LoanWho, QString>> whoChips{{LoanWho::all, {}},
                                              {LoanWho::willGet, QStringLiteral("round/south_west")},
                                              {LoanWho::willGive, QStringLiteral("round/north_east")},
                                              {LoanWho::overdue, QStringLiteral("outlined/schedule")},
                                              {LoanWho::dead, QStringLiteral("outlined/heart_broken")}};
  // The closed chip is also shown when closed is the current choice, even if anyClosed_ is false.
  // Otherwise the active choice would have no chip to show it or to tap it off.
  if (anyClosed_ || filter_.who == LoanWho::closed) whoChips.append({LoanWho::closed, QStringLiteral("outlined/check_circle")});
  for (const auto& [w, icon] : whoChips) {
    // With overdue chosen, for example, the overdue chip carries all while the willGet chip
    // carries willGet. The chip for all carries all in both cases.
    const bool selected = filter_.who == w;
    // Tapping the chosen chip goes back to everybody.
    chip(who, loanWhoLabel(s, w), selected, C{.who = selected ? LoanWho::all : w},
         QStringLiteral("loanWho_") + (w == LoanWho::all ? QStringLiteral("all") : loanWhoText(w)), icon);
  }
  tile(QStringLiteral("who"), QStringLiteral("outlined/person_outline"), loanText(s, "loanWhoTitle", "Who to show"),
       loanText(s, "loanWhoSub", "One side only, the late ones, or the closed ones."), filter_.who != LoanWho::all,
       loanWhoLabel(s, filter_.who), who);

  auto* settled = new ChipFlow(nullptr, 7);
  const QString hide = loanText(s, "loanHideSettled", "Hide settled");
  // The chip carries the opposite of the present state, so one chip both sets and clears the flag.
  // It needs the rebuild after a change to carry the right value next time.
  chip(settled, hide, filter_.hideSettled, C{.hideSettled = !filter_.hideSettled}, QStringLiteral("loanHideSettledChip"),
       QStringLiteral("outlined/visibility_off"));
  tile(QStringLiteral("settled"), QStringLiteral("outlined/visibility_off"), hide,
       loanText(s, "loanHideSettledSub", "Leave out everybody who is square with you."), filter_.hideSettled, QString(),
       settled);

  // The same sentence serves as the tile's subtitle and as the hint in the date sheet, so the
  // lambda takes its own copy.
  const QString dateSub = loanText(s, "loanFilterDateSub", "When money last moved with him.");
  addDateTile(tiles, s, QStringLiteral("loanDate"), filterDaySummary(s, filter_.from, filter_.to), s[Txt::chooseDates],
              dateSub, [this, dateSub] { spawn(askLoanDays(QPointer(this), dateSub), this, QStringLiteral("loan filter dates")); });

  // One bound is enough to mark the tile as in use. The row is filled with the fields that were
  // detached at the top of this method.
  tile(QStringLiteral("amount"), QStringLiteral("outlined/price_check"), s[Txt::amountBetween],
       loanText(s, "loanFilterAmountSub", "How big his balance is, either way."), filter_.minPaisa || filter_.maxPaisa,
       amountBadge(), amountRow(s));

  auto* sort = new ChipFlow(nullptr, 7);
  const QString big = loanText(s, "loanSortAmount", "Biggest first");
  chip(sort, big, filter_.sort == u"amount", C{.sort = QStringLiteral("amount")}, QStringLiteral("loanSort_amount"));
  chip(sort, s[Txt::nameAToZDash], filter_.sort == u"name", C{.sort = QStringLiteral("name")}, QStringLiteral("loanSort_name"));
  chip(sort, s[Txt::recentlyActive], filter_.sort == u"recent", C{.sort = QStringLiteral("recent")},
       QStringLiteral("loanSort_recent"));
  // "amount" is the resting order on the board: with it the tile is not marked and its badge stays
  // empty. The line filter further down rests on "recent" instead, so the two conditions must not
  // be copied across.
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst],
       filter_.sort != u"amount",
       filter_.sort == u"name" ? s[Txt::nameAToZDash] : filter_.sort == u"recent" ? s[Txt::recentlyActive] : QString(), sort);

  placeShell(s, tiles, std::nullopt, QStringLiteral("loan"));
}

// ---- one person's line page ------------------------------------------------------------

LoanEntryFilterBody::LoanEntryFilterBody(LoanEntryFilter filter, std::function<void(const LoanEntryFilter&)> onChange,
                                         QWidget* parent)
    : PeopleFilterPage(QStringLiteral("loanEntryFilterPage"), std::move(filter), std::move(onChange), parent) {
  rebuild();
}

// Works like the board's rebuild, but this page has no amount fields to rescue, so the old shell
// can be dropped straight away.
void LoanEntryFilterBody::rebuild() {
  const Strings& s = currentStrings();
  if (shell_) shell_->deleteLater();
  using C = LoanEntryFilter::Changes;
  FilterTileList tiles(QStringLiteral("loanEntryTile_"), true);
  const auto tile = [&tiles](auto&&... a) { tiles.add(a...); };

  auto* side = new ChipFlow(nullptr, 7);
  // No side means both ways. Going back to that has its own flag, clearSide, while .side is used
  // only to carry a chosen value.
  chip(side, s[Txt::pAll], !filter_.side, C{.clearSide = true}, QStringLiteral("loanSide_all"));
  for (const auto& [value, label, icon] :
       {std::tuple{QStringLiteral("gave"), s[Txt::gave], QStringLiteral("round/north_east")},
        std::tuple{QStringLiteral("received"), s[Txt::received], QStringLiteral("round/south_west")}}) {
    // With "gave" chosen, tapping it again clears the side, while tapping "received" switches over
    // directly.
    const bool on = filter_.side == value;
    chip(side, label, on, on ? C{.clearSide = true} : C{.side = value}, QStringLiteral("loanSide_") + value, icon);
  }
  tile(QStringLiteral("side"), QStringLiteral("round/north_east"), loanText(s, "loanWhichWay", "Which way"),
       loanText(s, "loanWhichWaySub", "Money you gave, or money you got."), filter_.side.has_value(),
       filter_.side == u"gave" ? s[Txt::gave] : filter_.side == u"received" ? s[Txt::received] : QString(), side);

  const QString dateSub = loanText(s, "loanEntryDateSub", "Only the days you choose.");
  // Shares askLoanDays() with the board; that template needs only filter() with from and to, and
  // setDays(), from the page.
  addDateTile(tiles, s, QStringLiteral("loanEntryDate"), filterDaySummary(s, filter_.from, filter_.to),
              s[Txt::chooseDates], dateSub, [this, dateSub] {
                spawn(askLoanDays(QPointer(this), dateSub), this, QStringLiteral("loan line filter dates"));
              });

  auto* photo = new ChipFlow(nullptr, 7);
  const QString withPhoto = loanText(s, "loanFilterPhoto", "With photo");
  chip(photo, withPhoto, filter_.withPhoto, C{.withPhoto = !filter_.withPhoto}, QStringLiteral("loanWithPhotoChip"),
       QStringLiteral("outlined/attach_file"));
  tile(QStringLiteral("photo"), QStringLiteral("outlined/photo_library"), withPhoto,
       loanText(s, "loanFilterPhotoSub", "Only the entries with a photo of the paper."), filter_.withPhoto, QString(), photo);

  auto* sort = new ChipFlow(nullptr, 7);
  const QString oldest = loanText(s, "loanSortOldest", "Oldest first");
  const QString big = loanText(s, "loanSortAmount", "Biggest first");
  chip(sort, s[Txt::recentlyActive], filter_.sort == u"recent", C{.sort = QStringLiteral("recent")},
       QStringLiteral("loanEntrySort_recent"));
  chip(sort, oldest, filter_.sort == u"oldest", C{.sort = QStringLiteral("oldest")}, QStringLiteral("loanEntrySort_oldest"));
  chip(sort, big, filter_.sort == u"amount", C{.sort = QStringLiteral("amount")}, QStringLiteral("loanEntrySort_amount"));
  // Marked only when the order differs from "recent", and the badge names just the two other
  // orders.
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst],
       filter_.sort != u"recent", filter_.sort == u"oldest" ? oldest : filter_.sort == u"amount" ? big : QString(), sort);

  placeShell(s, tiles, std::nullopt, QStringLiteral("loanEntry"));
}

QCoro::Task<> showLoanFilterPage(QWidget* context, QString currency, LoanFilter filter, bool anyClosed,
                                 std::function<void(const LoanFilter&)> onChange) {
  // The builder captures copies, so it does not depend on this function's parameters. The body is
  // made without a parent, so whoever runs the builder has to take ownership of it.
  SheetBuilder build = [currency, filter, anyClosed, onChange]() -> QWidget* {
    return new LoanFilterBody(currency, filter, anyClosed, onChange);
  };
  auto shown = showFilterForm(context, std::move(build));
  co_await shown;
}

QCoro::Task<> showLoanEntryFilterPage(QWidget* context, LoanEntryFilter filter,
                                      std::function<void(const LoanEntryFilter&)> onChange) {
  // The filter is a snapshot from the moment of opening; later choices reach the caller only
  // through onChange.
  SheetBuilder build = [filter, onChange]() -> QWidget* { return new LoanEntryFilterBody(filter, onChange); };
  auto shown = showFilterForm(context, std::move(build));
  co_await shown;
}

}  // namespace qirvane
