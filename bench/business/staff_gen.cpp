// The benchmark business's staff: employees, pay records and attendance marks, written
// with prepared inserts in one transaction, the same every time for the same seed.
#include "business/staff_gen.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <random>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/db/tables/people_capital_rules.h"
#include "core/employees/employee_ledger.h"
#include "core/util/time_util.h"
#include "features/employees/employee_punches.h"

namespace qirvane::bench {

namespace {
const char* kStaffFirst[] = {"Asif", "Nasir", "Shahid", "Rizwan", "Akram", "Sajid", "Zahid", "Khalid", "Parveen", "Shabana",
                             "Waqas", "Adnan", "Rehana", "Salman", "Yasir", "Kiran"};
const char* kStaffLast[] = {"Ali", "Hussain", "Iqbal", "Shah", "Anwar", "Bashir", "Latif", "Rafiq"};
const char* kDesignations[] = {"Salesman", "Helper", "Cashier", "Delivery boy", "Manager", "Guard", "Cleaner"};
const char* kPayNotes[] = {"For Eid", "Late three days", "Mother in hospital", "Broken glass", "Overtime on Sunday", "Month closed"};

// The employee row, pay records and attendance marks of one person all carry this id, built from
// the index alone.
QString staffId(int i) { return QStringLiteral("emp-%1").arg(i, 5, 10, QLatin1Char('0')); }

// A rate in paisa for the kind: a month's, a week's, a day's or an hour's pay.
qint64 rateFor(SalaryKind kind, int roll) {
  // There is no default case, so a compiler can warn when a new kind is added. Monthly leaves the
  // switch for the return at the end.
  switch (kind) {
    // The remainder is taken first, then multiplied: roll 10 gives 6000 + 3 * 1000 = 9000 rupees,
    // or 900,000 paisa. The rates so run from 6,000 to 12,000 rupees a week, 800 to 2,000 a day,
    // 150 to 350 an hour and 25,000 to 60,000 a month.
    case SalaryKind::weekly: return qint64(6000 + roll % 7 * 1000) * 100;
    case SalaryKind::daily: return qint64(800 + roll % 13 * 100) * 100;
    case SalaryKind::hourly: return qint64(150 + roll % 9 * 25) * 100;
    case SalaryKind::monthly: break;
  }
  return qint64(25000 + roll % 36 * 1000) * 100;
}
}  // namespace

QString benchStaffPageEmployee() { return staffId(0); }

// Handles one employee at a time: the person row, then pay records going forward from the joining
// day, then attendance going back from the last working day. Both histories are bounded by the
// same joined and until dates.
qint64 generateStaff(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape) {
  if (shape.employees <= 0) return 0;
  std::mt19937 rng(shape.seed + 35);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  const QDate last = shape.asOf.date();
  const int days = std::max(1, shape.years * 365);
  const QDate first = last.addDays(-days);
  qint64 rows = 0;
  db.transaction([&] {
    auto person = db.connection().prepare(QStringLiteral(
        "INSERT INTO employees (id, business_id, name, phone, designation, joining_date, salary_kind, salary_paisa, pay_day, "
        "attendance_based, absent_deduct, free_leaves, week_off, status, left_at, position, created_by, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 'owner', ?, ?)"));
    auto record = db.connection().prepare(QStringLiteral(
        "INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, wallet_id, period_start, "
        "period_end, auto, note, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"));
    // The id comes from the employee and the day. Days strictly go back within one employee, so a
    // run makes no second mark for the same day.
    auto mark = db.connection().prepare(QStringLiteral(
        "INSERT OR IGNORE INTO employee_attendance (id, business_id, employee_id, day, status, in_at, out_at, punches, minutes, "
        "overtime_minutes, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"));
    const int people = shape.employees;
    const int otherRecords = std::max(0, shape.employeePayRecords - kStaffPageRecords);
    // The division drops the remainder: 1,000 marks for 30 people are 33 each, 990 in all. The
    // early return above keeps the divisor from being zero.
    const int marksEach = shape.attendanceMarks / people;
    int recordNo = 0;
    for (int p = 0; p < people; ++p) {
      const QString id = staffId(p);
      // Kinds go round in turn. The cast needs the four kinds to stay numbered 0 to 3.
      const SalaryKind kind = SalaryKind(p % 4);
      const qint64 rate = rateFor(kind, pick(0, 1000));
      // Employees 17, 34, 51 and so on have left. The test on p keeps employee 0, whose page is
      // measured, active, since 0 % 17 is also 0.
      const bool left = p > 0 && p % 17 == 0;
      const QDate joined = first.addDays(pick(0, 20));
      const QDate leftOn = left ? last.addDays(-pick(20, 200)) : QDate();
      const QDate until = left ? leftOn : last;
      const qint64 made = toUnixSeconds(QDateTime(joined, QTime(10, 0))) + p;
      const QString name = QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(kStaffFirst[pick(0, 15)]), QString::fromUtf8(kStaffLast[pick(0, 7)]))
                               .arg(p);
      person->bindAll(id, biz.businessId, name, QStringLiteral("03%1").arg(pick(0, 999999999), 9, 10, QLatin1Char('0')),
                      QString::fromUtf8(kDesignations[pick(0, 6)]), toUnixSeconds(QDateTime(joined, QTime(0, 0))),
                      salaryKindText(kind), rate, kind == SalaryKind::weekly ? QVariant(6) : QVariant(1),
                      kind != SalaryKind::hourly && p % 3 == 0, p % 6 == 0, qint64(p % 3), left ? QStringLiteral("left") : QStringLiteral("active"),
                      left ? QVariant(toUnixSeconds(QDateTime(leftOn, QTime(0, 0)))) : QVariant(), qint64(p), made, made);
      person->run();
      ++rows;

      // Pay records, spread from joining to the last day; the first an opening balance.
      const int count = p == 0 ? std::min(kStaffPageRecords, shape.employeePayRecords)
                               : otherRecords / std::max(1, people - 1) + (p - 1 < otherRecords % std::max(1, people - 1) ? 1 : 0);
      // Held to at least 1, which also covers a very short shape where the leaving day would fall
      // before the joining day.
      const int span = std::max(1, int(joined.daysTo(until)));
      for (int n = 0; n < count; ++n) {
        // Spaces the records evenly: with a span of 1,000 days and 200 records, record 50 falls on
        // day 250. Multiplying before dividing keeps the spacing exact, and the wide type keeps
        // the product from overflowing.
        const QDate day = joined.addDays(qint64(span) * n / std::max(1, count));
        QString k;
        qint64 amount = 0;
        QVariant wallet, from, to, note;
        bool automatic = false;
        // A roll out of 100 sets the mix: 34 salary due, 36 salary paid, 14 advances, 5 fines, 4
        // bonuses due, 3 bonuses paid, 2 received and 2 adjustments.
        const int roll = pick(0, 99);
        if (n == 0) {
          k = QStringLiteral("opening");
          // May be negative or zero. Zero amounts are kept in this ledger, so each employee gets
          // exactly count records.
          amount = qint64(pick(-20, 50)) * 10000;
        } else if (roll < 34) {
          k = QStringLiteral("salary_due");
          // The period depends on the pay kind: the whole calendar month around the day, the seven
          // days ending on it, or the day alone.
          const QDate start = kind == SalaryKind::monthly ? QDate(day.year(), day.month(), 1)
                              : kind == SalaryKind::weekly ? day.addDays(-6)
                                                           : day;
          // Stepping to the next month's first day and back one finds the month's end whatever its
          // length: 10 February 2024 gives 1 to 29 February. The end can therefore lie after the
          // record's own day.
          const QDate end = kind == SalaryKind::monthly ? start.addMonths(1).addDays(-1) : day;
          from = toUnixSeconds(QDateTime(start, QTime(0, 0)));
          to = toUnixSeconds(QDateTime(end, QTime(0, 0)));
          // An hourly rate is multiplied by 4 to 10 hours; the other kinds owe one full rate for
          // the period.
          amount = kind == SalaryKind::hourly ? rate * pick(4, 10) : rate;
          automatic = chance(0.6);
        } else if (roll < 70) {
          k = QStringLiteral("salary_paid");
          // Up to 30,000 paisa may be held back. The lowest rate in this branch is a day's 80,000,
          // so the payment stays above zero.
          amount = kind == SalaryKind::hourly ? rate * pick(4, 10) : rate - qint64(pick(0, 3)) * 10000;
        } else if (roll < 84) {
          k = QStringLiteral("advance");
          amount = qint64(pick(5, 100)) * 10000;
        } else if (roll < 89) {
          k = QStringLiteral("fine");
          amount = qint64(pick(1, 20)) * 10000;
        } else if (roll < 93) {
          k = QStringLiteral("bonus_due");
          amount = qint64(pick(10, 100)) * 10000;
        } else if (roll < 96) {
          k = QStringLiteral("bonus_paid");
          amount = qint64(pick(10, 100)) * 10000;
        } else if (roll < 98) {
          k = QStringLiteral("received");
          amount = qint64(pick(5, 50)) * 10000;
        } else {
          k = QStringLiteral("adjust");
          amount = qint64(pick(-20, 20)) * 10000;
        }
        // Whether a kind moves money is asked of the employee rules instead of being listed here.
        // About one such record in four uses the bank, and the other kinds keep a null wallet.
        if (employeeWalletDirectionOf(k)) wallet = pick(0, 3) == 0 ? QStringLiteral("wallet-bank") : QStringLiteral("wallet-cash");
        if (chance(0.15)) note = QString::fromUtf8(kPayNotes[pick(0, 5)]);
        const qint64 at = toUnixSeconds(QDateTime(day, QTime(0, 0)));
        const qint64 stamp = at + pick(9, 20) * 3600;
        record->bindAll(QStringLiteral("etx-%1").arg(recordNo++, 7, 10, QLatin1Char('0')), biz.businessId, id, k, amount, at, wallet,
                        from, to, automatic, note, stamp, stamp);
        record->run();
        ++rows;
      }

      // Attendance: the newest days first, back from the last working day, some unmarked.
      QDate day = until;
      // Here n counts marks written, not days passed, so the loop goes further back to make up for
      // unmarked days. It stops short of marksEach when it reaches the joining day.
      for (int n = 0; n < marksEach && day >= joined;) {
        const QDate d = day;
        // Stepping back before the skip leaves an unmarked day behind; otherwise the same day
        // would be drawn again.
        day = day.addDays(-1);
        if (chance(0.12)) continue;
        QString status = QStringLiteral("present");
        if (d.dayOfWeek() == 7) status = QStringLiteral("off");  // Sunday, their day off
        else {
          const int r = pick(0, 99);
          if (r < 6) status = QStringLiteral("absent");
          else if (r < 10) status = QStringLiteral("half");
          else if (r < 13) status = QStringLiteral("leave");
          else if (r < 14) status = QStringLiteral("holiday");
        }
        QVariant inAt, outAt, punches, minutes, overtime;
        // Punches are made for hourly staff on days they worked. For everyone else the five time
        // columns stay null.
        if (kind == SalaryKind::hourly && (status == u"present" || status == u"half")) {
          QList<PunchSession> sessions;
          QDateTime in(d, QTime(pick(8, 10), pick(0, 59)));
          // There is at least one stretch, so first() and last() below have an element. Three long
          // ones starting at 10:59 can end at 03:59 the next morning, and the mark still belongs
          // to day d.
          const int stretches = pick(1, 3);
          for (int s = 0; s < stretches; ++s) {
            const QDateTime out = in.addSecs(qint64(pick(90, 300)) * 60);
            sessions.append({in, out});
            in = out.addSecs(qint64(pick(20, 60)) * 60);
          }
          const PunchTotal total = totalOfPunches(sessions, 480);
          inAt = toUnixSeconds(sessions.first().in);
          // The dereference relies on every session above being added with its out time.
          outAt = toUnixSeconds(*sessions.last().out);
          punches = *encodePunches(sessions);
          minutes = total.minutes;
          overtime = total.overtimeMinutes;
        }
        const qint64 at = toUnixSeconds(QDateTime(d, QTime(0, 0)));
        const qint64 stamp = at + 9 * 3600 + pick(0, 7200);
        mark->bindAll(attendanceIdFor(id, d), biz.businessId, id, at, status, inAt, outAt, punches, minutes, overtime, stamp, stamp);
        mark->run();
        ++rows;
        ++n;
      }
    }
    return 0;
  });
  return rows;
}

}  // namespace qirvane::bench
