#include "support/fake_backend_client.h"

#include <QDateTime>

#include <algorithm>

#include "core/util/errors.h"

namespace qirvane::test {

class FakeRealtimeChannel : public RealtimeChannel {
 public:
  FakeRealtimeChannel(FakeBackendClient* owner, QString topic) : owner_(owner), topic_(std::move(topic)) {}
  QString topic() const override { return topic_; }
  QCoro::Task<> subscribe() override {
    subscribed = true;
    emit statusChanged(QStringLiteral("SUBSCRIBED"));
    co_return;
  }
  QCoro::Task<> unsubscribe() override {
    subscribed = false;
    emit statusChanged(QStringLiteral("CLOSED"));
    co_return;
  }
  QCoro::Task<> broadcast(const QString& event, const Payload& payload) override {
    if (owner_) owner_->emitBroadcast(topic_, event, payload);
    co_return;
  }
  bool subscribed = false;

 private:
  QPointer<FakeBackendClient> owner_;
  QString topic_;
};

FakeBackendClient::FakeBackendClient(QObject* parent) : BackendClient(parent) {}
FakeBackendClient::~FakeBackendClient() = default;

std::optional<BackendSession> FakeBackendClient::currentSession() const { return session_; }
AuthState FakeBackendClient::latestAuthState() const { return latest_; }

void FakeBackendClient::addAccount(const QString& email, const QString& password, const BackendUser& user) {
  accounts_[email] = Account{password, user};
}

void FakeBackendClient::restoreSession(const BackendSession& session) {
  session_ = session;
  latest_ = AuthState{AuthEvent::initialSession, session_};
}

void FakeBackendClient::request() {
  ++requests_;
  if (!failNext_.isEmpty()) {
    QString code = failNext_;
    failNext_.clear();
    throw AppError::withCode(code);
  }
}

void FakeBackendClient::publish(AuthEvent event) {
  latest_ = AuthState{event, session_};
  emit authStateChanged(latest_);
}

BackendSession FakeBackendClient::newSession(const BackendUser& user) {
  ++tokenSerial_;
  BackendSession s;
  s.accessToken = QStringLiteral("access-%1").arg(tokenSerial_);
  s.refreshToken = QStringLiteral("refresh-%1").arg(tokenSerial_);
  s.expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
  s.user = user;
  return s;
}

QCoro::Task<BackendSession> FakeBackendClient::signInWithPassword(QString email, QString password) {
  request();
  auto it = accounts_.find(email);
  if (it == accounts_.end() || it->password != password) throw AppError::withCode(QStringLiteral("invalid_credentials"));
  session_ = newSession(it->user);
  publish(AuthEvent::signedIn);
  BackendSession result = *session_;
  co_return result;
}

QCoro::Task<> FakeBackendClient::sendOtp(QString phoneOrEmail) {
  request();
  otps_[phoneOrEmail] = QStringLiteral("123456");
  co_return;
}

QCoro::Task<BackendSession> FakeBackendClient::verifyOtp(QString phoneOrEmail, QString token) {
  request();
  if (otps_.value(phoneOrEmail) != token) throw AppError::withCode(QStringLiteral("otp_expired"));
  otps_.remove(phoneOrEmail);
  BackendUser user;
  for (const auto& a : accounts_)
    if (a.user.email == phoneOrEmail || a.user.phone == phoneOrEmail) user = a.user;
  if (user.id.isEmpty()) throw AppError::withCode(QStringLiteral("user_not_found"));
  session_ = newSession(user);
  publish(AuthEvent::signedIn);
  BackendSession result = *session_;
  co_return result;
}

QCoro::Task<BackendSession> FakeBackendClient::refreshSession() {
  request();
  if (!session_) throw AppError::withCode(QStringLiteral("unauthorized"));
  session_ = newSession(session_->user);
  publish(AuthEvent::tokenRefreshed);
  BackendSession result = *session_;
  co_return result;
}

QCoro::Task<> FakeBackendClient::signOut() {
  request();
  session_.reset();
  publish(AuthEvent::signedOut);
  co_return;
}

namespace {
bool fakeMatches(const Payload& row, const RowFilter& f) {
  const bool present = row.has(f.column) && !row.isNull(f.column);
  const auto& j = row.json()[f.column.toStdString()];
  QString v = !present ? QString() : j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString::fromStdString(j.dump());
  if (f.op == QLatin1String("is")) return f.value == QLatin1String("null") ? !present : present;
  if (!present) return false;
  if (f.op == QLatin1String("eq")) return v == f.value;
  if (f.op == QLatin1String("neq")) return v != f.value;
  if (f.op == QLatin1String("in")) return f.value.split(QLatin1Char(',')).contains(v);
  bool okA = false, okB = false;
  double a = v.toDouble(&okA), b = f.value.toDouble(&okB);
  int c = (okA && okB) ? (a < b ? -1 : a > b ? 1 : 0) : v.compare(f.value);
  if (f.op == QLatin1String("gt")) return c > 0;
  if (f.op == QLatin1String("gte")) return c >= 0;
  if (f.op == QLatin1String("lt")) return c < 0;
  if (f.op == QLatin1String("lte")) return c <= 0;
  throw AppError::withCode(QStringLiteral("PGRST100"), f.op);
}
}  // namespace

QCoro::Task<QList<Payload>> FakeBackendClient::select(TableQuery query) {
  request();
  if (!tables_.contains(query.table)) throw AppError::withCode(QStringLiteral("PGRST205"), query.table);
  QList<Payload> out;
  for (const Payload& row : tables_[query.table]) {
    bool keep = true;
    for (const RowFilter& f : query.filters) keep = keep && fakeMatches(row, f);
    if (keep) out.push_back(row);
  }
  for (auto it = query.order.rbegin(); it != query.order.rend(); ++it) {
    QString col = it->section(QLatin1Char('.'), 0, 0);
    bool desc = it->endsWith(QLatin1String(".desc"));
    std::stable_sort(out.begin(), out.end(), [&](const Payload& a, const Payload& b) {
      QString x = a.str(col), y = b.str(col);
      return desc ? y < x : x < y;
    });
  }
  out = out.mid(query.offset, query.limit < 0 ? -1 : query.limit);
  co_return out;
}

QCoro::Task<QList<Payload>> FakeBackendClient::upsert(QString table, QList<Payload> rows, UpsertOptions options) {
  request();
  auto& stored = tables_[table];
  QList<Payload> written;
  for (const Payload& row : rows) {
    QString key = row.str(options.onConflict);
    auto it = std::find_if(stored.begin(), stored.end(), [&](const Payload& r) { return r.str(options.onConflict) == key; });
    if (it == stored.end()) {
      stored.push_back(row);
      written.push_back(row);
    } else if (!options.ignoreDuplicates) {
      for (auto& [k, v] : row.json().items()) it->json()[k] = v;
      written.push_back(*it);
    }
  }
  co_return options.returnRows ? written : QList<Payload>{};
}

QCoro::Task<Payload> FakeBackendClient::rpc(QString function, Payload args) {
  request();
  auto it = rpcs_.find(function);
  if (it == rpcs_.end()) throw AppError::withCode(QStringLiteral("PGRST202"), function);
  co_return (*it)(args);
}

QCoro::Task<Payload> FakeBackendClient::invokeFunction(QString name, Payload body) {
  request();
  auto it = functions_.find(name);
  if (it == functions_.end()) throw AppError::withCode(QStringLiteral("not_found"), name);
  co_return (*it)(body);
}

std::unique_ptr<RealtimeChannel> FakeBackendClient::channel(const QString& topic) {
  auto c = std::make_unique<FakeRealtimeChannel>(this, topic);
  channels_.push_back(c.get());
  return c;
}

void FakeBackendClient::emitRowChange(const QString& topic, const QString& table, const QString& type,
                                      const Payload& record) {
  for (auto& c : channels_)
    if (c && c->subscribed && c->topic() == topic) emit c->rowChanged(table, type, record);
}

void FakeBackendClient::emitBroadcast(const QString& topic, const QString& event, const Payload& payload) {
  for (auto& c : channels_)
    if (c && c->subscribed && c->topic() == topic) emit c->broadcastReceived(event, payload);
}

QCoro::Task<QString> FakeBackendClient::signedUploadUrl(QString bucket, QString path) {
  request();
  co_return QStringLiteral("fake://upload/%1/%2?token=t%3").arg(bucket, path).arg(requests_);
}

QCoro::Task<QString> FakeBackendClient::signedDownloadUrl(QString bucket, QString path, int expiresInSeconds) {
  request();
  co_return QStringLiteral("fake://download/%1/%2?expires=%3").arg(bucket, path).arg(expiresInSeconds);
}

}  // namespace qirvane::test
