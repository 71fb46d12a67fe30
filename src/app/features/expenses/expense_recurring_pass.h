#pragma once
// The start-up pass that books the repeating expenses that have fallen due, for every
// business of the database, and tells the user what it wrote.
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/l10n/strings.h"
#include "core/repos/recurring_expense_repo.h"

namespace qirvane {

class ProviderContainer;

struct ExpenseNotice {
  QString title;
  QString body;
  QString route;
  friend bool operator==(const ExpenseNotice&, const ExpenseNotice&) = default;
};

// What one business's booking is reported as: one written, several written, and the
// ones skipped for a missing account.
QList<ExpenseNotice> repeatingExpenseNotices(const Strings& strings, const MaterializeResult& result,
                                             const QString& currency);

// Books every business's due repeating expenses for the signed-in user, hands each
// notice to `notify`, and starts one sync when anything was written. Quiet on failure.
QCoro::Task<> postRepeatingExpenses(QPointer<ProviderContainer> container,
                                    std::function<void(const ExpenseNotice&)> notify);

}  // namespace qirvane
