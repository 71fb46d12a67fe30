/*
 * Derives what the filter page displays from the model's current values: on flags, badges, veils,
 * chip labels and tab dots. These are computed at each call and not stored, so they have to be
 * asked for again after the model changes. The due tile, its late and due sides and the calls tile
 * share the one `due` string and the due dates, and the helpers here decide which of them a value
 * belongs to. In the other direction, filterDatesChange turns a date sheet's answer into a filter
 * key and a mutation, which takes effect only when the caller runs it on a model.
 */
#include "features/common/filters/khata_filter_tiles.h"

#include <algorithm>

#include "core/format/date_format.h"

namespace qirvane {

QString filterDatesBadge(const Strings& s, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  if (from && to) return formatDateShort(*from) + QStringLiteral(" → ") + formatDateShort(*to);
  if (from) return s[Txt::expFrom] + u' ' + formatDateShort(*from);
  if (to) return s[Txt::expTo] + u' ' + formatDateShort(*to);
  return {};
}

// Status "all" with settled hidden is the resting state: tile off, no badge. Showing settled
// lights the tile even though the status is still "all". A status other than "all", "owing" and
// "advance" gets the settled label.
KhataTileLook balanceTileLook(const Strings& s, const KhataFilterVm& vm) {
  KhataTileLook l;
  l.on = vm.status != u"all" || !vm.hideSettled;
  if (vm.status == u"all") l.badge = vm.hideSettled ? QString() : s[Txt::settledShown];
  else if (vm.status == u"owing") l.badge = s[Txt::toReceive];
  else if (vm.status == u"advance") l.badge = QStringLiteral("Advance");
  else l.badge = s[Txt::navSettled];
  return l;
}

// An empty callsThrough stands for today. callsTileLook depends on this: it dereferences
// callsThrough only after a false answer here, which means a day is set.
bool callsDayTodayLike(const KhataFilterVm& vm, const QDateTime& today) {
  return !vm.callsThrough || vm.callsThrough->date() == today.date();
}

KhataTileLook callsTileLook(const Strings& s, const KhataFilterVm& vm, const QDateTime& today) {
  KhataTileLook l;
  l.on = vm.callsOn();
  l.veiled = vm.balanceBlocksDue();
  if (l.on) {
    l.badge = callsDayTodayLike(vm, today) ? s[Txt::recToday] : formatDateShort(*vm.callsThrough);
    if (vm.callsHideLate) l.badge += QStringLiteral(" · ") + s[Txt::onlyDue];
  }
  return l;
}

bool filterDueBucketIsLate(const QString& due) {
  static const QStringList late{QStringLiteral("overdue"),   QStringLiteral("late"),        QStringLiteral("veryLate"),
                                QStringLiteral("overMonth"), QStringLiteral("over2Months"), QStringLiteral("over3Months")};
  return late.contains(due);
}

QString filterDueBucketLabel(const Strings& s, const QString& due) {
  if (due == u"overdue") return QStringLiteral("Late");
  if (due == u"late") return s[Txt::late1to7];
  if (due == u"veryLate") return s[Txt::veryLate8to30];
  if (due == u"overMonth") return s[Txt::over1Month];
  if (due == u"over2Months") return s[Txt::over2Months];
  if (due == u"over3Months") return s[Txt::over3Months];
  if (due == u"today") return s[Txt::dueToday];
  if (due == u"soon") return s[Txt::dueSoon7];
  return {};
}

// Needs an upper end before today's midnight. With today at 10 May 00:00, an end of 9 May is past
// and an end of 10 May is not; a range without an upper end does not count as past.
bool dueRangeAllPast(const KhataFilterVm& vm, const QDateTime& today) { return vm.dueTo && *vm.dueTo < today; }

bool dueLateSideOn(const KhataFilterVm& vm, const QDateTime& today) {
  if (filterDueBucketIsLate(vm.due)) return true;
  return (vm.dueFrom || vm.dueTo) && dueRangeAllPast(vm, today);
}

// A range that reaches today or later belongs here even if it starts in the past, so a set range
// lights this side or the late side, not both. "calls" lights neither, because picking it drops
// the dates.
bool dueDueSideOn(const KhataFilterVm& vm, const QDateTime& today) {
  if (vm.due == u"today" || vm.due == u"soon") return true;
  return (vm.dueFrom || vm.dueTo) && !dueRangeAllPast(vm, today);
}

KhataTileLook dueTileLook(const Strings& s, const KhataFilterVm& vm) {
  KhataTileLook l;
  // "calls" shares the `due` field but is shown by the calls tile, so it must not light this one.
  l.on = (vm.due != u"any" && vm.due != u"calls") || vm.dueFrom || vm.dueTo;
  l.badge = vm.due == u"any" || vm.callsOn() ? filterDatesBadge(s, vm.dueFrom, vm.dueTo) : filterDueBucketLabel(s, vm.due);
  l.veiled = vm.balanceBlocksDue();
  return l;
}

QString dueLateChipLabel(const Strings& s, const KhataFilterVm& vm, const QDateTime& today) {
  if (filterDueBucketIsLate(vm.due)) return filterDueBucketLabel(s, vm.due);
  if (dueRangeAllPast(vm, today)) return filterDatesBadge(s, vm.dueFrom, vm.dueTo);
  return QStringLiteral("Late");
}

QString dueDueChipLabel(const Strings& s, const KhataFilterVm& vm, const QDateTime& today) {
  if (vm.due == u"today" || vm.due == u"soon") return filterDueBucketLabel(s, vm.due);
  // The empty range needs its own test: dueRangeAllPast is false for it, so the chip would
  // otherwise fall through to the empty text of filterDatesBadge.
  if ((!vm.dueFrom && !vm.dueTo) || dueRangeAllPast(vm, today)) return QStringLiteral("Due");
  return filterDatesBadge(s, vm.dueFrom, vm.dueTo);
}

QString noPayChoiceLabel(const Strings& s, const QString& choice) {
  auto range = [&](int a, int b) {
    return fill(s[Txt::aToBDays], {{QStringLiteral("{a}"), QString::number(a)}, {QStringLiteral("{b}"), QString::number(b)}});
  };
  if (choice == u"30-60") return range(30, 60);
  if (choice == u"60-90") return range(60, 90);
  if (choice == u"custom") return s[Txt::dueCustom];
  return {};
}

// The braces fill on, badge and veiled in that order. A custom choice lights the tile before any
// day count is typed.
KhataTileLook noPayTileLook(const Strings& s, const KhataFilterVm& vm) {
  return {!vm.npChoice.isEmpty(), noPayChoiceLabel(s, vm.npChoice), vm.balanceBlocksDue()};
}

QString typeChoiceLabel(const Strings& s, const QString& type) {
  if (type == u"installment") return s[Txt::installments];
  if (type == u"fullPay") return s[Txt::fullPayment];
  if (type == u"oneTime") return s[Txt::credit];
  return {};
}

KhataTileLook typeTileLook(const Strings& s, const KhataFilterVm& vm) {
  return {vm.type != u"any", typeChoiceLabel(s, vm.type), false};
}

QString moneyChoiceLabel(const Strings& s, const QString& choice, const std::optional<QDateTime>& from,
                         const std::optional<QDateTime>& to) {
  if (choice == u"all") return s[Txt::recAllTime];
  if (choice == u"today") return s[Txt::recToday];
  if (choice == u"month") return s[Txt::recThisMonth];
  if (choice == u"custom") return filterDatesBadge(s, from, to);
  return {};
}

KhataTileLook openedTileLook(const Strings& s, const KhataFilterVm& vm) {
  return {vm.openedFrom || vm.openedTo, filterDatesBadge(s, vm.openedFrom, vm.openedTo), false};
}

KhataTileLook khataNoTileLook(const KhataFilterVm& vm) {
  KhataTileLook l;
  // Goes by the typed text, not the parsed number, so the tile shows what was entered even when it
  // gives no number. "12" with an empty upper bound reads "12 → …".
  l.on = !vm.isNeutral(QStringLiteral("khataNo"));
  if (!l.on) return l;
  const auto& f = vm.fields();
  const QString from = f.khataNoFrom ? f.khataNoFrom->text().trimmed() : QString();
  const QString to = f.khataNoTo ? f.khataNoTo->text().trimmed() : QString();
  l.badge = (from.isEmpty() ? QStringLiteral("…") : from) + QStringLiteral(" → ") + (to.isEmpty() ? QStringLiteral("…") : to);
  return l;
}

// The lambdas capture copies, so the returned change stays valid after the sheet's result is gone.
// Both "due" and "late" answer with the key "due", whether a bucket or a range was chosen.
std::optional<KhataFilterChange> filterDatesChange(const QString& which, const FilterDateResult& r, bool sideOn,
                                                   QDate today) {
  auto day = [](const std::optional<QDate>& d) {
    return d ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0))) : std::nullopt;
  };
  const auto from = day(r.from), to = day(r.to);
  if (which == u"calls") {
    // One day is enough for the calling list: the upper end wins, and the lower one is used only
    // when the upper is missing. With neither, the whole due choice is cleared.
    std::optional<QDateTime> through = to ? to : from;
    if (!through) return KhataFilterChange{QStringLiteral("due"), [](KhataFilterVm& m) { m.clearDueAll(); }};
    if (through->date() == today) through.reset();  // today is the list's default day
    return KhataFilterChange{QStringLiteral("due"), [through](KhataFilterVm& m) { m.pickCalls(through); }};
  }
  if (which == u"due" || which == u"late") {
    // Clearing one side's sheet never clears a choice of the other side.
    if (!r.bucket && !from && !to && !sideOn) return std::nullopt;
    // An empty bucket tells applyDueSheet to look at the dates; a named one takes precedence over
    // them.
    const QString bucket = r.bucket.value_or(QString());
    return KhataFilterChange{QStringLiteral("due"), [bucket, from, to](KhataFilterVm& m) { m.applyDueSheet(bucket, from, to); }};
  }
  if (which == u"opened")
    return KhataFilterChange{QStringLiteral("opened"), [from, to](KhataFilterVm& m) { m.applyOpenedRange(from, to); }};
  const QString kind = r.kind;
  // Cleared dates switch the report off like its "Off" chip, so that a hide-settled
  // switch the report put aside comes back.
  return KhataFilterChange{which, [which, kind, from, to](KhataFilterVm& m) {
                             // Names other than "rec" and "sale" end up at the discount report, so
                             // a new kind of sheet needs its own branch before this point.
                             if (which == u"rec") kind.isEmpty() ? m.clearRec() : m.applyRec(kind, from, to);
                             else if (which == u"sale") kind.isEmpty() ? m.clearSale() : m.applySale(kind, from, to);
                             else kind.isEmpty() ? m.clearDisc() : m.applyDisc(kind, from, to);
                           }};
}

// Tab 0 and unknown tabs have no dot. The money tab tests the stored choices, not whether a report
// is active, so "custom" without dates still shows one.
bool filterTabDot(const KhataFilterVm& vm, int tab) {
  switch (tab) {
    case 1: return vm.status != u"all" || !vm.hideSettled || vm.type != u"any";
    case 2: return vm.due != u"any" || vm.dueFrom || vm.dueTo || !vm.npChoice.isEmpty();
    case 3: return !vm.recChoice.isEmpty() || !vm.saleChoice.isEmpty() || !vm.discChoice.isEmpty();
    case 4:
      return vm.openedFrom || vm.openedTo || !vm.isNeutral(QStringLiteral("khataNo")) || vm.createdBy || vm.groupId;
    default: return false;
  }
}

}  // namespace qirvane
