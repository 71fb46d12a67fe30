#pragma once
// After a pull: each record that changed holds exactly the rows derived from the version
// of it that won, whatever the order in which two devices' edits reached the backend.
//
// Two devices that edit one record while apart each trash the derived rows they knew and
// write new ones under new ids; both sets reach every device. The table below says, for
// each kind of record, which rows derive from it and when it derives any; the reconcile
// reads it and, for every record pulled (or whose parent, derived row or wallet was
// pulled) since its last run, keeps the one set that matches the record as it stands and
// puts every other live one in the trash. Every device applies the same rule to the same
// rows (the sets' ids and the backend's stamps), so all of them end with the same books;
// the writes go through the outbox with stamps taken from the rows, so the copies that
// two devices push agree.
//
// Trash against an edit: a record whose history's last trash-or-restore line is a trash
// stays in the trash even when an edit made before the other device's trash reached the
// backend after it (the edit's columns wait in the trash with the row; its history line
// stays). Only a restore brings a trashed record back; a record that has none (an
// investor) stays in the trash. A row written under a parent in the trash goes there
// with it.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/util/payload.h"

namespace qirvane {

class AppDb;
namespace sqlite {
class Connection;
}

namespace sync {

// One kind of record whose wallet legs derive from it. The SQL texts read the record as
// `r` within `from`.
struct LegSourceKind {
  QString table;    // the record's table
  QString source;   // wallet_transactions.source of its legs
  QString from;     // the record with the parents its legs depend on
  QString wants;    // true when the record, as it stands, holds legs
  QString off;      // the stamp its legs take when it holds none
  QString amount;   // what its legs add up to
  QString day;      // the day its legs carry
  QStringList parents;  // per parent column: the records under the parents given (%1) to look at again
};
const QList<LegSourceKind>& legSourceKinds();

// One kind of set of rows that one write of a record replaces whole (derived_set_ids.h):
// the rows' keys, and the stock movements each row moves.
struct DerivedSetKind {
  QString table;         // the rows' table
  QString parentColumn;  // their column naming the record
  QString parentTable;   // the record's table
  QString idKind;        // the kind their ids derive under
  QString keyColumns;    // the columns their key is made of, in order
  QString moveLink;      // stock_movements' column naming the row; empty: they move none
  bool trashedWithParent = false;  // the record's trash takes the rows with it
  // Rows booked along the record's versions instead, each for the version its write made
  // (a bill's rate corrections: cost_corrections_meeting.h): after a meeting those booked
  // for the versions that led to the one standing stay, the others go to the trash. The
  // record is the parent row; a pulled parent or movement of it brings it to the meeting.
  bool booked = false;
};
const QList<DerivedSetKind>& derivedSetKinds();
// The key of a row of the set as keyColumns read it.
QString derivedSetKeyOf(const DerivedSetKind& kind, const QStringList& columns);

// The tables whose trash holds against an edit pushed after it.
const QStringList& trashHoldingTables();
// Those of them whose trash has no restore and writes no history line: a pull keeps the
// trash against a live copy of a later version, and the meeting sends it again.
const QStringList& trashWithoutRestoreTables();

// One kind of record that goes to the trash with its parent: a row written on one device
// under a parent the other trashed meanwhile follows it after the meeting, under the
// parent's stamp, so that the parent's restore brings it back with the rest.
struct ParentTrashKind {
  QString table;         // the rows' table
  QString parentColumn;  // their column naming the parent
  QString parentTable;   // the parent's table
};
const QList<ParentTrashKind>& parentTrashKinds();

// Notes the rows of a pulled page (a watched table's, once stored) for the next reconcile,
// with the generation of the unmet mark its transaction wrote (0: none).
void notePulledRows(const AppDb& db, const QString& table, const QList<Payload>& rows, qint64 unmetGen = 0);
// Drops what was noted (a first pull: the books came whole from the backend; a new
// engine on the file: nothing of an earlier one's is waiting).
void forgetPulledRows(const AppDb& db);
// How many pages were noted on the database so far: a step that stored none of its own
// leaves it as it was.
quint64 pulledPagesNoted(const AppDb& db);
// A pulled page of a watched table marks its table as not met yet, in the page's own
// transaction, so that a program ended before its meeting began finds it on its next
// start (unmet_pages.cpp). Answers the mark's generation, for the page's notes (0: none).
qint64 markPulledPageUnmet(sqlite::Connection& c, const QString& table, const QList<Payload>& rows);
// Before a page of stock movements is written: the cost checkpoints it would pass by are
// taken back, so their pools fold from the start (unmet_pages.cpp).
void forgetPassedCostCheckpoints(sqlite::Connection& c, const QString& table, const QList<Payload>& rows);
// Notes again the rows of the tables marked so (an engine starting on the file): the
// meeting after the next pull meets them.
void noteUnmetPagesAgain(AppDb& db);
// For a test: runs on the page's thread after a pulled page is committed and before its
// rows are noted (pageStoredBeforeItsNotes calls it there).
void setPageStoredObserver(std::function<void(const QString& table)> observer);
void pageStoredBeforeItsNotes(const QString& table);

// The meeting runs in short steps, each its own transaction on the UI connection, with
// the event loop turning between them. Its first step writes what the pulls noted into
// the file (`derived_rows_pending`), each step after it reconciles the records of one
// step of the rule above (the trash held, the rows that follow a trashed parent, the legs,
// the sets, the stock of the products moved) that a few milliseconds allow, and takes
// them off the list in the same transaction; each record is read inside the step that
// writes it, so a user's write between two steps is seen by the next. A meeting cut off
// between two steps (the device closed, the program ended) goes on where it stopped at
// the next pull; what the pulls noted meanwhile waits for the meeting after it.
//
// Runs one step. Answers whether another is left; once the meeting ends, the tables it
// wrote (in every step, by this run or one cut off before) are added to wrote.
bool stepDerivedRows(AppDb& db, const QString& actorUserId, QSet<QString>& wrote);
// Runs every step at once. Answers the tables written (empty when nothing needed a change).
QStringList reconcileDerivedRows(AppDb& db, const QString& actorUserId);
// Whether a meeting is under way on the file (one cut off before included).
bool derivedRowsMeetingUnderWay(AppDb& db);
// Drops a meeting under way and what was noted (a first pull: the books come whole).
void dropDerivedRowsMeeting(AppDb& db);

// For a test: each step reconciles at most this many records (0: as many as a few
// milliseconds allow), and, when set, the sync engine asks keepMeeting after each step
// that left more whether to go on (false: the pass stops there, as if the device closed).
void setDerivedRowsStepRecords(int records);
void setDerivedRowsStepObserver(std::function<bool()> keepMeeting);
bool keepDerivedRowsMeeting();

// Switches the reconcile off (for a test that shows what it mends).
void setDerivedReconcileEnabled(bool enabled);

}  // namespace sync
}  // namespace qirvane
