// The announcement banner and the what's-new dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "core/db/app_db.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/whatsnew/release_notes.h"
#include "features/home/announcement_banner.h"
#include "features/home/whats_new_dialog.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

TEST(Announcements, RowsAndHiddenIds) {
  const Announcement a = Announcement::fromMap(Payload::parse(u"{\"id\":7,\"title\":\"New\",\"image_url\":\"  \",\"link_url\":\" \"}"_s));
  EXPECT_EQ(a.id, u"7"_s);
  EXPECT_EQ(a.body, QString());
  EXPECT_FALSE(a.imageUrl.has_value());
  EXPECT_FALSE(a.linkUrl.has_value());
  const QList<Announcement> all = {{u"a"_s, u"A"_s, {}, {}, {}}, {u"b"_s, u"B"_s, {}, {}, u"https://x.test"_s}};
  EXPECT_EQ(firstShownAnnouncement(all, {u"a"_s})->id, u"b"_s);
  EXPECT_FALSE(firstShownAnnouncement(all, {u"a"_s, u"b"_s}).has_value());

  auto db = AppDb::openFile(test::testDir() + u"/ann.sqlite"_s, u"ann"_s);
  db->setSetting(kDismissedAnnouncementsKey, u"{\"a\":1}"_s);
  EXPECT_TRUE(dismissedAnnouncements(*db).isEmpty());
  auto cell = std::make_shared<AsyncCell<QList<Announcement>>>();
  cell->setData(all);
  {
    ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                                 announcementsProvider.overrideWithValue(cell)});
    AnnouncementBanner banner(container);
    ASSERT_TRUE(banner.shown().has_value());
    EXPECT_EQ(banner.shown()->id, u"a"_s);
    banner.resize(360, 110);
    test::savePng(&banner, u"home_announcement"_s);
    banner.dismiss(u"a"_s);
    EXPECT_EQ(banner.shown()->id, u"b"_s);
    EXPECT_EQ(dismissedAnnouncements(*db), QStringList{u"a"_s});
    banner.dismiss(u"b"_s);
    EXPECT_FALSE(banner.shown().has_value());
    EXPECT_TRUE(banner.isHidden());
  }
  db->close();
}

TEST(WhatsNew, LinksPerLanguage) {
  const Strings& en = stringsFor(AppLanguage::en);
  WhatsNewDialog english(en, true);
  const QString newest = latestReleaseVersion();
  // The newest release has no button of its own; the footer's first button opens it.
  EXPECT_EQ(english.findChild<QPushButton*>(u"whatsNewRead_"_s + newest), nullptr);
  ASSERT_FALSE(english.articleLinks().isEmpty());
  EXPECT_EQ(english.articleLinks().first(), updateArticleUrl(newest, true));
  EXPECT_EQ(english.articleLinks().last(), updatesIndexUrl(true));
  WhatsNewDialog urdu(stringsFor(AppLanguage::ur), false);
  WhatsNewDialog hinglish(stringsFor(AppLanguage::hi), false);
  EXPECT_EQ(urdu.articleLinks(), hinglish.articleLinks());
  EXPECT_NE(urdu.articleLinks(), english.articleLinks());
  english.resize(440, 700);
  english.show();
  QApplication::processEvents();
  test::savePng(&english, u"home_whats_new"_s);
}

}  // namespace
}  // namespace qirvane
