// The history PDFs: the time stamps, the cells of each row (khata and customer found
// through the row, the expense privacy, the amount), the summary lines, and both
// exports end to end: the document gate first, "No activity in this period", then the
// saved document.
#include "history/history_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPushButton>
#include <QToolButton>

#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/logs/history_wording.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/snack_bar.h"
#include "features/history/history_export.h"
#include "features/history/khata_history_screen.h"
#include "features/history/logs_screen.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Drives the exports with the two outside answers under the test's control. An export asks the
// replaced gate, which logs the question in asked and replies with next; a download then asks the
// replaced save dialog, which logs the file name in suggested and points into the test folder.
// downloadedText() follows that path to the end and reads the file back, so the tests compare what
// was asked and what was printed.
class HistoryExportTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first: the rows and the gate below go into its db and container.
    HistoryFixture::SetUp();
    db->connection().run(u"INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
                         "VALUES ('biz', 'u1', 'Noor Store', 'PKR', 0, 0)"_s);
    // Two customers, so that a cell filled from the wrong khata shows up: k1 leads to p1 and k0
    // leads to p2.
    db->connection().run(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES "
                         "('p1', 'biz', 'Corner Shop', 'customer', 0, 0), ('p2', 'biz', 'Bilal Traders', 'customer', 0, 0)"_s);
    // Number 7 prints as "#7", while 0 stands for a khata without a number and must print nothing.
    db->connection().run(u"INSERT INTO khatas (id, business_id, party_id, name, khata_no, status, opened_at, created_at, updated_at) "
                         "VALUES ('k1', 'biz', 'p1', 'Main', 7, 'open', 0, 0, 0), ('k0', 'biz', 'p2', 'Old', 0, 'open', 0, 0, 0)"_s);
    // deleted_at is set, so e1 lies in the trash. Its history rows must still find khata k1, and a
    // lookup that skips deleted entries would leave the customer and number cells empty.
    db->connection().run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
                         "client_created_at, deleted_at) VALUES ('e1', 'biz', 'k1', 'gave', 50000, 0, 0, 0, 0, 5)"_s);
    // The gate's question is kept as user/kind/summary/target, for example
    // "u1/history/History/biz". The unnamed arguments are left out of that text.
    container->read(docGenGateSeamProvider).gate = [this](AppDb&, QString user, QString, QString kind, QString summary,
                                                            QString target) {
      asked << user + u'/' + kind + u'/' + summary + u'/' + target;
      // next is read at the moment of the question, so a test can change the answer between two
      // exports.
      return answerWith(next);
    };
    registry.registrarFor(u"FileSelectorPlugin"_s)
        ->channel(channels::fileSelector())
        .onSync(u"saveLocation"_s, [this](const QVariantMap& a) -> QVariant {
          // The name is noted before the path is built from it, and downloadedText() later takes
          // the same last name to find the file.
          suggested << a.value(u"suggestedName"_s).toString();
          return test::testDir() + QLatin1Char('/') + suggested.last();
        });
    PluginRegistry::setInstance(&registry);
  }
  void TearDown() override {
    // The instance points at a member of this fixture, so it is cleared while that member still
    // exists and before the base tears down.
    PluginRegistry::setInstance(nullptr);
    HistoryFixture::TearDown();
  }
  // Takes the answer by value: the coroutine keeps its own copy, and a later change to next cannot
  // alter a question already answered. The gate lambda stays an ordinary function, so its captured
  // this is used before any suspension.
  static QCoro::Task<DocGenGate> answerWith(DocGenGate g) { co_return g; }
  static QWidget* shown(const char* name) {
    // Dialogs may be windows of their own, so the search covers the whole application rather than
    // one window's children. Hidden widgets with the same name are passed over, and null means
    // that none is on screen.
    for (QWidget* w : QApplication::allWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
    return nullptr;
  }
  // Waits for "Document ready", downloads, and answers the saved document's text.
  QString downloadedText(const QString& fileStart) {
    // A failed step comes back as text such as "(no dialog)". gtest's ASSERT macros need a
    // function that returns void, and the callers print this text when a phrase is not found,
    // which tells where the path stopped.
    QWidget* ready = nullptr;
    if (!test::waitFor([&] { return (ready = shown("docReadyDialog")) != nullptr; }, 10000)) return u"(no dialog)"_s;
    QPushButton* download = nullptr;
    // The button is known by its accessible name, since the dialog holds other buttons too or may
    // come to.
    for (auto* b : ready->findChildren<QPushButton*>())
      if (b->accessibleName() == QLatin1String("Download")) download = b;
    if (!download) return u"(no download)"_s;
    download->click();
    // Waits for the first name in the list. Names are not cleared here, so the helper suits one
    // download per test.
    if (!test::waitFor([&] { return !suggested.isEmpty(); }, 5000)) return u"(not saved)"_s;
    EXPECT_EQ(suggested.last(), fileStart);
    const QString path = test::testDir() + QLatin1Char('/') + suggested.last();
    if (!test::waitFor([&] { return QFileInfo::exists(path); }, 5000)) return u"(no file)"_s;
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None) return u"(unreadable)"_s;
    QString text;
    // The pages' texts are joined in order, so a phrase is found on whichever page it was printed.
    for (int i = 0; i < doc.pageCount(); ++i) text += doc.getAllText(i).text();
    // A file left behind would satisfy the wait for existence above in a later test that saves
    // under the same name in the same folder.
    QFile::remove(path);
    return text;
  }
  // The viewer with full rights, as a starting point: a test takes away one right or adds totals,
  // and the difference in the table comes from that change.
  HistoryExportInput input() {
    HistoryExportInput in;
    in.businessId = u"biz"_s;
    in.feed.limit = kHistoryExportLimit;
    in.mayViewExpenses = true;
    in.hiddenExpenseIds = QSet<QString>();
    in.mayViewTotals = true;
    in.me = u"u1"_s;
    // Just s1 has a name here. u1 is the viewer and prints as "Me", and an id found in neither
    // place prints as a dash.
    in.names = {{u"s1"_s, u"Bilal"_s}};
    return in;
  }

  PluginRegistry registry;
  // The gate's reply to the next question; a test that does not set it gets its export allowed.
  DocGenGate next = DocGenGate::allow;
  QStringList asked, suggested;
};

TEST_F(HistoryExportTest, StampsOnTheTwelveHourClock) {
  // The hours where a twelve-hour clock goes wrong: 0:30 is 12:30 AM, 12:00 is 12:00 PM, and 19:04
  // is 19 - 12 = 07:04 PM with its leading zero.
  const struct {
    QTime time;
    const char* line;
  } cases[] = {{QTime(0, 30), "05/03/2025 12:30 AM"},
               {QTime(11, 59), "05/03/2025 11:59 AM"},
               {QTime(12, 0), "05/03/2025 12:00 PM"},
               {QTime(19, 4), "05/03/2025 07:04 PM"}};
  for (const auto& c : cases) {
    const QDateTime at(QDate(2025, 3, 5), c.time, Qt::LocalTime);
    EXPECT_EQ(historyExportStamp(at), QString::fromLatin1(c.line));
    // "05/03/2025" fills positions 0 to 9, so position 10 is the space before the time. The second
    // argument turns just that space into a line break, for narrow columns.
    EXPECT_EQ(historyExportStamp(at, true), QString::fromLatin1(c.line).replace(10, 1, u"\n"_s));
  }
  // Stored in UTC, told in the device's own time.
  const QDateTime utc(QDate(2025, 3, 5), QTime(19, 4), Qt::UTC);
  // Five hours ahead of UTC, 19:04 on the 5th becomes 12:04 AM on the 6th, so both the date and
  // the time depend on the conversion. Where the device runs on UTC the two sides are equal
  // anyway.
  EXPECT_EQ(historyExportStamp(utc), historyExportStamp(utc.toLocalTime()));
}

TEST_F(HistoryExportTest, CellsFindTheKhataAndCustomerThroughTheRow) {
  struct Case {
    QString table, action, rowId;
    std::optional<QString> before, after;
    QString actor;
    QStringList cells;  // who, customer, khata no, amount
  };
  // The order matters, since the report's rows are compared with these by position. Amounts are in
  // paisa, a hundredth of a rupee: 50000 prints as Rs 500 and 1250 as Rs 12.50. In the last case
  // the amount is a JSON string, not a number, and the cell stays empty.
  const Case cases[] = {
      // An entry (in the trash) names its khata and, through it, the customer.
      {u"entries"_s, u"create"_s, u"e1"_s, std::nullopt, u"{\"type\":\"gave\",\"amount_paisa\":50000}"_s, u"u1"_s,
       {u"Me"_s, u"Corner Shop"_s, u"#7"_s, u"Rs 500"_s}},
      // A khata numbered 0 has no number cell.
      {u"khatas"_s, u"edit"_s, u"k0"_s, u"{\"name\":\"Old\"}"_s, u"{\"name\":\"Older\"}"_s, u"s1"_s,
       {u"Bilal"_s, u"Bilal Traders"_s, QString(), QString()}},
      {u"parties"_s, u"edit"_s, u"p2"_s, u"{\"name\":\"B\"}"_s, u"{\"name\":\"Bilal Traders\"}"_s, u"gone"_s,
       {u"—"_s, u"Bilal Traders"_s, QString(), QString()}},
      // Other tables: after's ids, else before's; the amount from before when after has none.
      {u"installment_plans"_s, u"delete"_s, u"pl1"_s, u"{\"khata_id\":\"k1\",\"amount_paisa\":1250}"_s, std::nullopt, u"u1"_s,
       {u"Me"_s, u"Corner Shop"_s, u"#7"_s, u"Rs 12.50"_s}},
      {u"reminders"_s, u"delete"_s, u"r1"_s, u"{\"note\":\"Call\"}"_s, std::nullopt, u"u1"_s, {u"Me"_s, QString(), QString(), QString()}},
      // A khata or customer that is not here leaves its cells empty.
      {u"installments"_s, u"edit"_s, u"i1"_s, u"{}"_s, u"{\"khata_id\":\"nope\",\"party_id\":\"nobody\"}"_s, u"u1"_s,
       {u"Me"_s, QString(), QString(), QString()}},
      {u"entries"_s, u"delete"_s, u"e-missing"_s, u"{\"amount_paisa\":\"500\"}"_s, std::nullopt, u"u1"_s, {u"Me"_s, QString(), QString(), QString()}},
  };
  QList<db::EditLog> rows;
  for (const Case& c : cases) {
    const QString id = log(c.table, c.action, c.before, c.after, at(10, 9), c.actor, c.rowId);
    // Read back from the database, so the report gets rows as they were stored. The result is
    // dereferenced directly because log() has just inserted that id.
    rows << *query::queryOne<db::EditLogsTable>(db->connection(), u"SELECT * FROM edit_logs WHERE id = ?"_s, id);
  }
  const Strings& s = stringsFor(AppLanguage::en);
  const pdf::TableReport t = historyExportTable(db->connection(), rows, input(), s);
  EXPECT_EQ(t.headings, (QStringList{u"Date & time"_s, u"Added by"_s, u"Activity"_s, u"Customer"_s, u"Khata No"_s, u"Details"_s, u"Amount"_s}));
  EXPECT_TRUE(t.landscape);
  // Column 6 is Amount, the last of the seven headings counted from 0.
  EXPECT_EQ(t.rightAligned, QSet<int>{6});
  EXPECT_EQ(t.headerFont, 9) << "headings as small as the cells";
  // Stops the test on a wrong count, before the loop uses the same index in both lists.
  ASSERT_EQ(t.rows.size(), std::size(cases));
  for (int i = 0; i < t.rows.size(); ++i) {
    const QStringList& r = t.rows[i];
    // Columns 1, 3, 4 and 6 are who, customer, khata number and amount, in the order of the cells
    // list.
    EXPECT_EQ((QStringList{r[1], r[3], r[4], r[6]}), cases[i].cells) << cases[i].table.toStdString();
    EXPECT_EQ(r[0], u"10/06/2025 09:00 AM"_s);
    // Compared with the shared wording function rather than fixed words, so the PDF and that
    // function must agree.
    EXPECT_EQ(r[2], history::historyTitle(rows[i], s));
  }
}

TEST_F(HistoryExportTest, ExpenseAmountsNeedTheTotalsRight) {
  const QString id = log(u"expenses"_s, u"edit"_s, u"{\"amount_paisa\":500,\"note\":\"Tea\"}"_s,
                         u"{\"amount_paisa\":900,\"note\":\"Tea and milk\"}"_s, at(10, 9));
  const db::EditLog row = *query::queryOne<db::EditLogsTable>(db->connection(), u"SELECT * FROM edit_logs WHERE id = ?"_s, id);
  const Strings& s = stringsFor(AppLanguage::en);
  HistoryExportInput in = input();
  const QStringList seen = historyExportTable(db->connection(), {row}, in, s).rows.first();
  // The amount after the edit is printed: 900 paisa is Rs 9, not the earlier 500.
  EXPECT_EQ(seen[6], u"Rs 9"_s);
  EXPECT_TRUE(seen[5].contains(u"Rs 5"_s) || seen[5].contains(u"500"_s)) << seen[5].toStdString();
  in.mayViewTotals = false;
  const QStringList hidden = historyExportTable(db->connection(), {row}, in, s).rows.first();
  EXPECT_EQ(hidden[6], QString());
  // Without the right, the details are the change line with the amount hidden and the note kept
  // (the two true arguments).
  EXPECT_EQ(hidden[5], history::historyChange(row, s, true, true));
  EXPECT_FALSE(hidden[5].contains(u"500"_s) || hidden[5].contains(u"Rs 5"_s)) << hidden[5].toStdString();
  // The right covers money alone, so the changed note must still be readable.
  EXPECT_TRUE(hidden[5].contains(u"Tea and milk"_s));
}

TEST_F(HistoryExportTest, SummaryLines) {
  const Strings& s = stringsFor(AppLanguage::en);
  HistoryExportInput in = input();
  // The totals are handed in, not added up from the rows: the row below carries no amount. Net is
  // 150000 - 50000 = 100000 paisa, printed as Rs 1,000.
  in.totals.receivedPaisa = 150000;
  in.totals.givenPaisa = 50000;
  const QString id = log(u"reminders"_s, u"delete"_s, u"{}"_s, std::nullopt, at(10, 9));
  const db::EditLog row = *query::queryOne<db::EditLogsTable>(db->connection(), u"SELECT * FROM edit_logs WHERE id = ?"_s, id);
  // The same row is passed twice to reach the plural "2 actions"; the cases below pass it once and
  // expect "1 action".
  EXPECT_EQ(historyExportTable(db->connection(), {row, row}, in, s).subtitle,
            u"Total received: Rs 1,500   ·   Total sales: Rs 500   ·   Net: Rs 1,000   ·   2 actions"_s);

  // Parts without a value drop out together with their separator: an empty customer, no number or
  // the number 0, and a range with no dates. A range with one date prints "..." for the open end.
  const struct {
    QString customer;
    std::optional<qint64> no;
    std::optional<QDate> from, to;
    QString subtitle;
  } cases[] = {
      {u"Corner Shop"_s, 7, std::nullopt, std::nullopt, u"Corner Shop   ·   #7   ·   1 action"_s},
      {u"Corner Shop"_s, 0, QDate(2025, 6, 1), std::nullopt, u"Corner Shop   ·   1 action   ·   01/06/2025 to ..."_s},
      {QString(), std::nullopt, std::nullopt, QDate(2025, 6, 9), u"1 action   ·   ... to 09/06/2025"_s},
  };
  for (const auto& c : cases) {
    KhataHistoryExportInput k;
    k.customerName = c.customer;
    k.khataNo = c.no;
    k.from = c.from;
    k.to = c.to;
    const pdf::TableReport t = khataHistoryExportTable({row}, k, s);
    EXPECT_EQ(t.subtitle, c.subtitle);
    EXPECT_EQ(t.title, u"Khata History"_s);
    EXPECT_FALSE(t.landscape);
    EXPECT_EQ(t.headerFont, 9);
    // This table is upright and narrower than the business one, so the date stands above the time
    // in its first column.
    EXPECT_EQ(t.rows.first()[0], u"10/06/2025\n09:00 AM"_s);
    EXPECT_EQ(t.maxCharsByColumn.value(4), 28);
  }
}

TEST(HistoryExportSteps, ReadInEachLanguage) {
  const QStringList en = historyExportSteps(stringsFor(AppLanguage::en));
  EXPECT_EQ(en, (QStringList{u"Gathering history"_s, u"Building the PDF"_s, u"Almost ready"_s}));
  // Step names equal to the English ones would mean that a language lacks its own words.
  for (const AppLanguage l : {AppLanguage::ur, AppLanguage::hi}) {
    const QStringList steps = historyExportSteps(stringsFor(l));
    ASSERT_EQ(steps.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(steps[i], en[i]) << static_cast<int>(l) << ' ' << i;
  }
}

TEST_F(HistoryExportTest, BusinessHistoryExportsThroughTheGate) {
  QWidget window;
  window.resize(1280, 800);
  // The window owns the screen and is a local, so both are gone before the fixture's TearDown
  // runs.
  auto* screen = new LogsScreen(*container, {}, &window);
  screen->resize(1280, 800);
  window.show();
  ASSERT_TRUE(test::waitFor([&] { return screen->loaded(); }, 5000));
  screen->renderNow();
  EXPECT_TRUE(screen->findChild<QToolButton*>(u"logsPdf"_s)->isVisibleTo(screen));

  // Nothing in the history: the message, no document.
  screen->exportPdf();
  ASSERT_TRUE(test::waitFor([&] {
    // The snack bar appears some time after the export starts, so the host and its current bar are
    // checked for null on each try.
    auto* host = SnackBarHost::of(&window);
    return host && host->current() && host->current()->message() == u"No activity in this period"_s;
  }, 10000));
  // The question was asked although there was nothing to print, which shows that the gate comes
  // before the empty check.
  EXPECT_EQ(asked, QStringList{u"u1/history/History/biz"_s});
  EXPECT_TRUE(suggested.isEmpty());

  // The gate sends a request instead: nothing is read or made.
  log(u"entries"_s, u"create"_s, std::nullopt, u"{\"type\":\"received\",\"amount_paisa\":25000}"_s, at(11, 9), u"u1"_s, u"e1"_s);
  log(u"khatas"_s, u"edit"_s, u"{\"name\":\"Main\"}"_s, u"{\"name\":\"Main shop\"}"_s, at(11, 10), u"u1"_s, u"k1"_s);
  // log() just inserts, so the change is announced once for both rows; the wait then makes sure
  // that the screen shows them before exporting.
  announceLogs();
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 2; }, 5000));
  next = DocGenGate::requested;
  screen->exportPdf();
  QWidget* notice = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (notice = shown("docGenNotice")) != nullptr; }, 5000));
  notice->findChild<QPushButton*>(u"docGenNoticeOk"_s)->click();
  // Lets pending work run first, so that a progress dialog on its way would be seen by the next
  // check.
  test::WalletFixture::settle();
  EXPECT_FALSE(shown("progressDialog"));
  EXPECT_EQ(asked.size(), 2);

  next = DocGenGate::allow;
  screen->exportPdf();
  const QString text = downloadedText(u"history.pdf"_s);
  EXPECT_TRUE(text.contains(u"History"_s)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"Corner Shop"_s)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"Main shop"_s)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"2 actions"_s)) << text.toStdString();
  // The summary counts the window's entry logs, read with the rows.
  EXPECT_TRUE(text.contains(u"Total received: Rs 250"_s)) << text.toStdString();
}

TEST_F(HistoryExportTest, KhataHistoryExportsItsRows) {
  db->connection().run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
                       "client_created_at) VALUES ('e2', 'biz', 'k1', 'received', 7000, 0, 0, 0, 0)"_s);
  // The row id and the entry id are both e2, so the log is tied to an entry of khata k1, whose
  // history the screen shows.
  log(u"entries"_s, u"create"_s, std::nullopt, u"{\"type\":\"received\",\"amount_paisa\":7000,\"note\":\"Paid in cash\"}"_s,
      at(11, 9), u"u1"_s, u"e2"_s, u"e2"_s);
  announceLogs();
  QWidget window;
  window.resize(390, 844);
  auto* screen = new KhataHistoryScreen(*container, u"k1"_s, &window);
  screen->resize(390, 844);
  window.show();
  ASSERT_TRUE(test::waitFor([&] { return screen->loaded() && screen->shown().size() == 1; }, 5000));
  screen->renderNow();
  EXPECT_TRUE(screen->pdfButton()->isEnabled());
  screen->exportPdf();
  const QString text = downloadedText(u"khata-history.pdf"_s);
  // The target is the khata's id here, where the business export names the business. It is checked
  // before the second export below can add a question.
  EXPECT_EQ(asked, QStringList{u"u1/history/Khata history/k1"_s});
  EXPECT_TRUE(text.contains(u"Khata History"_s)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"Corner Shop"_s)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"Paid in cash"_s)) << text.toStdString();
  // A read that fails makes no document and says so in the error snack.
  db->connection().exec(u"ALTER TABLE khatas RENAME TO khatas_away"_s);
  // The khatas table has been renamed, so this export meets a missing table while the screen is
  // already loaded.
  screen->exportPdf();
  ASSERT_TRUE(test::waitFor([&] {
    auto* host = SnackBarHost::of(&window);
    // Waits for an error bar in particular, so a snack of another kind still on screen does not
    // end the wait.
    return host && host->current() && host->current()->isError();
  }, 10000));
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Something went wrong"_s);
  // The name is put back while the screen is still alive and before TearDown, so that later reads
  // find the table.
  db->connection().exec(u"ALTER TABLE khatas_away RENAME TO khatas"_s);
}

}  // namespace
}  // namespace qirvane
