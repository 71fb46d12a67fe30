#pragma once
// The learn section's shared values: the content (loaded once per account and kept),
// the on/off switch the sidebar follows, who is looking, the watched and new videos,
// and the blog's articles.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/repos/learn_repo.h"
#include "core/repos/remote_content.h"

namespace qirvane {

using LearnDataPtr = std::shared_ptr<const LearnData>;
using BlogPostsPtr = std::shared_ptr<const QList<BlogPost>>;

extern const Provider<LearnRepo> learnRepoProvider;
// Never an error: the repository falls back to its copy, then to built-in data.
extern const Provider<AsyncCell<LearnDataPtr>> learnDataProvider;
// False only when loaded content switches learning off.
extern const Provider<bool> learnEnabledProvider;
// True in employee mode: only videos marked for staff show.
extern const Provider<bool> learnIsEmployeeProvider;
extern const Provider<AsyncCell<QSet<QString>>> watchedVideosProvider;

// The moment after which videos count as new on the hub; set on every visit.
class LearnNewCutoffNotifier : public ValueNotifier<std::optional<QDateTime>> {
 public:
  using ValueNotifier::ValueNotifier;
};
extern const Provider<LearnNewCutoffNotifier> learnNewCutoffProvider;
extern const Provider<QSet<QString>> learnNewVideoIdsProvider;
// The stored last visit of the learn section ("learn_last_opened"), followed.
extern const Provider<AsyncCell<std::optional<QDateTime>>> learnLastOpenedProvider;
// The learn doors' dot: a visible dated video newer than the stored last visit.
extern const Provider<bool> hasUnseenLearnVideoProvider;

// The blog's posts: the stored copy at once, then the fresh list when it arrives.
// Loading or failed reads as no posts.
class BlogPostsNotifier : public NotifierBase {
 public:
  // Starts reading at once; fetcher none: the stored copy only.
  BlogPostsNotifier(AppDb& db, std::unique_ptr<SiteFetcher> fetcher);
  // Fixed posts (tests and previews).
  explicit BlogPostsNotifier(QList<BlogPost> posts);
  ~BlogPostsNotifier() override;
  const BlogPostsPtr& posts() const { return posts_; }
  QList<BlogPost> list() const { return posts_ ? *posts_ : QList<BlogPost>{}; }
  void setPosts(QList<BlogPost> posts);
  // A fresh fetch; a failure keeps what is shown.
  QCoro::Task<> refresh();

 private:
  QCoro::Task<> start();
  std::unique_ptr<SiteFetcher> fetcher_;
  std::unique_ptr<BlogRepo> repo_;
  BlogPostsPtr posts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
extern const Provider<BlogPostsNotifier> blogPostsProvider;

// The hub's visit: the previous visit becomes the cutoff, now is stored.
void noteLearnVisit(ProviderContainer& container);
// Reloads the content and the posts; completes when both are done.
QCoro::Task<> refreshLearn(QPointer<ProviderContainer> container);

}  // namespace qirvane
