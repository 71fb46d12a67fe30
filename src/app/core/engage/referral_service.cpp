#include "core/engage/referral_service.h"

#include <nlohmann/json.hpp>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using Json = Payload::Json;

QString normalizeReferralCode(const std::optional<QString>& text) {
  QString out;
  for (const QChar c : text.value_or(QString()).toUpper())
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
  return out.size() < 4 || out.size() > 12 ? QString() : out;
}

QCoro::Task<std::optional<Payload>> ReferralClient::post(QString action, Payload body) {
  if (!backend_) co_return std::nullopt;
  Json request = Json::object();
  request["route"] = action.toStdString();
  if (body.json().is_object())
    for (auto it = body.json().begin(); it != body.json().end(); ++it) request[it.key()] = it.value();
  const CallOptions options = CallOptions::limit(std::chrono::milliseconds(25000));
  try {
    const Payload answer = co_await backend_->invokeFunction(QString::fromLatin1(kFunction), QString(), Payload(request), options);
    if (!answer.json().is_object()) co_return std::nullopt;
    co_return answer;
  } catch (const BackendError& e) {
    if (e.status() >= 400 && e.status() < 500 && e.body().json().is_object()) co_return e.body();
    co_return std::nullopt;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

BindResult ReferralClient::readBind(const std::optional<Payload>& answer) {
  if (!answer) return {BindOutcome::retry, false, false};
  const Json& j = answer->json();
  const auto flag = [&](const char* k) { return j.contains(k) && j[k].is_boolean() ? std::optional<bool>(j[k].get<bool>()) : std::nullopt; };
  if (flag("ok") == true) return {flag("bound") == false ? BindOutcome::refused : BindOutcome::ok, true, flag("pending") == true};
  const QString error = j.contains("error") && j["error"].is_string() ? QString::fromStdString(j["error"].get<std::string>()) : QString();
  static const std::pair<const char*, BindOutcome> errors[] = {
      {"already_bound", BindOutcome::alreadyBound}, {"too_late", BindOutcome::tooLate},   {"bad_code", BindOutcome::badCode},
      {"own_code", BindOutcome::ownCode},           {"not_bound", BindOutcome::noReferralYet}, {"not_eligible", BindOutcome::notEligible},
      {"bad_source", BindOutcome::notEligible}};
  for (const auto& [code, outcome] : errors)
    if (error == QLatin1String(code)) return {outcome, true, false};
  return {BindOutcome::retry, true, false};
}

Payload ReferralClient::devicePayload(const QString& installId) {
  return Payload().set(QStringLiteral("device_id"), installId).set(QStringLiteral("platform"), "other");
}

std::optional<QString> ReferralService::uid() const {
  if (!backend_) return std::nullopt;
  const auto s = backend_->currentSession();
  return s && !s->user.id.isEmpty() ? std::optional<QString>(s->user.id) : std::nullopt;
}

std::optional<QString> ReferralService::token() const {
  if (!backend_) return std::nullopt;
  const auto s = backend_->currentSession();
  return s && !s->accessToken.isEmpty() ? std::optional<QString>(s->accessToken) : std::nullopt;
}

QString ReferralService::installId() {
  std::optional<QString> id = db_.getSetting(QStringLiteral("device_id"));
  if (!id || id->isEmpty()) {
    id = uuidV7();
    db_.setSetting(QStringLiteral("device_id"), *id);
  }
  return *id;
}

void ReferralService::savePendingCode(const QString& code, const QString& source) {
  const QString c = normalizeReferralCode(code);
  if (c.isEmpty()) return;
  static const QStringList sources = {"play_referrer", "manual_login", "manual_settings"};
  db_.setSetting(QStringLiteral("pending_referral_code"), c);
  db_.setSetting(QStringLiteral("pending_referral_source"), sources.contains(source) ? source : QStringLiteral("manual_settings"));
}

QCoro::Task<BindResult> ReferralService::applyCodeNow(QString code) {
  const QString c = normalizeReferralCode(code);
  if (!enabled_) co_return BindResult{BindOutcome::notEligible, false, false};
  const std::optional<QString> who = uid();
  if (c.isEmpty()) co_return BindResult{BindOutcome::badCode, false, false};
  if (!who || !token()) co_return BindResult{BindOutcome::retry, false, false};
  const std::shared_ptr<bool> alive = alive_;
  auto posting = client_.post(QStringLiteral("bind"), Payload()
                                                          .set(QStringLiteral("code"), c)
                                                          .set(QStringLiteral("source"), "manual_settings")
                                                          .set(QStringLiteral("device"), ReferralClient::devicePayload(installId())));
  const std::optional<Payload> answer = co_await posting;
  const BindResult r = ReferralClient::readBind(answer);
  if (!*alive) co_return r;
  if (r.outcome == BindOutcome::ok || r.outcome == BindOutcome::refused || r.outcome == BindOutcome::alreadyBound) {
    db_.setSetting(boundKey(*who), QStringLiteral("1"));
    if (!r.pending) db_.setSetting(doneKey(*who), QStringLiteral("1"));
  } else if (r.outcome == BindOutcome::tooLate || r.outcome == BindOutcome::notEligible) {
    db_.setSetting(doneKey(*who), QStringLiteral("1"));
  }
  co_return r;
}

bool ReferralService::isBound(const QString& id) { return db_.getSetting(boundKey(id)) == QStringLiteral("1"); }
bool ReferralService::isDone(const QString& id) { return db_.getSetting(doneKey(id)) == QStringLiteral("1"); }

QCoro::Task<std::optional<ReferralStatus>> ReferralService::status(QString lang) {
  const std::optional<QString> who = uid();
  if (!enabled_ || !who || !token()) co_return std::nullopt;
  try {
    const std::shared_ptr<bool> alive = alive_;
    auto posting = client_.post(QStringLiteral("status"), Payload().set(QStringLiteral("lang"), lang));
    const std::optional<Payload> answer = co_await posting;
    if (!answer) co_return std::nullopt;
    std::optional<ReferralStatus> s = ReferralStatus::read(answer->json());
    if (s && s->enabled && *alive) cacheStatus(*who, *answer);
    co_return s;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

void ReferralService::cacheStatus(const QString& who, const Payload& answer) {
  if (uid() != who) return;
  try {
    Json saved = Json::object();
    saved["at"] = now().toString(Qt::ISODateWithMs).toStdString();
    saved["json"] = answer.json();
    db_.setSetting(statusCacheKey(who), QString::fromStdString(saved.dump()));
  } catch (const std::exception&) {
  }
}

std::optional<ReferralSnapshot> ReferralService::cachedStatus() {
  const std::optional<QString> who = uid();
  if (!who) return std::nullopt;
  try {
    const std::optional<QString> text = db_.getSetting(statusCacheKey(*who));
    if (!text || text->isEmpty()) return std::nullopt;
    const Json saved = Json::parse(text->toStdString(), nullptr, false);
    if (!saved.is_object() || !saved.contains("at") || !saved["at"].is_string() || !saved.contains("json")) return std::nullopt;
    const std::optional<QDateTime> at = parseIsoLenient(QString::fromStdString(saved["at"].get<std::string>()));
    if (!at || !at->isValid() || !saved["json"].is_object()) return std::nullopt;
    const std::optional<ReferralStatus> s = ReferralStatus::read(saved["json"]);
    if (!s || !s->enabled) return std::nullopt;
    return ReferralSnapshot{*s, at->toLocalTime()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> ReferralService::kycLink() {
  if (!enabled_ || !token()) co_return std::nullopt;
  const std::optional<Payload> answer = co_await client_.post(QStringLiteral("kyc.link"), Payload());
  if (!answer) co_return std::nullopt;
  const Json& j = answer->json();
  if (!(j.contains("ok") && j["ok"].is_boolean() && j["ok"].get<bool>())) co_return std::nullopt;
  if (!j.contains("url") || !j["url"].is_string()) co_return std::nullopt;
  const QString url = QString::fromStdString(j["url"].get<std::string>());
  // Only the programme's own identity-check page: a link elsewhere is not opened.
  if (!url.startsWith(kycPrefix())) co_return std::nullopt;
  co_return url;
}

QCoro::Task<std::optional<QString>> ReferralService::simpleAction(QString action, Payload body) {
  const QString tryAgain = QStringLiteral("try_again");
  if (!enabled_ || !token()) co_return tryAgain;
  const std::optional<Payload> answer = co_await client_.post(action, body);
  if (!answer) co_return tryAgain;
  const Json& j = answer->json();
  if (j.contains("ok") && j["ok"].is_boolean() && j["ok"].get<bool>()) co_return std::nullopt;
  const QString error = j.contains("error") && j["error"].is_string() ? QString::fromStdString(j["error"].get<std::string>()).trimmed() : QString();
  if (error.isEmpty() || error == u"disabled") co_return tryAgain;
  co_return error;
}

QCoro::Task<std::optional<QString>> ReferralService::requestWithdrawal() {
  co_return co_await simpleAction(QStringLiteral("withdraw.request"), Payload());
}

QCoro::Task<std::optional<QString>> ReferralService::setPayoutAccount(QString kind, std::optional<QString> provider,
                                                                      QString accountName, QString accountNumber) {
  co_return co_await simpleAction(QStringLiteral("payout.setAccount"), Payload()
                                                                          .set(QStringLiteral("kind"), kind)
                                                                          .set(QStringLiteral("provider"), provider)
                                                                          .set(QStringLiteral("accountName"), accountName)
                                                                          .set(QStringLiteral("accountNumber"), accountNumber));
}

}  // namespace qirvane
