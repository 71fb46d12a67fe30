// "/users" and "/team": the staff logins with their names and badges, then the staff
// records without a login; the empty page; the deep-link highlight.
#include "team_screens_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include "core/account/app_mode.h"
#include "core/nav/nav_stack.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/team/team_screens.h"

namespace qirvane {
namespace {

using test::TeamScreensFixture;

// The highlight runs at its real pace while a case looks at it.
struct RealPaceAnimations {
  // Instant animations are the rest state of these tests: the destructor sets it back to true
  // without looking at the value before. Being a scope guard, it also does so when an ASSERT
  // returns early, so the cases that follow are not slowed down.
  RealPaceAnimations() { AnimationSpeed::setInstant(false); }
  ~RealPaceAnimations() { AnimationSpeed::setInstant(true); }
};

// Adds what the staff list needs on top of the fixture. member() writes the login rows, staff()
// the employee records, and texts() reads back what a built row shows. SetUp starts in the owner's
// mode; a case about an employee has to switch the mode itself.
class TeamScreenTest : public TeamScreensFixture {
 protected:
  void SetUp() override {
    TeamScreensFixture::SetUp();
    container->read(appModeProvider).set(appmode::kShopkeeper);  // the owner's "/team"
  }
  // An empty userId becomes NULL through NULLIF, which is how a record without a login is stored;
  // "u-x" is kept as it is. The phone is written untrimmed, so a case can check what the screen
  // does with stray spaces.
  void staff(const QString& id, const QString& name, const QString& phone, const QString& userId, const QString& status) {
    db->connection().run(QStringLiteral("INSERT INTO employees (id, business_id, name, phone, user_id, status, created_at, "
                                        "updated_at) VALUES (?, 'biz', ?, ?, NULLIF(?, ''), ?, 0, 0)"),
                         id, name, phone, userId, status);
  }
  // A label the row does not have is skipped, not returned as an empty string. A row without its
  // second line therefore gives two texts, title and pill, and comparing the whole list also
  // proves that the line is absent.
  static QStringList texts(QWidget* row) {
    QStringList out;
    for (const char* name : {"rowTitle", "rowSub", "rowPill"})
      if (auto* l = row->findChild<QLabel*>(QString::fromLatin1(name))) out << l->text();
    return out;
  }
};

TEST_F(TeamScreenTest, ListsLoginsThenStaffWithoutLogin) {
  // Each row stands for one rule of the list: spaces around a name, permissions that do not parse,
  // a record without a login, one linked to a login, and one whose status is "left". Five rows go
  // in and three may show.
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":" Bilal ","_phone":"0300 1234567"})"));
  member(QStringLiteral("m2"), QStringLiteral("u-b"), QStringLiteral("not json"), false);
  staff(QStringLiteral("e1"), QStringLiteral("Kashif"), QStringLiteral(" 0311 555 "), QString(), QStringLiteral("active"));
  staff(QStringLiteral("e2"), QStringLiteral("Linked"), QString(), QStringLiteral("u-x"), QStringLiteral("active"));
  staff(QStringLiteral("e3"), QStringLiteral("Gone"), QString(), QString(), QStringLiteral("left"));
  // Held in an optional so that the real pace can end in the middle of the test: the highlight has
  // to be still running when it is checked, while the pictures further down are taken with instant
  // animations again.
  std::optional<RealPaceAnimations> pace(std::in_place);
  auto* screen = host(new TeamScreen(*container, FocusTarget{QStringLiteral("member"), QStringLiteral("m1")}));
  // Row numbers run on from the logins into the records, so 0 and 1 are the members and 2 is the
  // first record. Waiting for the last expected row means the earlier ones are there too.
  ASSERT_TRUE(until([&] { return screen->rowAt(2); }));
  settle();
  EXPECT_EQ(texts(screen->rowAt(0)), (QStringList{"Bilal", "0300 1234567", "Active"}));
  EXPECT_EQ(texts(screen->rowAt(1)), (QStringList{"—", "Inactive"})) << "no JSON: a dash and no second line";
  EXPECT_EQ(texts(screen->rowAt(2)), (QStringList{"Kashif", "0311 555", "No login"}));
  EXPECT_FALSE(screen->rowAt(3)) << "linked and departed staff are not offered a login";
  EXPECT_EQ(screen->highlightedMemberId(), QString("m1"));
  // The linked member's row sits in a playing deep-link highlight; the other member's does not.
  const auto pulseOf = [](QWidget* row) { return row ? qobject_cast<HighlightPulse*>(row->parentWidget()) : nullptr; };
  // Both member rows have a HighlightPulse as parent, and only the linked one is active. The
  // lambda gives null for a missing row or another kind of parent, hence the ASSERT before each
  // use.
  ASSERT_TRUE(pulseOf(screen->rowAt(0)));
  EXPECT_TRUE(pulseOf(screen->rowAt(0))->isActive());
  ASSERT_TRUE(pulseOf(screen->rowAt(1)));
  EXPECT_FALSE(pulseOf(screen->rowAt(1))->isActive());
  EXPECT_FALSE(pulseOf(screen->rowAt(2))) << "a staff record without a login is not a deep-link target";
  EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("teamEmpty"))->isVisible());
  pace.reset();
  eachLook([&](const QString& suffix, QSize size) {
    window->resize(size);
    settle();
    test::savePng(window.get(), QStringLiteral("team_list") + suffix);
  });
}

TEST_F(TeamScreenTest, TheLinkedRowPulsesOnceNotAtEveryRebuild) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal"})"));
  RealPaceAnimations pace;
  auto* screen = host(new TeamScreen(*container, FocusTarget{QStringLiteral("member"), QStringLiteral("m1")}));
  ASSERT_TRUE(until([&] { return screen->rowAt(0); }));
  settle();
  auto* pulse = qobject_cast<HighlightPulse*>(screen->rowAt(0)->parentWidget());
  ASSERT_TRUE(pulse && pulse->isActive());
  // Run the highlight to its end, then change the list under the open screen.
  for (auto* anim : pulse->findChildren<QVariantAnimation*>()) anim->setCurrentTime(anim->totalDuration());
  // Setting each animation to its total duration ends the highlight without waiting for it in real
  // time.
  ASSERT_TRUE(pulse->isDone());
  // The new record makes the list grow from one row to two, so row 1 appearing shows that the
  // change has arrived. Row 0 is then looked up afresh, because the rebuild may have replaced it
  // along with the old pulse.
  staff(QStringLiteral("e1"), QStringLiteral("Kashif"), QString(), QString(), QStringLiteral("active"));
  ASSERT_TRUE(until([&] { return screen->rowAt(1); }));
  auto* again = qobject_cast<HighlightPulse*>(screen->rowAt(0)->parentWidget());
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->isActive()) << "the rebuilt row does not play the highlight a second time";
  EXPECT_FALSE(again->isPlaying());
  // The add button floats over the list, inside the page's bottom right corner.
  auto* add = screen->findChild<QPushButton*>(QStringLiteral("addEmployee"));
  // The 40 pixels leave room for a margin between the button and the page's edge.
  EXPECT_GT(add->geometry().bottom(), screen->height() - 40);
  EXPECT_GT(add->geometry().right(), screen->width() - 40);
}

// A member named by a link is brought into view on a team longer than the window.
TEST_F(TeamScreenTest, TheLinkedMemberIsScrolledIntoView) {
  // The ids are padded to two digits, m00 to m39, so that text order and number order agree;
  // unpadded, "m10" would sort before "m2" and the last row would not be the linked one.
  for (int i = 0; i < 40; ++i)
    member(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("u-%1").arg(i),
           QStringLiteral(R"({"_name":"Member %1"})").arg(i, 2, 10, QLatin1Char('0')));
  auto* screen = host(new TeamScreen(*container, FocusTarget{QStringLiteral("member"), QStringLiteral("m39")}));
  ASSERT_TRUE(until([&] { return screen->rowAt(39); }));
  QWidget* row = screen->rowAt(39);
  // Makes sure that row 39 really is m39 before its position is judged.
  ASSERT_TRUE(row && row->property("memberId").toString() == QStringLiteral("m39"));
  auto* area = screen->findChild<QScrollArea*>();
  ASSERT_TRUE(area);
  // The row's top is measured from the visible area, not from the scrolled content, and the whole
  // row must fit. With an area 700 high and a row of 60, a top of 640 passes and 641 fails.
  const auto inView = [&] {
    const QPoint top = row->mapTo(area->viewport(), QPoint(0, 0));
    return top.y() >= 0 && top.y() + row->height() <= area->viewport()->height();
  };
  EXPECT_TRUE(until(inView)) << "the linked row stays out of sight";
}

TEST_F(TeamScreenTest, EmptyAndUnknownFocus) {
  // The link names a member who does not exist. The page must open as usual, and
  // highlightedMemberId() stays empty even after a row has arrived.
  auto* screen = host(new TeamScreen(*container, FocusTarget{QStringLiteral("member"), QStringLiteral("nobody")}));
  settle();
  EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("teamEmpty"))->isVisible());
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("teamEmpty"))->text(), "No employees yet");
  test::savePng(window.get(), QStringLiteral("team_empty_en_light_1100"));
  staff(QStringLiteral("e1"), QStringLiteral("Kashif"), QString(), QString(), QStringLiteral("active"));
  ASSERT_TRUE(until([&] { return screen->rowAt(0); }));
  EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("teamEmpty"))->isVisible());
  EXPECT_FALSE(screen->highlightedMemberId());
}

// A staff member who reaches "/team" without "view_other_employees" is shown no other
// staff record; one with it sees them all.
TEST_F(TeamScreenTest, AnEmployeeSeesOtherStaffRecordsOnlyWithTheRight) {
  staff(QStringLiteral("e1"), QStringLiteral("Kashif"), QStringLiteral("0311 555"), QString(), QStringLiteral("active"));
  staff(QStringLiteral("e2"), QStringLiteral("Nadia"), QString(), QString(), QStringLiteral("active"));
  // The signed-in user's own login row is counted in both cases: 1 without the right, and 1 + 2
  // records = 3 with it.
  const struct {
    const char* perms;
    int rows;  // the own login row, then the records without a login
  } cases[] = {
      {R"({"_name":"Me","view_employees":"true"})", 1},
      {R"({"_name":"Me","view_employees":"true","view_other_employees":"true"})", 3},
  };
  container->read(appModeProvider).set(appmode::kEmployee);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perms);
    // The permissions are read from the user's own member row, so each case replaces that row and
    // announces the table before it builds the screen.
    db->connection().run(QStringLiteral("DELETE FROM business_members"));
    member(QStringLiteral("m-me"), QStringLiteral("u1"), QString::fromLatin1(c.perms));
    db->announce({QStringLiteral("business_members")});
    auto* screen = host(new TeamScreen(*container, std::nullopt));
    ASSERT_TRUE(until([&] { return screen->rowAt(0); }));
    settle();
    (void)until([&] { return screen->rowAt(c.rows - 1) && !screen->rowAt(c.rows); });
    // The wait above asks for exactly c.rows rows, and its result is dropped on purpose: these two
    // checks tell whether a row is missing or one too many is shown.
    EXPECT_TRUE(screen->rowAt(c.rows - 1));
    EXPECT_FALSE(screen->rowAt(c.rows));
    delete screen;
    settle();
  }
}

TEST_F(TeamScreenTest, UsersDoorPage) {
  auto* screen = host(new UsersScreen(*container));
  settle();
  auto* staffCard = screen->findChild<QPushButton*>(QStringLiteral("usersEmployees"));
  EXPECT_EQ(staffCard->findChild<QLabel*>(QStringLiteral("destTitle"))->text(), "Employees");
  EXPECT_TRUE(staffCard->findChild<QLabel*>(QStringLiteral("destTitle"))->font().bold());
  EXPECT_EQ(staffCard->findChild<QLabel*>(QStringLiteral("destSub"))->text(), "Staff logins & permissions");
  EXPECT_FALSE(staffCard->findChild<QLabel*>(QStringLiteral("destChevron"))->pixmap().isNull());
  eachLook([&](const QString& suffix, QSize size) {
    window->resize(size);
    settle();
    screen->renderNow();
    test::savePng(window.get(), QStringLiteral("users") + suffix);
  });
}

// Both pages of the users door have a back button that leaves them.
TEST_F(TeamScreenTest, UsersAndEmployeesHaveABackButton) {
  // The plain page below gives the back button somewhere to return to. Each round goes from one
  // page to two and back to one, so the next round starts from the same stack.
  auto* stack = host(new NavStack);
  stack->pushPage(new QWidget, QStringLiteral("/more"));
  for (const char* back : {"usersBack", "teamBack"}) {
    SCOPED_TRACE(back);
    // The cast gives both branches the common type QWidget*; the two screen pointers alone would
    // not convert to each other.
    QWidget* page = QString::fromLatin1(back) == u"usersBack" ? static_cast<QWidget*>(new UsersScreen(*container))
                                                               : new TeamScreen(*container, std::nullopt);
    stack->pushPage(page, QStringLiteral("/users"));
    settle();
    ASSERT_EQ(stack->count(), 2);
    auto* button = page->findChild<QPushButton*>(QString::fromLatin1(back));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    test::savePng(window.get(), QStringLiteral("team_back_") + QString::fromLatin1(back));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(until([&] { return stack->count() == 1; }));
  }
}

}  // namespace
}  // namespace qirvane
