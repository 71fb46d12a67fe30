#pragma once
// Reminders of a business: the shop's own (with title, note, photos, an optional
// customer, due time and repeat rule), the tagged ones tools keep for themselves,
// their completion, reopening, cancelling, trash and restore; and payment reminders to
// customers, at most one per customer every 16 hours on this device.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include "core/repos/ledger_seams.h"
#include "db/tables/parties.h"
#include "db/tables/reminders.h"

namespace qirvane {

class AppDb;

// Sends a push message after the notifications are committed (title, body, business
// id, target user, data kind). Failures are the sender's to log and drop.
using ReminderPush = std::function<void(const QString& title, const QString& body, const QString& businessId,
                                        const QString& userId)>;

struct BlastItem {
  QString body;
  db::Party party;
  QString title;
};

class ReminderRepo {
 public:
  explicit ReminderRepo(AppDb& db, CustomerAlertGate* alerts = nullptr, ReminderPush push = {})
      : db_(db), alerts_(alerts), push_(std::move(push)) {}

  QString createReminder(const QString& actorUserId, const QString& businessId, const QDateTime& dueAt,
                         const std::optional<QString>& note, const std::optional<QString>& tag);
  QString createMine(const QString& actorUserId, const QString& businessId, const std::optional<QDateTime>& dueAt,
                     const QStringList& images, const std::optional<QString>& note, const std::optional<QString>& partyId,
                     const std::optional<QString>& repeatRule, const std::optional<QString>& title);
  void updateMine(const QString& actorUserId, const std::optional<QDateTime>& dueAt, const QStringList& images,
                  const std::optional<QString>& note, const std::optional<QString>& partyId, const db::Reminder& reminder,
                  const std::optional<QString>& repeatRule, const std::optional<QString>& title);
  void cancel(const db::Reminder& reminder, const QString& actorUserId);
  void remove(const db::Reminder& reminder, const std::optional<QString>& actorUserId);
  void restore(const db::Reminder& reminder);
  std::optional<QDateTime> tickDone(const db::Reminder& reminder);
  void setPending(const db::Reminder& reminder);

  // A push held back until the caller's own action has committed.
  struct HeldPush {
    QString title;
    QString body;
    QString businessId;
    QString userId;
  };

  // Each answers how many customers were told. A customer gone meanwhile (in the trash, or
  // removed for good) is told nothing; when every one went, RowGone and nothing written.
  // The pushes leave once this call's own transaction has ended; a caller that sends the
  // reminders inside an action of its own passes `held`, and hands it to sendPushes()
  // after its action has committed, so an action that rolls back tells nobody.
  int blast(const QString& body, const QString& businessId, const QList<db::Party>& parties, const QString& title);
  int blastEach(const QString& businessId, const QList<BlastItem>& items, QList<HeldPush>* held = nullptr);
  void sendPushes(const QList<HeldPush>& held) const;
  bool recentlyReminded(const QString& partyId);
  std::optional<std::chrono::seconds> reminderCooldownLeft(const QString& partyId);
  static QString formatCooldown(std::chrono::seconds left);

  // Queues the stored row (none when it is gone).
  void queueFull(const QString& id);

 private:
  void change(const db::Reminder& reminder, const std::function<void(db::RemindersCompanion&)>& edit,
              const std::optional<QString>& logActor, const QString& action);

  AppDb& db_;
  CustomerAlertGate* alerts_;
  ReminderPush push_;
};

}  // namespace qirvane
