// The reminder page: the header, details and person card, the done button for
// one-time, repeating and done reminders, deletion with undo, and the gone text.
#include "reminders/reminder_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "core/account/app_mode.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/form_aids.h"
#include "features/reminders/reminder_detail_screen.h"
#include "support/event_wait.h"
using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

using ReminderDetailTest = test::ReminderFixture;

// Waits until the reminder is loaded and then draws at once, so callers can read the texts
// straight away. It fits only reminders the user can open: for a missing one the wait would run
// out. A test that looks for the snack bar passes a window as parent.
std::unique_ptr<ReminderDetailScreen> openDetail(ProviderContainer& c, const QString& id, QWidget* parent = nullptr) {
  auto s = std::make_unique<ReminderDetailScreen>(c, id, parent);
  s->resize(390, 844);
  s->show();
  EXPECT_TRUE(test::waitFor([&] { return s->reminder().has_value(); }));
  s->renderNow();
  return s;
}

TEST_F(ReminderDetailTest, RepeatingReminderStaysAndMovesOn) {
  // The window is declared before the screen, so the screen is destroyed first and leaves its
  // parent. The other way round, the window would delete its child and the unique_ptr would delete
  // it again.
  QWidget window;
  window.resize(390, 844);
  window.show();
  // Due Friday 13 June 10:00, weekly.
  const QString id = add(u"Pay the milkman"_s, at(13, 10), u"weekly"_s);
  auto screen = openDetail(*container, id, &window);
  EXPECT_EQ(screen->doneButton()->text(), u"Done for now"_s);
  EXPECT_EQ(screen->headlineText(), u"Pay the milkman"_s);
  screen->tapDone();
  // The row is already moved when tapDone returns: 13 June plus one week is 20 June at the same
  // hour. The screen follows only when its read comes back, hence the wait below.
  EXPECT_EQ(row(id).dueAt().toLocalTime(), at(20, 10));
  EXPECT_TRUE(SnackBarHost::of(&window)->current()->message().startsWith(u"Next: 20 Jun"_s));
  ASSERT_TRUE(test::waitFor([&] {
    screen->renderNow();
    return screen->whenText().startsWith(u"20 Jun"_s);
  }));
  EXPECT_EQ(screen->doneButton()->text(), u"Done for now"_s);
  EXPECT_TRUE(screen->doneButton()->isEnabled());
}

TEST_F(ReminderDetailTest, UndatedRepeatAndDoneStates) {
  // A repeat without a date is ticked done at once.
  const QString id = add(QString(), std::nullopt, std::nullopt, std::nullopt, {}, u"Buy a new scale"_s);
  // The rule is written with plain SQL, so the table has to be announced for open reads to notice
  // the change.
  db->connection().exec(u"UPDATE reminders SET repeat_rule = 'daily' WHERE id = '%1'"_s.arg(id));
  db->announce({u"reminders"_s});
  auto screen = openDetail(*container, id);
  ASSERT_TRUE(test::waitFor([&] { return screen->reminder()->repeatRule().has_value(); }));
  screen->renderNow();
  // Without a date there is no next time to move to, so the button offers to finish the reminder,
  // unlike "Done for now" on a dated repeat.
  EXPECT_EQ(screen->doneButton()->text(), u"Mark done"_s);
  EXPECT_EQ(screen->whenText(), u"No date"_s);
  // The note is the headline: no details card.
  EXPECT_FALSE(screen->showsDetails());
  screen->tapDone();
  ASSERT_TRUE(test::waitFor([&] {
    screen->renderNow();
    return screen->doneButton()->text() == u"Move back to To do"_s;
  }));
  EXPECT_EQ(row(id).status(), u"done"_s);
}

// The card leads to the supplier's page only for someone allowed to see suppliers. Staff with
// nothing but the right to view customers still see the reminder, but the card has no target.
TEST_F(ReminderDetailTest, PersonCardTargetsFollowRights) {
  db->connection().exec(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES "
                        "('s1', 'biz', 'Karim Wholesale', 'supplier', 0, 0)"_s);
  db->announce({u"parties"_s});
  const QString id = add(u"Return the crates"_s, at(12, 9), std::nullopt, u"s1"_s, {}, u"Twelve crates\nby Friday"_s);
  auto screen = openDetail(*container, id);
  // The party is read apart from the reminder, so the card can appear later than the point at
  // which openDetail returns.
  ASSERT_TRUE(test::waitFor([&] {
    screen->renderNow();
    return screen->personCard() != nullptr;
  }));
  EXPECT_TRUE(screen->showsDetails());
  EXPECT_EQ(screen->personTarget(), u"/supplier/s1"_s);
  asStaff({{"view_customers", "true"}});
  screen->renderNow();
  EXPECT_TRUE(screen->personTarget().isEmpty());
  test::savePng(screen.get(), u"reminder_detail_staff"_s);
}

// The person card's circle holds the party's stored photo when it has one, else its initial.
TEST_F(ReminderDetailTest, PersonCardShowsThePartysPhoto) {
  db->connection().exec(u"INSERT INTO parties (id, business_id, name, kind, photo_url, created_at, updated_at) VALUES "
                        "('c1', 'biz', 'Zara Cloth', 'customer', 'biz/parties/c1.jpg', 0, 0), "
                        "('c2', 'biz', 'bilal', 'customer', NULL, 0, 0), "
                        "('c3', 'biz', 'Nadia', 'customer', '', 0, 0)"_s);
  db->announce({u"parties"_s});
  struct Case {
    const char* party;
    std::optional<QString> photo;
    const char* initial;
  };
  // An empty photo_url (c3) counts as no photo, just like NULL (c2). The initial is set even when
  // there is a photo, and it is upper case: "bilal" gives B.
  for (const Case& c : {Case{"c1", u"biz/parties/c1.jpg"_s, "Z"}, Case{"c2", std::nullopt, "B"}, Case{"c3", std::nullopt, "N"}}) {
    SCOPED_TRACE(c.party);
    const QString id = add(u"Collect the dues"_s, at(12, 9), std::nullopt, QString::fromLatin1(c.party));
    auto screen = openDetail(*container, id);
    ASSERT_TRUE(test::waitFor([&] {
      screen->renderNow();
      return screen->personCard() != nullptr;
    }));
    auto* avatar = screen->personCard()->findChild<AvatarCircle*>(u"reminderPersonAvatar"_s);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->photoKey(), c.photo);
    EXPECT_EQ(avatar->initial(), QString::fromLatin1(c.initial));
    EXPECT_EQ(avatar->sizeHint(), QSize(36, 36));
  }
}

// Three ways to lose the page: the reminder belongs to another user, it is deleted while open, or
// the app mode does not allow it.
TEST_F(ReminderDetailTest, GoneOtherUsersAndBlockedModes) {
  const QString mine = add(u"Mine"_s, at(12, 9));
  const QString theirs = reminders().createMine(u"u2"_s, u"biz"_s, at(12, 9), {}, std::nullopt, std::nullopt, std::nullopt, u"Theirs"_s);
  {
    // openDetail cannot be used here, because it waits for a reminder and this user never gets
    // one; the message is what shows that the read has finished.
    ReminderDetailScreen other(*container, theirs);
    other.show();
    ASSERT_TRUE(test::waitFor([&] {
      other.renderNow();
      return !other.message()->text().isEmpty();
    }));
    EXPECT_EQ(other.message()->text(), u"This reminder is not here any more."_s);
    // The answer takes the progress circle's place.
    EXPECT_FALSE(other.loadingShown());
    EXPECT_TRUE(other.message()->isVisibleTo(&other));
  }
  auto screen = openDetail(*container, mine);
  reminders().remove(row(mine), u"u1"_s);
  ASSERT_TRUE(test::waitFor([&] {
    screen->renderNow();
    return screen->message()->isVisibleTo(screen.get());
  }));
  EXPECT_EQ(screen->message()->text(), u"This reminder is not here any more."_s);
  // The reminder is deleted by now as well, so this also shows that the text about access goes
  // before the one about a missing reminder.
  container->read(appModeProvider).set(appmode::kCustomer);
  screen->renderNow();
  EXPECT_EQ(screen->message()->text(), u"You don't have access to this"_s);
}

// Deleting asks first, with "Delete" in the money red; Cancel keeps the reminder.
TEST_F(ReminderDetailTest, DeleteAsksWithTheRedButton) {
  QWidget window;
  window.resize(390, 844);
  window.show();
  const QString id = add(u"Pay the milkman"_s, at(13, 10));
  auto screen = openDetail(*container, id, &window);
  // The call returns while the dialog is still open, so the test can look for it and press its
  // buttons.
  screen->confirmDelete();
  QPushButton* yes = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    // The dialog is a window of its own, so it is searched for among the top-level widgets and not
    // under the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == u"confirmDialog"_s && w->isVisible()) yes = w->findChild<QPushButton*>(u"confirmYes"_s);
    return yes != nullptr;
  }));
  EXPECT_EQ(yes->text(), u"Delete"_s);
  EXPECT_EQ(yes->property("qirvaneButton").toString(), u"danger"_s);
  QPushButton* no = yes->window()->findChild<QPushButton*>(u"confirmNo"_s);
  ASSERT_TRUE(no);
  no->click();
  // Lets work queued by the click run first, so that a deletion started late would still be caught
  // by the check below.
  QApplication::processEvents();
  EXPECT_FALSE(row(id).deletedAt());
}

// Saves pictures of an overdue repeating reminder with person, photo and note, and of a finished
// plain one, in each look. The pictures are not compared with anything; the test itself only
// requires that the reminders load.
TEST_F(ReminderDetailTest, Looks) {
  db->connection().exec(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES "
                        "('p1', 'biz', 'Ali Traders', 'customer', 0, 0)"_s);
  db->announce({u"parties"_s});
  const QString late = add(u"Collect 5,000 from Ali"_s, at(10, 18), u"monthly"_s, u"p1"_s, {u"a.jpg"_s},
                           u"He promised to pay after the wholesale market.\nCall before going."_s);
  const QString done = add(u"Order rice"_s, at(9, 9));
  reminders().tickDone(row(done));
  // The suffix keeps the file names of the looks apart.
  eachLook([&](const QString& suffix, QSize size) {
    for (const QString& id : {late, done}) {
      ReminderDetailScreen screen(*container, id);
      screen.resize(size);
      screen.show();
      ASSERT_TRUE(test::waitFor([&] { return screen.reminder().has_value(); }));
      QTest::qWait(0);
      // The reads behind the page are settled before drawing, and what the drawing starts is
      // settled before the picture is taken, so it does not show a half-loaded page.
      settle();
      screen.renderNow();
      settle();
      test::savePng(&screen, (id == late ? u"reminder_detail"_s : u"reminder_detail_done"_s) + suffix);
    }
  });
}

}  // namespace
}  // namespace qirvane
