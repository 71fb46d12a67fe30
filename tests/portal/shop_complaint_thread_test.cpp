// The customer's page of one complaint: whose bubbles are whose, the header without a
// title, replies (empty, photo only, after the shop solved it), the six-photo limit,
// the gate and someone else's complaint, the route, and how it looks.
#include "portal/payform_fixture.h"

#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/format/date_format.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/people/party_support.h"
#include "features/portal/customer_complaint_detail.h"
#include "features/portal/pay_register.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Checks the customer's complaint page at two levels: the function that turns stored updates into
// thread items, and the whole screen on the fixture's database. The screen tests store a
// complaint, open the page through a shared helper that polls until a thread or a message shows,
// then act on the page and compare it with the stored rows. Photos come from a picker that the
// test class installs, so no file dialog is involved. Changes made while a page is open reach it
// later, so those checks render and look again in a loop.
db::ComplaintUpdate threadUpdate(const QString& id, const QString& author, qint64 at) {
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(at);
  return db::ComplaintUpdate(id, when, author, when, std::nullopt, std::nullopt, std::nullopt, u"biz"_s, u"c"_s, u"p1"_s,
                             u"message"_s, u"hi"_s, std::nullopt, u"[]"_s);
}

TEST(CustomerComplaintThread, OwnBubblesBySignedInUserElsePartyLogin) {
  const QList<db::ComplaintUpdate> updates{threadUpdate(u"a"_s, u"cu"_s, 1000), threadUpdate(u"b"_s, u"u1"_s, 2000),
                                           threadUpdate(u"c"_s, u"offline"_s, 3000)};
  // The first id is the signed-in user, the second the login linked to the party. A signed-in id
  // that is not empty decides alone: with "cu" signed in and "zz" linked, the update by "cu" is
  // the customer's own. A missing or empty one falls back to the linked login, and with neither no
  // bubble is the customer's.
  struct Case {
    std::optional<QString> current, linked;
    QList<bool> mine;
  };
  for (const Case& c : {Case{u"cu"_s, u"zz"_s, {true, false, false}},
                        Case{std::nullopt, u"cu"_s, {true, false, false}},
                        Case{u""_s, u"cu"_s, {true, false, false}},
                        Case{std::nullopt, std::nullopt, {false, false, false}},
                        Case{u"u1"_s, u"cu"_s, {false, true, false}}}) {
    QList<bool> mine;
    // On the customer's page the shop flag marks the reader's own side, so it is true for the
    // customer's updates. Items that are not bubbles are skipped, which keeps the list in step
    // with the three updates.
    for (const ComplaintThreadItem& i : buildCustomerComplaintThread(updates, c.current, c.linked))
      if (i.kind == ComplaintThreadItem::Kind::bubble) mine.append(i.shop);
    EXPECT_EQ(mine, c.mine) << c.current.value_or(u"-"_s).toStdString();
  }
}

// Answers with a key and no image bytes. The counter is static and runs on across the tests of one
// process, so keys differ from pick to pick, but a test can rely on how many were picked and not
// on a number in the name.
QCoro::Task<std::optional<PartyImagePick>> shopThreadPick(QWidget*, QString businessId, QString kind) {
  static int n = 0;
  co_return PartyImagePick{QByteArray(), u"biz/%1/%2/r%3.jpg"_s.arg(businessId, kind).arg(++n)};
}

class CustomerComplaintThreadTest : public test::PayformFixture {
 protected:
  // The container comes from the fixture's own set-up, so that has to run before the picker can be
  // replaced.
  void SetUp() override {
    PayformFixture::SetUp();
    container->read(partyImageSeamProvider).pick = shopThreadPick;
  }
  // Returns the page once it shows either a thread or a message, so it serves the refused cases
  // too. The wait is an EXPECT because a function that returns a value cannot use ASSERT; a page
  // that never settled still comes back, and callers check showsThread() themselves.
  std::unique_ptr<CustomerComplaintDetailScreen> open(const QString& id, QSize size = {390, 844}) {
    auto s = std::make_unique<CustomerComplaintDetailScreen>(*container, id);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] {
      s->renderNow();
      return s->showsThread() || !s->messageText().isEmpty();
    }));
    settle();
    s->renderNow();
    return s;
  }
  QList<db::ComplaintUpdate> replies(const QString& id) { return updatesOf(id); }
};

TEST_F(CustomerComplaintThreadTest, HeaderWithoutTitleAndReplies) {
  const QString id = complaint(u"p1"_s, u"Fan stopped"_s, std::nullopt, u"solved"_s);
  auto page = open(id);
  ASSERT_TRUE(page->showsThread());
  // Without a title the day takes its place, and there is no second date line.
  EXPECT_EQ(page->headerTitle(), QString());
  EXPECT_EQ(page->headerDate(), formatDate(complaintRow(id).createdAt()));
  EXPECT_EQ(page->header()->findChildren<QLabel*>(u"ccdDate"_s).size(), 1);
  EXPECT_EQ(page->headerStatus(), u"solved"_s);

  // Nothing typed, nothing staged: nothing is written.
  page->replyField()->setText(u"   "_s);
  page->send();
  EXPECT_TRUE(replies(id).isEmpty());

  // One photo and no text: a message without a body; the form empties.
  page->photoButton()->click();
  // The picker is a coroutine, so the photo may be staged only after click() has returned.
  ASSERT_TRUE(test::waitFor([&] { return page->staged().size() == 1; }));
  page->send();
  // The rows are read straight after send() with no wait: the write has to be finished when it
  // returns.
  ASSERT_EQ(replies(id).size(), 1);
  // The body is absent, not an empty string.
  EXPECT_FALSE(replies(id)[0].body());
  EXPECT_EQ(replies(id)[0].kind(), u"message"_s);
  EXPECT_EQ(decodeImageKeys(replies(id)[0].imagesJson()).size(), 1);
  EXPECT_TRUE(page->staged().isEmpty());
  EXPECT_FALSE(page->busy());

  // A reply after the shop solved it is stored and shown; the status stays.
  page->replyField()->setText(u"  Still broken  "_s);
  page->send();
  ASSERT_EQ(replies(id).size(), 2);
  EXPECT_EQ(replies(id)[1].body(), u"Still broken"_s);
  EXPECT_EQ(replies(id)[1].createdBy(), u"cu"_s);
  EXPECT_EQ(complaintRow(id).status(), u"solved"_s);
  EXPECT_TRUE(page->replyField()->text().isEmpty());
  // The page's thread follows the table with a delay. Both replies, the photo alone and the text,
  // must end up on the customer's side.
  ASSERT_TRUE(test::waitFor([&] {
    page->renderNow();
    int mine = 0;
    for (const ComplaintThreadItem& i : page->thread())
      if (i.kind == ComplaintThreadItem::Kind::bubble && i.shop) ++mine;
    return mine == 2;
  }));
  EXPECT_EQ(page->headerStatus(), u"solved"_s);
}

// The customer reads a status change on one line, its note after a dash.
TEST_F(CustomerComplaintThreadTest, AStatusChangeReadsOnOneLine) {
  const QString id = complaint(u"p1"_s, u"Fan stopped"_s);
  // The "ok" is the note, which could take a second line in the row; the check on the height below
  // depends on it being there.
  complaints().setStatus(u"u1"_s, complaintRow(id), u"ok"_s, u"solved"_s);
  auto page = open(id);
  ASSERT_TRUE(test::waitFor([&] {
    page->renderNow();
    for (const ComplaintThreadItem& i : page->thread())
      if (i.kind == ComplaintThreadItem::Kind::status) return true;
    return false;
  }));
  ComplaintThreadDelegate* rows = nullptr;
  QListView* list = nullptr;
  // The page may hold other lists, so the thread's list is recognised by the type of its delegate.
  for (QListView* l : page->findChildren<QListView*>())
    if (auto* d = qobject_cast<ComplaintThreadDelegate*>(l->itemDelegate())) rows = d, list = l;
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->oneLineStatus());
  // Row i of the list is taken to be item i of thread(), so the model and the thread must keep the
  // same order.
  for (int i = 0; i < list->model()->rowCount(); ++i)
    if (page->thread()[i].kind == ComplaintThreadItem::Kind::status) {
      EXPECT_EQ(list->visualRect(list->model()->index(i, 0)).height(), 50);  // one line, though it has a note
    }
}

// The customer's bubbles: 96-pixel photos wrapping 6 apart inside 78 % of the row, the
// date under the text; the shop's page keeps its stacked photos.
TEST_F(CustomerComplaintThreadTest, ABubbleWrapsItsPhotosAndEndsInTheDate) {
  const QString id = complaint(u"p1"_s, u"Fan stopped"_s, u"Fan"_s);
  const QStringList keys{u"biz/biz/complaint_photo/a.jpg"_s, u"biz/biz/complaint_photo/b.jpg"_s,
                         u"biz/biz/complaint_photo/c.jpg"_s};
  // These two calls become items 1 and 2 of the thread: a shop reply with text and three photos,
  // then the customer's photo without text.
  complaints().addUpdate(u"u1"_s, u"  Sent a man  "_s, complaintRow(id), keys);
  complaints().addUpdate(u"cu"_s, std::nullopt, complaintRow(id), {keys[0]});
  auto page = open(id);
  ComplaintThreadDelegate* rows = nullptr;
  for (QListView* l : page->findChildren<QListView*>())
    if (auto* d = qobject_cast<ComplaintThreadDelegate*>(l->itemDelegate())) rows = d;
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->customerBubbles());
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->thread().size() == 3; }));
  const QRect row(0, 0, 390, 400);
  struct Case {
    int item;
    QList<QPointF> photoOffsets;  // from the bubble's first photo
    bool end;                      // on the end side: the customer's own
  };
  // At a row width of 390 a bubble may be 304.2 wide. Two photos take 96 + 6 + 96 = 198; a third
  // would bring it to 300 and leave 4.2 for the bubble's own margins, so it is expected on a
  // second line, at 96 + 6 = 102 down.
  for (const Case& c : {Case{1, {{0, 0}, {102, 0}, {0, 102}}, false}, Case{2, {{0, 0}}, true}}) {
    const ComplaintThreadItem& item = page->thread()[c.item];
    ASSERT_EQ(item.kind, ComplaintThreadItem::Kind::bubble);
    const QRectF bubble = rows->bubbleRect(item, row);
    const QList<QRectF> photos = rows->photoRects(item, row);
    ASSERT_EQ(photos.size(), c.photoOffsets.size()) << c.item;
    for (int i = 0; i < photos.size(); ++i) {
      EXPECT_EQ(photos[i].size(), QSizeF(96, 96));
      EXPECT_EQ(photos[i].topLeft() - photos[0].topLeft(), c.photoOffsets[i]) << c.item << " photo " << i;
      EXPECT_TRUE(bubble.contains(photos[i])) << c.item;
    }
    EXPECT_LE(bubble.width(), 390 * 0.78);
    // The row starts at 0. A shop bubble must not begin to the right of that edge, while the
    // customer's own must stand away from it.
    EXPECT_EQ(bubble.left() > row.left(), c.end) << c.item;
    // Room for the date line under the last photo.
    EXPECT_GE(bubble.bottom() - photos.last().bottom(), 14) << c.item;
  }
  // The shop's page stacks its photos.
  rows->setCustomerBubbles(false);
  const QList<QRectF> stacked = rows->photoRects(page->thread()[1], row);
  ASSERT_EQ(stacked.size(), 3);
  EXPECT_EQ(stacked[1].left(), stacked[0].left());
  EXPECT_GT(stacked[1].top(), stacked[0].bottom());
  // The delegate still serves the open page, so its mode is put back.
  rows->setCustomerBubbles(true);
}

TEST_F(CustomerComplaintThreadTest, SixStagedPhotosAreTheLimit) {
  const QString id = complaint(u"p1"_s, u"Bill is wrong"_s, u"Bill"_s);
  auto page = open(id);
  ASSERT_TRUE(page->showsThread());
  // Offers s0 to s6, seven different keys; the last one is dropped without an error.
  for (int i = 0; i < 7; ++i) page->addStagedPhoto(u"biz/biz/complaint_photo/s%1.jpg"_s.arg(i));
  EXPECT_EQ(page->staged().size(), CustomerComplaintDetailScreen::kMaxPhotos);
  // The button stays and does nothing.
  EXPECT_TRUE(page->photoButton()->isVisibleTo(page.get()));
  page->photoButton()->click();
  // Gives a pick time to finish. Without it the count could be read before a wrongly started pick
  // had added its photo.
  settle();
  EXPECT_EQ(page->staged().size(), CustomerComplaintDetailScreen::kMaxPhotos);
  page->removeStaged(u"biz/biz/complaint_photo/s0.jpg"_s);
  // Six less one: this also pins the limit to six, which the comparisons with the constant alone
  // would not.
  EXPECT_EQ(page->staged().size(), 5);
}

TEST_F(CustomerComplaintThreadTest, GateOtherPartyAndUnknownIdShowNoResults) {
  const QString mine = complaint(u"p1"_s, u"Fan stopped"_s, u"Fan"_s);
  const QString theirs = complaint(u"p2"_s, u"Not mine"_s);
  // The first id exists but belongs to party p2, the second is in no row. Both give the same text,
  // so the page does not reveal which ids exist.
  for (const QString& id : {theirs, u"nope"_s}) {
    auto page = open(id);
    EXPECT_FALSE(page->showsThread()) << id.toStdString();
    EXPECT_EQ(page->messageText(), u"No results"_s);
  }
  auto page = open(mine);
  ASSERT_TRUE(page->showsThread());
  // The shop hides complaints while the thread is open, then shows them again.
  hide(u"show_complaints"_s);
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->messageText() == u"No results"_s; }));
  page->replyField()->setText(u"hello"_s);
  // The field can still be filled while the thread is hidden, so the refusal has to come from
  // send() itself.
  page->send();
  EXPECT_TRUE(replies(mine).isEmpty());
  // With no settings row left complaints are visible by default, so the same open page must bring
  // its thread back.
  run(u"DELETE FROM customer_visibility_settings"_s);
  db->announce({u"customer_visibility_settings"_s});
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->showsThread(); }));
  // A deleted complaint turns into "No results" too.
  complaints().softDelete(u"u1"_s, complaintRow(mine));
  db->announce({u"complaints"_s});
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->messageText() == u"No results"_s; }));
}

TEST_F(CustomerComplaintThreadTest, RouteOpensTheThread) {
  const QString id = complaint(u"p1"_s, u"Fan stopped"_s, u"Fan"_s);
  QWidget window;
  window.resize(420, 860);
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  setProviderContainer(&window, container.get());
  registerPayformScreens(*container);
  AppRouter::instance().setView(stack);
  // A page underneath, so the thread is pushed on top of something as in normal use.
  stack->replaceAll(new QLabel(u"home"_s), u"home"_s);
  window.show();
  AppRouter::instance().pushLocation(u"/customer-complaint/"_s + id);
  CustomerComplaintDetailScreen* page = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    // The top of the stack may be a wrapper around the screen or the screen itself. findChild()
    // does not return the object it is called on, hence the cast as a second try.
    page = stack->top() ? stack->top()->findChild<CustomerComplaintDetailScreen*>() : nullptr;
    if (!page) page = qobject_cast<CustomerComplaintDetailScreen*>(stack->top());
    if (page) page->renderNow();
    return page && page->showsThread();
  }));
  EXPECT_EQ(page->headerTitle(), u"Fan"_s);
  AppRouter::instance().setView(nullptr);
}

TEST_F(CustomerComplaintThreadTest, Looks) {
  // The clock is moved before each write, which gives the complaint, the replies and the status
  // change different times in the picture.
  clock_.setNow(at(10, 11).toMSecsSinceEpoch());
  const QString id = complaint(u"p1"_s, u"The bill shows 500 more than what I paid on Monday. Please check and correct it."_s,
                               u"Wrong bill"_s, u"pending"_s, {u"biz/biz/complaint_photo/a.jpg"_s, u"biz/biz/complaint_photo/b.jpg"_s});
  const db::Complaint row = complaintRow(id);
  clock_.setNow(at(10, 15).toMSecsSinceEpoch());
  (void)complaints().addUpdate(u"u1"_s, u"Sorry, we are checking your bill."_s, row, {});
  clock_.setNow(at(11, 9).toMSecsSinceEpoch());
  complaints().setStatus(u"u1"_s, complaintRow(id), u"ok"_s, u"solving"_s);
  clock_.setNow(at(11, 10).toMSecsSinceEpoch());
  (void)complaints().addUpdate(u"cu"_s, u"Thank you, waiting."_s, complaintRow(id), {u"biz/biz/complaint_photo/c.jpg"_s});
  clock_.setNow(at(11, 12).toMSecsSinceEpoch());
  eachPayLook([&](const QString& suffix, QSize size) {
    auto page = open(id, size);
    ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->thread().size() >= 5; }));
    // Staged but not sent: it lives in this page alone, so the next look opens with an empty form.
    page->addStagedPhoto(u"biz/biz/complaint_photo/d.jpg"_s);
    settle();
    page->renderNow();
    test::savePng(page.get(), u"shop_complaint_thread"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
