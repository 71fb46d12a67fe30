// The customer's complaint list and form: the gate (loading, no party, hidden by the
// shop), the tickets newest first with their status, the form's checks, photos and the
// one pending complaint it writes, and how both look.
#include "portal/payform_fixture.h"

#include <QLabel>
#include <QListView>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/party_support.h"
#include "features/portal/customer_complaint_screens.h"
#include "features/portal/pay_register.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Takes the place of the picker: it shows no dialog, ignores the widget and returns empty bytes
// with a key made from its arguments. The static counter makes each key different; the first pick
// for biz and complaint_photo gives biz/biz/complaint_photo/p1.jpg.
QCoro::Task<std::optional<PartyImagePick>> payformFakePick(QWidget*, QString businessId, QString kind) {
  static int n = 0;
  co_return PartyImagePick{QByteArray(), u"biz/%1/%2/p%3.jpg"_s.arg(businessId, kind).arg(++n)};
}

TEST(CustomerComplaintGate, BodyByPartyAndKeys) {
  using B = CustomerComplaintBody;
  const QSet<QString> none;
  const QSet<QString> hidden{u"show_complaints"_s};
  struct Case {
    bool partyLoading, hasParty, keysLoading, keysFailed;
    std::optional<QSet<QString>> keys;
    B body;
  };
  // The order of the checks shows in the rows. A party still loading gives loading even though
  // hasParty is false, and a missing party gives noParty even when the keys are ready. Failed keys
  // count as hidden, so complaints appear only once the keys are known and do not contain
  // show_complaints.
  for (const Case& c : {Case{true, false, true, false, std::nullopt, B::loading}, {false, false, false, false, none, B::noParty},
                        {false, true, true, false, std::nullopt, B::loading}, {false, true, false, true, std::nullopt, B::hidden},
                        {false, true, false, false, hidden, B::hidden}, {false, true, false, false, none, B::content}})
    EXPECT_EQ(customerComplaintBody(c.partyLoading, c.hasParty, c.keysLoading, c.keysFailed, c.keys), c.body);
}

// Puts a NavStack in a real window and makes it the router's view, so a test can either build a
// screen directly or push a location and read the result from the stack's names.
class CustomerComplaintsTest : public test::PayformFixture {
 protected:
  void SetUp() override {
    PayformFixture::SetUp();
    window.resize(420, 860);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(&window);
    l->addWidget(stack);
    setProviderContainer(&window, container.get());
    registerPayformScreens(*container);
    AppRouter::instance().setView(stack);
    // Gives the stack a known first page, so later checks of its names start from a fixed state.
    stack->replaceAll(new QLabel(u"home"_s), u"home"_s);
    window.show();
    settle();
  }
  void TearDown() override {
    // The router outlives the fixture while the stack goes with the window, so the view is cleared
    // to leave no dangling pointer.
    AppRouter::instance().setView(nullptr);
    PayformFixture::TearDown();
  }
  std::unique_ptr<CustomerComplaintsScreen> openList(QSize size = {390, 844}) {
    auto s = std::make_unique<CustomerComplaintsScreen>(*container);
    s->resize(size);
    s->show();
    // Any body other than content ends the wait, so a list held back by the gate need not load.
    // That includes loading, which is why callers that need content wait again. EXPECT is used
    // because gtest's ASSERT macros cannot sit in a function that returns a value.
    EXPECT_TRUE(test::waitFor([&] { return s->loaded() || s->body() != CustomerComplaintBody::content; }));
    settle();
    s->renderNow();
    return s;
  }
  QWidget window;
  NavStack* stack = nullptr;
};

TEST_F(CustomerComplaintsTest, ListShowsOwnComplaintsAndFollowsTheGate) {
  {
    auto list = openList();
    // Each poll renders first, so body() is read after the newest data has been applied.
    ASSERT_TRUE(test::waitFor([&] { list->renderNow(); return list->body() == CustomerComplaintBody::content && list->loaded(); }));
    list->renderNow();
    EXPECT_EQ(list->messageText(), u"No complaints yet. If something is wrong, tell the shop here."_s);
    // With no complaints the way to add one is the button in the empty message, and the floating
    // button stays away; once there are cards the floating button shows.
    EXPECT_TRUE(list->emptyButton()->isVisibleTo(list.get()));
    EXPECT_FALSE(list->fab()->isVisibleTo(list.get()));
  }
  // The clock moves a second before each of the first two complaints, so their times differ and
  // the order is certain: the bill, written later, comes above the fan.
  clock_.advance(1000);
  complaint(u"p1"_s, u"Fan stopped"_s, u"   "_s);
  clock_.advance(1000);
  complaint(u"p1"_s, u"Bill is wrong"_s, u"Bill"_s, u"solving"_s);
  complaint(u"p2"_s, u"Not mine"_s);
  auto list = openList();
  // Three complaints were written but one belongs to p2, so two are listed.
  ASSERT_TRUE(test::waitFor([&] { return list->complaintCount() == 2; }));
  list->renderNow();
  EXPECT_TRUE(list->fab()->isVisibleTo(list.get()));
  const QModelIndex first = list->list()->model()->index(0, 0);
  EXPECT_EQ(first.data(Qt::UserRole + 1).toString(), u"Bill"_s);
  EXPECT_EQ(first.data(Qt::UserRole + 4).toString(), u"solving"_s);
  EXPECT_EQ(list->list()->model()->index(1, 0).data(Qt::UserRole + 1).toString(), QString());  // a blank title is no title
  // The list is padded 16 at the sides, 12 above the first card and 96 below the last,
  // room for the floating button; a click in the padding opens nothing, a click on the
  // card opens its thread.
  const QRect firstRow = list->list()->visualRect(first);
  const QRect lastRow = list->list()->visualRect(list->list()->model()->index(1, 0));
  // Each of the two rows carries one outer padding inside its own height, so taking it off must
  // leave equal cards. With a card 100 high the rows would be 112 and 196.
  EXPECT_EQ(firstRow.height() - 12, lastRow.height() - 96);
  const QStringList before = stack->names();
  // The first point is 20 above the row's bottom, inside the 96 of padding; the second is 8 from
  // the left, inside the 16 at the side.
  for (const QPoint at : {QPoint(lastRow.center().x(), lastRow.bottom() - 20), QPoint(lastRow.left() + 8, lastRow.top() + 40)}) {
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(stack->names(), before) << at.x() << "," << at.y();
  }
  QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, QPoint(lastRow.center().x(), lastRow.top() + 40));
  EXPECT_TRUE(test::waitFor([&] { return stack->topName().startsWith(u"/customer-complaint/"_s); }))
      << stack->topName().toStdString();
  // The shop hides complaints while the list is open.
  hide(u"show_complaints"_s);
  // The same list object is kept, so this shows that an open screen follows the change without
  // being reopened.
  ASSERT_TRUE(test::waitFor([&] { list->renderNow(); return list->body() == CustomerComplaintBody::hidden; }));
  EXPECT_EQ(list->messageText(), u"No results"_s);
  EXPECT_FALSE(list->fab()->isVisibleTo(list.get()));
  CustomerComplaintNewScreen form(*container);
  form.show();
  ASSERT_TRUE(test::waitFor([&] { form.renderNow(); return form.body() == CustomerComplaintBody::hidden; }));
  EXPECT_FALSE(form.sendButton()->isVisibleTo(&form));
  // Hiding the button is not enough, as submit() can be called without it; it has to refuse by
  // itself and return no id.
  EXPECT_FALSE(form.submit());
}

TEST_F(CustomerComplaintsTest, FormChecksPhotosAndWritesOnePendingComplaint) {
  // The picker is replaced before the form opens, so the add button's click further down gets a
  // key at once instead of a dialog.
  container->read(partyImageSeamProvider).pick = payformFakePick;
  AppRouter::instance().pushLocation(u"/customer-complaint-new"_s);
  CustomerComplaintNewScreen* form = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    // findChild looks only below the page, so the cast covers the case where the page is the form
    // itself.
    form = stack->top()->findChild<CustomerComplaintNewScreen*>();
    if (!form) form = qobject_cast<CustomerComplaintNewScreen*>(stack->top());
    if (form) form->renderNow();
    return form && form->body() == CustomerComplaintBody::content;
  }));
  // An empty body is refused and marked as an error; a single typed letter clears the mark without
  // another submit.
  EXPECT_FALSE(form->submit());
  EXPECT_TRUE(form->bodyError());
  form->bodyField()->setPlainText(u"F"_s);
  EXPECT_FALSE(form->bodyError());
  // Photos are staged directly, without the picker, up to the limit. Removing x0 then leaves five,
  // which brings the add button back, and one pick makes six again.
  for (int i = 0; i < CustomerComplaintNewScreen::kMaxPhotos; ++i) form->addStagedPhoto(u"biz/biz/complaint_photo/x%1.jpg"_s.arg(i));
  settle();
  EXPECT_FALSE(form->addPhotoButton());  // six photos: no more to add
  form->removePhoto(u"biz/biz/complaint_photo/x0.jpg"_s);
  ASSERT_TRUE(form->addPhotoButton());
  qobject_cast<QPushButton*>(form->addPhotoButton())->click();
  ASSERT_TRUE(test::waitFor([&] { return form->photos().size() == 6; }));
  // Only the start of the key is checked, since its number depends on how many picks the process
  // has made.
  EXPECT_TRUE(form->photos().last().startsWith(u"biz/biz/complaint_photo/"_s));
  // A title of spaces and a body with spaces around it show what is cleaned on the way to the row:
  // the title is stored as none and the body is trimmed.
  form->titleField()->setText(u"   "_s);
  form->bodyField()->setPlainText(u"  Fridge is not cooling  "_s);
  form->renderNow();
  // Typed in, the title still says what it is.
  const auto* titleLabel = form->findChild<QLabel*>(u"ccTitleLabel"_s);
  ASSERT_TRUE(titleLabel);
  EXPECT_TRUE(titleLabel->isVisibleTo(form));
  EXPECT_EQ(titleLabel->text(), u"Short title (optional)"_s);
  // A complaint that cannot be stored says so and keeps the form as it was.
  run(u"CREATE TEMP TRIGGER refuse_complaint BEFORE INSERT ON complaints BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  // The trigger aborts the insert itself, so submit() passes its own checks and fails only at the
  // database.
  EXPECT_FALSE(form->submit());
  SnackBarHost* host = SnackBarHost::of(form);
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), u"Something went wrong"_s);
  // The field still has its outer spaces, so trimming applies to what is stored and not to what
  // the customer typed.
  EXPECT_EQ(form->bodyField()->toPlainText(), u"  Fridge is not cooling  "_s);
  EXPECT_EQ(form->photos().size(), 6);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM complaints"_s), 0);
  run(u"DROP TRIGGER refuse_complaint"_s);
  // The same form is sent again with nothing retyped. The count of one below shows that the failed
  // try left no row behind.
  const std::optional<QString> id = form->submit();
  ASSERT_TRUE(id);
  const db::Complaint row = complaintRow(*id);
  EXPECT_EQ(row.status(), u"pending"_s);
  EXPECT_FALSE(row.title());
  EXPECT_EQ(row.body(), u"Fridge is not cooling"_s);
  EXPECT_EQ(row.partyId(), u"p1"_s);
  EXPECT_EQ(row.createdBy(), u"cu"_s);
  EXPECT_EQ(decodeImageKeys(row.imagesJson()).size(), 6);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM complaints"_s), 1);
  // The form gave way to the new complaint's page.
  ASSERT_TRUE(test::waitFor([&] { return stack->topName() != u"CustomerComplaintNewScreen"_s; }));
  EXPECT_TRUE(stack->names().join(u',').contains(u"customer-complaint/"_s) || !stack->names().contains(u"CustomerComplaintNewScreen"_s));
}

TEST_F(CustomerComplaintsTest, Looks) {
  // The clock is set before the first and second complaints only, so the third shares the second's
  // time.
  clock_.setNow(at(9, 11).toMSecsSinceEpoch());
  // The three rows cover one status each, and between them a long text without a title, a card
  // with a photo and a plain titled one.
  complaint(u"p1"_s, u"The ceiling fan I bought last week stopped working after two days, please send someone"_s,
            std::nullopt, u"pending"_s);
  clock_.setNow(at(10, 11).toMSecsSinceEpoch());
  complaint(u"p1"_s, u"Bill shows 500 more than what I paid"_s, u"Wrong bill"_s, u"solving"_s,
            {u"biz/biz/complaint_photo/a.jpg"_s});
  complaint(u"p1"_s, u"Delivery came late"_s, u"Late delivery"_s, u"solved"_s);
  // The list and the form are built anew for each look at its size, and the suffix keeps the saved
  // pictures apart.
  eachPayLook([&](const QString& suffix, QSize size) {
    auto list = openList(size);
    ASSERT_TRUE(test::waitFor([&] { return list->complaintCount() == 3; }));
    list->renderNow();
    test::savePng(list.get(), u"payform_complaints"_s + suffix);
    CustomerComplaintNewScreen form(*container);
    form.resize(size);
    form.show();
    ASSERT_TRUE(test::waitFor([&] { form.renderNow(); return form.body() == CustomerComplaintBody::content; }));
    // The photo is added once the form shows its content, then rendered, so the picture includes a
    // staged photo.
    form.addStagedPhoto(u"biz/biz/complaint_photo/b.jpg"_s);
    settle();
    form.renderNow();
    test::savePng(&form, u"payform_complaint_new"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
