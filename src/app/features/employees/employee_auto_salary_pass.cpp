/*
 * Posts due salaries business by business and turns each outcome into notices that carry a route.
 * postAutoSalaries drives the pass: the repo writes and reports, the skips are filtered through a
 * history kept in the database's settings, and the notices go out before the next business starts.
 * That history sits under one key for all the businesses of the pass. Everything up to the sync
 * runs without suspending; the sync is the only thing awaited.
 */
#include "features/employees/employee_auto_salary_pass.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/text/auto_text.h"

namespace qirvane {

namespace {
const QString kSaidKey = QStringLiteral("emp_auto_skip_said");
// Bounds the stored history, so the setting does not grow with every skipped period.
constexpr qsizetype kSaidKept = 120;
}  // namespace

QList<AutoSalarySkipped> unsaidSalarySkips(AppDb& db, const QList<AutoSalarySkipped>& skipped) {
  if (skipped.isEmpty()) return {};
  QStringList said;
  // A missing, blank or non-array setting counts as an empty history, so every skip is then new.
  // Array entries that are not strings are dropped, and the next write leaves them out.
  if (const auto stored = db.getSetting(kSaidKey); stored && !stored->trimmed().isEmpty()) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (doc.isArray())
      for (const QJsonValue& v : doc.array())
        if (v.isString()) said.append(v.toString());
  }
  const QSet<QString> known(said.cbegin(), said.cend());
  QList<AutoSalarySkipped> unsaid;
  for (const AutoSalarySkipped& s : skipped)
    if (!known.contains(s.key)) unsaid.append(s);
  // Returning here avoids rewriting the setting when there is nothing to add.
  if (unsaid.isEmpty()) return {};
  for (const AutoSalarySkipped& s : unsaid) said.append(s.key);
  // New keys are appended at the end, so cutting from the front drops the oldest: 118 stored and 5
  // new make 123, and mid(3) keeps the last 120.
  if (said.size() > kSaidKept) said = said.mid(said.size() - kSaidKept);
  db.setSetting(kSaidKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(said)).toJson(QJsonDocument::Compact)));
  return unsaid;
}

QList<SalaryNotice> autoSalaryNotices(const Strings& s, const AutoSalaryResult& r, const QList<AutoSalarySkipped>& unsaid,
                                      const QString& currency) {
  QList<SalaryNotice> out;
  const QString title = keyedText(s, "empAutoNotifTitle", "Salary written");
  if (r.created.size() == 1) {
    const AutoSalaryPosted& p = r.created.first();
    out.append({title, p.name + QStringLiteral(" \u2014 ") + formatPaisa(p.amountPaisa, currency),
                QStringLiteral("/employee/") + p.employeeId});
  } else if (r.created.size() > 1) {
    out.append({title,
                fill(keyedText(s, "empAutoNotifMany", "{n} salaries written"),
                     {{QStringLiteral("{n}"), QString::number(r.created.size())}}),
                QStringLiteral("/employees")});
  }
  if (!unsaid.isEmpty()) {
    QStringList names;
    // An employee skipped for several periods has several entries but is named once.
    for (const AutoSalarySkipped& k : unsaid)
      if (!names.contains(k.name)) names.append(k.name);
    out.append({keyedText(s, "empAutoNotifSkipTitle", "Attendance missing"),
                fill(keyedText(s, "empAutoNotifSkipped", "No attendance for {name} \u2014 mark his days first"),
                     {{QStringLiteral("{name}"), names.join(QStringLiteral(", "))}}),
                QStringLiteral("/attendance")});
  }
  return out;
}

QCoro::Task<> postAutoSalaries(QPointer<ProviderContainer> container, std::function<void(const SalaryNotice&)> notify) {
  if (!container) co_return;
  const auto user = currentUserId();
  if (!user) co_return;
  qsizetype written = 0;
  try {
    AppDb& db = container->read(dbProvider);
    const Strings& s = *container->read(stringsProvider);
    const QStringList businesses = query::queryMapped<QString>(
        db.connection(), QStringLiteral("SELECT DISTINCT business_id FROM employees"),
        [](const sqlite::Statement& st) { return st.text(0); });
    EmployeeRepo& repo = container->read(employeeRepoProvider);
    for (const QString& biz : businesses) {
      const AutoSalaryResult r = repo.postAutoSalary(biz, *user);
      written += r.created.size();
      const QString currency = db.businessCurrency(biz);
      const QList<AutoSalarySkipped> unsaid = unsaidSalarySkips(db, r.skipped);
      for (const SalaryNotice& n : autoSalaryNotices(s, r, unsaid, currency))
        if (notify) notify(n);
    }
  } catch (const std::exception&) {
    co_return;
  }
  // The callback has run outside code since the container was last used, so the pointer is tested
  // again before it is read.
  if (written == 0 || !container) co_return;
  SyncEngine* engine = container->read(syncEngineProvider).engine.get();
  if (!engine) co_return;
  try {
    auto run = engine->syncNow();
    co_await run;
  } catch (const std::exception&) {
  }
}

}  // namespace qirvane
