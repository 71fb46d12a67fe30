// The chat, the inbox, the team messages, the messaging button's group sheet and the
// unread counts: read marks only for what the other side sent, the clear marker,
// sending with Enter, blocking, the door's right, and how they look.
#include <QScrollBar>
#include "comms/comms_fixture.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <qcoro/qcorotimer.h>

#include "core/db/tables/portal_rules.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/repo_base.h"
#include "features/comms/chat_messaging.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/comms/chat_providers.h"
#include "features/comms/chat_screen.h"
#include "core/responsive/master_detail_host.h"
#include "features/comms/inbox_screen.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/comms/reply_thread_page.h"
#include "core/account/app_mode.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

class ChatTest : public test::CommsFixture {
 protected:
  void SetUp() override {
    CommsFixture::SetUp();
    customer(u"p1"_s, u"Ali Khan"_s, u"cust"_s);
    customer(u"p2"_s, u"Sara Bibi"_s);
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Madina Store', "
        "'u1', 'PKR', 0, 0)"_s);
  }
  ChatRepo& chat() { return container->read(chatRepoProvider); }
  QString conv(const QString& party = u"p1"_s) { return conversationIdFor(u"biz"_s, party); }
  void say(const QString& from, const QString& text, const QString& party = u"p1"_s) {
    clock_.advance(60'000);
    chat().send(u"biz"_s, party, from == u"cust"_s ? u"u1"_s : u"cust"_s, std::nullopt, from, text, std::nullopt);
  }
  std::unique_ptr<ChatScreen> open(const QString& party = u"p1"_s, QSize size = {390, 844}) {
    auto s = std::make_unique<ChatScreen>(*container, u"biz"_s, party);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    settle();
    s->renderNow();
    return s;
  }
  qint64 unreadFrom(const QString& sender) {
    return count(u"SELECT COUNT(*) FROM messages WHERE sender_user_id = '%1' AND read_at IS NULL"_s.arg(sender));
  }
};

TEST_F(ChatTest, AStaffReaderMarksOnlyTheCustomersMessages) {
  say(u"cust"_s, u"Is the rice in?"_s);
  say(u"u2"_s, u"Yes, tomorrow"_s);  // a colleague's reply the customer has not seen
  // Counts before anyone opens: a staff member counts only the customer's message.
  EXPECT_EQ(Phase2Queries(*db).watchUnreadMessages(u"biz"_s, u"u1"_s, true)->value(), 1);
  EXPECT_EQ(Phase2Queries(*db).conversations(u"biz"_s, u"u1"_s).value(0).unreadCount, 1);
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return unreadFrom(u"cust"_s) == 0; }));
  EXPECT_EQ(unreadFrom(u"u2"_s), 1);
  EXPECT_EQ(Phase2Queries(*db).watchUnreadMessages(u"biz"_s, u"u1"_s, true)->value(), 0);
  // The customer reading marks everyone else's.
  chat().markRead(conv(), u"cust"_s, false);
  EXPECT_EQ(unreadFrom(u"u2"_s), 0);
  // The provider follows the mode: the shop's people by the customer's login.
  say(u"cust"_s, u"Thanks"_s);
  say(u"u2"_s, u"Welcome"_s);
  screen.reset();
  settle();
  AsyncCell<qint64>& cell = container->read(unreadMessagesProvider);
  ASSERT_TRUE(test::waitFor([&] { return cell.value().valueOr(-1) == 1; }));
}

// A long chat is laid out over several turns and opens at the newest message; a reader
// who scrolled up stays where they are while nothing new comes, and a new message
// brings the view back down.
TEST_F(ChatTest, ALongChatOpensAtTheNewestMessageAndFollowsNewOnes) {
  for (int i = 0; i < 400; ++i) say(i % 2 ? u"cust"_s : u"u1"_s, u"Message %1 about the order"_s.arg(i));
  auto screen = open();
  QListView* list = screen->list();
  QScrollBar* bar = list->verticalScrollBar();
  const auto lastShown = [&] {
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    const QRect r = list->visualRect(last);
    return r.isValid() && r.bottom() <= list->viewport()->height() + 8 && r.bottom() > 0;
  };
  ASSERT_TRUE(test::waitFor([&] { return bar->maximum() > 0 && bar->value() == bar->maximum() && lastShown(); }));
  bar->setValue(bar->maximum() / 2);
  const int kept = bar->value();
  QTest::qWait(0);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), kept);
  const qsizetype before = screen->items().size();
  say(u"cust"_s, u"Are you there?"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->items().size() > before && lastShown(); })) << "the new message is shown";
}

TEST_F(ChatTest, DaySeparatorsAndTheClearMarker) {
  clock_.setNow(at(10, 23, 58).toMSecsSinceEpoch());
  say(u"cust"_s, u"late night"_s);  // 23:59
  clock_.setNow(at(11, 9).toMSecsSinceEpoch());
  say(u"u1"_s, u"morning"_s);
  say(u"cust"_s, u"ok"_s);
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->items().size() == 5; }));
  QList<bool> seps;
  for (const ChatItem& i : screen->items()) seps << i.separator;
  EXPECT_EQ(seps, (QList<bool>{true, false, true, false, false}));
  EXPECT_TRUE(screen->items().at(3).mine);
  // The separator's words stay English in every language; a minute past midnight the
  // night before is already yesterday.
  {
  Language urdu(*container, AppLanguage::ur);
  const struct {
    QDateTime sent, now;
    QString label;
  } days[] = {{at(11, 9), at(11, 23, 59), u"Today"_s},
              {at(10, 23, 59), at(11, 0, 1), u"Yesterday"_s},
              {at(9, 23, 59), at(11, 0, 1), u"09/06/2025"_s},
              {at(12, 8), at(11, 12), u"12/06/2025"_s}};
  for (const auto& d : days) EXPECT_EQ(chatDayLabel(d.sent, d.now), d.label) << d.sent.toString().toStdString();
  }
  // Emptied for this user: everything up to now goes; a newer message shows again.
  ChatRepo::clearChat(container->read(userPrefsProvider), conv());
  clock_.advance(100);
  ASSERT_TRUE(test::waitFor([&] { return screen->items().isEmpty(); }));
  screen->renderNow();
  EXPECT_EQ(screen->messageText(), u"No messages yet"_s);
  say(u"cust"_s, u"hello again"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->items().size() == 2; }));
  // The inbox drops an emptied chat until a newer message, and keeps the others.
  ConversationListItem a{u"a"_s, u"p"_s, u"A"_s, std::nullopt, at(11, 9), u"x"_s, 0};
  ConversationListItem b{u"b"_s, u"p"_s, u"B"_s, std::nullopt, std::nullopt, std::nullopt, 0};
  ConversationListItem c{u"c"_s, u"p"_s, u"C"_s, std::nullopt, at(11, 11), u"y"_s, 0};
  const QHash<QString, QDateTime> markers{{u"a"_s, at(11, 10)}, {u"b"_s, at(11, 10)}, {u"c"_s, at(11, 10)}};
  const auto kept = visibleConversations({a, b, c}, markers);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept.first().conversationId, u"c"_s);
}

TEST_F(ChatTest, EnterSendsBlanksDoNotAndShiftEnterBreaksTheLine) {
  auto screen = open();
  ASSERT_TRUE(screen->ready());
  screen->field()->setPlainText(u"   "_s);
  screen->sendText();
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  EXPECT_EQ(screen->field()->toPlainText(), u"   "_s);
  screen->field()->setPlainText(u"Your order is ready"_s);
  screen->field()->setFocus();
  QKeyEvent shiftEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
  QApplication::sendEvent(screen->field(), &shiftEnter);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  screen->field()->setPlainText(u"Your order is ready"_s);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(screen->field(), &enter);
  EXPECT_TRUE(screen->field()->toPlainText().isEmpty());
  EXPECT_EQ(text(u"SELECT body FROM messages"_s), u"Your order is ready"_s);
  EXPECT_EQ(text(u"SELECT sender_user_id FROM messages"_s), u"u1"_s);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM conversations"_s), 1);
  ASSERT_TRUE(test::waitFor([&] { return screen->items().size() == 2; }));
}

// A message the database refuses: the error snack, and the words back in the field.
// A long name keeps the title row to one line.
TEST_F(ChatTest, ARefusedMessageComesBackToTheFieldAndALongNameStaysOnOneLine) {
  run(u"UPDATE parties SET name = 'Muhammad Ali Khan Niazi of the Anarkali Bazaar cloth market' WHERE id = 'p1'"_s);
  auto screen = open();
  ASSERT_TRUE(screen->ready());
  auto* title = screen->findChild<QLabel*>(u"walletTitle"_s);
  ASSERT_TRUE(title);
  EXPECT_EQ(screen->titleText(), u"Muhammad Ali Khan Niazi of the Anarkali Bazaar cloth market"_s);
  EXPECT_TRUE(title->text().endsWith(u'…'));
  EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
  EXPECT_EQ(title->toolTip(), screen->titleText());
  EXPECT_LE(screen->findChild<QToolButton*>(u"chatMenu"_s)->geometry().right(), screen->width());

  db->connection().exec(u"CREATE TEMP TRIGGER refuse_message BEFORE INSERT ON messages BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  screen->field()->setPlainText(u"Your order is ready"_s);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(screen->field(), &enter);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  EXPECT_EQ(screen->field()->toPlainText(), u"Your order is ready"_s);
  SnackBar* snack = SnackBarHost::of(screen.get())->current();
  ASSERT_TRUE(snack);
  EXPECT_TRUE(snack->isError());
  EXPECT_EQ(snack->message(), u"Something went wrong"_s);
  db->connection().exec(u"DROP TRIGGER refuse_message"_s);
  QApplication::sendEvent(screen->field(), &enter);
  EXPECT_EQ(text(u"SELECT body FROM messages"_s), u"Your order is ready"_s);
  EXPECT_TRUE(screen->field()->toPlainText().isEmpty());
}

TEST_F(ChatTest, BlockedByBothThenUnblocked) {
  chat().setBlocked(true, u"biz"_s, u"p1"_s, true);
  chat().setBlocked(true, u"biz"_s, u"p1"_s, false);
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->blockedByMe(); }));
  screen->renderNow();
  EXPECT_EQ(screen->blockedText(), u"You blocked this chat"_s);
  EXPECT_TRUE(screen->unblockButton()->isVisibleTo(screen.get()));
  screen->field()->setPlainText(u"hi"_s);
  screen->sendText();
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  screen->toggleBlock();  // unblocking asks nothing
  ASSERT_TRUE(test::waitFor([&] { return !screen->blockedByMe(); }));
  screen->renderNow();
  EXPECT_EQ(screen->blockedText(), u"You can't send messages in this chat"_s);
  EXPECT_FALSE(screen->unblockButton()->isVisibleTo(screen.get()));
}

TEST_F(ChatTest, NoLoginAndTheDoorsRight) {
  auto screen = open(u"p2"_s);
  EXPECT_FALSE(screen->routing());
  EXPECT_EQ(screen->titleText(), u"Sara Bibi"_s);
  // Staff without "chat_customers" are refused even when they come by route.
  run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
      "updated_at) VALUES ('m1', 'biz', 'u1', 'employee', '{}', 1, 0, 0)"_s);
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  say(u"cust"_s, u"hello"_s);
  auto refused = open();
  EXPECT_EQ(refused->messageText(), u"You don't have access to this"_s);
  EXPECT_EQ(unreadFrom(u"cust"_s), 1);
  ChatInboxScreen inbox(*container);
  inbox.renderNow();
  EXPECT_EQ(inbox.messageText(), u"You don't have access to this"_s);
  EXPECT_FALSE(inbox.fab() && inbox.fab()->isVisibleTo(&inbox));
}

// The chat's back arrow: shown on a page of its own, hidden as the inbox's detail beside
// the list, where it would leave the inbox instead of closing the chat.
TEST_F(ChatTest, TheBackArrowOnlyWhereThereIsAPageToGoBackTo) {
  const auto backShown = [](QWidget* chatPage) {
    auto* back = chatPage->findChild<QToolButton*>(u"walletBack"_s);
    return back && back->isVisibleTo(chatPage);
  };
  say(u"cust"_s, u"Is the rice in?"_s);
  auto alone = open(u"p1"_s, {1280, 800});
  EXPECT_TRUE(backShown(alone.get()));
  ChatInboxScreen inbox(*container);
  inbox.resize(1280, 800);
  inbox.show();
  ASSERT_TRUE(test::waitFor([&] { return inbox.body()->rows().size() == 1; }));
  auto* host = inbox.findChild<MasterDetailHost*>();
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->inSplit());
  host->select(u"/chat/p1"_s);
  settle();
  auto* beside = qobject_cast<ChatScreen*>(host->detail());
  ASSERT_TRUE(beside);
  ASSERT_TRUE(test::waitFor([&] { return beside->loaded(); }));
  beside->renderNow();
  EXPECT_FALSE(backShown(beside));
}

// The title row's avatar: the customer's photo for the shop, the shop's logo for the
// customer, the initial while there is none.
TEST_F(ChatTest, TheTitleRowCarriesThePartysPhotoOrTheShopsLogo) {
  run(u"UPDATE parties SET photo_url = 'photos/ali.jpg' WHERE id = 'p1'"_s);
  run(u"UPDATE businesses SET logo_url = 'logos/madina.png' WHERE id = 'biz'"_s);
  struct Case {
    QString mode;
    const char* party;
    QChar initial;
    std::optional<QString> photo;
  };
  const Case cases[] = {{appmode::kShopkeeper, "p1", u'A', u"photos/ali.jpg"_s},
                        {appmode::kShopkeeper, "p2", u'S', std::nullopt},
                        {appmode::kCustomer, "p1", u'M', u"logos/madina.png"_s}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.mode + u' ' + QString::fromLatin1(c.party)).toStdString());
    container->read(appModeProvider).set(c.mode);
    settle();
    auto screen = open(QString::fromLatin1(c.party));
    ASSERT_TRUE(test::waitFor([&] { return screen->ready(); }));
    screen->renderNow();
    AvatarCircle* avatar = screen->headerAvatar();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->initial(), QString(c.initial));
    EXPECT_EQ(avatar->photoKey(), c.photo);
    EXPECT_EQ(avatar->width(), 36);
    EXPECT_TRUE(avatar->isVisibleTo(screen.get()));
  }
}

// "Report": the reason field has its label above it and grows from two lines to four.
TEST_F(ChatTest, TheReportReasonIsALabelledFieldOfTwoToFourLines) {
  auto screen = open();
  screen->reportChat();
  QDialog* dialog = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (dialog = screen->findChild<QDialog*>(u"chatReportDialog"_s)) != nullptr; }));
  auto* label = dialog->findChild<QLabel*>(u"chatReportReasonLabel"_s);
  auto* reason = dialog->findChild<ReplyBox*>(u"chatReportReason"_s);
  ASSERT_TRUE(label && reason);
  EXPECT_EQ(label->text(), u"Reason (optional)"_s);
  EXPECT_EQ(label->buddy(), reason);
  EXPECT_EQ(reason->shownLines(), 2);
  reason->setText(u"one\ntwo\nthree\nfour\nfive\nsix"_s);
  settle();
  EXPECT_EQ(reason->shownLines(), 4);
  dialog->reject();
  settle();
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM conversation_reports"_s), 0);
}

// The sync run that brings a new login to this device: it writes the party's login
// after a pause, as a pull would.
QCoro::Task<SyncNowOutcome> pullOfTheLogin(AppDb* db, QString party) {
  auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
  co_await pause;
  db->connection().exec(u"UPDATE parties SET linked_user_id = 'cust3' WHERE id = '%1'"_s.arg(party));
  co_return SyncNowOutcome{};
}

// The owner writing to a customer without a login: the offer makes one for the
// customer's first stored phone (he has no WhatsApp number), and the page reads him
// again only after the sync, so the next press sends.
TEST_F(ChatTest, TheLoginOfferUsesTheStoredPhoneAndTheSyncBeforeTheNextSend) {
  customer(u"p3"_s, u"Bilal"_s, QString(), u"03001234567"_s);
  QStringList phones;
  container->read(customerLoginSeamProvider).create = [&phones](QString, QString, QString, QString phone) {
    phones << phone;
    return [](QString user) -> QCoro::Task<CustomerLogin> { co_return CustomerLogin{user, u"secret"_s}; }(u"bilal"_s);
  };
  int syncs = 0;
  AppDb* database = db.get();
  container->read(syncNowSeamProvider).run = [&syncs, database] {
    ++syncs;
    return pullOfTheLogin(database, u"p3"_s);
  };
  auto screen = open(u"p3"_s);
  screen->field()->setPlainText(u"Your order is ready"_s);
  screen->sendText();
  ASSERT_TRUE(test::waitFor([] { return !dialogText(u"confirmTitle"_s).isEmpty(); }));
  EXPECT_EQ(dialogText(u"confirmTitle"_s), u"This customer has no app login yet"_s);
  ASSERT_TRUE(answer(true));
  QPushButton* done = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (done = screen->findChild<QPushButton*>(u"credentialDone"_s)) != nullptr; }));
  EXPECT_EQ(phones, QStringList{u"03001234567"_s});
  done->click();
  ASSERT_TRUE(test::waitFor([&] { return syncs == 1; }));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  EXPECT_EQ(screen->field()->toPlainText(), u"Your order is ready"_s);
  ASSERT_TRUE(test::waitFor([&] { return text(u"SELECT linked_user_id FROM parties WHERE id = 'p3'"_s) == u"cust3"_s; }));
  settle();
  screen->sendText();
  EXPECT_EQ(text(u"SELECT body FROM messages"_s), u"Your order is ready"_s);
  EXPECT_EQ(syncs, 1) << "no second offer";
}

TEST_F(ChatTest, InboxRowsPreviewsAndTheTeamTile) {
  say(u"cust"_s, u"  Is the rice in?  "_s);
  clock_.advance(60'000);
  chat().setBlocked(true, u"biz"_s, u"p2"_s, true);  // a conversation without messages
  run(u"INSERT INTO notifications (id, user_id, kind, title, body, data_json, created_at) VALUES ('t1', 'u1', "
      "'team_message', 'Welcome', '', '{}', 0)"_s);
  ChatInboxBody body(*container);
  body.resize(390, 700);
  body.show();
  ASSERT_TRUE(test::waitFor([&] { return body.rows().size() == 2 && body.teamUnread() == 1; }));
  body.render();
  EXPECT_TRUE(body.teamTileShown());
  EXPECT_EQ(body.teamTileText(), u"Welcome"_s);
  EXPECT_EQ(inboxPreview(body.rows().at(0)), u"No messages yet"_s);  // newest activity first: the block
  EXPECT_EQ(inboxPreview(body.rows().at(1)), u"Is the rice in?"_s);
  EXPECT_EQ(body.rows().at(1).unreadCount, 1);
  ConversationListItem photo{u"x"_s, u"p"_s, u"P"_s, std::nullopt, at(11, 9), u"   "_s, 0};
  EXPECT_EQ(inboxPreview(photo), u"📷 Photo"_s);
  EXPECT_EQ(inboxTime(at(11, 9, 5), at(11, 12)), u"09:05"_s);
  EXPECT_EQ(inboxTime(at(3, 9, 5), at(11, 12)), u"3 Jun"_s);
  EXPECT_EQ(chatLocation(u"b&1"_s, u"p 2"_s), u"/chat?biz=b%261&party=p%202"_s);
  // Opening the team messages marks them read; the tile then has no count.
  TeamMessagesScreen team(*container);
  team.show();
  ASSERT_TRUE(test::waitFor([&] { return body.teamUnread() == 0; }));
  ASSERT_TRUE(test::waitFor([&] { return team.loaded() && team.count() == 1; }));
  // Its title row: the small megaphone before "Qirvane Team".
  team.renderNow();
  ASSERT_TRUE(team.headerAvatar());
  EXPECT_TRUE(team.headerAvatar()->isVisibleTo(&team));
  EXPECT_EQ(team.headerAvatar()->size(), QSize(36, 36));
  EXPECT_FALSE(team.headerAvatar()->pixmap().isNull());
  auto* title = team.findChild<QLabel*>(u"walletTitle"_s);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), u"Qirvane Team"_s);
  EXPECT_LT(team.headerAvatar()->geometry().right(), title->geometry().left());
}

TEST_F(ChatTest, GroupMessagesGoOncePerCustomerWithALogin) {
  customer(u"p3"_s, u"Bilal"_s, u"cust3"_s);
  run(u"INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES ('t1', 'biz', 'Wholesale', 0, 0), "
      "('t2', 'biz', 'Friends', 0, 0)"_s);
  run(u"INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) VALUES ('a', 'biz', 'p1', "
      "'t1', 0, 0), ('b', 'biz', 'p1', 't2', 0, 0), ('c', 'biz', 'p2', 't1', 0, 0), ('d', 'biz', 'p3', 't2', 0, 0)"_s);
  EXPECT_TRUE(sendGroupMessage(*container, u"biz"_s, std::nullopt, {u"t1"_s}, u"  "_s, std::nullopt).refused);
  EXPECT_TRUE(sendGroupMessage(*container, u"biz"_s, std::nullopt, {}, u"Sale"_s, std::nullopt).refused);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  const GroupMessageResult r = sendGroupMessage(*container, u"biz"_s, std::nullopt, {u"t1"_s, u"t2"_s}, u" Sale today "_s,
                                                std::nullopt);
  EXPECT_EQ(r.sent, 2);  // p1 once, p2 skipped (no login), p3
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages WHERE body = 'Sale today'"_s), 2);
  EXPECT_EQ(count(u"SELECT COUNT(DISTINCT conversation_id) FROM messages"_s), 2);
  // A fixed list of customers without logins writes nothing.
  const QList<db::Party> fixed{*Phase2Queries(*db).getPartyById(u"p2"_s)};
  EXPECT_EQ(sendGroupMessage(*container, u"biz"_s, fixed, {}, QString(), u"biz/biz/chat_image/x.jpg"_s).sent, 0);
}

// A group message is written whole or not at all: a customer whose chat is in the trash
// takes no message and is not counted; when that leaves nobody it is refused as gone; and
// a refusal after the first message leaves none behind.
TEST_F(ChatTest, AGroupMessageSkipsChatsInTheTrashAndIsWrittenWhole) {
  customer(u"p3"_s, u"Bilal"_s, u"cust3"_s);
  run(u"INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES ('t1', 'biz', 'Wholesale', 0, 0)"_s);
  run(u"INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) VALUES ('a', 'biz', 'p1', "
      "'t1', 0, 0), ('b', 'biz', 'p3', 't1', 0, 0)"_s);
  const auto trash = [&](const QString& party) {
    run(u"INSERT OR REPLACE INTO conversations (id, business_id, party_id, created_at, updated_at, deleted_at) VALUES ('%1', 'biz', '%2', 0, 0, 5)"_s
            .arg(conversationIdFor(u"biz"_s, party), party));
  };
  // A refusal of the second message: nothing stays.
  db->connection().exec(u"CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON messages WHEN (SELECT COUNT(*) FROM messages) > 0 BEGIN "
                        "SELECT RAISE(ABORT, 'disk is full'); END"_s);
  EXPECT_ANY_THROW(sendGroupMessage(*container, u"biz"_s, std::nullopt, {u"t1"_s}, u"Sale"_s, std::nullopt));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  db->connection().exec(u"DROP TRIGGER refuse_second"_s);
  trash(u"p1"_s);
  const GroupMessageResult r = sendGroupMessage(*container, u"biz"_s, std::nullopt, {u"t1"_s}, u"Sale"_s, std::nullopt);
  EXPECT_EQ(r.sent, 1);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages m JOIN conversations c ON c.id = m.conversation_id WHERE c.party_id = 'p1'"_s), 0);
  trash(u"p3"_s);
  EXPECT_THROW(sendGroupMessage(*container, u"biz"_s, std::nullopt, {u"t1"_s}, u"Sale again"_s, std::nullopt), RowGone);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages WHERE body = 'Sale again'"_s), 0);
}

// A group message the database refuses: the error snack, and the sheet ready to send
// again with its groups, text and photo.
TEST_F(ChatTest, ARefusedGroupMessageKeepsTheSheet) {
  run(u"INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES ('t1', 'biz', 'Wholesale', 0, 0)"_s);
  run(u"INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) VALUES ('a', 'biz', 'p1', "
      "'t1', 0, 0)"_s);
  const QList<db::Tag> tags = query::queryList<db::TagsTable>(db->connection(), u"SELECT * FROM tags"_s);
  GroupMessageSheet sheet(*container, u"biz"_s, tags, std::nullopt, QString(), {u"t1"_s});
  sheet.resize(390, 500);
  sheet.show();
  sheet.field()->setPlainText(u"Sale today"_s);
  sheet.setPhoto(u"biz/biz/chat_image/x.jpg"_s);
  db->connection().exec(u"CREATE TEMP TRIGGER refuse_message BEFORE INSERT ON messages BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  EXPECT_FALSE(sheet.send());
  EXPECT_FALSE(sheet.sending());
  EXPECT_TRUE(sheet.sendButton()->isEnabled());
  EXPECT_EQ(sheet.field()->toPlainText(), u"Sale today"_s);
  EXPECT_EQ(sheet.selected(), QStringList{u"t1"_s});
  EXPECT_TRUE(sheet.findChild<QToolButton*>(u"groupMessageDropPhoto"_s));
  SnackBar* snack = SnackBarHost::of(&sheet)->current();
  ASSERT_TRUE(snack);
  EXPECT_TRUE(snack->isError());
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM messages"_s), 0);
  db->connection().exec(u"DROP TRIGGER refuse_message"_s);
  EXPECT_EQ(sheet.send(), 1);
}

TEST_F(ChatTest, Looks) {
  clock_.setNow(at(10, 18).toMSecsSinceEpoch());
  say(u"cust"_s, u"Assalam o alaikum, is the basmati rice back in stock?"_s);
  clock_.setNow(at(11, 9).toMSecsSinceEpoch());
  say(u"u1"_s, u"Yes, 25 kg bags came this morning. Shall I keep one for you?"_s);
  say(u"cust"_s, u"Please keep two"_s);
  say(u"u1"_s, u"Done"_s);
  say(u"cust"_s, u"Bill please"_s, u"p2"_s);
  run(u"INSERT INTO notifications (id, user_id, kind, title, body, data_json, created_at) VALUES ('t1', 'u1', "
      "'team_message', 'New: stock alerts', 'Low stock now warns you on the home screen.', '{}', 0)"_s);
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(u"p1"_s, size);
    ASSERT_TRUE(test::waitFor([&] { return screen->items().size() >= 5; }));
    settle();
    screen->renderNow();
    test::savePng(screen.get(), u"chat"_s + suffix);
    ChatInboxScreen inbox(*container);
    inbox.resize(size);
    inbox.show();
    ASSERT_TRUE(test::waitFor([&] { return inbox.body()->rows().size() == 2; }));
    settle();
    inbox.renderNow();
    test::savePng(&inbox, u"chat_inbox"_s + suffix);
  });
  TeamMessagesScreen team(*container);
  team.resize(390, 844);
  team.show();
  ASSERT_TRUE(test::waitFor([&] { return team.loaded(); }));
  settle();
  test::savePng(&team, u"chat_team_messages"_s);
}

}  // namespace
}  // namespace qirvane
