// What a pull checks against the backend: the businesses this user owns, the showcase's
// rows, and the backend's counts of a table's rows.
#include "core/sync/sync_engine.h"

#include "core/sync/sync_engine_parts.h"

#include <QHash>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

#include "core/db/app_db.h"
#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/util/payload.h"

namespace qirvane {

using namespace std::chrono_literals;

// Deletes the local copies of owned businesses that the backend no longer lists. A failed select
// throws out of here before anything is compared, so a lost answer removes nothing.
QCoro::Task<> SyncEngine::reconcileOwnedBusinesses(QString userId, SyncReport* report) {
  QPointer<SyncEngine> self(this);
  TableQuery q;
  q.table = QStringLiteral("businesses");
  q.columns = QStringLiteral("id");
  q.filters << RowFilter::eq(QStringLiteral("owner_id"), userId) << RowFilter::isNull(QStringLiteral("deleted_at"));
  auto fetch = client_.select(q, CallOptions::limit(10s));
  const QList<Payload> rows = co_await fetch;
  if (!self) co_return;
  QSet<QString> server;
  for (const Payload& r : rows) server.insert(r.str(QStringLiteral("id")));
  const QSet<QString> localOwned = Phase2Queries(db_).ownedBusinessIds(userId);
  // An empty answer is not taken as proof that every business is gone: nothing is wiped then.
  if (server.isEmpty() || localOwned.isEmpty()) co_return;
  const QSet<QString> pending = DeletionQueries(db_).pendingOutboxRowIds(QStringLiteral("businesses"));
  bool wiped = false;
  for (const QString& id : localOwned) {
    // A business with outbox rows still queued may be missing only because its push has not
    // arrived. With local A, B, C, backend A and pending B, only C is deleted.
    if (server.contains(id) || pending.contains(id)) continue;
    auto del = db_.deleteBusinessLocal(id);
    co_await del;
    if (!self) co_return;
    if (hooks.clearBusinessMedia) hooks.clearBusinessMedia(id);
    report->errors << QStringLiteral("wiped stale local business ") + id;
    wiped = true;
  }
  if (wiped && sync::decodeBizComplete(db_.getSetting(QStringLiteral("sync_biz_complete_v1")))) {
    // Read after the deletes and over all local businesses, not just the owned ones, so the
    // intersection drops the wiped ids and keeps the marks of businesses owned by others.
    const QSet<QString> left = Phase1Queries(db_).allBusinessIds();
    auto complete = *sync::decodeBizComplete(db_.getSetting(QStringLiteral("sync_biz_complete_v1")));
    complete.intersect(left);
    db_.setSetting(QStringLiteral("sync_biz_complete_v1"), sync::encodeBizComplete(QStringList(complete.begin(), complete.end())));
  }
}

// Collects the ids of the undeleted rows of these businesses, page by page. A failed page throws,
// so a caller never mistakes part of the ids for all of them.
QCoro::Task<QSet<QString>> SyncEngine::serverIds(QString table, QStringList businessIds) {
  QPointer<SyncEngine> self(this);
  QSet<QString> out;
  for (int offset = 0;; offset += 1000) {
    TableQuery q;
    q.table = table;
    q.columns = QStringLiteral("id");
    q.filters << RowFilter::in(QStringLiteral("business_id"), businessIds) << RowFilter::isNull(QStringLiteral("deleted_at"));
    // Offsets only line up between requests under a fixed order; without it pages could repeat or
    // miss rows.
    q.order = QStringList{QStringLiteral("id")};
    q.offset = offset;
    q.limit = 1000;
    auto fetch = client_.select(q, CallOptions::limit(10s));
    const QList<Payload> rows = co_await fetch;
    // The engine may have gone (a sign-out) while the page was asked for: no more pages.
    if (!self) co_return out;
    for (const Payload& r : rows) out.insert(r.str(QStringLiteral("id")));
    // A short page is the last: 2300 rows end at offset 2000 with 300, while exactly 2000 rows
    // cost a third, empty request.
    if (rows.size() < 1000) break;
  }
  co_return out;
}

// The three id sets are fetched in turn and applied together at the end, so a failure in any fetch
// leaves the local rows as they were.
QCoro::Task<> SyncEngine::reconcileShowcase() {
  QPointer<SyncEngine> self(this);
  const QSet<QString> local = Phase1Queries(db_).allBusinessIds();
  if (local.isEmpty()) co_return;
  const QStringList ids(local.begin(), local.end());
  auto p = serverIds(QStringLiteral("products"), ids);
  const QSet<QString> products = co_await p;
  if (!self) co_return;
  auto o = serverIds(QStringLiteral("offers"), ids);
  const QSet<QString> offers = co_await o;
  if (!self) co_return;
  auto v = serverIds(QStringLiteral("product_variants"), ids);
  const QSet<QString> variants = co_await v;
  if (!self) co_return;
  // All three arguments have the same type, so the compiler would not notice a swap: offers come
  // first here, though products are fetched first.
  Phase5Queries(db_).reconcileShowcaseVisibility(offers, products, variants);
}

// Answers nullopt when the call fails or the answer is no object. Nothing of the engine is used
// after the wait, hence no check that it still exists.
QCoro::Task<std::optional<QHash<QString, qint64>>> SyncEngine::serverMoneyCounts() {
  std::optional<QHash<QString, qint64>> out;
  try {
    BackendClient* c = &client_;
    std::function<QCoro::Task<Payload>(CallOptions)> request = [c](CallOptions o) {
      return c->rpc(QStringLiteral("my_money_row_counts"), Payload(), o);
    };
    auto call = net<Payload>(QStringLiteral("count money tables"), request);
    const Payload answer = co_await call;
    if (answer.isObject()) {
      QHash<QString, qint64> m;
      for (auto it = answer.json().begin(); it != answer.json().end(); ++it)
        if (it.value().is_number()) m.insert(fromStd(it.key()), qint64(it.value().get<double>()));
      out = m;
    }
  } catch (...) {
  }
  co_return out;
}

// Asks the table's own function first ("entries" calls my_entries_count), then falls back to a
// plain count if that throws or answers no number.
QCoro::Task<std::optional<qint64>> SyncEngine::serverCount(QString table) {
  QPointer<SyncEngine> self(this);
  BackendClient* c = &client_;
  try {
    std::function<QCoro::Task<Payload>(CallOptions)> request = [c, table](CallOptions o) {
      return c->rpc(QStringLiteral("my_") + table + QStringLiteral("_count"), Payload(), o);
    };
    auto call = net<Payload>(QStringLiteral("count ") + table, request);
    const Payload answer = co_await call;
    if (answer.json().is_number()) co_return std::optional<qint64>(qint64(answer.json().get<double>()));
  } catch (...) {
  }
  // The engine may have gone (a sign-out) while the first call waited.
  if (!self) co_return std::nullopt;
  // The fallback stands after the catch block because a coroutine cannot await inside a handler.
  try {
    TableQuery q;
    q.table = table;
    std::function<QCoro::Task<qint64>(CallOptions)> request = [c, q](CallOptions o) { return c->count(q, o); };
    auto call = net<qint64>(QStringLiteral("count ") + table + QStringLiteral(" (fallback)"), request);
    const qint64 n = co_await call;
    co_return std::optional<qint64>(n);
  } catch (...) {
  }
  // Both ways failed: the count is unknown, which callers must keep apart from a count of 0.
  co_return std::nullopt;
}

}  // namespace qirvane
