// The broadcasts screen: its templates, audience and icon rules as tables; sending to
// each audience and on each channel through the confirmation; the photo that belongs
// to chat messages only; the right it needs; its pictures.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

#include "comms/broadcast_shop.h"
#include "core/db/tables/portal_rules.h"
#include "features/comms/broadcast_screen.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/people/party_support.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::CommsShop;

// Checks the broadcast rules first as plain functions, from settings text or arguments to a value,
// and then through the real screen opened at "/comms" over a shop's own database. The screen tests
// share one order: choose channel and audience, fill in the title, settle, call send(), settle,
// and answer the confirmation. Because send() by itself stores nothing, the rows, notices and
// snack text are read only after shop.answer(). The settle() calls between steps let the screen
// and its dialogs catch up, so dropping one can make the next check read an old state.
db::Business businessWith(const QString& settings) {
  return db::Business("biz", QDateTime(), std::nullopt, QDateTime(), std::nullopt, std::nullopt, std::nullopt, "owner", "Shop",
                      std::nullopt, "PK", "PKR", "", 0, 0, settings, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, "[]", "[]");
}

TEST(BroadcastRules, TemplatesFromTheBusinessSettingsOrTheBuiltInFour) {
  const Strings& s = Strings::english();
  const QList<BroadcastTemplate> builtIn = broadcastTemplates(s, std::nullopt);
  ASSERT_EQ(builtIn.size(), 4);
  EXPECT_EQ(builtIn[1].title, QStringLiteral("Eid Mubarak"));
  EXPECT_EQ(builtIn[0].body, s[Txt::qsPaymentPending]);
  // A missing or null title or body reads as an empty string, but one entry of the wrong kind
  // discards the whole list: with {"title":"A"} followed by "text", the good first entry is lost
  // too and the built-in four come back. An empty list counts as no templates.
  struct Case {
    const char* settings;
    QList<BroadcastTemplate> want;
  } cases[] = {
      {R"({"quick_send_templates":[{"title":"Sale","body":"Half price"},{"title":"Hi","body":null}]})",
       {{"Sale", "Half price"}, {"Hi", ""}}},
      {R"({"quick_send_templates":[{"body":"only body"}]})", {{"", "only body"}}},
      {R"({"quick_send_templates":[]})", builtIn},
      {R"({"quick_send_templates":null})", builtIn},
      {R"({"quick_send_templates":[{"title":"A"},"text"]})", builtIn},
      {R"({"quick_send_templates":[{"title":5,"body":"x"}]})", builtIn},
      {R"([1,2])", builtIn},
      {"not json", builtIn},
      {"{}", builtIn},
  };
  for (const Case& c : cases)
    EXPECT_EQ(broadcastTemplates(s, businessWith(QString::fromUtf8(c.settings))), c.want) << c.settings;
}

// A busy button wears a turning ring: in the middle when its text is hidden, in the icon's
// place beside a text it keeps; it goes when the work ends.
TEST(BroadcastRules, BusyButtonsWearARing) {
  struct Case {
    const char* text;
    bool middle;
  };
  for (const Case c : {Case{"", true}, Case{"Send", false}}) {
    SCOPED_TRACE(c.text);
    QPushButton button(QString::fromLatin1(c.text));
    button.resize(300, 52);
    // The button must be shown, because isVisible() on the ring is false while its parent is
    // hidden.
    button.show();
    commsButtonBusy(&button, true, Qt::gray);
    auto* ring = button.findChild<QWidget*>(QStringLiteral("commsBusyRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry().center().y(), button.rect().center().y());
    if (c.middle) {
      // QRect::center() works in whole pixels: a button 300 wide has its centre at (0 + 299) / 2 =
      // 149. One pixel either way leaves room for that rounding.
      EXPECT_NEAR(ring->geometry().center().x(), button.rect().center().x(), 1);
    } else {
      EXPECT_LT(ring->geometry().right(), button.rect().center().x());
    }
    commsButtonBusy(&button, false, Qt::gray);
    EXPECT_FALSE(ring->isVisible());
  }
}

TEST(BroadcastRules, ChannelIconsAudienceMapsAndTheSendButton) {
  // An object without a channel gets the bell of an alert, while a channel that is not text, a
  // value that is not an object and an empty text all fall to the push icon.
  const struct {
    const char* audience;
    const char* icon;
  } icons[] = {{R"({"type":"all","channel":"message"})", "outlined/chat_bubble"},
               {R"({"channel":"push"})", "outlined/campaign"},
               {R"({"channel":"alert"})", "outlined/notifications_none"},
               {R"({"type":"all"})", "outlined/notifications_none"},
               {R"({"channel":3})", "outlined/campaign"},
               {R"([1])", "outlined/campaign"},
               {"", "outlined/campaign"}};
  for (const auto& c : icons) EXPECT_EQ(broadcastChannelIcon(QString::fromUtf8(c.audience)), QString::fromUtf8(c.icon)) << c.audience;

  // The second argument holds group ids and the third customer ids. Just the list that fits the
  // type is written, under "ids" for groups and "party_ids" for picked customers, so a leftover
  // choice from another audience never reaches the stored text.
  EXPECT_EQ(broadcastAudienceMap("group", {"t1", "t2"}, {"p"}).toString(), QStringLiteral(R"({"type":"group","ids":["t1","t2"]})"));
  EXPECT_EQ(broadcastAudienceMap("selected", {"t"}, {"p1"}).toString(), QStringLiteral(R"({"type":"selected","party_ids":["p1"]})"));
  EXPECT_EQ(broadcastAudienceMap("employees", {}, {}).toString(), QStringLiteral(R"({"type":"employees"})"));
  EXPECT_EQ(broadcastAudienceMap("all", {"t"}, {"p"}).toString(), QStringLiteral(R"({"type":"all"})"));

  // The last two arguments count the ticked groups and the picked customers, and each matters to
  // its own audience alone: "group" with 0 groups and 3 customers is refused, and so is "selected"
  // with 2 groups and 0 customers. A first argument of true refuses an otherwise good form.
  EXPECT_FALSE(broadcastCanSend(false, "   ", "all", 0, 0));
  EXPECT_TRUE(broadcastCanSend(false, " Eid ", "all", 0, 0));
  EXPECT_FALSE(broadcastCanSend(true, "Eid", "all", 0, 0));
  EXPECT_FALSE(broadcastCanSend(false, "Eid", "group", 0, 3));
  EXPECT_TRUE(broadcastCanSend(false, "Eid", "group", 1, 0));
  EXPECT_FALSE(broadcastCanSend(false, "Eid", "selected", 2, 0));
  EXPECT_TRUE(broadcastCanSend(false, "Eid", "employees", 0, 0));
}

// Seeds customers so that each audience reaches a known number: Ali and Bano have a login, Chand
// has none, and the group t1 holds Ali and Chand. A broadcast to t1 therefore counts 1, and one to
// everybody reaches 2.
struct BroadcastFixture : CommsShop {
  using CommsShop::CommsShop;
  // Null until seed() has run, so every test calls seed() before it reads this.
  CommsScreen* screen = nullptr;
  // Has to return void, since ASSERT_TRUE leaves the function with a plain return; it could not be
  // used in a constructor or in a helper that returns the screen.
  void seed() {
    customer("ali", "Ali", QString("u-ali"));
    customer("bano", "Bano", QString("u-bano"));
    customer("chand", "Chand");
    tag("t1", "Wholesale");
    member("t1", "ali");
    member("t1", "chand");
    settle();
    screen = qobject_cast<CommsScreen*>(open("/comms"));
    ASSERT_TRUE(screen);
  }
  // Counts over all broadcasts the shop has sent so far, not the last one. A check for 1 holds
  // only until another broadcast notifies the same user.
  qint64 notices(const char* user) {
    return count("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND kind = 'broadcast'", QString::fromLatin1(user));
  }
};

TEST(BroadcastScreen, SendsToPickedCustomersAfterConfirmingAndKeepsTheAudience) {
  BroadcastFixture shop;
  shop.seed();
  CommsScreen* s = shop.screen;
  EXPECT_EQ(s->channel(), u"alert");
  EXPECT_EQ(s->audience(), u"all");
  EXPECT_FALSE(s->sendButton()->isEnabled());
  s->titleField()->setText(QStringLiteral("   "));
  shop.settle();
  EXPECT_FALSE(s->sendButton()->isEnabled()) << "a title of blanks sends nothing";

  s->chooseAudience("selected");
  s->titleField()->setText(QStringLiteral("  Eid Mubarak  "));
  // Blanks in the message do not block sending; they are stored as NULL, which is checked after
  // the confirmation.
  s->messageField()->setPlainText(QStringLiteral("   "));
  shop.settle();
  EXPECT_FALSE(s->sendButton()->isEnabled()) << "no customer picked yet";
  s->pickCustomers();
  shop.settle();
  // Fails when no picker is visible, so pickCustomers() and settle() must come first.
  ASSERT_TRUE(shop.pickOnly({"bano", "chand"}));
  EXPECT_EQ(s->chosenCustomers(), (QStringList{"bano", "chand"}));
  EXPECT_EQ(s->findChild<QLabel*>("commsCustomerCount")->text(), QStringLiteral("2 customers"));
  EXPECT_TRUE(s->findChild<QLabel*>("commsCustomerCount")->isVisibleTo(s));
  EXPECT_FALSE(s->findChild<QLabel*>("commsCustomerCountIcon")->pixmap().isNull()) << "the count is led by a people mark";
  ASSERT_TRUE(s->sendButton()->isEnabled());

  // Cancelling keeps everything and sends nothing.
  s->send();
  shop.settle();
  // The question already shows the trimmed title, while the field keeps its blanks after a cancel:
  // trimming touches what is sent and not what was typed.
  EXPECT_EQ(CommsShop::dialogText("confirmMessage"), QStringLiteral("Selected customers — Eid Mubarak"));
  ASSERT_TRUE(shop.answer(false));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM shop_broadcasts"), 0);
  EXPECT_EQ(s->titleField()->text(), QStringLiteral("  Eid Mubarak  "));

  s->send();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  // Chand has no login: recorded count 1, one notice, blank text sent as none.
  EXPECT_EQ(shop.count("SELECT sent_count FROM shop_broadcasts"), 1);
  EXPECT_EQ(shop.text("SELECT title FROM shop_broadcasts"), QStringLiteral("Eid Mubarak"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM shop_broadcasts WHERE body IS NULL"), 1);
  EXPECT_EQ(shop.notices("u-bano"), 1);
  EXPECT_EQ(shop.notices("u-ali"), 0);
  EXPECT_EQ(shop.snack(), QStringLiteral("Broadcast sent (1)"));
  // A successful send empties the title but leaves the audience and the picked customers, so the
  // same people can be written to again.
  EXPECT_TRUE(s->titleField()->text().isEmpty());
  EXPECT_EQ(s->audience(), u"selected");
  EXPECT_EQ(s->chosenCustomers(), (QStringList{"bano", "chand"}));
  // The list of sent broadcasts follows the database with a delay, hence the wait of up to 2000 ms
  // instead of a direct comparison.
  ASSERT_TRUE(test::waitFor([&] { return s->shownTitles() == QStringList{"Eid Mubarak"}; }, 2000));

  // Dismissing the picker keeps the choice; saving it empty disables the button.
  s->pickCustomers();
  shop.settle();
  ASSERT_TRUE(shop.picker());
  // Closes the window without calling the picker's save(), the path of a user who dismisses it.
  shop.picker()->window()->close();
  shop.settle();
  EXPECT_EQ(s->chosenCustomers().size(), 2);
}

TEST(BroadcastScreen, GroupsEmployeesAndChatMessagesWithTheirPhoto) {
  BroadcastFixture shop;
  shop.seed();
  CommsScreen* s = shop.screen;
  shop.run("INSERT INTO business_members (id, business_id, user_id, role, is_active, created_at, updated_at) "
           "VALUES ('bm2', 'biz', 'u-staff', 'employee', 1, 0, 0)");
  int staged = 0;
  // Replaces the image picker with one that answers at once. The number in the key grows with each
  // pick, so for business "biz" the first photo is biz/biz/chat_image/1.jpg and a second would end
  // in 2.jpg.
  shop.container->read(partyImageSeamProvider).pick = [&staged](QWidget*, QString biz, QString kind)
      -> QCoro::Task<std::optional<PartyImagePick>> {
    EXPECT_EQ(kind, QStringLiteral("chat_image"));
    co_return PartyImagePick{QByteArray("jpg"), QStringLiteral("biz/%1/chat_image/%2.jpg").arg(biz).arg(++staged)};
  };

  // By group: disabled until a group is ticked; members with a login each get one notice.
  s->chooseAudience("group");
  s->titleField()->setText("Stock in");
  shop.settle();
  EXPECT_FALSE(s->sendButton()->isEnabled());
  s->toggleGroup("t1");
  shop.settle();
  s->send();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.notices("u-ali"), 1);
  EXPECT_EQ(shop.notices("u-bano"), 0);
  EXPECT_EQ(shop.snack(), QStringLiteral("Broadcast sent (1)"));

  // Staff, as a push.
  s->chooseChannel("push");
  s->chooseAudience("employees");
  s->titleField()->setText("Meeting");
  shop.settle();
  EXPECT_TRUE(s->findChild<QLabel*>("commsPushNote")->isVisible());
  s->send();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.notices("u-staff"), 1);
  // The stored audience carries the channel after the type, which broadcastAudienceMap() alone
  // does not write. The channel icon is chosen from this same kind of text.
  EXPECT_EQ(shop.text("SELECT audience_json FROM shop_broadcasts WHERE title = 'Meeting'"),
            QStringLiteral(R"({"type":"employees","channel":"push"})"));

  // Choosing "Message" drops "Employees only" and moves the audience to everyone.
  s->chooseChannel("message");
  EXPECT_EQ(s->audience(), u"all");
  EXPECT_FALSE(s->audiences().contains("employees"));
  s->chooseChannel("alert");
  EXPECT_TRUE(s->audiences().contains("employees"));
  // Going back to "alert" offers the employees again but does not choose them again; the audience
  // stays where "Message" moved it.
  EXPECT_EQ(s->audience(), u"all");

  // A photo staged under "Message" stays while another channel is chosen, and goes with the message.
  s->chooseChannel("message");
  s->pickImage();
  shop.settle();
  ASSERT_TRUE(s->stagedPhoto());
  EXPECT_TRUE(s->findChild<QWidget*>("commsPhotoThumb"));
  s->chooseChannel("alert");
  shop.settle();
  EXPECT_FALSE(s->findChild<QPushButton*>("commsPhotoRemove")->isVisible());
  s->chooseChannel("message");
  shop.settle();
  ASSERT_TRUE(s->stagedPhoto());
  EXPECT_TRUE(s->findChild<QPushButton*>("commsPhotoRemove")->isVisible());
  s->titleField()->setText("New stock");
  s->messageField()->setPlainText("  Come today  ");
  shop.settle();
  s->send();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  // Title and message become one chat text, each trimmed and joined by a line break. Two rows are
  // expected for three customers because Chand has no login.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM messages WHERE body = ? AND image_url = ?", QStringLiteral("New stock\nCome today"),
                       QStringLiteral("biz/biz/chat_image/1.jpg")),
            2);
  EXPECT_FALSE(s->stagedPhoto()) << "a sent broadcast empties the form";

  // Staged, then sent as an alert: the photo does not go with it.
  s->pickImage();
  shop.settle();
  ASSERT_TRUE(s->stagedPhoto());
  s->chooseChannel("alert");
  s->titleField()->setText("No photo");
  shop.settle();
  s->send();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.text("SELECT audience_json FROM shop_broadcasts WHERE title = 'No photo'"),
            QStringLiteral(R"({"type":"all","channel":"alert"})"));
  // Two picks in all, one per pickImage() call: changing channel and sending never ask for a photo
  // again.
  EXPECT_EQ(staged, 2);
}

// A chat message for customers whose chats were put in the trash while the question
// stood: those take none and are not counted; when that leaves nobody, the screen says
// they went instead of "Broadcast sent", nothing is stored and the form keeps its text.
TEST(BroadcastScreen, ChatsPutInTheTrashMeanwhileAreNotCountedAsSent) {
  // The broadcasts and messages fields are counts over whole tables, which works because each case
  // builds its own shop.
  struct Case {
    const char* name;
    QStringList trashed;
    QString said;
    qint64 broadcasts, messages;
    bool formKept;
  };
  const Case cases[] = {
      {"one of the two chats", {"bano"}, QStringLiteral("Broadcast sent (1)"), 1, 1, false},
      {"both chats", {"ali", "bano"}, QStringLiteral("This was deleted. You can find it in Trash."), 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BroadcastFixture shop;
    shop.seed();
    CommsScreen* s = shop.screen;
    s->chooseChannel("message");
    s->chooseAudience("selected");
    s->titleField()->setText(QStringLiteral("Eid Mubarak"));
    shop.settle();
    s->pickCustomers();
    shop.settle();
    ASSERT_TRUE(shop.pickOnly({"ali", "bano"}));
    s->send();
    shop.settle();
    // The chats must go to the trash after send() and before the answer, so that the customers are
    // already picked and the loss shows up only when the broadcast is written. The id comes from
    // conversationIdFor(), so the row stands for the very chat the message would go to, and
    // deleted_at marks it as trashed.
    for (const QString& party : c.trashed)
      shop.run("INSERT INTO conversations (id, business_id, party_id, created_at, updated_at, deleted_at) VALUES (?, 'biz', ?, 0, 0, 5)",
               conversationIdFor("biz", party), party);
    ASSERT_TRUE(shop.answer(true));
    EXPECT_EQ(shop.snack(), c.said);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM shop_broadcasts"), c.broadcasts);
    // Without a stored broadcast there is no sent_count to read.
    if (c.broadcasts > 0) {
      EXPECT_EQ(shop.count("SELECT sent_count FROM shop_broadcasts"), 1) << "the trashed chat is not counted";
    }
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM messages"), c.messages);
    EXPECT_EQ(s->titleField()->text().isEmpty(), !c.formKept);
  }
}

TEST(BroadcastScreen, WithoutTheRightOrABusinessNothingShows) {
  {
    // An empty set grants no rights at all, unlike std::nullopt, which grants them all.
    CommsShop shop(QSet<QString>{});
    auto* s = qobject_cast<CommsScreen*>(shop.open("/comms"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->findChild<QLabel*>("commsDenied")->isVisible());
    EXPECT_EQ(s->findChild<QLabel*>("commsDenied")->text(), QStringLiteral("You don't have access to this"));
    EXPECT_FALSE(s->sendButton()->isVisible());
    // Calls the screen directly, past the hidden button: send() itself must refuse, even with a
    // title filled in and the default audience of everyone.
    s->titleField()->setText("Sneak");
    s->send();
    shop.settle();
    EXPECT_FALSE(CommsShop::openConfirm());
  }
  {
    // All rights are granted here, so the hidden button can come only from the missing business.
    CommsShop shop(std::nullopt, QSize(1000, 760), false);
    auto* s = qobject_cast<CommsScreen*>(shop.open("/comms"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->sendButton()->isVisible());
  }
}

// A language changed while the screen is open relabels its chips as well as its headings.
TEST(BroadcastScreen, ALanguageChangedWhileOpenRelabelsTheChips) {
  BroadcastFixture shop;
  shop.seed();
  CommsScreen* s = shop.screen;
  // Looks the chip up by name on each call instead of keeping a pointer, so the check also holds
  // if the screen replaces its chips when the language changes.
  const auto chip = [s](const char* key) { return s->findChild<FilterChip*>(QString::fromLatin1(key)); };
  ASSERT_TRUE(chip("commsAudience_all"));
  EXPECT_EQ(chip("commsAudience_all")->label(), QStringLiteral("All customers"));
  shop.language.notifier().setValue(AppLanguage::ur);
  shop.settle();
  const struct {
    const char* key;
    const char* want;
  } cases[] = {{"commsAudience_all", "Tamam customers"}, {"commsAudience_group", "Group ke hisaab se"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(chip(c.key)) << c.key;
    EXPECT_EQ(chip(c.key)->label(), QString::fromUtf8(c.want)) << c.key;
  }
  shop.language.notifier().setValue(AppLanguage::en);
  shop.settle();
}

TEST(BroadcastScreen, Pictures) {
  test::forEachCommsLook([](CommsShop& shop, const QString& tail) {
    shop.customer("ali", "Ali Raza", QString("u-ali"));
    shop.tag("t1", "Wholesale");
    // Inserted before the screen opens, so the picture has a past broadcast in it, sent on another
    // channel than the one chosen below.
    shop.run("INSERT INTO shop_broadcasts (id, business_id, title, audience_json, sent_count, created_at, updated_at) "
             "VALUES ('b1', 'biz', 'Eid Mubarak', '{\"type\":\"all\",\"channel\":\"message\"}', 12, 0, 0)");
    auto* s = qobject_cast<CommsScreen*>(shop.open("/comms"));
    ASSERT_TRUE(s);
    s->chooseChannel("push");
    s->chooseAudience("group");
    s->toggleGroup("t1");
    s->useTemplate(0);
    shop.settle();
    test::savePng(shop.window.get(), QStringLiteral("comms_broadcast_") + tail);
  });
}

}  // namespace
}  // namespace qirvane
