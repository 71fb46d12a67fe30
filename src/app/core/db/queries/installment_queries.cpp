#include "core/db/queries/installment_queries.h"

#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "db/tables/khatas.h"

namespace qirvane {

namespace {
const QString kPlanForKhata = QStringLiteral(
    "SELECT * FROM installment_plans WHERE khata_id = ? AND status <> 'cancelled' AND deleted_at IS NULL "
    "ORDER BY created_at DESC LIMIT 1");
const QString kInstallmentsOfPlan =
    QStringLiteral("SELECT * FROM installments WHERE plan_id = ? AND deleted_at IS NULL ORDER BY seq ASC");

std::optional<QString> isoOrNull(const std::optional<QDateTime>& t) {
  return t ? std::optional<QString>(isoUtc(*t)) : std::nullopt;
}
}  // namespace

std::optional<db::InstallmentPlan> Phase3Queries::planForKhata(const QString& khataId) { return planForKhataOn(db_.connection(), khataId); }

std::optional<db::InstallmentPlan> Phase3Queries::planForKhataOn(sqlite::Connection& c, const QString& khataId) {
  return query::queryOne<db::InstallmentPlansTable>(c, kPlanForKhata, khataId);
}

std::shared_ptr<Watch<std::optional<db::InstallmentPlan>>> Phase3Queries::watchPlanForKhata(const QString& khataId) {
  return db_.watch<std::optional<db::InstallmentPlan>>([d = &db_, khataId] { return Phase3Queries(*d).planForKhata(khataId); });
}

std::optional<db::InstallmentPlan> Phase3Queries::getInstallmentPlan(const QString& planId) {
  return query::queryOne<db::InstallmentPlansTable>(db_.connection(),
                                                    QStringLiteral("SELECT * FROM installment_plans WHERE id = ? LIMIT 1"), planId);
}

QList<db::Installment> Phase3Queries::installmentsOfPlan(const QString& planId) { return installmentsOfPlanOn(db_.connection(), planId); }

QList<db::Installment> Phase3Queries::installmentsOfPlanOn(sqlite::Connection& c, const QString& planId) {
  return query::queryList<db::InstallmentsTable>(c, kInstallmentsOfPlan, planId);
}

std::shared_ptr<Watch<QList<db::Installment>>> Phase3Queries::watchInstallments(const QString& planId) {
  return db_.watch<QList<db::Installment>>([d = &db_, planId] { return Phase3Queries(*d).installmentsOfPlan(planId); });
}

std::optional<db::Installment> Phase3Queries::getInstallment(const QString& id) {
  return query::queryOne<db::InstallmentsTable>(db_.connection(), QStringLiteral("SELECT * FROM installments WHERE id = ? LIMIT 1"), id);
}

void Phase3Queries::reconcileInstallmentsForKhata(const QString& khataId) {
  const auto plan = planForKhata(khataId);
  if (!plan) return;
  const auto khata =
      query::queryOne<db::KhatasTable>(db_.connection(), QStringLiteral("SELECT * FROM khatas WHERE id = ? LIMIT 1"), khataId);
  // Without the whole history on this device, local entries may be missing: leave the
  // schedule as the server has it. A device that never pulled khatas holds everything.
  if (!(khata && khata->entriesLocalComplete()) && !db_.entriesHistoryComplete() &&
      db_.cursorFor(QStringLiteral("khatas")).has_value())
    return;
  const bool hidden = khata && khata->inHiddenGroup();
  // Payments, discounts and write-offs pour over the schedule. A markup reversal does not:
  // it only takes back the profit of a plan that was cancelled or replaced, which the plan
  // in force never charged, so counting it would mark installments paid with money
  // nobody paid.
  const qint64 received = query::scalar<qint64>(
      db_.connection(),
      QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = ? AND type = 'received' "
                     "AND (settlement IS NULL OR settlement <> 'markup') AND deleted_at IS NULL"),
      khataId);
  qint64 pool = std::max<qint64>(0, received - plan->downPaymentPaisa());
  const QDateTime at = now();
  const QDate today = at.toLocalTime().date();

  db_.transaction([&] {
    OutboxTx outbox(db_);
    for (const db::Installment& i : installmentsOfPlan(plan->id())) {
      qint64 paid = pool > 0 ? std::min(i.amountPaisa(), pool) : 0;
      if (paid < 0) paid = 0;
      const QDate due = i.dueDate().toLocalTime().date();
      QString status;
      if (paid >= i.amountPaisa()) status = QStringLiteral("paid");
      else if (due < today) status = QStringLiteral("overdue");
      else status = paid == 0 ? QStringLiteral("pending") : QStringLiteral("partial");
      // A khata in a hidden group never becomes newly overdue; an overdue mark it
      // already had stays until it is paid.
      if (hidden && status != QLatin1String("paid")) {
        if (i.status() == QLatin1String("overdue")) status = QStringLiteral("overdue");
        else status = paid == 0 ? QStringLiteral("pending") : QStringLiteral("partial");
      }
      pool = std::max<qint64>(0, pool - paid);
      if (paid == i.paidPaisa() && status == i.status()) continue;
      db_.connection().run(QStringLiteral("UPDATE installments SET paid_paisa = ?, status = ?, updated_at = ? WHERE id = ?"), paid, status,
                           toUnixSeconds(at), i.id());
      Payload p;
      p.set(QStringLiteral("id"), i.id());
      p.set(QStringLiteral("business_id"), i.businessId());
      p.set(QStringLiteral("plan_id"), i.planId());
      p.set(QStringLiteral("seq"), i.seq());
      p.set(QStringLiteral("due_date"), dateOnly(due));
      p.set(QStringLiteral("amount_paisa"), i.amountPaisa());
      p.set(QStringLiteral("paid_paisa"), paid);
      p.set(QStringLiteral("status"), status);
      p.set(QStringLiteral("created_at"), isoUtc(i.createdAt()));
      p.set(QStringLiteral("created_by"), i.createdBy());
      p.set(QStringLiteral("updated_at"), isoUtc(at));
      p.set(QStringLiteral("deleted_at"), isoOrNull(i.deletedAt()));
      p.set(QStringLiteral("deleted_by"), i.deletedBy());
      outbox.queueOutbox(QStringLiteral("installments"), i.id(), p);
    }
  });
}

QStringList Phase3Queries::planKhataIds() {
  return query::queryMapped<QString>(
      db_.connection(), QStringLiteral("SELECT DISTINCT khata_id FROM installment_plans WHERE deleted_at IS NULL ORDER BY khata_id"),
      [](const sqlite::Statement& s) { return s.text(0); });
}

void Phase3Queries::reconcileAllInstallmentPlans() {
  for (const QString& k : planKhataIds()) reconcileInstallmentsForKhata(k);
}

}  // namespace qirvane
