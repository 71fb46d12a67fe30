// The notification centre and the alerts screen: relative times, the sections, the
// default tap routing, hidden complaint notices, deleting, the unread count and the
// four forms of the alerts screen, and how they look.
#include "comms/comms_fixture.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <QListView>

#include "core/providers/clock_step.h"
#include "core/engage/ads_pacing.h"
#include "core/format/date_format.h"
#include "features/common/comms/chat_providers.h"
#include "features/comms/notification_center.h"
#include "features/common/kit/pull_refresh.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/kit/snack_bar.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Shared helpers for the tests below: one inserts a raw notification row, one puts a centre inside
// a visible window, and one reads a row back. Tests use the first to set up what the centre should
// show, then the last to check what a tap, swipe or delete wrote to the database, so they check
// stored state as well as the widget.
class NotificationTest : public test::CommsFixture {
 protected:
  // The texts are spliced straight into the SQL, so they must not contain a single quote. The
  // first arg call fills %1 to %6 in one pass and the second fills the lowest marker left, which
  // must be %7. A "%" followed by a digit in a title or body would take the time instead, while
  // "10% off" is harmless because a space follows the sign.
  void notice(const QString& id, const QString& kind, const QString& title, const QDateTime& at,
              const QString& body = QString(), const QString& data = u"{}"_s, const QString& user = u"u1"_s) {
    // created_at is stored in whole seconds, hence the division by 1000. Two notices less than a
    // second apart can end up with the same stored time.
    run(u"INSERT INTO notifications (id, user_id, business_id, kind, title, body, data_json, created_at) VALUES ('%1', "
        "'%2', 'biz', '%3', '%4', '%5', '%6', %7)"_s.arg(id, user, kind, title, body, data)
            .arg(at.toMSecsSinceEpoch() / 1000));
  }
  // The centre filling a shown window of that size.
  NotificationCenterBody* centreIn(QWidget& window, QSize size) {
    window.resize(size);
    // The window is the parent and deletes the body, so callers must not. No layout ties the two
    // together: resizing the window later leaves the body at its first size, which is why both are
    // given the size here.
    auto* body = new NotificationCenterBody(*container, &window);
    body->resize(size);
    window.show();
    return body;
  }
  // Dereferences the query result without checking it, so the id must belong to an existing row.
  // Deleted notices can still be read this way, because deleting sets deletedAt and leaves the row
  // in the table.
  db::AppNotification row(const QString& id) {
    return *query::queryOne<db::NotificationsTable>(db->connection(), u"SELECT * FROM notifications WHERE id = ?"_s, id);
  }
};

TEST_F(NotificationTest, RelativeTimes) {
  // Five minutes past midnight is chosen so that the small differences cross a date line. 23:50 on
  // the 10th is 15 minutes back and must read "15m ago", not "Yesterday".
  const QDateTime now = at(11, 0, 5);
  struct Case {
    QDateTime at;
    QString text;
  };
  // The cases sit at or near the edges of each wording. A time 30 seconds in the future still
  // reads "Just now", 30 hours back is "Yesterday", 48 hours is "2d ago", six days and one minute
  // rounds down to "6d ago", and exactly seven days switches to the plain date.
  const Case cases[] = {
      {now.addSecs(30), u"Just now"_s},
      {now.addSecs(-59), u"Just now"_s},
      {at(10, 23, 50), u"15m ago"_s},
      {now.addSecs(-3 * 3600), u"3h ago"_s},
      {now.addSecs(-30 * 3600), u"Yesterday"_s},
      {now.addSecs(-48 * 3600), u"2d ago"_s},
      {now.addSecs(-6 * 86400 - 60), u"6d ago"_s},
      {now.addSecs(-7 * 86400), formatDate(now.addSecs(-7 * 86400))},
  };
  for (const Case& c : cases) EXPECT_EQ(notificationRelTime(c.at, now), c.text) << c.at.toString().toStdString();
}

TEST_F(NotificationTest, SectionsAndTheList) {
  // The clock is set before the body is built, since the split into sections depends on the
  // current day. At 00:05 on the 11th, n1 from 00:01 is today's, while n2 from 23:50 is earlier
  // although it is only 15 minutes old: the calendar day decides, not the age.
  clock_.setNow(at(11, 0, 5).toMSecsSinceEpoch());
  notice(u"n1"_s, u"entry_added"_s, u"Entry added"_s, at(11, 0, 1));
  notice(u"n2"_s, u"payment_confirmed"_s, u"Payment confirmed"_s, at(10, 23, 50), u"   "_s);
  notice(u"n3"_s, u"chat_message"_s, u"Chat"_s, at(11, 0, 2));
  notice(u"n4"_s, u"team_message"_s, u"Team"_s, at(11, 0, 3));
  NotificationCenterBody body(*container);
  body.resize(390, 700);
  body.show();
  ASSERT_TRUE(test::waitFor([&] { return body.loaded(); }));
  // Keys show the order and the grouping at once, headers included. n3 and n4 must be absent,
  // because chat and team messages are not listed by the centre.
  QStringList keys;
  for (const auto& i : body.items()) keys << i.key();
  EXPECT_EQ(keys, (QStringList{u"h:Today"_s, u"alert-n1"_s, u"h:Earlier"_s, u"alert-n2"_s}));
  // Left open into the next day, today's notice moves under "Earlier".
  clock_.setNow(at(12, 0, 5).toMSecsSinceEpoch());
  // Moving the test clock is followed by an explicit check, which stands in for the passing of
  // time. The items are read right after it without waiting, so the regrouping has to be finished
  // when check returns. The "Today" header must go as well once no tile is left under it.
  container->read(clockStepProvider).check();
  keys.clear();
  for (const auto& i : body.items()) keys << i.key();
  EXPECT_EQ(keys, (QStringList{u"h:Earlier"_s, u"alert-n1"_s, u"alert-n2"_s}));
  EXPECT_EQ(notificationDescription(u"payment_confirmed"_s), u"Your payment was confirmed."_s);
  EXPECT_TRUE(notificationDescription(u"broadcast"_s).isEmpty());
  // Deleting one and then all; chat and team messages stay.
  body.remove(u"n1"_s);
  // Read without waiting: remove has to write the deletion before it returns.
  EXPECT_TRUE(row(u"n1"_s).deletedAt());
  QWidget window;
  window.resize(390, 844);
  window.show();
  // The button lives in its own window, apart from the body. The body therefore has to learn of
  // the deletion through the shared container and database, not from the button. The window owns
  // the button.
  auto* button = new AlertsDeleteAllButton(*container, &window);
  button->press();
  // The question has to be on screen before it is answered; pressing the button alone must not
  // delete anything.
  ASSERT_TRUE(test::waitFor([&] { return dialogText(u"confirmMessage"_s) == u"Delete all alerts?"_s; }));
  answer(true);
  ASSERT_TRUE(test::waitFor([&] { return row(u"n2"_s).deletedAt().has_value(); }));
  EXPECT_FALSE(row(u"n3"_s).deletedAt());
  EXPECT_FALSE(row(u"n4"_s).deletedAt());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Deleted"_s);
  // An empty list means that the "Earlier" header went with its last tile, not just the tile
  // itself.
  ASSERT_TRUE(test::waitFor([&] { return body.items().isEmpty(); }));
  body.render();
  EXPECT_EQ(body.emptyText(), u"No notifications"_s);
}

// With ads an ad slot follows every ninth tile, counted across "Today" and "Earlier",
// and none ends the list; headers do not count.
TEST_F(NotificationTest, AdSlotsFollowEveryNinthTileAcrossBothSections) {
  const QDateTime now = at(11, 18);
  struct Case {
    int today, earlier;
    bool ads;
    QString shape;  // H header, r tile, a ad slot
  };
  // The counts lie on both sides of each ninth tile. With 9 the slot would end the list and is
  // dropped; with 10 it stands between tiles 9 and 10; with 19 there are two, after tiles 9 and
  // 18. In the 5 + 5 case the count runs on past the second header, so the slot follows the fourth
  // tile under "Earlier".
  const Case cases[] = {
      {9, 0, true, u"Hrrrrrrrrr"_s},
      {10, 0, true, u"Hrrrrrrrrrar"_s},
      {18, 0, true, u"Hrrrrrrrrrarrrrrrrrr"_s},
      {19, 0, true, u"Hrrrrrrrrrarrrrrrrrrar"_s},
      {5, 5, true, u"HrrrrrHrrrrar"_s},
      {0, 9, true, u"Hrrrrrrrrr"_s},
      {10, 0, false, u"Hrrrrrrrrrr"_s},
  };
  for (const Case& c : cases) {
    QList<db::AppNotification> rows;
    for (int i = 0; i < c.today + c.earlier; ++i) {
      // Rows are built newest first. Today's go back one minute each from 18:00, so even 19 of
      // them stay on the 11th, and the others start from noon on the 9th, which puts them under
      // "Earlier".
      const QDateTime when = i < c.today ? now.addSecs(-60 * (i + 1)) : at(9, 12).addSecs(-60 * i);
      rows << db::AppNotification(u"n%1"_s.arg(i), u"u1"_s, u"biz"_s, u"entry_added"_s, u"T"_s, std::nullopt, u"{}"_s,
                                  std::nullopt, when, std::nullopt, std::nullopt, std::nullopt);
    }
    QString shape;
    QSet<QString> keys;
    for (const NotificationItem& i : notificationSections(rows, now, c.ads)) {
      shape += i.kind == NotificationItem::Kind::header ? u'H' : i.kind == NotificationItem::Kind::ad ? u'a' : u'r';
      keys.insert(i.key());
    }
    EXPECT_EQ(shape, c.shape) << c.today << "+" << c.earlier;
    // A set drops duplicates, so equal sizes prove that headers, tiles and slots have different
    // keys. The 19-tile case matters most here: its two ad slots must not share a key.
    EXPECT_EQ(keys.size(), shape.size()) << "every position keyed apart";
  }
}

// Forced on, the centre places the house banner among the tiles; a customer sees none.
TEST_F(NotificationTest, TheCentrePlacesAdsOutsideThePortalOnly) {
  clock_.setNow(at(11, 18).toMSecsSinceEpoch());
  // Twelve notices one minute apart from 06:00 on the 11th, all before the clock's 18:00, give one
  // header and twelve tiles. That is enough for one slot after the ninth tile and too few for a
  // second.
  for (int i = 0; i < 12; ++i) notice(u"n%1"_s.arg(i), u"entry_added"_s, u"Entry %1"_s.arg(i), at(11, 6).addSecs(60 * i));
  // A second container over the fixture's own database, with the two ad conditions forced. The
  // shared pointer has a deleter that does nothing, because the fixture keeps ownership; an
  // ordinary one would free the database twice.
  ProviderContainer ads({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                         rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(true)),
                         adGraceProvider.overrideWithValue(std::make_shared<bool>(false))});
  ads.read(appModeProvider).set(appmode::kShopkeeper);
  NotificationCenterBody body(ads);
  body.resize(390, 700);
  body.show();
  const auto adCount = [&] {
    return std::count_if(body.items().begin(), body.items().end(),
                         [](const NotificationItem& i) { return i.kind == NotificationItem::Kind::ad; });
  };
  ASSERT_TRUE(test::waitFor([&] { return body.loaded() && adCount() == 1; }));
  // Index 0 is the "Today" header and 1 to 9 are the first nine tiles, so the slot is at 10.
  EXPECT_EQ(body.items()[10].kind, NotificationItem::Kind::ad);
  const QModelIndex slot = body.list()->model()->index(10, 0);
  EXPECT_TRUE(test::waitFor([&] { return body.list()->visualRect(slot).height() == 250 + 12; }));
  // The signal is emitted directly, as if the row had been clicked. No row in the table may gain a
  // read mark, which also rules out that the tap was passed on to a neighbouring notice.
  emit body.list()->clicked(slot);  // an ad slot holds no notice
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM notifications WHERE read_at IS NOT NULL"_s), 0);
  // The mode changes while the body is open, so the slot has to leave a live list. What remains is
  // the header and twelve tiles: 13 items instead of 14.
  ads.read(appModeProvider).set(appmode::kCustomer);
  ASSERT_TRUE(test::waitFor([&] { return adCount() == 0; }));
  EXPECT_EQ(body.items().size(), 13);
}

TEST_F(NotificationTest, TapsOpenOnlyRoutesOfTheTableEncoded) {
  struct Case {
    QString data;
    std::optional<QString> to;
  };
  // A route must be a string, must match a known screen and must be a path inside the app. The
  // number, the text that is not JSON and the data without a route all give no destination instead
  // of an error.
  const Case cases[] = {
      {u"{\"route\":\"/complaints\"}"_s, u"/complaints"_s},
      {u"{\"route\":\"/complaint/a b\"}"_s, u"/complaint/a%20b"_s},
      {u"{\"route\":\"/loans?who=overdue&x=a&b\"}"_s, u"/loans?who=overdue&x=a&b="_s},
      {u"{\"route\":\"/no-such-screen\"}"_s, std::nullopt},
      {u"{\"route\":\"//evil.example/x\"}"_s, std::nullopt},
      {u"{\"route\":\"https://evil.example\"}"_s, std::nullopt},
      {u"{\"route\":5}"_s, std::nullopt},
      {u"not json"_s, std::nullopt},
      {u"{\"khata_id\":\"k1\"}"_s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.toStdString());
    const std::optional<QString> to = notificationRouteOf(notificationData(c.data));
    if (c.to) {
      // Only the part before "?" is compared, so the loans case checks "/loans" and leaves the
      // query aside. The "(none)" fallback makes a missing route fail the comparison instead of
      // dereferencing an empty optional.
      EXPECT_EQ(to.value_or(u"(none)"_s).section(u'?', 0, 0), c.to->section(u'?', 0, 0));
    } else {
      EXPECT_FALSE(to);
    }
  }
  // A bound hook decides instead, with the row's business filled in.
  notice(u"n1"_s, u"complaint_opened"_s, u"Complaint"_s, at(11, 9), QString(), u"{\"complaint_id\":\"c1\"}"_s);
  QString seenBiz;
  // The notice's data holds just a complaint id, so the business seen here can only have come from
  // the row. Appending the kind after "#" lets the single string below prove that both the data
  // and the kind reached the hook.
  container->read(notificationTapHookProvider).destination = [&](ProviderContainer&, const QString& kind, const QJsonObject& data) {
    seenBiz = data.value(u"business_id"_s).toString();
    return std::optional<QString>(u"/complaint/"_s + data.value(u"complaint_id"_s).toString() + u"#"_s + kind);
  };
  EXPECT_EQ(notificationDestination(*container, row(u"n1"_s)), u"/complaint/c1#complaint_opened"_s);
  EXPECT_EQ(seenBiz, u"biz"_s);
}

// A notice with nowhere to go opens its message over a 55 % black veil on the window,
// its head on the kind's badge colour; the veil goes with the dialog.
TEST_F(NotificationTest, TheMessageDialogSitsOverAScrimWithAGradientHead) {
  QWidget window;
  auto* body = centreIn(window, {900, 700});
  notice(u"n1"_s, u"shop_news"_s, u"Eid timings"_s, at(11, 9), u"Open till 11 pm"_s);
  ASSERT_TRUE(test::waitFor([&] { return body->loaded() && !body->items().isEmpty(); }));
  // A read mark the database refuses still opens the notice.
  db->connection().exec(u"CREATE TEMP TRIGGER refuse_read BEFORE UPDATE ON notifications BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  // The trigger aborts every update of the table, so the read mark cannot be written. It was
  // created after the insert and watches updates alone, so the notice itself is already in place.
  // It is dropped at the end so that later updates work again.
  body->tap(u"n1"_s);
  QDialog* dialog = nullptr;
  // The wait also assigns the dialog pointer, which the checks below use. Visibility is part of
  // the condition because the object can exist before it is shown.
  ASSERT_TRUE(test::waitFor([&] { return (dialog = window.findChild<QDialog*>(u"notificationMessage"_s)) && dialog->isVisible(); }));
  auto* scrim = window.findChild<QWidget*>(u"notificationMessageScrim"_s);
  ASSERT_TRUE(scrim);
  EXPECT_TRUE(scrim->isVisible());
  EXPECT_EQ(scrim->geometry(), window.rect());
  // The veil must follow the window while the dialog is open. Had it kept its first geometry of
  // 900 by 700, a strip of the larger window would stay uncovered.
  window.resize(1000, 760);
  settle();
  EXPECT_EQ(scrim->geometry(), window.rect());
  auto* head = dialog->findChild<QFrame*>(u"notificationMessageHead"_s);
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->styleSheet().contains(u"qlineargradient"_s));
  EXPECT_TRUE(head->findChild<QLabel*>(u"notificationMessageTitle"_s));
  EXPECT_FALSE(dialog->findChild<QLabel*>(u"notificationMessageClock"_s)->pixmap().isNull());
  dialog->findChild<QPushButton*>(u"notificationMessageOk"_s)->click();
  // Looks for the object, not its visibility: a veil that was merely hidden would still be found
  // and fail the wait.
  ASSERT_TRUE(test::waitFor([&] { return window.findChild<QWidget*>(u"notificationMessageScrim"_s) == nullptr; }));
  db->connection().exec(u"DROP TRIGGER refuse_read"_s);
}

// Work bound to run before a notice's message (an update notice's configuration read)
// ends before the dialog opens, and a failure of it still opens the message.
TEST_F(NotificationTest, TheMessageWaitsForTheWorkBoundBeforeIt) {
  QWidget window;
  auto* body = centreIn(window, {900, 700});
  notice(u"n1"_s, u"app_update"_s, u"New version"_s, at(11, 9), u"Update now"_s);
  ASSERT_TRUE(test::waitFor([&] { return body->loaded() && !body->items().isEmpty(); }));
  bool ran = false;
  // Starts as true, the failing value, so the check below cannot pass unless the bound work really
  // ran and looked for the dialog.
  bool dialogBefore = true;
  QString askedFor;
  // The hook is asked with the notice's kind and hands back the work to run. That work holds
  // references to this test's locals, so the test waits for the dialog before it reads them.
  container->read(notificationTapHookProvider).beforeMessage = [&](ProviderContainer&, const QString& kind,
                                                                  const QJsonObject&) -> std::function<QCoro::Task<>()> {
    askedFor = kind;
    return [&]() -> QCoro::Task<> {
      dialogBefore = window.findChild<QDialog*>(u"notificationMessage"_s) != nullptr;
      ran = true;
      // The co_return after the throw is unreachable but needed: it makes the lambda a coroutine,
      // so the exception travels inside the returned task. Without it the exception would leave
      // the call itself, before there is a task to await.
      throw std::runtime_error("offline");
      co_return;
    };
  };
  body->tap(u"n1"_s);
  QDialog* dialog = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (dialog = window.findChild<QDialog*>(u"notificationMessage"_s)) && dialog->isVisible(); }));
  EXPECT_EQ(askedFor, u"app_update"_s);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(dialogBefore);
  dialog->findChild<QPushButton*>(u"notificationMessageOk"_s)->click();
  ASSERT_TRUE(test::waitFor([&] { return window.findChild<QWidget*>(u"notificationMessageScrim"_s) == nullptr; }));
}

// Swiping a tile towards the start edge pulls it along over the red bin while the button
// is held; letting go far enough deletes it and puts the list back.
TEST_F(NotificationTest, ASwipeUncoversTheBinAndDeletesOnRelease) {
  QWidget window;
  auto* body = centreIn(window, {600, 700});
  notice(u"n1"_s, u"shop_news"_s, u"Eid timings"_s, at(11, 9));
  ASSERT_TRUE(test::waitFor([&] { return body->loaded() && body->items().size() >= 2; }));
  settle();
  QListView* list = body->list();
  auto* rows = static_cast<NotificationRowDelegate*>(list->itemDelegate());
  // The list also holds a header, which carries no row. Looking for the item that has one finds
  // the tile without relying on its position.
  int tileRow = -1;
  for (int i = 0; i < body->items().size(); ++i)
    if (body->items().at(i).row) tileRow = i;
  ASSERT_GE(tileRow, 0);
  const QRect tile = list->visualRect(list->model()->index(tileRow, 0));
  const QPoint from(tile.right() - 40, tile.center().y());
  // Events go straight to the viewport, in its own coordinates. The held buttons are passed
  // separately from the button of the event: moves need the left button held to count as a drag,
  // and the release reports none held.
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  // Two distances show that the tile follows the pointer exactly, with an offset of -40 and then
  // -120. The second is also where the button is let go, far enough to delete.
  for (const int drag : {40, 120}) {
    SCOPED_TRACE(drag);
    send(QEvent::MouseMove, from - QPoint(drag, 0), Qt::LeftButton);
    EXPECT_EQ(rows->swipeRow(), tileRow);
    EXPECT_EQ(rows->swipeOffset(), -drag);
    // The uncovered end of the tile is the red tint, not the card.
    const QImage shot = list->viewport()->grab().toImage().scaled(list->viewport()->size());
    const QColor under = shot.pixelColor(tile.right() - 8, tile.top() + 8);
    EXPECT_GT(under.red(), under.blue()) << under.name().toStdString();
  }
  send(QEvent::MouseButtonRelease, from - QPoint(120, 0), Qt::NoButton);
  // The swipe state must be cleared as soon as the release is handled; the deletion is given time
  // to finish before it is checked.
  EXPECT_EQ(rows->swipeRow(), -1);
  settle();
  EXPECT_TRUE(row(u"n1"_s).deletedAt().has_value());
}

TEST_F(NotificationTest, ComplaintNoticesHiddenFromCustomersUntilAllowed) {
  notice(u"n1"_s, u"complaint_update"_s, u"Reply"_s, at(11, 9));
  notice(u"n2"_s, u"entry_added"_s, u"Entry"_s, at(11, 9));
  const db::AppNotification complaint = row(u"n1"_s);
  // The three lookups stand for a customer's hidden keys not yet loaded, loaded with nothing
  // hidden, and loaded with complaints hidden. An empty optional and an empty set differ: for a
  // customer the first hides the complaint notice, the second shows it.
  const auto none = [](const QString&) { return std::optional<QSet<QString>>(); };
  const auto open = [](const QString&) { return std::optional<QSet<QString>>(QSet<QString>{}); };
  const auto shut = [](const QString&) { return std::optional<QSet<QString>>(QSet<QString>{u"show_complaints"_s}); };
  EXPECT_FALSE(notificationRowHidden(complaint, false, none));
  EXPECT_TRUE(notificationRowHidden(complaint, true, none));
  EXPECT_FALSE(notificationRowHidden(complaint, true, open));
  EXPECT_TRUE(notificationRowHidden(complaint, true, shut));
  // Other kinds are not touched by the complaints key, even for a customer with complaints hidden.
  EXPECT_FALSE(notificationRowHidden(row(u"n2"_s), true, shut));
  // A customer's list: the complaint notice comes once the keys load and allow it.
  container->read(appModeProvider).set(appmode::kCustomer);
  NotificationCenterBody body(*container);
  body.show();
  // Both notices have the same time and share a section, so three items are one header and two
  // tiles. A count of two would mean that the complaint was still held back.
  ASSERT_TRUE(test::waitFor([&] { return body.items().size() == 3; }));
}

TEST_F(NotificationTest, UnreadCountAndAlertsForms) {
  notice(u"n1"_s, u"entry_added"_s, u"Entry"_s, at(11, 9));
  notice(u"n2"_s, u"team_message"_s, u"Team"_s, at(11, 9));
  AsyncCell<qint64>& unread = container->read(notificationsUnreadProvider);
  // The fallback of -1 keeps "not loaded yet" apart from a real count of 0. Of the two unread rows
  // only the entry counts, since the team message is left out.
  ASSERT_TRUE(test::waitFor([&] { return unread.value().valueOr(-1) == 1; }));
  AlertsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  settle();
  screen.renderNow();
  EXPECT_EQ(screen.form(), AlertsScreen::Form::tabs);
  ASSERT_TRUE(test::waitFor([&] {
    screen.renderNow();
    return screen.messagesDot() && screen.alertsDot();
  }));
  EXPECT_TRUE(screen.fab() && screen.fab()->isVisibleTo(&screen));
  EXPECT_FALSE(screen.deleteAllButton()->isVisibleTo(&screen));
  // Switching to the alerts tab swaps the buttons: "delete all" appears and the new message button
  // goes. Visibility is asked relative to the screen, so the result does not depend on whether the
  // screen's own window is visible.
  screen.setTab(1);
  screen.renderNow();
  EXPECT_TRUE(screen.deleteAllButton()->isVisibleTo(&screen));
  EXPECT_FALSE(screen.fab()->isVisibleTo(&screen));
  screen.markAllButton()->click();
  ASSERT_TRUE(test::waitFor([&] { return unread.value().valueOr(-1) == 0; }));
  EXPECT_FALSE(row(u"n2"_s).readAt());  // team messages are not the centre's
  // Rights withdrawn: the no-access text at once.
  run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
      "updated_at) VALUES ('m1', 'biz', 'u1', 'employee', '{}', 1, 0, 0)"_s);
  // The membership row with no permissions goes in before the mode changes, so that the employee's
  // rights are read from it. The screen stays open and has to change its form by itself.
  container->read(appModeProvider).set(appmode::kEmployee);
  ASSERT_TRUE(test::waitFor([&] { return screen.form() == AlertsScreen::Form::none; }));
  screen.renderNow();
  EXPECT_EQ(screen.messageText(), u"Your access has been turned off. Contact the shop owner."_s);
}

// The "New message" button follows the right and the business while the screen is open:
// none before "chat_customers" is granted, then one for the active business, and after a
// switch one for the new business.
TEST_F(NotificationTest, TheNewMessageButtonFollowsTheRightAndTheBusiness) {
  run(u"INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz2', 'boss', 'Two', "
      "'PKR', 0, 0)"_s);
  run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
      "updated_at) VALUES ('m1', 'biz', 'u1', 'employee', '{\"view_alerts\":\"true\"}', 1, 0, 0)"_s);
  // The right to chat is there from the start in the second business. The screen must still open
  // without the button, because rights are taken from the active business, not gathered over the
  // user's memberships.
  run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
      "updated_at) VALUES ('m2', 'biz2', 'u1', 'employee', '{\"view_alerts\":\"true\",\"chat_customers\":\"true\"}', "
      "1, 0, 0)"_s);
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  AlertsScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  settle();
  screen.renderNow();
  EXPECT_EQ(screen.form(), AlertsScreen::Form::alerts);
  EXPECT_EQ(screen.fab(), nullptr);
  run(u"UPDATE business_members SET permissions_json = '{\"view_alerts\":\"true\",\"chat_customers\":\"true\"}' "
      "WHERE id = 'm1'"_s);
  // Reports the changed table after the raw update, and the open screen has to pick up the new
  // right from there. It is not built again.
  db->announce({u"business_members"_s});
  ASSERT_TRUE(test::waitFor([&] { return screen.form() == AlertsScreen::Form::tabs; }));
  settle();
  screen.renderNow();
  ASSERT_TRUE(screen.fab());
  EXPECT_TRUE(screen.fab()->isVisibleTo(&screen));
  EXPECT_EQ(screen.fabBusiness(), u"biz"_s);
  container->read(activeBusinessIdProvider).setBusiness(u"biz2"_s);
  settle();
  screen.renderNow();
  // The button is fetched again after the switch instead of being kept in a variable, since the
  // screen may have replaced it.
  ASSERT_TRUE(screen.fab());
  EXPECT_EQ(screen.fabBusiness(), u"biz2"_s);
  EXPECT_TRUE(screen.fab()->isVisibleTo(&screen));
}

// A sync run that lasts until the test allows it to end, polling the flag every 10 ms. The shared
// pointer is taken by value, so the flag lives in the coroutine's own frame as long as the run
// does. If the flag is already set, it finishes without a pause.
QCoro::Task<SyncNowOutcome> heldSyncRun(std::shared_ptr<bool> release) {
  while (!*release) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(10));
    co_await pause;
  }
  co_return SyncNowOutcome{};
}

// Pulling the list down past its top awaits one sync run: a short pull, a pull from
// below the top and pulls while a run goes start nothing; without sync it ends at once.
TEST_F(NotificationTest, PullingTheListDownAwaitsOneSyncRun) {
  // Thirty tiles overflow a height of 600, which the last step needs: with nothing to scroll, the
  // list would always be at its top. The wait checks for this through the scroll bar's maximum.
  for (int i = 0; i < 30; ++i) notice(u"p%1"_s.arg(i), u"entry_added"_s, u"Entry %1"_s.arg(i), at(11, 0, i));
  NotificationCenterBody body(*container);
  body.resize(390, 600);
  body.show();
  ASSERT_TRUE(test::waitFor([&] { return body.loaded() && body.list()->verticalScrollBar()->maximum() > 0; }));
  QWidget* viewport = body.list()->viewport();
  const auto wheelUp = [viewport](int notches) {
    // One notch is 120 units of angle, and a positive value turns the wheel upwards, which at the
    // top of the list counts as pulling down.
    QWheelEvent e(QPointF(40, 40), viewport->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
  };
  PullToRefresh* pull = body.puller();
  ASSERT_NE(pull, nullptr);
  // No sync bound: the run ends at once.
  wheelUp(2);
  // A pull far enough counts as a run even when no sync is bound, so this counter and the sync
  // counter below measure different things.
  EXPECT_EQ(pull->runs(), 1);
  ASSERT_TRUE(test::waitFor([&] { return !pull->refreshing(); }));

  auto release = std::make_shared<bool>(false);
  int syncs = 0;
  container->read(syncNowSeamProvider).run = [&syncs, release] {
    ++syncs;
    return heldSyncRun(release);
  };
  wheelUp(1);  // 40 px: not far enough
  EXPECT_EQ(syncs, 0);
  // The second notch adds to the 40 px of the first, so pulls accumulate until they reach far
  // enough. The sync must start within the event itself, as the count is read without waiting.
  wheelUp(1);
  EXPECT_EQ(syncs, 1);
  EXPECT_TRUE(pull->refreshing());
  wheelUp(3);  // while the run goes
  EXPECT_EQ(syncs, 1);
  *release = true;
  ASSERT_TRUE(test::waitFor([&] { return !pull->refreshing(); }));
  // The flag is still set here, so a run started by mistake would end at once, but it would still
  // raise the count.
  body.list()->verticalScrollBar()->setValue(body.list()->verticalScrollBar()->maximum());
  wheelUp(3);  // not at the top: the list scrolls
  EXPECT_EQ(syncs, 1);
}

// A decision's notice: a rejection reads in the refusal's red with a cross, an approval
// keeps the tick; in both themes, in the tile and in its message dialog.
TEST_F(NotificationTest, ARejectedDecisionLooksRefusedNotTicked) {
  const QString rejected = u"{\"approval_id\":\"a1\",\"status\":\"rejected\"}"_s;
  const QString approved = u"{\"approval_id\":\"a2\",\"status\":\"approved\"}"_s;
  // The members are references. Brace initialisation of this plain struct keeps a temporary theme
  // alive as long as the array; giving the struct a constructor would end that.
  const struct {
    const QirvaneTheme& theme;
    const char* colour;
  } themes[] = {{buildQirvaneThemeLight(), "#DC2626"}, {buildQirvaneThemeDark(), "#FF838B"}};
  for (const auto& th : themes) {
    const QirvaneTheme& t = th.theme;
    // The kind is the same for both decisions, so the look must come from the status in the data.
    // The badge is compared with that of a rejected payment, which ties the two refusals together
    // without repeating a colour.
    const NotificationLook no = notificationLook(t, u"approval_decided"_s, notificationData(rejected));
    EXPECT_EQ(no.iconName, u"outlined/cancel"_s);
    EXPECT_EQ(no.icon, QColor(QString::fromLatin1(th.colour)));
    EXPECT_EQ(no.badge, notificationLook(t, u"payment_rejected"_s).badge);
    EXPECT_EQ(notificationLook(t, u"approval_decided"_s, notificationData(approved)).iconName, u"outlined/task_alt"_s);
  }
  clock_.setNow(at(11, 12).toMSecsSinceEpoch());
  notice(u"r"_s, u"approval_decided"_s, u"Rejected"_s, at(11, 11), u"Added payment received Rs 500 \u2014 Wrong amount"_s, rejected);
  notice(u"k"_s, u"approval_decided"_s, u"Approved"_s, at(11, 10), u"Invoice was approved \u2014 you can generate it now."_s, approved);
  db->announce({u"notifications"_s});
  eachLook([&](const QString& suffix, QSize size) {
    NotificationCenterScreen centre(*container);
    centre.resize(size.width() > 600 ? QSize(480, size.height()) : size);
    centre.show();
    // One header and two tiles. A failed assertion inside this lambda leaves the lambda alone, so
    // the remaining looks are still tried.
    ASSERT_TRUE(test::waitFor([&] { return centre.body()->items().size() == 3; }));
    settle();
    centre.renderNow();
    test::savePng(&centre, u"notifications_decisions"_s + suffix);
  });
}

TEST_F(NotificationTest, Looks) {
  clock_.setNow(at(11, 12).toMSecsSinceEpoch());
  notice(u"n1"_s, u"complaint_opened"_s, u"New complaint from Ali Khan"_s, at(11, 11, 40), u"The fan stopped working"_s);
  notice(u"n2"_s, u"payment_confirmed"_s, u"Payment confirmed"_s, at(11, 9));
  notice(u"n3"_s, u"dispute_raised"_s, u"Dispute raised"_s, at(10, 17), u"Sara Bibi"_s);
  notice(u"n4"_s, u"new_offer"_s, u"Eid offer"_s, at(5, 10), u"10% off on all rice bags this week, while stock lasts"_s);
  // The two older notices are marked read so that the pictures show both states, the unread tiles
  // under "Today" and the read ones under "Earlier".
  db->connection().exec(u"UPDATE notifications SET read_at = 1 WHERE id IN ('n3', 'n4')"_s);
  // One loan past its day: the card above the list, its mark on a red tint, two lines and a chevron.
  db->connection().exec(u"INSERT INTO loan_people (id, business_id, name, created_at, updated_at) VALUES ('l1', 'biz', 'Bashir', 0, 0)"_s);
  // Due on the 5th with the clock on the 11th, the loan is six days late. One transaction for one
  // person gives the singular wording, "1 loan" and "1 person".
  db->connection().exec(u"INSERT INTO loan_txns (id, business_id, loan_person_id, kind, amount_paisa, tx_date, due_date, created_at, "
                        "updated_at) VALUES ('lt1', 'biz', 'l1', 'given', 20000, %1, %2, 0, 0)"_s
                            .arg(at(1, 10).toSecsSinceEpoch())
                            .arg(at(5, 10).toSecsSinceEpoch()));
  db->announce({u"notifications"_s, u"loan_people"_s, u"loan_txns"_s});
  {
    NotificationCenterBody body(*container);
    body.resize(390, 700);
    body.show();
    ASSERT_TRUE(test::waitFor([&] {
      body.render();
      return body.loansCardShown();
    }));
    EXPECT_EQ(body.findChild<QLabel*>(u"loansDueFirst"_s)->text(), u"1 loan is late"_s);
    EXPECT_EQ(body.findChild<QLabel*>(u"loansDueSecond"_s)->text(), u"1 person"_s);
    EXPECT_FALSE(body.findChild<QLabel*>(u"loansDueIcon"_s)->pixmap().isNull());
    EXPECT_FALSE(body.findChild<QLabel*>(u"loansDueChevron"_s)->pixmap().isNull());
  }
  eachLook([&](const QString& suffix, QSize size) {
    NotificationCenterScreen centre(*container);
    centre.resize(size.width() > 600 ? QSize(480, size.height()) : size);
    centre.show();
    // Two headers and four tiles make six. The loans card is not an item of the list, so its
    // appearance needs a wait of its own.
    ASSERT_TRUE(test::waitFor([&] { return centre.body()->items().size() == 6; }));
    ASSERT_TRUE(test::waitFor([&] {
      centre.body()->render();
      return centre.body()->loansCardShown();
    }));
    settle();
    centre.renderNow();
    test::savePng(&centre, u"notifications"_s + suffix);
    AlertsScreen alerts(*container);
    alerts.resize(size.width() > 600 ? QSize(480, size.height()) : size);
    alerts.show();
    alerts.setTab(1);
    settle();
    alerts.renderNow();
    test::savePng(&alerts, u"alerts"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
