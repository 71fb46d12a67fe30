#include "core/repos/social_repos.h"

#include <QSet>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/db/tables/portal_rules.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/uuid.h"
#include "db/tables/complaint_updates.h"
#include "db/tables/conversation_reports.h"
#include "db/tables/conversations.h"
#include "db/tables/messages.h"
#include "db/tables/shop_broadcasts.h"
#include "db/tables/tags.h"

namespace qirvane {

namespace {

QString imagesText(const QStringList& items) {
  Payload::Json a = Payload::Json::array();
  for (const auto& i : items) a.push_back(i.toStdString());
  return QString::fromStdString(a.dump());
}

QStringList audienceIds(const Payload& map, const char* key) {
  QStringList out;
  const auto it = map.json().find(key);
  if (it == map.json().end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (v.is_string()) out.append(QString::fromStdString(v.get<std::string>()));
  return out;
}

// The conversation is there and in the trash.
bool trashedConversation(AppDb& db, const QString& id) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT EXISTS(SELECT 1 FROM conversations WHERE id = ? AND deleted_at IS NOT NULL)"), id) == 1;
}

}  // namespace

// ---- chat ----

bool ChatRepo::conversationTrashed(const QString& id) const { return trashedConversation(db_, id); }

Payload ChatRepo::send(const QString& businessId, const QString& partyId, const QString& recipientUserId,
                       const std::optional<QString>& notificationTitle, const QString& senderUserId,
                       const std::optional<QString>& body, const std::optional<QString>& imageUrl,
                       QList<PushRequest>* held) {
  const QString conversationId = conversationIdFor(businessId, partyId);
  const QString messageId = uuidV7();
  const QDateTime at = now();
  const QString title = notificationTitle.value_or(QStringLiteral("New message"));
  const QString noticeBody = body ? *body : QStringLiteral("📷");
  Payload message;
  QString notificationId;
  db_.transaction([&] {
    OutboxTx tx(db_);
    // A conversation in the trash (here, or by a pull of another device's delete) takes no
    // message; one never made, or removed for good, is made by this first message.
    if (conversationTrashed(conversationId)) throw RowGone(QStringLiteral("conversations"), conversationId);
    db::ConversationsCompanion conv;
    conv.lastMessageAt = std::optional<QDateTime>(at);
    conv.createdAt = at;
    conv.createdBy = std::optional<QString>(senderUserId);
    conv.updatedAt = at;
    tx.upsert<db::ConversationsTable>(db::ConversationsCompanion::insert(conversationId, businessId, partyId, conv));
    db::MessagesCompanion m;
    m.body = body;
    m.imageUrl = imageUrl;
    m.createdAt = at;
    m.updatedAt = at;
    message = Payload(
        tx.insert<db::MessagesTable>(db::MessagesCompanion::insert(messageId, businessId, conversationId, senderUserId, m))
            .toWire());
    NotificationArgs n;
    n.businessId = businessId;
    n.data = Payload().set("conversation_id", conversationId).set("party_id", partyId);
    n.kind = QStringLiteral("chat_message");
    n.title = title;
    n.userId = recipientUserId;
    n.body = noticeBody;
    notificationId = tx.queueNotification(n);
  });
  const PushRequest push{noticeBody, businessId,
                         Payload()
                             .set("kind", "chat_message")
                             .set("conversation_id", conversationId)
                             .set("party_id", partyId)
                             .set("business_id", businessId)
                             .set("notif_id", notificationId),
                         title, recipientUserId};
  if (held)
    held->append(push);
  else
    sendPushes({push});
  return message;
}

void ChatRepo::sendPushes(const QList<PushRequest>& held) const {
  if (!push_) return;
  for (const PushRequest& p : held) push_(p);
}

bool ChatRepo::markRead(const QString& conversationId, const QString& readerUserId, bool staffReader) {
  const QDateTime at = now();
  const QString otherSide =
      staffReader ? QStringLiteral("sender_user_id = (SELECT p.linked_user_id FROM conversations c JOIN parties p ON "
                                   "p.id = c.party_id WHERE c.id = ?1) AND sender_user_id <> ?2")
                  : QStringLiteral("sender_user_id <> ?2");
  return db_.transaction([&] {
    // Read as it stands at the write: a conversation gone meanwhile (or not made yet), and
    // messages gone or read elsewhere meanwhile, leave nothing to mark.
    OutboxTx tx(db_);
    if (!tx.isLive<db::ConversationsTable>(conversationId)) return false;
    const QStringList ids = query::queryMapped<QString>(
        db_.connection(),
        QStringLiteral("SELECT id FROM messages WHERE conversation_id = ?1 AND ") + otherSide +
            QStringLiteral(" AND read_at IS NULL AND deleted_at IS NULL"),
        [](const sqlite::Statement& s) { return s.text(0); }, conversationId, readerUserId);
    for (const auto& id : ids) {
      db::MessagesCompanion c;
      c.id = id;
      c.readAt = std::optional<QDateTime>(at);
      c.updatedAt = at;
      tx.update<db::MessagesTable>(c);
    }
    return !ids.isEmpty();
  });
}

void ChatRepo::setBlocked(bool blocked, const QString& businessId, const QString& partyId, bool shopSide) {
  const QString id = conversationIdFor(businessId, partyId);
  const QDateTime at = now();
  db_.transaction([&] {
    // A block of a conversation in the trash is refused; one never made, or removed for
    // good, is made with the block.
    if (conversationTrashed(id)) throw RowGone(QStringLiteral("conversations"), id);
    db::ConversationsCompanion c;
    const std::optional<QDateTime> stamp = blocked ? std::optional<QDateTime>(at) : std::nullopt;
    if (shopSide)
      c.blockedByStaffAt = stamp;
    else
      c.blockedByPartyAt = stamp;
    c.createdAt = at;
    c.updatedAt = at;
    OutboxTx(db_).upsert<db::ConversationsTable>(db::ConversationsCompanion::insert(id, businessId, partyId, c));
  });
}

void ChatRepo::clearChat(UserPrefs& prefs, const QString& conversationId) {
  prefs.set(QStringLiteral("chat_clear:") + conversationId, QString::number(now().toMSecsSinceEpoch()));
}

void ChatRepo::report(const QString& businessId, const QString& partyId, const QString& reason,
                      const QString& reporterUserId) {
  const QDateTime at = now();
  db_.transaction([&] {
    // A customer trashed while the reason was asked (here, or by a pull of another
    // device's delete) or removed for good takes no report: refused as gone.
    OutboxTx(db_).requireLive<db::PartiesTable>(partyId);
    db::ConversationReportsCompanion c;
    c.createdAt = at;
    c.updatedAt = at;
    OutboxTx(db_).insert<db::ConversationReportsTable>(db::ConversationReportsCompanion::insert(
        uuidV7(), businessId, conversationIdFor(businessId, partyId), reporterUserId, reason, c));
  });
}

// ---- complaints ----

QString ComplaintRepo::open(const QString& actorUserId, const QString& body, const QString& businessId,
                            const QStringList& images, const QString& partyId, const std::optional<QString>& title,
                            bool staffActor, const QString& status) {
  const QString id = uuidV7();
  const QDateTime at = now();
  db_.transaction([&] {
    // A customer trashed while the form was open (here, or by a pull of another device's
    // delete) or removed for good takes no complaint: refused as gone, nothing written.
    OutboxTx tx(db_);
    tx.requireLive<db::PartiesTable>(partyId);
    db::ComplaintsCompanion c;
    c.title = title;
    c.imagesJson = imagesText(images);
    c.status = status;
    c.statusChangedAt = status == QLatin1String("pending") ? std::nullopt : std::optional<QDateTime>(at);
    c.createdAt = at;
    c.updatedAt = at;
    c.createdBy = std::optional<QString>(actorUserId);
    std::optional<ChangeLog> log;
    if (staffActor) log = ChangeLog{actorUserId, businessId};
    tx.insert<db::ComplaintsTable>(db::ComplaintsCompanion::insert(id, businessId, partyId, body, c), log);
  });
  return id;
}

QString ComplaintRepo::addUpdate(const QString& authorUserId, const std::optional<QString>& body,
                                 const db::Complaint& complaint, const QStringList& images) {
  const QString id = uuidV7();
  const QDateTime at = now();
  db_.transaction([&] {
    // A complaint deleted meanwhile (on another page, or by a pull of another device's
    // delete) or removed for good takes no reply: refused as gone, nothing written.
    OutboxTx tx(db_);
    tx.requireLive<db::ComplaintsTable>(complaint.id());
    db::ComplaintUpdatesCompanion c;
    c.kind = QStringLiteral("message");
    c.body = body;
    c.imagesJson = imagesText(images);
    c.createdAt = at;
    c.updatedAt = at;
    c.createdBy = std::optional<QString>(authorUserId);
    tx.insert<db::ComplaintUpdatesTable>(
        db::ComplaintUpdatesCompanion::insert(id, complaint.businessId(), complaint.id(), complaint.partyId(), c));
  });
  return id;
}

void ComplaintRepo::setStatus(const QString& actorUserId, const db::Complaint& complaint,
                              const std::optional<QString>& note, const QString& newStatus) {
  const QDateTime at = now();
  db_.transaction([&] {
    // The stored row decides, not the caller's copy: a status set meanwhile (another
    // screen, another device, a pull) is neither set again nor logged twice, and a
    // complaint deleted or removed meanwhile is refused as gone and keeps the status it
    // was deleted with.
    OutboxTx tx(db_);
    tx.requireLive<db::ComplaintsTable>(complaint.id());
    const auto stored = query::queryOne<db::ComplaintsTable>(
        db_.connection(), QStringLiteral("SELECT * FROM complaints WHERE id = ? LIMIT 1"), complaint.id());
    if (!stored || stored->status() == newStatus) return;
    db::ComplaintsCompanion c;
    c.id = complaint.id();
    c.status = newStatus;
    c.statusChangedAt = std::optional<QDateTime>(at);
    c.updatedAt = at;
    tx.update<db::ComplaintsTable>(c);
    db::ComplaintUpdatesCompanion u;
    u.kind = QStringLiteral("status");
    u.body = note;
    u.newStatus = std::optional<QString>(newStatus);
    u.createdAt = at;
    u.updatedAt = at;
    u.createdBy = std::optional<QString>(actorUserId);
    tx.insert<db::ComplaintUpdatesTable>(db::ComplaintUpdatesCompanion::insert(
        uuidV7(), complaint.businessId(), complaint.id(), complaint.partyId(), u));
    tx.writeEditLog({QStringLiteral("edit"), actorUserId, complaint.businessId(), complaint.id(),
                     QStringLiteral("complaints"), Payload().set("status", stored->status()),
                     Payload().set("status", newStatus), std::nullopt});
  });
}

void ComplaintRepo::softDelete(const QString& actorUserId, const db::Complaint& complaint) {
  db_.transaction([&] {
    // Deleted meanwhile (another device, a pull): the first deletion and its history
    // line stand.
    const auto stored = query::queryOne<db::ComplaintsTable>(
        db_.connection(), QStringLiteral("SELECT * FROM complaints WHERE id = ? LIMIT 1"), complaint.id());
    if (!stored || stored->deletedAt()) return;
    OutboxTx(db_).softDelete<db::ComplaintsTable>(complaint.id(), actorUserId,
                                                  ChangeLog{actorUserId, complaint.businessId()});
  });
}

// ---- broadcasts ----

QList<db::Party> BroadcastRepo::resolve(const QString& businessId, const Payload& audience) {
  const QString type = audience.str("type", QStringLiteral("all"));
  Phase4Queries q(db_);
  if (type == QLatin1String("group") || type == QLatin1String("tag")) return q.partiesByTagIds(businessId, audienceIds(audience, "ids"));
  if (type == QLatin1String("selected")) return q.partiesByIds(businessId, audienceIds(audience, "party_ids"));
  return q.customersWithLogin(businessId);
}

int BroadcastRepo::send(const QString& senderUserId, const std::optional<QString>& limitToAssignedOf,
                        const Payload& audience, const std::optional<QString>& body, const QString& businessId,
                        const QString& channel, ChatRepo* chat, const std::optional<QString>& imageUrl,
                        const std::optional<QString>& senderTitle, const QString& title) {
  struct Recipient {
    std::optional<db::Party> party;
    QString userId;
  };
  const QString id = uuidV7();
  const QDateTime at = now();
  Payload stored = audience;
  stored.set("channel", channel);
  if (imageUrl) stored.set("image", *imageUrl);
  // One action: the recipients are worked out inside the write, so a customer who went
  // or a member who left just before it is never told, and the broadcast, its messages
  // and its notifications are written whole or not at all. The chat pushes wait for it.
  QList<PushRequest> pushes;
  const int told = db_.asOneAction([&] {
    QList<Recipient> recipients;
    Phase4Queries q(db_);
    if (audience.str("type") == QLatin1String("employees")) {
      for (const auto& u : q.employeeUserIds(businessId)) recipients.append({std::nullopt, u});
    } else {
      QList<db::Party> customers = resolve(businessId, audience);
      if (limitToAssignedOf) {
        QSet<QString> assigned;
        for (const auto& a : q.assignmentsFor(businessId, *limitToAssignedOf)) assigned.insert(a.partyId());
        customers.removeIf([&](const db::Party& p) { return !assigned.contains(p.id()); });
      }
      for (const auto& p : customers)
        if (p.linkedUserId() && !p.linkedUserId()->isEmpty()) recipients.append({p, *p.linkedUserId()});
    }
    // An audience of customers or groups picked by name, every one of which went while the
    // form was open (in the trash, or removed for good), takes no broadcast.
    const bool byGroup = audience.str("type") == QLatin1String("group") || audience.str("type") == QLatin1String("tag");
    const bool byName = audience.str("type") == QLatin1String("selected");
    if (byGroup || byName) {
      const QStringList named = audienceIds(audience, byGroup ? "ids" : "party_ids");
      OutboxTx tx(db_);
      const bool anyLive = std::any_of(named.begin(), named.end(), [&](const QString& rowId) {
        return byGroup ? tx.isLive<db::TagsTable>(rowId) : tx.isLive<db::PartiesTable>(rowId);
      });
      if (!named.isEmpty() && !anyLive)
        throw RowGone(QString::fromLatin1(byGroup ? "tags" : "parties"), named.first());
    }
    // A customer whose chat is in the trash (here, or by a pull of another device's delete)
    // takes no message and is not counted as told; when that leaves nobody, the broadcast is
    // refused as gone rather than stored as sent to no one.
    const bool byChat = channel == QLatin1String("message") && chat;
    if (byChat && !recipients.isEmpty()) {
      std::optional<QString> trashed;
      recipients.removeIf([&](const Recipient& r) {
        if (!r.party) return false;
        const QString conversationId = conversationIdFor(businessId, r.party->id());
        if (!trashedConversation(db_, conversationId)) return false;
        if (!trashed) trashed = conversationId;
        return true;
      });
      if (recipients.isEmpty() && trashed) throw RowGone(QStringLiteral("conversations"), *trashed);
    }
    db::ShopBroadcastsCompanion c;
    c.body = body;
    c.audienceJson = stored.toString();
    c.sentCount = qint64(recipients.size());
    c.createdAt = at;
    c.updatedAt = at;
    c.createdBy = std::optional<QString>(senderUserId);
    OutboxTx(db_).insert<db::ShopBroadcastsTable>(db::ShopBroadcastsCompanion::insert(id, businessId, title, c));
    const QString trimmedBody = body.value_or(QString()).trimmed();
    for (const auto& r : recipients) {
      if (r.party && alertAllowed_ && !alertAllowed_(*r.party)) continue;
      if (byChat && r.party) {
        std::optional<QString> text;
        if (!trimmedBody.isEmpty())
          text = title + QStringLiteral("\n") + trimmedBody;
        else if (!title.isEmpty())
          text = title;
        chat->send(businessId, r.party->id(), r.userId, senderTitle, senderUserId, text, imageUrl, &pushes);
        continue;
      }
      NotificationArgs n;
      n.businessId = businessId;
      if (r.party) n.data.set("party_id", r.party->id());
      n.data.set("broadcast_id", id);
      n.kind = QStringLiteral("broadcast");
      n.title = title;
      n.userId = r.userId;
      n.body = body;
      OutboxTx(db_).queueNotification(n);
    }
    return int(recipients.size());
  });
  if (chat) chat->sendPushes(pushes);
  return told;
}

}  // namespace qirvane
