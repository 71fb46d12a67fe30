#pragma once
// What the installment schedule view shows for a plan's installments at a moment: one
// line per installment (status, the amount it asks for now, whether its due moved on,
// whether it carries overdue parts) and the next amount due with how many days away.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/khata/installment_schedule.h"

namespace qirvane::khata {

struct ScheduleInstallment {
  QString id;
  qint64 seq = 0;
  QDateTime dueDate;
  qint64 amountPaisa = 0;
  qint64 paidPaisa = 0;
};

struct ScheduleLine {
  ScheduleInstallment installment;
  QString status;  // "paid", "overdue", "pending", "partial"
  qint64 shownPaisa = 0;
  bool rolled = false;  // moved to the next installment: shown struck through
  bool includesOverdue = false;
  bool showPaid = false;  // partly paid: "Paid: x" in the sub-line
  bool canPay = false;
};

struct NextDue {
  int index = 0;
  qint64 amountPaisa = 0;
  QDateTime dueDate;
  qint64 days = 0;  // calendar days from today; below 0 is late
};

struct ScheduleView {
  QList<ScheduleLine> lines;
  std::optional<NextDue> next;
  qint64 paidPaisa = 0;
  qint64 totalPaisa = 0;
};

ScheduleView buildScheduleView(const QList<ScheduleInstallment>& rows, const QDateTime& now);

}  // namespace qirvane::khata
