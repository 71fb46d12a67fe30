#pragma once
// "Waiting to upload", without widgets: the outbox rows gathered into user actions (the
// rows of one operation group are one action), each action described by its lead row
// in plain words (what changed and whose), the refused changes' titles and the times.
// The describing reads run on a worker connection, all of one list in one pass.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/tables/outbox.h"
#include "db/tables/sync_refusals.h"

namespace qirvane {

class Strings;
namespace sqlite {
class Connection;
}

// One user action: its outbox rows, newest first, and the row that best describes it.
struct PendingAction {
  static constexpr int kNoRank = 1 << 30;
  static constexpr qint64 kStuckAttempts = 25;
  QDateTime queuedAt;
  QList<db::OutboxData> rows;
  std::optional<db::OutboxData> lead;
  int leadRank = kNoRank;
  bool stuck = false;
  std::optional<QString> lastError;
  QString key;

  void add(const db::OutboxData& row);
  // How well a table describes an action: lower is better.
  static int rank(const QString& table);
};

// The actions of the rows (highest seq first), in the order of their newest rows.
QList<PendingAction> groupPendingActions(const QList<db::OutboxData>& rows);

// The words of one action.
struct PendingDesc {
  QString icon;
  QString title;
  std::optional<QString> subtitle;
  std::optional<QString> route;
  std::optional<QString> purchaseId;
  friend bool operator==(const PendingDesc&, const PendingDesc&) = default;
};

// Reads only the rows the lead's payload names (khata, party, product); a payload that
// is not a JSON object is described from its table alone.
PendingDesc describePendingRow(sqlite::Connection& c, const db::OutboxData& lead, const Strings& s,
                               const QString& currency);

// A refused change's title: its payload's name (or full name), else its table's word.
QString refusedTitle(const Strings& s, const db::SyncRefusal& refusal);
QString pendingTableWord(const Strings& s, const QString& table);
// The time of day for a time on now's calendar day, else dd/MM/yyyy.
QString pendingWhen(const QDateTime& time, const QDateTime& now);

// The second line of an action's card: subtitle, "+n linked changes", time.
QString pendingActionLine(const Strings& s, const PendingAction& action, const PendingDesc& desc, const QDateTime& now);

// One card of the list.
struct PendingCard {
  PendingAction action;
  PendingDesc desc;
};
// What the screen shows, read in one pass on a worker connection.
struct PendingSnapshot {
  QList<db::SyncRefusal> refusals;
  QList<PendingCard> cards;
  bool outboxEmpty = true;
};
PendingSnapshot readPendingSnapshot(sqlite::Connection& c, const Strings& s, const QString& businessId);

}  // namespace qirvane
