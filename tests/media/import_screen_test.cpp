// The import screen: the kind from the route, the access gates, the paste preview and
// its timer, files read as CSV text or as a workbook, the import with its report, and
// the sample files, which must read back cleanly.
#include "wallets/wallet_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <xlsxwriter.h>

#include "core/auth/permission_providers.h"
#include "core/db/query.h"
#include "core/format/khata_phone.h"
#include "core/pdf/party_csv_export.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/async.h"
#include "db/tables/businesses.h"
#include "features/backup/import_screen.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "support/live_animations.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Fixture for the import screen. Each test gets a provider container over the wallet fixture's
// database, with "biz" as the active business and permissions answered from `denied`. `time` has
// no effect until a test makes it the current TimerSource; tests that don't do so run on real
// timers.
class ImportScreenTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    db->transaction([&] {
      OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert("biz", "u1", "Ali Traders"));
    });
    // The fixture keeps ownership of the database: the shared_ptr has a deleter that does nothing,
    // so destroying the container doesn't free it. The permission override looks into `denied`
    // when a key is computed, so an empty set grants everything, and a key that was already read
    // needs an invalidate after the set changes.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([this](Ref&, const QString& key) { return std::make_shared<bool>(!denied.contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness("biz");
  }
  // `time` is a member of this fixture, so the global timer source must let go of it before the
  // fixture is destroyed. Doing it here also covers a test that stopped early at a failed ASSERT.
  void TearDown() override {
    TimerSource::setCurrent(nullptr);
    WalletFixture::TearDown();
  }
  // The screen belongs to the test body, so it is destroyed before TearDown, while the container
  // and the database it refers to still exist. The default size is the narrow layout; 1280 wide is
  // used for the wide one.
  std::unique_ptr<ImportScreen> open(const std::optional<QString>& kind = std::nullopt, QSize size = {390, 844}) {
    auto s = std::make_unique<ImportScreen>(*container, kind);
    s->resize(size);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  // Gives an empty string when there is no host or no current snack, so a waitFor that compares
  // messages can poll it before anything has been shown.
  static QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  // The text of the label now shown (an earlier render's widgets are hidden).
  static QString label(QWidget* screen, const QString& name) {
    settle();
    for (QLabel* l : screen->findChildren<QLabel*>(name)) {
      bool stale = false;
      // A hidden container doesn't mark its children as hidden, so the walk checks each ancestor
      // up to the screen. isHidden() is also true for a widget that was never shown; the
      // ExplicitShowHide attribute narrows the test to widgets that were hidden on purpose.
      for (QWidget* w = l; w && w != screen; w = w->parentWidget())
        stale = stale || (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden());
      if (!stale) return l->text();
    }
    // No live label and a label with blank text give the same empty result.
    return {};
  }
  // Replaces the whole text and moves virtual time past the preview delay. This works only while
  // `time` is the current TimerSource. Callers still wait for the preview or the snack afterwards.
  void paste(ImportScreen& s, const QString& text) {
    s.pasteField()->setPlainText(text);
    time.advance(600);
  }
  // Opening for writing truncates, so a repeated name replaces the earlier file. The QFile closes
  // as the function returns, which puts the bytes on disk before the caller uses the path.
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = test::testDir() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // Puts a ready answer in place of the file dialog and starts the read without waiting for it, so
  // callers must poll preview(), busy() or the snack. The closure lives in the screen's pickFile,
  // which keeps the captured path alive while the coroutine runs.
  static void pick(ImportScreen& s, const QString& path) {
    s.pickFile = [path](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return path; };
    spawn(s.chooseFile(), &s);
  }
  QSet<QString> denied;
  VirtualTime time;
};

TEST_F(ImportScreenTest, KindFromTheRouteAndTheAccessGates) {
  struct Case {
    std::optional<QString> query;
    ImportKind kind;
  };
  for (const Case& c : std::vector<Case>{{QString("products"), ImportKind::products},
                                         {QString("guarantors"), ImportKind::guarantors},
                                         {QString("khatas"), ImportKind::customers},
                                         {std::nullopt, ImportKind::customers}})
    EXPECT_EQ(importKindFromQuery(c.query), c.kind);

  denied = {"import_data"};
  auto off = open();
  EXPECT_EQ(label(off.get(), "importAccessOff"), "Your access has been turned off. Contact the shop owner.");
  // The choose button must not exist at all, while the run button must exist and be invisible.
  EXPECT_FALSE(off->findChild<QWidget*>("importChooseFile"));
  EXPECT_FALSE(off->findChild<QWidget*>("importRun")->isVisible());
  test::savePng(off.get(), "import_access_off");

  // Without "add_customer" customers still preview, but the import stays off.
  denied = {"add_customer"};
  // The first screen has already read the permissions under the old set. Both keys are computed
  // again here: import_data turns to granted and add_customer to refused.
  container->invalidate(hasPermProvider(QStringLiteral("import_data")));
  container->invalidate(hasPermProvider(QStringLiteral("add_customer")));
  TimerSource::setCurrent(&time);
  auto s = open();
  paste(*s, "Full Name,Phone 1\nAli,03001234567\n");
  ASSERT_TRUE(test::waitFor([&] { return s->preview().has_value(); }));
  EXPECT_EQ(s->preview()->count(), 1);
  EXPECT_FALSE(s->canImport());
  EXPECT_EQ(label(s.get(), "importPermissionHint"), "Import needs the Add customer permission.");
  test::savePng(s.get(), "import_no_permission");
  // Products need their own right, which is held.
  s->setKind(ImportKind::products);
  s->renderNow();
  EXPECT_EQ(label(s.get(), "importPermissionHint"), "");
}

// The paste panel fades in and out; a tap while it fades turns it around. At once
// (reduced motion) it is simply there, then gone.
TEST_F(ImportScreenTest, ThePastePanelFades) {
  auto s = open();
  QWidget* panel = s->findChild<QWidget*>("importPastePanel");
  ASSERT_TRUE(panel);
  // A panel without an effect counts as fully opaque, so the check below 0.5 also proves that a
  // fade effect is attached.
  const auto opacity = [panel] {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(panel->graphicsEffect());
    return e ? e->opacity() : 1.0;
  };
  EXPECT_FALSE(panel->isVisible());
  s->setPasteOpen(true);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(panel->graphicsEffect()) << "whole at once";
  s->setPasteOpen(false);
  EXPECT_FALSE(panel->isVisible());
  // From here to the end of the test animations take real time, which is why the later checks
  // poll. Before this line a fade was over by the time setPasteOpen returned.
  test::LiveAnimations live;
  s->setPasteOpen(true);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_LT(opacity(), 0.5);  // shown at once, faded in from nothing
  // The effect is dropped when the fade ends, so its absence is the sign that the panel is fully
  // shown.
  ASSERT_TRUE(test::waitFor([&] { return !panel->graphicsEffect(); }));
  EXPECT_TRUE(panel->isVisible());
  s->setPasteOpen(false);
  EXPECT_TRUE(panel->isVisible());  // still there while it fades out
  ASSERT_TRUE(test::waitFor([&] { return !panel->isVisible(); }));
  EXPECT_FALSE(panel->graphicsEffect());
  // Closed halfway through opening: it fades back out from where it stood and ends hidden.
  s->setPasteOpen(true);
  // Closing starts only once the opening fade is under way. If the interrupted fade still finished
  // in its own way, the checks below would find the panel visible or an effect left on it.
  ASSERT_TRUE(test::waitFor([&] { return opacity() > 0.2; }));
  s->setPasteOpen(false);
  ASSERT_TRUE(test::waitFor([&] { return !panel->isVisible(); }));
  EXPECT_FALSE(s->pasteOpen());
  EXPECT_FALSE(panel->graphicsEffect());
}

// The paste field is a 12-pixel monospace, at least five of its lines high.
TEST_F(ImportScreenTest, ThePasteFieldIsTwelvePixelMonospace) {
  auto s = open();
  auto* field = s->findChild<QPlainTextEdit*>("importPaste");
  ASSERT_TRUE(field);
  EXPECT_DOUBLE_EQ(field->font().pointSizeF(), controls::fontPx(12).pointSizeF());
  EXPECT_EQ(field->font().styleHint(), QFont::Monospace);
  // Measured with the field's own font, so the bound follows whatever monospace face the platform
  // picks.
  EXPECT_GE(field->minimumHeight(), 5 * QFontMetrics(field->font()).lineSpacing());
}

TEST_F(ImportScreenTest, PastePreviewFollowsTheTimerAndTheKind) {
  TimerSource::setCurrent(&time);
  auto s = open();
  // The header alone: a preview of nothing, and the import stays off.
  paste(*s, "Full Name,Phone 1");
  ASSERT_TRUE(test::waitFor([&] { return s->preview().has_value(); }));
  EXPECT_EQ(s->preview()->count(), 0);
  EXPECT_EQ(snack(s.get()), "No rows found — check the column names.");
  EXPECT_FALSE(s->canImport());

  paste(*s, "Name Only,City\nAli,Lahore");
  ASSERT_TRUE(test::waitFor([&] { return snack(s.get()) == "Missing \"Full Name\" column"; }));

  // 25 rows without a name: 20 lines and "+5…".
  QString rows = "Full Name,Phone 1\nBilal,0300\n";
  // The header is row 1 and Bilal row 2, so the nameless rows are 3 to 27. The first 20 get a line
  // each, rows 3 to 22, and the other 5 are summed up in the last one, which makes 21 lines.
  for (int i = 0; i < 25; ++i) rows += ",0311\n";
  paste(*s, rows);
  // Waiting for a count of 1 tells this preview from the header-only one above, whose count was 0.
  ASSERT_TRUE(test::waitFor([&] { return s->preview() && s->preview()->count() == 1; }));
  const QStringList lines = label(s.get(), "importPreviewErrors").split(QLatin1Char(10));
  ASSERT_EQ(lines.size(), 21) << lines.join("/").toStdString();
  EXPECT_EQ(lines[0], "Row 3: missing Full Name");
  EXPECT_EQ(lines[20], "+5…");
  EXPECT_EQ(label(s.get(), "importPreviewCount"), "1 Customers");
  // Rows with errors don't block the import as long as one row is usable.
  EXPECT_TRUE(s->canImport());

  // A kind change clears the preview and the text; a timer started before it finds
  // the field empty and previews nothing.
  s->pasteField()->setPlainText("Full Name\nDawood\n");
  time.advance(300);
  s->setKind(ImportKind::guarantors);
  EXPECT_FALSE(s->preview().has_value());
  EXPECT_TRUE(s->pasteField()->toPlainText().isEmpty());
  // 300 before the kind change and 400 after it make 700, more than the 600 that paste() relies
  // on, so a timer started by the first text would have fired by now.
  time.advance(400);
  settle();
  EXPECT_FALSE(s->preview().has_value());
}

TEST_F(ImportScreenTest, FilesAreReadAsTextOrWorkbookAndFailuresKeepThePreview) {
  auto s = open();
  pick(*s, file("people.txt", "Full Name,Phone 1\nAli,03001234567\nBilal,03111234567\n"));
  ASSERT_TRUE(test::waitFor([&] { return s->preview() && !s->busy(); }));
  EXPECT_EQ(s->preview()->count(), 2);
  EXPECT_TRUE(s->pasteField()->toPlainText().startsWith("Full Name"));
  EXPECT_EQ(s->fileName(), "people.txt");
  EXPECT_EQ(snack(s.get()), "2 Customers");

  // Bytes that are not UTF-8, or a damaged workbook: the snack, and the preview stays.
  for (const auto& [name, bytes] : std::vector<std::pair<QString, QByteArray>>{{"bad.csv", QByteArray("Full Name\n\xff\xfe\xfa")},
                                                                                {"bad.xlsx", QByteArray("not a workbook")}}) {
    // Both rounds expect the same message. Without this reset the snack of the first round would
    // satisfy the wait of the second before its file was read.
    showSnack(s.get(), "");
    pick(*s, file(name, bytes));
    ASSERT_TRUE(test::waitFor([&] { return snack(s.get()) == "Could not read this file."; })) << name.toStdString();
    EXPECT_FALSE(s->busy());
    ASSERT_TRUE(s->preview().has_value());
    EXPECT_EQ(s->preview()->count(), 2);
  }

  // A workbook named in capitals, read off the UI thread; the paste text is cleared.
  const QString path = test::testDir() + "/STOCK.XLSX";
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* sheet = workbook_add_worksheet(wb, nullptr);
  worksheet_write_string(sheet, 0, 0, "name", nullptr);
  worksheet_write_string(sheet, 0, 1, "price", nullptr);
  worksheet_write_string(sheet, 1, 0, "Sugar", nullptr);
  worksheet_write_number(sheet, 1, 1, 140, nullptr);
  // libxlsxwriter writes the file only on close and frees the workbook with it, so `wb` and
  // `sheet` must not be used after this.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  // The kind change also drops the preview of people.txt, so the wait below can only end on the
  // workbook's own preview.
  s->setKind(ImportKind::products);
  pick(*s, path);
  ASSERT_TRUE(test::waitFor([&] { return s->preview() && !s->busy(); }));
  ASSERT_TRUE(s->preview()->products.has_value());
  // The sheet holds 140 as a number in rupees and the preview holds paisa: 140 * 100 = 14000.
  EXPECT_EQ(s->preview()->products->value(0).pricePaisa, 14000);
  EXPECT_TRUE(s->pasteField()->toPlainText().isEmpty());
  EXPECT_EQ(s->fileName(), "STOCK.XLSX");

  s->pickFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then kept in the task and comes out where the screen awaits it, not from the
    // call itself.
    throw std::runtime_error("no dialog");
    co_return std::nullopt;
  };
  spawn(s->chooseFile(), s.get());
  ASSERT_TRUE(test::waitFor([&] { return snack(s.get()) == "Could not open the file picker."; }));

  // Closing the screen while a workbook is read leaves nothing behind.
  pick(*s, path);
  s.reset();
  settle();
}

TEST_F(ImportScreenTest, ImportReportsCreatedSkippedAndErrors) {
  PartyFields known;
  known.name = "Old";
  known.phones << PhoneInput{"03001111111", std::nullopt};
  // This number makes both "Old" rows duplicates, one written the same way and one with a dash.
  // Three new customers plus this one give the 4 rows counted below.
  PartyRepo(*db).createParty("u1", "biz", "customer", known);
  auto s = open(std::nullopt, {1280, 800});
  TimerSource::setCurrent(&time);
  paste(*s,
        "Full Name,Phone 1\nAli,03002222222\nBilal,03003333333\nChand,03004444444\nOld one,03001111111\nOld two,0300-1111111\n");
  ASSERT_TRUE(test::waitFor([&] { return s->preview() && s->preview()->count() == 5; }));
  // Nothing advances virtual time during the import, so a timer started by it would never fire;
  // real timers come back first.
  TimerSource::setCurrent(nullptr);
  spawn(s->runImport(), s.get());
  ASSERT_TRUE(test::waitFor([&] { return s->result().has_value() && !s->busy(); }, 8000));
  EXPECT_EQ(snack(s.get()), "Imported: 3");
  s->renderNow();
  EXPECT_EQ(label(s.get(), "importResultLines"), "Imported: 3\nSkipped (already exist): 2");
  EXPECT_FALSE(s->preview().has_value());
  EXPECT_TRUE(s->pasteField()->toPlainText().isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE kind = 'customer'"), 4);

  // Products with 25 refused rows: the count 25 after "Errors" and 20 lines.
  s->setKind(ImportKind::products);
  TimerSource::setCurrent(&time);
  QString rows = "name,product_no\n";
  // All 26 rows carry product_no 5. Each row is still created, and all but one report an error, so
  // the two counts overlap: 26 imported and 25 errors from 26 rows.
  for (int i = 0; i < 26; ++i) rows += QStringLiteral("Item %1,5\n").arg(i);
  paste(*s, rows);
  ASSERT_TRUE(test::waitFor([&] { return s->preview() && s->preview()->count() == 26; }));
  TimerSource::setCurrent(nullptr);
  spawn(s->runImport(), s.get());
  // The customers import above created 3, so asking for 26 keeps its result from ending the wait.
  ASSERT_TRUE(test::waitFor([&] { return s->result().has_value() && s->result()->created == 26 && !s->busy(); }, 8000));
  s->renderNow();
  EXPECT_EQ(label(s.get(), "importResultLines"), "Imported: 26\nSkipped (already exist): 0\nErrors: 25");
  // Unlike the preview's list there is no "+5…" line: the full count already stands after
  // "Errors".
  EXPECT_EQ(label(s.get(), "importResultErrors").split('\n').size(), 20);

  s->setPasteOpen(true);
  // Pictures taken during the fade would show a half-transparent panel.
  ASSERT_TRUE(test::waitFor([&] { return !s->findChild<QWidget*>("importPastePanel")->graphicsEffect(); }));  // faded in
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        s->resize(size);
        settle();
        s->renderNow();
        settle();
        test::savePng(s.get(), QStringLiteral("import_result_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width()));
      }
    }
  }
  // The theme controller is shared by the whole process, so the light theme is put back for the
  // tests that follow.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

TEST_F(ImportScreenTest, SampleFilesReadBackWithoutErrors) {
  struct Case {
    ImportKind kind;
    int rows;
    QString extra;
  };
  for (const Case& c : std::vector<Case>{{ImportKind::customers, 3, "Father Name"},
                                         {ImportKind::guarantors, 2, "Reference"},
                                         {ImportKind::products, 3, "Company"}}) {
    const QString text = importTemplateText(c.kind);
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_FALSE(text.contains('\r'));
    const importing::RowGrid grid = importing::parseCsvRows(text);
    const ImportParse p = importParseOf(c.kind, grid);
    EXPECT_TRUE(p.errors.isEmpty());
    EXPECT_EQ(p.count(), c.rows);
    // The column hint shown to the user must be a prefix of the sample's header; the sample may go
    // on with extra columns.
    EXPECT_TRUE(grid[0].join(',').startsWith(importKindInfo(c.kind, stringsFor(AppLanguage::en)).columnsHint));
    // Guarantors are parsed into `customers` as well; only products have a list of their own. A
    // column the kind doesn't know ends up in extras as a pair that starts with the column's name.
    const auto extras = p.products ? p.products->first().extras : p.customers.first().extras;
    ASSERT_FALSE(extras.isEmpty());
    EXPECT_EQ(extras.first().first, c.extra);
  }
  // "Shop 4, Main Bazaar, Lahore" stays one cell.
  const ImportParse people = importParseOf(ImportKind::customers, importing::parseCsvRows(importTemplateText(ImportKind::customers)));
  EXPECT_EQ(people.customers.first().address, "Shop 4, Main Bazaar, Lahore");
  EXPECT_EQ(people.customers.first().phones, (QStringList{"03001234567", "03219876543"}));

  auto s = open(QString("products"));
  QByteArray shared;
  QString sharedName;
  s->shareFile = [&](QByteArray bytes, QString name, QString) -> QCoro::Task<> {
    shared = bytes;
    sharedName = name;
    co_return;
  };
  spawn(s->shareTemplate(), s.get());
  ASSERT_TRUE(test::waitFor([&] { return !shared.isEmpty(); }));
  EXPECT_EQ(sharedName, "qirvane-products-template.csv");
  EXPECT_EQ(QString::fromUtf8(shared), importTemplateText(ImportKind::products));
}

// A customers or guarantors file of one business, written by the export and read by this
// screen into another business, gives every person back with the same fields, also where
// the export guarded a cell against spreadsheet formulas.
TEST_F(ImportScreenTest, ExportedPeopleReadBackIntoTheSameFields) {
  struct Person {
    QString kind, name;
    QStringList phones;
    QString whatsapp, email, cnic, address, note;
  };
  // The values start with signs that a spreadsheet reads as a formula (= + - @), stand alone as
  // such a sign, or have a real apostrophe in front of one, which must survive the round trip.
  // Commas and quotes test the CSV quoting, and Chand has nothing but a name.
  const std::vector<Person> people{
      {"customer", "-Asad, Lahore", {"+92 300 1234567", "0321-7654321"}, "+923001234567", "@asad", "-35202", "=Shop 4, Anarkali", "=cash only"},
      {"customer", "'-Quoted", {"+92 301 0000001"}, "'+92", "", "", "'@home", "'=not a formula"},
      {"customer", "-", {}, "", "", "", "+", "="},
      {"customer", "Bilal", {"03001112223"}, "", "bilal@example.com", "", "Mall Road", "pays \"late\", mostly"},
      {"guarantor", "+Guarantor", {"+92 333 1112223"}, "+92 333 1112223", "", "", "-", "@ref"},
      {"guarantor", "Chand", {}, "", "", "", "", ""},
  };
  // An empty value is stored as missing. The query in `stored` turns NULL back into an empty
  // string, so both compare as equal.
  auto opt = [](const QString& v) { return v.isEmpty() ? std::nullopt : std::optional<QString>(v); };
  for (const Person& p : people) {
    PartyFields f;
    f.name = p.name;
    for (const QString& phone : p.phones) f.phones << PhoneInput{phone, std::nullopt};
    f.whatsapp = opt(p.whatsapp);
    f.email = opt(p.email);
    f.cnicNumber = opt(p.cnic);
    f.address = opt(p.address);
    f.ratingNote = opt(p.note);
    PartyRepo(*db).createParty("u1", "biz", p.kind, f);
  }
  db->transaction([&] { OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert("biz2", "u1", "Second shop")); });

  // One line per person: the stored fields, the phones as compared, the note as the
  // rating note or, after an import, the custom field named after its column.
  const auto stored = [&](const QString& business, const QString& kind) {
    // The id in column 0 only serves to fetch the phones and is left out of the result, since it
    // differs between the two businesses. Ordering by name lines the people up, so the same index
    // means the same person on both sides.
    return query::queryMapped<QStringList>(
        db->connection(),
        QStringLiteral("SELECT p.id, p.name, COALESCE(p.whatsapp, ''), COALESCE(p.email, ''), COALESCE(p.cnic_number, ''), "
                       "COALESCE(p.address, ''), COALESCE(p.rating_note, (SELECT v.value FROM custom_field_values v "
                       "JOIN custom_field_defs d ON d.id = v.def_id WHERE v.party_id = p.id AND d.label = 'rating_note'), '') "
                       "FROM parties p WHERE p.business_id = ? AND p.kind = ? ORDER BY p.name"),
        [&](const sqlite::Statement& st) {
          QStringList phones;
          for (const QString& ph : query::queryMapped<QString>(
                   db->connection(), QStringLiteral("SELECT phone FROM party_phones WHERE party_id = ? ORDER BY position"),
                   [](const sqlite::Statement& q) { return q.text(0); }, st.text(0)))
            phones << normPhone(ph);
          return QStringList{st.text(1), phones.join(';'), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6)};
        },
        business, kind);
  };
  for (const auto& [kind, query] : std::vector<std::pair<QString, QString>>{{"customer", "customers"}, {"guarantor", "guarantors"}}) {
    container->read(activeBusinessIdProvider).setBusiness("biz");
    const QString text = ExportService(*db).partiesCsv("biz", kind);
    // runImport takes no business and writes into the active one, so the switch comes before the
    // screen opens. Left on "biz", the rows would meet their own originals there.
    container->read(activeBusinessIdProvider).setBusiness("biz2");
    auto s = open(query, {1280, 800});
    pick(*s, file(query + ".csv", text.toUtf8()));
    ASSERT_TRUE(test::waitFor([&] { return s->preview() && !s->busy(); }));
    spawn(s->runImport(), s.get());
    ASSERT_TRUE(test::waitFor([&] { return s->result().has_value() && !s->busy(); }, 8000));
    EXPECT_TRUE(s->result()->errors.isEmpty()) << s->result()->errors.join('\n').toStdString();
    const QList<QStringList> before = stored("biz", kind), after = stored("biz2", kind);
    // Stops the test on a mismatch, since the loop below indexes `after` with positions from
    // `before`. It also catches a person who was skipped without an error.
    ASSERT_EQ(after.size(), before.size()) << kind.toStdString();
    for (int i = 0; i < before.size(); ++i)
      for (int field = 0; field < before[i].size(); ++field)
        EXPECT_EQ(after[i][field], before[i][field]) << kind.toStdString() << " " << before[i][0].toStdString() << " field " << field;
  }
}

}  // namespace
}  // namespace qirvane
