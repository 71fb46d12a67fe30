// The client's realtime channels: one socket per channel, joined with the row-change
// filters and the access token (see HttpBackendClient::channel).
#include "core/backend/http_backend_client.h"

#include "core/backend/http_channel_wait.h"
#include "core/backend/http_keep_alive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/account/token_store.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"

namespace qirvane {

using Json = Payload::Json;
using http::ChannelWait;
using http::ChannelWaitLinks;

QUrl HttpBackendClient::realtimeUrl() const {
  QUrl u = settings_.baseUrl;
  u.setScheme(u.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
  u.setPath(u.path().chopped(u.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/realtime/v1/websocket"));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("apikey"), QString::fromUtf8(settings_.apiKey));
  q.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
  u.setQuery(q);
  return u;
}

// One channel over its own socket: join with the row-change filters and the access
// token, a heartbeat every 25 s, the new token after each refresh. Once subscribed it
// keeps itself joined: a failed or refused join, an error or close of the channel, a
// dropped socket, or a heartbeat still unanswered when the next one is due makes it
// join again after a delay that doubles up to a few minutes; a refusal that comes
// again after the longest delay stops it. The delay starts over only once a join has
// stayed up (its first heartbeat answered): a link that drops right after each
// accepted join is joined again less and less often. A token refresh, and subscribe()
// again, try at once. Every join reports "SUBSCRIBED"; a drop "CLOSED" or
// "CHANNEL_ERROR". Its delays run on the program's timer source.
class HttpRealtimeChannel : public RealtimeChannel {
  Q_OBJECT
 public:
  HttpRealtimeChannel(HttpBackendClient* client, QString topic)
      : client_(client), topic_(std::move(topic)), timing_(client->realtimeTiming()) {
    // A live message larger than this is no message of ours: the socket ends the link.
    socket_.setMaxAllowedIncomingFrameSize(HttpBackendClient::kLiveMessageLimit);
    socket_.setMaxAllowedIncomingMessageSize(HttpBackendClient::kLiveMessageLimit);
    connect(client, &BackendClient::authStateChanged, this, [this](const AuthState& s) {
      if (!s.session || (s.event != AuthEvent::tokenRefreshed && s.event != AuthEvent::mfaChallengeVerified)) return;
      if (joined_) {
        Payload p;
        p.set(QStringLiteral("access_token"), s.session->accessToken);
        sendFrame(wireTopic(), QStringLiteral("access_token"), p);
      } else {
        // A join refused for its token may pass with the new one.
        if (wanted_ && !joining_) {
          stopRetry();
          resetDelays();
          startJoin();
        }
      }
    });
    connect(&socket_, &QWebSocket::textMessageReceived, this, &HttpRealtimeChannel::onText);
    connect(&socket_, &QWebSocket::disconnected, this, [this] { dropped(QStringLiteral("socket closed")); });
    connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
      dropped(QStringLiteral("socket error: ") + socket_.errorString());
    });
  }
  ~HttpRealtimeChannel() override {
    wanted_ = false;
    stopRetry();
    stopHeartbeat();
    socket_.disconnect(this);
    endWait();
    socket_.abort();
  }

  QString topic() const override { return topic_; }
  void listenRowChanges(const QString& table, const QString& column, const QString& value) override {
    Payload p;
    p.set(QStringLiteral("event"), "*").set(QStringLiteral("schema"), "public").set(QStringLiteral("table"), table);
    p.set(QStringLiteral("filter"), column + QStringLiteral("=eq.") + value);
    changes_.push_back(p.json());
  }

  // Joins; on a channel already subscribed, joins at once if it is down (nothing when
  // joined or joining).
  QCoro::Task<> subscribe(CallOptions options) override {
    wanted_ = true;
    if (joined_ || joining_) co_return;
    stopRetry();
    resetDelays();
    auto joining = join(options);
    co_await joining;
  }

  QCoro::Task<> unsubscribe() override {
    wanted_ = false;
    stopRetry();
    endWait();
    if (joined_) sendFrame(wireTopic(), QStringLiteral("phx_leave"), Payload());
    joined_ = false;
    stopHeartbeat();
    socket_.close();
    emit statusChanged(QStringLiteral("CLOSED"));
    co_return;
  }

  QCoro::Task<> broadcast(QString event, Payload payload, CallOptions) override {
    if (!joined_) throw AppError::withCode(QStringLiteral("not_subscribed"));
    Payload p;
    p.set(QStringLiteral("type"), "broadcast").set(QStringLiteral("event"), event).set(QStringLiteral("payload"), payload);
    sendFrame(wireTopic(), QStringLiteral("broadcast"), p);
    co_return;
  }

 signals:
  void joinReplied(const qirvane::Payload& reply);

 private:
  static void log(const QString& message) { logLine("[realtime] ", message); }
  void resetDelays() {
    nextDelayMs_ = timing_.firstRejoinMs;
    waitedMs_ = 0;
  }
  void stopRetry() {
    if (retry_) TimerSource::current().cancel(std::exchange(retry_, 0));
  }
  void startHeartbeat() {
    stopHeartbeat();
    heartbeat_ = TimerSource::current().start(timing_.heartbeatMs, this, [this] {
      heartbeat_ = 0;
      beat();
    });
  }
  void stopHeartbeat() {
    if (heartbeat_) TimerSource::current().cancel(std::exchange(heartbeat_, 0));
  }
  // Ends a join still waiting: it fails as cancelled.
  void endWait() { ChannelWait::finish(std::exchange(wait_, {}), ChannelWait::End::closed); }
  QString wireTopic() const { return QStringLiteral("realtime:") + topic_; }
  QString sendFrame(const QString& topic, const QString& event, const Payload& payload) {
    const QString ref = QString::number(++ref_);
    Json m = Json::object();
    m["topic"] = toStd(topic);
    m["event"] = toStd(event);
    m["payload"] = payload.json();
    m["ref"] = toStd(ref);
    socket_.sendTextMessage(QString::fromStdString(m.dump()));
    return ref;
  }

  // One join; its failure goes to the caller, and a channel still wanted tries again later.
  QCoro::Task<> join(CallOptions options) {
    QPointer<HttpRealtimeChannel> me(this);
    joining_ = true;
    bool refused = false;
    QString why;
    try {
      auto attempt = joinOnce(options);
      co_await attempt;
    } catch (const BackendError& e) {
      refused = true;
      why = e.code();
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
      if (auto* app = dynamic_cast<const AppError*>(&e)) why = app->code();
    }
    // Gone (destroyed while joining): nothing of it is touched.
    if (!me) throw AppError::withCode(QStringLiteral("cancelled"));
    joining_ = false;
    if (!why.isEmpty() || !joined_) {
      if (why.isEmpty()) why = QStringLiteral("cancelled");
      // A refusal reported its own status; a join left (cancelled) reports none.
      if (!refused && wanted_)
        emit statusChanged(why == QLatin1String("timeout") ? QStringLiteral("TIMED_OUT") : QStringLiteral("CLOSED"), why);
      if (wanted_) scheduleRejoin(refused, why);
      if (refused) throw BackendError(why, why, 0, {});
      throw AppError::withCode(why);
    }
    // Accepted: the delay starts over once the join has stayed up (see onText).
  }

  QCoro::Task<> joinOnce(CallOptions options) {
    if (!client_ || !client_->currentSession()) throw BackendError(QStringLiteral("401"), QStringLiteral("No session"), 401, {});
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
      ChannelWait connected;
      ChannelWait::End end;
      {
        ChannelWaitLinks links(this, connected, options.timeLimit);
        links.add(connect(&socket_, &QWebSocket::connected, this,
                          [w = connected.handle()] { ChannelWait::finish(w, ChannelWait::End::arrived); },
                          Qt::QueuedConnection));
        wait_ = connected.handle();
        QUrl address = client_->realtimeUrl();
        if (!http::KeepAlive::routeUrl(address)) throw AppError::withCode(QStringLiteral("network"));
        socket_.open(address);
        end = co_await connected;
      }
      // Closed: the channel may be gone already; nothing of it is touched.
      if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
      wait_.reset();
      if (end != ChannelWait::End::arrived || socket_.state() != QAbstractSocket::ConnectedState) {
        socket_.abort();
        throw AppError::withCode(end == ChannelWait::End::timedOut ? QStringLiteral("timeout") : QStringLiteral("network"));
      }
    }
    // A restored session gets its access token before the join carries it.
    {
      QPointer<HttpRealtimeChannel> me(this);
      auto fresh = client_->freshToken(options);
      co_await fresh;
      if (!me || !client_ || !client_->currentSession()) throw AppError::withCode(QStringLiteral("cancelled"));
    }
    Payload config;
    Payload broadcast;
    broadcast.set(QStringLiteral("self"), false).set(QStringLiteral("ack"), false);
    config.set(QStringLiteral("broadcast"), broadcast);
    config.json()["postgres_changes"] = changes_;
    Payload payload;
    payload.set(QStringLiteral("config"), config).set(QStringLiteral("access_token"), client_->currentSession()->accessToken);
    ChannelWait reply;
    ChannelWait::End end;
    {
      ChannelWaitLinks links(this, reply, options.timeLimit);
      links.add(connect(this, &HttpRealtimeChannel::joinReplied, this,
                        [w = reply.handle()](const Payload& answer) {
                          ChannelWait::finish(w, ChannelWait::End::arrived, answer);
                        },
                        Qt::QueuedConnection));
      wait_ = reply.handle();
      joinRef_ = sendFrame(wireTopic(), QStringLiteral("phx_join"), payload);
      end = co_await reply;
    }
    if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
    wait_.reset();
    if (end == ChannelWait::End::timedOut) throw AppError::withCode(QStringLiteral("timeout"));
    if (end == ChannelWait::End::failed) throw AppError::withCode(QStringLiteral("network"));
    const Payload a = *reply.reply();
    if (a.str(QStringLiteral("status")) != QLatin1String("ok")) {
      const QString reason = a.object(QStringLiteral("response")).value_or(Payload()).str(QStringLiteral("reason"));
      emit statusChanged(QStringLiteral("CHANNEL_ERROR"), reason.isEmpty() ? QStringLiteral("channel_error") : reason);
      throw BackendError(reason.isEmpty() ? QStringLiteral("channel_error") : reason, reason, 0, a);
    }
    joined_ = true;
    beatRef_.clear();
    startHeartbeat();
    emit statusChanged(QStringLiteral("SUBSCRIBED"));
  }

  void startJoin() {
    if (!wanted_ || joined_ || joining_) return;
    spawn(
        [](QPointer<HttpRealtimeChannel> me) -> QCoro::Task<> {
          try {
            auto joining = me->join({});
            co_await joining;
          } catch (const std::exception&) {
            // Logged by the join; the channel tries again by itself.
          }
        }(this),
        this, QStringLiteral("realtime rejoin"));
  }

  // The next try after a failed join or a drop. A refusal after the longest delay is
  // taken as final: the channel stays down until subscribe() or a token refresh.
  void scheduleRejoin(bool refused, const QString& why) {
    if (!wanted_ || retry_ || joining_) return;
    if (refused && waitedMs_ >= timing_.rejoinCapMs) {
      log(QStringLiteral("%1 join refused (%2) after the longest wait: stops trying").arg(topic_, why));
      return;
    }
    waitedMs_ = nextDelayMs_;
    nextDelayMs_ = std::min(nextDelayMs_ * 2, timing_.rejoinCapMs);
    log(QStringLiteral("%1 down (%2): joins again in %3 ms").arg(topic_, why).arg(waitedMs_));
    retry_ = TimerSource::current().start(waitedMs_, this, [this] {
      retry_ = 0;
      startJoin();
    });
  }

  // The link ended or failed under the channel: a join waiting on it fails (and tries
  // again itself); a joined channel reports the close and joins again later.
  void dropped(const QString& why) {
    stopHeartbeat();
    beatRef_.clear();
    ChannelWait::finish(std::exchange(wait_, {}), ChannelWait::End::failed);
    if (std::exchange(joined_, false)) emit statusChanged(QStringLiteral("CLOSED"), why);
    if (wanted_) scheduleRejoin(false, why);
  }

  void beat() {
    if (!beatRef_.isEmpty()) {
      // The last heartbeat was never answered: the link is dead even if the socket
      // does not know it yet.
      socket_.abort();
      dropped(QStringLiteral("heartbeat unanswered"));
      return;
    }
    beatRef_ = sendFrame(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), Payload());
    startHeartbeat();
  }

  void onText(const QString& text) {
    using Kind = HttpBackendClient::Frame::Kind;
    const HttpBackendClient::Frame f = HttpBackendClient::readFrame(text, wireTopic(), joinRef_, beatRef_);
    switch (f.kind) {
      case Kind::ignored:
        return;
      case Kind::joinReply:
        joinRef_.clear();
        emit joinReplied(f.payload);
        return;
      case Kind::heartbeatReply:
        beatRef_.clear();
        // The join has stayed up: the next drop is tried again after the first delay.
        if (joined_) resetDelays();
        return;
      case Kind::rowChange:
        emit rowChanged(f.table, f.type, f.payload);
        return;
      case Kind::broadcast:
        emit broadcastReceived(f.event, f.payload);
        return;
      case Kind::channelError:
      case Kind::closed: {
        const bool error = f.kind == Kind::channelError;
        const bool was = std::exchange(joined_, false);
        const QString why = error ? QStringLiteral("channel error") : QStringLiteral("channel closed");
        if (was) emit statusChanged(error ? QStringLiteral("CHANNEL_ERROR") : QStringLiteral("CLOSED"), why);
        if (was && wanted_) scheduleRejoin(false, why);
        return;
      }
    }
  }

  QPointer<HttpBackendClient> client_;
  QString topic_;
  HttpBackendClient::RealtimeTiming timing_;
  QWebSocket socket_;
  TimerId heartbeat_ = 0;  // the next heartbeat
  TimerId retry_ = 0;      // the next join after a drop
  Json changes_ = Json::array();
  QString joinRef_;
  QString beatRef_;  // the heartbeat waiting for its reply, if any
  int ref_ = 0;
  bool joined_ = false;
  bool wanted_ = false;   // subscribed and not left: keeps itself joined
  bool joining_ = false;
  qint64 nextDelayMs_ = 0;
  qint64 waitedMs_ = 0;   // the delay before the join under way (0: none)
  std::weak_ptr<ChannelWait::State> wait_;  // the join's wait in progress, if any
};

HttpBackendClient::Frame HttpBackendClient::readFrame(const QString& text, const QString& wireTopic,
                                                    const QString& joinRef, const QString& heartbeatRef) {
  Frame f;
  const auto m = Payload::tryParse(text.toUtf8());
  if (!m || !m->isObject()) return f;
  const QString event = m->str(QStringLiteral("event"));
  const Payload payload = m->object(QStringLiteral("payload")).value_or(Payload());
  if (event == QLatin1String("phx_reply") && !joinRef.isEmpty() && m->str(QStringLiteral("ref")) == joinRef) {
    f.kind = Frame::Kind::joinReply;
    f.payload = payload;
    return f;
  }
  if (event == QLatin1String("phx_reply") && !heartbeatRef.isEmpty() && m->str(QStringLiteral("topic")) == QLatin1String("phoenix") &&
      m->str(QStringLiteral("ref")) == heartbeatRef) {
    f.kind = Frame::Kind::heartbeatReply;
    return f;
  }
  if (m->str(QStringLiteral("topic")) != wireTopic) return f;
  if (event == QLatin1String("postgres_changes")) {
    const Payload data = payload.object(QStringLiteral("data")).value_or(Payload());
    f.kind = Frame::Kind::rowChange;
    f.table = data.str(QStringLiteral("table"));
    f.type = data.str(QStringLiteral("type"));
    f.payload = data.object(f.type == QLatin1String("DELETE") ? QStringLiteral("old_record") : QStringLiteral("record"))
                    .value_or(Payload());
  } else if (event == QLatin1String("broadcast")) {
    f.kind = Frame::Kind::broadcast;
    f.event = payload.str(QStringLiteral("event"));
    f.payload = payload.object(QStringLiteral("payload")).value_or(Payload());
  } else if (event == QLatin1String("phx_error")) {
    f.kind = Frame::Kind::channelError;
  } else if (event == QLatin1String("phx_close")) {
    f.kind = Frame::Kind::closed;
  }
  return f;
}

std::unique_ptr<RealtimeChannel> HttpBackendClient::channel(const QString& topic) {
  return std::make_unique<HttpRealtimeChannel>(this, topic);
}

}  // namespace qirvane

#include "http_realtime_channel.moc"
