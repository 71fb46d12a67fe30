#pragma once
// Installment plans and their installments: the plan in force of a khata, the
// schedule, and the reconciliation that pours a khata's received payments (less the
// down payment) over the schedule in order and derives each installment's paid amount
// and status from them.
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/sqlite/sqlite.h"
#include "core/db/watch.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"

namespace qirvane {

class AppDb;

// Reads installment plans and their schedules, and reconciles payments over them.
class Phase3Queries {
 public:
  explicit Phase3Queries(AppDb& db) : db_(db) {}

  // The newest live plan of the khata that is not cancelled.
  std::optional<db::InstallmentPlan> planForKhata(const QString& khataId);
  static std::optional<db::InstallmentPlan> planForKhataOn(sqlite::Connection& c, const QString& khataId);
  std::shared_ptr<Watch<std::optional<db::InstallmentPlan>>> watchPlanForKhata(const QString& khataId);
  std::optional<db::InstallmentPlan> getInstallmentPlan(const QString& planId);  // trashed included
  // The plan's live installments by seq.
  QList<db::Installment> installmentsOfPlan(const QString& planId);
  static QList<db::Installment> installmentsOfPlanOn(sqlite::Connection& c, const QString& planId);
  std::shared_ptr<Watch<QList<db::Installment>>> watchInstallments(const QString& planId);
  std::optional<db::Installment> getInstallment(const QString& id);  // trashed included

  // Rewrites paid_paisa and status of the khata's installments from its received
  // entries and queues each changed installment for the push, in one transaction (a
  // savepoint of the caller's). Nothing is written when nothing changed.
  void reconcileInstallmentsForKhata(const QString& khataId);
  // Every khata with a live plan, once each.
  void reconcileAllInstallmentPlans();
  // The khatas that have a live plan, once each, in a fixed order (a reconcile in steps).
  QStringList planKhataIds();

 private:
  AppDb& db_;
};

}  // namespace qirvane
