#pragma once
// The ledger's paged reads: every live entry id of a khata in the ledger's order (read
// once per change), and the rows of a page of those ids, so a longer ledger costs a
// later page one small read instead of a read of every shown row.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "db/tables/entries.h"

namespace qirvane {

class LedgerPageQueries {
 public:
  explicit LedgerPageQueries(AppDb& db) : db_(db) {}

  // The ids of the khata's live entries, newest first: by entry date, then by the time
  // the entry was made, then by id (the order of entryRankInKhata).
  QStringList entryIdsOfKhata(const QString& khataId) {
    return query::queryMapped<QString>(
        db_.connection(),
        QStringLiteral("SELECT id FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                       "ORDER BY entry_date DESC, client_created_at DESC, id ASC"),
        [](const sqlite::Statement& s) { return s.text(0); }, khataId);
  }

  // What the running balance needs of each live entry, in the order of entryIdsOfKhata.
  struct EntryEffect {
    QString id;
    QString type;
    qint64 amountPaisa = 0;
    QString note;
  };
  QList<EntryEffect> entryEffectsOfKhata(const QString& khataId) {
    return query::queryMapped<EntryEffect>(
        db_.connection(),
        QStringLiteral("SELECT id, type, amount_paisa, COALESCE(note, '') FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                       "ORDER BY entry_date DESC, client_created_at DESC, id ASC"),
        [](const sqlite::Statement& s) { return EntryEffect{s.text(0), s.text(1), s.i64(2), s.text(3)}; }, khataId);
  }

  // The live entries of the ids, in the order of the ids; ids of deleted or missing
  // entries are left out. Read in parts below SQLite's parameter limit.
  QList<db::Entry> entriesByIds(const QStringList& ids) {
    QList<db::Entry> out;
    if (ids.isEmpty()) return out;
    constexpr qsizetype kIdsPerRead = 500;
    QHash<QString, db::Entry> byId;
    byId.reserve(ids.size());
    for (qsizetype at = 0; at < ids.size(); at += kIdsPerRead) {
      const QStringList part = ids.mid(at, kIdsPerRead);
      const auto rows = query::queryList<db::EntriesTable>(
          db_.connection(),
          QStringLiteral("SELECT * FROM entries WHERE deleted_at IS NULL AND id IN (") + query::placeholders(part.size()) +
              QStringLiteral(")"),
          part);
      for (const auto& e : rows) byId.insert(e.id(), e);
    }
    out.reserve(byId.size());
    for (const QString& id : ids)
      if (auto it = byId.constFind(id); it != byId.constEnd()) out.append(*it);
    return out;
  }

 private:
  AppDb& db_;
};

}  // namespace qirvane
