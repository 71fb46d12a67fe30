// A restore replaces a business's books for every device: the store counts the restores
// of each business, and a device asks for the count before it sends changes, so that
// changes it made on the books before a restore are not laid over the restored ones.
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

Payload BackendStore::restoreFunction(const Identity& who, const QString& sub, const Payload& body, int* status) {
  db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS business_restores (business_id TEXT PRIMARY KEY, generation INTEGER NOT NULL)"));
  const QStringList ids = body.str(QStringLiteral("business_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
  const bool mark = sub == QLatin1String("mark");
  if (!mark && sub != QLatin1String("read")) {
    *status = 404;
    return Payload().set(QStringLiteral("error"), "not_found");
  }
  StoreTx tx(*db_);
  Payload generations;
  for (const QString& id : ids) {
    // Only the owner restores a business; anyone signed in may read a count (a number).
    if (mark) {
      if (!isOwner(who.userId, id)) continue;
      auto up = db_->prepare(QStringLiteral("INSERT INTO business_restores (business_id, generation) VALUES (?, 1) "
                                            "ON CONFLICT(business_id) DO UPDATE SET generation = generation + 1"));
      up->bindAll(id);
      up->step();
      up->reset();
    }
    auto s = db_->prepare(QStringLiteral("SELECT generation FROM business_restores WHERE business_id = ?"));
    s->bindAll(id);
    generations.set(id, s->step() ? s->i64(0) : qint64(0));
    s->reset();
  }
  tx.commit();
  return Payload().set(QStringLiteral("generations"), generations);
}

}  // namespace qirvane::localbackend
