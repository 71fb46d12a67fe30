// The home tab: blocks of the stored layout on narrow windows, the fixed dashboard on
// wide ones, the group card's geometry, the money cards' periods and the shortcut page.
#include <gtest/gtest.h>

#include "core/text/auto_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QWheelEvent>
#include <QDate>
#include <QTimeZone>
#include <QToolButton>
#include <QPushButton>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/repos/app_config_repo.h"
#include "core/auth/permission_providers.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/money/wallet_providers.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include <QHBoxLayout>
#include "core/theme/qirvane_theme.h"
#include "core/providers/shared_providers.h"
#include "core/util/time_util.h"
#include "features/home/edit_shortcuts_page.h"
#include "features/home/home_balances.h"
#include "features/home/home_group_card.h"
#include "features/common/home/home_charts.h"
#include "features/home/home_screen.h"
#include "features/common/kit/pull_refresh.h"
#include "features/common/kit/sync_refresh_button.h"
#include "support/background_reads.h"
#include "support/clock_from.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Doors rock in edit mode: even ones start at the turn's one end, odd ones halfway out,
// and every door swings the whole way out and back.
TEST(HomeGroupCardWobble, OddDoorsStartHalfwayOut) {
  const struct {
    qreal drive;
    int idx;
    qreal v;
  } cases[] = {{0, 0, 0},     {0, 1, 0.5},   {0.5, 0, 0.5},  {0.5, 1, 1.0}, {1.0, 0, 1.0},
               {1.0, 1, 0.5}, {1.5, 1, 0.0}, {1.75, 3, 0.25}, {1.5, 2, 0.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(homeWobbleValue(c.drive, c.idx), c.v) << c.drive << " " << c.idx;
}

TEST(HomeGroupGeometry, WorkedSizes) {
  const HomeGroupGeometry four = homeGroupGeometry(HomeTileStyle::tile, 4, 8, 300, false);
  EXPECT_DOUBLE_EQ(four.cellWidth, 75);
  EXPECT_DOUBLE_EQ(four.box, 60);
  const HomeGroupGeometry five = homeGroupGeometry(HomeTileStyle::tile, 5, 8, 300, false);
  EXPECT_DOUBLE_EQ(five.cellWidth, 60);
  EXPECT_DOUBLE_EQ(five.box, 52);
  EXPECT_NEAR(five.rowGap, 12.88, 1e-9);
  // Wide: six to a line at 500, the other four on a second line.
  const HomeGroupGeometry wrapped = homeGroupGeometry(HomeTileStyle::circle, 4, 10, 500, true);
  EXPECT_EQ(wrapped.shown, 10);
  ASSERT_EQ(wrapped.cells.size(), 10);
  EXPECT_DOUBLE_EQ(wrapped.cells[5].top(), wrapped.cells[0].top());
  EXPECT_GT(wrapped.cells[6].top(), wrapped.cells[5].bottom());
  EXPECT_EQ(homeGroupGeometry(HomeTileStyle::circle, 4, 10, 500, false).shown, 10);
  const HomeGroupGeometry big = homeGroupGeometry(HomeTileStyle::big, 4, 5, 300, false);
  EXPECT_DOUBLE_EQ(big.height, 3 * 92 + 2 * 10);
  EXPECT_DOUBLE_EQ(big.cells[4].left(), 0);
  // The block style shows small tiles in 88-point slots on wide windows.
  EXPECT_DOUBLE_EQ(homeGroupGeometry(HomeTileStyle::block, 3, 4, 600, true).cells[0].width(), 88);
}

TEST(HomeGroupTitle, References) {
  const Strings& en = stringsFor(AppLanguage::en);
  EXPECT_EQ(homeGroupTitle(std::nullopt, en), std::nullopt);
  EXPECT_EQ(homeGroupTitle(u"My row"_s, en), u"My row"_s);
  EXPECT_EQ(homeGroupTitle(u"@daily"_s, en), u"Daily work"_s);
  EXPECT_EQ(homeGroupTitle(u"@nothing"_s, en), QString());
  EXPECT_EQ(homeGroupTitle(u"@"_s, en), QString());
}

TEST(HomePeriods, Ranges) {
  struct Case {
    HomePeriod p;
    QDate today, from, to;
  } cases[] = {
      {HomePeriod::week, QDate(2026, 12, 14), QDate(2026, 12, 14), QDate(2026, 12, 14)},  // Monday
      {HomePeriod::week, QDate(2026, 12, 20), QDate(2026, 12, 14), QDate(2026, 12, 20)},  // Sunday
      {HomePeriod::lastMonth, QDate(2024, 3, 1), QDate(2024, 2, 1), QDate(2024, 2, 29)},
      {HomePeriod::lastMonth, QDate(2025, 3, 1), QDate(2025, 2, 1), QDate(2025, 2, 28)},
      {HomePeriod::lastMonth, QDate(2026, 1, 1), QDate(2025, 12, 1), QDate(2025, 12, 31)},
      {HomePeriod::yesterday, QDate(2026, 1, 1), QDate(2025, 12, 31), QDate(2025, 12, 31)},
      {HomePeriod::year, QDate(2026, 5, 9), QDate(2026, 1, 1), QDate(2026, 5, 9)},
      {HomePeriod::lastYear, QDate(2026, 5, 9), QDate(2025, 1, 1), QDate(2025, 12, 31)},
  };
  for (const Case& c : cases) {
    const auto r = homePeriodRange(c.p, c.today, std::nullopt);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->from, c.from) << homePeriodName(c.p).toStdString();
    EXPECT_EQ(r->to, c.to) << homePeriodName(c.p).toStdString();
  }
  EXPECT_FALSE(homePeriodRange(HomePeriod::lifetime, QDate(2026, 5, 9), std::nullopt).has_value());
  EXPECT_EQ(homePeriodFromName(u"lastMonth"_s), HomePeriod::lastMonth);
  EXPECT_EQ(homePeriodFromName(u"LastMonth"_s), std::nullopt);
}

TEST(HomeShortcutPage, MovesAndCaps) {
  const QStringList ids = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
  EXPECT_EQ(moveShortcut(ids, 0, 3), (QStringList{u"b"_s, u"c"_s, u"a"_s, u"d"_s}));
  EXPECT_EQ(moveShortcut(ids, 3, 1), (QStringList{u"a"_s, u"d"_s, u"b"_s, u"c"_s}));
  EXPECT_EQ(moveShortcut(ids, 1, 4), (QStringList{u"a"_s, u"c"_s, u"d"_s, u"b"_s}));

  EditShortcutsPage one(u"biz"_s, {u"logs"_s}, 390);
  one.renderNow();
  EXPECT_FALSE(one.findChild<QToolButton*>(u"esRemove_logs"_s)->isEnabled());
  one.removeAt(0);
  EXPECT_EQ(one.working(), QStringList{u"logs"_s});

  EditShortcutsPage full(u"biz"_s, homeActionDefaultOrder().mid(0, 7), 390);
  full.renderNow();
  EXPECT_FALSE(full.findChild<QPushButton*>(u"esAdd_trash"_s)->isEnabled());
  ASSERT_NE(full.findChild<QWidget*>(u"esMaxNote"_s), nullptr);
  EditShortcutsPage wide(u"biz"_s, homeActionDefaultOrder().mid(0, 7), 1280);
  wide.renderNow();
  wide.add(u"trash"_s);
  EXPECT_EQ(wide.working().last(), u"trash"_s);
}

// The page's own back arrow leaves without handing a list back; "Done" hands it back.
TEST(HomeShortcutPage, BackLeavesWithoutAList) {
  for (const char* button : {"esBack", "esDone"}) {
    SCOPED_TRACE(button);
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    auto* stack = new NavStack(&window);
    l->addWidget(stack);
    stack->pushPage(new QWidget, u"base"_s);
    auto* page = new EditShortcutsPage(u"biz"_s, {u"logs"_s, u"trash"_s}, 390);
    bool handed = false;
    QObject::connect(page, &EditShortcutsPage::done, page, [&handed](const QStringList&) { handed = true; });
    auto slot = stack->pushPage(page, u"EditShortcutsScreen"_s);
    window.show();
    page->renderNow();
    page->removeAt(0);
    auto* b = page->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_TRUE(b);
    b->click();
    QApplication::processEvents();
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(handed, QLatin1String(button) == QLatin1String("esDone"));
  }
}

// A shortcut is dragged by its grip straight to where it is let go, down or up.
TEST(HomeShortcutPage, AShortcutIsDraggedByItsGrip) {
  const QStringList ids = {u"logs"_s, u"trash"_s, u"tags"_s, u"export"_s};
  struct Case {
    const char* what;
    const char* dragged;
    const char* onto;  // let go over the lower half of this row
    QStringList expected;
  };
  const Case cases[] = {{"first below the third", "logs", "tags", {u"trash"_s, u"tags"_s, u"logs"_s, u"export"_s}},
                        {"last below the first", "export", "logs", {u"logs"_s, u"export"_s, u"trash"_s, u"tags"_s}},
                        {"onto itself", "trash", "trash", ids}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditShortcutsPage page(u"biz"_s, ids, 390);
    page.resize(390, 844);
    page.show();
    page.renderNow();
    QApplication::processEvents();
    QWidget* grip = page.findChild<QWidget*>(u"esDrag_"_s + QString::fromLatin1(c.dragged));
    QWidget* onto = page.findChild<QWidget*>(u"esRow_"_s + QString::fromLatin1(c.onto));
    ASSERT_TRUE(grip && onto);
    const QPoint target = grip->mapFromGlobal(onto->mapToGlobal(QPoint(20, onto->height() * 3 / 4)));
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(grip, QPoint(10, 10 + (target.y() > 10 ? 30 : -30)));
    QTest::mouseMove(grip, target);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, target);
    QApplication::processEvents();
    EXPECT_EQ(page.working(), c.expected);
  }
}

TEST(HomeBlocks, SplitAtTheCallingList) {
  HomeLayout l;
  l.blocks = {HomeBlock::callsBlock(), HomeBlock::learnBlock(), HomeBlock::widgetBlock(u"flow"_s)};
  HomeBlockSplit s = splitHomeBlocks(l);
  EXPECT_TRUE(s.before.isEmpty());
  EXPECT_TRUE(s.calls.has_value());
  EXPECT_EQ(s.after.size(), 2);
  EXPECT_FALSE(s.hasMainContent);
  l.blocks = {HomeBlock::balancesBlock({u"sales"_s}), HomeBlock::learnBlock()};
  s = splitHomeBlocks(l);
  EXPECT_EQ(s.before.size(), 2);
  EXPECT_FALSE(s.calls.has_value());
  EXPECT_TRUE(s.hasMainContent);
}

// The home's "today": the last day of a month, so that the month and the day end together.
const QDate kHomeToday(2026, 3, 31);

class HomeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = AppDb::openFile(test::testDir() + u"/home_screen.sqlite"_s, u"home"_s);
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', 'Ali Traders', 'PKR', 0, 0)");
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Bilal', 0, 0)");
    run("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, updated_at) "
        "VALUES ('k1', 'biz', 'p1', 1, 1, 0, 0, 0)");
    entry("e1", "gave", 500000, kHomeToday);
    entry("e2", "received", 120000, kHomeToday);
    entry("e3", "gave", 300000, kHomeToday.addMonths(-14));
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
  void entry(const char* id, const char* type, qint64 amount, const QDate& day) {
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) "
        "VALUES (?, 'biz', 'k1', ?, ?, ?, 0, 0)",
        QString::fromLatin1(id), QString::fromLatin1(type), amount, toUnixSeconds(localMidnight(day).addSecs(3600 * 13)));
  }
  std::unique_ptr<HomeScreen> show(QSize size) {
    auto screen = std::make_unique<HomeScreen>(*container);
    screen->resize(size);
    screen->show();
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      screen->renderNow();
    }
    return screen;
  }
  QList<HomeGroupCard*> cards(QWidget* w) { return w->findChildren<HomeGroupCard*>(); }

  // Noon of that day in the shop's zone, whatever the machine's zone is before SetUp sets it.
  test::ClockFrom clock{QDateTime(kHomeToday, QTime(12, 0), QTimeZone(QByteArrayLiteral("Asia/Karachi")))};
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(HomeScreenTest, ClassicHomeOnANarrowWindow) {
  auto screen = show(QSize(390, 844));
  EXPECT_FALSE(screen->wideBody());
  EXPECT_TRUE(screen->layoutState().isDefault);
  const QList<HomeGroupCard*> groups = cards(screen.get());
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[1]->shownDoors().size(), 7);  // the stored shortcuts, at most 7
  ASSERT_NE(groups[1]->corner(), nullptr);  // over the card's corner, on the card's parent
  EXPECT_EQ(groups[1]->corner()->objectName(), u"homeEditShortcuts"_s);
  EXPECT_TRUE(groups[1]->corner()->isVisible());
  auto* balances = screen->findChild<HomeBalancesBlock*>();
  ASSERT_NE(balances, nullptr);
  // The totals are read off the UI thread.
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(balances->totals().outPaisa, 800000);  // lifetime
  EXPECT_EQ(balances->totals().inPaisa, 120000);
  EXPECT_EQ(balances->collectedToday(), 120000);
  balances->setPeriod(HomePeriodChoice{HomePeriod::month, std::nullopt});
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(balances->totals().outPaisa, 500000);
  EXPECT_EQ(container->read(userPrefsProvider).get(u"home_period"_s), u"month"_s);
  EXPECT_EQ(screen->findChild<QWidget*>(u"homeEmptyCard"_s), nullptr);
}

// Pulling the home down past its top (a drag, or the wheel turned up there) runs one
// sync, and a second pull while it runs starts no other.
TEST_F(HomeScreenTest, PullingTheHomeDownRunsASync) {
  int runs = 0;
  std::shared_ptr<NavResultSlot> gate;  // the run ends when the gate completes
  container->read(syncNowSeamProvider).run = [&]() -> QCoro::Task<SyncNowOutcome> {
    ++runs;
    std::shared_ptr<NavResultSlot> waitOn = gate;
    auto waiting = awaitNavResult(waitOn);
    co_await waiting;
    co_return SyncNowOutcome{};
  };
  for (const QSize size : {QSize(390, 844), QSize(1280, 900)}) {
    SCOPED_TRACE(size.width());
    runs = 0;
    gate = std::make_shared<NavResultSlot>();
    auto screen = show(size);
    ASSERT_TRUE(screen->puller());
    auto* scroll = screen->findChild<QScrollArea*>(u"homeScroll"_s);
    ASSERT_TRUE(scroll);
    QWheelEvent up(QPointF(20, 20), scroll->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 240),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &up);
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(screen->puller()->refreshing());
    screen->puller()->pull();
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
    gate->complete(NavResult{});
    ASSERT_TRUE(test::waitFor([&] { return !screen->puller()->refreshing(); }, 2000));
  }
}

// A window whose page stack is the router's view, with a stand-in page for one screen,
// so that a test sees where the home leads.
struct RoutedWindow {
  RoutedWindow(ProviderContainer& container, const QString& screenId, QWidget* first) {
    auto* layout = new QVBoxLayout(&window);
    stack = new NavStack(&window);
    layout->addWidget(stack);
    setProviderContainer(&window, &container);
    registerScreen(container, screenId, [](const RouteMatch&, ProviderContainer&, QWidget* parent) -> QWidget* {
      auto* w = new QLabel(u"stand-in"_s, parent);
      w->setObjectName(u"standIn"_s);
      return w;
    });
    stack->replaceAll(first, u"home"_s);
    AppRouter::instance().setView(stack);
    window.resize(390, 844);
    window.show();
  }
  ~RoutedWindow() { AppRouter::instance().setView(nullptr); }
  bool arrived() const { return stack->findChild<QWidget*>(u"standIn"_s) != nullptr; }
  QWidget window;
  NavStack* stack = nullptr;
};

// The shop deleted on another device: its rows and photos leave this device and the
// splash picks where to land, instead of the home waiting on "…" for good.
TEST_F(HomeScreenTest, ADeletedActiveBusinessIsClearedAndTheSplashOpens) {
  RoutedWindow routed(*container, u"SplashScreen"_s, new HomeScreen(*container));
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  EXPECT_EQ(query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM parties WHERE business_id = 'biz'"_s), 1);
  run("UPDATE businesses SET deleted_at = 5, updated_at = 5 WHERE id = 'biz'");
  // The local rows go on the database's worker; waited for as the worker's other tests do.
  QElapsedTimer waited;
  waited.start();
  while (!routed.arrived() && waited.elapsed() < 10000) {
    test::settleBackgroundReads();
    QApplication::processEvents();
    QThread::msleep(1);
  }
  EXPECT_TRUE(routed.arrived());
  EXPECT_EQ(query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM businesses WHERE id = 'biz'"_s), 0);
  EXPECT_EQ(query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM parties WHERE business_id = 'biz'"_s), 0);
}

// With no business chosen the page holds only a turning ring in its middle; choosing
// one while the page is open replaces the ring with the home's cards.
TEST_F(HomeScreenTest, WithoutABusinessOnlyARingTurnsUntilOneIsChosen) {
  container->read(activeBusinessIdProvider).clear();
  auto screen = show(QSize(390, 844));
  const auto ring = [&] { return screen->findChild<QWidget*>(u"homeWait"_s); };
  ASSERT_NE(ring(), nullptr);
  EXPECT_TRUE(ring()->isVisibleTo(screen.get()));
  const QPoint middle = ring()->mapTo(screen.get(), ring()->rect().center());
  EXPECT_NEAR(middle.x(), screen->width() / 2, 2);
  EXPECT_TRUE(cards(screen.get()).isEmpty());
  container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    screen->renderNow();
  }
  EXPECT_EQ(ring(), nullptr);
  EXPECT_EQ(cards(screen.get()).size(), 2);
}

// The "Collected … today" line leads to the day book when the day book can be opened;
// the layout editor's preview shows the arrow without opening anything.
TEST_F(HomeScreenTest, TheSalesCardLeadsToTheDayBook) {
  RoutedWindow routed(*container, u"RoznamchaScreen"_s, new QLabel(u"home"_s));
  auto& journalOn = AppConfigRepo::notifiers().roznamchaEnabled;
  struct Case {
    const char* name;
    bool journal;
    std::optional<QHash<QString, QString>> staff;  // none: the owner
    bool preview;
    bool door;
  };
  const Case cases[] = {
      {"owner", true, std::nullopt, false, true},
      {"day book switched off", false, std::nullopt, false, false},
      {"staff without the day book", true, QHash<QString, QString>{{u"view_wallets"_s, u"true"_s}}, false, false},
      {"staff with it", true, QHash<QString, QString>{{u"view_wallets"_s, u"true"_s}, {u"view_roznamcha"_s, u"true"_s}}, false, true},
      {"preview", true, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journalOn.set(c.journal);
    container->read(walletViewerProvider).set(c.staff ? WalletViewer{true, *c.staff} : WalletViewer{});
    HomeBalancesBlock block(*container, u"biz"_s, u"PKR"_s, {u"sales"_s}, c.preview);
    block.resize(360, block.heightForWidth(360));
    block.show();
    const QRectF door = block.dayBookRect();
    EXPECT_EQ(!door.isEmpty(), c.door);
    if (!c.door) continue;
    QTest::mouseClick(&block, Qt::LeftButton, {}, door.center().toPoint());
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    EXPECT_EQ(routed.arrived(), !c.preview);  // a preview shows the arrow and takes no tap
    routed.stack->replaceAll(new QLabel(u"home"_s), u"home"_s);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  journalOn.set(true);
  container->read(walletViewerProvider).set(WalletViewer{});
}

// The bell's badge: the unread alerts ("view_alerts"), else a bare dot for unread
// customer messages ("chat_customers"), else none.
TEST_F(HomeScreenTest, TheAlertsBellShowsWhatIsUnread) {
  struct Case {
    qint64 alerts, messages;
    bool viewAlerts, chat;
    std::optional<QString> badge;
  };
  const Case cases[] = {
      {3, 2, true, true, u"3"_s},      {0, 2, true, true, u""_s},  {0, 2, true, false, std::nullopt},
      {3, 0, false, true, std::nullopt}, {0, 0, true, true, std::nullopt}, {120, 0, true, false, u"120"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alerts << " " << c.messages << " " << c.viewAlerts << c.chat);
    const auto cell = [](qint64 n) {
      auto v = std::make_shared<AsyncCell<qint64>>();
      v->setData(n);
      return v;
    };
    ProviderContainer scoped({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                              notificationsUnreadProvider.overrideWithValue(cell(c.alerts)),
                              unreadMessagesProvider.overrideWithValue(cell(c.messages)),
                              canSeeAlertsProvider.overrideWithValue(std::make_shared<bool>(true)),
                              hasPermProvider.overrideWith([c](Ref&, const QString& key) {
                                if (key == u"view_alerts"_s) return std::make_shared<bool>(c.viewAlerts);
                                if (key == u"chat_customers"_s) return std::make_shared<bool>(c.chat);
                                return std::make_shared<bool>(true);
                              })});
    scoped.read(appModeProvider).set(appmode::kShopkeeper);
    scoped.read(activeBusinessIdProvider).setBusiness(u"biz"_s);
    HomeScreen screen(scoped);
    screen.resize(390, 844);
    screen.show();
    for (int i = 0; i < 4; ++i) {
      test::settleBackgroundReads();
      QApplication::processEvents();
      screen.renderNow();
    }
    ASSERT_NE(screen.alertsBell(), nullptr);
    EXPECT_TRUE(screen.alertsBell()->isVisible());
    EXPECT_EQ(screen.alertsBell()->badge(), c.badge);
  }
}

TEST_F(HomeScreenTest, StoredLayoutDrivesTheNarrowHome) {
  UserPrefs& prefs = container->read(userPrefsProvider);
  // A design of live cards and the calling list alone: the empty-home card shows.
  prefs.set(homeLayoutKey(u"biz"_s), u"{\"blocks\":[{\"t\":\"learn\"},{\"t\":\"calls\"}]}"_s);
  auto screen = show(QSize(390, 844));
  EXPECT_NE(screen->findChild<QWidget*>(u"homeEmptyCard"_s), nullptr);
  // Its words: muted, centred, at most three lines.
  auto* words = screen->findChild<AutoText*>(u"homeEmptyText"_s);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->text(), u"Your home screen is empty. Put something on it."_s);
  EXPECT_EQ(words->content().maxLines, 3);
  // A stored "shortcuts" group shows all its items and no pencil.
  prefs.set(homeLayoutKey(u"biz"_s),
            u"{\"blocks\":[{\"t\":\"group\",\"id\":\"shortcuts\",\"items\":[\"new_khata\",\"new_customer\",\"tags\",\"logs\",\"zakat\",\"reminders\",\"receive\",\"add_entry\",\"messages\"]}]}"_s);
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    screen->renderNow();
  }
  EXPECT_FALSE(screen->layoutState().isDefault);
  EXPECT_EQ(screen->findChild<QWidget*>(u"homeEmptyCard"_s), nullptr);
  const QList<HomeGroupCard*> groups = cards(screen.get());
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups[0]->shownDoors().size(), 9);
  EXPECT_EQ(screen->findChild<QToolButton*>(u"homeEditShortcuts"_s), nullptr);
  // Staff never get the pencil on the classic home.
  prefs.set(homeLayoutKey(u"biz"_s), std::nullopt);
  container->read(appModeProvider).set(appmode::kEmployee);
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    screen->renderNow();
  }
  EXPECT_EQ(screen->findChild<QToolButton*>(u"homeEditShortcuts"_s), nullptr);
}

TEST_F(HomeScreenTest, WideDashboardIgnoresTheStoredLayout) {
  container->read(userPrefsProvider)
      .set(homeLayoutKey(u"biz"_s), u"{\"blocks\":[{\"t\":\"learn\"},{\"t\":\"calls\"}]}"_s);
  auto screen = show(QSize(1280, 800));
  EXPECT_TRUE(screen->wideBody());
  EXPECT_EQ(screen->findChild<QWidget*>(u"homeEmptyCard"_s), nullptr);
  const QList<HomeGroupCard*> groups = cards(screen.get());
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[1]->shownDoors().size(), defaultShortcutCountFor(1280));
}

// In a 900-wide window beside the sidebar every shortcut is drawn, and the pencil sits
// over the card's top-right corner (13 above, 6 beyond) clear of the doors.
TEST_F(HomeScreenTest, TheNarrowestWindowKeepsEveryShortcutAndThePencilOnTheCorner) {
  QWidget window;
  window.resize(900, 700);
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  auto* sidebar = new QWidget(&window);
  sidebar->setFixedWidth(240);
  row->addWidget(sidebar);
  auto* screen = new HomeScreen(*container, &window);
  row->addWidget(screen, 1);
  window.show();
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    screen->renderNow();
  }
  HomeGroupCard* quick = nullptr;
  for (HomeGroupCard* c : cards(screen))
    if (c->corner()) quick = c;
  ASSERT_TRUE(quick);
  const int doors = int(quick->shownDoors().size());
  EXPECT_EQ(doors, defaultShortcutCountFor(900));
  QWidget* pencil = quick->corner();
  ASSERT_TRUE(pencil->isVisible());
  QWidget* host = pencil->parentWidget();
  const QRectF card = quick->cardRect(quick->width()).translated(quick->mapTo(host, QPoint(0, 0)));
  EXPECT_EQ(pencil->geometry().right() + 1, int(card.right()) + 6);
  EXPECT_EQ(pencil->geometry().top(), int(card.top()) - 13);
  for (int i = 0; i < doors; ++i) {
    SCOPED_TRACE(i);
    const QRectF box = quick->doorBox(i);
    ASSERT_FALSE(box.isEmpty()) << "a shortcut is not drawn";
    EXPECT_FALSE(QRectF(pencil->geometry()).intersects(box.translated(quick->mapTo(host, QPoint(0, 0)))));
  }
  test::savePng(&window, QStringLiteral("home_900_light"));
  ThemeController::instance().setTheme(buildQirvaneThemeDark());
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  test::savePng(&window, QStringLiteral("home_900_dark"));
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

// The money-in-and-out, khata-split and top-debtors cards are the owner's: staff on
// the wide home see none of them, beside the balances or below.
TEST_F(HomeScreenTest, WideHomeChartsAreTheOwnersOnly) {
  for (const QSize size : {QSize(1280, 800), QSize(1600, 900)}) {
    SCOPED_TRACE(size.width());
    container->read(appModeProvider).set(appmode::kShopkeeper);
    auto screen = show(size);
    ASSERT_TRUE(screen->wideBody());
    EXPECT_FALSE(screen->findChildren<DesktopChartCard*>().isEmpty());
    container->read(appModeProvider).set(appmode::kEmployee);
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      screen->renderNow();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen->findChildren<DesktopChartCard*>().isEmpty());
    test::savePng(screen.get(), QStringLiteral("home_wide_staff_%1").arg(size.width()));
  }
}

// The wide home follows the width its page offers: resized across the 900-point split it
// is the home built at the new width, and the balances column keeps its share beside the flow card.
TEST_F(HomeScreenTest, TheWideHomeFollowsThePageWidth) {
  container->read(appModeProvider).set(appmode::kShopkeeper);
  const auto shape = [](HomeScreen& screen) {
    QStringList out;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* card : screen.findChildren<DesktopChartCard*>()) out << QString::number(int(card->kind()));
    if (auto* balances = screen.findChild<HomeBalancesBlock*>()) out << (balances->maximumWidth() < QWIDGETSIZE_MAX ? u"fixed"_s : u"free"_s);
    return out;
  };
  const auto settleAt = [](HomeScreen& screen, QSize size) {
    screen.resize(size);
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      screen.renderNow();
    }
  };
  for (const auto& [from, to] : {std::pair{QSize(1066, 800), QSize(846, 800)}, std::pair{QSize(846, 800), QSize(1066, 800)}}) {
    SCOPED_TRACE(from.width());
    auto direct = show(to);
    auto resized = show(from);
    settleAt(*resized, to);
    EXPECT_EQ(shape(*resized), shape(*direct));
  }
  auto screen = show(QSize(1066, 800));
  auto* balances = screen->findChild<HomeBalancesBlock*>();
  ASSERT_TRUE(balances);
  const int before = balances->width();
  settleAt(*screen, QSize(1100, 800));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  balances = screen->findChild<HomeBalancesBlock*>();
  ASSERT_TRUE(balances);
  EXPECT_GT(balances->width(), before) << "the balances column widens with the page";
}

TEST_F(HomeScreenTest, Pictures) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      container->read(languageProvider).setValue(lang);
      test::MemoryLanguage current(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        auto screen = show(size);
        test::savePng(screen.get(), u"home_%1_%2_%3"_s.arg(dark ? u"dark"_s : u"light"_s, appLanguageName(lang)).arg(size.width()));
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST_F(HomeScreenTest, FooterAndTabBackButton) {
  EXPECT_TRUE(homeFooterOn(*container));
  QWidget narrow;
  narrow.resize(390, 800);
  EXPECT_EQ(homeTabBackButton(&narrow, *container), nullptr);
  container->read(userPrefsProvider).set(homeLayoutKey(u"biz"_s), homePreset(u"allinone"_s, {}).toJsonString());
  EXPECT_FALSE(homeFooterOn(*container));
  QWidget* back = homeTabBackButton(&narrow, *container);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->toolTip(), u"Back"_s);
  container->read(homeTabProvider).set(3);
  static_cast<QToolButton*>(back)->click();
  EXPECT_EQ(container->read(homeTabProvider).value(), 0);
  QWidget wide;
  wide.resize(1280, 800);
  EXPECT_EQ(homeTabBackButton(&wide, *container), nullptr);
}

}  // namespace
}  // namespace qirvane

#include "entry/app_root.h"
#include "features/shell/home_shell.h"

namespace qirvane {
namespace {

TEST_F(HomeScreenTest, TheShellsHomeTabOnNarrowAndWideWindows) {
  registerShellScreens(*container);
  HomeShell shell(*container);
  shell.resize(390, 844);
  shell.show();
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  HomeScreen* home = shell.findChild<HomeScreen*>();
  ASSERT_NE(home, nullptr);
  home->renderNow();
  EXPECT_TRUE(shell.state().feeds.footerOn);
  // A stored layout without the bottom menu hides the phone bar.
  container->read(userPrefsProvider).set(homeLayoutKey(u"biz"_s), homePreset(u"allinone"_s, {}).toJsonString());
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    home->renderNow();
  }
  EXPECT_FALSE(shell.state().feeds.footerOn);
  test::savePng(&shell, u"home_shell_narrow"_s);
  shell.resize(1280, 800);
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    home->renderNow();
  }
  EXPECT_TRUE(shell.showsWideShell());
  EXPECT_TRUE(home->wideBody());
  test::savePng(&shell, u"home_shell_wide"_s);
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// A long business name keeps to one line in the bar: it gives way to the drop-down mark
// and the bar's buttons instead of pushing them off the window.
TEST_F(HomeScreenTest, ALongBusinessNameGivesWayToTheBarButtons) {
  run("UPDATE businesses SET name = 'Ali Traders and General Order Suppliers of Anarkali Bazaar Lahore' WHERE id = 'biz'");
  db->announce({u"businesses"_s});
  auto screen = show(QSize(390, 844));
  auto* title = screen->findChild<QLabel*>(u"homeBusinessName"_s);
  auto* arrow = screen->findChild<QLabel*>(u"homeBusinessArrow"_s);
  auto* customize = screen->findChild<QToolButton*>(u"homeCustomize"_s);
  ASSERT_TRUE(title && arrow && customize);
  EXPECT_TRUE(title->text().startsWith(u"Ali Traders and General"_s));  // the whole name is kept
  EXPECT_FALSE(arrow->isHidden());
  EXPECT_LE(title->geometry().right(), arrow->geometry().left());
  EXPECT_LE(arrow->geometry().right(), customize->geometry().left());
  EXPECT_LE(customize->mapTo(screen.get(), QPoint(customize->width(), 0)).x(), screen->width());
}

TEST_F(HomeScreenTest, DuplicateBellCountsFlaggedEntries) {
  db->connection().run(u"UPDATE entries SET duplicate_flag = 1 WHERE id IN ('e1', 'e3')"_s);
  auto screen = show(QSize(390, 844));
  auto* bell = screen->findChild<HomeAlertsBell*>(u"homeDuplicates"_s);
  ASSERT_NE(bell, nullptr);
  ASSERT_TRUE(test::settleBackgroundReads());  // the flagged entries are read off the UI thread
  screen->renderNow();
  EXPECT_FALSE(bell->isHidden());
  EXPECT_EQ(bell->badge(), std::optional<QString>(u"2"_s));  // the count as the warning mark's badge
  EXPECT_TRUE(bell->toolTip().endsWith(u" (2)"_s));
  // Staff without the right to delete entries never see it.
  container->read(appModeProvider).set(appmode::kEmployee);
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    screen->renderNow();
  }
  EXPECT_TRUE(bell->isHidden());
}

}  // namespace
}  // namespace qirvane

#include <QDateEdit>
#include <QDialogButtonBox>

namespace qirvane {
namespace {

TEST(HomePeriods, CustomRangeIsPickedOrLeftAlone) {
  std::optional<HomeDayRange> got;
  QDialog* dialog = pickHomeDayRange(nullptr, HomeDayRange{QDate(2024, 2, 1), QDate(2024, 2, 29)},
                                     [&got](const HomeDayRange& r) { got = r; });
  const QList<QDateEdit*> edits = dialog->findChildren<QDateEdit*>();
  ASSERT_EQ(edits.size(), 2);
  EXPECT_EQ(edits[0]->minimumDate(), QDate(2000, 1, 1));
  // The buttons carry the program's words, not the toolkit's ("&OK", "&Cancel").
  EXPECT_EQ(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(), currentStrings()[Txt::ok]);
  EXPECT_EQ(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(), currentStrings()[Txt::cancel]);
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->to, QDate(2024, 2, 29));
  got.reset();
  QDialog* again = pickHomeDayRange(nullptr, std::nullopt, [&got](const HomeDayRange& r) { got = r; });
  again->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  EXPECT_FALSE(got.has_value());
  QApplication::processEvents();
}

}  // namespace
}  // namespace qirvane

#include <QScopeGuard>

#include "core/nav/route_guard.h"
#include "core/responsive/dock_panel_host.h"
#include "features/common/kit/action_sheet.h"

namespace qirvane {
namespace {

// On the wide shell the periods open in the side panel, which narrows the home below the
// width where the balances stand beside the flow card. The home built again at that width
// keeps the panel open, by a tap on the pill and by the keys alike, and a period chosen
// there is the one the sales figure counts.
TEST_F(HomeScreenTest, ThePeriodPanelStaysOpenWhileItNarrowsTheWideHome) {
  // The owner's app as it boots, at "/" in a 1280 by 800 window.
  setLastKnownUserId(u"owner"_s);
  QWidget shell;
  shell.resize(1280, 800);
  auto* l = new QVBoxLayout(&shell);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(createRootWidget(&shell, container.get()));
  setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
  AppRouter::instance().go(u"/"_s);
  shell.show();
  const auto leave = qScopeGuard([] {
    setDesktopVerdictSource({});
    AppRouter::instance().setView(nullptr);
    forgetLastKnownUserId();
  });
  HomeScreen* home = nullptr;
  ASSERT_TRUE(test::eventually([&] {
    home = shell.findChild<HomeScreen*>();
    return home && home->isVisible() && home->wideBody() && home->findChild<HomeBalancesBlock*>();
  }));
  auto* dock = DockPanelHost::maybeOf(home);
  ASSERT_NE(dock, nullptr);
  const auto block = [&] { return home->findChild<HomeBalancesBlock*>(); };
  const auto shownRows = [&] {
    QList<ActionSheetRow*> out;
    for (ActionSheetRow* row : shell.findChildren<ActionSheetRow*>())
      if (row->isVisible() && row->objectName().startsWith(u"homePeriod_"_s)) out << row;
    return out;
  };
  // Settled: no panel, or the panel fully in and the home built again below the split
  // (the balances no longer hold a fixed share beside the flow card).
  const auto settled = [&] {
    return test::eventually([&] {
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      HomeBalancesBlock* b = block();
      if (!b) return false;
      if (!dock->hasPanel()) return b->maximumWidth() < QWIDGETSIZE_MAX;
      return dock->reveal() == 1.0 && b->maximumWidth() == QWIDGETSIZE_MAX;
    });
  };
  ASSERT_TRUE(test::eventually([&] { return block()->totals().outPaisa == 800000; }));  // lifetime: every sale
  struct Way {
    const char* name;
    std::function<void(HomeBalancesBlock*)> open;
  } ways[] = {
      {"tap", [](HomeBalancesBlock* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->pillRect().center().toPoint()); }},
      {"Space",
       [](HomeBalancesBlock* b) {
         auto* key = b->findChild<QAbstractButton*>(u"homePeriodPill"_s);
         ASSERT_NE(key, nullptr);
         key->setFocus(Qt::TabFocusReason);
         QTest::keyClick(key, Qt::Key_Space);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(settled());
    way.open(block());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(dock->isOpen());
    EXPECT_EQ(shownRows().size(), homePeriods().size());
    // Closed again by its own stack, as Escape does.
    if (dock->isOpen()) dock->close();
    ASSERT_TRUE(test::eventually([&] { return !dock->hasPanel(); }));
  }
  ASSERT_TRUE(settled());
  block()->findChild<QAbstractButton*>(u"homePeriodPill"_s)->click();
  ASSERT_TRUE(settled());
  ActionSheetRow* today = nullptr;
  for (ActionSheetRow* row : shownRows())
    if (row->objectName() == u"homePeriod_today"_s) today = row;
  ASSERT_NE(today, nullptr);
  QTest::mouseClick(today, Qt::LeftButton, {}, today->mainRect().center().toPoint());
  ASSERT_TRUE(test::eventually([&] {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    home->renderNow();
    return !dock->hasPanel() && block() && block()->period().period == HomePeriod::today &&
           block()->totals().outPaisa == 500000;
  }));
}

}  // namespace
}  // namespace qirvane

