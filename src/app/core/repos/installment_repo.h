#pragma once
// Installment plans: the plan, its schedule and the markup (the shop's profit for
// selling on installments, booked as a "gave" entry noted "Installment profit" and
// booked back as a "received" entry with settlement "markup"); cancelling, removing
// and replacing a plan; moving one due date; and paying an installment, which records
// the payment on the khata and lets the reconciliation pour it over the schedule.
// Plan changes need "manage_installments"; a payment needs "add_entry" as well.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/repos/entry_repo.h"
#include "core/repos/ledger_seams.h"
#include "db/tables/installment_plans.h"

namespace qirvane {

class AppDb;

// One planned installment as the schedule builder makes it.
struct ScheduleRow {
  qint64 seq = 0;
  QDateTime dueDate;
  qint64 amountPaisa = 0;
  qint64 extra = 0;  // kept by the builder; not stored
};

struct PlanArgs {
  QString actorUserId;
  QString businessId;
  std::optional<QString> deviceId;
  qint64 downPaymentPaisa = 0;
  QString frequency = QStringLiteral("monthly");
  QString khataId;
  qint64 markupPaisa = 0;
  QList<qirvane::ScheduleRow> rows;  // qualified: khata has a ScheduleRow too
  qint64 totalPaisa = 0;
};

struct PlanResult {
  std::optional<QString> planId;
  LedgerResult result = LedgerResult::Written;
};

struct InstallmentPayment {
  QString actorUserId;
  QString businessId;
  std::optional<QString> deviceId;
  QString khataId;
  qint64 amountPaisa = 0;
  QDateTime date;
  std::optional<QList<WalletLeg>> legs;
  std::optional<QString> note;
  std::optional<QString> paymentType;
  bool gateApproval = false;
};

// The id of the "Installment profit" entry a plan charged with it.
QString installmentMarkupEntryId(const QString& planId);
// The id of the cancel line of a plan replaced by another (replacePlan).
QString installmentReplacedLineId(const QString& oldPlanId, const QString& newPlanId);

class InstallmentRepo {
 public:
  explicit InstallmentRepo(AppDb& db, LedgerPorts ports = {});

  PlanResult createPlan(const LedgerPermissions& perms, const PlanArgs& a);
  LedgerResult cancelPlan(const LedgerPermissions& perms, const QString& actorUserId, const QString& planId);
  LedgerResult removePlan(const LedgerPermissions& perms, const QString& actorUserId, const db::InstallmentPlan& plan);
  PlanResult replacePlan(const LedgerPermissions& perms, const db::InstallmentPlan& old, const PlanArgs& next);
  // Inside the caller's transaction: the standing markup booked back; 0 when none. Booked
  // back as a plan ends, its entry is named after that plan, so that two devices ending
  // one plan apart book it back once.
  qint64 reverseMarkup(const QString& actorUserId, const QString& businessId, const QString& khataId,
                       const std::optional<QString>& deviceId = std::nullopt, const std::optional<QString>& endedPlanId = std::nullopt);
  LedgerResult editInstallment(const LedgerPermissions& perms, const QString& actorUserId, const QDateTime& dueDate,
                               const QString& installmentId);
  AddEntryResult payInstallment(const LedgerPermissions& perms, const InstallmentPayment& p);

 private:
  QString writePlan(const PlanArgs& a, const std::optional<QString>& planId = std::nullopt);
  void cancel(const QString& actorUserId, const db::InstallmentPlan& plan, const std::optional<QString>& lineId = std::nullopt);

  AppDb& db_;
  LedgerPorts ports_;
};

}  // namespace qirvane
