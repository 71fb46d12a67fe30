/*
 * Supplies the learn section's shared values and keeps the blog's posts up to date. Content flows
 * from the repository through learnDataProvider into the providers for the switch, the new ids and
 * the unseen dot, which treat loading or missing content as a normal state. Two moments are kept
 * apart: the stored last visit drives the dot, and the cutoff set by noteLearnVisit() drives what
 * the hub marks as new. BlogPostsNotifier starts with its cached list and guards its coroutines
 * with a shared alive flag.
 */
#include "features/common/home/learn_providers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/async_provider.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"
#include "core/util/async.h"
#include "core/util/time_util.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace qirvane {

namespace {

// The repository is a plain pointer and must outlive the load. The result is moved into one
// shared, constant object, so readers share it without being able to change it.
QCoro::Task<LearnDataPtr> loadLearnData(LearnRepo* repo) {
  LearnData d = co_await repo->load();
  co_return std::make_shared<const LearnData>(std::move(d));
}

// Missing text and text that is not a JSON array both give an empty set. From ["a", "b", 3, "c"]
// it keeps a and b.
QSet<QString> decodeWatched(const std::optional<QString>& text) {
  QSet<QString> ids;
  if (!text) return ids;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  for (const QJsonValue& v : doc.array()) {
    if (!v.isString()) break;  // items after a non-text one are not trusted
    ids.insert(v.toString());
  }
  return ids;
}

}  // namespace

const Provider<LearnRepo> learnRepoProvider{QStringLiteral("learnRepoProvider"), [](Ref& ref) {
  return std::make_shared<LearnRepo>(ref.watch(dbProvider), backendClient());
}};

const Provider<AsyncCell<LearnDataPtr>> learnDataProvider{QStringLiteral("learnDataProvider"), [](Ref& ref) {
  return futureCell(ref, loadLearnData(&ref.watch(learnRepoProvider)));
}};

const Provider<bool> learnEnabledProvider{QStringLiteral("learnEnabledProvider"), [](Ref& ref) {
  const AsyncValue<LearnDataPtr>& v = ref.watch(learnDataProvider).value();
  // The negation makes the doubtful cases count as on: while loading, or without a value, the
  // result is true.
  return std::make_shared<bool>(!(v.hasValue() && v.value() && !v.value()->config.enabled));
}};

const Provider<bool> learnIsEmployeeProvider{QStringLiteral("learnIsEmployeeProvider"), [](Ref& ref) {
  return std::make_shared<bool>(ref.watch(appModeProvider).value() == appmode::kEmployee);
}};

const Provider<AsyncCell<QSet<QString>>> watchedVideosProvider{
    QStringLiteral("watchedVideosProvider"),
    [](Ref& ref) {
      return watchCell(ref, ref.watch(userPrefsProvider).watch(QStringLiteral("learn_watched")), decodeWatched);
    },
    true};

const Provider<LearnNewCutoffNotifier> learnNewCutoffProvider{
    QStringLiteral("learnNewCutoffProvider"), [](Ref&) { return std::make_shared<LearnNewCutoffNotifier>(); }};

const Provider<QSet<QString>> learnNewVideoIdsProvider{QStringLiteral("learnNewVideoIdsProvider"), [](Ref& ref) {
  const AsyncValue<LearnDataPtr>& v = ref.watch(learnDataProvider).value();
  // Uses the cutoff, not the stored visit: opening the hub overwrites the stored visit with the
  // present, and the new marks would vanish at that moment.
  const std::optional<QDateTime> cutoff = ref.watch(learnNewCutoffProvider).value();
  const bool staff = ref.watch(learnIsEmployeeProvider);
  QSet<QString> ids;
  if (v.hasValue() && v.value() && v.value()->config.enabled)
    for (const QString& id : v.value()->newVideoIds(staff, cutoff)) ids.insert(id);
  return std::make_shared<QSet<QString>>(std::move(ids));
}};

const Provider<AsyncCell<std::optional<QDateTime>>> learnLastOpenedProvider{
    QStringLiteral("learnLastOpenedProvider"),
    [](Ref& ref) {
      return watchCell(ref, ref.watch(userPrefsProvider).watch(QStringLiteral("learn_last_opened")),
                       [](const std::optional<QString>& text) -> std::optional<QDateTime> {
                         if (!text) return std::nullopt;
                         const auto t = parseIsoLenient(*text);
                         // Text that cannot be read as a date counts as no visit, the same as no
                         // stored text.
                         return t && t->isValid() ? t : std::nullopt;
                       });
    },
    true};

const Provider<bool> hasUnseenLearnVideoProvider{
    QStringLiteral("hasUnseenLearnVideoProvider"),
    [](Ref& ref) {
      const AsyncValue<LearnDataPtr>& v = ref.watch(learnDataProvider).value();
      const AsyncValue<std::optional<QDateTime>>& last = ref.watch(learnLastOpenedProvider).value();
      const bool staff = ref.watch(learnIsEmployeeProvider);
      // A visit not read yet counts as none.
      const std::optional<QDateTime> visit = last.hasValue() ? last.value() : std::nullopt;
      return std::make_shared<bool>(v.hasValue() && v.value() && v.value()->hasUnseenVideo(staff, visit));
    },
    true};

BlogPostsNotifier::BlogPostsNotifier(AppDb& db, std::unique_ptr<SiteFetcher> fetcher)
    : fetcher_(std::move(fetcher)), repo_(std::make_unique<BlogRepo>(db, fetcher_.get())) {
  const QList<BlogPost> cached = repo_->cached();
  // An empty cache leaves posts_ null, and start() takes that as the sign to do a full load.
  if (!cached.isEmpty()) posts_ = std::make_shared<const QList<BlogPost>>(cached);
  if (fetcher_) spawn(start(), this, QStringLiteral("blog posts"));
}

BlogPostsNotifier::BlogPostsNotifier(QList<BlogPost> posts)
    : posts_(std::make_shared<const QList<BlogPost>>(std::move(posts))) {}

// The flag is cleared before the fetcher goes, because ending a fetch may resume a coroutine,
// which must then see that it may not touch the members.
BlogPostsNotifier::~BlogPostsNotifier() {
  *alive_ = false;
  // A fetch under way ends now, while the repository it returns through is still here.
  fetcher_.reset();
}

void BlogPostsNotifier::setPosts(QList<BlogPost> posts) {
  // Puts a new list in place instead of editing the old one, so whoever still holds the earlier
  // pointer keeps an unchanged list.
  posts_ = std::make_shared<const QList<BlogPost>>(std::move(posts));
  emit changed();
}

QCoro::Task<> BlogPostsNotifier::start() {
  // The coroutine holds its own share of the flag and can read it after the notifier is gone.
  std::shared_ptr<bool> alive = alive_;
  if (!posts_) {
    QList<BlogPost> loaded = co_await repo_->load();
    if (!*alive) co_return;
    setPosts(std::move(loaded));
    co_return;
  }
  co_await refresh();
}

QCoro::Task<> BlogPostsNotifier::refresh() {
  // Notifiers built from fixed posts have no repository, so a refresh leaves them alone.
  if (!repo_) co_return;
  std::shared_ptr<bool> alive = alive_;
  std::optional<QList<BlogPost>> fresh = co_await repo_->fetchFresh();
  // No result keeps the current posts, while a result that is an empty list does replace them.
  if (*alive && fresh) setPosts(std::move(*fresh));
}

const Provider<BlogPostsNotifier> blogPostsProvider{QStringLiteral("blogPostsProvider"), [](Ref& ref) {
  return std::make_shared<BlogPostsNotifier>(ref.watch(dbProvider), std::make_unique<HttpSiteFetcher>());
}};

void noteLearnVisit(ProviderContainer& container) {
  UserPrefs& prefs = container.read(userPrefsProvider);
  // Must come before the stamp. With Monday stored and a visit on Wednesday, the cutoff becomes
  // Monday and Wednesday is stored; the other way round the cutoff would be Wednesday and
  // Tuesday's video would not count as new.
  container.read(learnNewCutoffProvider).set(learnLastOpened(prefs));
  stampLearnOpened(prefs);
}

QCoro::Task<> refreshLearn(QPointer<ProviderContainer> container) {
  if (!container) co_return;
  // Invalidated before the read below, so that the read gets the new load and not the finished
  // one.
  container->invalidate(learnDataProvider.ref());
  // Started before the wait on the content and awaited after it, so both loads run side by side.
  // The container is not used after the first suspension.
  auto blog = container->read(blogPostsProvider).refresh();
  QPointer<AsyncCell<LearnDataPtr>> cell = &container->read(learnDataProvider);
  // Polled: an awaited signal with a time limit stays connected after its limit passes
  // and, when the signal comes later, runs on an awaiter that is gone.
  while (cell && cell->value().isLoading()) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(50));
    co_await pause;
  }
  co_await blog;
}

}  // namespace qirvane
