// The customer and guarantor CSV files and the export screen that shares them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include "core/auth/permission_providers.h"
#include "core/import/customer_import.h"
#include "core/import/import_reading.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/party_csv_export.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "core/theme/qirvane_theme.h"
#include "core/pdf/pdf_images.h"
#include "features/pdf/export_screen.h"
#include "features/pdf/pdf_register.h"
#include "core/pdf/pdf_images.h"
#include "core/providers/shared_providers.h"
#include "parties/parties_fixture.h"
#include "support/await.h"
#include "support/test_env.h"
#include "support/time_zone.h"
#include "support/event_wait.h"
#include "support/routed_stack.h"

using namespace qirvane;

namespace {

class PartyCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = f.db->connection();
    // One section, one tag already in the trash (deleted_at is set) and one live tag, for the
    // tests to attach to their parties.
    c.run(QStringLiteral("INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('s1', 'b1', 'Bazaar', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO tags (id, business_id, name, created_at, updated_at, deleted_at) VALUES ('t1', 'b1', 'Old tag', 0, 0, 5)"));
    c.run(QStringLiteral("INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES ('t2', 'b1', 'VIP', 0, 0)"));
  }
  // n makes the row's id unique within a test (pt1, pt2); repeating one would clash.
  void tag(const QString& party, const QString& tagId, int n) {
    f.db->connection().run(QStringLiteral("INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) "
                                          "VALUES (?, 'b1', ?, ?, 0, 0)"),
                           QStringLiteral("pt%1").arg(n), party, tagId);
  }
  // Builds a new service per call, so it reads the database as it stands at that moment.
  QString csv(const QString& kind) { return ExportService(*f.db).partiesCsv(QStringLiteral("b1"), kind); }

  test::PartiesFixture f{QStringLiteral("partycsv")};
};

TEST_F(PartyCsv, CellsAmountsAndOrder) {
  struct AmountCase {
    qint64 paisa;
    const char* cell;
  };
  // The cell holds the amount without its sign, because the opening_type column says which way it
  // goes. Whole amounts drop the decimals (300 gives 3), others keep two (5 gives 0.05), and zero
  // leaves the cell empty.
  for (const AmountCase& a : {AmountCase{150050, "1500.50"}, AmountCase{-15000, "150"}, AmountCase{150, "1.50"}, AmountCase{300, "3"},
                              AmountCase{5, "0.05"}, AmountCase{0, ""}})
    EXPECT_EQ(ExportService::amountCell(a.paisa), QString::fromLatin1(a.cell)) << a.paisa;
  struct CellCase {
    const char* in;
    const char* out;
  };
  // A comma, a quote, a line feed or a carriage return puts the cell in quotes, and quotes inside
  // are doubled.
  for (const CellCase& c : {CellCase{"plain", "plain"}, CellCase{"Haji Traders, Lahore", "\"Haji Traders, Lahore\""},
                            CellCase{"say \"hi\"", "\"say \"\"hi\"\"\""}, CellCase{"two\nlines", "\"two\nlines\""},
                            CellCase{"cr\rhere", "\"cr\rhere\""}, CellCase{"", ""}})
    EXPECT_EQ(ExportService::cell(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(PartyCsv, CustomersFileHoldsTheLiveCustomersWithTheirDetails) {
  // A positive opening balance is exported as "gave" and a negative one as "received": 150050
  // becomes 1500.50,gave and -15000 becomes 150,received.
  const QString owes = f.party(QStringLiteral("Haji Traders, Lahore"), QStringLiteral("customer"),
                               {QStringLiteral("0300-1111111"), QStringLiteral("0300-2222222"), QStringLiteral("0300-3333333")}, 150050);
  const QString paid = f.party(QStringLiteral("Bilal"), QStringLiteral("customer"), {}, -15000);
  const QString settled = f.party(QStringLiteral("akram"), QStringLiteral("customer"), {QStringLiteral("0321-0000000")});
  const QString archived = f.party(QStringLiteral("Zubair"), QStringLiteral("customer"));
  const QString trashed = f.party(QStringLiteral("Gone"), QStringLiteral("customer"));
  f.party(QStringLiteral("Guarantor One"), QStringLiteral("guarantor"), {QStringLiteral("0333-4444444")});
  f.party(QStringLiteral("Supplier"), QStringLiteral("supplier"));
  auto& c = f.db->connection();
  c.run(QStringLiteral("UPDATE parties SET whatsapp = '0300-1111111', email = 'haji@example.com', cnic_number = '35202-1', "
                       "address = 'Shop 4, Anarkali', rating = 4, rating_note = 'pays \"late\"', section_id = 's1' WHERE id = ?"),
        owes);
  c.run(QStringLiteral("UPDATE parties SET is_archived = 1 WHERE id = ?"), archived);
  c.run(QStringLiteral("UPDATE parties SET deleted_at = 9 WHERE id = ?"), trashed);
  tag(owes, QStringLiteral("t1"), 1);  // a trashed tag still gives its name
  tag(paid, QStringLiteral("t2"), 2);
  // Archived Zubair is listed, while the trashed customer and the other kinds of party are not.
  // Names sort by character code, so the lower-case akram comes after Zubair. Several phones share
  // one cell, joined by semicolons, which need no quotes.
  const QString expected = QStringLiteral(
      "name,phones,whatsapp,email,cnic,address,rating,rating_note,tag,section,opening_amount,opening_type\n"
      "Bilal,,,,,,,,VIP,,150,received\n"
      "\"Haji Traders, Lahore\",0300-1111111;0300-2222222;0300-3333333,0300-1111111,haji@example.com,35202-1,"
      "\"Shop 4, Anarkali\",4,\"pays \"\"late\"\"\",Old tag,Bazaar,1500.50,gave\n"
      "Zubair,,,,,,,,,,,\n"
      "akram,0321-0000000,,,,,,,,,,\n");
  EXPECT_EQ(csv(QStringLiteral("customer")), expected);
  EXPECT_EQ(csv(QStringLiteral("guarantor")),
            QStringLiteral("name,phones,whatsapp,email,cnic,address,rating,rating_note,tag,section,opening_amount,opening_type\n"
                           "Guarantor One,0333-4444444,,,,,,,,,,\n"));
  Q_UNUSED(settled);
}

TEST_F(PartyCsv, TextCellsThatCouldStartAFormulaAreNeutralisedNumbersAreNot) {
  // The phones are guarded as one joined cell, by its first character: the + at the start gets one
  // apostrophe.
  const QString p = f.party(QStringLiteral("=HYPERLINK(\"http://x\",\"pay\")"), QStringLiteral("customer"),
                            {QStringLiteral("+92 300 1234567"), QStringLiteral("0300-1")}, -250000);
  f.party(QStringLiteral("-"), QStringLiteral("customer"));
  f.party(QStringLiteral("Aslam"), QStringLiteral("customer"), {}, 12345);
  auto& c = f.db->connection();
  // Spreads the four signs = + - @ over the text columns, so a column left unguarded would show
  // up. The rating and the amount are numbers and stay as they are.
  c.run(QStringLiteral("UPDATE parties SET whatsapp = '+923001234567', email = '@home', cnic_number = '-1', address = '+Shop, 4', "
                       "rating = 5, rating_note = '=1+1', section_id = 's1' WHERE id = ?"),
        p);
  c.run(QStringLiteral("UPDATE sections SET name = '@Bazaar' WHERE id = 's1'"));
  tag(p, QStringLiteral("t2"), 1);
  c.run(QStringLiteral("UPDATE tags SET name = '-VIP' WHERE id = 't2'"));
  const QStringList lines = csv(QStringLiteral("customer")).split(QLatin1Char('\n'));
  // A header, three customers and the empty piece after the last line break. By character code "-"
  // sorts before "=" and "=" before "A", which fixes the line numbers used below.
  ASSERT_EQ(lines.size(), 5);
  // Quoting comes after the apostrophe, so a reader that unquotes still sees it first.
  EXPECT_EQ(lines[2],
            QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"pay\"\")\",'+92 300 1234567;0300-1,'+923001234567,'@home,'-1,"
                           "\"'+Shop, 4\",5,'=1+1,'-VIP,'@Bazaar,2500,received"));
  EXPECT_EQ(lines[1], QStringLiteral("-,,,,,,,,,,,")) << "a lone sign is no formula";
  EXPECT_EQ(lines[3], QStringLiteral("Aslam,,,,,,,,,,123.45,gave"));
}

// A sign after tabs or line breaks is still a formula to some spreadsheet programs: such a
// cell is guarded too, and the customer import reads every cell back as it was (trimmed,
// as the import trims).
TEST_F(PartyCsv, FormulaSignsAfterBlanksAreGuardedAndReadBack) {
  struct Case {
    QString address;
    bool guarded;
  };
  // The address that begins with an apostrophe of its own must come back with it, so reading must
  // not mistake a typed apostrophe for the export's guard.
  const Case cases[] = {
      {"\t=1+1", true}, {"\r=cmd|' /C calc'!A0", true}, {"\n@SUM(1)", true}, {"\t\r-2+3", true}, {"=1+1", true},
      {"\tplain", false}, {"'\t=x", true},                {"-", false},          {"a\t=b", false},
  };
  QStringList names;
  // The names P0 to P8 sort in the order of the cases, which lets the rows be matched by index.
  // With more than ten cases P10 would sort before P2 and break that.
  for (int i = 0; i < int(std::size(cases)); ++i) {
    names << QStringLiteral("P%1").arg(i);
    const QString id = f.party(names.last(), QStringLiteral("customer"));
    f.db->connection().run(QStringLiteral("UPDATE parties SET address = ? WHERE id = ?"), cases[i].address, id);
  }
  // Row 0 of the grid is the header, hence i + 1 below, while the imported customers start at 0.
  // Column 5 is the address.
  const importing::RowGrid grid = importing::parseCsvRows(csv(QStringLiteral("customer")));
  const importing::ImportPreview back = importing::customersFromRows(grid);
  // Some addresses hold line breaks, so an equal count also shows that no row was torn in two.
  ASSERT_EQ(back.customers.size(), qsizetype(std::size(cases)));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].address.toStdString());
    ASSERT_EQ(grid[i + 1].value(0).toStdString(), names[i].toStdString());
    EXPECT_EQ(grid[i + 1].value(5).startsWith(QLatin1Char('\'')), cases[i].guarded) << grid[i + 1].value(5).toStdString();
    // Compared trimmed: "\t=1+1" is expected back as "=1+1", without the tab and without the
    // guard.
    EXPECT_EQ(back.customers[i].address.value_or(QString()).toStdString(), cases[i].address.trimmed().toStdString());
  }
}

TEST_F(PartyCsv, ABusinessWithoutCustomersGivesTheHeaderLine) {
  EXPECT_EQ(csv(QStringLiteral("customer")),
            QStringLiteral("name,phones,whatsapp,email,cnic,address,rating,rating_note,tag,section,opening_amount,opening_type\n"));
}

// ---- The screen ----------------------------------------------------------------------------

class ExportScreenTest : public ::testing::Test {
 protected:
  // The share channel, the registry and the permission are in place before a screen is opened,
  // since a screen shows its tiles and shares through them.
  void SetUp() override {
    registry.registrarFor(QStringLiteral("SharePlugin"))
        ->channel(channels::share())
        .on(QStringLiteral("shareFile"), [this](QVariantMap a) { return answerShare(this, std::move(a)); });
    PluginRegistry::setInstance(&registry);
    f.perms.insert(QStringLiteral("export_data"));
    stack = test::routedStack(window, *f.container, {900, 640});
    test::settle();
  }
  // The router and the registry are global and would keep pointing at members of this fixture
  // after it is gone.
  void TearDown() override {
    AppRouter::instance().setView(nullptr);
    PluginRegistry::setInstance(nullptr);
  }
  // Stands in for the platform's share. It is static and gets the fixture as a parameter, so the
  // pointer and the arguments live in the coroutine's frame and not in the lambda that started it.
  static QCoro::Task<QVariant> answerShare(ExportScreenTest* t, QVariantMap a) {
    // A held share answers only once the test lets it go, however long the test's
    // steps take meanwhile.
    while (t->holdShare) {
      auto wait = QCoro::sleepFor(std::chrono::milliseconds(2));
      co_await wait;
    }
    // Counted before the failure below, so a test can wait for a failing share too. The name and
    // the bytes are recorded for successful ones only.
    ++t->sharesAnswered;
    if (t->failShare) throw AppError::withCode(QStringLiteral("plugin_failed"), QStringLiteral("disk full"));
    t->shared << a.value(QStringLiteral("name")).toString();
    t->bytes << a.value(QStringLiteral("bytes")).toByteArray();
    co_return QStringLiteral("saved");
  }
  ExportScreen* open() {
    auto* screen = new ExportScreen(*f.container);
    stack->pushPage(screen, QStringLiteral("ExportScreen"));
    test::settle();
    screen->renderNow();
    return screen;
  }
  QAbstractButton* tile(ExportScreen* s, const char* name) { return s->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
  // The message of a visible snack bar, or an empty string when none is showing, which the tests
  // read as "nothing was reported".
  QString snack() {
    QString shown;
    for (SnackBar* bar : window.findChildren<SnackBar*>())
      if (bar->isVisible()) shown = bar->message();
    return shown;
  }
  void waitIdle(ExportScreen* s) {
    // Waits at most 200 times 5 ms and then goes on without complaint, so what follows has to
    // check the result itself.
    for (int i = 0; i < 200 && s->busy(); ++i) {
      auto wait = QCoro::sleepFor(std::chrono::milliseconds(5));
      test::await(std::move(wait));
    }
    test::settle();
  }

  // Declared before the clock, because members are built in this order and the clock's start is a
  // local time: 23:30 has to be read in this zone.
  test::ScopedTimeZone zone{"Asia/Karachi"};
  // Half an hour before midnight, so moving the clock on by an hour changes the date in the file
  // name.
  ScopedVirtualTime time{QDateTime(QDate(2026, 3, 5), QTime(23, 30)).toMSecsSinceEpoch()};
  test::PartiesFixture f{QStringLiteral("exportscreen")};
  PluginRegistry registry;
  QWidget window;
  NavStack* stack = nullptr;
  // The names and the contents of the shared files, in the same order: bytes[i] belongs to
  // shared[i].
  QStringList shared;
  QList<QByteArray> bytes;
  bool holdShare = false;
  bool failShare = false;
  int sharesAnswered = 0;
};

TEST_F(ExportScreenTest, EachTileSharesItsDatedFileOfTheActiveBusiness) {
  f.party(QStringLiteral("Ali, Lahore"), QStringLiteral("customer"), {}, 250);
  f.party(QStringLiteral("Guarantor"), QStringLiteral("guarantor"));
  ExportScreen* s = open();
  test::click(tile(s, "exportCustomers"));
  // The first export must be over before the second tap, since a tap on a busy screen does
  // nothing.
  waitIdle(s);
  test::click(tile(s, "exportGuarantors"));
  waitIdle(s);
  ASSERT_EQ(shared, (QStringList{"qirvane-customers-2026-03-05.csv", "qirvane-guarantors-2026-03-05.csv"}));
  EXPECT_EQ(bytes[0], ExportService(*f.db).partiesCsv(QStringLiteral("b1"), QStringLiteral("customer")).toUtf8());
  EXPECT_TRUE(bytes[0].contains("\"Ali, Lahore\",,,,,,,,,,2.50,gave\n"));
  EXPECT_TRUE(bytes[1].contains("Guarantor,"));
  // A successful share reports nothing.
  EXPECT_TRUE(snack().isEmpty());
  // The date is the one of the last build: after midnight a new render names the new day.
  time.advance(qint64(60) * 60 * 1000);
  // Moving the clock does not redraw the screen by itself. 23:30 plus an hour is 00:30 on the 6th,
  // and the name changes with the render.
  s->scheduleRender();
  s->renderNow();
  EXPECT_EQ(s->fileNameFor(ExportScreen::Kind::customers), "qirvane-customers-2026-03-06.csv");
}

TEST_F(ExportScreenTest, ASecondTapWhileBusyDoesNothingAndAFailureIsReported) {
  // Set before the tap, so the export stays busy until the test lets it go.
  holdShare = true;
  ExportScreen* s = open();
  test::click(tile(s, "exportCustomers"));
  test::settle();
  ASSERT_TRUE(s->busy());
  s->renderNow();
  EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("exportProgress"))->isVisible());
  // The busy sign is the turning ring in the brand ink, in either theme.
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    test::settle();
    s->renderNow();
    // The cast is unchecked, so the widget with this name has to remain a TurningRing.
    EXPECT_EQ(static_cast<TurningRing*>(s->findChild<QWidget*>(QStringLiteral("exportProgress")))->color(), sky().primary);
  }
  test::savePng(&window, QStringLiteral("export_screen_busy"));
  // Tries both ways in while busy, a tap on the other tile and a direct call of choose. That just
  // one file is shared shows that both were dropped and not queued.
  test::click(tile(s, "exportGuarantors"));
  s->choose(ExportScreen::Kind::customers);
  holdShare = false;
  waitIdle(s);
  EXPECT_EQ(shared, QStringList{"qirvane-customers-2026-03-05.csv"});
  EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("exportProgress"))->isVisible());

  failShare = true;
  test::click(tile(s, "exportGuarantors"));
  waitIdle(s);
  // The user sees the general message, not the "disk full" text of the error.
  EXPECT_EQ(snack(), stringsFor(AppLanguage::en)[Txt::somethingWentWrong]);
  // A failure has to clear the busy state as well, or the tiles would stay blocked.
  EXPECT_FALSE(s->busy());
  EXPECT_TRUE(tile(s, "exportGuarantors")->isEnabled());
}

TEST_F(ExportScreenTest, WithoutABusinessTheFileIsEmptyAndLeavingDuringAnExportIsQuiet) {
  f.container->read(activeBusinessIdProvider).clear();
  ExportScreen* s = open();
  test::click(tile(s, "exportCustomers"));
  waitIdle(s);
  // The share still takes place, with no bytes at all: not even the header line that a business
  // without customers gets.
  ASSERT_EQ(shared.size(), 1);
  EXPECT_TRUE(bytes[0].isEmpty());

  holdShare = true;
  failShare = true;
  s = open();
  // Turns null when the page is destroyed, so it can be asked about the page without touching
  // freed memory.
  QPointer<ExportScreen> gone(s);
  test::click(tile(s, "exportCustomers"));
  test::settle();
  stack->popPage(s);
  // Noted while the share is still held, so the wait below sees this share's answer and not the
  // earlier one.
  const int answered = sharesAnswered;
  holdShare = false;
  // The share fails after the page went.
  ASSERT_TRUE(test::waitFor([&] { return sharesAnswered > answered; }, 10000));
  // Lets the waiting export run to its end, which is where a message for the closed page would
  // have appeared.
  test::settle();
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(snack().isEmpty());
}

// The doors check "export_data"; the screen checks it too, so a right taken away while
// it is open (or an address typed without it) shares nothing.
TEST_F(ExportScreenTest, WithoutTheExportRightOnlyTheAccessMessageShowsAndNothingIsShared) {
  f.party(QStringLiteral("Ali"), QStringLiteral("customer"), {QStringLiteral("0300-1111111")}, 250);
  ExportScreen* s = open();
  auto* off = s->findChild<QLabel*>(QStringLiteral("exportAccessOff"));
  // The label exists from the start and is merely hidden, so the same pointer serves for the rest
  // of the test.
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(off->isVisible());
  EXPECT_TRUE(tile(s, "exportCustomers")->isVisible());

  f.perms.remove(QStringLiteral("export_data"));
  // Changing the set is not enough: the provider has to work out its answer again before the
  // screen can react.
  f.container->invalidate(hasPermProvider(QStringLiteral("export_data")));
  test::settle();
  s->renderNow();
  EXPECT_TRUE(off->isVisible());
  EXPECT_EQ(off->text(), stringsFor(AppLanguage::en)[Txt::accessTurnedOff]);
  EXPECT_FALSE(tile(s, "exportCustomers")->isVisible());
  EXPECT_FALSE(tile(s, "exportGuarantors")->isVisible());
  test::savePng(&window, QStringLiteral("export_screen_access_off"));
  // Hidden tiles cannot be tapped, so choose is called directly to show that the check sits in the
  // export itself and not just in what is visible.
  for (const ExportScreen::Kind kind : {ExportScreen::Kind::customers, ExportScreen::Kind::guarantors}) s->choose(kind);
  waitIdle(s);
  EXPECT_TRUE(shared.isEmpty());
  EXPECT_FALSE(s->busy());

  // Given back, the tiles return and share again.
  f.perms.insert(QStringLiteral("export_data"));
  f.container->invalidate(hasPermProvider(QStringLiteral("export_data")));
  test::settle();
  s->renderNow();
  EXPECT_FALSE(off->isVisible());
  test::click(tile(s, "exportCustomers"));
  waitIdle(s);
  EXPECT_EQ(shared, QStringList{"qirvane-customers-2026-03-05.csv"});
}

TEST_F(ExportScreenTest, TheExportRouteOpensTheScreen) {
  registerPdfScreens(*f.container);
  pdf::setChromeCompleter({});  // bound by the registration; the other tests run without it
  AppRouter::instance().go(QStringLiteral("/export"));
  test::settle();
  // The cast gives null for a page of another type, so this checks which screen was opened and not
  // merely that one was.
  EXPECT_NE(qobject_cast<ExportScreen*>(stack->top()), nullptr);
}

// The chrome the program completes names who made the document: the user's name among
// the business's members, else the profile's full name, else nobody.
TEST_F(ExportScreenTest, DocumentsNameTheMemberOrProfileThatMadeThem) {
  registerPdfScreens(*f.container);
  setLastKnownUserId(QStringLiteral("u-maker"));
  auto& c = f.db->connection();
  struct Case {
    const char* memberName;  // nullptr: no membership row
    const char* profileName;
    const char* shown;
  };
  // An empty member name falls through to the profile, whose name is trimmed, and with neither
  // there is an empty name.
  const Case cases[] = {{"Bilal", "Ayesha Khan", "Bilal"}, {"", " Ayesha Khan ", "Ayesha Khan"}, {nullptr, "", ""}};
  for (const Case& k : cases) {
    // Both tables are emptied per case because the rows reuse the same ids, and a member left over
    // would win over the next profile.
    c.run(QStringLiteral("DELETE FROM business_members"));
    c.run(QStringLiteral("DELETE FROM profiles"));
    // The member's name is kept under "_name" in the permissions JSON. An empty string still makes
    // a row, whereas nullptr makes none.
    if (k.memberName)
      c.run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
                           "updated_at) VALUES ('m1', 'b1', 'u-maker', 'employee', ?, 1, 0, 0)"),
            QStringLiteral("{\"_name\":\"%1\"}").arg(QString::fromUtf8(k.memberName)));
    c.run(QStringLiteral("INSERT INTO profiles (user_id, full_name, updated_at) VALUES ('u-maker', ?, 0)"),
          QString::fromUtf8(k.profileName));
    pdf::ChromeInputs in;
    // The membership is looked up by business, so the inputs need one with the id used in the
    // rows.
    in.business = pdf::PdfBusinessInfo{};
    in.business->id = QStringLiteral("b1");
    EXPECT_EQ(test::await(pdf::completeChrome(in)).generatedByName, QString::fromUtf8(k.shown)) << k.shown;
  }
  pdf::setChromeCompleter({});
  // The user id and the completer outlive the test, so both are put back.
  setLastKnownUserId(std::nullopt);
}

TEST_F(ExportScreenTest, Pictures) {
  ExportScreen* s = open();
  // Two themes, three languages and two window sizes make twelve pictures, named by all three, as
  // in export_screen_dark_<language>_380.
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      f.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1100, 560), QSize(380, 640)}) {
        window.resize(size);
        test::settle();
        s->renderNow();
        test::savePng(&window, QStringLiteral("export_screen_%1_%2_%3")
                                   .arg(dark ? "dark" : "light", appLanguageName(lang))
                                   .arg(size.width()));
      }
    }
  }
  // Back to English after the last picture, which was taken in Hindi.
  f.container->read(languageProvider).setValue(AppLanguage::en);
  EXPECT_LE(s->findChild<QWidget*>(QStringLiteral("exportList"))->width(), 720);
}

}  // namespace
