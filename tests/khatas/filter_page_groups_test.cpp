// A hidden group keeps its khatas on its own screen and off the board.
#include <gtest/gtest.h>

#include <QImage>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "board_fixture.h"
#include "core/auth/permission_providers.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/repos/khata_group_repo.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/comms/chat_messaging.h"
#include "features/common/kit/snack_bar.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/filter_kit.h"
#include "features/khatas/khata_filter_page.h"
#include "features/khatas/khata_groups_screens.h"
#include "features/khatas/khatas_screen.h"
#include "entry/feature_hooks.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::BoardFixture;

TEST(KhataGroups, AHiddenGroupKeepsItsKhatasOnItsScreenAndOffTheBoard) {
  BoardFixture f(10);
  KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
  const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  repo.addKhatas(QStringLiteral("biz"), gid, QStringLiteral("owner-1"), {QStringLiteral("k0001"), QStringLiteral("k0002")});

  KhataGroupsScreen list(*f.container);
  list.resize(420, 600);
  list.show();
  BoardFixture::settle();
  EXPECT_EQ(list.rowCount(), 1);
  test::savePng(&list, QStringLiteral("khatas_groups_390"));

  KhataGroupDetailScreen detail(*f.container, gid);
  detail.resize(420, 700);
  detail.show();
  BoardFixture::settle();
  EXPECT_EQ(detail.model()->rowCount(), 2);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  const int before = board.model()->rowCount();
  detail.setHidden(true);
  BoardFixture::settle();
  ASSERT_TRUE(detail.group());
  EXPECT_TRUE(detail.group()->hidden());
  EXPECT_EQ(detail.model()->rowCount(), 2);
  EXPECT_EQ(board.model()->rowCount(), before - 2);
  detail.renderNow();
  // The hidden notice leads with the crossed-out eye.
  auto* hiddenIcon = detail.findChild<QLabel*>(QStringLiteral("groupHiddenIcon"));
  ASSERT_TRUE(hiddenIcon);
  EXPECT_TRUE(hiddenIcon->isVisible());
  // It stands in a tinted box, set off from the page around it.
  {
    QWidget* notice = detail.findChild<QWidget*>(QStringLiteral("groupHiddenNotice"));
    ASSERT_TRUE(notice);
    const QImage shot = detail.grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QPoint inside = notice->mapTo(&detail, QPoint(notice->width() / 2, 8));
    const QPoint beside = notice->mapTo(&detail, QPoint(4, notice->height() / 2));
    EXPECT_NE(shot.pixelColor(int(inside.x() * dpr), int(inside.y() * dpr)),
              shot.pixelColor(int(beside.x() * dpr), int(beside.y() * dpr)));
  }
  test::savePng(&detail, QStringLiteral("khatas_group_detail_390"));
  detail.setHidden(false);
  BoardFixture::settle();
  EXPECT_EQ(board.model()->rowCount(), before);

  // The add picker offers every khata not in the group, settled ones included.
  KhataMemberPicker adder(*f.container, QStringLiteral("biz"), gid, true);
  adder.resize(420, 700);
  adder.show();
  BoardFixture::settle();
  EXPECT_EQ(adder.model()->rowCount(), 8);
  for (int i = 0; i < adder.model()->rowCount(); ++i)
    EXPECT_NE(adder.model()->rowAt(i).khata.id(), QStringLiteral("k0001"));
  adder.toggle(QStringLiteral("k0003"));
  adder.toggle(QStringLiteral("k0005"));
  EXPECT_EQ(adder.ticked().size(), 2);
  test::savePng(&adder, QStringLiteral("khatas_group_add_390"));
  KhataMemberPicker remover(*f.container, QStringLiteral("biz"), gid, false);
  remover.show();
  BoardFixture::settle();
  EXPECT_EQ(remover.model()->rowCount(), 2);
  // Taking khatas out is the red action; a search that finds nothing says so.
  auto* action = remover.findChild<QPushButton*>(QStringLiteral("pickerAction"));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->property("qirvaneButton").toString(), QStringLiteral("danger"));
  auto* none = adder.findChild<QLabel*>(QStringLiteral("pickerNoResults"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->isVisible());
  adder.setSearch(QStringLiteral("nobody by this name"));
  BoardFixture::settle();
  EXPECT_EQ(adder.model()->rowCount(), 0);
  EXPECT_TRUE(none->isVisible());
  EXPECT_EQ(none->text(), QStringLiteral("No results"));
}

// The add picker looks further behind a turning ring while the group's members fill
// the first page, and hands back the ticked khatas in the order they were ticked.
// Without an active business the groups list is an empty page: no back button, no title,
// no "New group", no rows and no empty-state text; choosing a business brings it back.
TEST(KhataGroups, TheListIsAnEmptyPageWithoutABusiness) {
  BoardFixture f(2);
  KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
  repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  KhataGroupsScreen list(*f.container);
  list.resize(420, 600);
  list.show();
  BoardFixture::settle();
  const auto shown = [&](const char* name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : list.findChildren<QWidget*>(QString::fromLatin1(name)))
      if (w->isVisible()) return true;
    return false;
  };
  for (const std::optional<QString>& business : {std::optional<QString>(), std::optional<QString>(QStringLiteral("biz"))}) {
    SCOPED_TRACE(business.value_or(QStringLiteral("no business")).toStdString());
    if (business)
      f.container->read(activeBusinessIdProvider).setBusiness(*business);
    else
      f.container->read(activeBusinessIdProvider).clear();
    BoardFixture::settle();
    for (const char* part : {"groupsBack", "groupsNew"}) EXPECT_EQ(shown(part), business.has_value()) << part;
    EXPECT_EQ(list.rowCount(), business ? 1 : 0);
    EXPECT_FALSE(shown("groupsEmpty"));
    if (!business) test::savePng(&list, QStringLiteral("khatas_groups_no_business_420"));
  }
}

// A group's page without an active business is empty too, also for the owner, whose
// rights need no business: no title, search, list, reminder or message buttons.
TEST(KhataGroups, AGroupsPageIsEmptyWithoutABusiness) {
  BoardFixture f(2);
  KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
  const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  for (const std::optional<QString>& business : {std::optional<QString>(), std::optional<QString>(QStringLiteral("biz"))}) {
    SCOPED_TRACE(business.value_or(QStringLiteral("no business")).toStdString());
    if (business)
      f.container->read(activeBusinessIdProvider).setBusiness(*business);
    else
      f.container->read(activeBusinessIdProvider).clear();
    KhataGroupDetailScreen detail(*f.container, gid);
    detail.resize(420, 600);
    detail.show();
    BoardFixture::settle();
    QStringList shown;
    for (QWidget* w : detail.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible()) shown << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    EXPECT_EQ(shown.isEmpty(), !business) << shown.join(u", ").toStdString();
    if (!business) test::savePng(&detail, QStringLiteral("khata_group_no_business_420"));
  }
}

TEST(KhataGroups, TheAddPickerLooksFurtherBehindARingAndKeepsTheTickingOrder) {
  BoardFixture f(60);
  KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
  const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  QStringList members;
  for (int i = 11; i <= 60; ++i) members << QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
  repo.addKhatas(QStringLiteral("biz"), gid, QStringLiteral("owner-1"), members);
  KhataMemberPicker adder(*f.container, QStringLiteral("biz"), gid, true);
  adder.resize(420, 700);
  auto* ring = adder.findChild<QWidget*>(QStringLiteral("pickerRing"));
  ASSERT_TRUE(ring);
  // The newest 50 khatas are all members: the first answer shows no row.
  struct ShowCount : QObject {
    int shown = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) ++shown;
      return false;
    }
  } seen;
  ring->installEventFilter(&seen);
  adder.show();
  EXPECT_TRUE(test::waitFor([&] {
    BoardFixture::settle();
    return adder.model()->rowCount() == 10;
  }, 5000));
  EXPECT_GE(seen.shown, 1) << "no ring while the first page held only members";
  EXPECT_FALSE(adder.searchingFurther());
  EXPECT_TRUE(adder.findChild<QListView*>()->isVisible());
  const struct {
    const char* khata;
    QStringList order;
  } ticks[] = {
      {"k0007", {"k0007"}},
      {"k0002", {"k0007", "k0002"}},
      {"k0009", {"k0007", "k0002", "k0009"}},
      {"k0007", {"k0002", "k0009"}},
      {"k0007", {"k0002", "k0009", "k0007"}},
  };
  for (const auto& t : ticks) {
    adder.toggle(QString::fromLatin1(t.khata));
    EXPECT_EQ(adder.tickedInOrder(), t.order) << t.khata;
  }
  auto* action = adder.findChild<QPushButton*>(QStringLiteral("pickerAction"));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->text(), QStringLiteral("Add (3)"));
}

// A link to one khata of a group makes its row glow once, when the row has come.
TEST(KhataGroups, ALinkToAMemberMakesItsRowGlow) {
  BoardFixture f(6);
  registerKhataGroupScreens(*f.container);
  KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
  const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  repo.addKhatas(QStringLiteral("biz"), gid, QStringLiteral("owner-1"), {QStringLiteral("k0001"), QStringLiteral("k0004")});
  const struct {
    QString location;
    QString pulsing;
    bool glows;
  } cases[] = {
      {focusLocation(QStringLiteral("/khata-group/") + gid, QStringLiteral("k0004"), QStringLiteral("khata")), "k0004", true},
      // Not in the group: nothing to glow.
      {focusLocation(QStringLiteral("/khata-group/") + gid, QStringLiteral("k0002"), QStringLiteral("khata")), "k0002", false},
      // Another kind of target names no khata.
      {focusLocation(QStringLiteral("/khata-group/") + gid, QStringLiteral("k0004"), QStringLiteral("party")), "", false},
      {QStringLiteral("/khata-group/") + gid, "", false},
  };
  for (const auto& c : cases) {
    const std::optional<RouteMatch> match = resolveLocation(c.location);
    ASSERT_TRUE(match) << c.location.toStdString();
    const ScreenFactory* factory = f.container->read(screenRegistryProvider).screen(QStringLiteral("KhataGroupDetailScreen"));
    ASSERT_TRUE(factory);
    std::unique_ptr<QWidget> page((*factory)(*match, *f.container, nullptr));
    auto* detail = qobject_cast<KhataGroupDetailScreen*>(page.get());
    ASSERT_TRUE(detail);
    detail->resize(420, 700);
    detail->show();
    EXPECT_TRUE(test::waitFor([&] {
      BoardFixture::settle();
      return detail->model()->rowCount() == 2;
    }, 5000));
    EXPECT_EQ(detail->pulsingId(), c.pulsing) << c.location.toStdString();
    EXPECT_EQ(detail->pulseStarted(), c.glows) << c.location.toStdString();
    // The shared highlight, laid over the linked row's card.
    auto* pulse = detail->findChild<HighlightPulse*>(QStringLiteral("khataGroupFocusPulse"));
    EXPECT_EQ(pulse != nullptr, c.glows) << c.location.toStdString();
    if (pulse) {
      BoardFixture::settle();
      EXPECT_TRUE(pulse->isVisible());
      EXPECT_TRUE(pulse->isDone());
    }
  }
}

// The group's actions reach its customers at once: "Send message" opens the message
// sheet for the members' customers with an app login only, "Remind" goes straight to
// the review of reminders, and without any login both say so.
TEST(KhataGroups, RemindAndMessageReachTheGroupsCustomers) {
  BoardFixture f(6);
  bindFeatureHooks(*f.container);  // as the program binds the group message sheet
  KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
  const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  repo.addKhatas(QStringLiteral("biz"), gid, QStringLiteral("owner-1"),
                 {QStringLiteral("k0001"), QStringLiteral("k0002"), QStringLiteral("k0004")});
  QWidget window;
  window.resize(420, 800);
  auto* l = new QVBoxLayout(&window);
  auto* detail = new KhataGroupDetailScreen(*f.container, gid, &window);
  l->addWidget(detail);
  window.show();
  BoardFixture::settle();
  const auto shown = [&window](const QString& name) {
    for (auto* w : window.findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  const auto snack = [&window] {
    auto* host = SnackBarHost::of(&window);
    return host && host->current() ? host->current()->message() : QString();
  };
  ASSERT_TRUE(shown(QStringLiteral("groupRemind")) && shown(QStringLiteral("groupMessage")));

  // Nobody has a login yet.
  spawn(detail->messageGroup(), detail, QStringLiteral("test"));
  BoardFixture::settle();
  EXPECT_EQ(snack(), QStringLiteral("No customers with an app login to remind."));
  EXPECT_FALSE(window.findChild<GroupMessageSheet*>());

  f.db->connection().run(QStringLiteral("UPDATE parties SET linked_user_id = 'cust-1' WHERE id IN ('p0001', 'p0005')"));
  spawn(detail->messageGroup(), detail, QStringLiteral("test"));
  BoardFixture::settle();
  auto* sheet = window.findChild<GroupMessageSheet*>();
  ASSERT_TRUE(sheet);
  QStringList labels;
  for (auto* label : sheet->findChildren<QLabel*>()) labels << label->text();
  // p0005 has a login but no khata in the group.
  EXPECT_TRUE(labels.contains(QStringLiteral("Market street \u00B7 1 customers"))) << labels.join(u'|').toStdString();
  NavStack::of(sheet)->pop();
  BoardFixture::settle();

  spawn(detail->remindGroup(), detail, QStringLiteral("test"));
  BoardFixture::settle();
  EXPECT_TRUE(shown(QStringLiteral("remindReview")));
  EXPECT_FALSE(shown(QStringLiteral("remindAudience"))) << "the group's reminders ask no audience";
}

// A member row carries the quick-view eye and, for those who manage groups, the remove
// icon at its end: the eye opens the khata's quick view, the icon asks and takes the
// khata out of the group.
TEST(KhataGroups, EachRowsEyeAndRemoveIconActOnItsKhata) {
  for (const bool manager : {true, false}) {
    SCOPED_TRACE(manager ? "the owner" : "staff without the group right");
    BoardFixture f(4, manager ? QStringLiteral("group_row_owner") : QStringLiteral("group_row_staff"));
    KhataGroupRepo& repo = f.container->read(khataGroupRepoProvider);
    const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
    repo.addKhatas(QStringLiteral("biz"), gid, QStringLiteral("owner-1"), {QStringLiteral("k0001"), QStringLiteral("k0002")});
    // Staff: every right but the one over groups.
    ProviderContainer staff(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(f.db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([](Ref&, const QString& key) { return std::make_shared<bool>(key != u"manage_khata_groups"); })});
    staff.read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    QWidget window;
    window.resize(420, 800);
    auto* l = new QVBoxLayout(&window);
    auto* detail = new KhataGroupDetailScreen(manager ? *f.container : staff, gid, &window);
    l->addWidget(detail);
    window.show();
    BoardFixture::settle();
    ASSERT_EQ(detail->model()->rowCount(), 2);
    auto* list = detail->findChild<QListView*>(QStringLiteral("groupList"));
    ASSERT_TRUE(list);
    const QRect row = list->visualRect(detail->model()->index(0, 0));
    const QRect eye = detail->rowDelegate()->eyeRect(row);
    const QRect remove = detail->rowDelegate()->removeRect(row);
    ASSERT_FALSE(eye.isEmpty());
    EXPECT_EQ(remove.isEmpty(), !manager);
    if (manager) {
      EXPECT_LT(eye.right(), remove.left()) << "the eye stands before the remove icon";
      test::savePng(&window, QStringLiteral("khatas_group_rows_remove"));
    }
    const auto visible = [](const QString& name) -> QWidget* {
      for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
      return nullptr;
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, eye.center());
    BoardFixture::settle();
    QWidget* quick = visible(QStringLiteral("khataQuickView"));
    ASSERT_TRUE(quick);
    if (NavStack* st = NavStack::of(quick)) st->pop();
    BoardFixture::settle();
    ASSERT_FALSE(visible(QStringLiteral("khataQuickView")));
    // A press held on the row opens the quick view too; its release opens no ledger.
    {
      QSignalSpy opened(list, &QListView::clicked);
      ScopedVirtualTime time;
      const QPoint at = list->visualRect(detail->model()->index(1, 0)).center() - QPoint(60, 0);
      QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
      time.advance(499);
      BoardFixture::settle();
      EXPECT_FALSE(visible(QStringLiteral("khataQuickView")));
      time.advance(1);
      BoardFixture::settle();
      quick = visible(QStringLiteral("khataQuickView"));
      ASSERT_TRUE(quick);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
      BoardFixture::settle();
      EXPECT_EQ(opened.count(), 0);
      if (NavStack* st = NavStack::of(quick)) st->pop();
      BoardFixture::settle();
    }
    if (!manager) continue;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, remove.center());
    BoardFixture::settle();
    auto* yes = qobject_cast<QAbstractButton*>(visible(QStringLiteral("confirmYes")));
    ASSERT_TRUE(yes);
    yes->click();
    BoardFixture::settle();
    BoardFixture::settle();
    EXPECT_EQ(detail->model()->rowCount(), 1);
    EXPECT_NE(detail->model()->rowAt(0).khata.id(), QStringLiteral("k0001"));
  }
}

}  // namespace
}  // namespace qirvane
