// A hidden group keeps its khatas on its own screen and off the board.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "board_fixture.h"
#include "core/auth/permission_providers.h"
#include "core/nav/nav_stack.h"
#include "core/repos/khata_group_repo.h"
#include "core/util/async.h"
#include "features/comms/chat_messaging.h"
#include "features/common/kit/snack_bar.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/filter_kit.h"
#include "features/khatas/khata_filter_page.h"
#include "features/khatas/khata_groups_screens.h"
#include "features/khatas/khatas_screen.h"
#include "entry/feature_hooks.h"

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
