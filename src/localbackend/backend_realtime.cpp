// The local backend's realtime side: channels over WebSocket, their joins, heartbeats
// and broadcasts, and each stored change delivered to the joins that may read it.
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

#include "localbackend/backend_server.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {
constexpr quint64 kRealtimeMessageBytes = 64 * 1024;  // a realtime frame or message, at most
}  // namespace

void BackendServer::sendFrame(Client* c, const QString& topic, const QString& event, const Payload& payload, const Json& ref) {
  QWebSocket* s = c->socket;
  if (!s || c->overflowed) return;
  Json m = Json::object();
  m["topic"] = toStd(topic);
  m["event"] = toStd(event);
  m["payload"] = payload.json();
  m["ref"] = ref;
  s->sendTextMessage(QString::fromStdString(m.dump()));
  const qint64 unsent = s->bytesToWrite();
  c->frameEnds.push_back(c->written + unsent);
  realtimePeak_ = std::max(realtimePeak_, unsent);
  if (qsizetype(c->frameEnds.size()) <= kRealtimeUnsentFrames && unsent <= kRealtimeUnsentBytes) return;
  // (Not at once: the caller may be walking the clients.)
  c->overflowed = true;
  QTimer::singleShot(0, s, [s] { s->abort(); });
}

void BackendServer::onWebSocket() {
  while (ws_->hasPendingConnections()) {
    std::unique_ptr<QWebSocket> ws(ws_->nextPendingConnection());
    const QUrlQuery q(ws->requestUrl());
    if (q.queryItemValue(QStringLiteral("apikey")).toUtf8() != apiKey_ || apiKey_.isEmpty()) {
      ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
      ws.release()->deleteLater();
      continue;
    }
    // A larger frame or message is refused as it comes, not buffered (the app's
    // messages are joins, heartbeats and short hints).
    const quint64 most = std::min(kRealtimeMessageBytes, quint64(bodyLimit_));
    ws->setMaxAllowedIncomingFrameSize(most);
    ws->setMaxAllowedIncomingMessageSize(most);
    auto client = std::make_unique<Client>();
    QWebSocket* raw = ws.release();
    raw->setParent(this);
    client->socket = raw;
    client->peer = raw->peerAddress().toString();
    client->port = raw->peerPort();
    Client* c = client.get();
    clients_.push_back(std::move(client));
    // A socket that joins no channel in its time is closed: it would only hold a place.
    QTimer::singleShot(joinTimeoutMs_, raw, [this, raw] {
      for (const auto& other : clients_)
        if (other->socket == raw && other->topics.isEmpty()) return raw->abort();
    });
    connect(raw, &QWebSocket::textMessageReceived, this, [this, c](const QString& text) { onMessage(c, text); });
    connect(raw, &QWebSocket::bytesWritten, this, [c](qint64 n) {
      c->written += n;
      while (!c->frameEnds.empty() && c->frameEnds.front() <= c->written) c->frameEnds.pop_front();
    });
    connect(raw, &QWebSocket::disconnected, this, [this, c] {
      // Its place is given back now, whenever its socket is deleted.
      for (auto it = upgraded_.begin(); it != upgraded_.end(); ++it)
        if (it->first == c->peer && it->second == c->port) {
          forgetUpgraded(it);
          break;
        }
      for (auto it = clients_.begin(); it != clients_.end(); ++it)
        if (it->get() == c) {
          if (c->socket) {
            c->socket->disconnect(this);
            c->socket->deleteLater();
          }
          clients_.erase(it);
          break;
        }
    });
  }
}

void BackendServer::onMessage(Client* c, const QString& text) {
  if (!c->socket) return;
  auto msg = Payload::tryParse(text.toUtf8());
  if (!msg || !msg->isObject()) return;
  const QString topic = msg->str(QStringLiteral("topic"));
  const QString event = msg->str(QStringLiteral("event"));
  auto refIt = msg->json().find("ref");
  const Json ref = refIt == msg->json().end() ? Json() : *refIt;
  const Payload payload = msg->object(QStringLiteral("payload")).value_or(Payload());
  auto reply = [&](const QString& status, const Payload& response) {
    Payload p;
    p.set(QStringLiteral("status"), status).set(QStringLiteral("response"), response);
    sendFrame(c, topic, QStringLiteral("phx_reply"), p, ref);
  };
  auto refuse = [&](const QString& reason) {
    Payload r;
    r.set(QStringLiteral("reason"), reason);
    reply(QStringLiteral("error"), r);
  };
  if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
    reply(QStringLiteral("ok"), Payload());
    return;
  }
  if (event == QLatin1String("phx_join")) {
    if (!topic.startsWith(QLatin1String("realtime:biz:"))) return refuse(QStringLiteral("unknown topic"));
    const QString biz = topic.mid(13);
    Identity who;
    try {
      who = store_.authenticate(payload.str(QStringLiteral("access_token")).toUtf8());
    } catch (const BackendError&) {
      return refuse(QStringLiteral("401"));
    }
    // The call rule, then the membership of this business (a customer's: its own shop,
    // whose changes reach it only for rows it may read).
    if (auto refused = BackendStore::callRefusal(who, QStringLiteral("realtime"), QStringLiteral("join")))
      return refuse(refused->code());
    if (!store_.mayJoinBusiness(who, biz)) return refuse(QStringLiteral("42501"));
    Joined j{who, payload.str(QStringLiteral("access_token")).toUtf8(), {}};
    Json out = Json::array();
    auto config = payload.object(QStringLiteral("config")).value_or(Payload());
    auto pc = config.json().find("postgres_changes");
    if (pc != config.json().end() && pc->is_array()) {
      for (const Json& e : *pc) {
        if (!e.is_object()) return refuse(QStringLiteral("bad config"));
        Payload entry(e);
        const QString table = entry.str(QStringLiteral("table"));
        const QString filter = entry.str(QStringLiteral("filter"));
        const QString column = filter.section(QLatin1Char('='), 0, 0);
        const QString value = filter.section(QLatin1Char('='), 1).mid(3);
        const TableLayout* tbl = store_.table(table);
        const bool ok = tbl && tbl->synced && filter.section(QLatin1Char('='), 1).startsWith(QLatin1String("eq.")) &&
                        ((column == QLatin1String("business_id") && value == biz) ||
                         (column == QLatin1String("user_id") && value == who.userId));
        if (!ok) return refuse(QStringLiteral("42501"));
        // A table whose rows the member may not read is left out of the join: nothing
        // of it is ever delivered (the reply lists only the subscriptions taken).
        if (column == QLatin1String("business_id") && !store_.maySubscribe(who, biz, table)) continue;
        const qint64 id = nextSubId_++;
        j.subs.push_back({table, column, value, id});
        Json r = e;
        r["id"] = id;
        out.push_back(r);
      }
    }
    c->topics.insert(topic, j);
    Payload resp;
    resp.json()["postgres_changes"] = out;
    reply(QStringLiteral("ok"), resp);
    return;
  }
  if (!c->topics.contains(topic)) return refuse(QStringLiteral("not joined"));
  if (event == QLatin1String("phx_leave")) {
    c->topics.remove(topic);
    reply(QStringLiteral("ok"), Payload());
    return;
  }
  if (event == QLatin1String("access_token")) {
    const QByteArray token = payload.str(QStringLiteral("access_token")).toUtf8();
    try {
      const Identity who = store_.authenticate(token);
      // A new token may not change whose join this is.
      if (who.userId != c->topics[topic].who.userId) throw refusal(QStringLiteral("401"), QStringLiteral("another user"), 401);
      c->topics[topic].who = who;
      c->topics[topic].token = token;
    } catch (const BackendError&) {
      c->topics.remove(topic);
      return refuse(QStringLiteral("401"));
    }
    return;
  }
  if (event == QLatin1String("broadcast")) {
    // Only the two hints the app sends, from a live member, stamped with its sender.
    const QString kind = payload.str(QStringLiteral("event"));
    if (kind != QLatin1String("sync") && kind != QLatin1String("msg")) return refuse(QStringLiteral("unknown broadcast"));
    if (!stillMember(c, topic)) return refuse(QStringLiteral("401"));
    if (auto refused = BackendStore::callRefusal(c->topics[topic].who, QStringLiteral("realtime"), QStringLiteral("broadcast")))
      return refuse(refused->code());
    Payload stamped = payload;
    stamped.set(QStringLiteral("sender"), c->topics[topic].who.userId);
    // The team's hints carry the team's rows (a chat message of any customer): a
    // customer's join gets its own rows' changes only, never the hints.
    for (auto& other : clients_)
      if (other.get() != c && other->socket && other->topics.contains(topic) &&
          other->topics.value(topic).who.kind != QLatin1String("customer") && stillMember(other.get(), topic))
        sendFrame(other.get(), topic, QStringLiteral("broadcast"), stamped, Json());
    if (!ref.is_null()) reply(QStringLiteral("ok"), Payload());
  }
}

bool BackendServer::stillMember(Client* c, const QString& topic) {
  auto it = c->topics.find(topic);
  if (it == c->topics.end()) return false;
  bool live = false;
  try {
    const Identity who = store_.authenticate(it->token);
    live = !who.mfaPending && who.userId == it->who.userId && store_.mayJoinBusiness(who, topic.mid(13));
    if (live) it->who = who;
  } catch (const BackendError&) {
  }
  if (live) return true;
  // Signed out, revoked or no longer a member: the channel ends here.
  c->topics.erase(it);
  if (c->socket) {
    Payload reason;
    reason.set(QStringLiteral("reason"), QStringLiteral("access ended"));
    sendFrame(c, topic, QStringLiteral("phx_close"), reason, Json());
  }
  return false;
}

void BackendServer::onRowChange(const BackendStore::RowChange& change) {
  for (auto& c : clients_) {
    if (!c->socket || c->overflowed) continue;
    const QStringList topics = c->topics.keys();
    for (const QString& topic : topics) {
      auto it = c->topics.constFind(topic);
      if (it == c->topics.cend()) continue;
      Json ids = Json::array();
      for (const Subscription& s : it->subs) {
        if (s.table != change.table) continue;
        const QString have = s.column == QLatin1String("business_id") ? change.businessId
                             : s.column == QLatin1String("user_id")   ? change.userId
                                                                      : QString();
        if (have == s.value) ids.push_back(s.id);
      }
      if (ids.empty()) continue;
      // Access is checked again on delivery: a session that ended or a member who left
      // gets nothing more, and a member who is not the owner gets only rows the team
      // rule lets them read (as a read of that row would answer).
      if (!stillMember(c.get(), topic)) continue;
      Payload record = change.record;
      const Identity who = c->topics.value(topic).who;
      // A customer learns of deletions from its pull's tombstones, which name only its own rows.
      if (change.type == QLatin1String("DELETE") && who.kind == QLatin1String("customer")) continue;
      if (change.type != QLatin1String("DELETE") && !change.businessId.isEmpty() && !store_.ownsBusiness(who.userId, change.businessId)) {
        const TableLayout* tbl = store_.table(change.table);
        QUrlQuery one;
        one.addQueryItem(tbl ? tbl->rowIdKey : QStringLiteral("id"), QStringLiteral("eq.") + change.record.str(tbl ? tbl->rowIdKey : QStringLiteral("id")));
        QList<Payload> seen;
        try {
          seen = store_.select(who, change.table, one);
        } catch (const BackendError&) {
        }
        if (seen.isEmpty()) continue;
        record = seen.first();
      }
      Payload data;
      data.set(QStringLiteral("schema"), "public").set(QStringLiteral("table"), change.table).set(QStringLiteral("type"), change.type);
      data.set(QStringLiteral("commit_timestamp"), change.record.str(QStringLiteral("server_updated_at")));
      if (change.type == QLatin1String("DELETE")) {
        data.set(QStringLiteral("record"), Payload());
        Payload old;
        old.set(QStringLiteral("id"), change.record.str(QStringLiteral("id")));
        data.set(QStringLiteral("old_record"), old);
      } else {
        data.set(QStringLiteral("record"), record);
        data.set(QStringLiteral("old_record"), Payload());
      }
      Payload payload;
      payload.json()["ids"] = ids;
      payload.set(QStringLiteral("data"), data);
      sendFrame(c.get(), topic, QStringLiteral("postgres_changes"), payload, Json());
    }
  }
}

}  // namespace qirvane::localbackend
