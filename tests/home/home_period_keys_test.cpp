// The keys around the home's period sheet: the home may be built again while the sheet
// stands (a pull renames the shop, the owner's rights arrive), and the keys then come back
// to the period pill of the home that stands, where Enter opens the sheet again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/nav/route_guard.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/dock_panel_host.h"
#include "core/util/time_util.h"
#include "entry/app_root.h"
#include "features/common/kit/action_sheet.h"
#include "features/home/home_balances.h"
#include "features/home/home_screen.h"
#include "support/clock_from.h"
#include "support/event_wait.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// The day the home reads as today.
const QDate kToday(2026, 3, 18);

class HomePeriodKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/home_period_keys.sqlite"_s, u"home"_s);
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', 'Ali Traders', 'PKR', 0, 0)");
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Bilal', 0, 0)");
    run("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, updated_at) "
        "VALUES ('k1', 'biz', 'p1', 1, 1, 0, 0, 0)");
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) "
        "VALUES ('e1', 'biz', 'k1', 'gave', 500000, ?, 0, 0)",
        toUnixSeconds(localMidnight(kToday).addSecs(3600 * 13)));
    container->read(appModeProvider).set(appmode::kShopkeeper);
    container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
  }
  void TearDown() override {
    container.reset();
    if (db) db->close();
  }
  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }

  test::ClockFrom clock{QDateTime(kToday, QTime(12, 0))};
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

QString nameOf(const QWidget* w) {
  if (!w) return u"(nothing)"_s;
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The sheet opened by the keys on the pill; while it stands a pull renames the shop, which
// builds the home's blocks again (the pill that opened the sheet goes with them). Closed by
// Escape, the keys land on the pill of the home that stands: Enter there opens the periods
// again and Tab walks on from it inside the home. On the wide shell the sheet is a side
// panel, on a narrow window a sheet from the bottom.
TEST_F(HomePeriodKeysTest, TheKeysComeBackToThePillOfTheHomeBuiltWhileTheSheetStood) {
  setLastKnownUserId(u"owner"_s);
  setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
  const auto leave = qScopeGuard([] {
    setDesktopVerdictSource({});
    AppRouter::instance().setView(nullptr);
    forgetLastKnownUserId();
  });
  int renames = 0;
  for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
    SCOPED_TRACE(size.width());
    QWidget shell;
    shell.resize(size);
    auto* l = new QVBoxLayout(&shell);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(createRootWidget(&shell, container.get()));
    AppRouter::instance().go(u"/"_s);
    shell.show();
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    HomeScreen* home = nullptr;
    const auto pill = [&]() -> QAbstractButton* {
      if (!home) return nullptr;
      for (auto* b : home->findChildren<QAbstractButton*>(u"homePeriodPill"_s))
        if (b->isVisible()) return b;
      return nullptr;
    };
    const auto shownRows = [&] {
      QList<ActionSheetRow*> out;
      for (ActionSheetRow* row : shell.findChildren<ActionSheetRow*>())
        if (row->isVisible() && row->objectName().startsWith(u"homePeriod_"_s)) out << row;
      return out;
    };
    const auto settle = [&] {
      for (int i = 0; i < 6; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        if (home) home->renderNow();
      }
    };
    ASSERT_TRUE(test::eventually([&] {
      home = shell.findChild<HomeScreen*>();
      return home && home->isVisible() && pill();
    }));
    settle();
    // Opened by the keys.
    QPointer<QAbstractButton> opener = pill();
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), opener.data());
    QTest::keyClick(opener, Qt::Key_Space);
    ASSERT_TRUE(test::eventually([&] { return shownRows().size() == homePeriods().size(); })) << "no periods shown";
    settle();
    // (On the wide shell the panel narrows the home, which builds it again already.)
    QPointer<QAbstractButton> standing = pill();
    ASSERT_TRUE(standing);
    // A pull renames the shop: the home builds its blocks again under the sheet.
    run("UPDATE businesses SET name = ?, updated_at = updated_at + 1 WHERE id = 'biz'",
        u"Ali Traders %1"_s.arg(++renames));
    db->announce({u"businesses"_s});
    ASSERT_TRUE(test::eventually([&] {
      settle();
      return !opener && !standing && pill();
    })) << "the home was not built again";
    ASSERT_EQ(shownRows().size(), homePeriods().size()) << "the sheet went with the home's blocks";
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyClick(keys, Qt::Key_Escape);
    ASSERT_TRUE(test::eventually([&] {
      settle();
      return shownRows().isEmpty();
    })) << "the sheet stayed";
    settle();
    QWidget* now = QApplication::focusWidget();
    ASSERT_EQ(now, pill()) << "the keys are on " << nameOf(now).toStdString();
    // Enter on it opens the periods again; Escape gives the keys back to it.
    QTest::keyClick(now, Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return shownRows().size() == homePeriods().size(); })) << "Enter opened nothing";
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::eventually([&] {
      settle();
      return shownRows().isEmpty();
    }));
    ASSERT_EQ(QApplication::focusWidget(), pill());
    // Tab walks on inside the home that stands.
    QTest::keyClick(pill(), Qt::Key_Tab);
    settle();
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, pill());
    EXPECT_TRUE(next->isVisible()) << nameOf(next).toStdString();
    EXPECT_TRUE(home->isAncestorOf(next)) << "Tab went to " << nameOf(next).toStdString();
    AppRouter::instance().setView(nullptr);
  }
}

}  // namespace
}  // namespace qirvane
