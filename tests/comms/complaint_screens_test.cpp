// The shop's complaint screens: the list with its search, chips and filter; one
// complaint with its thread, replies, photos, status and deletion; the new-complaint
// form; the rights; and how they look.
#include "comms/comms_fixture.h"

#include <QLineEdit>
#include <QListView>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "core/providers/clock_step.h"
#include "core/nav/app_router.h"
#include "features/comms/complaint_detail_screen.h"
#include "features/comms/complaint_list_screen.h"
#include "features/comms/complaint_new_screen.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/party_support.h"
#include "core/db/queries/social_queries.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "support/painted_texts.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Replaces the photo picker and finishes without asking anyone. The two-string arg fills %1 and %2
// together and leaves %3 for the counter, which gives each pick a key of its own; a staged photo
// can then be told from the next and removed alone.
QCoro::Task<std::optional<PartyImagePick>> fakePick(QWidget*, QString businessId, QString kind) {
  static int n = 0;
  co_return PartyImagePick{QByteArray(), u"biz/%1/%2/photo%3.jpg"_s.arg(businessId, kind).arg(++n)};
}

class ComplaintScreensTest : public test::CommsFixture {
 protected:
  // The two customers differ on purpose: p1 has a phone and no login, p2 has a linked login and no
  // phone. The search tests use p1's digits and p2's name.
  void SetUp() override {
    CommsFixture::SetUp();
    customer(u"p1"_s, u"Ali Khan"_s, QString(), u"03001234567"_s);
    customer(u"p2"_s, u"Sara Bibi"_s, u"cust2"_s);
  }
  void bindPhotos() { container->read(partyImageSeamProvider).pick = fakePick; }
  // A complaint whose customer was removed for good after it was written.
  QString complaintOfAGoneCustomer(const QString& body) {
    // The customer has to be there while the complaint is opened and goes afterwards. The delete
    // runs on the connection directly, so the parties table is announced by hand.
    customer(u"gone"_s, u"Gone"_s);
    const QString id = complaint(u"gone"_s, body, std::nullopt, u"solved"_s);
    db->connection().run(u"DELETE FROM parties WHERE id = 'gone'"_s);
    db->announce({u"parties"_s});
    return id;
  }
  // Each call builds a new screen, owned by the caller, and waits until it has loaded and drawn.
  // The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
  // value; after a failed wait the screen is still returned.
  std::unique_ptr<ComplaintsScreen> openList(QSize size = {390, 844}) {
    auto s = std::make_unique<ComplaintsScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    settle();
    s->renderNow();
    return s;
  }
  std::unique_ptr<ComplaintDetailScreen> openDetail(const QString& id, QSize size = {390, 844}) {
    auto s = std::make_unique<ComplaintDetailScreen>(*container, id);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    settle();
    s->renderNow();
    return s;
  }
  // The text of the shown label of that name, empty when none shows.
  static QString shownLabel(QWidget* screen, const QString& name) {
    // More than one label may carry the name, so those hidden within the screen are passed over.
    // isVisibleTo asks about the label relative to the screen, whether or not the screen itself is
    // on display.
    for (auto* l : screen->findChildren<QLabel*>(name))
      if (l->isVisibleTo(screen)) return l->text();
    return QString();
  }
  // Answers the complaints' bodies, in the order shown, since the stored ids are made on writing
  // and a test cannot spell them out.
  static QStringList ids(const QList<db::Complaint>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.body();
    return out;
  }
  // Gives u1 an employee's membership with an empty permission object, then moves the app to
  // employee mode. The row is written first so that it is in place when the mode changes.
  void asEmployeeWithout() {
    run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
        "updated_at) VALUES ('m1', 'biz', 'u1', 'employee', '{}', 1, 0, 0)"_s);
    container->read(appModeProvider).set(appmode::kEmployee);
    settle();
  }
};

TEST_F(ComplaintScreensTest, ListEmptyThenSearchChipsAndNoResults) {
  {
    auto screen = openList();
    EXPECT_EQ(screen->messageText(), u"No complaints yet"_s);
    // The floating button: a plus mark before its words, not a typed "+".
    auto* add = screen->findChild<QPushButton*>(u"complaintsNew"_s);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), u"New complaint"_s);
    EXPECT_FALSE(add->icon().isNull());
  }
  // A second passes before each complaint so that their times differ; without that the
  // newest-first order checked below would rest on a tie.
  clock_.advance(1000);
  complaint(u"p1"_s, u"Fan stopped"_s, u"Broken fan"_s);
  clock_.advance(1000);
  complaint(u"p2"_s, u"Bill is wrong"_s, std::nullopt, u"solving"_s);
  clock_.advance(1000);
  complaintOfAGoneCustomer(u"Old shop thing"_s);
  auto screen = openList();
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 3; }));
  EXPECT_EQ(ids(screen->shown()), (QStringList{u"Old shop thing"_s, u"Bill is wrong"_s, u"Fan stopped"_s}));
  // Counts come from the whole list, one complaint in each status, and are compared again after a
  // search to show that it does not change them.
  const QStringList chips{u"Pending · 1"_s, u"Working on it · 1"_s, u"Done · 1"_s, u"All"_s};
  EXPECT_EQ(screen->chipLabels(), chips);

  // A phone's digits find the customer's complaint; the counts stay.
  screen->searchField()->setText(u"0300123"_s);
  screen->renderNow();
  EXPECT_EQ(ids(screen->shown()), QStringList{u"Fan stopped"_s});
  EXPECT_EQ(screen->chipLabels(), chips);
  EXPECT_FALSE(screen->filterDotShown());
  screen->searchField()->setText(u"sara"_s);
  // The name is found through the customer: neither the body nor the missing title of this
  // complaint holds "sara".
  EXPECT_EQ(ids(screen->shown()), QStringList{u"Bill is wrong"_s});
  screen->searchField()->setText(u"nothing like it"_s);
  screen->renderNow();
  EXPECT_EQ(screen->messageText(), u"No results"_s);
  screen->searchField()->clear();

  // The board's chip toggles; the filter dot follows the status, not the search.
  screen->tapStatusChip(u"solving"_s);
  screen->renderNow();
  EXPECT_EQ(ids(screen->shown()), QStringList{u"Bill is wrong"_s});
  EXPECT_TRUE(screen->filterDotShown());
  // A second tap on the chosen chip clears the status, which brings back the three complaints.
  screen->tapStatusChip(u"solving"_s);
  EXPECT_FALSE(screen->filter().status);
  EXPECT_EQ(screen->shown().size(), 3);

  // Customers are read for their complaints: one whose first complaint comes later is
  // found by phone once it is listed.
  customer(u"p3"_s, u"Bilal Ahmed"_s, QString(), u"03219876543"_s);
  clock_.advance(1000);
  complaint(u"p3"_s, u"Short weight"_s);
  // The open list must pick up the new complaint by itself; no new screen is made here.
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 4; }));
  settle();
  screen->searchField()->setText(u"0321987"_s);
  // The customers' phones come on a read of their own, which may land after the complaint.
  EXPECT_TRUE(test::waitFor([&] { return ids(screen->shown()) == QStringList{u"Short weight"_s}; }))
      << ids(screen->shown()).join(u',').toStdString();
}

TEST_F(ComplaintScreensTest, FilterSheetStatusStaysAndResetKeepsSearch) {
  ComplaintListFilter seen;
  // The sheet starts from a filter that already holds a search, and hands each change to the
  // callback, so seen is the filter the list would get.
  ComplaintFilterSheet sheet(ComplaintListFilter{}.copyWith({.query = u"ali"_s}), [&](const ComplaintListFilter& f) { seen = f; });
  sheet.set(sheet.filter().copyWith({.status = u"solving"_s}));
  // Setting the same status twice keeps it. This differs from the board's chips, where a second
  // tap removes it.
  sheet.set(sheet.filter().copyWith({.status = u"solving"_s}));
  EXPECT_EQ(seen.status, u"solving"_s);
  sheet.set(sheet.filter().copyWith({.from = QDate(2025, 6, 1), .to = QDate(2025, 6, 9)}));
  EXPECT_EQ(ComplaintFilterSheet::dateSummary(seen), u"01/06/2025 – 09/06/2025"_s);
  EXPECT_EQ(ComplaintFilterSheet::dateSummary(ComplaintListFilter{}.copyWith({.to = QDate(2025, 6, 9)})), u"≤ 09/06/2025"_s);
  EXPECT_EQ(ComplaintFilterSheet::dateSummary(ComplaintListFilter{}.copyWith({.from = QDate(2025, 6, 9)})), u"≥ 09/06/2025"_s);
  // Status and dates make two, though both ends of the range are set; the search text "ali" is
  // still there and does not count.
  EXPECT_EQ(seen.activeCount(), 2);
  // The reset clears status and dates by their flags. The search belongs to the list's own field
  // and so must come through unchanged.
  sheet.set(sheet.filter().copyWith({.clearStatus = true, .clearDates = true}));
  EXPECT_EQ(seen.activeCount(), 0);
  EXPECT_EQ(seen.query, u"ali"_s);
}

TEST_F(ComplaintScreensTest, ThreadSeparatorsSidesAndStatusLines) {
  const auto upd = [](const QString& id, const QDateTime& t, const QString& by, const QString& kind,
                      std::optional<QString> status = std::nullopt) {
    return db::ComplaintUpdate(id, t, by, t, std::nullopt, std::nullopt, std::nullopt, u"biz"_s, u"c"_s, u"p"_s, kind,
                               u"hi"_s, status, u"[]"_s);
  };
  // Four updates over three days: one on the 9th, two on the 10th and one on the 11th. The third
  // is a status update without a new status, which is used again for the status line below.
  const QList<db::ComplaintUpdate> ups{
      upd(u"a"_s, at(9, 10), u"cust"_s, u"message"_s),
      upd(u"b"_s, at(10, 9), u"u1"_s, u"message"_s),
      upd(u"c"_s, at(10, 18), u"u1"_s, u"status"_s),
      upd(u"d"_s, at(11, 8), u"cust"_s, u"message"_s),
  };
  using K = ComplaintThreadItem::Kind;
  const QList<ComplaintThreadItem> linked = buildComplaintThread(ups, u"cust"_s);
  QList<K> kinds;
  QList<bool> sides;
  for (const auto& i : linked) {
    kinds << i.kind;
    if (i.kind == K::bubble) sides << i.shop;
  }
  // A day mark stands before the first update of its day. b and c share 10 June, so c follows
  // without a mark of its own, and four updates make seven items.
  EXPECT_EQ(kinds, (QList<K>{K::day, K::bubble, K::day, K::bubble, K::status, K::day, K::bubble}));
  // The side is decided by the writer: a and d come from the linked login 'cust' and go to the
  // customer's side, b from 'u1' goes to the shop's.
  EXPECT_EQ(sides, (QList<bool>{false, true, false}));
  // Without a linked login every update is the shop's.
  for (const auto& i : buildComplaintThread(ups, std::nullopt))
    if (i.kind == K::bubble) {
      EXPECT_TRUE(i.shop);
    }
  // With no new status stored, the line reads as Pending, the same fallback as an unknown status
  // gets.
  EXPECT_EQ(complaintStatusLine(currentStrings(), ups[2]), u"Status changed to Pending"_s);
  EXPECT_EQ(complaintStatusLine(currentStrings(), upd(u"e"_s, at(10, 1), u"u1"_s, u"status"_s, u"solved"_s)),
            u"Status changed to Done"_s);
}

// The reply field grows from one line to five with its text; Enter sends the reply,
// Shift+Enter only starts a new line.
TEST_F(ComplaintScreensTest, TheReplyFieldGrowsAndEnterSends) {
  const QString id = complaint(u"p2"_s, u"Bill is wrong"_s, u"Bill"_s);
  auto screen = openDetail(id);
  ReplyBox* box = screen->replyField();
  struct Case {
    QString text;
    int lines;
  };
  // Seven lines of text must stop at five shown. The one-line cases come first because they set
  // the resting height that the taller ones are compared with.
  const Case cases[] = {{QString(), 1}, {u"One"_s, 1}, {u"One\nTwo"_s, 2}, {u"1\n2\n3\n4\n5\n6\n7"_s, 5}};
  int restHeight = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    box->setText(c.text);
    settle();
    EXPECT_EQ(box->shownLines(), c.lines);
    if (c.lines == 1) restHeight = box->height();
    else EXPECT_GT(box->height(), restHeight);
  }
  box->clear();
  box->setFocus();
  QTest::keyClicks(box, u"Sorry"_s);
  QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(box, u"fixing it"_s);
  settle();
  // Shift+Return has put in a line break and sent nothing: the database still holds no reply, and
  // the field shows two lines.
  EXPECT_TRUE(updatesOf(id).isEmpty());
  EXPECT_EQ(box->shownLines(), 2);
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(test::waitFor([&] { return updatesOf(id).size() == 1; }));
  // The line break typed with Shift+Return is kept inside the stored reply. The field is emptied
  // once the reply has been written.
  EXPECT_EQ(updatesOf(id).first().body(), u"Sorry\nfixing it"_s);
  EXPECT_TRUE(box->text().isEmpty());
}

TEST_F(ComplaintScreensTest, RepliesPhotosAndTheSixPhotoLimit) {
  bindPhotos();
  const QString id = complaint(u"p2"_s, u"Bill is wrong"_s, u"Bill"_s);
  auto screen = openDetail(id);
  EXPECT_EQ(screen->titleText(), u"Bill"_s);
  // A long title keeps the bar to one line, cut with an ellipsis, whole in the tooltip.
  {
    const QString long_ = complaint(u"p2"_s, u"Fan"_s, u"The ceiling fan bought last Friday stopped turning after two days of use"_s);
    auto longOne = openDetail(long_);
    auto* title = longOne->findChild<QLabel*>(u"walletTitle"_s);
    ASSERT_TRUE(title);
    // titleText answers the whole title while the label holds the shortened one, so both are
    // checked, and the shortened text is measured in the label's own font against its width.
    EXPECT_EQ(longOne->titleText(), u"The ceiling fan bought last Friday stopped turning after two days of use"_s);
    EXPECT_TRUE(title->text().endsWith(u'…'));
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
    EXPECT_EQ(title->toolTip(), longOne->titleText());
    // The title must give way and not the menu button, which has to stay inside the right edge.
    EXPECT_LE(longOne->menuButton()->geometry().right(), longOne->width());
  }
  // A long customer name in the header keeps to one line before the status chip, in each language's spelling.
  for (const QString& name : {u"Muhammad Bilal Ahmed Qureshi the Second of Anarkali Bazaar"_s,
                              u"Haji Ghulam Rasool Sahab Karyana Walay Anarkali Bazaar Lahore"_s,
                              u"Ramesh Kumar Sharma Kirana Bhandar Wale Bhaiya Chandni Chowk"_s}) {
    SCOPED_TRACE(name.toStdString());
    run(u"UPDATE parties SET name = '%1', updated_at = updated_at + 1 WHERE id = 'p2'"_s.arg(name));
    // A new screen for each name, at 320 pixels, where the name has the least room beside the
    // chip. The width check at the end catches a name that pushes the whole screen wider.
    auto named = openDetail(id, {320, 844});
    settle();
    auto* party = named->findChild<QLabel*>(u"complaintParty"_s);
    ASSERT_TRUE(party);
    EXPECT_TRUE(party->text().endsWith(u'…')) << party->text().toStdString();
    EXPECT_LE(party->fontMetrics().horizontalAdvance(party->text()), party->contentsRect().width());
    EXPECT_EQ(party->toolTip(), name);
    EXPECT_LE(named->width(), 320);
  }
  // Spaces only and no photos: nothing.
  screen->replyField()->setText(u"   "_s);
  screen->send();
  EXPECT_TRUE(updatesOf(id).isEmpty());
  // Photos only: written without a body.
  screen->attach();
  // Picking runs as a task of its own, so the photo is waited for before it is sent.
  ASSERT_TRUE(test::waitFor([&] { return screen->staged().size() == 1; }));
  screen->send();
  ASSERT_EQ(updatesOf(id).size(), 1);
  // The body is stored as missing, not as an empty string, when a reply has just photos.
  EXPECT_FALSE(updatesOf(id).first().body());
  EXPECT_EQ(decodeImageKeys(updatesOf(id).first().imagesJson()).size(), 1);
  EXPECT_TRUE(screen->staged().isEmpty());
  EXPECT_TRUE(screen->replyField()->text().isEmpty());
  // Six at most; removing one allows another.
  for (int i = 0; i < 7; ++i) {
    screen->attach();
    settle();
  }
  // The seventh pick adds nothing: the limit holds at six without dropping one already staged.
  EXPECT_EQ(screen->staged().size(), 6);
  screen->removeStaged(screen->staged().first());
  screen->attach();
  ASSERT_TRUE(test::waitFor([&] { return screen->staged().size() == 6; }));
  screen->replyField()->setText(u"  Sorry, fixing it  "_s);
  // A reply the database refuses: the error snack, the words and the six photos stay.
  db->connection().exec(u"CREATE TEMP TRIGGER refuse_reply BEFORE INSERT ON complaint_updates BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  // The trigger aborts the insert, so this send fails inside the database after the reply has
  // passed the screen's own checks.
  screen->send();
  EXPECT_EQ(updatesOf(id).size(), 1);
  EXPECT_EQ(screen->staged().size(), 6);
  EXPECT_EQ(screen->replyField()->text(), u"  Sorry, fixing it  "_s);
  ASSERT_TRUE(SnackBarHost::of(screen.get())->current());
  EXPECT_TRUE(SnackBarHost::of(screen.get())->current()->isError());
  // With the trigger gone the same text and photos are sent again, untouched, which shows that a
  // failed send can simply be repeated.
  db->connection().exec(u"DROP TRIGGER refuse_reply"_s);
  screen->send();
  ASSERT_EQ(updatesOf(id).size(), 2);
  // Trimming happens on the way to the database: the field kept its outer spaces after the
  // failure, but the stored reply has none.
  EXPECT_EQ(updatesOf(id).last().body(), u"Sorry, fixing it"_s);
  // The clock stands still here, so both replies fall on one day: a day mark and two bubbles make
  // three items.
  ASSERT_TRUE(test::waitFor([&] { return screen->thread().size() == 3; }));
}

// The header follows the customer: a rename while the complaint is open shows at once.
TEST_F(ComplaintScreensTest, TheHeaderFollowsTheCustomersName) {
  auto screen = openDetail(complaint(u"p1"_s, u"Fan stopped"_s));
  // The label is looked up anew on every call, so the wait below still works if the header builds
  // its labels again.
  const auto party = [&] { return shownLabel(screen.get(), u"complaintParty"_s); };
  EXPECT_EQ(party(), u"Ali Khan"_s);
  run(u"UPDATE parties SET name = 'Ali Raza' WHERE id = 'p1'"_s);
  db->announce({u"parties"_s});
  EXPECT_TRUE(test::waitFor([&] { return party() == u"Ali Raza"_s; })) << party().toStdString();
}

// Left open past midnight, the header's Today becomes Yesterday.
TEST_F(ComplaintScreensTest, TheHeaderDayTurnsOverAtMidnight) {
  auto screen = openDetail(complaint(u"p1"_s, u"Fan stopped"_s));
  const auto day = [&] { return shownLabel(screen.get(), u"complaintDay"_s); };
  EXPECT_EQ(day(), u"Today"_s);
  clock_.setNow(at(12, 0, 5).toMSecsSinceEpoch());
  // The clock is moved by hand and no real time passes, so the check is asked for directly. From
  // 12:00 on the 11th to 00:05 on the 12th is about twelve hours, yet the calendar day has
  // changed.
  container->read(clockStepProvider).check();
  EXPECT_TRUE(test::waitFor([&] { return day() == u"Yesterday"_s; })) << day().toStdString();
}

TEST_F(ComplaintScreensTest, StatusChangeAndDeleteAfterAsking) {
  QWidget window;
  window.resize(390, 844);
  const QString id = complaint(u"p1"_s, u"Fan stopped"_s);
  // The window owns the screen as its Qt parent, so the screen is not deleted here and goes with
  // the window at the end of the test.
  auto* screen = new ComplaintDetailScreen(*container, id, &window);
  screen->resize(390, 844);
  window.show();
  ASSERT_TRUE(test::waitFor([&] { return screen->loaded(); }));
  // The status sheet's choice: the same status writes nothing; a note of spaces stores none.
  EXPECT_FALSE(applyComplaintStatusChoice(*container, complaintRow(id), QVariantList{u"pending"_s, u"x"_s}));
  // The row is read afresh for the call, since the choice is compared with the status in the row
  // that is passed in. Solving differs from pending, so this one is written.
  EXPECT_TRUE(applyComplaintStatusChoice(*container, complaintRow(id), QVariantList{u"solving"_s, u"   "_s}));
  EXPECT_EQ(complaintRow(id).status(), u"solving"_s);
  // Exactly one update: the refused choice before it has left no trace in the thread.
  ASSERT_EQ(updatesOf(id).size(), 1);
  EXPECT_EQ(updatesOf(id).first().newStatus(), u"solving"_s);
  EXPECT_FALSE(updatesOf(id).first().body().value_or(QString()).size());

  // The call returns before the question is answered and the dialog comes up later, so the test
  // waits for its message before answering.
  screen->deleteComplaint();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }));
  EXPECT_EQ(dialogText(u"confirmMessage"_s), u"Delete this complaint?"_s);
  answer(false);
  EXPECT_FALSE(complaintRow(id).deletedAt());
  screen->deleteComplaint();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }));
  answer(true);
  // Deleting marks the row and leaves it in the table, which is why it can still be read here. The
  // open screen then shows its no-results message in place of the complaint.
  ASSERT_TRUE(test::waitFor([&] { return complaintRow(id).deletedAt().has_value(); }));
  ASSERT_TRUE(test::waitFor([&] { return screen->messageText() == u"No results"_s; }));
  // One log line for two attempts: the one answered with no is not logged.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM edit_logs WHERE table_name = 'complaints' AND action = 'delete'"_s), 1);
}

// The form's save after its customer went (trashed on another page, trashed by a pull of
// another device's delete, or removed for good) writes nothing, says the customer was
// deleted, and keeps what was typed.
TEST_F(ComplaintScreensTest, ANewComplaintForACustomerWhoWentSaysSoAndWritesNothing) {
  // An empty statement stands for the way through the party repo; the other two change the table
  // directly, as a change from outside this form would.
  const std::pair<const char*, QString> ways[] = {
      {"trashed here", QString()},
      {"trashed by a pull", u"UPDATE parties SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = 'p1'"_s},
      {"removed for good", u"DELETE FROM parties WHERE id = 'p1'"_s},
  };
  for (const auto& [way, sql] : ways) {
    SCOPED_TRACE(way);
    // Clears the customer the set-up or the previous round left, so each round begins with a live
    // one. It is written back without a phone, which avoids a second 'ph_p1' row.
    run(u"DELETE FROM parties WHERE id = 'p1'"_s);
    customer(u"p1"_s, u"Ali Khan"_s);
    QWidget window;
    window.resize(390, 844);
    auto* form = new ComplaintNewScreen(*container, &window);
    form->resize(390, 844);
    window.show();
    settle();
    form->setCustomer(*Phase2Queries(*db).getPartyById(u"p1"_s));
    form->bodyField()->setPlainText(u"Fan stopped working"_s);
    // The customer goes after being picked, and no announcement follows the direct statements. The
    // form still holds the old choice, so save has to find out from the database.
    if (sql.isEmpty()) (void)container->read(partyRepoProvider).moveToTrash(u"p1"_s, u"u1"_s);
    else db->connection().run(sql);
    // Counted after the customer has gone, so that whatever trashing put in the outbox is not
    // taken for something save wrote.
    const qint64 outbox = count(u"SELECT COUNT(*) FROM outbox"_s);
    EXPECT_FALSE(form->save());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM complaints"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM outbox"_s), outbox);
    auto* snack = SnackBarHost::of(&window)->current();
    ASSERT_TRUE(snack);
    EXPECT_TRUE(snack->isError());
    EXPECT_EQ(snack->message(), u"This was deleted. You can find it in Trash."_s);
    EXPECT_EQ(form->bodyField()->toPlainText(), u"Fan stopped working"_s);
    settle();
    // The button must come back after the refusal, so that another customer can be picked and the
    // typed text saved.
    EXPECT_TRUE(form->findChild<QPushButton*>(u"complaintSave"_s)->isEnabled());
  }
}

TEST_F(ComplaintScreensTest, NewComplaintChecksSavesAndOpensIt) {
  QWidget window;
  window.resize(390, 844);
  bindPhotos();
  auto* form = new ComplaintNewScreen(*container, &window);
  form->resize(390, 844);
  window.show();
  settle();
  // Both missing: only the customer is asked for.
  EXPECT_FALSE(form->save());
  // The customer is checked before the text: with both missing, one message shows, and the text is
  // asked for once a customer is set.
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Select customer"_s);
  form->setCustomer(*Phase2Queries(*db).getPartyById(u"p1"_s));
  form->bodyField()->setPlainText(u"   "_s);
  EXPECT_FALSE(form->save());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Write the problem"_s);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM complaints"_s), 0);

  // The add tile goes at six photos and comes back when one is removed.
  for (int i = 0; i < 6; ++i) {
    // The tile must be there before each of the six photos and gone after the sixth. The keys are
    // staged directly, so the picker takes no part.
    ASSERT_TRUE(form->addPhotoTile());
    form->addStagedPhoto(u"biz/biz/complaint_photo/%1.jpg"_s.arg(i));
  }
  EXPECT_FALSE(form->addPhotoTile());
  // Five photos are left from here on, which is the number expected both after the failed save and
  // in the stored row.
  form->removePhoto(form->photos().first());
  EXPECT_TRUE(form->addPhotoTile());

  form->titleField()->setText(u"   "_s);
  form->bodyField()->setPlainText(u" Fan stopped working "_s);
  form->chooseStatus(u"solved"_s);
  // Filled in, each field still says what it holds.
  for (const auto& [label, text] : {std::pair{u"complaintTitleLabel"_s, u"Short title (optional)"_s},
                                    std::pair{u"complaintBodyLabel"_s, u"Write the problem"_s}}) {
    const auto* l = form->findChild<QLabel*>(label);
    ASSERT_TRUE(l) << label.toStdString();
    EXPECT_TRUE(l->isVisibleTo(form));
    EXPECT_EQ(l->text(), text);
  }
  // Refused by the database: the error snack, the form as it was and ready again.
  db->connection().exec(u"CREATE TEMP TRIGGER refuse_complaint BEFORE INSERT ON complaints BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  EXPECT_FALSE(form->save());
  EXPECT_TRUE(SnackBarHost::of(&window)->current()->isError());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Something went wrong"_s);
  // The form keeps the text exactly as typed, outer spaces included; trimming shows just in the
  // stored row further down.
  EXPECT_EQ(form->bodyField()->toPlainText(), u" Fan stopped working "_s);
  EXPECT_EQ(form->photos().size(), 5);
  settle();
  EXPECT_TRUE(form->findChild<QPushButton*>(u"complaintSave"_s)->isEnabled());
  db->connection().exec(u"DROP TRIGGER refuse_complaint"_s);
  // The same form is saved again without filling anything in, so the earlier failure must not have
  // changed or locked it.
  const std::optional<QString> id = form->save();
  ASSERT_TRUE(id);
  const db::Complaint row = complaintRow(*id);
  EXPECT_EQ(row.body(), u"Fan stopped working"_s);
  // A title of spaces is stored as no title at all, so the complaint counts as untitled.
  EXPECT_FALSE(row.title());
  EXPECT_EQ(row.status(), u"solved"_s);
  // A complaint opened as Done takes its opening moment as the time of its status, and its thread
  // stays empty: the first status is not a change and writes no update.
  EXPECT_EQ(row.statusChangedAt(), row.createdAt());
  EXPECT_EQ(decodeImageKeys(row.imagesJson()).size(), 5);
  EXPECT_TRUE(updatesOf(*id).isEmpty());
}

TEST_F(ComplaintScreensTest, StaffWithoutTheRightSeeNoAccess) {
  // Written while u1 is still the owner, so the detail screen is refused over a complaint that
  // does exist and not over a missing one.
  const QString id = complaint(u"p1"_s, u"Fan stopped"_s);
  asEmployeeWithout();
  ComplaintsScreen list(*container);
  list.renderNow();
  EXPECT_EQ(list.messageText(), u"You don't have access to this"_s);
  ComplaintDetailScreen detail(*container, id);
  detail.renderNow();
  EXPECT_EQ(detail.messageText(), u"You don't have access to this"_s);
  ComplaintNewScreen form(*container);
  form.renderNow();
  EXPECT_EQ(form.messageText(), u"You don't have access to this"_s);
  // The right is checked on saving as well, not just when the form is drawn, so calling save
  // directly is refused too.
  EXPECT_FALSE(form.save());
}

// Texts set by style sheets at their sizes: a style sheet drops a size of a fraction of
// a pixel ("10.5px") and leaves the default font, so each is read back from the widget.
TEST_F(ComplaintScreensTest, StyledTextsTakeTheirSizes) {
  ComplaintNewScreen form(*container);
  form.resize(390, 844);
  form.show();
  settle();
  form.renderNow();
  auto detail = openDetail(complaint(u"p1"_s, u"Fan stopped"_s, u"Broken fan"_s));
  // Finds a label by its text or by its object name, because the cases below use both. No match
  // answers null, which the loop reports under the case's name.
  const auto labelOf = [](QWidget* screen, const QString& text) -> QWidget* {
    for (QLabel* l : screen->findChildren<QLabel*>())
      if (l->text() == text || l->objectName() == text) return l;
    return nullptr;
  };
  const struct {
    const char* what;
    QWidget* widget;
    qreal px;
    int weight;
    qreal spacing;
  } cases[] = {
      {"form's status label", labelOf(&form, u"STATUS"_s), 10.5, 800, 0.5},
      {"complaint's title", labelOf(detail.get(), u"complaintHeading"_s), 15.5, 800, 0},
      {"complaint's day", labelOf(detail.get(), u"complaintDay"_s), 11.5, 400, 0},
      {"reply field", detail->replyField(), 14.5, 400, 0},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.widget, nullptr) << c.what;
    // A style sheet's font reaches the widget when it is polished, so this has to come before the
    // font is read.
    c.widget->ensurePolished();
    // The expected size goes through the same pixel-to-point helper, so the comparison holds
    // whatever the screen's resolution is.
    EXPECT_DOUBLE_EQ(c.widget->font().pointSizeF(), controls::fontPx(c.px).pointSizeF()) << c.what;
    EXPECT_EQ(c.widget->font().weight(), c.weight) << c.what;
    EXPECT_DOUBLE_EQ(c.widget->font().letterSpacing(), c.spacing) << c.what;
  }
}

// The status chip paints its word at its size in logical pixels, halves kept (11.5 is
// not 12).
TEST_F(ComplaintScreensTest, StatusChipPaintedAtItsSize) {
  for (const qreal px : {11.5, 12.0}) {
    ComplaintStatusChip chip(u"solving"_s, px);
    // No layout sizes the chip here, so it takes its own size hint, and the recording device is
    // made to match.
    chip.resize(chip.sizeHint());
    test::PaintedTexts device(chip.size());
    device.record(&chip);
    // One text and no more, so the first one recorded is surely the status word whose font is
    // checked.
    ASSERT_EQ(device.texts().size(), 1) << device.texts().join(u'|').toStdString();
    const QFont f = device.fontOf(device.texts().first());
    EXPECT_DOUBLE_EQ(test::PaintedTexts::pxOf(f), px);
    EXPECT_EQ(f.weight(), QFont::ExtraBold);
  }
}

TEST_F(ComplaintScreensTest, Looks) {
  // The clock is moved before each group of writes to spread the history over three days, which
  // gives the list and the thread different day labels to show.
  clock_.setNow(at(9, 11).toMSecsSinceEpoch());
  const QString first = complaint(u"p1"_s, u"The ceiling fan I bought last week stopped working after two days, please "
                                           u"send someone to check it"_s,
                                  u"Broken fan"_s, u"pending"_s, {u"biz/biz/complaint_photo/a.jpg"_s});
  clock_.setNow(at(10, 9).toMSecsSinceEpoch());
  complaint(u"p2"_s, u"Bill shows 500 more than what I paid"_s, std::nullopt, u"solving"_s);
  complaintOfAGoneCustomer(u"Delivery came late"_s);
  complaints().addUpdate(u"cust2"_s, u"When will it be fixed?"_s, complaintRow(first), {});
  clock_.setNow(at(11, 10).toMSecsSinceEpoch());
  // The row is read again for each write, so the repo gets the complaint as it stands after the
  // previous one and not an old copy.
  complaints().setStatus(u"u1"_s, complaintRow(first), u"Technician on the way"_s, u"solving"_s);
  complaints().addUpdate(u"u1"_s, u"We will visit today"_s, complaintRow(first), {});
  // Back to the fixture's own moment before anything is drawn, so that writes of the 11th read as
  // Today and those of the 10th as Yesterday.
  clock_.setNow(at(11, 12).toMSecsSinceEpoch());
  eachLook([&](const QString& suffix, QSize size) {
    auto list = openList(size);
    // An ASSERT inside the lambda leaves just this look; the sheets further down are still drawn.
    ASSERT_TRUE(test::waitFor([&] { return list->shown().size() == 3; }));
    list->renderNow();
    test::savePng(list.get(), u"complaints"_s + suffix);
    auto detail = openDetail(first, size);
    ASSERT_TRUE(test::waitFor([&] { return detail->thread().size() >= 4; }));
    settle();
    detail->renderNow();
    test::savePng(detail.get(), u"complaint_detail"_s + suffix);
    ComplaintNewScreen form(*container);
    form.resize(size);
    form.show();
    settle();
    form.renderNow();
    test::savePng(&form, u"complaint_new"_s + suffix);
  });
  // The two sheets are drawn once, outside the looks, and so are saved under names without a
  // suffix.
  ComplaintStatusSheet sheet(u"solving"_s);
  sheet.resize(390, 360);
  sheet.show();
  settle();
  test::savePng(&sheet, u"complaint_status_sheet"_s);
  // The callback is left empty because nothing changes the filter here; the sheet is just drawn
  // with a status already chosen.
  ComplaintFilterSheet fsheet(ComplaintListFilter{}.copyWith({.status = u"solving"_s}), {});
  fsheet.resize(390, 700);
  fsheet.show();
  settle();
  test::savePng(&fsheet, u"complaint_filter_sheet"_s);
}

}  // namespace
}  // namespace qirvane
