/*
 * Writes installment plans on a khata and books the money that goes with them. Plan and
 * installment rows go through OutboxTx, while markup, its return and payments are entries added
 * through EntryRepo. Methods taking permissions check them first; those that change plans then
 * work in one transaction. Markup is booked when a plan is written and found again later by its
 * type and note, so both sides must keep the same words.
 */
#include "core/repos/installment_repo.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/installments.h"

namespace qirvane {

using namespace db;

namespace {
const QString kPlanTable = QStringLiteral("installment_plans");
}

InstallmentRepo::InstallmentRepo(AppDb& db, LedgerPorts ports) : db_(db), ports_(ports) {}

// One plan always gives the same id, so its markup entry can be found from the plan alone. The
// entry that takes markup back uses another prefix and cannot collide with it.
QString installmentMarkupEntryId(const QString& planId) { return derivedId(QStringLiteral("installment-markup"), planId); }

QString installmentReplacedLineId(const QString& oldPlanId, const QString& newPlanId) {
  return derivedId(QStringLiteral("installment-plan-replaced"), oldPlanId + QLatin1Char(':') + newPlanId);
}

// Call it inside a transaction, as both callers do: it writes an entry, the plan, its installments
// and a log line that belong together. replacePlan passes the id because it needs it beforehand;
// otherwise a new one is made.
QString InstallmentRepo::writePlan(const PlanArgs& a, const std::optional<QString>& planId) {
  const QString id = planId.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  if (a.markupPaisa > 0) {
    AddEntryArgs e;
    // Named after its plan, so that whoever reads the plan finds the markup it charged.
    e.id = installmentMarkupEntryId(id);
    e.actorUserId = a.actorUserId;
    e.amountPaisa = a.markupPaisa;
    e.businessId = a.businessId;
    e.sourceDeviceId = a.deviceId;
    e.date = at;
    e.khataId = a.khataId;
    e.type = QStringLiteral("gave");
    // reverseMarkup's query finds booked markup by this exact note and the type above. Changing
    // either here alone would leave the markup out of its sum.
    e.note = QStringLiteral("Installment profit");
    e.notify = false;
    requireEntryStep(EntryRepo(db_, ports_).addEntry(e).result);
  }
  OutboxTx tx(db_);
  InstallmentPlansCompanion plan = InstallmentPlansCompanion::insert(id, a.businessId, a.khataId);
  plan.createdAt = at;
  plan.createdBy = a.actorUserId;
  plan.updatedAt = at;
  plan.totalPaisa = a.totalPaisa;
  plan.downPaymentPaisa = a.downPaymentPaisa;
  plan.frequency = a.frequency;
  tx.insert<InstallmentPlansTable>(plan);
  for (const auto& r : a.rows) {
    // The due date is cut to local midnight, so a date picked at 14:30 is stored as the start of
    // that day, the same form editInstallment writes.
    InstallmentsCompanion c = InstallmentsCompanion::insert(uuidV7(), a.businessId, id, r.seq, localMidnight(r.dueDate));
    c.amountPaisa = r.amountPaisa;
    c.createdAt = at;
    c.createdBy = a.actorUserId;
    c.updatedAt = at;
    tx.insert<InstallmentsTable>(c);
  }
  Payload after;
  after.set("total_paisa", a.totalPaisa).set("down_payment_paisa", a.downPaymentPaisa).set("frequency", a.frequency)
      .set("count", qint64(a.rows.size()));
  tx.writeEditLog({QStringLiteral("create"), a.actorUserId, a.businessId, id, kPlanTable, std::nullopt, after});
  // Has to come last: the installments must be in the table before the khata is reconciled, or the
  // new plan would be left out.
  Phase3Queries(db_).reconcileInstallmentsForKhata(a.khataId);
  return id;
}

PlanResult InstallmentRepo::createPlan(const LedgerPermissions& perms, const PlanArgs& a) {
  if (!perms.has(perm::manageInstallments)) return {std::nullopt, LedgerResult::NoPermission};
  return db_.transaction([&]() -> PlanResult { return {writePlan(a), LedgerResult::Written}; });
}

// Moves the plan and its installments to the trash under one stamp, inside the caller's
// transaction. It books no money; markup is a separate step that the caller takes first if wanted.
void InstallmentRepo::cancel(const QString& actor, const InstallmentPlan& plan, const std::optional<QString>& lineId) {
  const QList<Installment> items = Phase3Queries(db_).installmentsOfPlan(plan.id());
  const QDateTime at = money::nowSeconds();
  OutboxTx tx(db_);
  InstallmentPlansCompanion c;
  c.id = plan.id();
  c.status = QStringLiteral("cancelled");
  c.deletedAt = std::optional<QDateTime>(at);
  c.deletedBy = std::optional<QString>(actor);
  c.updatedAt = at;
  tx.update<InstallmentPlansTable>(c);
  for (const auto& i : items) {
    InstallmentsCompanion d;
    d.id = i.id();
    d.deletedAt = std::optional<QDateTime>(at);
    d.deletedBy = std::optional<QString>(actor);
    d.updatedAt = at;
    tx.update<InstallmentsTable>(d);
  }
  Payload after;
  after.set("status", "cancelled");
  tx.writeEditLog({QStringLiteral("delete"), actor, plan.businessId(), plan.id(), kPlanTable, std::nullopt, after, std::nullopt, lineId});
}

// Ends the plan and leaves its markup entry standing, unlike removePlan, which takes the markup
// back.
LedgerResult InstallmentRepo::cancelPlan(const LedgerPermissions& perms, const QString& actor, const QString& planId) {
  if (!perms.has(perm::manageInstallments)) return LedgerResult::NoPermission;
  return db_.transaction([&]() -> LedgerResult {
    const auto plan = Phase3Queries(db_).getInstallmentPlan(planId);
    if (!plan) return LedgerResult::Missing;
    if (plan->deletedAt()) return LedgerResult::AlreadyTrashed;
    cancel(actor, *plan);
    return LedgerResult::Written;
  });
}

// Takes back the markup still standing on the whole khata, not just one plan's share; endedPlanId
// only names the new entry. Answers the amount, or 0 with nothing written.
qint64 InstallmentRepo::reverseMarkup(const QString& actor, const QString& businessId, const QString& khataId,
                                      const std::optional<QString>& deviceId, const std::optional<QString>& endedPlanId) {
  // Markups of 500 and 300 with 500 already returned leave 300. Trashed entries do not count, nor
  // do ordinary payments, which lack the markup settlement.
  const qint64 booked = query::scalar<qint64>(
      db_.connection(),
      QStringLiteral("SELECT COALESCE(SUM(CASE WHEN type = 'gave' AND note = 'Installment profit' THEN amount_paisa "
                     "WHEN type = 'received' AND settlement = 'markup' THEN -amount_paisa ELSE 0 END), 0) "
                     "FROM entries WHERE khata_id = ? AND deleted_at IS NULL"),
      khataId);
  if (booked < 1) return 0;
  AddEntryArgs e;
  if (endedPlanId) e.id = derivedId(QStringLiteral("installment-markup-back"), *endedPlanId);
  e.actorUserId = actor;
  e.amountPaisa = booked;
  e.businessId = businessId;
  e.sourceDeviceId = deviceId;
  e.date = money::nowSeconds();
  e.khataId = khataId;
  e.type = QStringLiteral("received");
  // This pair of type and settlement is what the query above subtracts. After 500 is taken back
  // the sum is 0, so a second call books nothing.
  e.settlement = QStringLiteral("markup");
  e.notify = false;
  requireEntryStep(EntryRepo(db_, ports_).addEntry(e).result);
  return booked;
}

LedgerResult InstallmentRepo::removePlan(const LedgerPermissions& perms, const QString& actor, const InstallmentPlan& plan) {
  if (!perms.has(perm::manageInstallments)) return LedgerResult::NoPermission;
  return db_.transaction([&]() -> LedgerResult {
    // The plan passed in may be stale, so the stored row decides. One already trashed stops here,
    // before any markup is reversed.
    const auto stored = Phase3Queries(db_).getInstallmentPlan(plan.id());
    if (!stored) return LedgerResult::Missing;
    if (stored->deletedAt()) return LedgerResult::AlreadyTrashed;
    reverseMarkup(actor, plan.businessId(), plan.khataId(), std::nullopt, stored->id());
    cancel(actor, *stored);
    return LedgerResult::Written;
  });
}

PlanResult InstallmentRepo::replacePlan(const LedgerPermissions& perms, const InstallmentPlan& old, const PlanArgs& next) {
  if (!perms.has(perm::manageInstallments)) return {std::nullopt, LedgerResult::NoPermission};
  return db_.transaction([&]() -> PlanResult {
    // The old markup must go before the new plan is written. With 500 booked and 700 to come, this
    // takes back 500; run after writePlan it would take back 1200 and wipe out the new markup too.
    reverseMarkup(next.actorUserId, old.businessId(), old.khataId(), next.deviceId, old.id());
    // The old plan's cancel line names the plan that replaced it, so that two devices that
    // ended one plan apart can tell a replacement from a cancel.
    const QString id = uuidV7();
    // If the old plan is missing or already trashed its cancel is skipped, and the new plan is
    // still written.
    if (const auto stored = Phase3Queries(db_).getInstallmentPlan(old.id()); stored && !stored->deletedAt())
      cancel(next.actorUserId, *stored, installmentReplacedLineId(old.id(), id));
    // The new plan stays on the old one's business and khata, whatever next says.
    PlanArgs a = next;
    a.businessId = old.businessId();
    a.khataId = old.khataId();
    return {writePlan(a, id), LedgerResult::Written};
  });
}

// Moves the due date alone; the amount is written back unchanged and appears on both sides of the
// log.
LedgerResult InstallmentRepo::editInstallment(const LedgerPermissions& perms, const QString& actor, const QDateTime& dueDate,
                                              const QString& installmentId) {
  if (!perms.has(perm::manageInstallments)) return LedgerResult::NoPermission;
  return db_.transaction([&]() -> LedgerResult {
    const auto row = Phase3Queries(db_).getInstallment(installmentId);
    if (!row) return LedgerResult::Missing;
    const QDateTime day = localMidnight(dueDate);
    OutboxTx tx(db_);
    Payload before, after;
    before.set("amount_paisa", row->amountPaisa()).set("due_date", dateOnly(row->dueDate()));
    after.set("amount_paisa", row->amountPaisa()).set("due_date", dateOnly(day));
    tx.writeEditLog({QStringLiteral("edit"), actor, row->businessId(), installmentId, QStringLiteral("installments"), before,
                     after});
    InstallmentsCompanion c;
    c.id = installmentId;
    c.dueDate = day;
    c.amountPaisa = row->amountPaisa();
    tx.update<InstallmentsTable>(c);
    return LedgerResult::Written;
  });
}

// Needs two rights, as it is both plan work and a new entry. It books a received entry on the
// khata and names no installment. No settlement is set, so reverseMarkup does not take it for
// returned markup.
AddEntryResult InstallmentRepo::payInstallment(const LedgerPermissions& perms, const InstallmentPayment& p) {
  if (!perms.has(perm::manageInstallments) || !perms.has(perm::addEntry)) return {std::nullopt, LedgerResult::NoPermission};
  AddEntryArgs e;
  e.actorUserId = p.actorUserId;
  e.amountPaisa = p.amountPaisa;
  e.businessId = p.businessId;
  e.sourceDeviceId = p.deviceId;
  e.date = p.date;
  e.khataId = p.khataId;
  e.type = QStringLiteral("received");
  e.note = p.note;
  e.paymentType = p.paymentType;
  e.legs = p.legs;
  e.gateApproval = p.gateApproval;
  return EntryRepo(db_, ports_).addEntry(e);
}

}  // namespace qirvane
