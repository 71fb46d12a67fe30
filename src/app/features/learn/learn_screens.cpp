/*
 * Draws a hub of videos and articles and the list pages behind it. The shared base listens to the
 * providers, and on each change follow copies their state into content_ and schedules a render.
 * render then builds a fresh body and calls the subclass for the title and the contents, so
 * subclasses read content_ rather than the providers. Since the body is thrown away each time,
 * whatever must last, such as a chosen category or a running refresh, lives in the page object.
 * Taps move on by pushing a route location.
 */
#include "features/learn/learn_screens.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

void go(const QString& location) { AppRouter::instance().pushLocation(location); }

QLabel* mutedLine(const QString& text, QWidget* parent, bool centred = true) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  if (centred) l->setAlignment(Qt::AlignCenter);
  setMutedText(l);
  return l;
}

// A row of cards that scrolls sideways.
QScrollArea* sidewaysRow(const QList<QWidget*>& cards, int height, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setWidgetResizable(false);
  area->viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  auto* l = new QHBoxLayout(strip);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  // Cards may arrive without a parent; adding them to this layout makes the strip their owner.
  for (QWidget* c : cards) l->addWidget(c, 0, Qt::AlignTop);
  // The area does not resize its widget, so the strip must take its full width here, after the
  // cards are in. A strip wider than the area is what makes it scroll.
  strip->adjustSize();
  strip->setFixedHeight(height);
  area->setWidget(strip);
  // A strip of 200 gets an area of 214: a horizontal scroll bar takes its height from the area,
  // not from the strip.
  area->setFixedHeight(height + 14);
  return area;
}

// Finds the playlist that a section's "see all" link opens. The id set in the configuration wins;
// with none, the first video of that section lends its playlist. Without either the result is
// empty and the caller makes no link.
std::optional<QString> playlistFor(const LearnData& data, const QString& key) {
  QString id;
  if (key == u"course") id = data.config.coursePlaylist;
  else if (key == u"tips") id = data.config.tipsPlaylist;
  else if (key == u"shorts") id = data.config.shortsPlaylist;
  if (!id.isEmpty()) return id;
  for (const LearnVideo& v : data.videos)
    if (v.sectionKey == key) return v.playlistId;
  return std::nullopt;
}

}  // namespace

// ---- page base ----

LearnPage::LearnPage(ProviderContainer& container, const QString& name, QWidget* parent)
    : Screen(parent), container_(&container) {
  // The constructor must not render directly: pageTitle and fill belong to subclasses that are not
  // constructed yet at this point. It ends in follow, which only takes the snapshot and schedules.
  setObjectName(name);
  page_ = buildExpensePage(this, QStringLiteral("learn"));
  container.listen(stringsProvider, this, [this](AppStrings&) { follow(); });
  container.listen(learnDataProvider, this, [this](AsyncCell<LearnDataPtr>&) { follow(); });
  container.listen(learnIsEmployeeProvider, this, [this](bool&) { follow(); });
  container.listen(watchedVideosProvider, this, [this](AsyncCell<QSet<QString>>&) { follow(); });
  container.listen(learnNewVideoIdsProvider, this, [this](QSet<QString>&) { follow(); });
  container.listen(blogPostsProvider, this, [this](BlogPostsNotifier&) { follow(); });
  follow();
}

void LearnPage::follow() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const AsyncValue<LearnDataPtr>& v = c.read(learnDataProvider).value();
  // Only a first load counts as loading. During a reload the old value is still there, so the page
  // stays up instead of giving way to the spinner.
  content_.loading = v.isLoading() && !v.hasValue();
  // A load that finished with a null pointer counts as failed too, so code that reads
  // content_.data must still check it.
  content_.failed = v.hasError() || (v.hasValue() && !v.value());
  content_.data = v.hasValue() ? v.value() : nullptr;
  content_.posts = c.read(blogPostsProvider).list();
  content_.staff = c.read(learnIsEmployeeProvider);
  // Until the watched set has loaded, it is taken as empty and no video counts as watched.
  content_.flags.watched = c.read(watchedVideosProvider).value().valueOr({});
  content_.flags.fresh = c.read(learnNewVideoIdsProvider);
  content_.language = appLanguageName(c.read(languageProvider).value());
  scheduleRender();
}

QString LearnPage::titleText() const { return page_.bar->title(); }

QWidget* LearnPage::emptyView(const Strings& s, QWidget* parent) const {
  auto* l = mutedLine(s[Txt::videosComingSoon], parent);
  l->setObjectName(QStringLiteral("learnEmpty"));
  l->setContentsMargins(16, 48, 16, 16);
  return l;
}

// Loading is settled here, so fill in the subclasses runs only once loading is over, though data
// may still be null after a failure.
void LearnPage::render() {
  if (!container_) return;
  paintCanvas(this);
  page_.bar->retheme();
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->setTitle(pageTitle(s));
  page_.message->hide();
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("learnBody"));
  body->setMaximumWidth(1100);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 12, 16, 28);
  column->setSpacing(12);
  if (content_.loading) {
    auto* spin = new TurningRing(body, 32);
    spin->setObjectName(QStringLiteral("learnLoading"));
    spin->setColor(sky().brand);
    column->addSpacing(48);
    column->addWidget(spin, 0, Qt::AlignHCenter);
  } else {
    fill(column, s);
  }
  column->addStretch(1);
  // The scroll area deletes the body it held before, so pointers to widgets inside a body must not
  // be kept across renders; body_ is set again right after.
  page_.scroll->setWidget(centredBody(page_.scroll, body));
  body_ = body;
}

// ---- hub ----

LearnScreen::LearnScreen(ProviderContainer& container, std::optional<QString> videoId, QWidget* parent)
    : LearnPage(container, QStringLiteral("LearnScreen"), parent), videoId_(std::move(videoId)) {
  // Key events reach a widget only when it can take focus, so F5 depends on this policy.
  setFocusPolicy(Qt::StrongFocus);
  // The desktop's stand-in for pulling the list down.
  refreshButton_ = bar()->addAction(QStringLiteral("learnRefresh"), QStringLiteral("round/refresh"),
                                    (*container.read(stringsProvider))[Txt::refresh]);
  connect(refreshButton_, &QToolButton::clicked, this, [this] { refresh(); });
  // After the first frame: the previous visit sets what counts as new, and this visit is stored.
  // A store that refuses the stamp (a full disk) leaves the page as it is: the next visit
  // then counts from the one before.
  QTimer::singleShot(0, this, [this] {
    // The timer has this page as its context and does not fire once the page is destroyed, but the
    // container may still have gone in the meantime.
    if (!container_) return;
    try {
      noteLearnVisit(*container_);
    } catch (const std::exception& e) {
      qWarning("learn: the visit could not be stored: %s", e.what());
    }
  });
}

QString LearnScreen::pageTitle(const Strings& s) const { return s[Txt::learnQirvane]; }

void LearnScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) refresh();
  else LearnPage::keyPressEvent(e);
}

void LearnScreen::showRefreshing(bool on) {
  refreshButton_->setEnabled(!on);
  // fill calls this again on each render, so it must bear repeated calls. The icon is saved only
  // while the button still has one; a second call with on set would otherwise store the blank icon
  // and lose the real one.
  if (on && !refreshButton_->icon().isNull()) {
    refreshIcon_ = refreshButton_->icon();
    refreshButton_->setIcon(QIcon());
  } else if (!on && !refreshIcon_.isNull()) {
    refreshButton_->setIcon(refreshIcon_);
  }
  showButtonRing(refreshButton_, on, sky().brand);
}

void LearnScreen::refresh() {
  // The button and F5 both come here, and the flag turns a second request away while one is
  // running.
  if (refreshing_ || !container_) return;
  refreshing_ = true;
  showRefreshing(true);
  QPointer<LearnScreen> self(this);
  // The pointers go in as parameters because a capture would not outlive this temporary lambda
  // once the coroutine suspends. The page may close during the wait, so it is tested before the
  // flag and the button are touched.
  spawn([](QPointer<LearnScreen> me, QPointer<ProviderContainer> c) -> QCoro::Task<> {
    // Offline or failed, the page keeps what it shows and the ring stops.
    try {
      co_await refreshLearn(c);
    } catch (const std::exception& e) {
      qWarning("learn: reload failed: %s", e.what());
    }
    if (!me) co_return;
    me->refreshing_ = false;
    me->showRefreshing(false);
  }(self, container_), this);
}

void LearnScreen::fill(QVBoxLayout* column, const Strings& s) {
  refreshButton_->setToolTip(s[Txt::refresh]);
  refreshButton_->setAccessibleName(s[Txt::refresh]);
  // A render can come in the middle of a reload, so the ring is set again from the flag rather
  // than left to the refresh call alone.
  showRefreshing(refreshing_);
  QWidget* body = column->parentWidget();
  const Content& c = content_;
  const bool staff = c.staff;
  const QList<LearnVideo> visible = c.data ? c.data->visibleVideos(staff) : QList<LearnVideo>{};
  // The order matters: the null test has to come before the configuration is read. A failure,
  // missing data, a disabled section or no visible video all end in the empty state, which leaves
  // out the article rows as well.
  if (c.failed || !c.data || !c.data->config.enabled || visible.isEmpty()) {
    // The hub's own empty state: a large video screen over the shared line.
    auto* mark = new QLabel(body);
    mark->setObjectName(QStringLiteral("learnEmptyMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setContentsMargins(16, 48, 16, 0);
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/tv"), 72, sky().muted, devicePixelRatioF()));
    column->addWidget(mark);
    QWidget* empty = emptyView(s, body);
    // The mark above already brings the 48 of top space, so the line's own top margin drops from
    // 48 to 12.
    empty->setContentsMargins(16, 12, 16, 16);
    column->addWidget(empty);
    column->addWidget(learnFollowRow(s[Txt::followQirvane], body));
    return;
  }
  const LearnData& data = *c.data;
  // Pinned video from a tapped notice.
  if (videoId_) {
    // The search runs over the visible videos only, so an id that this user may not see, or that
    // no longer exists, simply shows no box.
    for (const LearnVideo& v : visible)
      if (v.id == *videoId_) {
        // A framed box tinted with the accent: a "new" mark and "New video", then the video.
        const SkyTokens& t = sky();
        auto* box = new QWidget(body);
        box->setObjectName(QStringLiteral("learnPinned"));
        box->setAttribute(Qt::WA_StyledBackground);
        // Turns a colour and a fraction into style sheet text with alpha from 0 to 255: 0.08 gives
        // 20 and 0.35 gives 89, as the product is cut to a whole number.
        const auto rgba = [](QColor c, qreal alpha) {
          return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(int(alpha * 255));
        };
        // The selector names this one box, so the border and background do not spread to the
        // labels and the card inside it.
        box->setStyleSheet(QStringLiteral("#learnPinned { background: %1; border: 1px solid %2; border-radius: 14px; }")
                               .arg(rgba(t.accent, 0.08), rgba(t.accent, 0.35)));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(12, 10, 12, 12);
        bl->setSpacing(8);
        auto* headRow = new QHBoxLayout;
        headRow->setSpacing(6);
        auto* mark = new QLabel(box);
        mark->setObjectName(QStringLiteral("learnPinnedMark"));
        mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/auto_awesome"), 18, t.accent, devicePixelRatioF()));
        headRow->addWidget(mark);
        auto* head = new QLabel(s[Txt::newVideo], box);
        head->setObjectName(QStringLiteral("learnPinnedTitle"));
        head->setFont(walletFont(15, 800));
        headRow->addWidget(head, 1);
        bl->addLayout(headRow);
        // The card follows the page width within 240 to 560: a page 500 wide gives 436, one 1000
        // wide gives 560 and one 280 wide gives 240.
        bl->addWidget(new LearnVideoCard(v, std::min(560, std::max(240, width() - 64)), false, c.flags, container_, box));
        column->addWidget(box);
        break;
      }
  }
  // Newest.
  QList<QWidget*> newest;
  const QList<LearnVideo> byDate = data.newestVisible(staff);
  for (int i = 0; i < byDate.size() && i < 7; ++i) newest << new LearnVideoCard(byDate[i], 230, false, c.flags, container_);
  column->addWidget(learnSectionHeader(s[Txt::newVideos], s[Txt::viewMore], [] { go(QStringLiteral("/learn/recent")); }, body));
  column->addWidget(sidewaysRow(newest, 200, body));
  // Course, tips, shorts.
  const auto videoRow = [&](const QString& key, const QString& title, bool shorts) {
    const QList<LearnVideo> vids = data.sectionVideos(key, staff);
    // An empty section leaves no header behind. The course needs at least three videos: with two
    // it stays hidden, with three it appears.
    if (vids.isEmpty() || (key == u"course" && vids.size() < 3)) return;
    const std::optional<QString> playlist = playlistFor(data, key);
    std::function<void()> seeAll;
    if (playlist) {
      const QString id = *playlist;
      // The id becomes one part of a path, so it is percent-encoded: a slash in it turns into %2F
      // instead of starting a new part. The lambda keeps its own copy, as the optional ends with
      // this call.
      seeAll = [id] { go(QStringLiteral("/learn/playlist/") + QString::fromUtf8(QUrl::toPercentEncoding(id))); };
    }
    auto* header = learnSectionHeader(title, s[Txt::lnSeeAll], seeAll, body);
    header->setObjectName(QStringLiteral("learnSection_") + key);
    column->addWidget(header);
    QList<QWidget*> cards;
    for (const LearnVideo& v : vids) cards << new LearnVideoCard(v, shorts ? 130 : 230, shorts, c.flags, container_);
    column->addWidget(sidewaysRow(cards, shorts ? 275 : 200, body));
  };
  videoRow(QStringLiteral("course"), s[Txt::completeCourse], false);
  // This title and the next are fixed text, and LearnPlaylistScreen::pageTitle repeats them; a
  // change here belongs there too.
  videoRow(QStringLiteral("tips"), QStringLiteral("Tips & Tricks"), false);
  videoRow(QStringLiteral("shorts"), QStringLiteral("1-Minute Shorts"), true);
  // Articles.
  const auto articleRow = [&](const QList<BlogPost>& posts, const QString& title, const QString& route, const char* key) {
    // No posts means no header either. Otherwise the row stops at eight cards, and the header's
    // link leads to the full list.
    if (posts.isEmpty()) return;
    auto* header = learnSectionHeader(title, s[Txt::lnSeeAll], [route] { go(route); }, body);
    header->setObjectName(QString::fromLatin1(key));
    column->addWidget(header);
    QList<QWidget*> cards;
    for (int i = 0; i < posts.size() && i < 8; ++i) cards << new BlogArticleView(posts[i], false, c.language, container_);
    column->addWidget(sidewaysRow(cards, 200, body));
  };
  articleRow(tutorialPosts(c.posts), QStringLiteral("App tutorial articles"), QStringLiteral("/learn/tutorials"),
             "learnSection_tutorials");
  articleRow(articlePosts(c.posts), s[Txt::guidesArticles], QStringLiteral("/learn/articles"), "learnSection_articles");
  column->addWidget(learnFollowRow(s[Txt::followQirvane], body));
}

// ---- playlist ----

LearnPlaylistScreen::LearnPlaylistScreen(ProviderContainer& container, QString playlistId, QWidget* parent)
    : LearnPage(container, QStringLiteral("LearnPlaylistScreen"), parent), id_(std::move(playlistId)) {
  // The base constructor has already run follow, before id_ was set. This asks for a render with
  // the id in place.
  scheduleRender();
}

// Goes the other way from playlistFor, from a playlist id to its section. The configured ids are
// tried first, then the playlist list, then the videos. An unknown id gives an empty string, which
// leads to the general title and a plain list without numbers.
QString LearnPlaylistScreen::sectionOf(const LearnData& data, const QString& id) {
  if (id == data.config.coursePlaylist) return QStringLiteral("course");
  if (id == data.config.tipsPlaylist) return QStringLiteral("tips");
  if (id == data.config.shortsPlaylist) return QStringLiteral("shorts");
  for (const LearnPlaylist& p : data.playlists)
    if (p.id == id) return p.sectionKey;
  for (const LearnVideo& v : data.videos)
    if (v.playlistId == id) return v.sectionKey;
  return {};
}

QString LearnPlaylistScreen::pageTitle(const Strings& s) const {
  if (!content_.data) return {};
  const QString section = sectionOf(*content_.data, id_);
  if (section == u"course") return s[Txt::completeCourse];
  if (section == u"tips") return QStringLiteral("Tips & Tricks");
  if (section == u"shorts") return QStringLiteral("1-Minute Shorts");
  return s[Txt::allVideos];
}

void LearnPlaylistScreen::fill(QVBoxLayout* column, const Strings& s) {
  QWidget* body = column->parentWidget();
  if (!content_.data) return;  // a failed load: an empty page under a bar without title
  const QList<LearnVideo> videos = content_.data->playlistVideos(id_, content_.staff);
  if (videos.isEmpty()) {
    column->addWidget(emptyView(s, body));
    return;
  }
  const QString section = sectionOf(*content_.data, id_);
  if (section == u"shorts") {
    auto* grid = new QWidget(body);
    grid->setObjectName(QStringLiteral("learnShortsGrid"));
    auto* g = new QGridLayout(grid);
    g->setSpacing(12);
    // The number of columns follows the width within 2 to 6: 800 gives 768 / 170 = 4, 300 would
    // give 1 and is raised to 2. With four columns, the video at index 5 lands in row 1, column 1.
    const int perRow = std::max(2, std::min(6, (width() - 32) / 170));
    for (int i = 0; i < videos.size(); ++i)
      g->addWidget(new LearnVideoCard(videos[i], 150, true, content_.flags, container_, grid), i / perRow, i % perRow,
                   Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(grid);
    return;
  }
  const bool course = section == u"course";
  if (course) {
    int watched = 0;
    // Counting over this playlist's videos, not over the watched set, leaves out videos watched
    // elsewhere, so the count cannot pass the total. Three watched out of eight reads 3/8.
    for (const LearnVideo& v : videos) watched += content_.flags.watched.contains(v.id) ? 1 : 0;
    auto* label = new QLabel(QString::number(watched) + QLatin1Char('/') + QString::number(videos.size()) +
                                 QLatin1Char(' ') + s[Txt::watchedLower],
                             body);
    label->setObjectName(QStringLiteral("learnProgressText"));
    label->setFont(walletFont(13, 700));
    column->addWidget(label);
    auto* bar = new QProgressBar(body);
    bar->setObjectName(QStringLiteral("learnProgress"));
    bar->setFixedHeight(6);
    // QProgressBar shows a busy animation when both ends of its range are 0, so the top is held at
    // 1 or more.
    bar->setRange(0, qMax(1, int(videos.size())));
    bar->setValue(watched);
    setFlatBarInk(bar, [] { return sky().good; });
    column->addWidget(bar);
  }
  // Only course videos carry a number, starting at 1, because there the order of the list matters
  // to the reader.
  for (int i = 0; i < videos.size(); ++i)
    column->addWidget(new LearnVideoTile(videos[i], course ? std::optional<int>(i + 1) : std::nullopt, content_.flags,
                                         container_, body));
}

// ---- all, recent ----

QString LearnAllVideosScreen::pageTitle(const Strings& s) const { return s[Txt::allVideos]; }

void LearnAllVideosScreen::fill(QVBoxLayout* column, const Strings& s) {
  QWidget* body = column->parentWidget();
  // Missing data after a failed load is treated as an empty list, so this page shows the shared
  // empty line instead of staying blank.
  const QList<LearnVideo> videos = content_.data ? content_.data->newestVisible(content_.staff) : QList<LearnVideo>{};
  if (videos.isEmpty()) {
    column->addWidget(emptyView(s, body));
    return;
  }
  for (const LearnVideo& v : videos) column->addWidget(new LearnVideoTile(v, std::nullopt, content_.flags, container_, body));
}

QString LearnRecentVideosScreen::pageTitle(const Strings& s) const { return s[Txt::recentVideos]; }

void LearnRecentVideosScreen::fill(QVBoxLayout* column, const Strings& s) {
  QWidget* body = column->parentWidget();
  const QList<LearnVideo> videos = content_.data ? content_.data->newestVisible(content_.staff) : QList<LearnVideo>{};
  if (videos.isEmpty()) {
    column->addWidget(emptyView(s, body));
    return;
  }
  for (int i = 0; i < videos.size() && i < kShown; ++i)
    column->addWidget(new LearnVideoTile(videos[i], std::nullopt, content_.flags, container_, body));
  // The button appears only when something was cut off: with exactly kShown videos the list is
  // already complete.
  if (videos.size() > kShown) {
    auto* all = new QPushButton(s[Txt::allVideos], body);
    all->setObjectName(QStringLiteral("learnAllVideos"));
    all->setProperty("qirvaneButton", QStringLiteral("outlined"));
    all->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/photo_library"), 18, sky().brand, devicePixelRatioF())));
    all->setMinimumHeight(44);
    connect(all, &QPushButton::clicked, this, [] { go(QStringLiteral("/learn/all")); });
    column->addWidget(all);
  }
}

// ---- articles ----

QString LearnTutorialsScreen::pageTitle(const Strings&) const { return QStringLiteral("App tutorial articles"); }

void LearnTutorialsScreen::fill(QVBoxLayout* column, const Strings& s) {
  QWidget* body = column->parentWidget();
  const QList<BlogPost> posts = tutorialPosts(content_.posts);
  if (posts.isEmpty()) {
    column->addWidget(emptyView(s, body));
    return;
  }
  auto* intro = mutedLine(s[Txt::stepByStepClasses], body, false);
  intro->setObjectName(QStringLiteral("learnTutorialsIntro"));
  column->addWidget(intro);
  for (const BlogPost& p : posts) column->addWidget(new BlogArticleView(p, true, content_.language, container_, body));
}

QString LearnArticlesScreen::pageTitle(const Strings& s) const { return s[Txt::guidesArticles]; }

void LearnArticlesScreen::chooseCategory(std::optional<QString> category) {
  // The chips live in the body that the next render replaces, so a tap stores the choice and
  // schedules the rebuild rather than doing it inside the chip's own callback.
  category_ = std::move(category);
  scheduleRender();
}

void LearnArticlesScreen::fill(QVBoxLayout* column, const Strings& s) {
  QWidget* body = column->parentWidget();
  const QList<BlogPost> posts = articlePosts(content_.posts);
  if (posts.isEmpty()) {
    column->addWidget(emptyView(s, body));
    return;
  }
  QStringList categories;
  // Keeps each category once, in the order the posts first bring it up. Posts without a category
  // get no chip and show only while no category is chosen.
  for (const BlogPost& p : posts)
    if (!p.category.isEmpty() && !categories.contains(p.category)) categories << p.category;
  // With a single category a filter would change little, so the chip row needs at least two.
  if (categories.size() >= 2) {
    QList<QWidget*> chips;
    const QString allLabel = s.language() == AppLanguage::en ? QStringLiteral("All")
                             : s.language() == AppLanguage::ur ? QStringLiteral("Sab")
                                                               : QStringLiteral("Sabhi");
    auto* all = new LearnChip(allLabel, true);
    all->setObjectName(QStringLiteral("learnChipAll"));
    all->setSelected(!category_);
    all->setOnTap([this] { chooseCategory(std::nullopt); });
    chips << all;
    for (const QString& cat : categories) {
      // Only the label gets a capital, "billing" reading as "Billing". The object name, the
      // selection test and the filter use the category as it stands in the posts, so the raw text
      // must be what chooseCategory receives.
      auto* chip = new LearnChip(cat.left(1).toUpper() + cat.mid(1), true);
      chip->setObjectName(QStringLiteral("learnChip_") + cat);
      chip->setSelected(category_ == cat);
      chip->setOnTap([this, cat] { chooseCategory(cat); });
      chips << chip;
    }
    column->addWidget(sidewaysRow(chips, 34, body));
  }
  for (const BlogPost& p : posts)
    if (!category_ || p.category == *category_) column->addWidget(new BlogArticleView(p, true, content_.language, container_, body));
}

void registerLearnScreens(ProviderContainer& container) {
  const auto reg = [&container](const char* id, auto make) {
    // The factory copies make, since it can be called after this function and its local lambdas
    // are gone; the container is captured by reference only for the calls made below.
    registerScreen(container, QString::fromLatin1(id),
                   [make](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* { return make(m, c, parent); });
  };
  reg("LearnScreen", [](const RouteMatch& m, ProviderContainer& c, QWidget* p) -> QWidget* {
    // The video argument is optional: without it the hub opens with no pinned box.
    return new LearnScreen(c, m.args.optStr(QStringLiteral("video")), p);
  });
  reg("LearnPlaylistScreen", [](const RouteMatch& m, ProviderContainer& c, QWidget* p) -> QWidget* {
    return new LearnPlaylistScreen(c, m.args.str(QStringLiteral("id")), p);
  });
  reg("LearnAllVideosScreen", [](const RouteMatch&, ProviderContainer& c, QWidget* p) -> QWidget* { return new LearnAllVideosScreen(c, p); });
  reg("LearnRecentVideosScreen",
      [](const RouteMatch&, ProviderContainer& c, QWidget* p) -> QWidget* { return new LearnRecentVideosScreen(c, p); });
  reg("LearnTutorialsScreen", [](const RouteMatch&, ProviderContainer& c, QWidget* p) -> QWidget* { return new LearnTutorialsScreen(c, p); });
  reg("LearnArticlesScreen", [](const RouteMatch&, ProviderContainer& c, QWidget* p) -> QWidget* { return new LearnArticlesScreen(c, p); });
}

}  // namespace qirvane
