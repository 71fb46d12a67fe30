/*
 * Turns the state of the khata board into what the rest of the board works with: query options, a
 * signature text, removable filter chips, and saved templates. Relative choices such as "month" or
 * "30-60" stay as words in the state and are resolved against a passed-in `now` by small helpers,
 * which the options, signature, active test and chips all share so that they agree. Templates take
 * the other path: state is captured into a template, written as JSON to the preferences, read back
 * leniently and applied to the state again. A new filter therefore has to be carried through each
 * of these steps, or it will work in one and be lost in another.
 */
#include "features/common/khata/khata_board_logic.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstdlib>

#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/prefs/user_prefs.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using Json = Payload::Json;

// ---- amounts and dates -------------------------------------------------------------

QString kbGrouped(qint64 n) {
  // The sign is dropped here, so a caller that needs a minus adds it itself, as kbAmountShort
  // does.
  QString digits = QString::number(n < 0 ? -n : n);
  // Commas go in from the right, so an insertion never shifts the positions still to come: 1234567
  // becomes 1234,567 at index 4, then 1,234,567 at index 1. The loop stops before index 0, which
  // keeps 123 or 123456 from getting a leading comma.
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

// Rounds to one decimal and drops it when it is zero, so 2.0 gives "2" and 2.5 gives "2.5".
QString kbTrimNum(double x) {
  QString t = QString::number(x, 'f', 1);
  if (t.endsWith(QStringLiteral(".0"))) t.chop(2);
  return t;
}

QString kbAmountShort(qint64 paisa) {
  const qint64 abs = paisa < 0 ? -paisa : paisa;
  // Works on the absolute value, so 149 paisa gives 1 rupee and 150 gives 2, and -150 rounds to 2
  // before the minus is put back.
  const qint64 rupees = (abs + 50) / 100;  // halves away from zero
  // The switch to millions is decided on the rounded rupees: 99,999,949 paisa is 999,999 rupees
  // and prints in full, while 99,999,950 rounds to 1,000,000 and prints as "1M".
  const QString body = rupees < 1000000 ? kbGrouped(rupees) : kbTrimNum(double(rupees) / 1000000.0) + u'M';
  return paisa < 0 ? u'-' + body : body;
}

// The permission test comes before the hidden test, so someone who may not see amounts gets a dash
// and never the mask, whatever the hide setting is.
QString kbMoneyText(qint64 paisa, const QString& currency, bool canSee, bool hidden, const QString& mask) {
  if (!canSee) return QStringLiteral("\u2014");
  if (hidden) return mask;
  return formatPaisa(paisa, currency);
}

QString kbDueShort(const QDateTime& d) { return d.date().toString(QStringLiteral("dd/MM/yy")); }

// ---- sort catalogue ------------------------------------------------------------------

const QList<KbSortGroup>& kbSortGroups() {
  // Built once on first use and then shared by reference, so the lookups below can walk it freely.
  // The ids are stored in saved templates as their sort, so renaming one makes kbApplyTemplate
  // ignore the sort of templates that still hold the old id. The labels are text keys, resolved
  // per language only when asked for.
  static const QList<KbSortGroup> groups{
      {QStringLiteral("opened"),
       Txt::colKhataDate,
       {{QStringLiteral("recentOpened"), QStringLiteral("outlined/new_releases"), Txt::newestKhataFirst},
        {QStringLiteral("oldestOpened"), QStringLiteral("outlined/history"), Txt::oldestKhataFirst}}},
      {QStringLiteral("activity"),
       Txt::colActivity,
       {{QStringLiteral("latestEntry"), QStringLiteral("outlined/receipt"), Txt::newestEntryFirst},
        {QStringLiteral("recentActive"), QStringLiteral("outlined/bolt"), Txt::recentlyChanged}}},
      {QStringLiteral("due"),
       Txt::colDueDate,
       {{QStringLiteral("mostOverdue"), QStringLiteral("outlined/error_outline"), Txt::mostDaysLateFirst},
        {QStringLiteral("mostLateAmount"), QStringLiteral("outlined/payments"), Txt::biggestLateAmountFirst}}},
      {QStringLiteral("amount"),
       Txt::colAmount,
       {{QStringLiteral("highBalance"), QStringLiteral("round/trending_up"), Txt::biggestBalanceFirst},
        {QStringLiteral("lowBalance"), QStringLiteral("outlined/trending_down"), Txt::smallestBalanceFirst}}},
      {QStringLiteral("order"),
       Txt::colNumberName,
       {{QStringLiteral("khataNo"), QStringLiteral("round/arrow_upward"), Txt::khataNoLowToHigh},
        {QStringLiteral("khataNoDesc"), QStringLiteral("outlined/arrow_downward"), Txt::khataNoHighToLow},
        {QStringLiteral("name"), QStringLiteral("outlined/sort_by_alpha"), Txt::nameAToZ},
        {QStringLiteral("nameDesc"), QStringLiteral("outlined/sort_by_alpha"), Txt::nameZToA}}},
  };
  return groups;
}

// Guards against sort ids read from stored JSON that the catalogue does not have.
bool isKbSortId(const QString& id) {
  for (const auto& g : kbSortGroups())
    for (const auto& s : g.sorts)
      if (s.id == id) return true;
  return false;
}

// An unknown id gets the label of "recentOpened", the same sort that templateFrom falls back to
// when a template has none.
QString kbSortLabel(const Strings& s, const QString& id) {
  for (const auto& g : kbSortGroups())
    for (const auto& x : g.sorts)
      if (x.id == id) return s[x.label];
  return s[Txt::newestKhataFirst];
}

// An unknown group id gets the label of the first group, "opened".
QString kbSortGroupLabel(const Strings& s, const QString& groupId) {
  for (const auto& g : kbSortGroups())
    if (g.id == groupId) return s[g.label];
  return s[Txt::colKhataDate];
}

// ---- derived values ---------------------------------------------------------------------

QDateTime kbClock(const QDateTime& now) {
  const QTime t = now.time();
  // Rounds down to a five-minute step and clears the seconds, so 14:38:20 becomes 14:35:00. Calls
  // made within the same step give equal values, which keeps anything built from them steady.
  return QDateTime(now.date(), QTime(t.hour(), t.minute() - t.minute() % 5, 0));
}

QString kbClockSig(const KhataBoardState& st, const QDateTime& now) {
  // Only the calling list depends on the time of day here, so its signature moves every five
  // minutes; with other due filters it moves once a day, at local midnight.
  const QDateTime at = st.filter.due == u"calls" ? kbClock(now) : localMidnight(now);
  return at.toString(Qt::ISODate);
}

// The state holds the number bounds as typed text; they are parsed on each call, so options,
// signature and chips see the same reading of the text.
std::optional<qint64> kbKhataNoFrom(const KhataBoardState& st) { return khataNoOf(st.khataNoFrom); }
std::optional<qint64> kbKhataNoTo(const KhataBoardState& st) { return khataNoOf(st.khataNoTo); }

// Lower bound of the days without a payment. The presets have fixed bounds, while "custom" parses
// both typed texts together through npRangeOf; kbNoPaymentDaysMax takes the other half of that
// same pair. An empty or unknown choice gives no bound.
std::optional<qint64> kbNoPaymentDays(const KhataBoardState& st) {
  const QString& c = st.filter.npChoice;
  if (c == u"30-60") return 30;
  if (c == u"60-90") return 60;
  if (c == u"custom") return npRangeOf(st.npFrom, st.npTo).first;
  return std::nullopt;
}

// Must know the same choices as kbNoPaymentDays, since a choice added to one alone would give a
// range with one end: "60-90" is 60 there and 90 here.
std::optional<qint64> kbNoPaymentDaysMax(const KhataBoardState& st) {
  const QString& c = st.filter.npChoice;
  if (c == u"30-60") return 60;
  if (c == u"60-90") return 90;
  if (c == u"custom") return npRangeOf(st.npFrom, st.npTo).second;
  return std::nullopt;
}

// Turns a period choice into day bounds, each given as a local midnight, so the end names the last
// day rather than the moment it closes. An empty or unknown choice gives a window with no ends,
// which callers read as no filter for recoveries and sales.
KbWindow kbMoneyWindow(const QString& choice, const std::optional<QDateTime>& from,
                       const std::optional<QDateTime>& to, const QDateTime& now) {
  const QDateTime today = localMidnight(now);
  // "All" returns real, very wide dates instead of an empty window, because kbFiltersActive and
  // the chips tell an active money filter by its having a bound.
  if (choice == u"all") return {localMidnight(QDate(2000, 1, 1)), localMidnight(QDate(2100, 12, 31))};
  if (choice == u"today") return {today, today};
  // Runs from the first of the month up to today, not to the month's end: on 17 March it covers 1
  // to 17 March.
  if (choice == u"month") return {localMidnight(QDate(today.date().year(), today.date().month(), 1)), today};
  // Custom dates pass through untouched, so either end or both may be missing.
  if (choice == u"custom") return {from, to};
  return {};
}

KbWindow kbRecWindow(const KhataBoardState& st, const QDateTime& now) {
  return kbMoneyWindow(st.filter.recChoice, st.filter.recFrom, st.filter.recTo, now);
}
KbWindow kbSaleWindow(const KhataBoardState& st, const QDateTime& now) {
  return kbMoneyWindow(st.filter.saleChoice, st.filter.saleFrom, st.filter.saleTo, now);
}
KbWindow kbDiscWindow(const KhataBoardState& st, const QDateTime& now) {
  return kbMoneyWindow(st.filter.discChoice, st.filter.discFrom, st.filter.discTo, now);
}

// True for a due bucket or for a date at either end, so a lone "to" date counts even while the
// bucket is still "any".
bool kbDueActive(const KhataBoardState& st) { return st.filter.due != u"any" || st.filter.dueFrom || st.filter.dueTo; }

namespace {
// A missing value is written as the word null, so clearing a filter changes the signature just as
// setting one does. Dates keep their milliseconds, so two times within one second stay distinct.
QString sigOf(const std::optional<QDateTime>& d) { return d ? d->toString(Qt::ISODateWithMs) : QStringLiteral("null"); }
QString sigOf(const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("null"); }
QString sigOf(const std::optional<QString>& t) { return t ? *t : QStringLiteral("null"); }
QString sigOf(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

// Joins the filter values into one text that stays equal while the filters mean the same thing.
// Relative choices enter as resolved dates, so "today" gives a new signature after midnight
// although the state has not changed. The sort, the page limit and the group's name are left out,
// so changing only those keeps the signature.
QString kbFilterSig(const KhataBoardState& st, const QDateTime& now) {
  const KhataFilterValues& f = st.filter;
  const KbWindow rec = kbRecWindow(st, now), sale = kbSaleWindow(st, now), disc = kbDiscWindow(st, now);
  // The discount choice appears as a flag beside its dates, because a custom discount with no
  // dates has an empty window but still restricts the board. The raw texts of the number and day
  // ranges are replaced by their parsed values, so edits that parse the same do not count as a
  // change.
  const QStringList parts{st.query,
                          f.status,
                          f.due,
                          f.type,
                          sigOf(f.hideSettled),
                          sigOf(f.createdBy),
                          sigOf(f.dueFrom),
                          sigOf(f.dueTo),
                          sigOf(f.openedFrom),
                          sigOf(f.openedTo),
                          sigOf(kbKhataNoFrom(st)),
                          sigOf(kbKhataNoTo(st)),
                          sigOf(kbNoPaymentDays(st)),
                          sigOf(kbNoPaymentDaysMax(st)),
                          sigOf(rec.from),
                          sigOf(rec.to),
                          sigOf(sale.from),
                          sigOf(sale.to),
                          sigOf(disc.from),
                          sigOf(disc.to),
                          sigOf(!f.discChoice.isEmpty()),
                          sigOf(f.callsThrough),
                          sigOf(f.callsIncludeNoDue),
                          sigOf(f.callsLaterOnly),
                          sigOf(f.callsHideLate),
                          sigOf(f.groupId),
                          kbClockSig(st, now)};
  return parts.join(QLatin1Char('|'));
}

bool kbFiltersActive(const KhataBoardState& st, const QDateTime& now) {
  const KhataFilterValues& f = st.filter;
  const KbWindow rec = kbRecWindow(st, now), sale = kbSaleWindow(st, now);
  // Hiding settled khatas is the neutral setting, so showing them is what counts as a filter.
  // Discounts are tested by choice rather than by window, since a custom choice without dates
  // still filters. The calling list's own switches are not tested, as they come with a due value
  // that is no longer "any".
  return !f.hideSettled || f.createdBy || f.groupId || f.status != u"all" || f.due != u"any" || f.type != u"any" ||
         f.dueFrom || f.dueTo || f.openedFrom || f.openedTo || kbKhataNoFrom(st) || kbKhataNoTo(st) ||
         kbNoPaymentDays(st) || kbNoPaymentDaysMax(st) || rec.from || rec.to || sale.from || sale.to ||
         !f.discChoice.isEmpty();
}

bool kbCallsWindowIsPast(const KhataBoardState& st, const QDateTime& now) {
  // Compares with the start of today, so a calling date of today at midnight is not past, while
  // any moment of yesterday is. No date means not past.
  return st.filter.callsThrough && *st.filter.callsThrough < localMidnight(kbClock(now));
}

// Makes the fully resolved form of the state, in which no choice words remain for the periods or
// day ranges. All of it is computed from the one `now`, so the windows cannot fall on different
// days when midnight passes during the call.
KhataBoardOptions kbBoardOptions(const KhataBoardState& st, const QDateTime& now) {
  const KhataFilterValues& f = st.filter;
  KhataBoardOptions o;
  // The five-minute clock is used for every due filter here, although kbClockSig follows it only
  // for the calling list; elsewhere the signature holds still while this value advances.
  o.asOf = kbClock(now);
  o.status = f.status;
  o.due = f.due;
  o.callsThrough = f.callsThrough;
  o.callsIncludeNoDue = f.callsIncludeNoDue;
  o.callsLaterOnly = f.callsLaterOnly;
  o.callsHideLate = f.callsHideLate;
  o.type = f.type;
  o.hideSettled = f.hideSettled;
  o.createdBy = f.createdBy;
  o.dueFrom = f.dueFrom;
  o.dueTo = f.dueTo;
  o.dueActive = kbDueActive(st);
  o.openedFrom = f.openedFrom;
  o.openedTo = f.openedTo;
  o.khataNoFrom = kbKhataNoFrom(st);
  o.khataNoTo = kbKhataNoTo(st);
  o.noPaymentDays = kbNoPaymentDays(st);
  o.noPaymentDaysMax = kbNoPaymentDaysMax(st);
  // The same three windows that kbFilterSig uses, so a change of dates here also shows in the
  // signature.
  const KbWindow rec = kbRecWindow(st, now), sale = kbSaleWindow(st, now), disc = kbDiscWindow(st, now);
  o.recoveredFrom = rec.from;
  o.recoveredTo = rec.to;
  o.saleFrom = sale.from;
  o.saleTo = sale.to;
  o.discountFrom = disc.from;
  o.discountTo = disc.to;
  // Set from the choice alone, so a custom discount without dates asks for discounted khatas over
  // no particular period.
  o.discountOnly = !f.discChoice.isEmpty();
  o.groupId = f.groupId;
  o.query = st.query;
  o.sort = st.sort;
  return o;
}

// ---- chips ------------------------------------------------------------------------------------

QString kbChipRange(const Strings& s, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  // Both ends must be tested first, since the single-end cases below check only one side.
  if (from && to) return kbDueShort(*from) + QStringLiteral("–") + kbDueShort(*to);
  if (to) return s[Txt::expTo] + u' ' + kbDueShort(*to);
  if (from) return s[Txt::expFrom] + u' ' + kbDueShort(*from);
  return {};
}

QString kbMoneyRangeLabel(const Strings& s, const QString& choice, const KbWindow& window) {
  // The fixed choices are named in words because their windows would read badly as dates: "all"
  // would print as 2000 to 2100. Whatever remains prints the dates it has, joined by a dash when
  // there are two.
  if (choice == u"all") return s[Txt::recAllTime];
  if (choice == u"today") return s[Txt::recToday];
  if (choice == u"month") return s[Txt::recThisMonth];
  QStringList parts;
  if (window.from) parts << kbDueShort(*window.from);
  if (window.to) parts << kbDueShort(*window.to);
  return parts.join(QStringLiteral(" - "));
}

// Puts the range in words after the prefix, for example "Opened from 01/03/25 to 17/03/25" for a
// prefix of "Opened". With no ends the prefix is dropped too, so the caller gets an empty text and
// not a bare heading.
QString kbRangeText(const QString& prefix, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  if (!from && !to) return {};
  if (!from) return prefix + QStringLiteral(" until ") + kbDueShort(*to);
  if (!to) return prefix + QStringLiteral(" from ") + kbDueShort(*from);
  return prefix + u' ' + kbDueShort(*from) + QStringLiteral(" to ") + kbDueShort(*to);
}

// Picks a display name out of the permissions JSON. A name of only spaces is passed over in favour
// of the phone, while a phone that is present is returned trimmed even if that leaves it empty.
// Unreadable or non-object JSON gives no name.
std::optional<QString> kbEmployeeName(const QString& permissionsJson) {
  const auto parsed = Payload::tryParse(permissionsJson.toUtf8());
  if (!parsed || !parsed->isObject()) return std::nullopt;
  if (auto name = parsed->optStr(QStringLiteral("_name")); name && !name->trimmed().isEmpty()) return name->trimmed();
  if (auto phone = parsed->optStr(QStringLiteral("_phone"))) return phone->trimmed();
  return std::nullopt;
}

namespace {
// Returns an empty text for "any", "calls" and unknown values: the callers handle the first two
// themselves, and kbPresetSummary drops empty parts.
QString dueBucketLabel(const Strings& s, const QString& due) {
  if (due == u"overdue") return QStringLiteral("Late");
  if (due == u"today") return s[Txt::dueToday];
  if (due == u"soon") return s[Txt::dueSoon7];
  if (due == u"late") return s[Txt::late1to7];
  if (due == u"veryLate") return s[Txt::veryLate8to30];
  if (due == u"overMonth") return s[Txt::over1Month];
  if (due == u"over2Months") return s[Txt::over2Months];
  if (due == u"over3Months") return s[Txt::over3Months];
  if (due == u"noDue") return s[Txt::noDueDate];
  return {};
}
// "all" has no label and gives an empty text, which kbPresetSummary relies on to leave it out.
QString statusLabel(const Strings& s, const QString& status) {
  if (status == u"owing") return s[Txt::toReceive];
  if (status == u"advance") return QStringLiteral("Advance");
  if (status == u"settled") return s[Txt::navSettled];
  return {};
}
QString typeLabel(const Strings& s, const QString& type) {
  if (type == u"installment") return s[Txt::installments];
  if (type == u"fullPay") return s[Txt::fullPayment];
  if (type == u"oneTime") return s[Txt::credit];
  return {};
}
QString discHead(const Strings& s) {
  static const QString fallback = QStringLiteral("Discount given");
  return textOr(s.extraTexts(), QStringLiteral("kbDiscHead"), fallback);
}
}  // namespace

// Builds one chip per active filter, each with an id, a label and an action that undoes just that
// filter through the view model. The actions capture nothing from this call, so they stay valid
// after the state and the strings passed in are gone. Chips come out in the order of the tests
// below.
QList<KbChip> kbActiveChips(const Strings& s, const KhataBoardState& st, const QDateTime& now,
                            const QString& createdByLabel) {
  QList<KbChip> out;
  if (!kbFiltersActive(st, now)) return out;
  const KhataFilterValues& f = st.filter;
  const KbWindow rec = kbRecWindow(st, now), sale = kbSaleWindow(st, now), disc = kbDiscWindow(st, now);
  const bool saleActive = sale.from || sale.to;
  const bool recActive = rec.from || rec.to;
  const bool discActive = !f.discChoice.isEmpty();
  const QString dot = QStringLiteral(" · ");

  if (f.status != u"all")
    out.append({QStringLiteral("balance"), statusLabel(s, f.status), [](KhataFilterVm& vm) { vm.status = QStringLiteral("all"); }});
  // Settled khatas shown alongside a sale, recovery or discount filter get no chip of their own;
  // the chip of that money filter stands for both.
  if (!f.hideSettled && !saleActive && !recActive && !discActive)
    out.append({QStringLiteral("hideSettled"), s[Txt::settledShown], [](KhataFilterVm& vm) { vm.setHideSettled(true); }});
  if (f.due == u"calls") {
    // A calling list without an end date is labelled as today.
    QString label = s[Txt::callingList] + dot + (f.callsThrough ? formatDateShort(*f.callsThrough) : s[Txt::recToday]);
    // "Only due" is left off once the calling date is past, even though the switch is still set.
    if (f.callsHideLate && !kbCallsWindowIsPast(st, now)) label += dot + s[Txt::onlyDue];
    out.append({QStringLiteral("due"), label, [](KhataFilterVm& vm) { vm.clearDueAll(); }});
  } else if (f.due != u"any") {
    out.append({QStringLiteral("due"), dueBucketLabel(s, f.due), [](KhataFilterVm& vm) { vm.clearDueAll(); }});
  }
  // This chip and the bucket chip share one action, so removing either clears the whole due
  // filter, bucket and dates together.
  if (f.dueFrom || f.dueTo)
    out.append({QStringLiteral("dueRange"), s[Txt::colDueStatus] + u' ' + kbChipRange(s, f.dueFrom, f.dueTo),
                [](KhataFilterVm& vm) { vm.clearDueAll(); }});
  if (f.openedFrom || f.openedTo)
    out.append({QStringLiteral("opened"), s[Txt::colOpened] + u' ' + kbChipRange(s, f.openedFrom, f.openedTo),
                [](KhataFilterVm& vm) { vm.applyOpenedRange(std::nullopt, std::nullopt); }});
  if (f.type != u"any")
    out.append({QStringLiteral("type"), typeLabel(s, f.type), [](KhataFilterVm& vm) { vm.pickType(QStringLiteral("any")); }});
  const auto np = kbNoPaymentDays(st), npMax = kbNoPaymentDaysMax(st);
  if (np || npMax) {
    // With an upper bound the text is a range, and a missing lower bound leaves its place blank;
    // "30-60" fills in 30 and 60. Without an upper bound the lower one must exist, because of the
    // test above, so reading it directly is valid.
    QString days = npMax ? fill(s[Txt::aToBDays], {{QStringLiteral("{a}"), np ? QString::number(*np) : QString()},
                                                   {QStringLiteral("{b}"), QString::number(*npMax)}})
                         : fill(s[Txt::nPlusDays], {{QStringLiteral("{n}"), QString::number(*np)}});
    out.append({QStringLiteral("noPay"), s[Txt::noPaymentReceived] + u' ' + days,
                [](KhataFilterVm& vm) { vm.pickNoPay(QString()); }});
  }
  if (f.groupId)
    out.append({QStringLiteral("group"), s[Txt::group] + QStringLiteral(": ") + f.groupName.value_or(QString()),
                [](KhataFilterVm& vm) { vm.pickGroup(std::nullopt, std::nullopt); }});
  if (f.createdBy)
    out.append({QStringLiteral("addedBy"), s[Txt::addedBy] + QStringLiteral(": ") + createdByLabel,
                [](KhataFilterVm& vm) { vm.pickCreatedBy(std::nullopt); }});
  const auto noFrom = kbKhataNoFrom(st), noTo = kbKhataNoTo(st);
  if (noFrom || noTo) {
    // The last case can read noFrom without a test: one of the two is set, and the earlier cases
    // have used up those where noTo is.
    QString range = noFrom && noTo ? QString::number(*noFrom) + QStringLiteral("–") + QString::number(*noTo)
                    : noTo         ? s[Txt::expTo] + u' ' + QString::number(*noTo)
                                   : s[Txt::expFrom] + u' ' + QString::number(*noFrom);
    out.append({QStringLiteral("khataNo"), s[Txt::colKhataNumber] + u' ' + range, [](KhataFilterVm& vm) {
                  // The bounds live in text fields that may not be present, so each is checked
                  // before it is cleared.
                  if (vm.fields().khataNoFrom) vm.fields().khataNoFrom->clear();
                  if (vm.fields().khataNoTo) vm.fields().khataNoTo->clear();
                }});
  }
  if (recActive)
    out.append({QStringLiteral("rec"), s[Txt::recovered] + dot + kbMoneyRangeLabel(s, f.recChoice, rec),
                [](KhataFilterVm& vm) { vm.clearRec(); }});
  if (saleActive)
    out.append({QStringLiteral("sale"), s[Txt::saleWord] + dot + kbMoneyRangeLabel(s, f.saleChoice, sale),
                [](KhataFilterVm& vm) { vm.clearSale(); }});
  if (discActive)
    out.append({QStringLiteral("disc"), discHead(s) + dot + kbMoneyRangeLabel(s, f.discChoice, disc),
                [](KhataFilterVm& vm) { vm.clearDisc(); }});
  return out;
}

// ---- templates ---------------------------------------------------------------------------------

namespace {
// A missing date is written as JSON null, so the key is always there and readDate turns it back
// into no date.
Json dateJson(const std::optional<QDateTime>& d) {
  if (!d) return nullptr;
  const QString t = d->toString(Qt::ISODateWithMs);
  return t.toStdString();
}
Json textJson(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json str(const QString& t) { return t.toStdString(); }

// A key of the wrong type counts as missing and gives the fallback. An empty string is a real
// value and is returned as it is.
QString readStr(const Json& o, const char* key, const QString& fallback = {}) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}
// Unlike readStr, keeps null or missing apart from empty text, which matters for the user and
// group ids, where having a value at all switches the filter on.
std::optional<QString> readOptStr(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}
// Only a real JSON true counts; a missing key, a number or the text "true" gives false.
bool readTrue(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}
// For switches whose default is on, which readTrue could not express.
bool readBool(const Json& o, const char* key, bool fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
// Tries the format dateJson writes first and then the one without milliseconds. Text that fits
// neither gives no date, so a damaged bound drops away and the rest of the template still loads.
std::optional<QDateTime> readDate(const Json& o, const char* key) {
  const auto t = readOptStr(o, key);
  if (!t || t->isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(*t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(*t, Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// The key names here and in templateFrom must match exactly: a key written but not read, or
// misspelt in one, silently comes back as its default. The board's discount filter has no keys and
// is not kept in a template.
Json templateJson(const KbExportTemplate& t) {
  Json o = Json::object();
  o["id"] = str(t.id);
  o["name"] = str(t.name);
  Json cols = Json::array();
  for (const QString& c : t.cols) cols.push_back(str(c));
  o["cols"] = cols;
  Json custom = Json::array();
  for (const KbCustomCol& c : t.customCols) {
    Json one = Json::object();
    one["key"] = str(c.key);
    one["heading"] = str(c.heading);
    custom.push_back(one);
  }
  o["customCols"] = custom;
  o["format"] = str(t.format);
  o["groupByCustomer"] = t.groupByCustomer;
  o["sortByKhataNo"] = t.sortByKhataNo;
  o["showGuarantorKhatas"] = t.showGuarantorKhatas;
  o["listTitle"] = str(t.listTitle);
  o["sort"] = str(t.sort);
  o["status"] = str(t.status);
  o["due"] = str(t.due);
  o["type"] = str(t.type);
  o["hideSettled"] = t.hideSettled;
  o["createdBy"] = textJson(t.createdBy);
  o["dueFrom"] = dateJson(t.dueFrom);
  o["dueTo"] = dateJson(t.dueTo);
  o["openedFrom"] = dateJson(t.openedFrom);
  o["openedTo"] = dateJson(t.openedTo);
  o["khataNoFrom"] = str(t.khataNoFrom);
  o["khataNoTo"] = str(t.khataNoTo);
  o["npChoice"] = str(t.npChoice);
  o["npFrom"] = str(t.npFrom);
  o["npTo"] = str(t.npTo);
  o["recChoice"] = str(t.recChoice);
  o["recFrom"] = dateJson(t.recFrom);
  o["recTo"] = dateJson(t.recTo);
  o["saleChoice"] = str(t.saleChoice);
  o["saleFrom"] = dateJson(t.saleFrom);
  o["saleTo"] = dateJson(t.saleTo);
  o["groupId"] = textJson(t.groupId);
  o["groupName"] = textJson(t.groupName);
  o["callsThrough"] = dateJson(t.callsThrough);
  o["callsIncludeNoDue"] = t.callsIncludeNoDue;
  o["callsLaterOnly"] = t.callsLaterOnly;
  o["callsHideLate"] = t.callsHideLate;
  return o;
}

// Reads each field on its own with a default, so a partial or partly damaged object still yields a
// usable template. Anything that is not an object gives a blank template with a new id.
KbExportTemplate templateFrom(const Json& o) {
  KbExportTemplate t;
  if (!o.is_object()) {
    t.id = uuidV7();
    return t;
  }
  t.id = readStr(o, "id");
  // Presence is checked before the type because indexing a const JSON object by a missing key is
  // not allowed. A missing id is replaced with a new one, so that kbUpsert can tell the template
  // from others; an id that is text is kept as it stands.
  if (!o.contains("id") || !o["id"].is_string()) t.id = uuidV7();
  t.name = readStr(o, "name");
  // Entries that are not text are skipped while the order of the rest is kept.
  if (auto it = o.find("cols"); it != o.end() && it->is_array())
    for (const Json& c : *it)
      if (c.is_string()) t.cols << QString::fromStdString(c.get<std::string>());
  if (auto it = o.find("customCols"); it != o.end() && it->is_array())
    for (const Json& c : *it)
      if (c.is_object()) t.customCols.append({readStr(c, "heading"), readStr(c, "key")});
  t.format = readStr(o, "format", QStringLiteral("pdf"));
  t.groupByCustomer = readTrue(o, "groupByCustomer");
  t.sortByKhataNo = readTrue(o, "sortByKhataNo");
  t.showGuarantorKhatas = readTrue(o, "showGuarantorKhatas");
  t.listTitle = readStr(o, "listTitle");
  // The defaults here are the neutral values that kbFiltersActive tests for, so a template lacking
  // these keys adds no filter through them.
  t.sort = readStr(o, "sort", QStringLiteral("recentOpened"));
  t.status = readStr(o, "status", QStringLiteral("all"));
  t.due = readStr(o, "due", QStringLiteral("any"));
  t.type = readStr(o, "type", QStringLiteral("any"));
  // A template without this key loads as showing settled khatas, which kbFiltersActive counts as
  // an active filter.
  t.hideSettled = readTrue(o, "hideSettled");
  t.createdBy = readOptStr(o, "createdBy");
  t.dueFrom = readDate(o, "dueFrom");
  t.dueTo = readDate(o, "dueTo");
  t.openedFrom = readDate(o, "openedFrom");
  t.openedTo = readDate(o, "openedTo");
  t.khataNoFrom = readStr(o, "khataNoFrom");
  t.khataNoTo = readStr(o, "khataNoTo");
  t.npChoice = readStr(o, "npChoice");
  t.npFrom = readStr(o, "npFrom");
  t.npTo = readStr(o, "npTo");
  t.recChoice = readStr(o, "recChoice");
  t.recFrom = readDate(o, "recFrom");
  t.recTo = readDate(o, "recTo");
  t.saleChoice = readStr(o, "saleChoice");
  t.saleFrom = readDate(o, "saleFrom");
  t.saleTo = readDate(o, "saleTo");
  t.groupId = readOptStr(o, "groupId");
  t.groupName = readOptStr(o, "groupName");
  t.callsThrough = readDate(o, "callsThrough");
  // The one switch that is on when the key is missing, hence readBool instead of readTrue.
  t.callsIncludeNoDue = readBool(o, "callsIncludeNoDue", true);
  t.callsLaterOnly = readTrue(o, "callsLaterOnly");
  t.callsHideLate = readTrue(o, "callsHideLate");
  return t;
}

// Blank text and anything the parser throws on both become no value, so callers have one failure
// case and no exception reaches them.
std::optional<Json> parseJson(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  try {
    return Json::parse(text.toStdString());
  } catch (...) {
    return std::nullopt;
  }
}
}  // namespace

QString KbExportTemplate::toJsonText() const { return QString::fromStdString(templateJson(*this).dump()); }

KbExportTemplate KbExportTemplate::fromJsonText(const QString& text) {
  const auto j = parseJson(text);
  // Unreadable text is treated as an empty object, so the caller gets a template with defaults and
  // a new id instead of an error.
  return templateFrom(j ? *j : Json::object());
}

// Stores choice words and typed texts, not resolved dates or numbers, so a template saved with
// "month" in March covers April when it is applied in April. Columns, title and layout switches
// are not on the board and keep the template's own defaults. The search text and the discount
// filter are not captured either.
KbExportTemplate kbCaptureTemplate(const KhataBoardState& st, const QString& id, const QString& name,
                                   const QString& format) {
  const KhataFilterValues& f = st.filter;
  KbExportTemplate t;
  t.id = id;
  t.name = name;
  t.format = format;
  t.sort = st.sort;
  t.status = f.status;
  t.due = f.due;
  t.type = f.type;
  t.hideSettled = f.hideSettled;
  t.createdBy = f.createdBy;
  t.dueFrom = f.dueFrom;
  t.dueTo = f.dueTo;
  t.openedFrom = f.openedFrom;
  t.openedTo = f.openedTo;
  t.khataNoFrom = st.khataNoFrom;
  t.khataNoTo = st.khataNoTo;
  t.npChoice = f.npChoice;
  t.npFrom = st.npFrom;
  t.npTo = st.npTo;
  t.recChoice = f.recChoice;
  t.recFrom = f.recFrom;
  t.recTo = f.recTo;
  t.saleChoice = f.saleChoice;
  t.saleFrom = f.saleFrom;
  t.saleTo = f.saleTo;
  t.groupId = f.groupId;
  t.groupName = f.groupName;
  t.callsThrough = f.callsThrough;
  t.callsIncludeNoDue = f.callsIncludeNoDue;
  t.callsLaterOnly = f.callsLaterOnly;
  t.callsHideLate = f.callsHideLate;
  return t;
}

// Overwrites every filter a template can hold, including those it leaves empty, so nothing of the
// earlier filter mixes in. The search text stays as it was.
void kbApplyTemplate(KhataBoardState& st, const KbExportTemplate& v, bool withSort) {
  // A sort the catalogue does not know is ignored, and the board keeps its current one.
  if (withSort && isKbSortId(v.sort)) st.sort = v.sort;
  KhataFilterValues& f = st.filter;
  f.status = v.status;
  f.due = v.due;
  f.type = v.type;
  f.hideSettled = v.hideSettled;
  f.createdBy = v.createdBy;
  f.dueFrom = v.dueFrom;
  f.dueTo = v.dueTo;
  f.openedFrom = v.openedFrom;
  f.openedTo = v.openedTo;
  // These four texts sit on the state itself and not in its filter, so they need their own
  // assignments beside the filter fields.
  st.khataNoFrom = v.khataNoFrom;
  st.khataNoTo = v.khataNoTo;
  f.npChoice = v.npChoice;
  st.npFrom = v.npFrom;
  st.npTo = v.npTo;
  f.recChoice = v.recChoice;
  f.recFrom = v.recFrom;
  f.recTo = v.recTo;
  f.saleChoice = v.saleChoice;
  f.saleFrom = v.saleFrom;
  f.saleTo = v.saleTo;
  f.groupId = v.groupId;
  f.groupName = v.groupName;
  f.callsThrough = v.callsThrough;
  f.callsIncludeNoDue = v.callsIncludeNoDue;
  f.callsLaterOnly = v.callsLaterOnly;
  f.callsHideLate = v.callsHideLate;
  // Templates carry no discount filter, so it is cleared here; otherwise one set earlier would go
  // on narrowing the board under the applied template.
  f.discChoice.clear();
  f.discFrom.reset();
  f.discTo.reset();
  // A template that filters by recovery or sale and shows settled khatas records true as the
  // remembered hide setting. In every other case the memory is emptied, so a value left from an
  // earlier money filter cannot linger.
  if ((!v.recChoice.isEmpty() || !v.saleChoice.isEmpty()) && !v.hideSettled)
    f.savedHideSettled = true;
  else
    f.savedHideSettled.reset();
  // The new filter gives a different list, so paging starts again from the first page.
  st.limit = kBoardFirstPage;
}

// Keeps the filters and the sort under a new id and name, and resets all that concerns the
// exported document: columns, format, grouping and title.
KbExportTemplate kbCopyPreset(const KbExportTemplate& view, const QString& id, const QString& name) {
  KbExportTemplate t = view;
  t.id = id;
  t.name = name;
  t.cols.clear();
  t.customCols.clear();
  t.format = QStringLiteral("pdf");
  t.groupByCustomer = t.sortByKhataNo = t.showGuarantorKhatas = false;
  t.listTitle.clear();
  return t;
}

// Replaces in place so an edited template keeps its position: B changed in A, B, C gives A, new B,
// C. One with an id not in the list goes to the end. If the id occurs more than once, each
// occurrence is replaced.
QList<KbExportTemplate> kbUpsert(const QList<KbExportTemplate>& list, const KbExportTemplate& view) {
  QList<KbExportTemplate> out;
  bool found = false;
  for (const auto& t : list) {
    if (t.id == view.id) {
      out << view;
      found = true;
    } else {
      out << t;
    }
  }
  if (!found) out << view;
  return out;
}

// Missing, unreadable or non-array text all give an empty list, and entries that are not objects
// are skipped, so one bad entry does not cost the others. An entry without an id gets a different
// new one on each load until the list is saved.
QList<KbExportTemplate> loadKbTemplates(UserPrefs& prefs, const QString& key) {
  const auto text = prefs.get(key);
  if (!text) return {};
  const auto j = parseJson(*text);
  if (!j || !j->is_array()) return {};
  QList<KbExportTemplate> out;
  for (const Json& e : *j)
    if (e.is_object()) out << templateFrom(e);
  return out;
}

void saveKbTemplates(UserPrefs& prefs, const QList<KbExportTemplate>& templates, const QString& key) {
  Json arr = Json::array();
  // Only the first kMaxSavedSetups entries are written, so the order of the list decides which are
  // kept.
  for (int i = 0; i < templates.size() && i < kMaxSavedSetups; ++i) arr.push_back(templateJson(templates[i]));
  prefs.set(key, QString::fromStdString(arr.dump()));
}

// Reads the ids of the presets the user has hidden, with the same tolerance for bad text as
// loadKbTemplates.
QStringList loadHiddenPresets(UserPrefs& prefs) {
  const auto text = prefs.get(kBoardViewsHiddenKey);
  if (!text) return {};
  const auto j = parseJson(*text);
  if (!j || !j->is_array()) return {};
  QStringList out;
  for (const Json& e : *j) {
    // An entry that is not text is kept as its JSON form, so the number 5 becomes the id "5".
    const QString id = e.is_string() ? QString::fromStdString(e.get<std::string>()) : QString::fromStdString(e.dump());
    // Repeats are dropped and the first position is kept, so removing an id once from the list is
    // enough to show the preset again.
    if (!out.contains(id)) out << id;
  }
  return out;
}

void saveHiddenPresets(UserPrefs& prefs, const QStringList& ids) {
  Json arr = Json::array();
  for (const QString& id : ids) arr.push_back(str(id));
  prefs.set(kBoardViewsHiddenKey, QString::fromStdString(arr.dump()));
}

// Tests only that a cursor exists for user_settings, not what it holds.
bool kbTemplatesReady(AppDb& db) { return db.cursorFor(QStringLiteral("user_settings")).has_value(); }

// Built on each call so the names follow the current language, while the ids stay fixed;
// visibleKbPresets matches saved edits and hidden entries by those ids. The month presets hold the
// word "month" and so always mean the current one. Fields that make does not set keep the
// template's own defaults.
QList<KbExportTemplate> defaultKbPresets(const Strings& s) {
  auto make = [](QString id, QString name, QString sort, QString due, bool hide, QString rec, QString sale) {
    KbExportTemplate t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.sort = std::move(sort);
    t.due = std::move(due);
    t.hideSettled = hide;
    t.recChoice = std::move(rec);
    t.saleChoice = std::move(sale);
    return t;
  };
  return {make(QStringLiteral("def:recovery_month"), s[Txt::thisMonthRecovery], QStringLiteral("recentActive"),
               QStringLiteral("any"), false, QStringLiteral("month"), {}),
          make(QStringLiteral("def:sales_month"), s[Txt::thisMonthSales], QStringLiteral("recentOpened"),
               QStringLiteral("any"), false, {}, QStringLiteral("month")),
          make(QStringLiteral("def:calls_today"), s[Txt::callingListToday], QStringLiteral("mostOverdue"),
               QStringLiteral("calls"), true, {}, {}),
          make(QStringLiteral("def:very_late"), s[Txt::veryLate30Plus], QStringLiteral("mostOverdue"),
               QStringLiteral("overMonth"), true, {}, {})};
}

QList<KbExportTemplate> visibleKbPresets(const Strings& s, const QList<KbExportTemplate>& saved,
                                         const QStringList& hidden) {
  // Saved templates with a default id are the user's edited copies of the built-in presets. If an
  // id was saved twice, the later one wins.
  QHash<QString, KbExportTemplate> savedDefaults;
  for (const auto& t : saved)
    if (isDefaultPreset(t.id)) savedDefaults.insert(t.id, t);
  QList<KbExportTemplate> out;
  for (const auto& d : defaultKbPresets(s)) {
    // Hiding is checked before the saved copy is looked up, so a hidden default stays away even if
    // it has been edited.
    if (hidden.contains(d.id)) continue;
    // An edited copy takes the place of the built-in one, so it shows once and in the usual order.
    out << savedDefaults.value(d.id, d);
  }
  // The user's own templates follow the defaults in saved order. The hidden list is not consulted
  // for them.
  for (const auto& t : saved)
    if (!isDefaultPreset(t.id)) out << t;
  return out;
}

// Describes a template in one line: its filters, then its sort after a wider separator. With
// status "all", type "any", due "any", settled khatas hidden and nothing else set, no filter part
// is left and the text for all stands in.
QString kbPresetSummary(const Strings& s, const KbExportTemplate& v) {
  QStringList parts;
  if (!v.recChoice.isEmpty()) parts << s[Txt::recovered];
  if (!v.saleChoice.isEmpty()) parts << s[Txt::saleWord];
  if (v.due == u"calls")
    parts << QStringLiteral("Calling List");
  else if (v.due != u"any")
    parts << dueBucketLabel(s, v.due);
  parts << statusLabel(s, v.status);
  parts << typeLabel(s, v.type);
  if (!v.npChoice.isEmpty()) parts << s[Txt::noPaymentReceived];
  if (v.groupName) parts << s[Txt::group] + QStringLiteral(": ") + *v.groupName;
  if (!v.hideSettled) parts << s[Txt::settledShown];
  // The label helpers return empty text for neutral values, and those are removed in one go here.
  // This has to happen before the empty test below, which would otherwise never be met.
  parts.removeAll(QString());
  if (parts.isEmpty()) parts << s[Txt::pAll];
  return parts.join(QStringLiteral(" · ")) + QStringLiteral("  ·  ") + kbSortLabel(s, v.sort);
}

// Stores the last filter with the user and business it belongs to, so kbReadFilterMemory can
// refuse it for someone else.
QString kbFilterMemoryText(const QString& uid, const std::optional<QString>& biz, const KbExportTemplate& filter) {
  Json o = Json::object();
  o["uid"] = str(uid);
  o["biz"] = textJson(biz);
  o["filter"] = templateJson(filter);
  return QString::fromStdString(o.dump());
}

// Gives the remembered filter back only to the user who stored it, and for the same business when
// one was recorded. Unreadable text or a missing filter object also gives nothing.
std::optional<KbExportTemplate> kbReadFilterMemory(const QString& text, const QString& uid,
                                                   const std::optional<QString>& biz) {
  const auto j = parseJson(text);
  if (!j || !j->is_object()) return std::nullopt;
  if (readStr(*j, "uid") != uid || !(*j)["uid"].is_string()) return std::nullopt;
  const auto storedBiz = readOptStr(*j, "biz");
  // A memory stored without a business is accepted for whichever one is open now; a recorded
  // business must match, and having none open does not match it.
  if (storedBiz && storedBiz != biz) return std::nullopt;
  auto it = j->find("filter");
  if (it == j->end() || !it->is_object()) return std::nullopt;
  Json filter = *it;
  // With no recorded business there is no telling which one the group belongs to, so the group is
  // removed and the other filters are kept. The erasing is done on a copy, since the parsed text
  // is const.
  if (!storedBiz) {
    filter.erase("groupId");
    filter.erase("groupName");
  }
  return templateFrom(filter);
}

}  // namespace qirvane
