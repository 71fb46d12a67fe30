/*
 * Books the due repeating expenses business by business, reports each result as notices, and asks
 * for a single sync at the end however many businesses wrote something. It does nothing without a
 * signed-in user.
 */
#include "features/expenses/expense_recurring_pass.h"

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

namespace qirvane {

// Booked and skipped are reported independently: two created and one skipped give two notices,
// none of either gives an empty list.
QList<ExpenseNotice> repeatingExpenseNotices(const Strings& s, const MaterializeResult& r, const QString& currency) {
  QList<ExpenseNotice> out;
  // A single expense is named with its amount and its notice opens that expense; several are only
  // counted and open the list.
  if (r.created.size() == 1) {
    const BookedExpense& b = r.created.first();
    out.append({s[Txt::repeatingAdded], b.label + QStringLiteral(" \u2014 ") + formatPaisa(b.amountPaisa, currency),
                QStringLiteral("/expense/") + b.expenseId});
  } else if (r.created.size() > 1) {
    out.append({s[Txt::repeatingAdded],
                fill(s[Txt::nRepeatingAdded], {{QStringLiteral("{n}"), QString::number(r.created.size())}}),
                QStringLiteral("/expenses")});
  }
  if (!r.skippedLabels.isEmpty()) {
    out.append({textOr(s.extraTexts(), QStringLiteral("expRecurringSkipTitle"), QStringLiteral("Repeating expense not added")),
                fill(s[Txt::labelAccountNotFound], {{QStringLiteral("{label}"), r.skippedLabels.join(QStringLiteral(", "))}}),
                QStringLiteral("/expenses/recurring")});
  }
  return out;
}

QCoro::Task<> postRepeatingExpenses(QPointer<ProviderContainer> container,
                                    std::function<void(const ExpenseNotice&)> notify) {
  if (!container) co_return;
  const auto user = currentUserId();
  if (!user) co_return;
  qsizetype written = 0;
  try {
    AppDb& db = container->read(dbProvider);
    const Strings& s = *container->read(stringsProvider);
    // The businesses are taken from the templates themselves, so one without templates is not
    // visited.
    const QStringList businesses = query::queryMapped<QString>(
        db.connection(), QStringLiteral("SELECT DISTINCT business_id FROM recurring_expenses"),
        [](const sqlite::Statement& st) { return st.text(0); });
    RecurringExpenseRepo& repo = container->read(recurringExpenseRepoProvider);
    for (const QString& biz : businesses) {
      const MaterializeResult r = repo.materialize(biz, *user);
      written += r.created.size();
      const QString currency = db.businessCurrency(biz);
      // Notices go out after the booking they describe.
      for (const ExpenseNotice& n : repeatingExpenseNotices(s, r, currency))
        if (notify) notify(n);
    }
  } catch (const std::exception&) {
    co_return;
  }
  // The container is tested again because the notify callbacks have run in between.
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
