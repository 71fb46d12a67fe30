// The staff member's ready documents: the two lists, the hint of a kind made
// elsewhere, the day of a day book request, and a request is used only when a
// document was made.
#include "history/history_fixture.h"

#include <QLabel>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/hooks/ready_doc_makers.h"
#include "core/l10n/strings.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/snack_bar.h"
#include "features/history/ready_docs_logic.h"
#include "features/history/ready_docs_screen.h"
#include "support/event_wait.h"
#include "support/keyboard.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Tests write approval rows with request(), build the screen with open(), and check the outcome
// through shape() for the listed rows and consumed() for the rows marked as used. The screen and
// the helpers share the fixture's container and database, so rows are seeded before open() waits
// for the load.
class ReadyDocsTest : public test::HistoryFixture {
 protected:
  QString request(const QString& kind, const QString& target, const QString& status, int minute,
                  const QString& summary = u"Statement for Asif"_s) {
    const QString id = uuidV7();
    // The minute sets the creation time on the 11th after 09:00, and with it the place in the
    // list: a request of minute 3 is listed above one of minute 2.
    const qint64 when = at(11, 9, minute).toSecsSinceEpoch();
    // The kind goes into target_table, which is where shape() reads it back. A pending request
    // gets a NULL decided_at; another status is decided 60 seconds after creation.
    db->connection().run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, "
                         "summary, status, decided_at, created_at, updated_at) VALUES (?, 'biz', 'u1', 'document_generate', ?, ?, ?, ?, ?, ?, ?)"_s,
                         id, kind, target, summary, status, status == u"pending" ? QVariant() : QVariant(when + 60), when, when);
    // The row was written with plain SQL, so the table is announced by hand for whoever watches
    // it.
    db->announce({u"action_approvals"_s});
    return id;
  }
  std::unique_ptr<ReadyDocumentsScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<ReadyDocumentsScreen>(*container);
    s->resize(size);
    s->show();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns one.
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }, 5000));
    waitReads();
    s->renderNow();
    return s;
  }
  // Flattens the list to text, a header as its own words and a request as the English label of its
  // kind, so one comparison covers grouping, order and labels.
  static QStringList shape(const ReadyDocumentsScreen& s) {
    QStringList out;
    for (const auto& i : s.items())
      out << (i.type == ReadyDocItem::Type::header ? i.header : readyDocLabel(stringsFor(AppLanguage::en), i.request->targetTable()));
    return out;
  }
  qint64 consumed(const QString& id) { return count(u"SELECT COUNT(*) FROM doc_gen_consumed WHERE id = '"_s + id + u"'"_s); }
};

TEST_F(ReadyDocsTest, DayOfADayBookRequest) {
  struct Case {
    std::optional<QString> summary;
    QString target;
    std::optional<QDate> day;
  };
  // A valid date in the summary wins over the target, so 2024-06-01 beats 2024-05-31. Without one,
  // or with an impossible one such as 2024-13-45, the target's day counts, also when a time
  // follows it. If neither gives a day, the result is empty.
  const Case cases[] = {
      {u"Day Book 2024-06-01"_s, u"2024-05-31"_s, QDate(2024, 6, 1)},
      {u"Day Book"_s, u"2024-05-31"_s, QDate(2024, 5, 31)},
      {std::nullopt, u"2024-05-31T10:00:00"_s, QDate(2024, 5, 31)},
      {u"Day Book 2024-13-45"_s, u"2024-05-30"_s, QDate(2024, 5, 30)},
      {u"Day Book"_s, u"not-a-day"_s, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readyDocDay(c.summary, c.target), c.day) << c.target.toStdString();
}

TEST_F(ReadyDocsTest, ListsHintsAndTheEmptyNotice) {
  {
    auto empty = open();
    EXPECT_EQ(empty->emptyText(), u"No documents waiting."_s);
  }
  request(u"statement_person"_s, u"p1"_s, u"pending"_s, 1);
  {
    auto waiting = open();
    // Nothing is approved yet, so the "Ready to download" header is absent rather than standing
    // over an empty group.
    EXPECT_EQ(shape(*waiting), (QStringList{u"Waiting for approval"_s, u"Statement"_s}));
  }
  const QString exportId = request(u"export"_s, u"x"_s, u"approved"_s, 2);
  request(u"roznamcha"_s, u"2024-05-31"_s, u"approved"_s, 3);
  auto screen = open();
  EXPECT_EQ(shape(*screen),
            (QStringList{u"Ready to download"_s, u"Day Book"_s, u"Khatas export"_s, u"Waiting for approval"_s, u"Statement"_s}));
  // An export is made on another tab, so opening it shows a hint. Even a yes leaves the request
  // unused, as the count of 0 below checks.
  screen->open(exportId);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 3000));
  EXPECT_EQ(dialogText(u"confirmMessage"_s),
            u"This is approved. Open the Khatas tab → Export and generate it — it won't ask for approval again."_s);
  answer(true);
  EXPECT_EQ(consumed(exportId), 0);
  test::savePng(screen.get(), u"ready_docs_en_light_390"_s);
}

// A ready document opens by a click on its row and, with the keys on the list, by Enter,
// keypad Enter and Space on its current row.
TEST_F(ReadyDocsTest, AReadyRowOpensByAClickAndByTheKeys) {
  installKeyboardRules();
  request(u"export"_s, u"x"_s, u"approved"_s, 2);
  // The key turns are compared with the text the click showed, so the click has to come first in
  // kRowOpenings.
  QString byClick;
  for (const test::RowOpening& way : test::kRowOpenings) {
    SCOPED_TRACE(way.name);
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    // The window owns the screen, so both go at the end of the turn and the next way starts on a
    // fresh list.
    auto* screen = new ReadyDocumentsScreen(*container, &window);
    l->addWidget(screen);
    window.resize(390, 844);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Two items are the header and the one approved export.
    ASSERT_TRUE(test::waitFor([&] { return screen->loaded() && screen->items().size() == 2; }, 5000));
    waitReads();
    QListView* list = screen->list();
    const QModelIndex ready = list->model()->index(1, 0);  // under the "Ready to download" header
    test::openRow(list, ready, way);
    const bool asked = test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 5000);
    // A failed click ends the test because the later turns need its text; a failed key is only
    // noted, so the other keys are still tried.
    if (way.isClick()) {
      ASSERT_TRUE(asked) << "a click on the row opened nothing";
      byClick = dialogText(u"confirmMessage"_s);
    } else {
      EXPECT_TRUE(asked) << "the keys opened nothing";
      EXPECT_EQ(dialogText(u"confirmMessage"_s), byClick);
    }
    // The question is answered before the window goes, so the next turn cannot find it still open.
    if (asked) answer(true);
    settle();
  }
}

TEST_F(ReadyDocsTest, ARequestIsUsedOnlyWhenADocumentWasMade) {
  // A customer with no khata: nothing to print.
  db->connection().run(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES ('p1', 'biz', 'Asif', 'customer', 0, 0)"_s);
  // deleted_at is set, so the wallet exists only as a deleted row. Together with the customer
  // without khatas and the invoice of an unknown entry, that makes three different reasons for no
  // document.
  db->connection().run(u"INSERT INTO wallets (id, business_id, kind, name, created_at, updated_at, deleted_at) VALUES ('w1', 'biz', 'bank', 'Meezan', 0, 0, 5)"_s);
  const QString person = request(u"statement_person"_s, u"p1"_s, u"approved"_s, 1);
  const QString wallet = request(u"statement_wallet"_s, u"w1"_s, u"approved"_s, 2);
  const QString missing = request(u"invoice"_s, u"no-entry"_s, u"approved"_s, 3);
  auto screen = open();
  for (const QString& id : {person, wallet, missing}) {
    screen->download(id);
    // download() returns before the work is over; running() back at 0 marks its end, and only then
    // does the count below mean anything.
    ASSERT_TRUE(test::waitFor([&] { return screen->running() == 0; }, 5000));
    waitReads();
    EXPECT_EQ(consumed(id), 0);
  }
  // The header and all three requests are still listed.
  EXPECT_EQ(screen->items().size(), 4);
}

// A document that fails while it is made says so; the request stays ready for another try.
TEST_F(ReadyDocsTest, AFailedDocumentShowsTheErrorAndStaysReady) {
  // Taken by reference, so the maker inserted below is the one the screen finds in the container.
  // The copy in "before" is put back at the end.
  ReadyDocMakers& makers = container->read(readyDocMakersProvider);
  const ReadyDocMakers before = makers;
  makers.byKind.insert(u"stock_report"_s, [](QWidget*, ProviderContainer&, db::ActionApproval) -> QCoro::Task<bool> {
    throw std::runtime_error("disk is full");
    // Never reached, but co_return makes the lambda a coroutine, so the exception travels in the
    // task to whoever awaits it instead of leaving the call itself.
    co_return true;
  });
  const QString id = request(u"stock_report"_s, u"biz"_s, u"approved"_s, 1, u"Stock Report"_s);
  auto screen = open();
  screen->download(id);
  ASSERT_TRUE(test::waitFor([&] { return screen->running() == 0; }, 5000));
  waitReads();
  auto* host = SnackBarHost::of(screen.get());
  ASSERT_TRUE(host && host->current());
  EXPECT_TRUE(host->current()->message().startsWith(u"Something went wrong"_s)) << host->current()->message().toStdString();
  EXPECT_EQ(consumed(id), 0);
  makers = before;
}

TEST_F(ReadyDocsTest, WithoutAUserOnlyTheBarShows) {
  request(u"export"_s, u"x"_s, u"approved"_s, 2);
  forgetLastKnownUserId();
  // Built by hand, because open() expects loaded() to become true.
  auto screen = std::make_unique<ReadyDocumentsScreen>(*container);
  screen->resize(390, 844);
  screen->show();
  waitReads();
  screen->renderNow();
  EXPECT_TRUE(screen->items().isEmpty());
  // The notice stays away as well, so the screen does not claim that no documents are waiting
  // while it has no user to ask for.
  EXPECT_TRUE(screen->emptyText().isEmpty());
  setLastKnownUserId(u"u1"_s);
}

TEST_F(ReadyDocsTest, Looks) {
  // The long summary and the mix of one waiting and two approved requests put both groups and a
  // crowded line into the pictures.
  request(u"statement_person"_s, u"p1"_s, u"pending"_s, 1, u"Statement for Asif Traders and Sons, all khatas"_s);
  request(u"export"_s, u"x"_s, u"approved"_s, 2, u"Khatas export"_s);
  request(u"invoice"_s, u"e1"_s, u"approved"_s, 3, u"Invoice for Corner Shop"_s);
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size);
    test::savePng(screen.get(), u"ready_docs"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
