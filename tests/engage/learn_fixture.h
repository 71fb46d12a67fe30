/*
 * Sets up the surroundings the learn and referral tests run in and clears them away again. SetUp
 * first installs the process-wide pieces (time zone, clock, plugin registry, backend), then opens
 * the database, then builds the container whose overrides lend out that database and the test's
 * own cells; TearDown goes roughly the other way. A test steers the code by moving the clock,
 * setting launcher answers or pushing data, and reads back what was recorded in the opened, events
 * and pictures members. Since the clock, registry, backend and theme are shared by the process,
 * two fixtures must not be alive at once.
 */
#pragma once
// An account database, its container with the learn content, the blog posts and a
// fake backend set by the test, a URL launcher that answers from a script, a clock
// the test moves, and the looks loop of the screen tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>

#include <memory>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/media/remote_pictures.h"
#include "features/common/home/learn_providers.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

namespace qirvane::test {

class LearnClock : public Clock {
 public:
  qint64 ms = QDateTime(QDate(2026, 3, 5), QTime(10, 0)).toMSecsSinceEpoch();
  qint64 nowMs() const override { return ms; }
  // The cast comes before the multiplication: 25 days are 2,160,000,000 ms, more than a 32-bit int
  // can hold.
  void days(int n) { ms += qint64(n) * 24 * 3600 * 1000; }
};

// Position 3 gives a length of 81 seconds (60 + 3 * 7), and an empty playlist falls back to one
// named after the section. A negative hoursAgo leaves publishedAt untouched, while 0 means now on
// the installed clock.
inline LearnVideo learnVideo(const QString& id, const QString& section, qint64 position, int hoursAgo = -1,
                             const QString& playlist = {}) {
  LearnVideo v;
  v.id = id;
  v.sectionKey = section;
  v.playlistId = playlist.isEmpty() ? QStringLiteral("PL-qirvane-") + section : playlist;
  v.title = QStringLiteral("How to ") + id;
  v.position = position;
  v.durationSeconds = 60 + position * 7;
  v.isShort = section == u"shorts";
  if (hoursAgo >= 0) v.publishedAt = Clock::current().now().addSecs(-qint64(hoursAgo) * 3600);
  return v;
}

inline BlogPost blogPost(const QString& title, const QString& category, const QString& date) {
  BlogPost p;
  p.titleEn = title;
  p.category = category;
  p.date = date;
  p.urlEn = QStringLiteral("https://qirvane.app/blog/") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) + QLatin1Char('/');
  p.urlUr = p.urlEn + QStringLiteral("ur/");
  return p;
}

// A one-colour picture as a PNG file's bytes.
inline QByteArray pngOf(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Pictures that come only when the test answers them: the addresses asked, in order.
class HeldPictures : public PictureFetcher {
 public:
  void get(const QUrl& url, qint64, Done done) override {
    // A repeated address is listed again here, but held has one slot per address, so a later
    // request replaces the earlier callback.
    asked << url.toString();
    held.insert(url.toString(), std::move(done));
  }
  // Answers every fetch still held for the address (nothing: a failure).
  void answer(const QString& url, std::optional<QByteArray> body) {
    // take removes the callback before it runs, so a callback may ask for the same address again,
    // and answering an unasked address does nothing.
    if (Done done = held.take(url)) done(std::move(body));
  }
  QStringList asked;
  QHash<QString, Done> held;
};

class LearnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    // The C library picks up the changed TZ through tzset; local dates then don't depend on the
    // machine's own zone.
    tzset();
    Clock::setCurrent(&clock);
    previousRegistry = PluginRegistry::instance();
    PluginRegistry::setInstance(&registry);
    setBackendClient(&backend);
    registry.registrarFor(QStringLiteral("UrlLauncherPlugin"))
        ->channel(channels::urlLauncher())
        .onSync(QStringLiteral("launch"), [this](const QVariantMap& a) -> QVariant {
          // Noted before the throw, so a failed launch still appears in opened.
          opened << a.value(QStringLiteral("url")).toString();
          if (launchThrows) throw AppError::withCode(QStringLiteral("plugin_failed"));
          return launchAnswer;
        });
    backend.setRpc(QStringLiteral("learn_cta_event"), [this](const Payload& p) {
      events << p.str(QStringLiteral("p_cta_id")) + QLatin1Char(':') + p.str(QStringLiteral("p_kind"));
      return Payload();
    });
    db = AppDb::openFile(testDir() + QStringLiteral("/learn.sqlite"), QStringLiteral("learn"));
    dataCell = std::make_shared<AsyncCell<LearnDataPtr>>();
    posts = std::make_shared<BlogPostsNotifier>(QList<BlogPost>{});
    // The container borrows the database through a shared pointer whose deleter does nothing; db
    // stays the owner and must outlive the container.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        learnDataProvider.overrideWithValue(dataCell), blogPostsProvider.overrideWithValue(posts),
        remotePicturesProvider.overrideWith([this](Ref&) {
          auto held = std::make_unique<HeldPictures>();
          // The raw pointer is taken before ownership moves into RemotePictures, and is valid only
          // as long as that object lives.
          pictures = held.get();
          return std::make_shared<RemotePictures>(std::move(held));
        })});
    setLastKnownUserId(QStringLiteral("u1"));
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  void TearDown() override {
    // Queued work runs while the container and database still exist; the container then goes
    // before the database it borrows is closed.
    settle();
    container.reset();
    forgetLastKnownUserId();
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    if (db) db->close();
    setBackendClient(nullptr);
    PluginRegistry::setInstance(previousRegistry);
    Clock::setCurrent(nullptr);
  }
  static void settle(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) QApplication::processEvents();
  }
  HeldPictures* pictures = nullptr;  // set once the container makes its pictures
  void setData(const LearnData& d) {
    dataCell->setData(std::make_shared<const LearnData>(d));
    settle();
  }
  // Ids a and b become ["a","b"], and an empty list becomes []. Ids are not escaped, so they must
  // hold no quotes or backslashes.
  void setWatched(const QStringList& ids) {
    QString json = QStringLiteral("[");
    for (int i = 0; i < ids.size(); ++i) json += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + ids[i] + QLatin1Char('"');
    container->read(userPrefsProvider).set(QStringLiteral("learn_watched"), json + QLatin1Char(']'));
    settle();
  }
  // Makes a language current for one scope. The end of the scope sets none rather than the
  // previous one, so scopes must not be nested, and the container must outlive them.
  struct Language {
    Language(ProviderContainer& c, AppLanguage lang) {
      LanguageNotifier& n = c.read(languageProvider);
      n.setValue(lang);
      setCurrentLanguage(&n);
    }
    ~Language() { setCurrentLanguage(nullptr); }
  };
  // Calls shoot 12 times: 2 themes, 3 languages, 2 window sizes. The suffix ends in theme and
  // width, as in "_dark_390".
  template <typename F>
  void eachLook(F shoot) {
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        Language scope(*container, lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)})
          shoot(QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width()), size);
      }
    }
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
  }

  LearnClock clock;
  PluginRegistry registry;
  PluginRegistry* previousRegistry = nullptr;
  FakeBackendClient backend;
  QStringList opened;
  QStringList events;
  QVariant launchAnswer = true;
  bool launchThrows = false;
  std::unique_ptr<AppDb> db;
  std::shared_ptr<AsyncCell<LearnDataPtr>> dataCell;
  std::shared_ptr<BlogPostsNotifier> posts;
  // Declared last, so it is destroyed first, ahead of the database and cells it refers to.
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace qirvane::test
