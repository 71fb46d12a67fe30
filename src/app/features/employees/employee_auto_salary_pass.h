#pragma once
// The start-up pass that writes the salaries that have fallen due for every business
// of the database, and tells the user what it wrote and whose attendance is missing.
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/l10n/strings.h"
#include "core/repos/employee_repo.h"

namespace qirvane {

class AppDb;
class ProviderContainer;

struct SalaryNotice {
  QString title;
  QString body;
  QString route;
  friend bool operator==(const SalaryNotice&, const SalaryNotice&) = default;
};

// The skipped periods not reported before, in their order; records their keys as
// reported (the newest 120 are kept).
QList<AutoSalarySkipped> unsaidSalarySkips(AppDb& db, const QList<AutoSalarySkipped>& skipped);

// What one business's run is reported as: one salary written, several written, and
// the employees whose attendance is missing (`unsaid`: the skips not reported before).
QList<SalaryNotice> autoSalaryNotices(const Strings& strings, const AutoSalaryResult& result,
                                      const QList<AutoSalarySkipped>& unsaid, const QString& currency);

// Writes every business's due salaries for the signed-in user, hands each notice to
// `notify`, and starts one sync when anything was written. Quiet on failure: a failure
// part-way skips the remaining businesses and the sync.
QCoro::Task<> postAutoSalaries(QPointer<ProviderContainer> container, std::function<void(const SalaryNotice&)> notify);

}  // namespace qirvane
