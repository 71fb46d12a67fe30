#include "core/db/kept_objects.h"

#include <QStringList>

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

}  // namespace qirvane::kept
