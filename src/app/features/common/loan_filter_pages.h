/*
 * Each page keeps its own copy of the filter and shows it through a shell of tiles that is
 * replaced when the filter changes. Calling set stores a filter, refreshes the page and then calls
 * the owner's callback, all before it returns. The two show functions wrap a page in a sheet and
 * can be awaited until it ends.
 */
#pragma once
// The loan filter sheets: the board's (who, hide settled, last movement, balance size,
// sort) and one person's line filter (side, dates, with photo, sort). Every change
// reaches the owner at once; "Done" only closes the sheet.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

#include "features/common/filter_kit.h"
#include "features/common/loan_reads.h"

class QLineEdit;
class QVBoxLayout;

namespace qirvane {

class FilterShell;
class Strings;

QString loanWhoLabel(const Strings& s, LoanWho who);

class LoanFilterBody : public QWidget {
  Q_OBJECT
 public:
  LoanFilterBody(QString currency, LoanFilter filter, bool anyClosed, std::function<void(const LoanFilter&)> onChange,
                 QWidget* parent = nullptr);
  const LoanFilter& filter() const { return filter_; }
  FilterShell* shell() const { return shell_; }
  QLineEdit* minField() const { return min_; }
  QLineEdit* maxField() const { return max_; }
  // Pass rebuildPage as false while the user is typing an amount: a rebuild takes the fields out
  // of their parent, which costs them the focus. The tiles then keep their old look unless the
  // caller updates them.
  void set(const LoanFilter& f, bool rebuildPage = true);

 private:
  void rebuild();
  void applyAmounts();
  static QCoro::Task<> chooseDates(QPointer<LoanFilterBody> self);
  QString currency_;
  LoanFilter filter_;
  bool anyClosed_;
  // May be empty; set checks before calling.
  std::function<void(const LoanFilter&)> onChange_;
  QVBoxLayout* layout_;
  // The current shell, replaced by each rebuild, so don't keep the pointer that shell() returns.
  QPointer<FilterShell> shell_;
  // Made once in the constructor and moved from shell to shell.
  QLineEdit* min_;
  QLineEdit* max_;
};

class LoanEntryFilterBody : public QWidget {
  Q_OBJECT
 public:
  LoanEntryFilterBody(LoanEntryFilter filter, std::function<void(const LoanEntryFilter&)> onChange,
                      QWidget* parent = nullptr);
  const LoanEntryFilter& filter() const { return filter_; }
  FilterShell* shell() const { return shell_; }
  void set(const LoanEntryFilter& f);

 private:
  void rebuild();
  static QCoro::Task<> chooseDates(QPointer<LoanEntryFilterBody> self);
  LoanEntryFilter filter_;
  std::function<void(const LoanEntryFilter&)> onChange_;
  QVBoxLayout* layout_;
  QPointer<FilterShell> shell_;
};

QCoro::Task<> showLoanFilterPage(QWidget* context, QString currency, LoanFilter filter, bool anyClosed,
                                 std::function<void(const LoanFilter&)> onChange);
QCoro::Task<> showLoanEntryFilterPage(QWidget* context, LoanEntryFilter filter,
                                      std::function<void(const LoanEntryFilter&)> onChange);

}  // namespace qirvane
