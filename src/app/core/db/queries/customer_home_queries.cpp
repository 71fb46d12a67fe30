/*
 * Reads the figures shown for one customer: khata cards, totals over a set of khatas, the state of
 * an installment plan, an amount to prefill for a payment, and logged calls. The summary watches
 * differ only in the SQL filter they build; each passes it through watchSummary to
 * khataSetSummary, which does the adding up. Watches capture the AppDb and build a new query
 * object on each run, so they can outlive the object that made them but not the AppDb.
 */
#include "core/db/queries/customer_home_queries.h"

#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/khata_expressions.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane {

using sql::Sql;
using namespace khsql;

// The two views hide by different rules: the customer's by a flag on the khata itself, the other
// by membership of a hidden group. Both conditions name khatas directly, so the query around them
// must not alias that table.
Sql CustomerHomeQueries::khataVisibleFor(bool customerView) {
  if (customerView) return Sql("khatas.hidden_for_customer = 0");
  return Sql("NOT ") + inHiddenGroupOf(QStringLiteral("khatas.id"));
}

QList<CustomerKhataCard> CustomerHomeQueries::customerKhataCards(const QString& partyId, const QDateTime& asOf) {
  const qint64 today = sql::dayStart(asOf);
  // Each Sql piece carries its own bound values, so pieces must be joined in the order their
  // placeholders appear in the text. Closed khatas sort last, and within each part the largest
  // balance comes first.
  const Sql q = Sql("SELECT khatas.*, ") + khItemNote() + Sql(" AS item_note, ") + khEffectiveDue() + Sql(" AS effective_due, ") +
                khIsInstallment() + Sql(" AS is_installment, ") + khInstCount(false) + Sql(" AS inst_count, ") + khInstCount(true) +
                Sql(" AS inst_paid, ") + khNextInstallmentAmount() + Sql(" AS next_inst, ") + khInstallmentOverdue(today) +
                Sql(" AS inst_overdue FROM khatas WHERE khatas.party_id = ? AND khatas.deleted_at IS NULL AND ", {partyId}) +
                khataVisibleFor(true) + Sql(" ORDER BY (khatas.status = 'closed') ASC, khatas.balance_paisa DESC");
  return query::detail::withStatement(
      db_.connection(), q.text,
      [today](sqlite::Statement& s) {
        QList<CustomerKhataCard> out;
        // The first row is already stepped to here, which is why the loop below reads before it
        // steps; a plain while loop would lose that row.
        if (!s.step()) return out;
        db::KhatasTable::Reader reader(s);
        const int note = s.column(QStringLiteral("item_note")), due = s.column(QStringLiteral("effective_due")),
                  inst = s.column(QStringLiteral("is_installment")), count = s.column(QStringLiteral("inst_count")),
                  paid = s.column(QStringLiteral("inst_paid")), next = s.column(QStringLiteral("next_inst")),
                  overdue = s.column(QStringLiteral("inst_overdue"));
        do {
          CustomerKhataCard c{reader.read()};
          c.itemNote = s.optText(note);
          if (!s.isNull(due)) c.effectiveDue = fromUnixSeconds(s.i64(due));
          c.isInstallment = !s.isNull(inst) && s.i64(inst) != 0;
          c.installmentCount = s.isNull(count) ? 0 : s.i64(count);
          c.paidInstallmentCount = s.isNull(paid) ? 0 : s.i64(paid);
          const qint64 balance = c.khata.balancePaisa();
          const bool dueSet = c.khata.dueDate().has_value();
          // Without installments the whole balance falls due at once. With 900 owed and a due date
          // of yesterday, both figures are 900; due today or later, overdue is 0 and next due is
          // 900. A balance of zero or less, or no due date, gives 0 for both.
          if (c.isInstallment) {
            c.overduePaisa = s.isNull(overdue) ? 0 : s.i64(overdue);
            c.nextDuePaisa = s.isNull(next) ? 0 : s.i64(next);
          } else {
            c.overduePaisa = balance > 0 && dueSet && toUnixSeconds(*c.khata.dueDate()) < today ? balance : 0;
            c.nextDuePaisa = balance > 0 && dueSet ? balance : 0;
          }
          out.append(std::move(c));
        } while (s.step());
        return out;
      },
      q.binds());
}

std::shared_ptr<Watch<QList<CustomerKhataCard>>> CustomerHomeQueries::watchCustomerKhataCards(const QString& partyId) {
  // The moment is taken once, when the watch is made, and every rerun judges overdue by that same
  // day.
  const QDateTime asOf = now();
  return db_.watch<QList<CustomerKhataCard>>([d = &db_, partyId, asOf] { return CustomerHomeQueries(*d).customerKhataCards(partyId, asOf); });
}

CustomerHomeSummary CustomerHomeQueries::khataSetSummary(const Sql& filter, const QDateTime& asOf) {
  const qint64 today = sql::dayStart(asOf);
  // Overdue is a sum of two parts: late installments, and the full balance of khatas without
  // installments whose due date has passed. A plan 200 behind and a plain khata of 500 past its
  // date make 700. The COALESCE matters because a SUM over no rows is NULL and would turn the
  // whole addition NULL.
  const Sql q = Sql("SELECT SUM(khatas.balance_paisa), SUM(") + khTotalPaid() + Sql("), SUM(") + khInstallmentOverdue(today) +
                Sql(") + COALESCE(SUM(khatas.balance_paisa) FILTER (WHERE khatas.balance_paisa > 0 AND NOT ") + khIsInstallment() +
                Sql(" AND khatas.due_date < ?), 0), SUM(", {today}) + khNextDueAmount() +
                Sql("), COUNT(khatas.id) FROM khatas WHERE ") + filter;
  // An aggregate without GROUP BY gives one row even when no khata matches, with NULL sums that
  // become 0 here. The values fill the struct by position, so the SELECT order and the field order
  // must change together.
  return sql::mapped<CustomerHomeSummary>(db_.connection(), q, [](const sqlite::Statement& s) {
           auto v = [&s](int i) { return s.isNull(i) ? qint64(0) : s.i64(i); };
           return CustomerHomeSummary{v(0), v(1), v(2), v(3), v(4)};
         }).value(0);
}

namespace {
std::shared_ptr<Watch<CustomerHomeSummary>> watchSummary(AppDb& db, Sql filter) {
  const QDateTime asOf = now();
  return db.watch<CustomerHomeSummary>([d = &db, filter, asOf] { return CustomerHomeQueries(*d).khataSetSummary(filter, asOf); });
}
}  // namespace

std::shared_ptr<Watch<CustomerHomeSummary>> CustomerHomeQueries::watchCustomerHomeSummary(const QString& partyId, bool customerView,
                                                                                          bool hideSettled) {
  Sql f = Sql("khatas.party_id = ? AND khatas.deleted_at IS NULL AND ", {partyId}) + khataVisibleFor(customerView);
  // Only an exact zero is dropped; a khata with a negative balance stays in the totals.
  if (hideSettled) f += Sql(" AND khatas.balance_paisa <> 0");
  return watchSummary(db_, f);
}

std::shared_ptr<Watch<CustomerHomeSummary>> CustomerHomeQueries::watchKhataSummary(const QString& khataId) {
  return watchSummary(db_, Sql("khatas.id = ? AND khatas.deleted_at IS NULL", {khataId}));
}

std::shared_ptr<Watch<CustomerHomeSummary>> CustomerHomeQueries::watchGuaranteeingSummary(const QString& guarantorPartyId) {
  // IN rather than a join keeps a khata counted once even if the party has two guarantor rows on
  // it.
  return watchSummary(db_, Sql("khatas.deleted_at IS NULL AND ") + khataVisibleFor(false) +
                               Sql(" AND khatas.id IN (SELECT kg.khata_id FROM khata_guarantors kg WHERE kg.deleted_at IS NULL "
                                   "AND kg.guarantor_party_id = ?)",
                                   {guarantorPartyId}));
}

std::shared_ptr<Watch<CustomerHomeSummary>> CustomerHomeQueries::watchGuaranteeingSummaryForUser(const QString& userId,
                                                                                                 const QString& currency,
                                                                                                 const QSet<QString>& settledHidden) {
  // Limiting the businesses to one currency keeps the sums meaningful. The values must follow the
  // order of the placeholders: currency, those of the hidden check, then the user.
  Sql f = Sql("khatas.deleted_at IS NULL AND khatas.hidden_for_customer = 0 AND khatas.business_id IN (SELECT b.id FROM businesses b "
              "WHERE b.deleted_at IS NULL AND b.currency = ?) AND khatas.id IN (SELECT khata_guarantors.khata_id FROM khata_guarantors "
              "WHERE khata_guarantors.deleted_at IS NULL AND NOT ",
              {currency}) +
          Phase1Queries::cvsHiddenSql(QStringLiteral("khata_guarantors.business_id"), userId) +
          Sql(" AND khata_guarantors.guarantor_party_id IN (SELECT gp.id FROM parties gp WHERE gp.deleted_at IS NULL "
              "AND gp.linked_user_id = ?))",
              {userId});
  // Leaves out settled khatas of the named businesses only: one at 0 goes, one at 50 stays.
  // Sorting gives the same set the same bound order each time, which a QSet does not promise.
  if (!settledHidden.isEmpty()) {
    QStringList ids(settledHidden.begin(), settledHidden.end());
    ids.sort();
    Sql in(query::placeholders(ids.size()));
    for (const QString& id : ids) in.args << id;
    f += Sql(" AND NOT (khatas.balance_paisa = 0 AND khatas.business_id IN (") + in + Sql("))");
  }
  return watchSummary(db_, f);
}

std::optional<KhataQistInfo> CustomerHomeQueries::khataQistInfo(const QString& khataId, const QDateTime& asOf) {
  struct Row {
    qint64 amount, paid, due;
  };
  // Only installments of active plans are read, so a khata without any gives nothing rather than
  // an info full of zeros. The order by due date is relied on below.
  const auto rows = query::queryMapped<Row>(
      db_.connection(),
      QStringLiteral("SELECT i.amount_paisa, i.paid_paisa, i.due_date FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id "
                     "WHERE ip.khata_id = ? AND ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL "
                     "ORDER BY i.due_date ASC"),
      [](const sqlite::Statement& s) { return Row{s.i64(0), s.i64(1), s.i64(2)}; }, khataId);
  if (rows.isEmpty()) return std::nullopt;
  const QDate today = asOf.toLocalTime().date();
  KhataQistInfo info;
  info.totalCount = rows.size();
  for (const Row& r : rows) {
    const qint64 unpaid = r.amount - r.paid;
    // An overpaid installment counts as paid, and its surplus is not set against the others.
    if (unpaid <= 0) {
      ++info.paidCount;
      continue;
    }
    // Local calendar dates are compared, so the hour plays no part: due on the 10th and seen on
    // the 13th is 3 days late, while one due today is not late and can be the next due.
    const QDate due = fromUnixSeconds(r.due).toLocalTime().date();
    if (due < today) {
      ++info.overdueCount;
      info.overduePaisa += unpaid;
      const qint64 late = due.daysTo(today);  // calendar days
      info.maxDaysLate = std::max(info.maxDaysLate.value_or(0), late);
    } else if (!info.nextDuePaisa) {
      // Rows come earliest first, so the first unpaid one not yet late is the next due, and later
      // ones leave it alone.
      info.nextDuePaisa = unpaid;
      info.nextDueDate = due;
    }
  }
  return info;
}

std::shared_ptr<Watch<std::optional<KhataQistInfo>>> CustomerHomeQueries::watchKhataQistInfo(const QString& khataId) {
  const QDateTime asOf = now();
  return db_.watch<std::optional<KhataQistInfo>>([d = &db_, khataId, asOf] { return CustomerHomeQueries(*d).khataQistInfo(khataId, asOf); });
}

qint64 CustomerHomeQueries::khataPayPrefillPaisa(const QString& khataId) {
  // Falls through from the most pressing amount to the least: what is overdue, then the rest of
  // the earliest unpaid installment of an active plan, then the whole balance. An installment of
  // 300 with 100 paid offers 200.
  const qint64 overdue = RedesignHomeQueries(db_).khataOverduePaisa(khataId);
  if (overdue > 0) return overdue;
  Phase3Queries inst(db_);
  if (auto plan = inst.planForKhata(khataId); plan && plan->status() == QLatin1String("active")) {
    std::optional<db::Installment> first;
    for (const auto& i : inst.installmentsOfPlan(plan->id()))
      if (i.paidPaisa() < i.amountPaisa() && (!first || i.dueDate() < first->dueDate())) first = i;
    if (first) return first->amountPaisa() - first->paidPaisa();
  }
  // Reached also when an active plan has nothing left unpaid. A missing khata or a balance not
  // above zero gives 0.
  const auto k = Phase1Queries(db_).getKhata(khataId);
  return k && k->balancePaisa() > 0 ? k->balancePaisa() : 0;
}

std::shared_ptr<Watch<std::optional<db::CallLog>>> CustomerHomeQueries::watchLastCallOfKhata(const QString& khataId) {
  return db_.watch<std::optional<db::CallLog>>([d = &db_, khataId] {
    // The id settles calls logged at the same time, so reruns keep picking the same one.
    return query::queryOne<db::CallLogsTable>(d->connection(),
                                              QStringLiteral("SELECT * FROM call_logs WHERE khata_id = ? AND deleted_at IS NULL "
                                                             "ORDER BY called_at DESC, id DESC LIMIT 1"),
                                              khataId);
  });
}

std::shared_ptr<Watch<QList<db::CallLog>>> CustomerHomeQueries::watchCallsOfParty(const QString& partyId) {
  return db_.watch<QList<db::CallLog>>([d = &db_, partyId] {
    // The limit applies after sorting, so it is the oldest calls that drop out beyond 200.
    return query::queryList<db::CallLogsTable>(d->connection(),
                                               QStringLiteral("SELECT * FROM call_logs WHERE party_id = ? AND deleted_at IS NULL "
                                                              "ORDER BY called_at DESC, id DESC LIMIT 200"),
                                               partyId);
  });
}

std::shared_ptr<Watch<std::optional<db::CallLog>>> CustomerHomeQueries::watchLastCallOfParty(const QString& partyId) {
  return db_.watch<std::optional<db::CallLog>>([d = &db_, partyId] {
    return query::queryOne<db::CallLogsTable>(
        d->connection(), QStringLiteral("SELECT * FROM call_logs WHERE party_id = ? AND deleted_at IS NULL ORDER BY called_at DESC, id DESC LIMIT 1"),
        partyId);
  });
}

}  // namespace qirvane
