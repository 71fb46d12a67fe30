#pragma once
// Content kept on the backend and the product's web site: the coming-soon list and
// the blog feed. Each is read fresh when it can be, copied into a device setting
// ("..._cache_v1") and, on any failure, taken from that copy, else from built-in
// values; no failure reaches the user.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/util/async.h"
#include "core/util/payload.h"

namespace qirvane {

class AppDb;
class BackendClient;

struct ComingSoonItem {
  QString key;
  QString title;
  QString sub;
  QString icon;
  QString status = QStringLiteral("planned");

  static ComingSoonItem fromJson(const Payload::Json& map);
  Payload::Json toJson() const;
  // The icon set's name for the item's icon; an unknown name gives "auto_awesome".
  QString iconName() const;
  friend bool operator==(const ComingSoonItem&, const ComingSoonItem&) = default;
};

struct ComingSoonData {
  bool enabled = true;
  bool suggestionsEnabled = true;
  QList<ComingSoonItem> items;

  static ComingSoonData fromJson(const Payload::Json& map, const QSet<QString>& hiddenKeys);
  static ComingSoonData builtIn();
  static ComingSoonData withoutKeys(const ComingSoonData& data, const QSet<QString>& keys);
  Payload::Json toJson() const;
};

inline constexpr const char* kComingSoonCacheKey = "coming_soon_cache_v1";
inline constexpr const char* kBlogCacheKey = "blog_posts_cache_v1";

// hiddenKeys: "referral" when the referral programme is offered here.
QCoro::Task<ComingSoonData> loadComingSoon(BackendClient* client, AppDb* db, QSet<QString> hiddenKeys);

struct BlogPost {
  QString category;
  QString date;
  QString titleEn;
  QString titleUr;
  QString urlEn;
  QString urlUr;

  // A post, or none when the element is dropped; throws on a value of the wrong type.
  static std::optional<BlogPost> fromJson(const Payload::Json& map);
  QString title(const QString& language) const;
  QString url(const QString& language) const;
  QString thumbUrl(const QString& language) const;
  QString categoryLabel() const;
  std::optional<int> classNo() const;
};

QList<BlogPost> articlePosts(const QList<BlogPost>& posts);
QList<BlogPost> tutorialPosts(const QList<BlogPost>& posts);

// One GET of a path on the product's web site: the body when the answer is 200.
class SiteFetcher {
 public:
  virtual ~SiteFetcher() = default;
  virtual QCoro::Task<std::optional<QByteArray>> get(QString path) = 0;
};

// The site fetch over HTTPS (6 s time limit); a site that is not https is refused.
class HttpSiteFetcher : public SiteFetcher {
 public:
  explicit HttpSiteFetcher(QUrl site = QUrl(QStringLiteral("https://qirvane.app"))) : site_(std::move(site)) {}
  // A fetch still under way ends here, with nothing: the manager would otherwise delete
  // its reply without an answer, and the fetch would wait for ever.
  ~HttpSiteFetcher() override;
  QCoro::Task<std::optional<QByteArray>> get(QString path) override;

 private:
  QCoro::Task<std::optional<QByteArray>> getOnce(QUrl url, CancelToken limit);
  QNetworkAccessManager nam_;
  QUrl site_;
};

class BlogRepo {
 public:
  static constexpr const char* kFeedPath = "/blog/posts.json";
  BlogRepo(AppDb& db, SiteFetcher* fetcher) : db_(db), fetcher_(fetcher) {}
  // The feed's posts, or none when the fetch failed or gave no posts.
  QCoro::Task<std::optional<QList<BlogPost>>> fetchFresh();
  QList<BlogPost> cached();
  QCoro::Task<QList<BlogPost>> load();
  // Newest first; throws on text that is not JSON or a post of the wrong form.
  static QList<BlogPost> parse(const QByteArray& text);

 private:
  AppDb& db_;
  SiteFetcher* fetcher_;
};

}  // namespace qirvane
