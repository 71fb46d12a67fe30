/*
 * Loads the learn content from four backend tables, keeps the result as one JSON document in the
 * device settings, and answers questions about it for owners and employees. LearnRepo::load parses
 * the rows with the same fromJson functions that cached uses on the stored copy, so each toJson
 * here must write keys and types that its fromJson accepts. A wrong type in a strictly read field
 * throws, and load and cached catch it. The functions at the end keep the watched list and the
 * last visit in the user's preferences, apart from the content.
 */
#include "core/repos/learn_repo.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"

namespace qirvane {

namespace {

using Json = Payload::Json;

// Folds three cases into nullptr: map is not an object, the key is absent, or its value is null.
// The pointer refers into map, so map must outlive its use.
const Json* learnAt(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongType(const char* key) {
  throw AppError::withCode(QStringLiteral("bad_learn_row"), QString::fromLatin1(key));
}

std::optional<QString> optText(const Json& map, const char* key) {
  const Json* v = learnAt(map, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key);
  return QString::fromStdString(v->get<std::string>());
}

// A missing or null value throws the same error as a wrong type, so a row without its id stops the
// parse.
QString reqText(const Json& map, const char* key) {
  const auto v = optText(map, key);
  if (!v) wrongType(key);
  return *v;
}

// A fraction is cut towards zero, so 12.9 gives 12. The fallback covers only a missing or null
// value; a number sent as text, such as "12", throws.
qint64 intOr(const Json& map, const char* key, qint64 fallback = 0) {
  const Json* v = learnAt(map, key);
  if (!v) return fallback;
  if (!v->is_number()) wrongType(key);
  return v->is_number_float() ? qint64(v->get<double>()) : v->get<qint64>();
}

// Does not throw: a missing value, a null, the number 1 or the text "true" all give false, so a
// flag read this way is off until a real true arrives.
bool onlyTrue(const Json& map, const char* key) {
  const Json* v = learnAt(map, key);
  return v && v->is_boolean() && v->get<bool>();
}

// The mirror of onlyTrue: just a real false switches the flag off, and a missing or mistyped value
// leaves it on.
bool unlessFalse(const Json& map, const char* key) {
  const Json* v = learnAt(map, key);
  return !(v && v->is_boolean() && !v->get<bool>());
}

Json learnOpt(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); }

template <typename T>
QList<T> learnListOf(const Json& map, const char* key) {
  // A single bad element throws out of the loop, so the caller gets the whole list or none of it.
  QList<T> out;
  const Json* v = learnAt(map, key);
  if (!v) return out;
  if (!v->is_array()) wrongType(key);
  for (const auto& e : *v) out.append(T::fromJson(e));
  return out;
}

template <typename T>
Json learnList(const QList<T>& items) {
  Json a = Json::array();
  for (const auto& i : items) a.push_back(i.toJson());
  return a;
}

// Sorts its own copy, so the caller's list keeps its order; videos with equal positions stay in
// the order they came.
QList<LearnVideo> byPosition(QList<LearnVideo> v) {
  std::stable_sort(v.begin(), v.end(), [](const LearnVideo& a, const LearnVideo& b) { return a.position < b.position; });
  return v;
}

}  // namespace

LearnConfig LearnConfig::fromJson(const Json& map) {
  LearnConfig c;
  c.enabled = unlessFalse(map, "enabled");
  // Only a missing or null value keeps the built-in playlist id; an empty string is taken as it
  // stands.
  if (const auto v = optText(map, "course_playlist")) c.coursePlaylist = *v;
  if (const auto v = optText(map, "tips_playlist")) c.tipsPlaylist = *v;
  if (const auto v = optText(map, "shorts_playlist")) c.shortsPlaylist = *v;
  c.pushEnabled = unlessFalse(map, "push_enabled");
  // A blank id is treated as no intro video, so introVideoId never holds empty or padded text
  // after parsing.
  if (const auto v = optText(map, "intro_video_id"); v && !v->trimmed().isEmpty()) c.introVideoId = v->trimmed();
  return c;
}

Json LearnConfig::toJson() const {
  return Json{{"enabled", enabled},
              {"course_playlist", coursePlaylist.toStdString()},
              {"tips_playlist", tipsPlaylist.toStdString()},
              {"shorts_playlist", shortsPlaylist.toStdString()},
              {"push_enabled", pushEnabled},
              {"intro_video_id", learnOpt(introVideoId)}};
}

LearnPlaylist LearnPlaylist::fromJson(const Json& map) {
  return {reqText(map, "id"), optText(map, "section_key").value_or(QString()), optText(map, "title").value_or(QString()),
          intOr(map, "position")};
}

Json LearnPlaylist::toJson() const {
  return Json{{"id", id.toStdString()},
              {"section_key", sectionKey.toStdString()},
              {"title", title.toStdString()},
              {"position", position}};
}

LearnVideo LearnVideo::fromJson(const Json& map) {
  LearnVideo v;
  v.id = reqText(map, "id");
  v.playlistId = optText(map, "playlist_id").value_or(QString());
  v.sectionKey = optText(map, "section_key").value_or(QString());
  v.title = optText(map, "title").value_or(QString());
  v.durationSeconds = intOr(map, "duration_seconds");
  v.position = intOr(map, "position");
  // Text that cannot be read as a date leaves the video undated instead of failing the parse, but
  // a value that is not text still throws in optText.
  if (const auto t = optText(map, "published_at")) {
    const auto parsed = parseIsoLenient(*t);
    if (parsed && parsed->isValid()) v.publishedAt = parsed;
  }
  v.isShort = onlyTrue(map, "is_short");
  v.employeeVisible = onlyTrue(map, "employee_visible");
  return v;
}

Json LearnVideo::toJson() const {
  return Json{{"id", id.toStdString()},
              {"playlist_id", playlistId.toStdString()},
              {"section_key", sectionKey.toStdString()},
              {"title", title.toStdString()},
              {"duration_seconds", durationSeconds},
              {"position", position},
              {"published_at", publishedAt ? Json(isoUtc(*publishedAt).toStdString()) : Json()},
              {"is_short", isShort},
              {"employee_visible", employeeVisible}};
}

QString LearnVideo::youtubeUrl() const { return QStringLiteral("https://www.youtube.com/watch?v=") + id; }
QString LearnVideo::thumbnailUrl() const { return QStringLiteral("https://i.ytimg.com/vi/") + id + QStringLiteral("/hqdefault.jpg"); }
QString LearnVideo::thumb16x9Url() const { return QStringLiteral("https://i.ytimg.com/vi/") + id + QStringLiteral("/mqdefault.jpg"); }

LearnCta LearnCta::fromJson(const Json& map) {
  LearnCta c;
  c.id = reqText(map, "id");
  c.position = intOr(map, "position");
  c.audience = optText(map, "audience").value_or(QStringLiteral("owner"));
  c.hookEn = optText(map, "hook_en");
  c.hookRu = optText(map, "hook_ru");
  c.hookHi = optText(map, "hook_hi");
  c.hookShortEn = optText(map, "hook_short_en");
  c.hookShortRu = optText(map, "hook_short_ru");
  c.hookShortHi = optText(map, "hook_short_hi");
  c.targetKind = optText(map, "target_kind").value_or(QStringLiteral("page"));
  c.targetId = optText(map, "target_id");
  c.imageUrl = optText(map, "image_url");
  c.active = unlessFalse(map, "active");
  c.minPlaylistVideos = intOr(map, "min_playlist_videos");
  return c;
}

Json LearnCta::toJson() const {
  return Json{{"id", id.toStdString()},         {"position", position},
              {"audience", audience.toStdString()}, {"hook_en", learnOpt(hookEn)},
              {"hook_ru", learnOpt(hookRu)},         {"hook_hi", learnOpt(hookHi)},
              {"hook_short_en", learnOpt(hookShortEn)}, {"hook_short_ru", learnOpt(hookShortRu)},
              {"hook_short_hi", learnOpt(hookShortHi)}, {"target_kind", targetKind.toStdString()},
              {"target_id", learnOpt(targetId)},     {"image_url", learnOpt(imageUrl)},
              {"active", active},               {"min_playlist_videos", minPlaylistVideos}};
}

LearnData LearnData::fromJson(const Json& map) {
  LearnData d;
  const Json* config = learnAt(map, "config");
  // An empty object runs through the same parser, so a missing config yields the defaults: both
  // switches on and the built-in playlist ids.
  d.config = LearnConfig::fromJson(config ? *config : Json::object());
  d.playlists = learnListOf<LearnPlaylist>(map, "playlists");
  d.videos = learnListOf<LearnVideo>(map, "videos");
  d.ctas = learnListOf<LearnCta>(map, "ctas");
  return d;
}

Json LearnData::toJson() const {
  return Json{{"config", config.toJson()},
              {"playlists", learnList(playlists)},
              {"videos", learnList(videos)},
              {"ctas", learnList(ctas)}};
}

QList<LearnVideo> LearnData::visibleVideos(bool isEmployee) const {
  // The employee flag restricts employees alone; everyone else gets the full list, hidden videos
  // included.
  if (!isEmployee) return videos;
  QList<LearnVideo> out;
  for (const auto& v : videos)
    if (v.employeeVisible) out.append(v);
  return out;
}

QList<LearnVideo> LearnData::sectionVideos(const QString& sectionKey, bool isEmployee) const {
  QList<LearnVideo> out;
  for (const auto& v : visibleVideos(isEmployee))
    if (v.sectionKey == sectionKey) out.append(v);
  return byPosition(out);
}

QList<LearnVideo> LearnData::playlistVideos(const QString& playlistId, bool isEmployee) const {
  QList<LearnVideo> out;
  for (const auto& v : visibleVideos(isEmployee))
    if (v.playlistId == playlistId) out.append(v);
  return byPosition(out);
}

QList<LearnVideo> LearnData::newestVisible(bool isEmployee) const {
  QList<LearnVideo> out = visibleVideos(isEmployee);
  // Dated videos come first, newest to oldest, and undated ones follow in their existing order.
  // hasUnseenVideo and newVideoIds rely on this: if the first video has no date, none of them has.
  std::stable_sort(out.begin(), out.end(), [](const LearnVideo& a, const LearnVideo& b) {
    if (a.publishedAt && b.publishedAt) return *a.publishedAt > *b.publishedAt;
    return a.publishedAt.has_value() && !b.publishedAt.has_value();
  });
  return out;
}

// Counts without regard to who is looking, so videos hidden from employees help a card reach its
// minimum for them too.
int LearnData::videosInPlaylist(const QString& playlistId) const {
  return int(std::count_if(videos.begin(), videos.end(), [&](const LearnVideo& v) { return v.playlistId == playlistId; }));
}

bool LearnData::hasUnseenVideo(bool isEmployee, const std::optional<QDateTime>& lastOpened) const {
  if (!config.enabled) return false;
  const auto newest = newestVisible(isEmployee);
  if (newest.isEmpty() || !newest.first().publishedAt) return false;
  // Without a recorded visit, one dated video is enough to count as unseen.
  if (!lastOpened) return true;
  return *newest.first().publishedAt > *lastOpened;
}

QStringList LearnData::newVideoIds(bool isEmployee, const std::optional<QDateTime>& cutoff) const {
  if (!config.enabled) return {};
  const auto newest = newestVisible(isEmployee);
  if (newest.isEmpty()) return {};
  // Without a cutoff only the newest dated video is badged, rather than the whole catalogue.
  if (!cutoff) return newest.first().publishedAt ? QStringList{newest.first().id} : QStringList{};
  QStringList out;
  for (const auto& v : newest)
    if (v.publishedAt && *v.publishedAt > *cutoff) out.append(v.id);
  return out;
}

QCoro::Task<LearnData> LearnRepo::load() {
  // This copy of the shared flag lives in the coroutine, so it can still be read after the
  // repository is destroyed, when the alive_ member itself is gone.
  const std::shared_ptr<bool> alive = alive_;
  try {
    if (!client_) throw AppError::withCode(QStringLiteral("no_backend"));
    TableQuery config;
    config.table = QStringLiteral("app_config");
    config.columns = QStringLiteral("value");
    config.filters = {RowFilter::eq(QStringLiteral("key"), QStringLiteral("learn"))};
    config.limit = 1;
    auto configCall = client_->select(config);
    const QList<Payload> configRows = co_await configCall;
    // The repository may have been destroyed during the wait. The check has to follow each await
    // and come before the next use of client_ or db_, which are members.
    if (!*alive) co_return LearnData{};
    TableQuery playlists;
    playlists.table = QStringLiteral("yt_playlists");
    auto playlistCall = client_->select(playlists);
    const QList<Payload> playlistRows = co_await playlistCall;
    if (!*alive) co_return LearnData{};
    TableQuery videos;
    videos.table = QStringLiteral("yt_videos");
    auto videoCall = client_->select(videos);
    const QList<Payload> videoRows = co_await videoCall;
    if (!*alive) co_return LearnData{};
    TableQuery ctas;
    ctas.table = QStringLiteral("learn_ctas");
    auto ctaCall = client_->select(ctas);
    const QList<Payload> ctaRows = co_await ctaCall;
    if (!*alive) co_return LearnData{};
    LearnData d;
    // No row, or a value that is not an object, leaves the default configuration and does not fail
    // the load.
    if (!configRows.isEmpty())
      if (const Json* v = learnAt(configRows.first().json(), "value"); v && v->is_object()) d.config = LearnConfig::fromJson(*v);
    for (const auto& r : playlistRows) d.playlists.append(LearnPlaylist::fromJson(r.json()));
    for (const auto& r : videoRows) d.videos.append(LearnVideo::fromJson(r.json()));
    for (const auto& r : ctaRows) d.ctas.append(LearnCta::fromJson(r.json()));
    // Reached only after all four reads and every row have succeeded, so a partial or malformed
    // answer never replaces the stored copy.
    db_.setSetting(QString::fromLatin1(kCacheKey), QString::fromStdString(d.toJson().dump()));
    co_return d;
  } catch (const std::exception&) {
  }
  // The exception may have come out of an await that outlasted the repository, and cached() uses
  // db_, so the flag is checked again here.
  if (!*alive) co_return LearnData{};
  if (auto c = cached()) co_return *c;
  co_return LearnData{};
}

// Returns nullopt for a missing, malformed or mistyped copy alike; load then falls back to a
// default LearnData.
std::optional<LearnData> LearnRepo::cached() {
  try {
    const auto text = db_.getSetting(QString::fromLatin1(kCacheKey));
    if (!text) return std::nullopt;
    const Json j = Json::parse(text->toStdString());
    if (!j.is_object()) return std::nullopt;
    return LearnData::fromJson(j);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// videoId is taken by value so that the coroutine owns it while suspended. No alive_ check is
// needed, because no member is used after the await.
QCoro::Task<> LearnRepo::logPushEvent(QString videoId) {
  if (!client_) co_return;
  try {
    auto call = client_->rpc(QStringLiteral("learn_push_event"),
                             Payload().set("p_video_id", videoId).set("p_kind", "opened"));
    co_await call;
  } catch (const std::exception&) {
  }
}

namespace {
// Returns the ids in stored order with duplicates removed, so markWatched can append to the list
// and write it back. Missing, empty or unparsable text gives an empty list.
QStringList watchedList(UserPrefs& prefs) {
  QStringList out;
  const auto text = prefs.get(QStringLiteral("learn_watched"));
  if (!text || text->isEmpty()) return out;
  try {
    const Json j = Json::parse(text->toStdString());
    if (!j.is_array()) return out;
    for (const auto& e : j) {
      if (!e.is_string()) break;
      const QString id = QString::fromStdString(e.get<std::string>());
      if (!out.contains(id)) out.append(id);
    }
  } catch (const std::exception&) {
    return {};
  }
  return out;
}
}  // namespace

QSet<QString> watchedVideos(UserPrefs& prefs) {
  const QStringList l = watchedList(prefs);
  return QSet<QString>(l.begin(), l.end());
}

void markWatched(UserPrefs& prefs, const QString& videoId) {
  QStringList l = watchedList(prefs);
  // An id already in the list causes no write, so watching a video again does not touch the
  // synchronised preference.
  if (l.contains(videoId)) return;
  l.append(videoId);
  Json a = Json::array();
  for (const auto& id : l) a.push_back(id.toStdString());
  prefs.set(QStringLiteral("learn_watched"), QString::fromStdString(a.dump()));
}

void stampLearnOpened(UserPrefs& prefs) { prefs.set(QStringLiteral("learn_last_opened"), isoUtc(now())); }

// An unreadable stamp is treated like a missing one, which hasUnseenVideo takes as no visit yet.
std::optional<QDateTime> learnLastOpened(UserPrefs& prefs) {
  const auto text = prefs.get(QStringLiteral("learn_last_opened"));
  if (!text) return std::nullopt;
  const auto t = parseIsoLenient(*text);
  if (!t || !t->isValid()) return std::nullopt;
  return t;
}

}  // namespace qirvane
