#pragma once
// The shop's conversations with its customers: chat, complaints and broadcasts. Every
// write goes to the account's database with its outbox rows in one transaction; the
// push to the other side's device is asked for only after the write has committed.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/util/payload.h"
#include "db/tables/complaints.h"
#include "db/tables/parties.h"

namespace qirvane {

class AppDb;
class UserPrefs;

// A push to one user's devices (the push service's operation; it logs and swallows
// its own failures).
struct PushRequest {
  QString body;
  QString businessId;
  Payload data;
  QString title;
  QString toUserId;
};
using PushToUser = std::function<void(const PushRequest&)>;

class ChatRepo {
 public:
  explicit ChatRepo(AppDb& db, PushToUser push = {}) : db_(db), push_(std::move(push)) {}

  // Returns the new message in its wire form. The push to the recipient leaves once this
  // call's own transaction has ended. A caller that writes the message inside an action of
  // its own passes `held`: the push is added to it instead, and the caller hands it to
  // sendPushes() after its action has committed, so an action that rolls back tells nobody.
  Payload send(const QString& businessId, const QString& partyId, const QString& recipientUserId,
               const std::optional<QString>& notificationTitle, const QString& senderUserId,
               const std::optional<QString>& body, const std::optional<QString>& imageUrl,
               QList<PushRequest>* held = nullptr);
  void sendPushes(const QList<PushRequest>& held) const;
  // Marks as read what the other side sent: a staff reader marks the messages of the
  // customer's own login, a customer reader everyone else's. A colleague's messages
  // stay unread until the customer has seen them. True when a message was marked; false,
  // with nothing written, when none is left to mark: the conversation or its messages gone
  // meanwhile (in the trash or removed for good), or read elsewhere.
  bool markRead(const QString& conversationId, const QString& readerUserId, bool staffReader);
  // The conversation is there and in the trash.
  bool conversationTrashed(const QString& id) const;
  // A block of a conversation in the trash throws RowGone and writes nothing, as a message
  // into one does (send). The conversation's id is the one every device derives for the
  // customer, so one removed for good cannot be told from one never made: the first
  // message, or the block, makes it.
  void setBlocked(bool blocked, const QString& businessId, const QString& partyId, bool shopSide);
  // Hides the history before now for the signed-in user (a synchronised preference).
  static void clearChat(UserPrefs& prefs, const QString& conversationId);
  void report(const QString& businessId, const QString& partyId, const QString& reason, const QString& reporterUserId);

 private:
  AppDb& db_;
  PushToUser push_;
};

class ComplaintRepo {
 public:
  explicit ComplaintRepo(AppDb& db) : db_(db) {}
  // A complaint for a customer who went meanwhile throws RowGone and writes nothing.
  QString open(const QString& actorUserId, const QString& body, const QString& businessId, const QStringList& images,
               const QString& partyId, const std::optional<QString>& title, bool staffActor = false,
               const QString& status = QStringLiteral("pending"));
  // A reply to, or a status change of, a complaint that went meanwhile (in the trash or
  // removed for good) throws RowGone and writes nothing.
  QString addUpdate(const QString& authorUserId, const std::optional<QString>& body, const db::Complaint& complaint,
                    const QStringList& images);
  void setStatus(const QString& actorUserId, const db::Complaint& complaint, const std::optional<QString>& note,
                 const QString& newStatus);
  void softDelete(const QString& actorUserId, const db::Complaint& complaint);

 private:
  AppDb& db_;
};

class BroadcastRepo {
 public:
  // Whether a customer takes a broadcast under the business's alert rules and the
  // customer's own alert choices (the engagement side's rule); all do when not given.
  using AlertAllowed = std::function<bool(const db::Party& party)>;
  explicit BroadcastRepo(AppDb& db, AlertAllowed alertAllowed = {}) : db_(db), alertAllowed_(std::move(alertAllowed)) {}

  // Returns the number of recipients. On the chat channel a customer whose chat is in the
  // trash takes no message and is not one of them; when that leaves none, RowGone and
  // nothing written. The chat pushes leave after the broadcast has committed.
  int send(const QString& senderUserId, const std::optional<QString>& limitToAssignedOf, const Payload& audience,
           const std::optional<QString>& body, const QString& businessId, const QString& channel, ChatRepo* chat,
           const std::optional<QString>& imageUrl, const std::optional<QString>& senderTitle, const QString& title);
  QList<db::Party> resolve(const QString& businessId, const Payload& audience);

 private:
  AppDb& db_;
  AlertAllowed alertAllowed_;
};

}  // namespace qirvane
