/*
 * Stores reminders and sends payment reminders to customers who have a login. Edits of an existing
 * reminder pass through change, which checks that the row still exists and writes just the columns
 * its callback sets. Customer reminders go through blastEach: notifications and cooldown stamps
 * are written in one transaction, and pushes follow after it. The stamps live in the settings,
 * where reminderCooldownLeft reads them back to hold off a repeat.
 */
#include "core/repos/reminder_repo.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/reminders/reminder_rules.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using namespace db;

namespace {
const QString kReminderTable = QStringLiteral("reminders");
// 57,600 seconds, counted from the stamp that blastEach stores for a customer.
constexpr qint64 kCooldownSecs = 16 * 3600;

QString imagesJson(const QStringList& images) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(images)).toJson(QJsonDocument::Compact));
}
QString cooldownKey(const QString& partyId) { return QStringLiteral("last_reminder_") + partyId; }
}  // namespace

// Queues the whole row as it stands now, not just changed columns; a row that no longer exists
// queues nothing.
void ReminderRepo::queueFull(const QString& id) {
  if (const auto row = money::rowById<RemindersTable>(db_, id))
    OutboxTx(db_).queueOutbox(kReminderTable, id, Payload(row->toWire()));
}

// Unlike createMine, this needs a due time, takes no repeat rule and writes no edit log entry.
QString ReminderRepo::createReminder(const QString& actor, const QString& businessId, const QDateTime& dueAt,
                                     const std::optional<QString>& note, const std::optional<QString>& tag) {
  const QString id = uuidV7();
  db_.transaction([&] {
    RemindersCompanion c = RemindersCompanion::insert(id, businessId, QStringLiteral("self"), dueAt);
    c.note = note;
    c.tag = tag;
    c.createdBy = actor;
    OutboxTx(db_).insert<RemindersTable>(c);
  });
  return id;
}

QString ReminderRepo::createMine(const QString& actor, const QString& businessId, const std::optional<QDateTime>& dueAt,
                                 const QStringList& images, const std::optional<QString>& note,
                                 const std::optional<QString>& partyId, const std::optional<QString>& repeatRule,
                                 const std::optional<QString>& title) {
  const QString id = uuidV7();
  // A repeat needs a date to count from, so the rule is dropped when there is no due time.
  const std::optional<QString> rule = dueAt ? repeatRule : std::nullopt;
  db_.transaction([&] {
    // The due column is filled even without a due time: a placeholder date goes in and noDue marks
    // it as not real. Readers must check the flag before using the date.
    RemindersCompanion c = RemindersCompanion::insert(id, businessId, QStringLiteral("self"), dueAt.value_or(kNoDueAt()));
    c.noDue = !dueAt.has_value();
    c.note = note;
    c.partyId = partyId;
    c.title = title;
    c.imagesJson = imagesJson(images);
    c.repeatRule = rule;
    // The anchor keeps the first due time, from which tickDone works out later ones after dueAt
    // itself has moved.
    c.repeatAnchorAt = rule ? dueAt : std::nullopt;
    c.createdBy = actor;
    OutboxTx tx(db_);
    tx.insert<RemindersTable>(c);
    tx.writeEditLog({QStringLiteral("create"), actor, businessId, id, kReminderTable, std::nullopt, std::nullopt});
  });
  return id;
}

// The passed reminder supplies ids only; columns the callback leaves unset are not written, so a
// stale copy does not overwrite them. The existence check lets trashed rows through, which restore
// depends on. A log entry is written only with logActor, in the same transaction.
void ReminderRepo::change(const Reminder& r, const std::function<void(RemindersCompanion&)>& edit,
                          const std::optional<QString>& logActor, const QString& action) {
  db_.transaction([&] {
    OutboxTx tx(db_);
    // Removed for good meanwhile (a pull, another device): refused, never taken as done.
    if (!money::rowById<RemindersTable>(db_, r.id())) throw RowGone(kReminderTable, r.id());
    RemindersCompanion c;
    c.id = r.id();
    edit(c);
    tx.update<RemindersTable>(c);
    if (logActor) tx.writeEditLog({action, *logActor, r.businessId(), r.id(), kReminderTable, std::nullopt, std::nullopt});
  });
}

void ReminderRepo::updateMine(const QString& actor, const std::optional<QDateTime>& dueAt, const QStringList& images,
                              const std::optional<QString>& note, const std::optional<QString>& partyId, const Reminder& r,
                              const std::optional<QString>& repeatRule, const std::optional<QString>& title) {
  const std::optional<QString> rule = dueAt ? repeatRule : std::nullopt;
  const QDateTime due = dueAt.value_or(kNoDueAt());
  // Compared with the copy the caller loaded; it decides below whether the repeat anchor and the
  // notified mark survive.
  const bool moved = due != r.dueAt();
  // A reminder deleted meanwhile (another page, a pull) is refused, not written onto.
  db_.transaction([&] { OutboxTx(db_).requireLive<RemindersTable>(r.id()); });
  change(
      r,
      [&](RemindersCompanion& c) {
        c.title = title;
        c.note = note;
        c.partyId = partyId;
        c.dueAt = due;
        c.noDue = !dueAt.has_value();
        c.repeatRule = rule;
        // Without a rule the anchor is cleared. With an unmoved due time the old anchor stays, so
        // changing just the title does not restart the rhythm from a date tickDone had moved to; a
        // moved time, or a rule added now, anchors at the new due time.
        if (!rule) c.repeatAnchorAt = std::optional<QDateTime>();
        else c.repeatAnchorAt = !moved && r.repeatAnchorAt() ? r.repeatAnchorAt() : dueAt;
        c.imagesJson = imagesJson(images);
        // Cleared only for a new time, so an edit of the text does not make an already notified
        // reminder look unnotified.
        if (moved) c.notifiedAt = std::optional<QDateTime>();
      },
      actor, QStringLiteral("edit"));
}

// Returns the next due time of a repeating reminder, or nothing when it was marked done.
std::optional<QDateTime> ReminderRepo::tickDone(const Reminder& r) {
  const QDateTime at = now();
  std::optional<QDateTime> next;
  // The later of now and the due time is passed on: a daily 9:00 reminder ticked two days late
  // counts from now, one ticked early counts from its own due time.
  if (!r.noDue() && !isNoDueSentinel(r.dueAt()))
    next = nextReminderDue(r.repeatAnchorAt().value_or(r.dueAt()), r.repeatRule(), at > r.dueAt() ? at : r.dueAt());
  change(
      r,
      [&](RemindersCompanion& c) {
        if (!next) {
          c.status = QStringLiteral("done");
        } else {
          // A repeating reminder keeps its status and row; only the due time moves, and the
          // notified mark is cleared for the new one.
          c.dueAt = *next;
          c.notifiedAt = std::optional<QDateTime>();
        }
      },
      std::nullopt, {});
  return next;
}

// Only the status is set back; a due time that tickDone moved on stays moved.
void ReminderRepo::setPending(const Reminder& r) {
  change(r, [](RemindersCompanion& c) { c.status = QStringLiteral("pending"); }, std::nullopt, {});
}

// Sets the status and the deletion marks together. restore clears just the marks, so the status
// stays cancelled.
void ReminderRepo::cancel(const Reminder& r, const QString& actor) {
  const QDateTime at = money::nowSeconds();
  change(
      r,
      [&](RemindersCompanion& c) {
        c.status = QStringLiteral("cancelled");
        c.deletedAt = std::optional<QDateTime>(at);
        c.deletedBy = std::optional<QString>(actor);
      },
      std::nullopt, {});
}

// Keeps the status, unlike cancel, and logs the deletion only when an actor is given.
void ReminderRepo::remove(const Reminder& r, const std::optional<QString>& actor) {
  const QDateTime at = money::nowSeconds();
  change(
      r,
      [&](RemindersCompanion& c) {
        c.deletedAt = std::optional<QDateTime>(at);
        c.deletedBy = actor;
      },
      actor, QStringLiteral("delete"));
}

void ReminderRepo::restore(const Reminder& r) {
  change(
      r,
      [](RemindersCompanion& c) {
        c.deletedAt = std::optional<QDateTime>();
        c.deletedBy = std::optional<QString>();
      },
      std::nullopt, {});
}

// Nothing means the customer may be reminded; a missing or unreadable stamp counts as that too.
std::optional<std::chrono::seconds> ReminderRepo::reminderCooldownLeft(const QString& partyId) {
  const auto stored = db_.getSetting(cooldownKey(partyId));
  if (!stored) return std::nullopt;
  const QDateTime last = QDateTime::fromString(*stored, Qt::ISODate);
  if (!last.isValid()) return std::nullopt;
  // Reminded at 08:00 and asked at 20:00: 57,600 - 43,200 leaves 14,400 seconds, four hours. At
  // exactly 16 hours the rest is 0 and the customer is free again.
  const qint64 left = kCooldownSecs - last.secsTo(now());
  if (left <= 0) return std::nullopt;
  return std::chrono::seconds(left);
}

bool ReminderRepo::recentlyReminded(const QString& partyId) { return reminderCooldownLeft(partyId).has_value(); }

// Seconds are cut off, not rounded: 5,400 gives "1h 30m", 59 gives "0m".
QString ReminderRepo::formatCooldown(std::chrono::seconds left) {
  const qint64 hours = left.count() / 3600;
  const qint64 minutes = left.count() / 60 - 60 * hours;
  if (hours < 1) return QString::number(minutes) + QLatin1Char('m');
  return QString::number(hours) + QStringLiteral("h ") + QString::number(minutes) + QLatin1Char('m');
}

int ReminderRepo::blast(const QString& body, const QString& businessId, const QList<Party>& parties, const QString& title) {
  QList<BlastItem> items;
  for (const auto& p : parties) items << BlastItem{body, p, title};
  return blastEach(businessId, items);
}

// Returns how many customers were told, which can be fewer than the items.
int ReminderRepo::blastEach(const QString& businessId, const QList<BlastItem>& items, QList<HeldPush>* held) {
  QList<std::pair<const BlastItem*, QString>> told;  // each told item and the login it went to
  db_.transaction([&] {
    OutboxTx tx(db_);
    const QString stamp = now().toLocalTime().toString(Qt::ISODate);
    // A customer gone while the review was open (in the trash, or removed for good) is
    // reminded of nothing; when every one went, the reminder is refused as gone.
    int live = 0;
    for (const auto& item : items) {
      if (!tx.isLive<PartiesTable>(item.party.id())) continue;
      // Counted before the login, alert and cooldown checks, so customers who exist but cannot be
      // told give a result of 0 and not RowGone.
      ++live;
      // The customer as he stands now: a login taken off him while the review was open is
      // told nothing.
      const std::optional<Party> stored = query::queryOne<PartiesTable>(
          db_.connection(), QStringLiteral("SELECT * FROM parties WHERE id = ?"), item.party.id());
      if (!stored) continue;
      const Party& p = *stored;
      if (!p.linkedUserId() || p.linkedUserId()->isEmpty()) continue;
      if (alerts_ && !alerts_->allowed(businessId, p, QStringLiteral("reminder"))) continue;
      // The stamp is set further down in this same loop, so a customer listed twice is told once.
      if (recentlyReminded(p.id())) continue;
      Payload data;
      data.set("party_id", p.id());
      tx.queueNotification({businessId, data, QStringLiteral("reminder"), item.title, *p.linkedUserId(), item.body});
      db_.setSetting(cooldownKey(p.id()), stamp);
      told.append({&item, *p.linkedUserId()});
    }
    if (!items.isEmpty() && live == 0) throw RowGone(QStringLiteral("parties"), items.first().party.id());
  });
  // Pushes leave only after the commit.
  QList<HeldPush> pushes;
  for (const auto& [item, user] : told) pushes.append({item->title, item->body, businessId, user});
  // With a list given, nothing is pushed here; the caller has to pass it to sendPushes later.
  if (held)
    held->append(pushes);
  else
    sendPushes(pushes);
  return int(told.size());
}

// Without a push function nothing leaves the device here, though blastEach has still queued the
// notifications.
void ReminderRepo::sendPushes(const QList<HeldPush>& held) const {
  if (!push_) return;
  for (const HeldPush& p : held) push_(p.title, p.body, p.businessId, p.userId);
}

}  // namespace qirvane
