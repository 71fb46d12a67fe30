/*
 * Builds two filter forms as widgets of tiles and chips, and opens each in a sheet through a
 * coroutine that lasts as long as the form is shown. Both bodies work as a loop: a chip carries
 * one change, its tap copies that change over the current filter, and set stores the result,
 * rebuilds the tiles from it and calls the owner's callback. Typed amounts take a shorter way that
 * skips the rebuild, so the fields keep their focus. Dates come from a second sheet awaited in a
 * static coroutine, which holds its page by QPointer because the page may be gone when the answer
 * arrives.
 */
#include "features/common/loan_filter_pages.h"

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
#include "features/common/chip_flow.h"
#include "features/common/filter_kit.h"
#include "features/common/people_filter_kit.h"
#include "features/common/khata_filter_date_sheet.h"
#include "features/common/loan_kit.h"
#include "features/common/wallet_controls.h"

namespace qirvane {

QString loanWhoLabel(const Strings& s, LoanWho who) {
  switch (who) {
    case LoanWho::all: return s[Txt::pAll];
    case LoanWho::willGet: return loanText(s, "loanChipGet", "I will get");
    case LoanWho::willGive: return loanText(s, "loanChipGive", "I will give");
    case LoanWho::overdue: return loanText(s, "loanChipOverdue", "Late");
    case LoanWho::dead: return loanText(s, "loanChipDead", "Dead");
    case LoanWho::closed: return loanText(s, "loanChipClosed", "Closed");
  }
  // Reached only by a value outside the cases above, which gets an empty label.
  return {};
}

// ---- the board's page ------------------------------------------------------------------

LoanFilterBody::LoanFilterBody(QString currency, LoanFilter filter, bool anyClosed,
                               std::function<void(const LoanFilter&)> onChange, QWidget* parent)
    : QWidget(parent), currency_(std::move(currency)), filter_(std::move(filter)), anyClosed_(anyClosed),
      onChange_(std::move(onChange)) {
  setObjectName(QStringLiteral("loanFilterPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // Both amount fields are made once and live through every rebuild. They must exist before the
  // first rebuild, which takes them out of their parent and lays them into a row.
  min_ = filterAmountField(QStringLiteral("loanFilterMin"), filter_.minPaisa, nullptr, this, [this] { applyAmounts(); });
  max_ = filterAmountField(QStringLiteral("loanFilterMax"), filter_.maxPaisa, nullptr, this, [this] { applyAmounts(); });
  rebuild();
}

// The one way a filter change takes effect. The filter is stored first because rebuild reads it,
// and the owner is called last, when the page already shows the new state. Nothing compares old
// and new, so setting an equal filter still rebuilds and still calls the owner.
void LoanFilterBody::set(const LoanFilter& f, bool rebuildPage) {
  filter_ = f;
  if (rebuildPage) rebuild();
  if (onChange_) onChange_(filter_);
}

// Reads both fields again whichever one was edited, so the pair always comes from the texts as
// they stand now.
void LoanFilterBody::applyAmounts() {
  const auto [lo, hi] = filterAmountBounds(min_->text(), max_->text());
  // Starts from the current filter, so the who, date and sort choices stay while both amounts are
  // replaced.
  LoanFilter next = filter_.copyWith({.clearAmounts = true});
  next.minPaisa = lo;
  next.maxPaisa = hi;
  // The tiles' looks follow without rebuilding the fields being typed in.
  set(next, false);
  // The key is the list's prefix and the tile's own key joined, "loanTile_" and "amount"; it has
  // to stay in step with the tile added in rebuild. One bound alone is enough to mark the tile
  // active.
  setFilterTileState(shell_, QStringLiteral("loanTile_amount"), filter_.minPaisa || filter_.maxPaisa,
                     filterAmountBadge(filter_.minPaisa, filter_.maxPaisa, currency_));
}

// Makes a whole new shell from filter_ instead of updating the old one, so chips, badges and the
// active count cannot drift from the filter.
void LoanFilterBody::rebuild() {
  const Strings& s = currentStrings();
  // Keep the amount fields: take them out of the old page first.
  for (QLineEdit* e : {min_, max_}) e->setParent(nullptr);
  // Deferred because a rebuild usually starts inside a tap on a chip of this very shell; deleting
  // it at once would destroy the chip and its running handler. On the first build shell_ is still
  // null.
  if (shell_) shell_->deleteLater();
  using C = LoanFilter::Changes;
  FilterTileList tiles(QStringLiteral("loanTile_"), true);
  const auto tile = [&tiles](const QString& key, const QString& icon, const QString& title, const QString& sub,
                             bool active, const QString& badge, QWidget* controls) {
    tiles.add(key, icon, title, sub, active, badge, controls);
  };
  // The chip holds its own copy of the change, as the callers pass temporaries. The change is laid
  // over filter_ when the chip is tapped, not when it is built, so amounts typed since the last
  // rebuild are kept.
  const auto chip = [this](ChipFlow* flow, const QString& label, bool selected, const C& change, const QString& key,
                           const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, [this, change] { set(filter_.copyWith(change)); }, icon, key));
  };

  auto* who = new ChipFlow(nullptr, 7);
  QList<std::pair<LoanWho, QString>> whoChips{{LoanWho::all, {}},
                                              {LoanWho::willGet, QStringLiteral("round/south_west")},
                                              {LoanWho::willGive, QStringLiteral("round/north_east")},
                                              {LoanWho::overdue, QStringLiteral("outlined/schedule")},
                                              {LoanWho::dead, QStringLiteral("outlined/money_off")}};
  // The closed chip also appears when the filter is already on closed, even with anyClosed_ false;
  // otherwise the active choice would have no chip to show it or to tap it off.
  if (anyClosed_ || filter_.who == LoanWho::closed) whoChips.append({LoanWho::closed, QStringLiteral("outlined/check_circle")});
  for (const auto& [w, icon] : whoChips) {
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
  // The change is the opposite of the present state, fixed at build time. With hideSettled false
  // the chip carries true; the tap rebuilds the page and the new chip carries false, so taps
  // alternate.
  chip(settled, hide, filter_.hideSettled, C{.hideSettled = !filter_.hideSettled}, QStringLiteral("loanHideSettledChip"),
       QStringLiteral("outlined/visibility_off"));
  tile(QStringLiteral("settled"), QStringLiteral("outlined/visibility_off"), hide,
       loanText(s, "loanHideSettledSub", "Leave out everybody who is square with you."), filter_.hideSettled, QString(),
       settled);

  // An open range counts too: a from without a to, or the reverse, marks the tile active and puts
  // the summary on the choosing chip.
  const bool dated = filter_.from || filter_.to;
  const QString summary = filterDaySummary(s, filter_.from, filter_.to);
  // The date callback outlives no more than a guarded pointer: if the page is deleted first, self
  // reads null and no sheet is opened.
  QPointer<LoanFilterBody> self(this);
  ChipFlow* date = filterDateChips(
      s, dated, [this] { set(filter_.copyWith({.clearDates = true})); }, QStringLiteral("loanDateAny"),
      dated ? summary : s[Txt::chooseDates],
      [self] {
        if (self) spawn(chooseDates(self), self, QStringLiteral("loan filter dates"));
      },
      QStringLiteral("loanDateChoose"), QStringLiteral("outlined/event"));
  tile(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date],
       loanText(s, "loanFilterDateSub", "When money last moved with him."), dated, summary, date);

  // Hands the two kept fields to the new row, text and all, so what the user typed survives a
  // rebuild caused by another tile.
  QWidget* amounts =
      filterAmountRow(min_, max_, WalletAmountField::currencySymbol(currency_) + QLatin1Char(' '), s);
  tile(QStringLiteral("amount"), QStringLiteral("outlined/price_check"), s[Txt::amountBetween],
       loanText(s, "loanFilterAmountSub", "How big his balance is, either way."), filter_.minPaisa || filter_.maxPaisa,
       filterAmountBadge(filter_.minPaisa, filter_.maxPaisa, currency_), amounts);

  auto* sort = new ChipFlow(nullptr, 7);
  const QString big = loanText(s, "loanSortAmount", "Biggest first");
  chip(sort, big, filter_.sort == u"amount", C{.sort = QStringLiteral("amount")}, QStringLiteral("loanSort_amount"));
  chip(sort, s[Txt::nameAToZDash], filter_.sort == u"name", C{.sort = QStringLiteral("name")}, QStringLiteral("loanSort_name"));
  chip(sort, s[Txt::recentlyActive], filter_.sort == u"recent", C{.sort = QStringLiteral("recent")},
       QStringLiteral("loanSort_recent"));
  // "amount" is the default order, so it leaves the tile inactive with an empty badge; "name" and
  // "recent" mark it and show their label.
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst],
       filter_.sort != u"amount",
       filter_.sort == u"name" ? s[Txt::nameAToZDash] : filter_.sort == u"recent" ? s[Txt::recentlyActive] : QString(), sort);

  shell_ = new FilterShell(s, tiles.tiles(), filter_.activeCount(), filter_.active(), [this] {
    // The fields are not remade by the rebuild, so a new filter alone would leave the old text
    // standing, and the next edit would read it back as bounds. The default filter is set after
    // both clears, so it is what remains.
    min_->clear();
    max_->clear();
    set(LoanFilter{});
  }, std::nullopt, {}, this);
  nameFilterButtons(shell_, QStringLiteral("loanFilterClear"), QStringLiteral("loanFilterDone"));
  layout_->addWidget(shell_);
}

// Static, with the page passed as a QPointer, so that nothing in the coroutine depends on a this
// that can be destroyed while the date sheet is open.
QCoro::Task<> LoanFilterBody::chooseDates(QPointer<LoanFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const auto a = pastFilterDays<FilterDateSheetArgs>(s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates],
      loanText(s, "loanFilterDateSub", "When money last moved with him."), self->filter_.from, self->filter_.to);
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  // The page is checked again after the wait. An empty answer leaves the filter and the owner
  // untouched.
  if (!self || !r) co_return;
  // Built from the filter as it is now, not as it was when the sheet opened, so changes made in
  // between are kept.
  LoanFilter next = self->filter_.copyWith({.clearDates = true});
  next.from = r->from;
  next.to = r->to;
  self->set(next);
}

// ---- one person's line page ------------------------------------------------------------

LoanEntryFilterBody::LoanEntryFilterBody(LoanEntryFilter filter, std::function<void(const LoanEntryFilter&)> onChange,
                                         QWidget* parent)
    : QWidget(parent), filter_(std::move(filter)), onChange_(std::move(onChange)) {
  setObjectName(QStringLiteral("loanEntryFilterPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// Has no variant without a rebuild, since this page holds no text field whose focus could be lost.
void LoanEntryFilterBody::set(const LoanEntryFilter& f) {
  filter_ = f;
  rebuild();
  if (onChange_) onChange_(filter_);
}

void LoanEntryFilterBody::rebuild() {
  const Strings& s = currentStrings();
  // Deferred for the same reason as on the board's page: the tapped chip belongs to this shell.
  if (shell_) shell_->deleteLater();
  using C = LoanEntryFilter::Changes;
  FilterTileList tiles(QStringLiteral("loanEntryTile_"), true);
  const auto tile = [&tiles](const QString& key, const QString& icon, const QString& title, const QString& sub,
                             bool active, const QString& badge, QWidget* controls) {
    tiles.add(key, icon, title, sub, active, badge, controls);
  };
  const auto chip = [this](ChipFlow* flow, const QString& label, bool selected, const C& change, const QString& key,
                           const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, [this, change] { set(filter_.copyWith(change)); }, icon, key));
  };

  auto* side = new ChipFlow(nullptr, 7);
  // An unset side means both directions, so this chip clears the side instead of storing a value.
  chip(side, s[Txt::pAll], !filter_.side, C{.clearSide = true}, QStringLiteral("loanSide_all"));
  for (const auto& [value, label, icon] :
       {std::tuple{QStringLiteral("gave"), s[Txt::gave], QStringLiteral("round/north_east")},
        std::tuple{QStringLiteral("received"), s[Txt::received], QStringLiteral("round/south_west")}}) {
    const bool on = filter_.side == value;
    // With side "gave", the gave chip carries clearSide and the received chip carries "received":
    // a second tap on the chosen side returns to both, a tap on the other switches straight over.
    chip(side, label, on, on ? C{.clearSide = true} : C{.side = value}, QStringLiteral("loanSide_") + value, icon);
  }
  tile(QStringLiteral("side"), QStringLiteral("round/north_east"), loanText(s, "loanWhichWay", "Which way"),
       loanText(s, "loanWhichWaySub", "Money you gave, or money you got."), filter_.side.has_value(),
       filter_.side == u"gave" ? s[Txt::gave] : filter_.side == u"received" ? s[Txt::received] : QString(), side);

  const bool dated = filter_.from || filter_.to;
  const QString summary = filterDaySummary(s, filter_.from, filter_.to);
  QPointer<LoanEntryFilterBody> self(this);
  ChipFlow* date = filterDateChips(
      s, dated, [this] { set(filter_.copyWith({.clearDates = true})); }, QStringLiteral("loanEntryDateAny"),
      dated ? summary : s[Txt::chooseDates],
      [self] {
        if (self) spawn(chooseDates(self), self, QStringLiteral("loan line filter dates"));
      },
      QStringLiteral("loanEntryDateChoose"), QStringLiteral("outlined/event"));
  tile(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date],
       loanText(s, "loanEntryDateSub", "Only the days you choose."), dated, summary, date);

  auto* photo = new ChipFlow(nullptr, 7);
  const QString withPhoto = loanText(s, "loanFilterPhoto", "With photo");
  chip(photo, withPhoto, filter_.withPhoto, C{.withPhoto = !filter_.withPhoto}, QStringLiteral("loanWithPhotoChip"),
       QStringLiteral("outlined/photo_library"));
  tile(QStringLiteral("photo"), QStringLiteral("outlined/photo_library"), withPhoto,
       loanText(s, "loanFilterPhotoSub", "Only the entries with a photo of the paper."), filter_.withPhoto, QString(), photo);

  auto* sort = new ChipFlow(nullptr, 7);
  const QString oldest = loanText(s, "loanSortOldest", "Oldest first");
  const QString big = loanText(s, "loanSortAmount", "Biggest first");
  chip(sort, s[Txt::recentlyActive], filter_.sort == u"recent", C{.sort = QStringLiteral("recent")},
       QStringLiteral("loanEntrySort_recent"));
  chip(sort, oldest, filter_.sort == u"oldest", C{.sort = QStringLiteral("oldest")}, QStringLiteral("loanEntrySort_oldest"));
  chip(sort, big, filter_.sort == u"amount", C{.sort = QStringLiteral("amount")}, QStringLiteral("loanEntrySort_amount"));
  // Here "recent" is the default that leaves the tile inactive, unlike the board's page, where it
  // is "amount".
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst],
       filter_.sort != u"recent", filter_.sort == u"oldest" ? oldest : filter_.sort == u"amount" ? big : QString(), sort);

  // A default filter is the whole reset here; the rebuild inside set redraws everything from it.
  shell_ = new FilterShell(s, tiles.tiles(), filter_.activeCount(), filter_.active(), [this] { set(LoanEntryFilter{}); },
                           std::nullopt, {}, this);
  nameFilterButtons(shell_, QStringLiteral("loanEntryFilterClear"), QStringLiteral("loanEntryFilterDone"));
  layout_->addWidget(shell_);
}

QCoro::Task<> LoanEntryFilterBody::chooseDates(QPointer<LoanEntryFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const auto a = pastFilterDays<FilterDateSheetArgs>(s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates],
      loanText(s, "loanEntryDateSub", "Only the days you choose."), self->filter_.from, self->filter_.to);
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  // As on the board's page, a deleted page or an empty answer ends the coroutine with nothing
  // changed.
  if (!self || !r) co_return;
  LoanEntryFilter next = self->filter_.copyWith({.clearDates = true});
  next.from = r->from;
  next.to = r->to;
  self->set(next);
}

// Finishes when the form's task does and returns no filter: the owner learns of changes through
// onChange while the form is open.
QCoro::Task<> showLoanFilterPage(QWidget* context, QString currency, LoanFilter filter, bool anyClosed,
                                 std::function<void(const LoanFilter&)> onChange) {
  // Captures by value, so the builder does not depend on this function's parameters. Each page it
  // makes starts from the filter given at the call.
  SheetBuilder build = [currency, filter, anyClosed, onChange]() -> QWidget* {
    return new LoanFilterBody(currency, filter, anyClosed, onChange);
  };
  auto shown = showFilterForm(context, std::move(build));
  co_await shown;
}

QCoro::Task<> showLoanEntryFilterPage(QWidget* context, LoanEntryFilter filter,
                                      std::function<void(const LoanEntryFilter&)> onChange) {
  SheetBuilder build = [filter, onChange]() -> QWidget* { return new LoanEntryFilterBody(filter, onChange); };
  auto shown = showFilterForm(context, std::move(build));
  co_await shown;
}

}  // namespace qirvane
