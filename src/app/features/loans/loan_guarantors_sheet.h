#pragma once
// The guarantors of a loan person, from the menu of the loan screen: who stands for
// him, a remove button for each and "Add guarantor". Every change is written at once
// and the sheet follows the stored person.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "db/tables/loan_people.h"
#include "features/common/money/loan_reads.h"

class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// Writes the list as the person's guarantors (the edit log keeps their number); false
// when the write was refused, which `context` then shows (a person gone meanwhile in the
// words for a row that went).
bool writeLoanGuarantors(ProviderContainer& container, const db::LoanPerson& person, const QList<LoanGuarantor>& guarantors,
                         QWidget* context);

class LoanGuarantorsSheet : public QWidget {
  Q_OBJECT
 public:
  LoanGuarantorsSheet(ProviderContainer& container, db::LoanPerson person, QWidget* parent = nullptr);
  const db::LoanPerson& person() const { return person_; }
  QList<LoanGuarantor> guarantors() const;
  // Writes the list without every guarantor of that id.
  void remove(const QString& id);
  // Appends and writes.
  void add(const LoanGuarantor& g);
  // Who the picker must leave out: the current guarantors and the person himself.
  QSet<QString> excluded() const;
  void pickGuarantor();
  QPushButton* addButton() const { return add_; }

 private:
  void fresh();
  void rebuild();
  QPointer<ProviderContainer> container_;
  db::LoanPerson person_;
  QVBoxLayout* rows_;
  QPushButton* add_;
  QString shown_;
};

QCoro::Task<> showLoanGuarantorsSheet(QWidget* context, ProviderContainer& container, db::LoanPerson person);

}  // namespace qirvane
