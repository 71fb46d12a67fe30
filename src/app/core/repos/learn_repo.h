#pragma once
// The learn section's content: remote configuration ("learn" row), playlists,
// videos and call-to-action cards from the backend, kept as one copy in the device
// setting "learn_content_cache_v1" for offline use, and the per-user watched list and
// last-opened stamp.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/util/payload.h"

namespace qirvane {

class AppDb;
class BackendClient;
class UserPrefs;

struct LearnConfig {
  static constexpr const char* kCoursePlaylist = "PL-qirvane-course";
  static constexpr const char* kTipsPlaylist = "PL-qirvane-tips";
  static constexpr const char* kShortsPlaylist = "PL-qirvane-shorts";
  bool enabled = true;
  QString coursePlaylist = QString::fromLatin1(kCoursePlaylist);
  QString tipsPlaylist = QString::fromLatin1(kTipsPlaylist);
  QString shortsPlaylist = QString::fromLatin1(kShortsPlaylist);
  bool pushEnabled = true;
  std::optional<QString> introVideoId;
  static LearnConfig fromJson(const Payload::Json& map);
  Payload::Json toJson() const;
};

struct LearnPlaylist {
  QString id;
  QString sectionKey;
  QString title;
  qint64 position = 0;
  static LearnPlaylist fromJson(const Payload::Json& map);
  Payload::Json toJson() const;
};

struct LearnVideo {
  QString id;
  QString playlistId;
  QString sectionKey;
  QString title;
  qint64 durationSeconds = 0;
  qint64 position = 0;
  std::optional<QDateTime> publishedAt;
  bool isShort = false;
  bool employeeVisible = false;
  static LearnVideo fromJson(const Payload::Json& map);
  Payload::Json toJson() const;
  QString youtubeUrl() const;
  QString thumbnailUrl() const;
  QString thumb16x9Url() const;
};

struct LearnCta {
  QString id;
  qint64 position = 0;
  QString audience = QStringLiteral("owner");
  std::optional<QString> hookEn, hookRu, hookHi, hookShortEn, hookShortRu, hookShortHi;
  QString targetKind = QStringLiteral("page");
  std::optional<QString> targetId;
  std::optional<QString> imageUrl;
  bool active = true;
  qint64 minPlaylistVideos = 0;
  static LearnCta fromJson(const Payload::Json& map);
  Payload::Json toJson() const;
};

struct LearnData {
  LearnConfig config;
  QList<LearnPlaylist> playlists;
  QList<LearnVideo> videos;
  QList<LearnCta> ctas;

  static LearnData fromJson(const Payload::Json& map);
  Payload::Json toJson() const;
  QList<LearnVideo> visibleVideos(bool isEmployee) const;
  QList<LearnVideo> sectionVideos(const QString& sectionKey, bool isEmployee) const;
  QList<LearnVideo> playlistVideos(const QString& playlistId, bool isEmployee) const;
  QList<LearnVideo> newestVisible(bool isEmployee) const;
  int videosInPlaylist(const QString& playlistId) const;
  // The learn door's dot: a visible video newer than the last visit.
  bool hasUnseenVideo(bool isEmployee, const std::optional<QDateTime>& lastOpened) const;
  // The ids badged new: since the cutoff, or the newest one when there is none.
  QStringList newVideoIds(bool isEmployee, const std::optional<QDateTime>& cutoff) const;
};

class LearnRepo {
 public:
  static constexpr const char* kCacheKey = "learn_content_cache_v1";
  LearnRepo(AppDb& db, BackendClient* client) : db_(db), client_(client) {}
  ~LearnRepo() { *alive_ = false; }
  LearnRepo(const LearnRepo&) = delete;
  LearnRepo& operator=(const LearnRepo&) = delete;
  // Never fails: the stored copy, else the built-in data, when the backend cannot.
  QCoro::Task<LearnData> load();
  std::optional<LearnData> cached();
  // The push-open report; failures are ignored.
  QCoro::Task<> logPushEvent(QString videoId);

 private:
  AppDb& db_;
  BackendClient* client_;
  // Cleared when the repository goes (its account closed): a load still waiting on
  // the backend then ends without touching the database.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Per-user learn preferences (synchronised).
QSet<QString> watchedVideos(UserPrefs& prefs);
void markWatched(UserPrefs& prefs, const QString& videoId);
void stampLearnOpened(UserPrefs& prefs);
std::optional<QDateTime> learnLastOpened(UserPrefs& prefs);

}  // namespace qirvane
