#pragma once
// The installment planner as a page. Without a khata it plans a khata that is not
// written yet and closes with the InstallmentDraft as its result; for an existing khata
// ("/installment-builder/:khataId") it seeds itself from the khata's opening amounts
// and its current plan, and saves by bringing the opening entries in line and writing
// (or replacing) the plan, all as one action.
#include <QDateTime>
#include <QMetaType>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/khata/installment_draft.h"
#include "core/nav/screen.h"
#include "db/tables/installment_plans.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

Q_DECLARE_METATYPE(qirvane::khata::InstallmentDraft)

namespace qirvane {

class PlannerForm;
class ProviderContainer;

struct PlannerScreenArgs {
  std::optional<QString> khataId;
  std::optional<QDateTime> date;
  // Without a khata: what the new-khata form hands over.
  qint64 goodsPaisa = 0;
  qint64 downPaymentPaisa = 0;
  QString currency = QStringLiteral("PKR");
  std::optional<khata::InstallmentDraft> draft;
  bool hasLines = false;
  // The form's business and how its advance is paid, to start the advance's rows from.
  std::optional<QString> businessId;
  std::optional<QList<khata::DraftLeg>> split;
};

// How a plan for an existing khata starts: its opening amounts and, for a change of
// plan, the draft built from the stored plan.
struct KhataPlanSeed {
  qint64 principalPaisa = 0;
  qint64 advancePaisa = 0;
  bool spread = false;
  QString businessId;
  QDateTime khataDate;
  std::optional<khata::InstallmentDraft> draft;
};
KhataPlanSeed seedKhataPlan(AppDb& db, const QString& khataId, const std::optional<db::InstallmentPlan>& plan,
                            const std::optional<QDateTime>& date);
// How the khata's opening advance was paid, as the planner's starting split: the cash
// choice or one account for the whole advance, or one row per part of a split. None
// without an advance on an account, or when one of its accounts no longer exists.
std::optional<QList<khata::DraftLeg>> openingPaySplit(ProviderContainer& c, const QString& khataId,
                                                      const QString& businessId);

// Saves a plan for an existing khata as one action. DeletedAccount: the opening money's
// account refused the change; nothing is written then, nor for a khata that is gone.
enum class PlanSave { Saved, Missing, DeletedAccount, KhataClosed };
PlanSave saveKhataPlan(ProviderContainer& c, const QString& khataId, const std::optional<db::InstallmentPlan>& current,
                   const khata::InstallmentDraft& draft, bool spread);

class InstallmentPlannerScreen : public Screen {
  Q_OBJECT
 public:
  InstallmentPlannerScreen(ProviderContainer& container, PlannerScreenArgs args, QWidget* parent = nullptr);
  PlannerForm* form() const;
  // Whether the form holds changes not used yet.
  bool dirty() const;

 protected:
  void render() override;

 private:
  void showPlan(const std::optional<db::InstallmentPlan>& plan);
  QCoro::Task<> cancelPlan();

  QPointer<ProviderContainer> container_;
  PlannerScreenArgs args_;
  QLabel* title_;
  QToolButton* back_;
  QToolButton* cancelPlan_;
  QVBoxLayout* body_;
  QPointer<PlannerForm> form_;
  std::shared_ptr<Watch<std::optional<db::InstallmentPlan>>> planWatch_;
  std::optional<db::InstallmentPlan> plan_;
  // The business whose currency the amounts are shown in.
  std::optional<QString> businessId_;
  bool shown_ = false;
};

// The planner as a page of the stack: leaving it with changes not used asks first.
QWidget* guardedPlanner(InstallmentPlannerScreen* screen, QWidget* parent);

void registerInstallmentPlannerScreen(ProviderContainer& container);

}  // namespace qirvane
