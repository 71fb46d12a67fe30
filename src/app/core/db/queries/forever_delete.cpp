#include "core/db/queries/forever_delete.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/db/transaction.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"

namespace qirvane::foreverdelete {

namespace {

const QString kMarkPrefix = QStringLiteral("forever_delete:");

QJsonArray toJson(const QStringList& ids) { return QJsonArray::fromStringList(ids); }

QStringList fromJson(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& id : v.toArray())
    if (id.isString()) out.append(id.toString());
  return out;
}

QString markValue(const QString& businessId, const harddelete::SubtreeSets& s) {
  QJsonObject o;
  o[QStringLiteral("business")] = businessId;
  o[QStringLiteral("parties")] = toJson(s.partyIds);
  o[QStringLiteral("khatas")] = toJson(s.khataIds);
  o[QStringLiteral("entries")] = toJson(s.entryIds0);
  o[QStringLiteral("products")] = toJson(s.productIds);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Every slice in a transaction of its own; the last removes the mark with the roots.
void finish(sqlite::Connection& c, const QString& markKey, const QString& businessId, const harddelete::SubtreeSets& sets,
            const LongJobControl& control, int sliceSize) {
  harddelete::SubtreeDeleteJob job(businessId, sets, sliceSize);
  while (true) {
    control.throwIfCancelled();
    const bool more = runInTransaction(c, [&] {
      const bool left = job.step(c);
      if (!left) c.run(QStringLiteral("DELETE FROM app_settings WHERE key = ?"), markKey);
      return left;
    });
    if (!more) break;
    control.yieldToWriters();
  }
}

}  // namespace

bool run(sqlite::Connection& c, const QString& businessId, const harddelete::SubtreeSets& asked, const LongJobControl& control,
         int sliceSize) {
  const QString markKey = kMarkPrefix + uuidV7();
  harddelete::SubtreeSets sets;
  const bool marked = runInTransaction(c, [&] {
    // Only what is in the trash as the delete starts: a row restored after the list was
    // read (while the question was open, or the server was asked) stays.
    sets.partyIds = harddelete::trashedIdsOf(c, QStringLiteral("parties"), businessId, asked.partyIds);
    sets.khataIds = harddelete::trashedIdsOf(c, QStringLiteral("khatas"), businessId, asked.khataIds);
    sets.entryIds0 = harddelete::trashedIdsOf(c, QStringLiteral("entries"), businessId, asked.entryIds0);
    sets.productIds = harddelete::trashedIdsOf(c, QStringLiteral("products"), businessId, asked.productIds);
    if (sets.isEmpty()) return false;
    c.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?)"), markKey, markValue(businessId, sets));
    return true;
  });
  if (!marked) return false;
  finish(c, markKey, businessId, sets, control, sliceSize);
  return true;
}

int finishPending(sqlite::Connection& c, const LongJobControl& control) {
  QList<std::pair<QString, QString>> marks;
  {
    auto st = c.prepare(QStringLiteral("SELECT key, value FROM app_settings WHERE key LIKE 'forever\\_delete:%' ESCAPE '\\' ORDER BY key"));
    while (st->step()) marks.append({st->text(0), st->isNull(1) ? QString() : st->text(1)});
  }
  int done = 0;
  for (const auto& [key, value] : marks) {
    const QJsonObject o = QJsonDocument::fromJson(value.toUtf8()).object();
    harddelete::SubtreeSets sets;
    sets.partyIds = fromJson(o.value(QStringLiteral("parties")));
    sets.khataIds = fromJson(o.value(QStringLiteral("khatas")));
    sets.entryIds0 = fromJson(o.value(QStringLiteral("entries")));
    sets.productIds = fromJson(o.value(QStringLiteral("products")));
    const QString businessId = o.value(QStringLiteral("business")).toString();
    if (businessId.isEmpty()) {
      c.run(QStringLiteral("DELETE FROM app_settings WHERE key = ?"), key);
      continue;
    }
    // The roots were fixed when the delete began: part of what hangs from them is gone
    // already, so they go whole now rather than stay with half their rows.
    finish(c, key, businessId, sets, control, 500);
    ++done;
  }
  return done;
}

bool hasPending(sqlite::Connection& c) {
  auto st = c.prepare(QStringLiteral("SELECT 1 FROM app_settings WHERE key LIKE 'forever\\_delete:%' ESCAPE '\\' LIMIT 1"));
  const bool any = st->step();
  st->reset();
  return any;
}

}  // namespace qirvane::foreverdelete
