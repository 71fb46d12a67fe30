#pragma once
// The ledger's products card (what was sold on the khata) and installment plan card
// (progress by money, the next installment), with the schedule sheet from which an
// installment is paid through the entry form.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/db/watch.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// "Rice  ×2", "Rice  ×2.5".
QString itemLineLabel(const KhataProductLine& line);

struct PlanProgress {
  int count = 0;
  int paidCount = 0;
  qint64 totalPaisa = 0;
  qint64 paidPaisa = 0;  // each installment's paid part held to its amount
  double progress = 0;
  std::optional<db::Installment> next;
};
PlanProgress planProgressOf(const QList<db::Installment>& installments);
// What paying an installment prefills: its open rest held between 0 and its amount.
qint64 installmentPayPaisa(const db::Installment& i);

class LedgerItemsCard : public QWidget {
  Q_OBJECT
 public:
  LedgerItemsCard(ProviderContainer& container, QString khataId, QWidget* parent = nullptr);
  QStringList labels() const;

 signals:
  void openLocation(const QString& location);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  QString khataId_;
  std::shared_ptr<Watch<QList<KhataProductLine>>> linesWatch_;  // the sale line sums
  std::shared_ptr<Watch<QList<KhataProductLine>>> movedWatch_;
  QList<KhataProductLine> sums_, moved_;
  std::shared_ptr<Watch<std::optional<QString>>> noteWatch_;
  QList<KhataProductLine> lines_;
  std::optional<QString> note_;
  QVBoxLayout* layout_;
};

class LedgerPlanCard : public QWidget {
  Q_OBJECT
 public:
  LedgerPlanCard(ProviderContainer& container, QWidget* parent = nullptr);
  void setPlan(const QString& planId, const QString& khataId, const QString& currency);
  const PlanProgress& progress() const { return progress_; }
  QString lineText() const;

 signals:
  void scheduleRequested();
  void openLocation(const QString& location);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  QString planId_, khataId_, currency_;
  std::shared_ptr<Watch<QList<db::Installment>>> watch_;
  PlanProgress progress_;
  QLabel* titleIcon_;
  QLabel* title_;
  QLabel* line_;
  QString linePlain_;
  QLabel* next_;
  QWidget* edit_;
};

}  // namespace qirvane
