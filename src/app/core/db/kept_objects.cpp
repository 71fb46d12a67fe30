#include "core/db/kept_objects.h"

#include <QStringList>

#include "core/db/attention_parties.h"
#include "core/db/board_totals.h"
#include "core/db/counted_sale_lines.h"
#include "core/db/entry_balance_cache.h"
#include "core/db/flow_quarters.h"
#include "core/db/khata_cache.h"
#include "core/db/khata_status_counts.h"
#include "core/db/party_khata_figures.h"
#include "core/db/transaction.h"

namespace qirvane::kept {

namespace {

QString createTrigger(const TriggerDef& tr) {
  return QStringLiteral("CREATE TRIGGER %1 %2 BEGIN %3 END").arg(QLatin1String(tr.name), tr.event, tr.body);
}

}  // namespace

QString storedSql(sqlite::Connection& c, const char* type, const QString& name) {
  auto s = c.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND name = ?"));
  s->bind(1, QString::fromLatin1(type));
  s->bind(2, name);
  const QString text = s->step() ? s->text(0) : QString();
  s->reset();
  return text;
}

bool ensureTable(sqlite::Connection& c, const QString& name, const QString& createSql) {
  if (!storedSql(c, "table", name).isEmpty()) return false;
  c.exec(createSql);
  return true;
}

bool ensureTriggers(sqlite::Connection& c, const QList<TriggerDef>& triggers) {
  bool made = false;
  for (const TriggerDef& tr : triggers) {
    const QString name = QString::fromLatin1(tr.name), want = createTrigger(tr);
    const QString have = storedSql(c, "trigger", name);
    if (have == want) continue;
    if (!have.isEmpty()) c.exec(QStringLiteral("DROP TRIGGER ") + name);
    c.exec(want);
    made = true;
  }
  return made;
}

QStringList namesOf(const QList<TriggerDef>& triggers) {
  QStringList out;
  for (const TriggerDef& tr : triggers) out << QString::fromLatin1(tr.name);
  return out;
}

void ensureCache(sqlite::Connection& c, const CacheDef& cache, bool refill, void (*rebuild)(sqlite::Connection&)) {
  for (const QString& table : cache.needs)
    if (storedSql(c, "table", table).isEmpty()) return;
  bool made = false;
  for (const auto& [name, createSql] : cache.tables) made = ensureTable(c, name, createSql) || made;
  for (const QString& index : cache.indexes) c.exec(index);
  made = ensureTriggers(c, cache.triggers) || made;
  if (made || refill) rebuild(c);
}

const QList<KeptCache>& allCaches() {
  static const QList<KeptCache> caches = {
      {"khata_cache", &khata_cache::triggerNames, &khata_cache::ensure, &khata_cache::rebuildAll,
       {QStringLiteral("khata_cache"), QStringLiteral("business_khata_totals"), QStringLiteral("business_hour_totals")}},
      {"khata_entry_balances", &entry_balance_cache::triggerNames, &entry_balance_cache::ensure, &entry_balance_cache::rebuildAll,
       {QStringLiteral("khata_entry_balances")}},
      {"counted_sale_lines", &counted_sale_lines::triggerNames, &counted_sale_lines::ensure, &counted_sale_lines::rebuildAll,
       {QStringLiteral("counted_sale_lines")}},
      // These read khata_cache: after it.
      {"board_totals", &board_totals::triggerNames, &board_totals::ensure, &board_totals::rebuildAll,
       {QStringLiteral("board_totals"), QStringLiteral("board_installment_totals")}},
      {"attention_parties", &attention_parties::triggerNames, &attention_parties::ensure, &attention_parties::rebuildAll,
       {QStringLiteral("attention_parties")}},
      {"party_khata_figures", &party_khata_figures::triggerNames, &party_khata_figures::ensure,
       &party_khata_figures::rebuildAll, {QStringLiteral("party_khata_figures")}},
      {"business_flow_quarters", &flow_quarters::triggerNames, &flow_quarters::ensure, &flow_quarters::rebuildAll,
       {QStringLiteral("business_flow_quarters")}},
      {"khata_status_counts", &khata_status_counts::triggerNames, &khata_status_counts::ensure,
       &khata_status_counts::rebuildAll, {QStringLiteral("khata_status_counts")}},
  };
  return caches;
}

void suspendAll(sqlite::Connection& c) {
  for (const KeptCache& k : allCaches())
    for (const QString& name : k.triggerNames()) c.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
}

void resumeAll(sqlite::Connection& c) {
  for (const KeptCache& k : allCaches()) k.ensure(c, true);
}

void resumeEach(sqlite::Connection& c, const std::function<void()>& between) {
  for (const KeptCache& k : allCaches()) {
    runInTransaction(c, [&] { k.ensure(c, true); });
    if (between) between();
  }
}

bool anyPendingAmong(sqlite::Connection& c, const QSet<QString>& reads) {
  for (const KeptCache& k : allCaches()) {
    bool read = false;
    for (const QString& t : k.tables) read = read || reads.contains(t);
    // The triggers go and come back together: the first stands for them all.
    if (read && storedSql(c, "trigger", k.triggerNames().constFirst()).isEmpty()) return true;
  }
  return false;
}

bool anySuspended(sqlite::Connection& c) {
  for (const KeptCache& k : allCaches())
    for (const QString& name : k.triggerNames())
      if (storedSql(c, "trigger", name).isEmpty()) return true;
  return false;
}

}  // namespace qirvane::kept
