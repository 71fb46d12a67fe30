// The door and shortcut catalogues, the access rule, the stored shortcut choice and
// the stored layout.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "core/prefs/user_prefs.h"
#include "features/common/home/home_catalog.h"
#include "features/common/home/home_storage.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Checks which doors and shortcuts a person may use, how many shortcuts fit a width, and how
// shortcut and layout choices survive storage. A viewer is described by a mode, a set of
// permissions and the feature switches; the shopkeeper passes every permission query, anyone else
// only those listed. The access tests put such viewers to the catalogue's rules. The storage tests
// feed raw stored text to the parsing functions, or write through UserPrefs and read back. The
// last test ties catalogue entries to icons that really draw.
HomeAccess accessOf(const QString& mode, QSet<QString> perms, HomeFeatureSwitches on = {}) {
  HomeAccess a;
  a.mode = mode;
  a.on = on;
  const bool owner = mode == appmode::kShopkeeper;
  a.hasPerm = [owner, perms](const QString& k) { return owner || perms.contains(k); };
  return a;
}

// value() returns a default-built door for an id it does not know, so a misspelt id gives a wrong
// answer here, not an error.
bool allowed(const HomeAccess& a, const QString& id) { return homeDoorAllowed(a, homeDoorsById().value(id)); }

TEST(HomeDoors, CatalogueShape) {
  const QList<HomeDoor>& doors = homeDoorCatalog();
  // Stops the test on a wrong size, because the fixed positions below would otherwise index past
  // the end.
  ASSERT_EQ(doors.size(), 52);
  // Both calls give the same object: the catalogue is returned by reference, not rebuilt.
  EXPECT_EQ(&homeDoorCatalog(), &doors);
  // As many entries by id as in the list, so no two doors share an id.
  EXPECT_EQ(homeDoorsById().size(), 52);
  EXPECT_EQ(homeActionCatalog().size(), 32);
  EXPECT_EQ(doors[0].id, u"cash"_s);
  EXPECT_EQ(doors[12].id, u"learn"_s);
  EXPECT_EQ(doors[44].id, u"stock_in"_s);
  EXPECT_EQ(doors.last().id, u"computer_setup"_s);
  for (const HomeDoor& d : doors) EXPECT_EQ(d.locked, d.id == u"more"_s) << d.id.toStdString();
  EXPECT_EQ(homeDoorsById().value(u"tags"_s).section, HomeDoorSection::people);
  EXPECT_EQ(homeDoorsById().value(u"settings"_s).section, HomeDoorSection::system);
  const Strings& en = stringsFor(AppLanguage::en);
  EXPECT_EQ(homeDoorsById().value(u"products"_s).label(en), textOr(en.extraTexts(), u"stockTab"_s, u"?"_s));
  EXPECT_EQ(homeDoorsById().value(u"cash"_s).label(en), u"Cash & Bank"_s);
  EXPECT_EQ(homeDoorSectionTitle(HomeDoorSection::data, en), u"Papers & data"_s);
}

TEST(HomeDoors, WhoSeesWhat) {
  // The owner needs no permissions listed; accessOf grants them all by mode.
  const HomeAccess owner = accessOf(appmode::kShopkeeper, {});
  const HomeAccess staff = accessOf(appmode::kEmployee, {u"add_khata"_s, u"view_logs"_s});
  const HomeAccess cashier = accessOf(appmode::kEmployee, {u"view_wallets"_s, u"approve_doc_export"_s});
  HomeFeatureSwitches noWallets;
  noWallets.wallets = false;
  const HomeAccess ownerNoWallets = accessOf(appmode::kShopkeeper, {}, noWallets);
  // Points at the viewers above, so they must outlive the table. With wallets switched off even
  // the owner loses "cash" and "daybook". "documents" and "ready_documents" exclude each other:
  // the owner gets the first, the cashier who holds approve_doc_export gets the second.
  struct Case {
    const HomeAccess* who;
    QString door;
    bool want;
  } cases[] = {
      {&owner, u"cash"_s, true},           {&staff, u"cash"_s, false},         {&cashier, u"cash"_s, true},
      {&ownerNoWallets, u"cash"_s, false}, {&ownerNoWallets, u"daybook"_s, false},
      {&owner, u"investors"_s, true},      {&cashier, u"investors"_s, false},  {&cashier, u"insights"_s, false},
      {&owner, u"documents"_s, true},      {&staff, u"documents"_s, true},     {&cashier, u"documents"_s, false},
      {&owner, u"ready_documents"_s, false}, {&cashier, u"ready_documents"_s, true},
      {&staff, u"ready_documents"_s, false}, {&owner, u"computer_setup"_s, false},
      {&staff, u"new_khata"_s, true},      {&staff, u"receive"_s, false},      {&staff, u"add_entry"_s, false},
      {&owner, u"receive"_s, true},        {&staff, u"customers"_s, true},     {&staff, u"more"_s, true},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(*c.who, c.door), c.want) << c.door.toStdString();
  for (const QString& id : {u"team"_s, u"users"_s, u"approvals"_s, u"tools"_s, u"zakat"_s, u"reminders"_s}) {
    EXPECT_FALSE(homeActionAllowed(staff, id)) << id.toStdString();
    EXPECT_TRUE(homeActionAllowed(owner, id)) << id.toStdString();
  }
  HomeFeatureSwitches noLearn;
  noLearn.learn = false;
  // A switched-off feature is denied to the shopkeeper as well.
  EXPECT_FALSE(homeActionAllowed(accessOf(appmode::kShopkeeper, {}, noLearn), u"learn"_s));
  // An unknown shortcut has no permission, while an owner's shortcut carries a marker in place of
  // a permission name.
  EXPECT_EQ(homeActionPerm(u"unknown"_s), std::nullopt);
  EXPECT_EQ(homeActionPerm(u"tools"_s), u"__owner__"_s);
}

TEST(HomeShortcuts, CountsPerWidth) {
  EXPECT_EQ(defaultShortcutCountFor(599), 7);
  EXPECT_EQ(defaultShortcutCountFor(600), 8);
  // From 600 up the values fit (width - 340) / 84, rounded down and held between 8 and 12. At 1095
  // that gives 8, at 1096 it gives 9, and at 1432 the 13 is cut to 12.
  EXPECT_EQ(defaultShortcutCountFor(340 + 9 * 84 - 1), 8);
  EXPECT_EQ(defaultShortcutCountFor(340 + 9 * 84), 9);
  EXPECT_EQ(defaultShortcutCountFor(340 + 13 * 84), 12);
  EXPECT_EQ(maxShortcutsFor(599), 7);
  EXPECT_EQ(maxShortcutsFor(600), 16);
}

TEST(HomeShortcuts, StoredChoice) {
  const QStringList seven = {u"new_khata"_s, u"new_customer"_s, u"tags"_s, u"logs"_s,
                             u"learn"_s,     u"zakat"_s,        u"reminders"_s};
  // Nothing stored, an empty list, the wrong shape, text that is no JSON, unknown ids, and a list
  // with one bad element: each falls back to the full default. The valid "logs" next to the 5 is
  // not rescued.
  for (const std::optional<QString>& v :
       {std::optional<QString>(), std::optional<QString>(u"[]"_s), std::optional<QString>(u"{}"_s),
        std::optional<QString>(u"nope"_s), std::optional<QString>(u"[\"x\",\"y\"]"_s),
        std::optional<QString>(u"[\"logs\",5]"_s)})
    EXPECT_EQ(homeActionIdsFrom(v, 7), seven);
  // Asking for fewer than seven still gives seven; asking for 20 gives 13, where the defaults run
  // out.
  EXPECT_EQ(homeActionIdsFrom(std::nullopt, 3), seven);
  EXPECT_EQ(homeActionIdsFrom(std::nullopt, 20).size(), 13);
  // A valid stored choice is taken as it stands: duplicates stay, and three ids are not filled up
  // to seven.
  EXPECT_EQ(homeActionIdsFrom(u"[\"logs\",\"logs\",\"trash\"]"_s, 7),
            (QStringList{u"logs"_s, u"logs"_s, u"trash"_s}));
  QStringList twenty;
  for (const HomeAction& a : homeActionCatalog().mid(0, 20)) twenty << a.id;
  // A stored list is cut at 16, not at the 7 passed as the default count.
  EXPECT_EQ(homeActionIdsFrom(u"[\""_s + twenty.join(u"\",\""_s) + u"\"]"_s, 7), twenty.mid(0, 16));
}

// Gives each test a UserPrefs over an open database; the preferences are released before it
// closes.
class HomeStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/home.sqlite"_s, u"home"_s);
    prefs = std::make_unique<UserPrefs>(*db);
  }
  void TearDown() override {
    prefs.reset();
    if (db) db->close();
  }
  std::unique_ptr<AppDb> db;
  std::unique_ptr<UserPrefs> prefs;
};

TEST_F(HomeStorage, StoredTextToLayout) {
  const QStringList ids = {u"logs"_s};
  const HomeLayoutState loading = homeLayoutFrom(std::nullopt, ids);
  EXPECT_TRUE(loading.isDefault);
  EXPECT_EQ(loading.layout, HomeLayout::classic(ids));
  // Nothing stored and blank text both count as the default. Unreadable text also yields the
  // classic layout but is not marked default, since something is stored.
  EXPECT_TRUE(homeLayoutFrom(std::optional<QString>(), ids).isDefault);
  EXPECT_TRUE(homeLayoutFrom(std::optional<QString>(u"  "_s), ids).isDefault);
  const HomeLayoutState junk = homeLayoutFrom(std::optional<QString>(u"not json"_s), ids);
  EXPECT_FALSE(junk.isDefault);
  EXPECT_EQ(junk.layout, HomeLayout::classic(ids));
}

TEST_F(HomeStorage, SaveResetAndAllShops) {
  const HomeLayout simple = homePreset(u"simple"_s, {});
  saveHomeLayoutForAll(*prefs, {u"b1"_s, u"b2"_s}, simple);
  EXPECT_EQ(prefs->get(homeLayoutKey(u"b2"_s)), simple.toJsonString());
  EXPECT_EQ(homeLayoutFrom(prefs->get(homeLayoutKey(u"b1"_s)), {}).layout, simple);
  // An empty list of shops resets nothing, so b1 keeps its layout until it is reset by name, and
  // b2 keeps its own after that.
  resetHomeLayoutForAll(*prefs, {});
  EXPECT_TRUE(prefs->get(homeLayoutKey(u"b1"_s)).has_value());
  resetHomeLayout(*prefs, u"b1"_s);
  EXPECT_FALSE(prefs->get(homeLayoutKey(u"b1"_s)).has_value());
  EXPECT_TRUE(prefs->get(homeLayoutKey(u"b2"_s)).has_value());

  setHomeLayoutAllShops(*prefs, true);
  EXPECT_TRUE(homeLayoutAllShops(prefs->get(kHomeLayoutAllKey)));
  // The word "true" is not the mark that setHomeLayoutAllShops writes, so it reads as off.
  EXPECT_FALSE(homeLayoutAllShops(u"true"_s));
  setHomeLayoutAllShops(*prefs, false);
  // Switching off removes the key; no "off" value is stored.
  EXPECT_FALSE(prefs->get(kHomeLayoutAllKey).has_value());

  saveHomeActionIds(*prefs, u"b1"_s, {u"logs"_s, u"trash"_s});
  auto watch = watchHomeActionIds(*prefs, u"b1"_s);
  // The watch holds the stored ids as soon as it is made, with no event loop pass.
  EXPECT_EQ(watch->value(), (QStringList{u"logs"_s, u"trash"_s}));
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// The shortcuts whose pictures the table names draw those pictures.
TEST(HomeCatalog, ShortcutsDrawTheirOwnIcons) {
  const struct {
    const char* id;
    const char* icon;
  } cases[] = {{"guarantors", "outlined/verified_user"}, {"new_guarantor", "outlined/handshake"}, {"tags", "outlined/groups"},
               {"sections", "round/dashboard"}, {"reported", "outlined/report"}, {"users", "outlined/people_outline"},
               {"add_entry", "round/edit_square"}};
  // A local copy, so the iterators found below stay valid for the whole loop.
  const QList<HomeAction> catalog = homeActionCatalog();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto it = std::find_if(catalog.begin(), catalog.end(), [&](const HomeAction& a) { return a.id == QLatin1String(c.id); });
    ASSERT_NE(it, catalog.end());
    EXPECT_EQ(it->icon, QLatin1String(c.icon));
    // The icon name is also its resource path: "outlined/handshake" is looked up as
    // ":/icons/outlined/handshake.svg".
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/") + it->icon + QStringLiteral(".svg")));
    // The mark draws: a tinted picture with ink in it, not an empty square.
    const QImage drawn = IconRegistry::pixmap(it->icon, 24, Qt::black).toImage();
    int inked = 0;
    // Counts by opacity, because black ink and an empty transparent pixel can both have zero
    // colour values. At scale 1 the picture has 24 * 24 = 576 pixels, of which more than 40 must
    // be mostly opaque.
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) inked += qAlpha(drawn.pixel(x, y)) > 128;
    EXPECT_GT(inked, 40);
  }
}

}  // namespace
}  // namespace qirvane
