// The export sheet's options: three switches with what each does under its name,
// and grouping and the guarantors' khatas switching together.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "board_fixture.h"
#include "export_sheet_window.h"
#include "controls/controls_test_util.h"
#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"
#include "core/providers/shared_providers.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/db/query.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/account/app_mode.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/paper_zoom.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/khatas/khata_column_picker.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::BoardFixture;
using test::ExportSheetWindow;

// The sheet redraws by replacing its rows: the replaced ones go first.
QAbstractButton* option(QWidget& sheet, const char* name) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (auto* b : sheet.findChildren<QAbstractButton*>(QString::fromLatin1(name)))
    if (b->isVisible()) return b;
  return nullptr;
}

TEST(KhataExportOptions, SwitchesWriteTheBoardAndGroupingFollowsTheGuarantors) {
  BoardFixture f(3);
  KhatasScreen board(*f.container, {});
  board.resize(420, 800);
  board.show();
  BoardFixture::settle();
  KhataExportOptionsSheet sheet(&board);
  sheet.resize(420, 900);
  sheet.show();
  BoardFixture::settle();
  struct Step {
    const char* tap;
    bool group, guarantors, sortNo;  // what the board holds afterwards
  };
  const Step steps[] = {
      {"opt:guarantors", true, true, false},   // showing the guarantors groups by customer too
      {"opt:sortNo", true, true, true},
      {"opt:group", false, false, true},       // no grouping, no guarantors either
      {"opt:group", true, false, true},        // grouping again leaves the guarantors off
      {"opt:guarantors", true, true, true},
      {"opt:guarantors", true, false, true},   // hiding them keeps the grouping
      {"opt:sortNo", true, false, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.tap);
    QAbstractButton* b = option(sheet, st.tap);
    ASSERT_TRUE(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    BoardFixture::settle();
    const KbExportOptions& o = board.exportSetup().options;
    EXPECT_EQ(o.groupByCustomer, st.group);
    EXPECT_EQ(o.showGuarantorKhatas, st.guarantors);
    EXPECT_EQ(o.sortByKhataNo, st.sortNo);
    // The sheet shows what the board holds.
    ASSERT_TRUE(option(sheet, "opt:group") && option(sheet, "opt:guarantors") && option(sheet, "opt:sortNo"));
    EXPECT_EQ(option(sheet, "opt:group")->isChecked(), st.group);
    EXPECT_EQ(option(sheet, "opt:guarantors")->isChecked(), st.guarantors);
    EXPECT_EQ(option(sheet, "opt:sortNo")->isChecked(), st.sortNo);
  }
  // Each switch says what it does, in English whatever the language.
  const std::pair<const char*, const char*> subtitles[] = {{"opt:group", "One total row per customer"},
                                                           {"opt:guarantors", "Guarantee-linked customers print together"},
                                                           {"opt:sortNo", "Order rows by khata #"}};
  for (const auto& [name, sub] : subtitles) EXPECT_EQ(option(sheet, name)->accessibleDescription(), QString::fromUtf8(sub));
}

// A PDF of the list goes through the owner's approval of documents first: while it
// waits, nothing is made and the sheet stays.
TEST(KhataExportOptions, APdfOfTheListAsksForTheOwnersApproval) {
  BoardFixture f(3);
  QStringList asked;
  f.container->read(docGenGateSeamProvider).gate = [&asked](AppDb&, QString user, QString, QString kind,
                                                            QString summary, QString) -> QCoro::Task<DocGenGate> {
    asked << user + u'/' + kind + u'/' + summary;
    co_return DocGenGate::waiting;
  };
  setLastKnownUserId(QStringLiteral("owner-1"));
  KhatasScreen board(*f.container, {});
  board.resize(420, 800);
  board.show();
  BoardFixture::settle();
  KhataExportSheet sheet(&board);
  sheet.show();
  BoardFixture::settle();
  ASSERT_NE(board.exportSetup().format, QStringLiteral("excel"));
  bool done = false;
  auto run = [](KhataExportSheet* s, bool* finished) -> QCoro::Task<> {
    auto exporting = s->exportNow();
    co_await exporting;
    *finished = true;
  };
  auto task = run(&sheet, &done);
  EXPECT_TRUE(test::waitFor([&] { return !asked.isEmpty(); }, 5000));
  EXPECT_EQ(asked, QStringList{QStringLiteral("owner-1/export/Khatas export")});
  // The "Waiting for approval" notice: dismissed, the export ends without a document.
  EXPECT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    return done;
  }, 5000));
  EXPECT_TRUE(sheet.isVisible());
  forgetLastKnownUserId();
}

// The sheet takes the business's saved choices when it opens and stores them when it
// closes: saved own columns come back chosen, a closing without a change writes nothing,
// a change is written (and synced) once, and a member who may not edit the business keeps
// his choices to the board.
TEST(KhataExportOptions, TheChoicesLiveInTheBusinessSettings) {
  BoardFixture f(3);
  const char* saved = R"({"pdf_docs":{"khatas_export":{"export_columns":["customer","balance","custom:0","custom:1"],)"
                      R"("export_custom_cols":["Signature","Paid"],"export_group_by_customer":true,)"
                      R"("export_list_heading":"March","export_format":"excel"}}})";
  f.db->connection().run(QStringLiteral("UPDATE businesses SET settings_json = ?"), QString::fromLatin1(saved));
  const auto settings = [&f] {
    return query::scalar<QString>(f.db->connection(), QStringLiteral("SELECT settings_json FROM businesses WHERE id = 'biz'"));
  };
  const auto writes = [&f] {
    return query::scalar<qint64>(f.db->connection(),
                                 QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'businesses'"));
  };
  ExportSheetWindow shown(f, {420, 900});
  QWidget& window = shown.window;
  KhatasScreen* board = shown.board;
  const auto open = [&shown] { return shown.openedSheet(); };
  const auto close = [](KhataExportSheet* s) {
    NavStack::of(s)->pop();
    BoardFixture::settle();
  };
  const auto tap = [](QWidget* sheet, const QString& name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* w : sheet->findChildren<QWidget*>(name))
      if (w->isVisible()) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        BoardFixture::settle();
        return true;
      }
    return false;
  };
  const QString before = settings();

  KhataExportSheet* sheet = open();
  ASSERT_TRUE(sheet);
  const KbExportSetup& setup = board->exportSetup();
  EXPECT_EQ(setup.format, QStringLiteral("excel"));
  EXPECT_EQ(setup.options.cols, (QStringList{"customer", "balance", "custom:0", "custom:1"}));
  EXPECT_EQ(setup.options.customCols, (QList<KbCustomCol>{{"Signature", "custom:0"}, {"Paid", "custom:1"}}));
  EXPECT_TRUE(setup.options.groupByCustomer);
  EXPECT_EQ(setup.listTitle, QStringLiteral("March"));
  close(sheet);
  EXPECT_EQ(settings(), before);
  EXPECT_EQ(writes(), 0);

  // A change of format and of the options is stored when the sheet closes.
  sheet = open();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(tap(sheet, QStringLiteral("format:pdf")));
  ASSERT_TRUE(tap(sheet, QStringLiteral("exportOptions")));
  ASSERT_TRUE(tap(&window, QStringLiteral("opt:sortNo")));
  ASSERT_TRUE(tap(&window, QStringLiteral("optionsDone")));
  close(sheet);
  pdf::PdfDocConfig doc = pdf::pdfDocConfig(settings(), QStringLiteral("khatas_export"));
  EXPECT_EQ(doc.exportFormat, QStringLiteral("pdf"));
  EXPECT_TRUE(doc.exportSortByKhataNo);
  EXPECT_TRUE(doc.exportGroupByCustomer);
  EXPECT_EQ(doc.exportCustomCols, (QStringList{"Signature", "Paid"}));
  EXPECT_EQ(doc.exportColumns, (QStringList{"customer", "balance", "custom:0", "custom:1"}));
  EXPECT_EQ(doc.exportListHeading, QStringLiteral("March"));
  EXPECT_EQ(writes(), 1);

  // Staff without the business right change the board's choices only.
  f.container->read(appModeProvider).set(appmode::kEmployee);
  BoardFixture::settle();
  const QString owners = settings();
  sheet = open();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(tap(sheet, QStringLiteral("format:excel")));
  close(sheet);
  EXPECT_EQ(board->exportSetup().format, QStringLiteral("excel"));
  EXPECT_EQ(settings(), owners);
  EXPECT_EQ(writes(), 1);
}

// What the sheet says before anything is made: how many khatas in which form, that an
// empty board has nothing to export (and Export says so instead of building), that a
// PDF of more than 14 columns will not fit (with the way to a workbook), and the way to
// the list's branding for those who may change the business.
TEST(KhataExportOptions, TheSheetSaysWhatStandsInTheWayOfAnExport) {
  struct Case {
    const char* name;
    int khatas;
    int columns;  // chosen columns; 0 keeps the board's
    bool owner;
    const char* countLine;
    bool noMatch, tooMany, branding;
  };
  const Case cases[] = {
      {"an empty board", 0, 0, true, "0 khatas \u00B7 PDF", true, false, true},
      {"a board of three, one settled", 3, 0, true, "2 khatas \u00B7 PDF", false, false, true},
      {"fifteen columns", 3, 15, true, "2 khatas \u00B7 PDF", false, true, true},
      // Staff of no khata see none of the owner's.
      {"fourteen columns for staff", 3, 14, false, "0 khatas \u00B7 PDF", true, false, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f(c.khatas, QStringLiteral("export_way_%1").arg(round++));
    if (!c.owner) f.container->read(appModeProvider).set(appmode::kEmployee);
    ExportSheetWindow w(f);
    KhatasScreen* board = w.board;
    if (c.columns > 0) {
      KbExportSetup setup = board->exportSetup();
      KbColumnInputs in;
      in.now = Clock::current().now();
      setup.options.cols.clear();
      for (const KbExportColumn& col : kbColumns(currentStrings(), in, {}))
        if (setup.options.cols.size() < c.columns) setup.options.cols << col.key;
      setup.loadedBiz = QStringLiteral("biz");
      board->setExportSetup(setup);
    }
    w.openSheet();
    auto* sheet = qobject_cast<KhataExportSheet*>(w.visible("khataExportSheet"));
    ASSERT_TRUE(sheet);
    const auto shown = [sheet](const char* name) -> QWidget* {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      for (auto* w : sheet->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (w->isVisibleTo(sheet)) return w;
      return nullptr;
    };
    auto* count = qobject_cast<QLabel*>(shown("exportCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QString::fromUtf8(c.countLine));
    EXPECT_EQ(shown("exportNoMatch") != nullptr, c.noMatch);
    EXPECT_EQ(shown("exportTooMany") != nullptr, c.tooMany);
    EXPECT_EQ(shown("exportBranding") != nullptr, c.branding);
    EXPECT_TRUE(shown("exportFilters"));
    // The printed list's heading is asked in the options sheet.
    const auto headingAsked = [&w] {
      EXPECT_TRUE(w.tap("exportOptions"));
      const bool asked = w.visible("exportTitle") != nullptr;
      EXPECT_TRUE(w.tap("optionsDone"));
      return asked;
    };
    EXPECT_TRUE(headingAsked());
    if (c.noMatch) {
      // Export stops at the empty board: no file, the sheet stays.
      bool done = false;
      auto run = [](KhataExportSheet* s, bool* finished) -> QCoro::Task<> {
        auto exporting = s->exportNow();
        co_await exporting;
        *finished = true;
      };
      auto task = run(sheet, &done);
      EXPECT_TRUE(test::waitFor([&] { return done; }, 5000));
      auto* host = SnackBarHost::of(sheet);
      ASSERT_TRUE(host && host->current());
      EXPECT_EQ(host->current()->message(), QStringLiteral("No khatas match these filters \u2014 clear or change them to export."));
      EXPECT_TRUE(sheet->isVisible());
    }
    if (c.tooMany) {
      QWidget* toExcel = shown("exportSwitchExcel");
      ASSERT_TRUE(toExcel);
      QTest::mouseClick(toExcel, Qt::LeftButton, {}, toExcel->rect().center());
      BoardFixture::settle();
      EXPECT_EQ(board->exportSetup().format, QStringLiteral("excel"));
      EXPECT_FALSE(shown("exportTooMany"));
      EXPECT_FALSE(headingAsked()) << "a workbook has no printed heading";
      count = qobject_cast<QLabel*>(shown("exportCount"));
      ASSERT_TRUE(count);
      EXPECT_TRUE(count->text().endsWith(QStringLiteral("EXCEL")));
    }
    w.closeSheet();
  }
}

// "Choose columns": the count of the chosen, a search over the headings that keeps each
// group's matches, all or none at once, own empty columns made and deleted, and the PDF
// warning; the export sheet's card follows what was chosen.
TEST(KhataExportOptions, TheColumnPickerChoosesByGroupAndMakesOwnColumns) {
  BoardFixture f(3, QStringLiteral("export_picker"));
  ExportSheetWindow w(f);
  KhatasScreen* board = w.board;
  const auto visible = [&w](const QString& name) { return w.visible(name); };
  const auto tap = [&w](const QString& name) { return w.tap(name); };
  w.openSheet();
  const auto countLine = [&] {
    auto* c = qobject_cast<QLabel*>(visible("pickerCount"));
    return c ? c->text() : QString();
  };
  ASSERT_TRUE(tap("exportColumns"));
  auto* picker = qobject_cast<KhataColumnPicker*>(visible("khataColumnPicker"));
  ASSERT_TRUE(picker);
  const qsizetype chosen = board->exportSetup().options.cols.size();
  EXPECT_EQ(countLine(), QString::number(chosen) + " of 25 chosen");

  auto* search = qobject_cast<QLineEdit*>(visible("pickerSearch"));
  ASSERT_TRUE(search);
  search->setText("phone");
  BoardFixture::settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList shown;
  for (auto* w : picker->findChildren<QWidget*>())
    if (w->objectName().startsWith("pick:") && w->isVisible()) shown << w->objectName();
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"pick:guarantorPhone", "pick:phone", "pick:phone2", "pick:phone3"}));
  EXPECT_TRUE(visible("pickGroup:Khata") && visible("pickGroup:Contact"));
  EXPECT_FALSE(visible("pickGroup:Money") || visible("pickGroup:Dates") || visible("pickGroup:Staff"));
  search->clear();
  BoardFixture::settle();

  ASSERT_TRUE(tap("pickerAll"));
  EXPECT_EQ(countLine(), "25 of 25 chosen");
  EXPECT_TRUE(visible("pickerTooMany"));
  picker->addOwnColumn("   ");
  picker->addOwnColumn("  Paid  ");
  BoardFixture::settle();
  EXPECT_EQ(board->exportSetup().options.customCols, (QList<KbCustomCol>{{"Paid", "custom:1"}}));
  EXPECT_TRUE(board->exportSetup().options.cols.contains("custom:1"));
  EXPECT_EQ(countLine(), "26 of 26 chosen");
  picker->resize(420, 1000);
  test::savePng(picker, QStringLiteral("khatas_export_column_picker"));
  ASSERT_TRUE(tap("pickDel:custom:1"));
  EXPECT_TRUE(board->exportSetup().options.customCols.isEmpty());
  // The heading prompt hints "e.g. Received" and keeps "Cancel" in English in every language.
  {
    test::MemoryLanguage language(AppLanguage::ur);
    ASSERT_TRUE(tap("pickerAdd"));
    ASSERT_TRUE(test::waitFor([&] { return visible("nameField") != nullptr; }, 3000));
    auto* field = qobject_cast<QLineEdit*>(visible("nameField"));
    auto* cancel = qobject_cast<QPushButton*>(visible("nameCancel"));
    ASSERT_TRUE(field && cancel);
    EXPECT_EQ(field->placeholderText(), "e.g. Received");
    EXPECT_EQ(cancel->text(), "Cancel");
    QTest::keyClicks(field, "cash in hand");
    EXPECT_EQ(field->text(), "Cash In Hand") << "each word starts with a capital";
    cancel->click();
    BoardFixture::settle();
    EXPECT_TRUE(board->exportSetup().options.customCols.isEmpty()) << "a cancelled heading adds nothing";
  }
  EXPECT_FALSE(board->exportSetup().options.cols.contains("custom:1"));
  ASSERT_TRUE(tap("pickerClear"));
  EXPECT_EQ(countLine(), "0 of 25 chosen");
  EXPECT_FALSE(visible("pickerTooMany"));
  // A tapped column goes to the end of the chosen ones.
  ASSERT_TRUE(tap("pick:balance"));
  ASSERT_TRUE(tap("pick:customer"));
  EXPECT_EQ(board->exportSetup().options.cols, (QStringList{"balance", "customer"}));
  ASSERT_TRUE(tap("pickerDone"));
  EXPECT_FALSE(visible("khataColumnPicker"));
  QWidget* card = visible("exportColumns");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->accessibleDescription(), "2 of 25 chosen");
  w.closeSheet();
}

// "Templates": at 20 saved setups no more can be saved until one is deleted; a setup is
// updated with the current choices, and a tap applies one and gives the export sheet
// its format.
TEST(KhataExportOptions, TemplatesAreAppliedUpdatedAndDeleted) {
  BoardFixture f(3, QStringLiteral("export_templates"));
  f.db->setCursor(QStringLiteral("user_settings"), QDateTime::currentDateTime());
  ExportSheetWindow w(f);
  KhatasScreen* board = w.board;
  const auto visible = [&w](const QString& name) { return w.visible(name); };
  const auto tap = [&w](const QString& name) { return w.tap(name); };
  QList<KbExportTemplate> twenty;
  for (int i = 0; i < kMaxSavedSetups; ++i) {
    KbExportTemplate t;
    t.id = QStringLiteral("t%1").arg(i);
    t.name = QStringLiteral("Setup %1").arg(i);
    t.cols = QStringList{"customer", "balance"};
    t.format = i == 1 ? QStringLiteral("excel") : QStringLiteral("pdf");
    twenty << t;
  }
  saveKbTemplates(*board->prefs(), twenty);
  w.openSheet();
  const auto menuAction = [&](const QString& id, const char* action) -> QAction* {
    QWidget* more = visible("templateMenu:" + id);
    auto* button = qobject_cast<QToolButton*>(more);
    return button && button->menu() ? button->menu()->findChild<QAction*>(QString::fromLatin1(action)) : nullptr;
  };
  ASSERT_TRUE(tap("exportTemplates"));
  ASSERT_TRUE(visible("khataTemplatesSheet"));
  ASSERT_TRUE(visible("templateSave"));
  EXPECT_FALSE(visible("templateSave")->isEnabled());
  EXPECT_TRUE(visible("templatesLimit"));
  QAction* drop = menuAction("t0", "templateDelete");
  ASSERT_TRUE(drop);
  drop->trigger();
  BoardFixture::settle();
  EXPECT_EQ(loadKbTemplates(*board->prefs()).size(), kMaxSavedSetups - 1);
  EXPECT_FALSE(visible("template:t0"));
  EXPECT_TRUE(visible("templateSave")->isEnabled());
  EXPECT_FALSE(visible("templatesLimit"));
  // The name prompt hints at a name and starts each typed word with a capital; a cancel saves nothing.
  ASSERT_TRUE(tap("templateSave"));
  ASSERT_TRUE(test::waitFor([&] { return visible("nameField") != nullptr; }, 3000));
  {
    auto* field = qobject_cast<QLineEdit*>(visible("nameField"));
    auto* cancel = qobject_cast<QPushButton*>(visible("nameCancel"));
    ASSERT_TRUE(field && cancel);
    EXPECT_EQ(field->placeholderText(), "e.g. Monthly late list");
    QTest::keyClicks(field, "late payers");
    EXPECT_EQ(field->text(), "Late Payers");
    cancel->click();
    BoardFixture::settle();
  }
  EXPECT_EQ(loadKbTemplates(*board->prefs()).size(), kMaxSavedSetups - 1);

  // Updated with the board's choices now: three columns in a workbook.
  KbExportSetup setup = board->exportSetup();
  setup.options.cols = QStringList{"sr", "customer", "phone"};
  setup.format = QStringLiteral("excel");
  board->setExportSetup(setup);
  QAction* update = menuAction("t2", "templateUpdate");
  ASSERT_TRUE(update);
  update->trigger();
  BoardFixture::settle();
  const QList<KbExportTemplate> stored = loadKbTemplates(*board->prefs());
  const auto t2 = std::find_if(stored.begin(), stored.end(), [](const KbExportTemplate& t) { return t.id == "t2"; });
  ASSERT_NE(t2, stored.end());
  EXPECT_EQ(t2->name, "Setup 2");
  EXPECT_EQ(t2->cols, (QStringList{"sr", "customer", "phone"}));
  EXPECT_EQ(t2->format, "excel");
  EXPECT_EQ(visible("template:t2")->accessibleDescription(), QString::fromUtf8("3 columns \u00B7 Excel"));

  // A delete the store refuses says so, and the setup stays, stored and listed.
  auto& c = f.db->connection();
  const QStringList refusals{QStringLiteral("app_settings"), QStringLiteral("user_settings")};
  for (const QString& table : refusals)
    for (const char* when : {"INSERT", "UPDATE"})
      c.run(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                .arg(table, QString::fromLatin1(when)));
  QAction* refused = menuAction("t3", "templateDelete");
  ASSERT_TRUE(refused);
  refused->trigger();
  BoardFixture::settle();
  auto* host = SnackBarHost::of(visible("khataTemplatesSheet"));
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(loadKbTemplates(*board->prefs()).size(), kMaxSavedSetups - 1);
  EXPECT_TRUE(visible("template:t3"));
  for (const QString& table : refusals)
    for (const char* when : {"INSERT", "UPDATE"})
      c.run(QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(table, QString::fromLatin1(when)));

  // A tap on a PDF setup applies it and the sheet closes.
  ASSERT_TRUE(tap("template:t3"));
  EXPECT_FALSE(visible("khataTemplatesSheet"));
  EXPECT_EQ(board->exportSetup().options.cols, (QStringList{"customer", "balance"}));
  EXPECT_EQ(board->exportSetup().format, "pdf");
  auto* count = qobject_cast<QLabel*>(visible("exportCount"));
  ASSERT_TRUE(count);
  EXPECT_TRUE(count->text().endsWith("PDF"));
  w.closeSheet();
}

// "Options" opens its own sheet; the card under it says how the rows will come, and the
// heading typed there is the list's.
TEST(KhataExportOptions, TheOptionsCardSaysHowTheRowsAreOrdered) {
  BoardFixture f(3, QStringLiteral("export_order_card"));
  ExportSheetWindow w(f);
  w.openSheet();
  struct Step {
    const char* tap;  // in the options sheet
    const char* line;
  };
  const Step steps[] = {
      {nullptr, "Default order"},
      {"opt:group", "Grouped by customer"},
      {"opt:sortNo", "Grouped by customer \u00B7 khata number order"},
      {"opt:group", "Sorted by khata number"},
      {"opt:guarantors", "Grouped by customer \u00B7 khata number order"},
      {"opt:sortNo", "Grouped by customer"},
      {"opt:group", "Default order"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.line);
    if (st.tap) {
      ASSERT_TRUE(w.tap("exportOptions"));
      ASSERT_TRUE(w.visible("khataExportOptions"));
      ASSERT_TRUE(w.tap(QString::fromLatin1(st.tap)));
      ASSERT_TRUE(w.tap("optionsDone"));
      EXPECT_FALSE(w.visible("khataExportOptions"));
    }
    QWidget* card = w.visible("exportOptions");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->accessibleDescription(), QString::fromUtf8(st.line));
  }
  ASSERT_TRUE(w.tap("exportOptions"));
  auto* heading = qobject_cast<QLineEdit*>(w.visible("exportTitle"));
  ASSERT_TRUE(heading);
  // The help under the heading field stops at two lines with an ellipsis.
  auto* help = qobject_cast<AutoText*>(w.visible("exportTitleHelp"));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->content().maxLines, 2);
  EXPECT_EQ(help->content().overflow, TextOverflow::ellipsis);
  QTest::keyClicks(heading, QStringLiteral("March list"));
  ASSERT_TRUE(w.tap("optionsDone"));
  EXPECT_EQ(w.board->exportSetup().listTitle, QStringLiteral("March list"));
  w.closeSheet();
}

// "Preview": page 1 of the PDF full screen, or the workbook's first rows (at most 20) as
// a table under their headings; an empty board says so before anything is made.
TEST(KhataExportOptions, PreviewShowsWhatTheExportHolds) {
  struct Case {
    const char* name;
    int khatas;
    const char* format;
  };
  const Case cases[] = {
      {"a PDF", 3, "pdf"},
      {"a workbook of a few rows", 3, "excel"},
      {"a workbook of more rows than shown", 40, "excel"},
      {"an empty board", 0, "pdf"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f(c.khatas, QStringLiteral("export_preview_%1").arg(round++));
    ExportSheetWindow w(f);
    KbExportSetup setup = w.board->exportSetup();
    setup.format = QString::fromLatin1(c.format);
    setup.loadedBiz = QStringLiteral("biz");
    w.board->setExportSetup(setup);
    w.openSheet();
    // Whether the progress dialog showed, however short its run.
    struct ProgressSeen : QObject {
      bool seen = false;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<LoginProgressDialog*>(o)) seen = true;
        return false;
      }
    } seenProgress;
    qApp->installEventFilter(&seenProgress);
    const bool& progress = seenProgress.seen;
    const auto find = []() -> QWidget* {
      for (QWidget* x : QApplication::allWidgets()) {
        if (!x->isVisible()) continue;
        if (qobject_cast<PaperZoom*>(x) || x->objectName() == u"khataExportPreview") return x;
      }
      return nullptr;
    };
    ASSERT_TRUE(w.tap("exportPreview"));
    if (c.khatas == 0) {
      auto* host = SnackBarHost::of(w.visible("khataExportSheet"));
      ASSERT_TRUE(host && host->current());
      EXPECT_EQ(host->current()->message(), QStringLiteral("No khatas match these filters \u2014 clear or change them to export."));
      EXPECT_FALSE(find());
      EXPECT_FALSE(progress);
      w.closeSheet();
      continue;
    }
    QWidget* shown = nullptr;
    EXPECT_TRUE(test::waitFor([&] { return (shown = find()) != nullptr; }, 10000));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(progress);
    if (auto* zoom = qobject_cast<PaperZoom*>(shown)) {
      EXPECT_EQ(c.format, std::string("pdf"));
      EXPECT_FALSE(zoom->image().isNull());
      zoom->close();
    } else {
      EXPECT_EQ(c.format, std::string("excel"));
      const auto build = w.board->buildExport();
      ASSERT_TRUE(build);
      const int n = int(std::min<qsizetype>(build->pdfRows.size(), 20));
      if (c.khatas == 40) { EXPECT_EQ(n, 20); }
      auto* table = shown->findChild<QTableWidget*>(QStringLiteral("previewTable"));
      ASSERT_TRUE(table);
      EXPECT_EQ(table->rowCount(), n + 1);
      ASSERT_EQ(table->columnCount(), build->cols.size());
      for (int col = 0; col < table->columnCount(); ++col) {
        EXPECT_EQ(table->item(0, col)->text(), build->cols[col].heading);
        EXPECT_EQ(table->item(n, col)->text(), build->pdfRows[n - 1].value(col));
        EXPECT_LE(table->columnWidth(col), 150);
      }
      auto* line = shown->findChild<QLabel*>(QStringLiteral("previewRowsLine"));
      ASSERT_TRUE(line);
      EXPECT_EQ(line->text(), QStringLiteral("First %1 rows").arg(n));
      if (c.khatas == 3) test::savePng(shown, QStringLiteral("khatas_export_preview_table"));
      auto* close = shown->findChild<QWidget*>(QStringLiteral("previewClose"));
      ASSERT_TRUE(close);
      QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    }
    BoardFixture::settle();
    EXPECT_TRUE(test::waitFor([&] { return find() == nullptr; }, 5000));
    w.closeSheet();
  }
}

// The Columns card counts the chosen in the language chosen while the sheet stands.
TEST(KhataExportOptions, TheColumnsCardCountsInTheLanguageOfTheMoment) {
  BoardFixture f(3);
  auto& language = f.container->read(languageProvider);
  setCurrentLanguage(&language);
  language.setValue(AppLanguage::en);
  KhatasScreen board(*f.container, {});
  board.resize(700, 800);
  board.show();
  BoardFixture::settle();
  KhataExportSheet sheet(&board);
  sheet.resize(700, 1100);
  sheet.show();
  BoardFixture::settle();
  const auto count = [&] {
    QAbstractButton* card = option(sheet, "exportColumns");
    return card ? card->accessibleDescription() : QString();
  };
  EXPECT_EQ(count(), QStringLiteral("7 of 25 chosen"));
  for (auto [to, shown] : {std::pair{AppLanguage::ur, "25 mein se 7 chune"}, std::pair{AppLanguage::hi, "25 me se 7 chune"},
                           std::pair{AppLanguage::en, "7 of 25 chosen"}}) {
    language.setValue(to);
    QEvent change(QEvent::LanguageChange);  // as the window's root passes a change on
    QCoreApplication::sendEvent(qApp, &change);
    BoardFixture::settle();
    EXPECT_EQ(count(), QString::fromLatin1(shown)) << appLanguageName(to).toStdString();
  }
  setCurrentLanguage(nullptr);
}

TEST(KhataExportOptions, Pictures) {
  BoardFixture f(3);
  setCurrentLanguage(&f.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      f.container->read(languageProvider).setValue(lang);
      for (const int width : {700, 360}) {
        KhatasScreen board(*f.container, {});
        board.resize(width, 800);
        board.show();
        BoardFixture::settle();
        const QString look = QStringLiteral("%1_%2_%3").arg(dark ? u"dark" : u"light").arg(appLanguageName(lang)).arg(width);
        {
          KhataExportOptionsSheet options(&board);
          options.resize(width, 560);
          options.show();
          BoardFixture::settle();
          QAbstractButton* g = option(options, "opt:guarantors");
          ASSERT_TRUE(g);
          QTest::mouseClick(g, Qt::LeftButton, {}, g->rect().center());
          BoardFixture::settle();
          test::savePng(&options, QStringLiteral("khatas_export_options_sheet_") + look);
        }
        KhataExportSheet sheet(&board);
        sheet.resize(width, 1100);
        sheet.show();
        BoardFixture::settle();
        test::savePng(&sheet, QStringLiteral("khatas_export_options_") + look);
        // The card of the filters that decide the rows stands out from the others.
        auto face = [&](const char* name) {
          QAbstractButton* card = option(sheet, name);
          if (!card) return QColor();
          const QImage img = card->grab().toImage();
          return img.pixelColor(int(6 * img.devicePixelRatio()), img.height() / 2);
        };
        const QColor plain = face("exportColumns");
        const QColor tinted = face("exportFilters");
        ASSERT_TRUE(plain.isValid() && tinted.isValid()) << look.toStdString();
        EXPECT_NE(tinted, plain) << look.toStdString();
      }
    }
  }
  f.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
}

}  // namespace
}  // namespace qirvane
