/*
 * Reads settings rows from the backend and spreads them over the repo's own fields, the
 * program-wide footer and the notifiers. refresh() fetches the rows, applyRows() walks them and
 * shields each from errors in the others, and applyRow() picks the handling by key. Text, flags
 * and numbers pass through small readers that treat a wrong type as absent. The footer, notifiers,
 * Ramadan handler and installed version are static, so repo instances share them. Referral
 * settings fall back to defaults when their row is gone, while other settings keep their last
 * value.
 */
#include "core/repos/app_config_repo.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/backend/backend_client.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

using Json = Payload::Json;

// The pointer refers into map and is valid only while map lives unchanged. A field holding JSON
// null still gives a pointer; only an absent key or a non-object gives nullptr.
const Json* configField(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// An absent or mistyped field is neither true nor false. Testing isJsonTrue() therefore makes a
// setting off by default, and testing !isJsonFalse() makes it on by default.
bool isJsonTrue(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }
bool isJsonFalse(const Json* v) { return v && v->is_boolean() && !v->get<bool>(); }

// A string that is not blank, trimmed; anything else: none.
std::optional<QString> usableText(const Json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  const QString t = QString::fromStdString(v->get<std::string>()).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// A string, trimmed (blank stays empty); anything else: none.
std::optional<QString> trimmedText(const Json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get<std::string>()).trimmed();
}

// A field that must be text when present: a number, list or object there is an error
// that ends the work of its row (what was already set stays). Null counts as absent.
bool notText(const Json* v) { return v && !v->is_null() && !v->is_string(); }

std::function<void(const Json&)>& ramadanHandler() {
  static std::function<void(const Json&)> h;
  return h;
}

std::optional<QString>& installed() {
  static std::optional<QString> v;
  return v;
}

// The query asks for these keys only, so a key handled in applyRow() must also stand here to
// arrive through refresh().
const QStringList kKeys = {"pdf_footer", "support", "app_versions", "ads", "auth", "features", "zakat", "referral"};

}  // namespace

QirvaneFooterConfig QirvaneFooterConfig::builtIn() {
  QirvaneFooterConfig f;
  f.title = QStringLiteral("Qirvane");
  f.tagline = QStringLiteral("Digital Khata for your business");
  f.website = QString::fromLatin1(AppConfigRepo::kProductSite);
  return f;
}

// Each field is read on its own, so one bad value does not spoil the rest. Missing title, tagline
// or website become empty strings, not the texts of builtIn().
QirvaneFooterConfig QirvaneFooterConfig::fromJson(const Json& map) {
  QirvaneFooterConfig f;
  if (const Json* v = configField(map, "enabled"); v && v->is_boolean()) f.enabled = v->get<bool>();
  f.title = usableText(configField(map, "title")).value_or(QString());
  f.tagline = usableText(configField(map, "tagline")).value_or(QString());
  f.website = usableText(configField(map, "website")).value_or(QString());
  f.playStoreUrl = usableText(configField(map, "play_store_url"));
  f.appStoreUrl = usableText(configField(map, "app_store_url"));
  f.qrData = usableText(configField(map, "qr_data"));
  if (const Json* v = configField(map, "show_qr"); v && v->is_boolean()) f.showQr = v->get<bool>();
  f.logoUrl = usableText(configField(map, "logo_url"));
  f.downloadUrl = usableText(configField(map, "download_url"));
  return f;
}

// The first link present wins: download, Play Store, App Store, then website. The "http" test also
// accepts "https", and a bare host name gets the scheme put in front.
QString QirvaneFooterConfig::appDownloadLink() const {
  const QString link = downloadUrl ? *downloadUrl : playStoreUrl ? *playStoreUrl : appStoreUrl ? *appStoreUrl : website;
  if (link.toLower().startsWith(QLatin1String("http"))) return link;
  return QStringLiteral("https://") + link;
}

QirvaneFooterConfig& AppConfigRepo::currentFooter() {
  // Starts as the built-in footer, so there is one to use before any row has been applied.
  static QirvaneFooterConfig f = QirvaneFooterConfig::builtIn();
  return f;
}

AppConfigNotifiers& AppConfigRepo::notifiers() {
  static AppConfigNotifiers n;
  return n;
}

// A later call replaces the earlier handler, and an empty function turns the hand-over off.
void AppConfigRepo::setRamadanOverrideHandler(std::function<void(const Json&)> handler) {
  ramadanHandler() = std::move(handler);
}

void AppConfigRepo::setInstalledVersion(const QString& version) { installed() = version; }

// Without a client this does nothing. A std::exception from the read is caught here, so callers
// cannot tell a failed refresh from a good one.
QCoro::Task<> AppConfigRepo::refresh() {
  if (!client_) co_return;
  TableQuery q;
  q.table = QStringLiteral("app_config");
  q.columns = QStringLiteral("key,value");
  q.filters = {RowFilter::in(QStringLiteral("key"), kKeys)};
  QList<Payload> rows;
  try {
    auto call = client_->select(q, CallOptions::limit(std::chrono::milliseconds(6000)));
    rows = co_await call;
  } catch (const std::exception& e) {
    // Before a sign-in a backend that keeps its settings for signed-in users answers "No
    // session": nothing is wrong, and the sign-in's own start reads them.
    const auto* refused = dynamic_cast<const BackendError*>(&e);
    // The log stays quiet only when the status is 401, nobody is signed in and the message does
    // not blame the API key. A bad key also matters before sign-in, so it is still logged.
    if (!(refused && refused->status() == 401 && !client_->currentSession() &&
          !refused->message().contains(QLatin1String("Invalid API key"), Qt::CaseInsensitive)))
      logLine("[config] ", QStringLiteral("refresh skipped: ") + QString::fromUtf8(e.what()));
    // Nothing has been applied yet, so a failed read leaves the earlier settings in place.
    co_return;
  }
  applyRows(rows);
}

void AppConfigRepo::applyRows(const QList<Payload>& rows) {
  bool referralSeen = false;
  for (const auto& row : rows) {
    const Json* key = configField(row.json(), "key");
    const Json* value = configField(row.json(), "value");
    // This skip comes before referralSeen is set, so a referral row whose value is a list or text
    // counts as missing and the defaults are applied at the end.
    if (!key || !value || !value->is_object()) continue;
    // A key that is not a string is turned into its JSON text, so the number 5 becomes "5", which
    // matches no branch and is ignored.
    const QString k = key->is_string() ? QString::fromStdString(key->get<std::string>())
                                       : QString::fromStdString(key->dump());
    if (k == QLatin1String("referral")) referralSeen = true;
    try {
      applyRow(k, *value);
    } catch (const std::exception& e) {
      logLine("[config] ", QStringLiteral("row ") + k + QStringLiteral(" skipped: ") +
                                                QString::fromUtf8(e.what()));
      // The row may have failed with some referral values already set; applying an empty object
      // brings them all back to defaults.
      if (k == QLatin1String("referral")) applyReferralConfig(Json::object());
    }
  }
  // Withdrawing the referral row on the server thus switches the feature off at the next
  // successful refresh.
  if (!referralSeen) applyReferralConfig(Json::object());
}

void AppConfigRepo::applyRow(const QString& key, const Json& value) {
  AppConfigNotifiers& n = notifiers();
  if (key == QLatin1String("pdf_footer")) {
    footer = QirvaneFooterConfig::fromJson(value);
    // The instance and the static copy are set together, so code without a repo at hand sees the
    // same footer.
    currentFooter() = footer;
  } else if (key == QLatin1String("support")) {
    const Json* whatsapp = configField(value, "whatsapp");
    // Leaving here keeps both the old number and the old email, since the email is read after it.
    if (notText(whatsapp)) return;
    supportWhatsapp = trimmedText(whatsapp).value_or(QString());
    const Json* email = configField(value, "email");
    if (notText(email)) return;
    // A blank or absent email keeps the earlier address, unlike the WhatsApp number above, which a
    // blank value clears.
    if (const auto usable = usableText(email)) supportEmail = *usable;
  } else if (key == QLatin1String("app_versions")) {
    applyDesktopUpdate(value);
  } else if (key == QLatin1String("auth")) {
    // Off unless the server sends a real true; the text "true" does not count.
    n.appleWebEnabled.set(isJsonTrue(configField(value, "apple_web_enabled")));
  } else if (key == QLatin1String("features")) {
    // These features stay on unless the server sends a real false, so an older row lacking a newer
    // field does not hide anything.
    n.walletsEnabled.set(!isJsonFalse(configField(value, "wallets")));
    n.expensesEnabled.set(!isJsonFalse(configField(value, "expenses")));
    n.khataWalletsEnabled.set(!isJsonFalse(configField(value, "khata_wallets")));
    n.suppliersEnabled.set(!isJsonFalse(configField(value, "suppliers")));
    n.roznamchaEnabled.set(!isJsonFalse(configField(value, "roznamcha")));
  } else if (key == QLatin1String("zakat")) {
    const Json* ramadan = configField(value, "ramadan");
    // The handler is called even when the row has no ramadan field, and then receives JSON null.
    if (ramadanHandler()) ramadanHandler()(ramadan ? *ramadan : Json());
  } else if (key == QLatin1String("referral")) {
    applyReferralConfig(value);
  }
  // "ads" and any other key: not applied.
}

// Every notifier here is set on each call, so an empty object is a full reset: flags off, window
// 7, banner 4 and 15.
void AppConfigRepo::applyReferralConfig(const Json& map) {
  AppConfigNotifiers& n = notifiers();
  const Json empty = Json::object();
  // Returns a reference into map or to empty, so a missing or mistyped group reads as one without
  // fields. empty must outlive the references taken below.
  const auto object = [&](const char* key) -> const Json& {
    const Json* v = configField(map, key);
    return v && v->is_object() ? *v : empty;
  };
  n.referralAndroid.set(isJsonTrue(configField(object("enabled"), "android")));
  n.referralCashEnabled.set(isJsonTrue(configField(object("cash"), "enabled")));
  const Json* windowDays = configField(map, "code_window_days");
  const auto window = windowDays ? cfgInt(*windowDays) : std::nullopt;
  // Values outside 1 to 365 are replaced, not clamped: 30 and "30" give 30, while 0 and 400 both
  // give 7.
  n.referralWindowDays.set(window && *window >= 1 && *window <= 365 ? *window : 7);
  const Json& banner = object("banner");
  const Json* minDays = configField(banner, "min_days");
  const auto min = minDays ? cfgInt(*minDays) : std::nullopt;
  // Zero is accepted here, but the repeat interval below must be at least 1.
  n.referralBannerMinDays.set(min && *min >= 0 ? *min : 4);
  const Json* repeatDays = configField(banner, "repeat_days");
  const auto repeat = repeatDays ? cfgInt(*repeatDays) : std::nullopt;
  n.referralBannerRepeatDays.set(repeat && *repeat >= 1 ? *repeat : 15);
  const Json& roles = object("inviter_roles");
  n.referralInviterCustomer.set(isJsonTrue(configField(roles, "customer")));
  n.referralInviterEmployee.set(isJsonTrue(configField(roles, "employee")));
}

// Numbers and numeric text take the same path through a double and lose their fraction: 7.9 and "
// 7.9 " both give 7. Booleans, lists, objects and null give none.
std::optional<qint64> AppConfigRepo::cfgInt(const Json& value) {
  QString text;
  if (value.is_string())
    text = QString::fromStdString(value.get<std::string>());
  else if (value.is_number())
    text = QString::fromStdString(value.dump());
  else
    return std::nullopt;
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  if (std::fabs(d) > 1e9) return qint64(1'000'000'000);
  return qint64(std::trunc(d));
}

// Pieces are compared as numbers from the left: 1.10.0 is newer than 1.9.3 because 10 > 9, and
// 1.2.0+5 is newer than 1.2.0+4. Missing pieces count as 0, so 1.2 and 1.2.0 are equal and neither
// is newer.
bool AppConfigRepo::isNewerVersion(const QString& candidate, const QString& installedVersion) {
  const auto pieces = [](const QString& v) {
    QList<qint64> out;
    for (const auto& p : v.split(QRegularExpression(QStringLiteral("[.+]")))) {
      bool ok = false;
      const qint64 n = p.toLongLong(&ok);
      // A piece that is not a plain number, such as "3-beta", counts as 0.
      out.append(ok ? n : 0);
    }
    return out;
  };
  const auto a = pieces(candidate);
  const auto b = pieces(installedVersion);
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const qint64 x = i < a.size() ? a[i] : 0;
    const qint64 y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

void AppConfigRepo::applyDesktopUpdate(const Json& value) {
  AppConfigNotifiers& n = notifiers();
  // The application's own version is a fallback, taken once if setInstalledVersion() has not been
  // called by then.
  if (!installed()) installed() = QCoreApplication::applicationVersion();
  const bool wasOn = n.desktopUpdate.value();
  const QString wasUrl = n.desktopDownloadUrl, wasMessage = n.desktopMessage;
  // The guard runs on every way out, including the early returns, so a notice changed only in part
  // is still announced. It compares with the values saved above, so a refresh that brings the same
  // notice stays silent.
  const auto tell = qScopeGuard([&] {
    if (wasOn != n.desktopUpdate.value() || wasUrl != n.desktopDownloadUrl || wasMessage != n.desktopMessage)
      emit n.desktopNoticeChanged.changed();
  });
  // Step by step: a field that is not text ends the check there.
  const Json* latestField = configField(value, "latest_macos_version");
  // Leaving here keeps the whole earlier notice: flag, link and message.
  if (notText(latestField)) return;
  const auto latest = trimmedText(latestField);
  const Json* urlField = configField(value, "download_macos_url");
  if (notText(urlField)) return;
  // Stored before the message is checked, so a message of the wrong type leaves the new link
  // beside the old message and flag.
  n.desktopDownloadUrl = trimmedText(urlField).value_or(QString());
  const Json* messageField = configField(value, "desktop_message");
  if (notText(messageField)) return;
  n.desktopMessage = trimmedText(messageField).value_or(QString());
  // Set last, so whoever reacts to this flag finds the new link and message in place. With an
  // empty link the flag stays off even for a newer version.
  n.desktopUpdate.set(latest && !latest->isEmpty() && !n.desktopDownloadUrl.isEmpty() &&
                      isNewerVersion(*latest, *installed()));
}

}  // namespace qirvane
