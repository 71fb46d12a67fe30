/*
 * Turns two remote JSON documents into typed lists and falls back in steps when a source fails.
 * loadComingSoon tries the backend, then the stored copy, then the built-in list, and applies the
 * hidden keys at each step because the copy is stored unfiltered. BlogRepo::load reads the stored
 * feed first and then asks fetchFresh, which replaces the copy only with a feed that gave at least
 * one post. However a request of HttpSiteFetcher ends, by an answer, the time limit or the
 * fetcher's own destruction, the waiting coroutine has to be resumed through ReplyEnd.
 */
#include "core/repos/remote_content.h"

#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <exception>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/util/errors.h"

namespace qirvane {

namespace {

using Json = Payload::Json;

// Reads one field leniently: a missing key, a null or a map that is no object gives `absent`, and
// a value that is not text comes back as its JSON text, so 5 reads as "5". An empty string counts
// as present and is not replaced by `absent`.
QString contentText(const Json& map, const char* key, const QString& absent = {}) {
  if (!map.is_object()) return absent;
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return absent;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// An entry under one of these keys is dropped by ComingSoonData::fromJson even while the server
// still lists it.
const QSet<QString>& existingFeatures() {
  static const QSet<QString> keys = {"investors", "staff", "loans", "blog", "net_worth", "zakat_calculator", "reminders"};
  return keys;
}

}  // namespace

// A field left out stays empty, and only status has a default. Whether the item is usable is
// decided by ComingSoonData::fromJson.
ComingSoonItem ComingSoonItem::fromJson(const Json& map) {
  ComingSoonItem i;
  i.key = contentText(map, "key");
  i.title = contentText(map, "title");
  i.sub = contentText(map, "sub");
  i.icon = contentText(map, "icon");
  i.status = contentText(map, "status", QStringLiteral("planned"));
  return i;
}

// The key names must stay those fromJson reads.
Json ComingSoonItem::toJson() const {
  return Json{{"key", key.toStdString()},
              {"title", title.toStdString()},
              {"sub", sub.toStdString()},
              {"icon", icon.toStdString()},
              {"status", status.toStdString()}};
}

QString ComingSoonItem::iconName() const {
  static const QSet<QString> known = {"local_shipping", "trending_up", "inventory",    "receipt_long", "card_giftcard",
                                      "menu_book",      "today",       "people",       "bar_chart",    "notifications",
                                      "handshake",      "badge",       "currency_exchange", "pie_chart", "calculate",
                                      "lock",           "cloud",       "star"};
  return known.contains(icon) ? icon : QStringLiteral("auto_awesome");
}

// `map` must be an object; both calls in loadComingSoon check that first.
ComingSoonData ComingSoonData::fromJson(const Json& map, const QSet<QString>& hiddenKeys) {
  ComingSoonData d;
  // Only a literal false switches a flag off. A missing key, a null, 0 or the text "false" leaves
  // it on.
  const auto flag = [&](const char* key) {
    const auto it = map.find(key);
    return !(it != map.end() && it->is_boolean() && !it->get<bool>());
  };
  d.enabled = flag("enabled");
  d.suggestionsEnabled = flag("suggestions_enabled");
  const auto items = map.find("items");
  if (items != map.end() && items->is_array()) {
    for (const auto& e : *items) {
      if (!e.is_object()) continue;
      const ComingSoonItem item = ComingSoonItem::fromJson(e);
      // An item without a title is dropped, as is one whose key is already a feature or is hidden
      // for this caller.
      if (item.title.isEmpty() || existingFeatures().contains(item.key) || hiddenKeys.contains(item.key)) continue;
      d.items.append(item);
    }
  }
  return d;
}

ComingSoonData ComingSoonData::builtIn() {
  ComingSoonData d;
  d.items = {
      {"loans", "Loans given & taken",
       "Cash you lent and cash you borrowed — no interest, and a dead loan can be written off.", "currency_exchange"},
      {"insights_more", "More business insights", "Top products, top customers & recovery, sales trend.", "bar_chart"},
      {"staff", "Staff & salary", "Salary, advances, attendance — every worker's own khata.", "badge"},
      {"referral", "Referral program with rewards", "Invite other shopkeepers to Qirvane and earn rewards.",
       "card_giftcard"},
  };
  return d;
}

ComingSoonData ComingSoonData::withoutKeys(const ComingSoonData& data, const QSet<QString>& keys) {
  if (keys.isEmpty()) return data;
  ComingSoonData d = data;
  d.items.removeIf([&](const ComingSoonItem& i) { return keys.contains(i.key); });
  return d;
}

Json ComingSoonData::toJson() const {
  Json list = Json::array();
  for (const auto& i : items) list.push_back(i.toJson());
  return Json{{"enabled", enabled}, {"suggestions_enabled", suggestionsEnabled}, {"items", list}};
}

// `client` may be null, which goes straight to the stored copy, but `db` is used unchecked and
// must be given. hiddenKeys is taken by value because it is read after the await, when a caller's
// own set could be gone.
QCoro::Task<ComingSoonData> loadComingSoon(BackendClient* client, AppDb* db, QSet<QString> hiddenKeys) {
  try {
    if (client) {
      TableQuery q;
      q.table = QStringLiteral("app_config");
      q.columns = QStringLiteral("value");
      q.filters = {RowFilter::eq(QStringLiteral("key"), QStringLiteral("coming_soon"))};
      q.limit = 1;
      auto call = client->select(q, CallOptions::limit(std::chrono::milliseconds(6000)));
      const QList<Payload> rows = co_await call;
      if (!rows.isEmpty()) {
        const auto it = rows.first().json().find("value");
        if (it != rows.first().json().end() && it->is_object()) {
          // The value is stored as received, before filtering, so a later call with other hidden
          // keys still filters the full list.
          db->setSetting(QString::fromLatin1(kComingSoonCacheKey), QString::fromStdString(it->dump()));
          co_return ComingSoonData::fromJson(*it, hiddenKeys);
        }
      }
    }
  } catch (const std::exception&) {
    // falls back to the copy
  }
  // A separate try, so that a failed fetch still reaches the copy and an unreadable copy still
  // reaches the built-in list.
  try {
    const auto cached = db->getSetting(QString::fromLatin1(kComingSoonCacheKey));
    if (cached && !cached->isEmpty()) {
      const Json j = Json::parse(cached->toStdString());
      if (j.is_object()) co_return ComingSoonData::fromJson(j, hiddenKeys);
    }
  } catch (const std::exception&) {
  }
  co_return ComingSoonData::withoutKeys(ComingSoonData::builtIn(), hiddenKeys);
}

// ---- blog ----

std::optional<BlogPost> BlogPost::fromJson(const Json& map) {
  // Absent and null both give none; a present value that is not text throws, with the key named in
  // the error.
  const auto str = [&](const Json& obj, const char* key) -> std::optional<QString> {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw AppError::withCode(QStringLiteral("bad_feed"), QString::fromLatin1(key));
    return QString::fromStdString(it->get<std::string>());
  };
  // Every present text is checked before a post is dropped: a value of the wrong type
  // anywhere makes the feed unreadable, even in a post that would be dropped.
  const auto slug = str(map, "slug");
  // Called for its type check alone; the value is not kept.
  str(map, "type");
  const auto category = str(map, "category");
  const auto date = str(map, "date");
  const auto titles = map.find("titles");
  const auto urls = map.find("urls");
  // Unlike a wrong text, a `titles` or `urls` that is no object does not throw; it only gets the
  // post dropped below.
  const bool titlesOk = titles != map.end() && titles->is_object();
  const bool urlsOk = urls != map.end() && urls->is_object();
  const auto titleEn = titlesOk ? str(*titles, "en") : std::nullopt;
  const auto titleUr = titlesOk ? str(*titles, "ur") : std::nullopt;
  const auto urlEn = urlsOk ? str(*urls, "en") : std::nullopt;
  const auto urlUr = urlsOk ? str(*urls, "ur") : std::nullopt;
  // The slug is required but not stored. An object of titles is enough even when it holds none, so
  // titleEn may end up empty.
  if (!slug || slug->isEmpty() || !titlesOk || !urlEn || urlEn->isEmpty()) return std::nullopt;
  BlogPost p;
  p.category = category.value_or(QString());
  p.date = date.value_or(QString());
  p.titleEn = titleEn.value_or(QString());
  // Without a text of its own the second language takes the English one, here and for the url.
  p.titleUr = titleUr.value_or(p.titleEn);
  p.urlEn = *urlEn;
  p.urlUr = urlUr.value_or(p.urlEn);
  return p;
}

// Every language other than "en" gets titleUr, with the English title standing in when that is
// empty.
QString BlogPost::title(const QString& language) const {
  return language != QLatin1String("en") && !titleUr.isEmpty() ? titleUr : titleEn;
}
QString BlogPost::url(const QString& language) const { return language == QLatin1String("en") ? urlEn : urlUr; }
// The image name is appended as it is, so urlEn has to end in a slash. Both languages' images lie
// under the English address.
QString BlogPost::thumbUrl(const QString& language) const {
  return urlEn + (language == QLatin1String("en") ? QStringLiteral("og.png") : QStringLiteral("og-ur.png"));
}
QString BlogPost::categoryLabel() const {
  if (category.isEmpty()) return {};
  return category.left(1).toUpper() + category.mid(1);
}
// The number at the start of the title, in any letter case: "Class 12: Stock" gives 12 and "My
// class 3" gives none. Digits too large for an int also give none.
std::optional<int> BlogPost::classNo() const {
  static const QRegularExpression re(QStringLiteral("^\\s*class\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(titleEn.isEmpty() ? titleUr : titleEn);
  if (!m.hasMatch()) return std::nullopt;
  bool ok = false;
  const int n = m.captured(1).toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

// Everything that is not a tutorial, posts without a category included, in the order given.
QList<BlogPost> articlePosts(const QList<BlogPost>& posts) {
  QList<BlogPost> out;
  for (const auto& p : posts)
    if (p.category != QLatin1String("tutorials")) out.append(p);
  return out;
}

QList<BlogPost> tutorialPosts(const QList<BlogPost>& posts) {
  QList<BlogPost> out;
  for (const auto& p : posts)
    if (p.category == QLatin1String("tutorials")) out.append(p);
  // Numbered classes come first in rising order, then the unnumbered ones from oldest to newest,
  // the reverse of parse(). Titles "Class 10", "Intro" and "Class 2" come out as Class 2, Class
  // 10, Intro.
  std::stable_sort(out.begin(), out.end(), [](const BlogPost& a, const BlogPost& b) {
    const auto x = a.classNo();
    const auto y = b.classNo();
    if (x && y) return *x < *y;
    if (x || y) return bool(x);
    return a.date < b.date;
  });
  return out;
}

namespace {

// Waits for a reply's end, or for the reply to go with its manager. Both resume the fetch at
// once on this thread: a queued resumption tied to the reply would be dropped with it, and
// the fetch (and everything awaiting it) would wait for ever.
struct ReplyEnd {
  QNetworkReply* reply;
  bool gone = false;
  QMetaObject::Connection finished_;
  QMetaObject::Connection destroyed_;

  // A reply that has already finished sends no further signal, so waiting for one would never end.
  bool await_ready() const noexcept { return reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    finished_ = QObject::connect(reply, &QNetworkReply::finished, [this, waiting] { resume(waiting, false); });
    destroyed_ = QObject::connect(reply, &QObject::destroyed, [this, waiting] { resume(waiting, true); });
  }
  void await_resume() const noexcept {}

  // Both connections go before the resumption, so the coroutine cannot be resumed twice. Nothing
  // may touch this object after waiting.resume(): the coroutine may have run to its end and
  // destroyed it.
  void resume(std::coroutine_handle<> waiting, bool replyGone) {
    QObject::disconnect(finished_);
    QObject::disconnect(destroyed_);
    gone = replyGone;
    waiting.resume();
  }
};

}  // namespace

// Runs while nam_ is still alive, since members are destroyed after this body. abort() emits
// finished, which resumes getOnce at once.
HttpSiteFetcher::~HttpSiteFetcher() {
  for (QNetworkReply* reply : nam_.findChildren<QNetworkReply*>())
    if (reply->isRunning()) reply->abort();
}

QCoro::Task<std::optional<QByteArray>> HttpSiteFetcher::get(QString path) {
  if (site_.scheme() != QLatin1String("https")) co_return std::nullopt;
  QUrl url = site_;
  url.setPath(path);
  // `work` stays in this coroutine's frame until the await is over, which keeps its captured url
  // alive as long as the request.
  std::function<QCoro::Task<std::optional<QByteArray>>(CancelToken)> work = [this, url](CancelToken limit) {
    return getOnce(url, limit);
  };
  try {
    auto task = withTimeLimit<std::optional<QByteArray>>(std::chrono::milliseconds(6000), work);
    std::optional<QByteArray> body = co_await task;
    co_return body;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QByteArray>> HttpSiteFetcher::getOnce(QUrl url, CancelToken limit) {
  QNetworkRequest req(url);
  // deleteLater and not delete, because the coroutine resumes inside the reply's own finished
  // signal and may drop the reply there.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam_.get(req), [](QNetworkReply* r) { r->deleteLater(); });
  QPointer<QNetworkReply> guard(reply.get());
  // The guard turns null once the reply is deleted, so a late cancellation does nothing. An abort
  // ends the wait through finished.
  limit.onCancel(reply.get(), [guard] {
    if (guard) guard->abort();
  });
  ReplyEnd end{reply.get()};
  co_await end;
  if (end.gone) {
    (void)reply.release();  // its manager deleted it
    co_return std::nullopt;
  }
  if (limit.isCancelled()) co_return std::nullopt;
  // A request that got no HTTP answer has no status, which reads as 0 and ends here too.
  if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) co_return std::nullopt;
  co_return reply->readAll();
}

QList<BlogPost> BlogRepo::parse(const QByteArray& text) {
  const Json j = Json::parse(text.constData(), text.constData() + text.size());
  QList<BlogPost> out;
  if (!j.is_array()) return out;
  for (const auto& e : j) {
    if (!e.is_object()) continue;
    if (auto p = BlogPost::fromJson(e)) out.append(*p);
  }
  // Dates are compared as text, which is newest first only for forms such as "2024-05-02" that
  // sort by time. Equal dates keep the feed's order, and posts without a date come last.
  std::stable_sort(out.begin(), out.end(), [](const BlogPost& a, const BlogPost& b) { return a.date > b.date; });
  return out;
}

QCoro::Task<std::optional<QList<BlogPost>>> BlogRepo::fetchFresh() {
  if (!fetcher_) co_return std::nullopt;
  try {
    auto request = fetcher_->get(QString::fromLatin1(kFeedPath));
    const std::optional<QByteArray> body = co_await request;
    if (!body) co_return std::nullopt;
    const QList<BlogPost> posts = parse(*body);
    // An empty result counts as a failure, so it cannot overwrite a good copy.
    if (posts.isEmpty()) co_return std::nullopt;
    // The raw body is stored after it has parsed, so cached() reads it back through the same
    // parse().
    db_.setSetting(QString::fromLatin1(kBlogCacheKey), QString::fromUtf8(*body));
    co_return posts;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QList<BlogPost> BlogRepo::cached() {
  try {
    const auto text = db_.getSetting(QString::fromLatin1(kBlogCacheKey));
    if (!text) return {};
    return parse(text->toUtf8());
  } catch (const std::exception&) {
    return {};
  }
}

QCoro::Task<QList<BlogPost>> BlogRepo::load() {
  // Read before the fetch: a fetch ended by its fetcher going resumes while the account
  // closes, when the device copy may no longer be there to read.
  QList<BlogPost> kept = cached();
  auto fresh = fetchFresh();
  const auto posts = co_await fresh;
  if (posts) co_return *posts;
  co_return kept;
}

}  // namespace qirvane
