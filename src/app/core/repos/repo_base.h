#pragma once
// The shared steps of every repository write: queue the change for the push, record
// the edit history, queue a notification for a user, purge history with markers.
// Call them inside AppDb::transaction or asOneAction so that the rows of one user
// action share one operation group and fail or commit together.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

class AppDb;

struct EditLogArgs {
  QString action;  // "create", "edit", "delete", "restore" or "update"
  QString actorUserId;
  QString businessId;
  QString rowId;
  QString tableName;  // a table, or a document kind for a generated document
  std::optional<Payload> before;
  std::optional<Payload> after;
  std::optional<QString> entryId;
};

struct NotificationArgs {
  std::optional<QString> businessId;
  Payload data;
  QString kind;
  QString title;
  QString userId;
  std::optional<QString> body;
};

class OutboxTx {
 public:
  // Edit-log ids handled per purge statement and marker.
  static constexpr int kPurgeSlice = 400;

  explicit OutboxTx(AppDb& db) : db_(db) {}

  // One outbox row: compact JSON payload, the current operation group.
  void queueOutbox(const QString& table, const QString& rowId, const Payload& payload);
  void writeEditLog(const EditLogArgs& args);
  // Returns the new notification's id.
  QString queueNotification(const NotificationArgs& args);
  // Deletes the business's edit-log rows with those ids (slices of 400) and queues an
  // "ids" marker per slice, in one transaction.
  void purgeHistory(const QString& businessId, const QStringList& ids);

 private:
  AppDb& db_;
};

// Ids every device derives alike.
QString conversationIdFor(const QString& businessId, const QString& partyId);
QString docTargetIdFor(const QString& key);

}  // namespace qirvane
