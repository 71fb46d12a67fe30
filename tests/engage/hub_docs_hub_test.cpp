// The documents hub: the tiles each right shows, the customise action, the daily
// collection's periods, the entry picker's live list, and how the hub looks.
#include "engage/hub_fixture.h"

#include <QFileInfo>

#include "core/pdf/pdf_present.h"
#include "features/more/docs_hub_logic.h"
#include "features/more/docs_hub_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// This test has no fixture to fix the time zone, so it sets its own before it builds a local date.
// Otherwise the midnights below would move with the machine's zone. The clock reading of 15:30 is
// passed in as now, so the expected days don't depend on when the test runs.
TEST(HubDocsRange, PeriodsCoverWholeLocalDays) {
  qputenv("TZ", "Asia/Karachi");
  tzset();
  const QDateTime now(QDate(2026, 3, 5), QTime(15, 30));
  const QDateTime day(QDate(2026, 3, 5), QTime(0, 0));
  const QDate mar1(2026, 3, 1), mar3(2026, 3, 3);
  // An empty start or end means that date wasn't picked. The to field is the midnight after the
  // last day, while the label names the last day itself: an end of 3 March gives to = 4 March
  // 00:00 and a label ending in 03/03/2026.
  struct Case {
    const char* preset;
    std::optional<QDate> start, end;
    QDateTime from, to;
    const char* label;
  };
  // Seven days include today, so on 5 March last7 runs from 27 February 00:00 to 6 March 00:00. A
  // preset the function doesn't know gives the same range. With custom, a missing start becomes 1
  // January 2020 and a missing end becomes today.
  const Case cases[] = {
      {"last7", {}, {}, day.addDays(-6), day.addDays(1), "Last 7 days"},
      {"anything", {}, {}, day.addDays(-6), day.addDays(1), "Last 7 days"},
      {"today", {}, {}, day, day.addDays(1), "Today"},
      {"yesterday", {}, {}, day.addDays(-1), day, "Yesterday"},
      {"custom", {}, mar3, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 4), QTime(0, 0)),
       "01/01/2020 – 03/03/2026"},
      {"custom", mar1, {}, QDateTime(mar1, QTime(0, 0)), day.addDays(1), "01/03/2026 – 05/03/2026"},
      // An end before the start: the start day alone, shown twice.
      {"custom", mar3, mar1, QDateTime(mar3, QTime(0, 0)), QDateTime(QDate(2026, 3, 4), QTime(0, 0)), "03/03/2026 – 03/03/2026"},
  };
  for (const Case& c : cases) {
    const CollectionRange r = collectionRange(QString::fromLatin1(c.preset), c.start, c.end, now, QStringLiteral("pdf"));
    EXPECT_EQ(r.from, c.from) << c.preset;
    EXPECT_EQ(r.to, c.to) << c.preset;
    // The labels hold an en dash, which Latin-1 lacks, so they are read as UTF-8, unlike the
    // presets.
    EXPECT_EQ(r.label, QString::fromUtf8(c.label)) << c.preset;
    EXPECT_EQ(r.format, "pdf");
  }
}

// The sheet's preset and dates move together. Picking one date is enough to switch to custom, and
// choosing a preset drops the dates. The boolean picks the side: true is the start, false the end.
TEST(HubDocsRange, ChipsClearThePickedDates) {
  DocsRangeSheet sheet;
  EXPECT_EQ(sheet.preset(), "last7");
  sheet.setDate(true, QDate(2026, 1, 2));
  EXPECT_EQ(sheet.preset(), "custom");
  EXPECT_EQ(sheet.tileText(true), "Starts: 02/01/2026");
  EXPECT_EQ(sheet.tileText(false), "Ends: —");
  sheet.setPreset(QStringLiteral("today"));
  EXPECT_FALSE(sheet.start().has_value());
  EXPECT_EQ(sheet.tileText(true), "Starts: —");
}

class HubDocsTest : public test::HubFixture {};

TEST_F(HubDocsTest, TilesFollowTheRights) {
  using F = DocsHubFlow;
  struct Case {
    QSet<QString> denied;
    QList<F> flows;
    QStringList sections;
  };
  // The order matters as well as the content: the six document tiles come first and the three
  // report tiles last. The cases below cut the list at index 6, so a new document tile must move
  // that cut.
  const QList<F> all{F::saleInvoice, F::entryReceipt, F::khataStatement, F::customerStatement, F::khataList,
                     F::historyPdf, F::customersReport, F::topDebtorsReport, F::dailyCollectionReport};
  // With view_reports alone denied, the three reports go together with their title. The last case
  // denies everything and expects no titles either, since a section without tiles isn't shown.
  const Case cases[] = {
      {{}, all, {"Documents", "Reports"}},
      {{"view_reports"}, all.mid(0, 6), {"Documents"}},
      {{"generate_invoice", "khata_statement", "customer_statement", "export_data", "view_logs"}, all.mid(6), {"Reports"}},
      {{"generate_invoice", "khata_statement", "customer_statement", "export_data", "view_logs", "view_reports"}, {}, {}},
  };
  for (const Case& c : cases) {
    // The rights go in before the new container, so no answer kept by the old one can reach the
    // hub. Each hub ends with its round, before the next call destroys the container it was built
    // on.
    denied = c.denied;
    freshContainer();
    DocumentsHubScreen hub(*container);
    hub.show();
    ASSERT_TRUE(test::waitFor([&] { hub.renderNow(); return hub.bodyShown(); }));
    EXPECT_EQ(hub.tileFlows(), c.flows);
    EXPECT_EQ(hub.sectionTitles(), c.sections);
  }
}

TEST_F(HubDocsTest, CustomiseActionAndBodyNeedTheirConditions) {
  {
    // The inner block ends this hub before freshContainer() below destroys the container it uses.
    DocumentsHubScreen hub(*container);
    hub.show();
    ASSERT_TRUE(test::waitFor([&] { hub.renderNow(); return hub.bodyShown(); }));
    EXPECT_TRUE(hub.customizeShown());
    // The image buttons follow the document kit's support.
    EXPECT_EQ(hub.tileRow(DocsHubFlow::khataStatement)->hasPngButtons(), pdf::docPngSupported());
    // The history row has no image buttons whether or not the kit can make images.
    EXPECT_FALSE(hub.tileRow(DocsHubFlow::historyPdf)->hasPngButtons());
  }
  // A customer gets the action even without the right; an employee needs it. The employee without
  // it is checked below through the screen, with edit_business denied.
  EXPECT_TRUE(docsHubCustomizeShown(appmode::kCustomer, false));
  EXPECT_TRUE(docsHubCustomizeShown(appmode::kEmployee, true));
  denied = {QStringLiteral("edit_business")};
  freshContainer();
  // The mode is set after freshContainer(), which puts it back to shopkeeper each time.
  container->read(appModeProvider).set(appmode::kEmployee);
  DocumentsHubScreen hub(*container);
  hub.show();
  ASSERT_TRUE(test::waitFor([&] { hub.renderNow(); return hub.bodyShown(); }));
  EXPECT_FALSE(hub.customizeShown());
  // Without the business row: the title alone.
  run("UPDATE businesses SET deleted_at = 1 WHERE id = 'biz'");
  // The hub stays open here: marking the row as deleted must empty it without a new screen.
  ASSERT_TRUE(test::waitFor([&] { hub.renderNow(); return !hub.bodyShown(); }));
  EXPECT_FALSE(hub.customizeShown());
}

TEST_F(HubDocsTest, EntryPickerFollowsTheKhataLive) {
  DocsEntrySheet sheet(*container, QStringLiteral("k1"), QStringLiteral("PKR"));
  sheet.show();
  ASSERT_TRUE(test::waitFor([&] { return sheet.emptyShown(); }));
  // The day goes into entry_date as a bare number; only its order counts, so 200 is later than
  // 100.
  const auto entry = [this](const char* id, qint64 paisa, qint64 day) {
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, client_created_at) "
        "VALUES (?, 'biz', 'k1', 'gave', ?, ?, 0, 0, 0)",
        QString::fromLatin1(id), paisa, day);
  };
  entry("e1", 1000, 100);
  entry("e2", 2000, 200);
  ASSERT_TRUE(test::waitFor([&] { return sheet.entries().size() == 2; }));
  EXPECT_EQ(sheet.entries().first().id(), "e2");  // the latest entry date first
  // The row stays in the table; setting deleted_at is enough to take it out of the open list.
  run("UPDATE entries SET deleted_at = 1 WHERE id = 'e2'");
  ASSERT_TRUE(test::waitFor([&] { return sheet.entries().size() == 1; }));
}

TEST_F(HubDocsTest, Looks) {
  eachLook([&](const QString& suffix, QSize size) {
    DocumentsHubScreen hub(*container);
    hub.resize(size);
    hub.show();
    ASSERT_TRUE(test::waitFor([&] { hub.renderNow(); return hub.bodyShown(); }));
    settle();
    // This proves that a picture was written, not what it shows; nothing is compared with a stored
    // image.
    EXPECT_GT(QFileInfo(test::savePng(&hub, "hub_documents" + suffix)).size(), 0);
  });
  DocsRangeSheet range;
  range.resize(390, 300);
  range.setDate(true, QDate(2026, 3, 1));
  range.show();
  EXPECT_GT(QFileInfo(test::savePng(&range, "hub_documents_range_sheet")).size(), 0);
}

}  // namespace
}  // namespace qirvane
