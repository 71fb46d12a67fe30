// The warning about changes that have waited long to upload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "core/db/app_db.h"
#include "core/l10n/strings.h"
#include "core/text/auto_text.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_catalogue.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "features/home/outbox_warning_banner.h"
#include "support/dialogs.h"
#include "l10n/text_fields.h"
#include "support/test_env.h"
#include "sync/fake_session.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

TEST(OutboxBanner, AgeAndWhyTexts) {
  const qint64 min = 60 * 1000;
  EXPECT_EQ(outboxAgeText(45 * min), u"45 min"_s);
  EXPECT_EQ(outboxAgeText(61 * min), u"1 hour"_s);
  EXPECT_EQ(outboxAgeText((2 * 60 + 59) * min), u"2 hours"_s);
  const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
  EXPECT_FALSE(outboxBannerDue(3, t0, t0.addSecs(29 * 60)));
  EXPECT_TRUE(outboxBannerDue(3, t0, t0.addSecs(30 * 60)));
  EXPECT_FALSE(outboxBannerDue(0, t0, t0.addSecs(90 * 60)));
  const Strings& en = stringsFor(AppLanguage::en);
  EXPECT_EQ(syncWhyText(std::nullopt, en), std::nullopt);
  EXPECT_EQ(syncWhyText(u""_s, en), std::nullopt);
  EXPECT_EQ(syncWhyText(u"timeout"_s, en), en[Txt::noInternetSavedHere]);
}

TEST(OutboxBanner, ComesUpOnceThirtyMinutesHavePassed) {
  ScopedVirtualTime time;
  auto db = AppDb::openFile(test::testDir() + u"/outbox.sqlite"_s, u"outbox"_s);
  const qint64 queued = toUnixSeconds(QDateTime::fromMSecsSinceEpoch(time.nowMs()).addSecs(-29 * 60));
  auto add = [&](const QString& row, const std::optional<QString>& group) {
    db->connection().run(u"INSERT INTO outbox (table_name, row_id, payload_json, queued_at, op_group) VALUES ('parties', ?, '{}', ?, ?)"_s,
                         row, queued, group);
  };
  add(u"a"_s, std::nullopt);
  add(u"b"_s, std::nullopt);
  for (int i = 0; i < 5; ++i) add(u"c%1"_s.arg(i), u"g1"_s);  // one action of five rows
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  {
    OutboxWarningBanner banner(container);
    EXPECT_FALSE(banner.showing());
    EXPECT_TRUE(banner.timerRunning());
    time.advance(60 * 1000);
    EXPECT_TRUE(banner.showing());
    EXPECT_FALSE(banner.timerRunning());
    EXPECT_EQ(banner.titleText(), u"3 changes not uploaded yet"_s);
    EXPECT_EQ(banner.ageText(), u"Waiting for 30 min. Tap to upload now."_s);
    banner.resize(360, 90);
    test::savePng(&banner, u"home_outbox_banner"_s);
  }
  db->close();
}

// Changes still waiting after the upload: "Sign out & fix" leaves them, and the user who
// agreed to that is not asked about the same changes a second time.
TEST(OutboxBanner, SignOutAndFixAsksOnce) {
  ScopedVirtualTime time;
  auto db = AppDb::openFile(test::testDir() + u"/outbox_fix.sqlite"_s, u"outbox_fix"_s);
  const qint64 queued = toUnixSeconds(QDateTime::fromMSecsSinceEpoch(time.nowMs()).addSecs(-45 * 60));
  db->connection().run(u"INSERT INTO outbox (table_name, row_id, payload_json, queued_at) VALUES ('parties', 'a', '{}', ?)"_s, queued);
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  const Strings& en = stringsFor(AppLanguage::en);
  auto message = [] {
    QDialog* d = test::shownDialog(u"confirmDialog"_s);
    auto* text = d ? d->findChild<AutoText*>(u"confirmMessage"_s) : nullptr;
    return text ? text->text() : QString();
  };
  {
    QWidget window;
    window.resize(420, 300);
    auto* banner = new OutboxWarningBanner(container, &window);
    banner->resize(400, 90);
    window.show();
    banner->uploadNow();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    ASSERT_EQ(message(), en[Txt::uploadStillFailing]);
    test::shownDialog(u"confirmDialog"_s)->findChild<QPushButton*>(u"confirmYes"_s)->click();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    const QString second = message();
    EXPECT_FALSE(second.contains(u"have not uploaded yet"_s)) << second.toStdString();  // the sign-out's own warning
    // The sign-out goes on; its steps end before the window goes.
    for (int i = 0; i < 40; ++i) {
      time.advance(500);
      QApplication::processEvents();
    }
  }
  db->close();
}


// The card runs the upload behind its turning ring, in place of the sync mark: while the
// backend holds the push a second tap sends nothing, and the ring goes once the upload
// has ended, taken or refused (then after the question).
TEST(OutboxBanner, TheRingTurnsWhileTheUploadRuns) {
  struct Case {
    const char* name;
    std::optional<QString> failure;
  };
  for (const Case& c : {Case{"taken", std::nullopt}, Case{"refused", u"PGRST500"_s}}) {
    SCOPED_TRACE(c.name);
    ScopedVirtualTime time;
    auto db = AppDb::openFile(test::testDir() + u"/outbox_ring_%1.sqlite"_s.arg(QLatin1String(c.name)), u"outbox_ring"_s);
    const qint64 queued = toUnixSeconds(QDateTime::fromMSecsSinceEpoch(time.nowMs()).addSecs(-45 * 60));
    db->connection().run(
        u"INSERT INTO outbox (table_name, row_id, payload_json, queued_at) VALUES ('tags', 'a', '{\"id\":\"a\"}', ?)"_s, queued);
    test::FakeBackendClient backend;
    test::restoreHourSession(backend, u"u1"_s);
    for (const sync::SyncTableEntry& t : sync::pullOrderedTables()) backend.table(t.table);
    backend.setDelay(2000);  // every request waits two virtual seconds
    if (c.failure) backend.failNext(*c.failure);
    setBackendClient(&backend);
    {
      ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
      QWidget window;
      window.resize(420, 300);
      auto* banner = new OutboxWarningBanner(container, &window);
      banner->resize(400, 90);
      window.show();
      const QRect mark(banner->width() - 34, banner->height() / 2 - 10, 20, 20);
      const auto markImage = [&] { return banner->grab(mark).toImage(); };
      const QImage idle = markImage();
      banner->uploadNow();
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      ASSERT_TRUE(banner->busy());
      EXPECT_NE(markImage(), idle) << "the ring stands where the sync mark was";
      const int sent = backend.requestCount();
      banner->uploadNow();  // a second tap while the push is held
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      EXPECT_EQ(backend.requestCount(), sent);
      // The pull's pages are read on worker threads: the loop waits for them as well.
      for (int i = 0; i < 400 && banner->busy() && !test::shownDialog(u"confirmDialog"_s); ++i) {
        time.advance(500);
        QTest::qWait(2);
      }
      if (c.failure) {
        QDialog* asked = test::shownDialog(u"confirmDialog"_s);
        ASSERT_TRUE(asked);
        EXPECT_TRUE(banner->busy()) << "busy until the question is answered";
        asked->findChild<QPushButton*>(u"confirmNo"_s)->click();
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
      }
      EXPECT_FALSE(banner->busy());
      EXPECT_EQ(markImage(), idle) << "the sync mark is back";
    }
    setBackendClient(nullptr);
    db->close();
  }
}

}  // namespace
}  // namespace qirvane
