#pragma once
// The reconcile's steps for one record at a time (derived_rows.cpp), and what the pulls
// noted for it, as the meeting (derived_rows_meeting.cpp) runs them in short steps.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

#include "core/sync/derived_rows.h"

namespace qirvane {

class AppDb;

namespace sync::meet {

// What the pulls stored since the last meeting began, per database: the ids of each
// watched table's rows, and for legs and history lines the record they speak for.
struct Pulled {
  QHash<QString, QSet<QString>> ids;  // table -> record ids
  QHash<int, QSet<QString>> sets;     // place in derivedSetKinds() -> records
  QHash<int, QSet<QString>> moved;    // place in derivedSetKinds() -> rows a pulled movement names
  // place in derivedSetKinds() -> (record, row) -> the backend's stamp of the row as
  // pulled, to the microsecond: the order in which two sets landed there.
  QHash<int, QHash<std::pair<QString, QString>, QString>> landed;
  // table -> the generation of the latest page's unmet mark noted (unmet_pages.cpp)
  QHash<QString, qint64> unmet;
  quint64 pages = 0;
  bool empty() const { return ids.isEmpty() && sets.isEmpty() && moved.isEmpty(); }
};
// Takes what was noted on the database (it is noted afresh from here on).
Pulled takePulled(const AppDb& db);
// Whether anything was noted since.
bool anyPulled(const AppDb& db);
bool reconcileEnabled();
// Drops the notes a meeting was still writing into the file (derived_rows_meeting.cpp).
void forgetStagedNotes(const AppDb& db);
// Whether the pulled rows of a table are noted for the meeting.
bool noteWorthy(const QString& table);
// The marks of the pages whose notes a meeting took (pulled), taken off once those notes
// are in the file, or all of them (unmet_pages.cpp).
void takeUnmetMarks(AppDb& db, const Pulled& pulled);
void clearTakenUnmetMarks(AppDb& db);
void clearAllUnmetMarks(AppDb& db);

// A record of a table whose trash holds against an edit, put back in the trash when its
// history's last trash-or-restore line is a trash, on a device whose user (actor) reads the
// whole history. Answers whether it wrote.
bool holdTrash(AppDb& db, const QString& table, const QString& id, const QString& actor);
// The live rows of kind among ids (or under the parents given) whose parent is in the
// trash, put there with it. Answers them.
QStringList followTrashedParents(AppDb& db, const ParentTrashKind& kind, const QStringList& ids, bool underParents);
// The live expenses of the pay lines given, into the trash with their lines. Answers them.
QStringList followPayLines(AppDb& db, const QStringList& lines);
// Keeps the record's legs to the one set that stands for it. Answers whether it wrote.
bool reconcileLegs(AppDb& db, const LegSourceKind& kind, const QString& id, const QString& actor);
// Keeps the record's set of rows and their stock movements to its winning version;
// landed gives the backend's stamps to the microsecond of the rows pulled since the
// meeting began (row id -> stamp). Answers the tables written; the products moved go to
// productsMoved.
QSet<QString> reconcileSet(AppDb& db, const DerivedSetKind& kind, const QString& parentId, const QString& actor,
                           const QHash<QString, QString>& landed, QSet<QString>& productsMoved);

}  // namespace sync::meet
}  // namespace qirvane
