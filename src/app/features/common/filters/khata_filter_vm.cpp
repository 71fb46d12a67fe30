/*
 * Holds the filter values and applies the rules between them whenever one is changed. Setting an
 * ordinary filter ends the money reports through bothMoneyOff, while a report that becomes active
 * clears the other reports and most filters through its exclusive method. Both paths share
 * savedHideSettled, which keeps the hide-settled value from before it was forced off until
 * restoreHideSettled may put it back. Several methods therefore depend on the order of their
 * steps. The typed bounds live outside the model and are read again at each question, and
 * snapshot, restore and displacedSince let a caller undo a change or learn what it switched off.
 */
#include "features/common/filters/khata_filter_vm.h"

#include "core/format/khata_phone.h"

namespace qirvane {

// displacedSince walks this list, so a filter missing here is not reported as displaced, and its
// results come in this order. Each key needs a branch in isNeutral, which treats an unknown key as
// neutral.
const QStringList& khataFilterKeys() {
  static const QStringList keys{QStringLiteral("balance"), QStringLiteral("hideSettled"), QStringLiteral("due"),   QStringLiteral("dueRange"), QStringLiteral("noPay"),
                                QStringLiteral("type"),    QStringLiteral("opened"),      QStringLiteral("khataNo"), QStringLiteral("addedBy"), QStringLiteral("group"),
                                QStringLiteral("sale"),    QStringLiteral("rec"),         QStringLiteral("disc")};
  return keys;
}

namespace {
std::optional<qint64> wholeNumber(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}
}  // namespace

// The lower bound decides: without a readable one the upper is ignored. "60" and "30" give (30,
// 60), while "60" and an empty text give 60 with no upper limit.
std::pair<std::optional<qint64>, std::optional<qint64>> npRangeOf(const QString& from, const QString& to) {
  const auto low = wholeNumber(from);
  if (!low) return {std::nullopt, std::nullopt};
  const auto high = wholeNumber(to);
  if (!high) return {low, std::nullopt};
  if (*high < *low) return {high, low};
  return {low, high};
}

std::optional<qint64> khataNoOf(const QString& typed) { return parseKhataNoInput(typed).number; }

// The values are copied, but the field pointers are kept as they are, so the bound texts must
// outlive this model. A null pointer reads as empty text and ignores writes.
KhataFilterVm::KhataFilterVm(const KhataFilterValues& values, KhataFilterFields fields, QDateTime today)
    : KhataFilterValues(values), fields_(fields), today_(std::move(today)) {}

// "custom" counts only once it has a date. Until then applyRec, applySale and applyDisc store the
// choice but leave the other filters alone.
bool KhataFilterVm::reportActive(const QString& choice, const std::optional<QDateTime>& from,
                                 const std::optional<QDateTime>& to) {
  if (choice == u"all" || choice == u"today" || choice == u"month") return true;
  return choice == u"custom" && (from || to);
}

std::optional<qint64> KhataFilterVm::khataNoFrom() const { return khataNoOf(textOf(fields_.khataNoFrom)); }
std::optional<qint64> KhataFilterVm::khataNoTo() const { return khataNoOf(textOf(fields_.khataNoTo)); }

std::pair<std::optional<qint64>, std::optional<qint64>> KhataFilterVm::npCustomRange() const {
  return npRangeOf(textOf(fields_.npFrom), textOf(fields_.npTo));
}

std::optional<qint64> KhataFilterVm::noPaymentDays() const {
  if (npChoice == u"30-60") return 30;
  if (npChoice == u"60-90") return 60;
  if (npChoice == u"custom") return npCustomRange().first;
  return std::nullopt;
}

std::optional<qint64> KhataFilterVm::noPaymentDaysMax() const {
  if (npChoice == u"30-60") return 60;
  if (npChoice == u"60-90") return 90;
  if (npChoice == u"custom") return npCustomRange().second;
  return std::nullopt;
}

// Asks whether something really narrows the list, so it uses parsed numbers and active reports. A
// custom no-payment choice without a number is not active here, although isNeutral already calls
// it set.
bool KhataFilterVm::filtersActive() const {
  const bool neutral = hideSettled && !createdBy && !groupId && status == u"all" && due == u"any" &&
                       type == u"any" && !dueFrom && !dueTo && !openedFrom && !openedTo && !khataNoFrom() &&
                       !khataNoTo() && !noPaymentDays() && !noPaymentDaysMax() && !recActive() && !saleActive() &&
                       !discActive();
  return !neutral;
}

bool KhataFilterVm::isNeutral(const QString& key) const {
  if (key == u"balance") return status == u"all";
  if (key == u"hideSettled") return hideSettled;
  if (key == u"due") return due == u"any";
  if (key == u"dueRange") return !dueFrom && !dueTo;
  if (key == u"noPay") return npChoice.isEmpty();
  if (key == u"type") return type == u"any";
  if (key == u"opened") return !openedFrom && !openedTo;
  if (key == u"khataNo") return textOf(fields_.khataNoFrom).trimmed().isEmpty() && textOf(fields_.khataNoTo).trimmed().isEmpty();
  if (key == u"addedBy") return !createdBy;
  if (key == u"group") return !groupId;
  if (key == u"sale") return saleChoice.isEmpty();
  if (key == u"rec") return recChoice.isEmpty();
  if (key == u"disc") return discChoice.isEmpty();
  return true;
}

void KhataFilterVm::pickStatus(const QString& value) {
  status = value;
  // Ending the reports can bring back a saved hide-settled value, so this has to come before the
  // "settled" line below, which must have the last word.
  if (value != u"all") bothMoneyOff();
  // The same two statuses for which balanceBlocksDue is true: the due and no-payment filters are
  // dropped as well as veiled.
  if (value == u"settled" || value == u"advance") {
    due = QStringLiteral("any");
    dueFrom.reset();
    dueTo.reset();
    npChoice.clear();
  }
  if (value == u"settled") hideSettled = false;
}

void KhataFilterVm::setHideSettled(bool on) {
  hideSettled = on;
  // A direct choice replaces the saved value. Were it dropped after bothMoneyOff, the restore in
  // there could overwrite the value just set.
  savedHideSettled.reset();
  if (on) {
    bothMoneyOff();
    if (status == u"settled") status = QStringLiteral("all");
  }
}

// The new type is stored before the reports end, so that restoreHideSettled sees "fullPay" and
// keeps the saved value. Example: a report saved true; picking "fullPay" keeps that true aside
// with the switch off, and picking "any" later turns it on again.
void KhataFilterVm::pickType(const QString& value) {
  const bool wasFullPay = type == u"fullPay";
  type = value;
  if (value != u"any") bothMoneyOff();
  if (value == u"fullPay") {
    putAsideHideSettled();
  } else if (wasFullPay) {
    restoreHideSettled();
  }
}

void KhataFilterVm::pickNoPay(const QString& choice) {
  npChoice = choice;
  if (!choice.isEmpty()) bothMoneyOff();
}

// Any text that is not blank ends the reports, even if it is no number.
void KhataFilterVm::touchNoPayCustom() {
  if (!textOf(fields_.npFrom).trimmed().isEmpty() || !textOf(fields_.npTo).trimmed().isEmpty()) bothMoneyOff();
}

void KhataFilterVm::applyOpenedRange(std::optional<QDateTime> from, std::optional<QDateTime> to) {
  openedFrom = std::move(from);
  openedTo = std::move(to);
  if (openedFrom || openedTo) bothMoneyOff();
}

// An empty id means the same as no id, so createdBy does not hold an empty string after this call.
void KhataFilterVm::pickCreatedBy(const std::optional<QString>& userId) {
  createdBy = userId && !userId->isEmpty() ? userId : std::nullopt;
  if (createdBy) bothMoneyOff();
}

void KhataFilterVm::pickGroup(const std::optional<QString>& id, const std::optional<QString>& name) {
  groupId = id && !id->isEmpty() ? id : std::nullopt;
  groupName = groupId ? name : std::nullopt;
  if (groupId) bothMoneyOff();
}

void KhataFilterVm::resetCallOptions() {
  callsThrough.reset();
  callsIncludeNoDue = true;
  callsLaterOnly = false;
  callsHideLate = false;
}

// A bucket and a date range exclude each other, so a real bucket drops the dates; "any" leaves
// them. Call options are reset only on leaving "calls", which is why the old value is read first.
void KhataFilterVm::pickDueBucket(const QString& bucket) {
  const bool wasCalls = due == u"calls";
  due = bucket;
  if (bucket != u"any") {
    bothMoneyOff();
    dueFrom.reset();
    dueTo.reset();
  }
  if (wasCalls && bucket != u"calls") resetCallOptions();
}

// An empty range only removes the dates and keeps a chosen bucket; clearDueAll drops both.
void KhataFilterVm::applyDueRange(std::optional<QDateTime> from, std::optional<QDateTime> to) {
  dueFrom = std::move(from);
  dueTo = std::move(to);
  if (dueFrom || dueTo) {
    due = QStringLiteral("any");
    bothMoneyOff();
  }
}

void KhataFilterVm::applyDueSheet(const QString& bucket, std::optional<QDateTime> from, std::optional<QDateTime> to) {
  if (!bucket.isEmpty()) {
    pickDueBucket(bucket);
  } else if (!from && !to) {
    clearDueAll();
  } else {
    applyDueRange(std::move(from), std::move(to));
  }
}

void KhataFilterVm::pickCalls(std::optional<QDateTime> through, std::optional<bool> hideLate) {
  bool late = hideLate.value_or(callsHideLate);
  // Compared before `through` is moved away below. A day before today switches hide-late off, even
  // if the caller asked for it.
  if (through && *through < today_) late = false;
  pickDueBucket(QStringLiteral("calls"));
  callsThrough = std::move(through);
  callsHideLate = late;
  callsLaterOnly = false;
}

void KhataFilterVm::clearDueAll() {
  due = QStringLiteral("any");
  dueFrom.reset();
  dueTo.reset();
  resetCallOptions();
}

// Dates are kept only for "custom"; "month" stores none even if some are passed. The choice must
// be stored before recExclusive runs, because the restore checks inside it rely on recActive.
void KhataFilterVm::applyRec(const QString& choice, std::optional<QDateTime> from, std::optional<QDateTime> to) {
  recChoice = choice;
  const bool custom = choice == u"custom";
  recFrom = custom ? std::move(from) : std::nullopt;
  recTo = custom ? std::move(to) : std::nullopt;
  if (recActive()) recExclusive();
}

void KhataFilterVm::applySale(const QString& choice, std::optional<QDateTime> from, std::optional<QDateTime> to) {
  saleChoice = choice;
  const bool custom = choice == u"custom";
  saleFrom = custom ? std::move(from) : std::nullopt;
  saleTo = custom ? std::move(to) : std::nullopt;
  if (saleActive()) saleExclusive();
}

void KhataFilterVm::applyDisc(const QString& choice, std::optional<QDateTime> from, std::optional<QDateTime> to) {
  discChoice = choice;
  const bool custom = choice == u"custom";
  discFrom = custom ? std::move(from) : std::nullopt;
  discTo = custom ? std::move(to) : std::nullopt;
  if (discActive()) discExclusive();
}

void KhataFilterVm::clearRec() {
  recChoice.clear();
  recFrom.reset();
  recTo.reset();
  restoreHideSettled();
}

void KhataFilterVm::clearSale() {
  saleChoice.clear();
  saleFrom.reset();
  saleTo.reset();
  restoreHideSettled();
}

void KhataFilterVm::clearDisc() {
  discChoice.clear();
  discFrom.reset();
  discTo.reset();
  restoreHideSettled();
}

// Each clear tries to restore hide-settled, but this succeeds only once no report is active and
// the type is not "fullPay", at the latest in the last call.
void KhataFilterVm::bothMoneyOff() {
  clearRec();
  clearSale();
  clearDisc();
}

// Saves only the first time. A second save would record the forced false and lose the value to
// return to.
void KhataFilterVm::putAsideHideSettled() {
  if (!savedHideSettled) savedHideSettled = hideSettled;
  hideSettled = false;
}

void KhataFilterVm::recExclusive() {
  clearSale();
  clearDisc();
  // Must come before otherFiltersOff, which forces the switch off. When moving from a sale report
  // to this one, the value saved by the sale report is kept: saved true stays true, although the
  // switch now reads false.
  if (!savedHideSettled) savedHideSettled = hideSettled;
  otherFiltersOff();
}

void KhataFilterVm::saleExclusive() {
  clearRec();
  clearDisc();
  if (!savedHideSettled) savedHideSettled = hideSettled;
  otherFiltersOff();
}

void KhataFilterVm::discExclusive() {
  clearRec();
  clearSale();
  if (!savedHideSettled) savedHideSettled = hideSettled;
  otherFiltersOff();
}

// Leaves the khata number bounds alone, so they can be combined with a report. The saved
// hide-settled value and the report choices also stay, since the calling report still needs them.
void KhataFilterVm::otherFiltersOff() {
  status = QStringLiteral("all");
  due = QStringLiteral("any");
  resetCallOptions();
  type = QStringLiteral("any");
  hideSettled = false;
  createdBy.reset();
  groupId.reset();
  groupName.reset();
  dueFrom.reset();
  dueTo.reset();
  openedFrom.reset();
  openedTo.reset();
  npChoice.clear();
  // Clearing a shared text notifies the views bound to it, but only if it was not already empty.
  setTextOf(fields_.npFrom, {});
  setTextOf(fields_.npTo, {});
}

void KhataFilterVm::clearAll() {
  // Dropped first so that the clear calls at the end find nothing to restore and the default true
  // set below survives.
  savedHideSettled.reset();
  otherFiltersOff();
  hideSettled = true;
  setTextOf(fields_.khataNoFrom, {});
  setTextOf(fields_.khataNoTo, {});
  clearRec();
  clearSale();
  clearDisc();
}

void KhataFilterVm::restoreHideSettled() {
  // The switch returns only when nothing forces it off any longer. The saved value is then used
  // up, so a repeated call does nothing.
  if (recActive() || saleActive() || discActive() || type == u"fullPay" || !savedHideSettled) return;
  hideSettled = *savedHideSettled;
  savedHideSettled.reset();
}

KhataFilterSnap KhataFilterVm::snapshot() const {
  return {values(), textOf(fields_.khataNoFrom), textOf(fields_.khataNoTo), textOf(fields_.npFrom),
          textOf(fields_.npTo)};
}

void KhataFilterVm::restore(const KhataFilterSnap& snap) {
  // Assigns the values part alone; the field pointers and today's date stay. The texts are written
  // through the pointers, so other views of them follow.
  static_cast<KhataFilterValues&>(*this) = snap.values;
  setTextOf(fields_.khataNoFrom, snap.khataNoFrom);
  setTextOf(fields_.khataNoTo, snap.khataNoTo);
  setTextOf(fields_.npFrom, snap.npFrom);
  setTextOf(fields_.npTo, snap.npTo);
}

QStringList KhataFilterVm::displacedSince(const KhataFilterSnap& snap, const QString& except) const {
  BoundText a, b, c, d;
  a.setText(snap.khataNoFrom);
  b.setText(snap.khataNoTo);
  c.setText(snap.npFrom);
  d.setText(snap.npTo);
  const KhataFilterVm before(snap.values, {&a, &b, &c, &d}, today_);
  QStringList out;
  for (const QString& key : khataFilterKeys()) {
    if (key == except) continue;
    // Lists filters that went from set to neutral; one that merely changed its value is left out.
    // With due "overdue" before and a received report applied since, `except` "rec" gives "due".
    if (!before.isNeutral(key) && isNeutral(key)) out << key;
  }
  return out;
}

}  // namespace qirvane
