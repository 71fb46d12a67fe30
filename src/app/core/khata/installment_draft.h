#pragma once
// An installment plan that is not written yet: what the planner hands back to the
// new-khata form, and what a stored plan is turned into before it is changed.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/khata/installment_schedule.h"

namespace qirvane::khata {

// One row of the advance's payment split; no wallet is the built-in cash choice, and
// an amount of 0 in a one-row split stands for the whole advance.
struct DraftLeg {
  std::optional<QString> walletId;
  qint64 amountPaisa = 0;
  friend bool operator==(const DraftLeg&, const DraftLeg&) = default;
};

struct InstallmentDraft {
  int count = 0;
  QString frequency = kMonthly;
  std::optional<int> dueDay;
  std::optional<QDateTime> khataDate;
  double profitPct = 0;
  QList<ScheduleRow> rows;
  qint64 totalPaisa = 0;  // the khata's principal the plan was made for
  qint64 downPaymentPaisa = 0;
  qint64 markupPaisa = 0;
  std::optional<QList<DraftLeg>> split;
};

}  // namespace qirvane::khata
