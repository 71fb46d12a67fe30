/*
 * Keeps typed fields, rows and amount boxes in step. Most field setters store the text, sync
 * profit or total in spread mode, and call generate, which rebuilds the rows behind the kept ones.
 * Editing a box cascades over later rows instead, and picking a date re-sorts and rebalances.
 * rows_ and boxes_ are parallel lists, so code that changes one must update the other at the same
 * index. submit rebalances once more before it checks the rows and builds the draft.
 */
#include "core/khata/planner_model.h"

#include <algorithm>
#include <cmath>

namespace qirvane::khata {

// Seeding order matters: the fields must be filled before syncFromTotal and generate read them,
// and ready_ is set last so that the markDirty calls made on the way don't count as user edits.
PlannerModel::PlannerModel(PlannerInputs inputs, const QDateTime& now) : in_(std::move(inputs)) {
  const std::optional<InstallmentDraft>& d = in_.draft;
  if (d) {
    for (const ScheduleRow& r : d->rows) {
      // Rows with nothing paid are not kept, so a later generate replaces them.
      if (r.paidPaisa < 1) continue;
      (r.paidPaisa >= r.amountPaisa ? locked_ : partial_) << r;
    }
  }
  count = QString::number(d ? d->count : 3);
  profit = d && d->profitPct > 0 ? fmtPct(d->profitPct) : QString();
  // A plan's own rows without a stored day keep their day: the largest day they fall on
  // (a short month only ever lowers it), not today's.
  int ownDay = 0;
  if (d && !d->dueDay && d->frequency != kWeekly)
    for (const ScheduleRow& r : d->rows) ownDay = std::max(ownDay, r.dueDate.date().day());
  // Draft rows on 28 February and 31 March give ownDay 31; a weekly draft leaves it 0 and today's
  // day is used.
  dueDay = QString::number(d && d->dueDay ? *d->dueDay : ownDay > 0 ? ownDay : now.date().day());
  const qint64 startTotal = in_.principalPaisa + (in_.spread && d ? d->markupPaisa : 0);
  total = startTotal < 1 ? QString() : paisaToRupees(startTotal);
  advance = in_.advancePaisa < 1 ? QString() : paisaToRupees(in_.advancePaisa);
  if (in_.spread) syncFromTotal();
  frequency = d ? d->frequency : kMonthly;
  if (in_.split)
    split = *in_.split;
  else if (d && d->split)
    split = *d->split;
  else
    split = {DraftLeg{std::nullopt, 0}};
  khataDate = d && d->khataDate ? *d->khataDate : in_.khataDate.value_or(now);
  if (d && !d->rows.isEmpty()) planFirst_ = QDateTime(d->rows.first().dueDate.date(), QTime(0, 0));
  // The draft's rows are reused only while its total and advance still match the inputs; otherwise
  // the schedule is worked out again.
  if (d && d->totalPaisa == in_.principalPaisa && d->downPaymentPaisa == in_.advancePaisa && !d->rows.isEmpty())
    setRows(d->rows);
  else
    generate();
  ready_ = true;
}

qint64 PlannerModel::goodsPaisa() const { return in_.spread ? in_.principalPaisa : rupeesToPaisa(total); }

double PlannerModel::profitPct() const {
  bool ok = false;
  const double v = profit.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

qint64 PlannerModel::markup() const {
  // In spread mode the typed total already holds the profit. With principal 100000, total 110000
  // and advance 10000, financed is 90000, markup 10000 and toSplit 100000.
  if (in_.spread) return rupeesToPaisa(total) - in_.principalPaisa;
  return installmentMarkup(financed(), profitPct());
}

std::optional<int> PlannerModel::dueDayValue() const {
  bool ok = false;
  const int v = dueDay.trimmed().toInt(&ok);
  if (!ok || v < 1 || v > 31) return std::nullopt;
  return v;
}

QDateTime PlannerModel::firstDue() const {
  if (planFirst_) return *planFirst_;
  const auto day = dueDayValue();
  if (frequency != kWeekly && day) return firstMonthlyDueAfter(*day, khataDate);
  return khataDate;
}

int PlannerModel::planDay(const QList<ScheduleRow>& kept) const {
  if (frequency == kWeekly) return 0;
  if (const auto day = dueDayValue()) return *day;
  if (planFirst_) return planFirst_->date().day();
  return kept.isEmpty() ? 0 : kept.first().dueDate.date().day();
}

qint64 PlannerModel::paidAt(int i) const {
  // Locked rows give 0 here, so their box shows the full amount, while a partly paid row of 5000
  // with 2000 paid shows 3000.
  return isPartial(i) && i >= 0 && i < rows_.size() ? rows_[i].paidPaisa : 0;
}

qint64 PlannerModel::boxAt(int i) const { return rows_[i].amountPaisa - paidAt(i); }

qint64 PlannerModel::paidInBoxes() const {
  qint64 sum = 0;
  for (int i = lockedCount(); i < anchor() && i < rows_.size(); ++i) sum += rows_[i].paidPaisa;
  return sum;
}

std::optional<int> PlannerModel::brokenRow() const {
  for (int i = 0; i < rows_.size(); ++i) {
    const auto& r = rows_[i];
    // A row may not be set below what was already paid on it.
    if (r.amountPaisa < 0 || (r.paidPaisa > 0 && r.paidPaisa > r.amountPaisa)) return i;
  }
  return std::nullopt;
}

bool PlannerModel::invalid() const { return rows_.isEmpty() || rows_.last().amountPaisa < 0 || brokenRow().has_value(); }

void PlannerModel::markDirty() {
  if (ready_) dirty_ = true;
}

void PlannerModel::setCount(const QString& t) {
  count = t;
  markDirty();
  generate();
}
void PlannerModel::setDueDay(const QString& t) {
  // Retyping the same day keeps the seeded first due; a different day drops it so that firstDue
  // works from the new day.
  if (t.trimmed() != dueDay.trimmed()) planFirst_.reset();
  dueDay = t;
  markDirty();
  generate();
}
void PlannerModel::setFrequency(const QString& f) {
  const QString next = f == kWeekly ? kWeekly : kMonthly;
  if (next != frequency) planFirst_.reset();
  frequency = next;
  generate();
}
void PlannerModel::setTotal(const QString& t) {
  total = t;
  markDirty();
  syncFromTotal();
  generate();
}
void PlannerModel::setAdvance(const QString& t) {
  advance = t;
  markDirty();
  syncFromTotal();
  generate();
}
void PlannerModel::setProfit(const QString& t) {
  profit = t;
  markDirty();
  syncFromProfit();
  generate();
}
void PlannerModel::setKhataDate(const QDateTime& d) {
  if (d.date() != khataDate.date()) planFirst_.reset();
  khataDate = d;
  dirty_ = true;
  // Once any row is fully or partly paid, a new khata date leaves the schedule as it stands.
  if (!hasLocked()) generate();
}
void PlannerModel::setSplit(const QList<DraftLeg>& legs) {
  split = legs;
  markDirty();
}
void PlannerModel::setBox(int i, const QString& text) {
  if (i < 0 || i >= boxes_.size()) return;
  boxes_[i] = text;
  markDirty();
  cascade(i);
}
void PlannerModel::pickDate(int i, const QDateTime& d) {
  if (i < 0 || i >= rows_.size()) return;
  rows_[i].dueDate = QDateTime(d.date(), QTime(0, 0));
  // Sorting comes first because rebalance puts the difference on whichever row is last by then.
  sortByDate();
  rebalance();
  markDirty();
}

void PlannerModel::generate() {
  bool ok = false;
  int n = count.trimmed().toInt(&ok);
  if (!ok) n = 0;
  QList<ScheduleRow> kept = locked_;
  for (int k = 0; k < partial_.size(); ++k) {
    ScheduleRow r = partial_[k];
    const int at = lockedCount() + k;
    // Partly paid rows keep the date and amount edited in the form; during seeding rows_ is still
    // empty, so the draft's values stand.
    if (at < rows_.size()) {
      r.dueDate = rows_[at].dueDate;
      r.amountPaisa = rows_[at].amountPaisa;
    }
    kept << r;
  }
  const qint64 target = toSplit();
  QList<ScheduleRow> next;
  const auto renumbered = [](QList<ScheduleRow> rows, int from) {
    for (int i = 0; i < rows.size(); ++i) rows[i].seq = from + i;
    return rows;
  };
  if (n < 1 || n > kMaxCount || target <= 0) {
    next = renumbered(kept, 1);
  } else if (kept.isEmpty()) {
    next = suggestSchedule(target, n, firstDue(), frequency, planDay(kept));
  } else {
    const qint64 rest = target - scheduleSum(kept);
    // The typed count includes the kept rows: 5 with 2 kept plans 3 more. If money remains, at
    // least one row is added even when the count is already used up.
    const int count = std::clamp(n - int(kept.size()), rest > 0 ? 1 : 0, kMaxCount);
    next = renumbered(kept, 1);
    if (count > 0) {
      // One period after the last kept row, on the plan's own day: a kept row that a short
      // month clamped does not carry its clamp onto the rows after it.
      const int day = planDay(kept);
      const QDateTime start = dueDateForSeq(kept.last().dueDate, 1, frequency, day);
      next << renumbered(suggestSchedule(rest, count, start, frequency, day), int(kept.size()) + 1);
    }
  }
  setRows(next);
}

void PlannerModel::setRows(const QList<ScheduleRow>& rows) {
  rows_ = rows;
  boxes_.clear();
  for (int i = 0; i < rows_.size(); ++i) boxes_ << paisaToRupees(boxAt(i));
  markDirty();
}

void PlannerModel::refreshBox(int i) { boxes_[i] = paisaToRupees(boxAt(i)); }

void PlannerModel::syncFromTotal() {
  if (!in_.spread) return;
  const qint64 m = rupeesToPaisa(total) - in_.principalPaisa;
  const qint64 base = financed();
  if (m < 1 || base < 1) {
    profit.clear();
  } else {
    // The percentage is rounded to two decimals for display only: 10000 on 90000 gives 11.11,
    // while markup still comes from the total, so rounding doesn't alter the split.
    const double p = std::round(double(m) * 100.0 / double(base) * 100.0) / 100.0;
    profit = fmtPct(p);
  }
  markDirty();
}

void PlannerModel::syncFromProfit() {
  if (!in_.spread) return;
  total = paisaToRupees(in_.principalPaisa + installmentMarkup(financed(), profitPct()));
}

// Rows up to k are read back from their boxes and the rest is shared in steps of 100 paisa, the
// last row taking the remainder. With 100000 to split over 4 rows and the first set to 30000, the
// next two get 23300 and the last 23400. If the boxes exceed the target, the shares are 0 and the
// last row goes negative, which invalid reports.
void PlannerModel::cascade(int k) {
  const int n = int(rows_.size());
  if (n == 0 || k < 0 || k >= n) return;
  for (int i = 0; i <= k; ++i) rows_[i].amountPaisa = rupeesToPaisa(boxes_[i]) + paidAt(i);
  const int m = n - k - 1;
  if (m <= 0) return;
  qint64 c = 0;
  for (int i = 0; i <= k; ++i) c += rows_[i].amountPaisa;
  const qint64 rest = toSplit() - c;
  qint64 share = qint64(std::floor(double(rest) / m / 100.0)) * 100;
  if (share < 0) share = 0;
  for (int i = k + 1; i < n - 1; ++i) rows_[i].amountPaisa = share;
  rows_[n - 1].amountPaisa = rest - share * (m - 1);
  for (int i = k + 1; i < n; ++i) refreshBox(i);
}

void PlannerModel::rebalance() {
  const int n = int(rows_.size());
  // Locked rows come first, so a locked last row means there is none left to adjust.
  if (n == 0 || isLocked(n - 1)) return;
  for (int i = 0; i < n - 1; ++i)
    if (!isLocked(i)) rows_[i].amountPaisa = rupeesToPaisa(boxes_[i]) + paidAt(i);
  rows_[n - 1].amountPaisa = balancingLastAmount(rows_, toSplit());
  refreshBox(n - 1);
}

void PlannerModel::sortByDate() {
  const int from = anchor();
  if (rows_.size() - from > 1) {
    QList<std::pair<ScheduleRow, QString>> tail;
    for (int i = from; i < rows_.size(); ++i) tail << std::pair(rows_[i], boxes_[i]);
    // The box text travels with its row, and the stable sort keeps rows due on the same date in
    // their order. Kept rows before the anchor don't move.
    std::stable_sort(tail.begin(), tail.end(),
                     [](const auto& a, const auto& b) { return a.first.dueDate < b.first.dueDate; });
    for (int i = 0; i < tail.size(); ++i) {
      rows_[from + i] = tail[i].first;
      boxes_[from + i] = tail[i].second;
    }
  }
  for (int i = 0; i < rows_.size(); ++i) rows_[i].seq = i + 1;
}

PlannerModel::Submit PlannerModel::submit(bool withSplit) {
  if (rows_.isEmpty()) return {SubmitError::NoRows, std::nullopt};
  rebalance();
  if (rows_.last().amountPaisa < 0) return {SubmitError::OverAmount, std::nullopt};
  if (!balanced() || brokenRow()) return {SubmitError::Unbalanced, std::nullopt};
  // Reached only after every check has passed, so a refused submit leaves the form dirty.
  dirty_ = false;
  InstallmentDraft d;
  d.count = int(rows_.size());
  d.frequency = frequency;
  if (frequency != kWeekly) d.dueDay = dueDayValue();
  d.profitPct = profitPct();
  for (ScheduleRow r : rows_) {
    r.paidPaisa = 0;
    d.rows << r;
  }
  d.totalPaisa = totalPaisa();
  d.downPaymentPaisa = advancePaisa();
  // In spread mode totalPaisa already contains the markup, so giving it here too would count it
  // twice.
  d.markupPaisa = in_.spread ? 0 : markup();
  d.khataDate = khataDate;
  if (withSplit) d.split = split;
  return {SubmitError::None, d};
}

}  // namespace qirvane::khata
