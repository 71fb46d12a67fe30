#pragma once
// The installment planner's form as data: the five typed fields, the rows and their
// amount fields, what is derived from them, and the operations the planner's controls
// call (generate, cascade, rebalance, sort by date, submit). Fully paid rows of a plan
// being changed are locked; partly paid rows keep their place and their paid part;
// only the rows after them are planned again. The widget binds its fields to this.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/khata/installment_draft.h"
#include "core/khata/installment_schedule.h"

namespace qirvane::khata {

struct PlannerInputs {
  qint64 principalPaisa = 0;
  qint64 advancePaisa = 0;
  std::optional<InstallmentDraft> draft;
  std::optional<QDateTime> khataDate;
  std::optional<QList<DraftLeg>> split;
  bool spread = false;  // the amount comes from item lines: profit goes into their prices
};

class PlannerModel {
 public:
  static constexpr int kMaxCount = 120;

  PlannerModel(PlannerInputs inputs, const QDateTime& now);

  // Fields as typed.
  QString count, dueDay, profit, total, advance;
  QString frequency = kMonthly;
  QDateTime khataDate;
  QList<DraftLeg> split;

  const QList<ScheduleRow>& rows() const { return rows_; }
  const QStringList& boxes() const { return boxes_; }
  bool dirty() const { return dirty_; }
  bool ready() const { return ready_; }
  const PlannerInputs& inputs() const { return in_; }

  // Derived amounts, in paisa.
  qint64 goodsPaisa() const;
  qint64 advancePaisa() const { return rupeesToPaisa(advance); }
  qint64 financed() const { return goodsPaisa() - advancePaisa(); }
  double profitPct() const;
  qint64 markup() const;
  qint64 toSplit() const { return financed() + markup(); }
  qint64 totalPaisa() const { return rupeesToPaisa(total); }
  std::optional<int> dueDayValue() const;
  // The first row's date of a new schedule: a seeded plan's own first due while its day,
  // frequency and khata date are as seeded; else the due day in the month after the khata
  // date (monthly with a day), else the khata date.
  QDateTime firstDue() const;
  // The day of the month monthly rows fall on (clamped per month): the due day, else the
  // day of the first row; 0 for a weekly plan.
  int planDay(const QList<ScheduleRow>& kept) const;
  int lockedCount() const { return int(locked_.size()); }
  int anchor() const { return int(locked_.size() + partial_.size()); }
  bool hasLocked() const { return anchor() > 0; }
  bool isLocked(int i) const { return i < lockedCount(); }
  bool isPartial(int i) const { return i >= lockedCount() && i < anchor(); }
  qint64 paidAt(int i) const;
  qint64 boxAt(int i) const;
  qint64 scheduled() const { return scheduleSum(rows_); }
  qint64 paidInBoxes() const;
  bool balanced() const { return !rows_.isEmpty() && scheduled() == toSplit(); }
  std::optional<int> brokenRow() const;
  bool invalid() const;

  // Field changes from the controls; each marks the form dirty once seeded.
  void setCount(const QString& t);
  void setDueDay(const QString& t);
  void setFrequency(const QString& f);
  void setTotal(const QString& t);     // then profit follows in spread mode, and rows regenerate
  void setAdvance(const QString& t);
  void setProfit(const QString& t);    // then the total follows in spread mode, and rows regenerate
  void setKhataDate(const QDateTime& d);
  void setSplit(const QList<DraftLeg>& legs);
  void setBox(int i, const QString& text);  // a row amount field: cascades over the rows after it
  void pickDate(int i, const QDateTime& d);

  void generate();
  void setRows(const QList<ScheduleRow>& rows);
  void syncFromTotal();
  void syncFromProfit();
  void cascade(int k);
  void rebalance();
  void sortByDate();
  void markDirty();

  enum class SubmitError { None, NoRows, OverAmount, Unbalanced };
  struct Submit {
    SubmitError error = SubmitError::None;
    std::optional<InstallmentDraft> draft;
  };
  // withSplit: the advance's split row is shown (its legs go into the draft). The split's
  // sum is checked by the caller, which knows the wallets.
  Submit submit(bool withSplit);

 private:
  void refreshBox(int i);

  PlannerInputs in_;
  QList<ScheduleRow> rows_;
  QStringList boxes_;
  QList<ScheduleRow> locked_, partial_;
  std::optional<QDateTime> planFirst_;  // the seeded plan's own first due
  bool dirty_ = false;
  bool ready_ = false;
};

}  // namespace qirvane::khata
