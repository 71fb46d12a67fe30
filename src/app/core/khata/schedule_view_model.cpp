/*
 * Builds the view in two passes: the first adds up the totals and collects the dues, the second
 * pairs each installment with the rolledInstallmentDues entry at the same index.
 */
#include "core/khata/schedule_view_model.h"

namespace qirvane::khata {

ScheduleView buildScheduleView(const QList<ScheduleInstallment>& rows, const QDateTime& now) {
  ScheduleView v;
  QList<InstallmentDue> dues;
  for (const auto& r : rows) {
    v.paidPaisa += r.paidPaisa;
    v.totalPaisa += r.amountPaisa;
    dues << InstallmentDue{r.amountPaisa, r.dueDate, r.paidPaisa};
  }
  const QList<RolledDue> rolled = rolledInstallmentDues(dues, now);
  for (int i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ScheduleLine l;
    l.installment = r;
    l.status = installmentStatus(r.amountPaisa, r.dueDate, r.paidPaisa, now);
    l.rolled = rolled[i].rolled;
    const bool paid = l.status == QLatin1String("paid");
    // If the rolled entry asks 7000 for an unpaid row of 5000, the line shows 7000 and is flagged
    // as including overdue.
    l.shownPaisa = !l.rolled && !paid ? rolled[i].amountPaisa : r.amountPaisa;
    l.includesOverdue = !l.rolled && !paid && l.shownPaisa != r.amountPaisa;
    l.showPaid = r.paidPaisa > 0 && r.paidPaisa < r.amountPaisa;
    l.canPay = !paid;
    v.lines << l;
    // The first due that hasn't rolled on and still asks for money wins.
    if (!v.next && !rolled[i].rolled && rolled[i].amountPaisa > 0)
      v.next = NextDue{i, rolled[i].amountPaisa, r.dueDate, now.date().daysTo(r.dueDate.date())};
  }
  return v;
}

}  // namespace qirvane::khata
