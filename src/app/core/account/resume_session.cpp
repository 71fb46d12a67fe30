/*
 * Stores the user's last place and an open quick view as one setting each, and checks them again
 * when they are read back. canResume is the gate for places: save applies it before storing, read
 * applies it after parsing, and usableFor adds the match on user and mode that read alone does not
 * make. Quick views pass through encode in opened and decode in loadPending, which leaves its
 * result in the process-wide record behind pending(). Stored text that does not parse counts as no
 * record.
 */
#include "core/account/resume_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "core/db/app_db.h"
#include "core/util/payload.h"

namespace qirvane {

namespace {
const QString kPlaceKey = QStringLiteral("resume_last_place");
const QString kQuickViewKey = QStringLiteral("resume_quick_view");

const QStringList& neverResumed() {
  static const QStringList paths = {
      QStringLiteral("/splash"),         QStringLiteral("/login"),         QStringLiteral("/signup"),
      QStringLiteral("/qr-login"),       QStringLiteral("/otp"),           QStringLiteral("/forgot"),
      QStringLiteral("/recover"),        QStringLiteral("/create-business"), QStringLiteral("/mfa-verify"),
      QStringLiteral("/two-factor"),     QStringLiteral("/access-blocked"), QStringLiteral("/danger-zone"),
      QStringLiteral("/party/new"),      QStringLiteral("/product/new"),   QStringLiteral("/offer/new"),
      QStringLiteral("/team/new"),       QStringLiteral("/team/edit"),     QStringLiteral("/home-layout/block"),
      QStringLiteral("/home-layout/add")};
  return paths;
}

bool isOneShot(const QString& key) {
  return key == QLatin1String("open") || key == QLatin1String("fk") || key == QLatin1String("fid");
}
}  // namespace

// Handed out by reference, so the same call reads and sets the flag. It starts false, so a stored
// "/new-khata" is refused after a restart until something sets it.
bool& newKhataDraftFresh() {
  static bool fresh = false;
  return fresh;
}

bool ResumeSession::canResume(const QString& location) {
  if (location.isEmpty() || !location.startsWith(QLatin1Char('/'))) return false;
  const QUrl url(location, QUrl::StrictMode);
  // Only the path is compared, so a query cannot hide a listed page: "/team/edit?id=4" is refused
  // like "/team/edit". Text that fails strict parsing is compared whole.
  const QString path = url.isValid() ? url.path() : location;
  if (path == QLatin1String("/new-khata")) return newKhataDraftFresh();
  // The match is on the full path, not on a prefix: "/team/edit/4" is not in the list and can be
  // resumed.
  return !neverResumed().contains(path);
}

QString withoutOneShotParams(const QString& location) {
  const QUrl url(location);
  if (!url.hasQuery()) return location;
  const QUrlQuery query(url);
  // A first pass only looks for a one-shot key, so a location without one is returned exactly as
  // given and is not re-encoded.
  bool any = false;
  for (const auto& item : query.queryItems()) any = any || isOneShot(item.first);
  if (!any) return location;
  QUrlQuery kept;
  // Items are copied in their encoded form and set back in strict mode, so kept values stay
  // percent-encoded all the way. "/khata?open=1&tab=2" becomes "/khata?tab=2", and "/khata?open=1"
  // becomes "/khata".
  for (const auto& item : query.queryItems(QUrl::FullyEncoded))
    if (!isOneShot(item.first)) kept.addQueryItem(item.first, item.second);
  QUrl out = url;
  if (kept.isEmpty())
    out.setQuery(QString());
  else
    out.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
  QString text = out.toString(QUrl::FullyEncoded);
  if (kept.isEmpty() && text.endsWith(QLatin1Char('?'))) text.chop(1);
  return text;
}

// These key names must stay the same as those fromJson looks up, or places already stored can no
// longer be read.
QString ResumePlace::toJson() const {
  Payload p;
  p.set(QStringLiteral("uid"), uid).set(QStringLiteral("mode"), mode).set(QStringLiteral("route"), route);
  p.set(QStringLiteral("tab"), qint64(tab));
  return QString::fromUtf8(p.toUtf8());
}

std::optional<ResumePlace> ResumePlace::fromJson(const QString& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue uid = o.value(QStringLiteral("uid"));
  const QJsonValue mode = o.value(QStringLiteral("mode"));
  const QJsonValue route = o.value(QStringLiteral("route"));
  // uid, mode and route must all be strings. Of these, uid and route must also be non-empty, while
  // an empty mode is accepted.
  if (!uid.isString() || !mode.isString() || !route.isString()) return std::nullopt;
  if (uid.toString().isEmpty() || route.toString().isEmpty()) return std::nullopt;
  ResumePlace p{uid.toString(), mode.toString(), route.toString(), 0};
  const QJsonValue tab = o.value(QStringLiteral("tab"));
  // The tab is optional and taken only when it is a whole number: 3 gives 3, while 2.5, a text or
  // a missing key leaves 0.
  if (tab.isDouble() && tab.toDouble() == double(qint64(tab.toDouble()))) p.tab = int(tab.toDouble());
  return p;
}

bool ResumePlace::usableFor(const QString& m, const std::optional<QString>& userId) const {
  return userId && !userId->isEmpty() && *userId == uid && m == mode && ResumeSession::canResume(route);
}

void ResumeSession::save(AppDb& db, const QString& mode, const QString& route, int tab, const QString& userId) {
  // A route that cannot be resumed leaves the earlier record in place, so visiting "/login" does
  // not erase the last good place.
  if (!canResume(route)) return;
  db.setSetting(kPlaceKey, ResumePlace{userId, mode, route, tab}.toJson());
}

// Checks the route but not whose place it is. Callers need usableFor before they go there.
std::optional<ResumePlace> ResumeSession::read(AppDb& db) {
  const auto text = db.getSetting(kPlaceKey);
  if (!text || text->isEmpty()) return std::nullopt;
  auto place = ResumePlace::fromJson(*text);
  if (!place || !canResume(place->route)) return std::nullopt;
  return place;
}

void ResumeSession::clear(AppDb& db) { db.deleteSetting(kPlaceKey); }

// Joins the fields without escaping, for example "u1|shop|k7|1". None of them may contain '|',
// since decode accepts exactly four parts.
QString QuickViewResume::encode(const QString& userId, const QString& mode, const QString& khataId, bool fromHome) {
  return userId + QLatin1Char('|') + mode + QLatin1Char('|') + khataId + QLatin1Char('|') +
         (fromHome ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<PendingQuickView> QuickViewResume::decode(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QStringList parts = text.split(QLatin1Char('|'));
  if (parts.size() != 4 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty()) return std::nullopt;
  return PendingQuickView{parts[0], parts[1], parts[2], parts[3] == QLatin1String("1")};
}

std::optional<PendingQuickView>& QuickViewResume::pending() {
  static std::optional<PendingQuickView> record;
  return record;
}

void QuickViewResume::opened(AppDb& db, const QString& khataId, bool fromHome, const QString& mode, bool enabled,
                             const std::optional<QString>& userId) {
  // With recording off or no user, nothing is written and a record already stored stays.
  if (!enabled || !userId || userId->isEmpty()) return;
  db.setSetting(kQuickViewKey, encode(*userId, mode, khataId, fromHome));
}

void QuickViewResume::closed(AppDb& db) { db.deleteSetting(kQuickViewKey); }

void QuickViewResume::loadPending(AppDb& db, const QString& mode, const std::optional<QString>& userId) {
  const QString text = db.getSetting(kQuickViewKey).value_or(QString());
  // Deleted before it is decoded or compared, so one stored view is offered by a single call at
  // most.
  db.deleteSetting(kQuickViewKey);
  const auto record = decode(text);
  if (record && userId && record->userId == *userId && record->mode == mode)
    pending() = record;
  else
    pending().reset();
}

const Provider<ResumeEnabledNotifier> resumeEnabledProvider{QStringLiteral("resumeEnabledProvider"),
                                                            [](Ref&) { return std::make_shared<ResumeEnabledNotifier>(); }};

}  // namespace qirvane
