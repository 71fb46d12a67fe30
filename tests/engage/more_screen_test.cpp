// The More tab: its list for owner and staff, the sync rows over the account
// database, the feature search card, and how it looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <algorithm>

#include "core/account/app_mode.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/form_aids.h"
#include "features/more/more_screen.h"
#include "features/more/more_widgets.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class MoreScreenTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    container->read(appModeProvider).set(appmode::kShopkeeper);
  }
};

TEST_F(MoreScreenTest, ListFollowsTheModeAndShowsTheSections) {
  MoreScreen more(*container);
  more.resize(390, 844);
  more.show();
  more.renderNow();
  const QStringList owner = more.entryKeys();
  EXPECT_EQ(owner.value(0), "moreComingSoon");  // no learning card without its area
  for (const char* k : {"moreApprovals", "moreDangerZone", "moreSignOut", "moreTools"}) EXPECT_TRUE(owner.contains(k)) << k;
  EXPECT_EQ(more.sectionTitles(), (QStringList{"MY BUSINESS", "CUSTOMERS", "MESSAGES", "MY DATA", "APP", "HELP", "DANGER ZONE"}));
  EXPECT_EQ(more.profileTitle(), "—");  // no profile row
  // The WhatsApp row ends with the WhatsApp mark in place of the chevron.
  const QWidget* whatsApp = more.findChild<QWidget*>(QStringLiteral("moreWhatsApp"));
  ASSERT_NE(whatsApp, nullptr);
  EXPECT_NE(whatsApp->findChild<WhatsAppIcon*>(), nullptr);

  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  more.renderNow();
  EXPECT_EQ(more.sectionTitles(), (QStringList{"APP", "HELP"}));
  EXPECT_FALSE(more.entryKeys().contains("moreDangerZone"));
  EXPECT_TRUE(more.entryKeys().contains("moreSignOut"));
}

// The profile row leads with the user's avatar: the photo when one is set, else the
// name's initial.
TEST_F(MoreScreenTest, TheProfileRowShowsTheUsersAvatar) {
  const struct {
    const char* photo;
    std::optional<QString> key;
  } cases[] = {{"NULL", std::nullopt}, {"'biz/biz/profile_photo/p1.jpg'", QStringLiteral("biz/biz/profile_photo/p1.jpg")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photo);
    db->connection().exec(QStringLiteral("DELETE FROM profiles"));
    db->connection().exec(
        QStringLiteral("INSERT INTO profiles (user_id, full_name, photo_url) VALUES ('u1', 'Zara Khan', %1)").arg(QString::fromLatin1(c.photo)));
    MoreScreen more(*container);
    more.show();
    settle();
    more.renderNow();
    const auto* avatar = more.findChild<AvatarCircle*>(QStringLiteral("moreProfileAvatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->initial(), "Z");
    EXPECT_EQ(avatar->photoKey(), c.key);
  }
}

// The profile row follows the profile while the tab is open: a new name or photo, and
// a switch of shop, show at once.
TEST_F(MoreScreenTest, TheProfileRowFollowsAChangeWhileOpen) {
  db->connection().exec(QStringLiteral("DELETE FROM profiles"));
  db->connection().exec(QStringLiteral("INSERT INTO profiles (user_id, full_name) VALUES ('u1', 'Zara Khan')"));
  MoreScreen more(*container);
  more.show();
  settle();
  const auto avatar = [&] { return more.findChild<AvatarCircle*>(QStringLiteral("moreProfileAvatar")); };
  ASSERT_TRUE(test::waitFor([&] { return more.profileTitle() == "Zara Khan" && avatar(); }));
  db->connection().exec(
      QStringLiteral("UPDATE profiles SET full_name = 'Bilal Ahmed', photo_url = 'biz/biz/profile_photo/p2.jpg' WHERE user_id = 'u1'"));
  db->announce({QStringLiteral("profiles")});
  EXPECT_TRUE(test::waitFor([&] { return more.profileTitle() == "Bilal Ahmed"; })) << more.profileTitle().toStdString();
  EXPECT_TRUE(test::waitFor([&] { return avatar() && avatar()->initial() == "B"; }));
  EXPECT_EQ(avatar()->photoKey(), QStringLiteral("biz/biz/profile_photo/p2.jpg"));
  // Another shop: the same user's profile still heads the list, and still follows.
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));
  settle();
  EXPECT_TRUE(test::waitFor([&] { return more.profileTitle() == "Bilal Ahmed"; }));
  db->connection().exec(QStringLiteral("UPDATE profiles SET full_name = 'Sana Mir', photo_url = NULL WHERE user_id = 'u1'"));
  db->announce({QStringLiteral("profiles")});
  EXPECT_TRUE(test::waitFor([&] { return more.profileTitle() == "Sana Mir" && avatar() && !avatar()->photoKey(); }))
      << more.profileTitle().toStdString();
}

TEST_F(MoreScreenTest, SyncRowsFollowTheDatabase) {
  ScopedVirtualTime time(QDateTime(QDate(2026, 3, 9), QTime(10, 0)).toMSecsSinceEpoch());
  MoreScreen more(*container);
  more.show();
  settle();
  MoreSyncRows* rows = more.syncRows();
  // Never synced: only the download row, its endless bar running in the brand ink on the
  // line-coloured track, in either theme.
  EXPECT_TRUE(rows->firstDownload());
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    auto* bar = more.findChild<QProgressBar*>(QStringLiteral("moreFirstDownloadBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 0);
    bar->resize(300, bar->height());
    const QImage img = bar->grab().toImage();
    QSet<QRgb> seen;
    for (int x = 0; x < img.width(); ++x) seen.insert(img.pixelColor(x, img.height() / 2).rgb());
    EXPECT_TRUE(seen.contains(sky().primary.rgb()));
    EXPECT_TRUE(seen.contains(sky().line.rgb()));
  }
  db->setSetting(QStringLiteral("last_synced_at"), Clock::current().now().toString(Qt::ISODateWithMs));
  ASSERT_TRUE(test::waitFor([rows] { return !rows->firstDownload(); }));
  EXPECT_EQ(rows->statusTitle(), "All changes saved online");
  EXPECT_EQ(rows->statusCaption(), "Synced just now");
  // Left open, the caption's age moves on at each five-minute mark of the clock, nothing
  // written.
  time.advance(10 * 60 * 1000);
  EXPECT_TRUE(test::waitFor([rows] { return rows->statusCaption() == "Last sync: 10m"; }, 3000))
      << rows->statusCaption().toStdString();
  EXPECT_FALSE(rows->stuckShown());
  EXPECT_TRUE(rows->photoTitle().isEmpty());
}

TEST_F(MoreScreenTest, FeatureSearchShowsHitsAndEmptiesOnChoice) {
  MoreScreen more(*container);
  more.show();
  settle();
  FeatureSearchCard* search = more.search();
  EXPECT_FALSE(search->resultsShown());
  search->field()->setText(QStringLiteral("   "));
  EXPECT_FALSE(search->resultsShown());
  search->field()->setText(QStringLiteral("!!"));
  EXPECT_TRUE(search->resultsShown());
  EXPECT_EQ(search->emptyText(), "Nothing found. Try another word — English or Roman Urdu both work.");
  search->field()->setText(QStringLiteral("galla"));
  EXPECT_EQ(search->hitIds().value(0), "cash");
  search->field()->setText(QStringLiteral("a"));
  EXPECT_EQ(search->hitIds().size(), 8);  // never more than 8
  settle();
  // Hits stand apart by thin dividers, each label on one line cut with an ellipsis.
  const auto dividers = search->findChildren<QFrame*>(QStringLiteral("featureHitDivider"));
  EXPECT_EQ(std::count_if(dividers.begin(), dividers.end(), [](const QFrame* d) { return !d->isHidden(); }), 7);
  for (const QLabel* title : search->findChildren<QLabel*>(QStringLiteral("moreTileTitle"))) {
    if (!title->isVisibleTo(search)) continue;  // a row of an earlier query, on its way out
    EXPECT_FALSE(title->wordWrap()) << title->toolTip().toStdString();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width()) << title->toolTip().toStdString();
  }
  search->field()->setText(QStringLiteral("grahak"));
  ASSERT_EQ(search->hitIds().value(0), "customers");
  search->choose(QStringLiteral("customers"));  // a tab door: switches the home tab
  EXPECT_TRUE(search->field()->text().isEmpty());
  EXPECT_FALSE(search->resultsShown());
  EXPECT_EQ(container->read(homeTabProvider).value(), 1);
}

// Open hits follow the member's rights and the mode without a keystroke: a door whose
// right was just taken away (say, by a sync bringing the owner's change) leaves the list.
TEST_F(MoreScreenTest, OpenFeatureHitsFollowTheModeAndTheRights) {
  db->connection().exec(
      "INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
      "VALUES ('m1', 'biz', 'u1', 'employee', '{}', 1, 0, 0)");
  MoreScreen more(*container);
  more.show();
  settle();
  FeatureSearchCard* search = more.search();
  search->field()->setText(QStringLiteral("galla"));
  ASSERT_EQ(search->hitIds().value(0), "cash");
  struct Step {
    QString mode;
    const char* perms;
    bool cash;
  };
  for (const Step& step : {Step{appmode::kEmployee, "{}", false}, Step{appmode::kEmployee, "{\"view_wallets\":\"true\"}", true},
                           Step{appmode::kEmployee, "{\"view_wallets\":\"false\"}", false},
                           Step{appmode::kShopkeeper, "{}", true}}) {
    SCOPED_TRACE(step.mode.toStdString() + " " + step.perms);
    db->connection().run(QStringLiteral("UPDATE business_members SET permissions_json = ?, updated_at = updated_at + 1 WHERE id = 'm1'"),
                         QString::fromLatin1(step.perms));
    container->read(appModeProvider).set(step.mode);
    EXPECT_TRUE(test::waitFor([&] { return search->hitIds().contains(QStringLiteral("cash")) == step.cash; }, 2000));
    EXPECT_EQ(search->field()->text(), "galla");
  }
}

TEST_F(MoreScreenTest, Looks) {
  db->setSetting(QStringLiteral("last_synced_at"), QDateTime::currentDateTime().addSecs(-7 * 60).toString(Qt::ISODateWithMs));
  eachLook([&](const QString& suffix, QSize size) {
    MoreScreen more(*container);
    more.resize(size.width() > 1000 ? QSize(1280, 800) : size);
    more.show();
    settle();
    more.renderNow();
    if (suffix.contains("en_light")) more.search()->field()->setText(QStringLiteral("kharcha"));
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&more, "more_screen" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
