#pragma once
// The loan filter sheets: the board's (who, hide settled, last movement, balance size,
// sort) and one person's line filter (side, dates, with photo, sort). Every change
// reaches the owner at once; "Done" only closes the sheet.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

#include "features/common/kit/filter_kit.h"
#include "features/common/money/loan_reads.h"
#include "features/common/people/people_filter_kit.h"

class QLineEdit;
class QVBoxLayout;

namespace qirvane {

class FilterShell;
class Strings;

QString loanWhoLabel(const Strings& s, LoanWho who);

class LoanFilterBody : public PeopleFilterPage<LoanFilter> {
  Q_OBJECT
 public:
  LoanFilterBody(QString currency, LoanFilter filter, bool anyClosed, std::function<void(const LoanFilter&)> onChange,
                 QWidget* parent = nullptr);

 private:
  void rebuild() override;
  bool anyClosed_;
};

class LoanEntryFilterBody : public PeopleFilterPage<LoanEntryFilter> {
  Q_OBJECT
 public:
  LoanEntryFilterBody(LoanEntryFilter filter, std::function<void(const LoanEntryFilter&)> onChange,
                      QWidget* parent = nullptr);

 private:
  void rebuild() override;
};

QCoro::Task<> showLoanFilterPage(QWidget* context, QString currency, LoanFilter filter, bool anyClosed,
                                 std::function<void(const LoanFilter&)> onChange);
QCoro::Task<> showLoanEntryFilterPage(QWidget* context, LoanEntryFilter filter,
                                      std::function<void(const LoanEntryFilter&)> onChange);

}  // namespace qirvane
