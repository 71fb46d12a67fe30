// By keys alone, in the program's own window over its router: Tab and the arrows move
// the focus, Enter and Space press what holds it. A home tile opens the new khata, the
// customer is picked from the sheet's list, two item lines are typed (the second added
// after the form opened) and the khata is saved. While a sheet is open the keys stay in
// it, and it goes with the page that opened it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/nav/route_guard.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/focus_ring.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "entry/app_root.h"
#include "features/common/kit/list_sheet_keys.h"
#include "support/event_wait.h"
#include "support/fresh_db.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

bool keysRunUntil(const std::function<bool()>& done) { return test::eventually(done); }

// The event loop until no read runs off the UI thread for a short quiet time.
bool keysSettle() {
  QElapsedTimer quiet;
  quiet.start();
  return keysRunUntil([&quiet] {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (BackgroundWatchBase::runsPending() > 0) quiet.restart();
    return quiet.elapsed() >= 40;
  });
}

class KeyboardKhata : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::openNewDb(test::testDir() + QStringLiteral("/keyboard_khata.sqlite"), QStringLiteral("keyboard_khata"));
    setLastKnownUserId(QStringLiteral("owner"));
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
        "VALUES ('biz', 'owner', 'Shop', 'PKR', 0, 0)");
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) "
        "VALUES ('bm', 'biz', 'owner', 'owner', 0, 0)");
    // Two customers, so the arrows have a row to move to.
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
        "('p1', 'biz', 'customer', 'Ali', 0, 0), ('p2', 'biz', 'customer', 'Bilal', 0, 0)");
    // The owner, with every right.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([](Ref&, const QString&) { return std::make_shared<bool>(true); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(createRootWidget(window.get(), container.get()));
    setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
    AppRouter::instance().go(QStringLiteral("/"));
    window->show();
    // The program's style: Enter presses the focused button as Space does.
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    FocusRing::install();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 2000));
    ASSERT_TRUE(keysSettle());
  }
  void TearDown() override {
    setDesktopVerdictSource({});
    AppRouter::instance().setView(nullptr);
    window.reset();
    container.reset();
    forgetLastKnownUserId();
    if (db) db->close();
  }
  void run(const char* sql) { db->connection().exec(QString::fromUtf8(sql)); }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }

  static QWidget* focus() { return QApplication::focusWidget(); }
  static QString focusName() { return focus() ? focus()->objectName() : QString(); }
  // The visible widget of that name anywhere in the window (a sheet's too).
  QWidget* shown(const QString& name) const {
    for (QWidget* w : window->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), k, mods);
    keysSettle();
  }
  void type(const QString& text) {
    for (const QChar c : text) {
      QTest::keyClick(window->windowHandle(), c.toLatin1());
      keysSettle();
    }
  }
  // Presses Tab (or the key given) until the focus is on a widget `is` accepts; false
  // with a failure when it never gets there.
  bool keyTo(const std::function<bool(QWidget*)>& is, const char* what, Qt::Key k = Qt::Key_Tab) {
    for (int presses = 0; presses < 120; ++presses) {
      if (focus() && is(focus())) return true;
      key(k);
    }
    ADD_FAILURE() << "the keys never reach " << what << " (the focus is on " << focusName().toStdString() << ")";
    return false;
  }
  bool tabTo(const QString& name) {
    return keyTo([name](QWidget* w) { return w->objectName() == name; }, qPrintable(name));
  }
  // Each stop walked from where the focus is until `last`, by names.
  QStringList walkTo(const QString& last) {
    QStringList walked;
    for (int presses = 0; presses < 80 && focusName() != last; ++presses) {
      key(Qt::Key_Tab);
      walked << focusName();
    }
    return walked;
  }
  void shot(const char* name) { test::savePng(window.get(), QStringLiteral("keyboard_khata_%1").arg(QLatin1String(name))); }

  ScopedVirtualTime clock{1'718'000'000'000};
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
};

TEST_F(KeyboardKhata, AKhataIsMadeFromAHomeTileByKeysAlone) {
  // The home's tiles are stops, and the arrows move between them.
  ASSERT_TRUE(keyTo([](QWidget* w) { return w->objectName().startsWith(QStringLiteral("homeDoor_")); }, "a home tile"));
  shot("home_tile");
  ASSERT_TRUE(FocusRing::current() && FocusRing::current()->target() == focus()) << "the tile shows no focus";
  const QString firstTile = focusName();
  key(Qt::Key_Right);
  EXPECT_NE(focusName(), firstTile) << "the arrow left the focus where it was";
  EXPECT_TRUE(focusName().startsWith(QStringLiteral("homeDoor_"))) << focusName().toStdString();
  ASSERT_TRUE(tabTo(QStringLiteral("homeDoor_new_khata")));
  key(Qt::Key_Space);
  ASSERT_TRUE(keysRunUntil([] { return AppRouter::instance().currentLocation().startsWith(QStringLiteral("/new-khata")); }));
  keysSettle();

  // The customer: the sheet takes the keys, Tab stays in it, Down moves to the second
  // row and Space picks it.
  ASSERT_TRUE(tabTo(QStringLiteral("khCustomer")));
  key(Qt::Key_Space);
  QWidget* picker = nullptr;
  ASSERT_TRUE(keysRunUntil([&] { return (picker = shown(QStringLiteral("richPartyPicker"))) != nullptr; }));
  keysSettle();
  ASSERT_TRUE(focus() && picker->isAncestorOf(focus())) << "the sheet did not take the focus: " << focusName().toStdString();
  for (int i = 0; i < 12; ++i) {
    key(Qt::Key_Tab);
    ASSERT_TRUE(focus() && picker->isAncestorOf(focus())) << "Tab left the sheet for " << focusName().toStdString();
  }
  ASSERT_TRUE(tabTo(QStringLiteral("partyPickerList")));
  auto* list = qobject_cast<QAbstractItemView*>(focus());
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->currentIndex().isValid()) << "the list shows no current row";
  EXPECT_EQ(list->currentIndex().row(), 0);
  key(Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), 1);
  const QString picked = list->currentIndex().data().toString();
  shot("picker_row");
  key(Qt::Key_Return);
  ASSERT_TRUE(keysRunUntil([&] { return !shown(QStringLiteral("richPartyPicker")); }));
  keysSettle();

  // On credit; two lines typed, the second, added after the form opened, before Save.
  ASSERT_TRUE(tabTo(QStringLiteral("khTypeCredit")));
  key(Qt::Key_Space);
  ASSERT_TRUE(tabTo(QStringLiteral("khAddLine")));
  key(Qt::Key_Space);
  ASSERT_TRUE(tabTo(QStringLiteral("khLineName0")));
  type(QStringLiteral("Fan"));
  ASSERT_TRUE(tabTo(QStringLiteral("khLineQty0")));
  type(QStringLiteral("2"));
  ASSERT_TRUE(tabTo(QStringLiteral("khLineRate0")));
  type(QStringLiteral("500"));
  ASSERT_TRUE(tabTo(QStringLiteral("khAddLine")));
  key(Qt::Key_Space);
  const QStringList walked = walkTo(QStringLiteral("khLineName1"));
  EXPECT_FALSE(walked.contains(QStringLiteral("khSave"))) << "the new line comes after Save: " << walked.join(u' ').toStdString();
  ASSERT_EQ(focusName(), QStringLiteral("khLineName1"));
  shot("second_line");
  type(QStringLiteral("Bulb"));
  ASSERT_TRUE(tabTo(QStringLiteral("khLineQty1")));
  type(QStringLiteral("1"));
  ASSERT_TRUE(tabTo(QStringLiteral("khLineRate1")));
  type(QStringLiteral("100"));
  ASSERT_TRUE(tabTo(QStringLiteral("khSave")));
  key(Qt::Key_Space);
  const bool saved = keysRunUntil([&] { return count(QStringLiteral("SELECT COUNT(*) FROM khatas WHERE deleted_at IS NULL")) == 1; });
  shot("saved");
  ASSERT_TRUE(saved);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM khatas k JOIN parties p ON p.id = k.party_id WHERE p.name = '%1'")
                      .arg(picked)),
            1)
      << "not the customer picked, " << picked.toStdString();
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sale_items WHERE deleted_at IS NULL AND "
                                 "((name = 'Fan' AND qty = 2 AND unit_price_paisa = 50000) OR "
                                 "(name = 'Bulb' AND qty = 1 AND unit_price_paisa = 10000))")),
            2);
}

// Escape on an open sheet closes the sheet, not the page under it; a sheet opened from
// a page goes when the page goes; a sheet opened from a sheet takes the keys too.
TEST_F(KeyboardKhata, TheSheetHoldsTheKeysAndGoesWithItsPage) {
  AppRouter::instance().pushLocation(QStringLiteral("/new-khata"));
  ASSERT_TRUE(keysSettle());
  ASSERT_TRUE(tabTo(QStringLiteral("khCustomer")));
  key(Qt::Key_Space);
  QWidget* picker = nullptr;
  ASSERT_TRUE(keysRunUntil([&] { return (picker = shown(QStringLiteral("richPartyPicker"))) != nullptr; }));
  keysSettle();
  // The sort chip's sheet over it: it has the focus at once, and Escape closes it alone.
  ASSERT_TRUE(tabTo(QStringLiteral("partyPickerSort")));
  key(Qt::Key_Space);
  QWidget* sorts = nullptr;
  ASSERT_TRUE(keysRunUntil([&] { return (sorts = shown(QStringLiteral("partySortSheet"))) != nullptr; }));
  keysSettle();
  EXPECT_TRUE(focus() && sorts->isAncestorOf(focus())) << "the sort sheet did not take the focus: " << focusName().toStdString();
  // The sheet holds the keys itself; its current row (the order in force, the first) wears the ring.
  auto* rows = sorts->findChild<ListSheetKeys*>();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->current(), 0) << "its first row is not current";
  QWidget* ring = sorts->findChild<QWidget*>(QStringLiteral("listSheetCurrent"));
  EXPECT_TRUE(ring && ring->isVisible() && ring->parentWidget()->objectName().startsWith(QStringLiteral("sort_")))
      << "no ring on a row";
  shot("sort_sheet");
  key(Qt::Key_Escape);
  ASSERT_TRUE(keysRunUntil([&] { return !shown(QStringLiteral("partySortSheet")); }));
  EXPECT_TRUE(shown(QStringLiteral("richPartyPicker")));
  // Escape with the customer sheet open closes the sheet, and the form stays.
  ASSERT_TRUE(tabTo(QStringLiteral("partyPickerSearch")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(keysRunUntil([&] { return !shown(QStringLiteral("richPartyPicker")); }));
  keysSettle();
  EXPECT_TRUE(AppRouter::instance().currentLocation().startsWith(QStringLiteral("/new-khata")));
  // The page leaves under an open sheet: the sheet leaves with it.
  ASSERT_TRUE(tabTo(QStringLiteral("khCustomer")));
  key(Qt::Key_Space);
  ASSERT_TRUE(keysRunUntil([&] { return shown(QStringLiteral("richPartyPicker")) != nullptr; }));
  AppRouter::instance().back();
  ASSERT_TRUE(keysRunUntil([] { return !AppRouter::instance().currentLocation().startsWith(QStringLiteral("/new-khata")); }));
  EXPECT_TRUE(keysRunUntil([&] { return !shown(QStringLiteral("richPartyPicker")) && !shown(QStringLiteral("partyPickerTitle")); }))
      << "\"Select customer\" stays over the home";
}

}  // namespace
}  // namespace qirvane
