// The owner's approval queue and the decisions' history: words of a card, merged
// groups with their steps, keep and reject-and-undo with their failures, the filters,
// the owner-only gate, and how both screens look.
#include "history/history_fixture.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/theme/icons.h"
#include "support/dialogs.h"
#include "support/event_wait.h"
#include "features/common/kit/snack_bar.h"
#include "features/history/approval_logic.h"
#include "features/history/approvals_screen.h"

#include "core/prefs/account_notifiers.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Every test starts with the customer Corner Shop (p1), its khata number 7 (k1) and the employee
// s1. Requests are then written straight into action_approvals in the employee's name, so a test
// can set up any status, age or undo data without going through the screens where staff work.
class ApprovalsScreenTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    db->connection().run(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES ('p1', 'biz', 'Corner Shop', 'customer', 0, 0)"_s);
    db->connection().run(u"INSERT INTO khatas (id, business_id, party_id, name, khata_no, status, opened_at, created_at, updated_at) "
                         "VALUES ('k1', 'biz', 'p1', 'Main', 7, 'open', 0, 0, 0)"_s);
    staff(u"s1"_s, u"Bilal"_s);
  }
  // Adds an entry to khata k1. A missing settlement is bound as SQL NULL. Nothing is announced
  // here, so the tests add their entries before the request that refers to them, whose
  // announcement makes an open screen read.
  QString entryRow(const QString& id, qint64 paisa, const QString& type = u"gave"_s,
                   const std::optional<QString>& settlement = std::nullopt) {
    db->connection().run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, settlement, created_at, updated_at, client_created_at) "
                         "VALUES (?, 'biz', 'k1', ?, ?, 0, ?, 0, 0, 0)"_s,
                         id, type, paisa, settlement ? QVariant(*settlement) : QVariant());
    return id;
  }
  // Writes one request by s1 and returns its new id. The minute sets its age within the same
  // morning: a higher one is newer, which the tests on merging and order rely on. The undo text is
  // JSON with the values from before the change.
  QString request(const QString& action, const QString& table, const QString& rowId, const std::optional<QString>& undo = {},
                  const QString& status = u"pending"_s, int minute = 0, const std::optional<QString>& reason = {},
                  const QString& summary = u"Did it"_s) {
    const QString id = uuidV7();
    const qint64 when = at(11, 9, minute).toSecsSinceEpoch();
    // A pending request has no decision time; any other status gets one a minute after creation,
    // so that decided rows look like real ones.
    db->connection().run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, "
                         "summary, undo_json, status, decided_at, reject_reason, created_at, updated_at) VALUES "
                         "(?, 'biz', 's1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                         id, action, table, rowId, summary, undo ? QVariant(*undo) : QVariant(), status,
                         status == u"pending" ? QVariant() : QVariant(when + 60), reason ? QVariant(*reason) : QVariant(), when, when);
    // The row was written by raw SQL, so the table is announced by hand for an open screen to
    // notice it.
    db->announce({u"action_approvals"_s});
    return id;
  }
  // Makes a queue, or the history of decisions when asked, at phone size by default. The settling
  // and the forced render let the caller look at widgets at once, but tests that need cards still
  // wait for them.
  std::unique_ptr<ApprovalsScreen> open(bool history = false, QSize size = {390, 844}) {
    auto s = std::make_unique<ApprovalsScreen>(*container, history);
    s->resize(size);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  // Reads the row from the database again on each call, so it shows what is stored now and not
  // what a screen still holds. The result is dereferenced without a check: the id must exist.
  db::ActionApproval approval(const QString& id) {
    return *query::queryOne<db::ActionApprovalsTable>(db->connection(), u"SELECT * FROM action_approvals WHERE id = ?"_s, id);
  }
};

TEST_F(ApprovalsScreenTest, WordsOfACard) {
  const Strings& s = stringsFor(AppLanguage::en);
  AppDb& d = *db;
  entryRow(u"e1"_s, 65000);
  entryRow(u"e2"_s, 1000, u"received"_s, u"discount"_s);
  // The undo data holds the old amount, 50000, while the entry itself now has 65000. The
  // difference between the two is what makes the card show a change.
  const auto edit = approval(request(u"entry_edit"_s, u"entries"_s, u"e1"_s, uR"({"amount_paisa":50000})"_s));
  const ApprovalContext c = resolveApprovalContext(d, s, edit);
  EXPECT_EQ(c.name, u"Corner Shop"_s);
  EXPECT_EQ(c.oldAmountPaisa, 50000);
  EXPECT_TRUE(approvalShowsChange(c));
  EXPECT_EQ(approvalContextLine(c), u"Corner Shop · Khata #7"_s);
  const auto add = approval(request(u"entry_add"_s, u"entries"_s, u"e2"_s));
  const ApprovalContext ca = resolveApprovalContext(d, s, add);
  // Entry e2 is of type received, but its settlement is a discount, and that decides the title.
  EXPECT_EQ(approvalTitle(s, add, ca), u"Discount given"_s);
  // An entry that never reached this device's books: the card names it in the request's words.
  const auto lost = approval(request(u"entry_add"_s, u"entries"_s, u"never-here"_s, {}, u"pending"_s, 0, {}, u"Added payment received Rs 25"_s));
  EXPECT_EQ(approvalTitle(s, lost, resolveApprovalContext(d, s, lost)), u"Added payment received Rs 25"_s);
  // The entry's type takes part in choosing the mark: entry_add with a received entry gets the
  // payments icon, while the same action without a type gets the sell icon in the list below.
  EXPECT_EQ(approvalVisual(add.actionType(), ca.entryType).second, u"outlined/payments"_s);
  // Each kind's mark, drawn from the program's icons.
  for (const auto& [type, icon] : {std::pair{u"next_call"_s, u"outlined/phone_in_talk"_s},
                                   std::pair{u"group_customer_remove"_s, u"outlined/group_remove"_s},
                                   std::pair{u"group_khata_add"_s, u"outlined/group_add"_s},
                                   std::pair{u"entry_add"_s, u"outlined/sell"_s}}) {
    EXPECT_EQ(approvalVisual(type, std::nullopt).second, icon) << type.toStdString();
    // A name missing from the registry could not be drawn, so each expected icon is also looked up
    // there.
    EXPECT_TRUE(IconRegistry::has(icon)) << icon.toStdString();
  }
  const auto sup = approval(request(u"supplier_payment_add"_s, u"supplier_payments"_s, u"x"_s));
  // With an empty context there is nothing to build a title from, and the request's own summary is
  // used.
  EXPECT_EQ(approvalTitle(s, sup, {}), u"Did it"_s);
  const auto doc = approval(request(u"document_generate"_s, u"receipt_counter"_s, u"x"_s));
  EXPECT_EQ(approvalTitle(s, doc, resolveApprovalContext(d, s, doc)), u"Document — wants to generate"_s);
  // A document request on receipt_counter has no page to open, so the target's location stays
  // empty.
  EXPECT_FALSE(approvalOpenTarget(d, doc).location);
  // A group's lone member is focused; two are not.
  const auto one = approval(request(u"group_customer_add"_s, u"party_tags"_s, u"t1"_s, uR"({"added":["p1"]})"_s));
  EXPECT_EQ(approvalOpenTarget(d, one).location, u"/group/t1?fk=party&fid=p1"_s);
  const auto two = approval(request(u"group_customer_add"_s, u"party_tags"_s, u"t1"_s, uR"({"added":["p1","p2"]})"_s));
  EXPECT_EQ(approvalOpenTarget(d, two).location, u"/group/t1"_s);
  // No party has this id. The target then reports the customer as gone, which lets the caller tell
  // this case from a request that has no page at all.
  const auto gone = approval(request(u"customer_edit"_s, u"parties"_s, u"nobody"_s));
  EXPECT_TRUE(approvalOpenTarget(d, gone).customerGone);
  // Kinds and categories.
  EXPECT_FALSE(approvalKindMatches(u"khata"_s, u"group_khata_add"_s));
  // The action name holds both "group" and "khata" but counts as group alone, so a plain search
  // for the word would put it under the wrong kind.
  EXPECT_TRUE(approvalKindMatches(u"group"_s, u"group_khata_add"_s));
  EXPECT_FALSE(approvalKindMatches(u"document"_s, u"entry_add"_s));
  // Taking a customer out of a group is filed under deleted, though the action is named remove.
  EXPECT_EQ(approvalCategory(u"group_customer_remove"_s), u"deleted"_s);
  EXPECT_EQ(approvalCategory(u"next_call"_s), u"other"_s);
}

TEST_F(ApprovalsScreenTest, OneQueuesMemoAnswersAsSeparateReads) {
  const Strings& s = stringsFor(AppLanguage::en);
  entryRow(u"e1"_s, 65000);
  entryRow(u"e2"_s, 1000, u"received"_s, u"discount"_s);
  db->connection().run(u"INSERT INTO khatas (id, business_id, party_id, name, khata_no, status, opened_at, created_at, updated_at) "
                       "VALUES ('k-orphan', 'biz', 'nobody', 'Lost', 9, 'open', 0, 0, 0)"_s);
  // The requests reach the same rows by different ways: k1 through its entries and directly,
  // k-gone through an edit and a document. Keep the order, as queue[4] is used below for the khata
  // without a customer.
  const QList<db::ActionApproval> queue{
      approval(request(u"entry_edit"_s, u"entries"_s, u"e1"_s, uR"({"amount_paisa":50000})"_s)),
      approval(request(u"entry_add"_s, u"entries"_s, u"e2"_s)),
      approval(request(u"khata_edit"_s, u"khatas"_s, u"k1"_s)),
      approval(request(u"document_generate"_s, u"invoice"_s, u"e1"_s)),
      approval(request(u"khata_edit"_s, u"khatas"_s, u"k-orphan"_s)),
      approval(request(u"khata_edit"_s, u"khatas"_s, u"k-gone"_s)),
      approval(request(u"document_generate"_s, u"statement_khata"_s, u"k-gone"_s)),
  };
  // One memo is shared by the whole queue, while the second call in the loop reads everything
  // afresh. Both must give equal contexts, also where the khata or its customer does not exist;
  // otherwise a card would change with the requests that came before it.
  ApprovalContextMemo memo;
  for (const auto& a : queue) {
    SCOPED_TRACE(a.id().toStdString());
    EXPECT_EQ(resolveApprovalContext(db->connection(), s, a, &memo), resolveApprovalContext(db->connection(), s, a));
  }
  EXPECT_EQ(memo.khatas.size(), 3);  // k1, k-orphan, k-gone: each read once
  // A khata whose customer is gone keeps its number, without a name, from the memo too.
  const ApprovalContext orphan = resolveApprovalContext(db->connection(), s, queue[4], &memo);
  EXPECT_EQ(orphan.khataNo, u"9"_s);
  // The khata was found but its party was not, so the missing name must not take the number with
  // it.
  EXPECT_FALSE(orphan.name);
}

TEST_F(ApprovalsScreenTest, MergedEditsShowTheirStepsAndKeepDecidesTheGroup) {
  entryRow(u"e1"_s, 90000);
  // Each request keeps the amount from before its own edit. The entry went from 100000 to 120000
  // and then to the 90000 it has now.
  const QString a = request(u"entry_edit"_s, u"entries"_s, u"e1"_s, uR"({"amount_paisa":100000})"_s, u"pending"_s, 1);
  const QString b = request(u"entry_edit"_s, u"entries"_s, u"e1"_s, uR"({"amount_paisa":120000})"_s, u"pending"_s, 2);
  auto screen = open();
  // Two pending edits of the same entry share one card.
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 1; }, 5000));
  const ApprovalCardItem card = screen->cards().first();
  ASSERT_EQ(card.groupRows.size(), 2);
  // A step's new amount is the old amount of the next request, and the last step ends at the
  // entry's present amount. That gives 100000 to 120000, then 120000 to 90000.
  const auto steps = approvalSteps(stringsFor(AppLanguage::en), card.groupRows, card.ctx.amountPaisa);
  ASSERT_EQ(steps.size(), 2);
  EXPECT_EQ(steps[0].change, std::make_pair(qint64(100000), qint64(120000)));
  EXPECT_EQ(steps[1].change, std::make_pair(qint64(120000), qint64(90000)));
  // Just one id is passed, yet both requests of the group must be approved. They are checked
  // without waiting, so keep has to have stored its decision by the time it returns.
  screen->keep(card.approval.id());
  EXPECT_EQ(approval(a).status(), u"approved"_s);
  EXPECT_EQ(approval(b).status(), u"approved"_s);
  db->announce({u"action_approvals"_s});
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().isEmpty(); }, 5000));
  screen->renderNow();
  EXPECT_EQ(screen->emptyText(), u"No pending approvals"_s);
}

TEST_F(ApprovalsScreenTest, RejectUndoesAndARefusalSaysWhy) {
  QWidget window;
  window.resize(390, 844);
  // The window is the parent and deletes the screen. It also gives the snack bar a host, which the
  // test looks up through that window.
  auto* screen = new ApprovalsScreen(*container, false, &window);
  screen->resize(390, 844);
  window.show();
  // A request for an entry that is not on this device cannot be undone.
  const QString id = request(u"entry_delete"_s, u"entries"_s, u"missing"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 1; }, 5000));
  // rejectWith takes the reason directly, so no dialog opens in this test.
  screen->rejectWith(id, u"   "_s);
  // A request still pending must come with a message that tells the owner why nothing happened.
  if (approval(id).status() == u"pending") {
    ASSERT_TRUE(SnackBarHost::of(&window)->current());
    EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"This entry went into a deleted account — restore the account first"_s);
  } else {
    // Nothing to undo counts as undone: the reason of only spaces is not stored.
    EXPECT_FALSE(approval(id).rejectReason());
  }
}

// The first-use hint is read again each time the queue empties: once a request came and
// was decided, the empty queue says only "No pending approvals".
TEST_F(ApprovalsScreenTest, TheFirstUseHintGoesOnceARequestWasDecided) {
  // The screen is opened before any request exists, which is the state where the first-use hint
  // shows.
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->loaded(); }, 5000));
  screen->renderNow();
  // The button is found whether it is shown or hidden. isVisibleTo asks about its own state
  // relative to the screen, so the answer does not depend on the window being on display.
  auto* hint = screen->findChild<QPushButton*>(u"approvalsAddEmployee"_s);
  EXPECT_TRUE(hint->isVisibleTo(screen.get()));
  const QString id = request(u"product_delete"_s, u"products"_s, u"x1"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 1; }, 5000));
  // The decision is written to the table and not made through this screen, so the hint has to
  // follow the stored data.
  db->connection().run(u"UPDATE action_approvals SET status = 'approved', decided_at = created_at + 60 WHERE id = ?"_s, id);
  db->announce({u"action_approvals"_s});
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().isEmpty(); }, 5000));
  // The cards can be gone before the new read for the hint is back, so the remaining reads are
  // waited for before the button is checked.
  waitReads();
  screen->renderNow();
  EXPECT_EQ(screen->emptyText(), u"No pending approvals"_s);
  EXPECT_FALSE(hint->isVisibleTo(screen.get()));
}

// Another shop chosen while the queue stands (the wide shell keeps the page): that
// shop's requests, and no staff filter of the shop left behind.
TEST_F(ApprovalsScreenTest, AnotherShopChosenShowsItsOwnQueue) {
  db->connection().run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz2', "
                       "'Second Shop', 'u1', 'PKR', 0, 0)"_s);
  request(u"product_delete"_s, u"products"_s, u"x1"_s);
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 1; }, 5000));
  ApprovalFilters bilal;
  // The other shop's request comes from s9. If this filter for s1 were kept after the change of
  // shop, that request would be hidden.
  bilal.member = u"s1"_s;
  screen->setFilters(bilal);
  db->connection().run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, "
                       "summary, status, created_at, updated_at) VALUES ('other', 'biz2', 's9', 'product_edit', 'products', "
                       "'x2', 'Price changed', 'pending', 10, 10)"_s);
  db->announce({u"action_approvals"_s});
  container->read(activeBusinessIdProvider).setBusiness(u"biz2"_s);
  // Both shops have exactly one request, so the count alone could be met by the old shop's card.
  // The id shows that the queue really changed.
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 1 && screen->cards().first().approval.id() == u"other"_s; }, 5000));
  EXPECT_FALSE(screen->filters().member);
  container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 1 && screen->cards().first().approval.id() != u"other"_s; }, 5000));
}

// A rejection's reason shows whole: a long one makes its card taller, wrapped, not cut.
TEST_F(ApprovalsScreenTest, ALongRejectionReasonShowsWhole) {
  request(u"product_delete"_s, u"products"_s, u"x1"_s, {}, u"rejected"_s, 1, u"Wrong item"_s);
  request(u"product_delete"_s, u"products"_s, u"x2"_s, {}, u"rejected"_s, 2,
          u"The customer returned the fan the same day, so this sale never happened and the stock must stay as it was before"_s);
  auto screen = open(true);
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 2; }, 5000));
  screen->renderNow();
  QListView* list = screen->list();
  int shortRow = -1, longRow = -1;
  // The length of the reason tells the two cards apart: "Wrong item" has 10 characters, the other
  // far more than 20. Every card needs a reason here, since it is read without a check.
  for (int i = 0; i < screen->cards().size(); ++i)
    (screen->cards()[i].approval.rejectReason()->size() > 20 ? longRow : shortRow) = i;
  // The list's rows start with the note on the 30 days.
  ASSERT_TRUE(screen->bannerLeadsList());
  // Row 0 is the note, so card i stands in list row i + 1.
  const int shortHeight = list->visualRect(list->model()->index(shortRow + 1, 0)).height();
  const int longHeight = list->visualRect(list->model()->index(longRow + 1, 0)).height();
  EXPECT_GE(longHeight, shortHeight + 15);
}

TEST_F(ApprovalsScreenTest, FiltersAndTheNeverUsedHint) {
  auto empty = open();
  ASSERT_TRUE(test::waitFor([&] { return empty->loaded(); }, 5000));
  empty->renderNow();
  EXPECT_EQ(empty->emptyText(), u"No pending approvals"_s);
  EXPECT_TRUE(empty->findChild<QPushButton*>(u"approvalsAddEmployee"_s)->isVisibleTo(empty.get()));
  // The empty screen is destroyed before the requests are announced, so the next one starts with
  // its own first read.
  empty.reset();

  request(u"product_delete"_s, u"products"_s, u"x1"_s);
  request(u"group_khata_add"_s, u"khata_group_members"_s, u"g1"_s);
  // This is the one request of kind khata: the one before it has khata in its name but belongs to
  // the group kind.
  const QString late = request(u"khata_edit"_s, u"khatas"_s, u"k1"_s, {}, u"pending"_s, 30);
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 3; }, 5000));
  ApprovalFilters f;
  f.kind = u"khata"_s;
  screen->setFilters(f);
  // The result is checked right after setFilters, with no wait, so filtering has to be done on the
  // cards already loaded.
  ASSERT_EQ(screen->cards().size(), 1);
  EXPECT_EQ(screen->cards().first().approval.id(), late);
  f = {};
  // Both ends of the range are the day of the requests, so the range must include its first and
  // its last day.
  f.from = QDate(2025, 6, 11);
  f.to = QDate(2025, 6, 11);
  screen->setFilters(f);
  EXPECT_EQ(screen->cards().size(), 3);
  // The start is still 11 June, so the range now ends before it begins and matches nothing.
  f.to = QDate(2025, 6, 10);
  screen->setFilters(f);
  EXPECT_TRUE(screen->cards().isEmpty());
  // The member is still listed although the filter leaves no card: the choices come from the whole
  // queue, so the owner can always pick another.
  EXPECT_EQ(screen->memberIds(), QStringList{u"s1"_s});
}

TEST_F(ApprovalsScreenTest, OnlyTheOwnerSeesTheQueue) {
  // A request is waiting, so the empty list below comes from the gate and not from an empty table.
  request(u"khata_edit"_s, u"khatas"_s, u"k1"_s);
  asEmployee(u"{}"_s);
  auto screen = open();
  EXPECT_FALSE(screen->allowed());
  EXPECT_TRUE(screen->denied()->isVisible());
  EXPECT_TRUE(screen->cards().isEmpty());
  // The history of decisions is closed to employees in the same way as the queue.
  auto history = open(true);
  EXPECT_TRUE(history->denied()->isVisible());
}

TEST_F(ApprovalsScreenTest, HistoryFiltersGrowTheWindow) {
  // Three approved edits, one rejected deletion, one approved call and one used document make the
  // six cards expected below. The minutes set their order.
  for (int i = 0; i < 3; ++i) request(u"khata_edit"_s, u"khatas"_s, u"k1"_s, {}, u"approved"_s, i);
  const QString r = request(u"khata_delete"_s, u"khatas"_s, u"k1"_s, {}, u"rejected"_s, 10, u"  "_s);
  request(u"next_call"_s, u"call_logs"_s, u"c1"_s, {}, u"approved"_s, 11);
  // A document approval the member has used since stays among the approved decisions.
  const QString used = request(u"document_generate"_s, u"statement_khata"_s, u"k1"_s, {}, u"consumed"_s, 12);
  auto screen = open(true);
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 6; }, 5000));
  // The note on the 30 days is the list's first row while there are cards; over the
  // empty text (a filter that leaves none) it is the amber box with its mark and border.
  screen->renderNow();
  auto* bannerBox = screen->findChild<QFrame*>(u"approvalsBannerBox"_s);
  auto* bannerIcon = screen->findChild<QLabel*>(u"approvalsBannerIcon"_s);
  ASSERT_TRUE(bannerBox && bannerIcon);
  EXPECT_TRUE(screen->bannerLeadsList());
  EXPECT_FALSE(bannerBox->isVisibleTo(screen.get()));
  ApprovalFilters f;
  // The filters work together: the one rejected request is a deletion, so rejected and edited
  // leave nothing. This is how the test gets its empty text while the history itself has rows.
  f.status = u"rejected"_s;
  f.type = u"edited"_s;
  screen->setFilters(f);
  screen->renderNow();
  EXPECT_TRUE(screen->cards().isEmpty());
  EXPECT_FALSE(screen->bannerLeadsList());
  EXPECT_TRUE(bannerBox->isVisibleTo(screen.get()));
  EXPECT_FALSE(bannerIcon->pixmap().isNull());
  EXPECT_TRUE(bannerBox->styleSheet().contains(u"border: 1px solid #59"_s)) << bannerBox->styleSheet().toStdString();
  // Starting from an empty filter drops the type as well; setting the status alone would keep
  // "edited" in force.
  f = {};
  f.status = u"rejected"_s;
  screen->setFilters(f);
  ASSERT_EQ(screen->cards().size(), 1);
  EXPECT_EQ(screen->cards().first().approval.id(), r);
  f.status = u"approved"_s;
  screen->setFilters(f);
  // The five are the three edits, the call and the used document. The newest comes first, so the
  // document from minute 12 leads.
  ASSERT_EQ(screen->cards().size(), 5);
  EXPECT_EQ(screen->cards().first().approval.id(), used);
  // The stored status is still "consumed"; approvalDecision turns it into the word the owner sees.
  EXPECT_EQ(approvalDecision(screen->cards().first().approval), u"approved"_s);
  f = {};
  f.type = u"edited"_s;
  screen->setFilters(f);
  // The approved call and the document are not edits, so three remain.
  EXPECT_EQ(screen->cards().size(), 3);
  f.type = u"deleted"_s;
  screen->setFilters(f);
  EXPECT_EQ(screen->cards().size(), 1);
}

// Scrolled down the history, the note on the 30 days goes up and out of sight with the
// cards it heads, and a press on it opens nothing.
TEST_F(ApprovalsScreenTest, TheHistoryNoteScrollsAwayWithTheCards) {
  for (int i = 0; i < 12; ++i) request(u"khata_edit"_s, u"khatas"_s, u"k1"_s, {}, u"approved"_s, i);
  // Twelve cards in a window 600 high are more than fit, so the list really has to scroll.
  auto screen = open(true, {390, 600});
  ASSERT_TRUE(test::waitFor([&] { return screen->cards().size() == 12; }, 5000));
  screen->renderNow();
  settle();
  auto* list = screen->findChild<QListView*>(u"approvalsList"_s);
  ASSERT_TRUE(list && screen->bannerLeadsList());
  const QModelIndex first = list->model()->index(0, 0);
  // visualRect is measured from the top of the viewport. A top of 0 means the note is at the very
  // edge, and a negative bottom after scrolling means it is wholly out of sight.
  const QRect atTop = list->visualRect(first);
  EXPECT_EQ(atTop.top(), 0);
  EXPECT_GT(atTop.height(), 30);
  test::savePng(screen.get(), u"approvals_history_note"_s);
  list->scrollToBottom();
  settle();
  EXPECT_LT(list->visualRect(first).bottom(), 0) << "the note stays with the first card";
  // The note has to be back in view before the click, or its centre would lie outside the
  // viewport.
  list->scrollToTop();
  settle();
  // Opening a page would change the router's locations, so equal lists before and after show that
  // the press led nowhere.
  const QStringList before = AppRouter::instance().locations();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
  settle();
  EXPECT_EQ(AppRouter::instance().locations(), before);
}

// "Reject & undo" asks for its reason in a dialog that shows the field and both buttons
// whole, in every language, theme and width.
TEST_F(ApprovalsScreenTest, TheRejectDialogShowsItsFieldAndButtonsWhole) {
  const QString id = request(u"entry_delete"_s, u"entries"_s, u"missing"_s);
  eachLook([&](const QString& suffix, QSize size) {
    SCOPED_TRACE(suffix.toStdString());
    auto queue = open(false, size);
    ASSERT_TRUE(test::waitFor([&] { return queue->cards().size() == 1; }, 5000));
    // askReject returns while its dialog is still open, so the test waits for the dialog to appear
    // and has to close it itself.
    queue->askReject(id);
    QDialog* dialog = nullptr;
    // The condition stores the pointer and tests it in one go, so the dialog found is ready to use
    // after the wait.
    ASSERT_TRUE(test::waitFor([&] { return (dialog = test::shownDialog(u"rejectDialog"_s)) != nullptr; }, 3000));
    settle();
    test::savePng(dialog, u"approvals_reject"_s + suffix);
    // Asked to be as low as it can (as a window manager may), it still holds them whole.
    dialog->resize(dialog->width(), 1);
    settle();
    const QRect inside = dialog->rect();
    for (const char* name : {"rejectReason", "rejectCancel", "rejectYes"}) {
      auto* part = dialog->findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_TRUE(part) << name;
      // A part's own position is relative to its parent widget, so it is mapped to the dialog
      // before the two rectangles are compared.
      const QRect where(part->mapTo(dialog, QPoint(0, 0)), part->size());
      EXPECT_TRUE(part->isVisible() && inside.contains(where)) << name << " " << where.y() << "+" << where.height()
                                                                << " in " << inside.height();
      // Lying inside the dialog is not enough: a part squeezed flat would fit too, so its height
      // is held against its own minimum.
      EXPECT_GE(part->height(), part->minimumSizeHint().height()) << name;
    }
    EXPECT_EQ(dialog->findChild<QPushButton*>(u"rejectCancel"_s)->text(), currentStrings()[Txt::cancel]);
    // Closing without rejecting keeps the request pending, and the next look needs it as its one
    // card.
    dialog->reject();
    settle();
  });
}

// The reason is typed and the key pressed in its field: Enter (either key) rejects with
// that reason, as the filled button does; Escape leaves the request waiting.
TEST_F(ApprovalsScreenTest, EnterInTheReasonRejectsAndEscapeKeepsWaiting) {
  struct Case {
    Qt::Key key;
    QString status;
    std::optional<QString> reason;
  };
  // Qt has two key codes here, Return on the main keys and Enter on the keypad, and both must
  // reject. Escape must leave the status pending and drop the reason that was typed.
  const Case cases[] = {{Qt::Key_Return, u"rejected"_s, u"Wrong amount"_s},
                        {Qt::Key_Enter, u"rejected"_s, u"Wrong amount"_s},
                        {Qt::Key_Escape, u"pending"_s, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    // Each pass gets an entry of its own that really exists, so a rejection has something to undo
    // and cannot be refused for a missing row.
    const QString entry = entryRow(uuidV7(), 50000, u"received"_s);
    const QString id = request(u"entry_add"_s, u"entries"_s, entry);
    auto queue = open();
    // The card is looked up by its id, so requests from other passes cannot be taken for it.
    ASSERT_TRUE(test::waitFor([&] {
      const auto cards = queue->cards();
      return std::any_of(cards.begin(), cards.end(), [&](const auto& card) { return card.approval.id() == id; });
    }, 5000));
    queue->askReject(id);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = test::shownDialog(u"rejectDialog"_s)) != nullptr; }, 3000));
    auto* field = dialog->findChild<QLineEdit*>(u"rejectReason"_s);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, u"Wrong amount"_s);
    // The key goes to the text field and not to a button, as it would for someone who has just
    // typed the reason.
    QTest::keyClick(field, c.key);
    // For Escape the status is pending from the start, so this wait ends at once; the check that
    // no dialog is left shows that the key was taken.
    ASSERT_TRUE(test::waitFor([&] { return approval(id).status() == c.status; }, 3000)) << approval(id).status().toStdString();
    EXPECT_EQ(approval(id).rejectReason(), c.reason);
    EXPECT_FALSE(test::shownDialog(u"rejectDialog"_s));
  }
}

TEST_F(ApprovalsScreenTest, Looks) {
  entryRow(u"e1"_s, 90000);
  entryRow(u"e2"_s, 65000, u"received"_s);
  // Both edits are of e1 and share a card, so the four pending requests make the three cards
  // awaited below.
  request(u"entry_edit"_s, u"entries"_s, u"e1"_s, uR"({"amount_paisa":100000})"_s, u"pending"_s, 1);
  request(u"entry_edit"_s, u"entries"_s, u"e1"_s, uR"({"amount_paisa":120000})"_s, u"pending"_s, 2);
  request(u"entry_add"_s, u"entries"_s, u"e2"_s, {}, u"pending"_s, 3);
  request(u"document_generate"_s, u"statement_khata"_s, u"k1"_s, {}, u"pending"_s, 4);
  request(u"product_delete"_s, u"products"_s, u"x1"_s, {}, u"approved"_s, 5, {}, u"Deleted Tea 1kg"_s);
  request(u"khata_delete"_s, u"khatas"_s, u"k1"_s, {}, u"rejected"_s, 6, u"Customer still owes money"_s);
  eachLook([&](const QString& suffix, QSize size) {
    // Looks wider than 1000 are drawn at 1280 by 800; narrower ones keep their size.
    const QSize wide = size.width() > 1000 ? QSize(1280, 800) : size;
    auto queue = open(false, wide);
    ASSERT_TRUE(test::waitFor([&] { return queue->cards().size() == 3; }, 5000));
    settle();
    // Cards are rendered before the picture is saved, so it shows the loaded queue and not an
    // earlier state.
    queue->renderNow();
    test::savePng(queue.get(), u"approvals"_s + suffix);
    auto history = open(true, wide);
    // Only the approved and the rejected request belong here; pending ones stay out of the
    // history.
    ASSERT_TRUE(test::waitFor([&] { return history->cards().size() == 2; }, 5000));
    settle();
    history->renderNow();
    test::savePng(history.get(), u"approvals_history"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
