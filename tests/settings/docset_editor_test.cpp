// The document settings editor without widgets: every change saved into the business
// settings at once (merged with whatever the row holds), the 400 ms preview pause and
// its generations, switching document types and the text editors' commit rules.
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <memory>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "docset_fixture.h"
#include "features/common/kit/snack_bar.h"
#include "features/settings/doc_settings_editor.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using pdf::PdfDocConfig;
using pdf::PreviewMiss;
using pdf::PreviewResult;

// A renderer whose runs finish when the test says so.
struct ManualRenders {
  struct Run {
    QString type;
    PdfDocConfig config;
    std::optional<PreviewResult> result;
  };
  std::vector<std::shared_ptr<Run>> runs;

  static QCoro::Task<PreviewResult> wait(std::shared_ptr<Run> run) {
    while (!run->result) {
      auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
      co_await pause;
    }
    co_return *run->result;
  }
  DocPreviewRenderer renderer() {
    return [this](QString type, PdfDocConfig config, double, bool) {
      auto run = std::make_shared<Run>(Run{type, config, std::nullopt});
      runs.push_back(run);
      return wait(run);
    };
  }
  void finish(size_t i, QByteArray png, PreviewMiss miss = PreviewMiss::none) { runs[i]->result = PreviewResult{png, miss}; }
};

class DocEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { shop.activate(); }
  // Runs the test left waiting end now, so no preview is still pending after it.
  void TearDown() override {
    for (auto& run : renders.runs)
      if (!run->result) run->result = PreviewResult{QByteArray(), PreviewMiss::none};
    QTest::qWait(20);
  }
  std::unique_ptr<DocSettingsEditor> open(const char* type) {
    auto e = std::make_unique<DocSettingsEditor>(*shop.container, QString::fromLatin1(type));
    e->setRenderer(renders.renderer());
    return e;
  }
  test::DocsetShop shop;
  ManualRenders renders;
};

TEST_F(DocEditorTest, EachToggleStoresAtOnceAndABurstRendersOnceAfterThePause) {
  ScopedVirtualTime time;
  auto e = open("statement_khata");
  EXPECT_EQ(e->config(), PdfDocConfig::defaultsFor("statement_khata")) << "nothing stored yet for this type";
  const std::vector<bool PdfDocConfig::*> fields{&PdfDocConfig::colNote, &PdfDocConfig::colGave, &PdfDocConfig::detailPhone,
                                                 &PdfDocConfig::sumShowPaid, &PdfDocConfig::showStamp};
  const std::vector<const char*> keys{"col_note", "col_gave", "detail_phone", "sum_show_paid", "show_stamp"};
  for (size_t i = 0; i < fields.size(); ++i) {
    PdfDocConfig next = e->config();
    next.*fields[i] = false;
    e->update(next);
    time.advance(50);
    const auto stored = shop.doc("statement_khata");
    for (size_t j = 0; j <= i; ++j) EXPECT_EQ(stored[keys[j]], false) << "write " << i << " holds change " << j;
  }
  EXPECT_TRUE(renders.runs.empty());
  time.advance(349);
  EXPECT_TRUE(renders.runs.empty()) << "399 ms after the last change";
  time.advance(1);
  ASSERT_EQ(renders.runs.size(), 1u);
  EXPECT_FALSE(renders.runs[0]->config.showStamp);
  // Other keys and other types stay as they were.
  const auto j = shop.settingsMap().json();
  EXPECT_EQ(j["theme"], "x");
  EXPECT_EQ(j["stamp"]["color"], "blue");
  EXPECT_EQ(j["pdf_docs"]["sale_invoice"]["paper_size"], "a5");
  EXPECT_GE(query::scalar<qint64>(shop.db->connection(), "SELECT COUNT(*) FROM outbox WHERE table_name = 'businesses'"), 1);
}

TEST_F(DocEditorTest, ASaveKeepsWhatAnotherWriterStoredMeanwhile) {
  auto e = open("roznamcha");
  // The stamp maker (or another type's page) writes after this page loaded.
  shop.setSettings(QStringLiteral("{\"stamp\":{\"design\":\"circle\",\"color\":\"red\",\"business_name\":\"New\"},"
                                  "\"pdf_docs\":{\"buy_list\":{\"buy_show_cost\":true}}}"));
  e->update(e->config().copyWith([](PdfDocConfig& c) { c.rozShowTime = false; }));
  const auto j = shop.settingsMap().json();
  EXPECT_EQ(j["stamp"]["business_name"], "New");
  EXPECT_EQ(j["pdf_docs"]["buy_list"]["buy_show_cost"], true);
  EXPECT_EQ(j["pdf_docs"]["roznamcha"]["roz_show_time"], false);
  // A settings text that is not an object starts from an empty map.
  shop.setSettings(QStringLiteral("not json"));
  e->update(e->config().copyWith([](PdfDocConfig& c) { c.rozShowNote = false; }));
  EXPECT_EQ(shop.settingsMap().json()["pdf_docs"]["roznamcha"]["roz_show_note"], false);
}

// The file refuses the write: the page shows the error, the change stays on the form,
// and once the file takes writes again the next change stores everything shown.
TEST_F(DocEditorTest, ARefusedSaveShowsTheErrorAndKeepsTheChange) {
  QWidget page;
  page.resize(600, 500);
  auto* e = new DocSettingsEditor(*shop.container, QStringLiteral("roznamcha"), &page);
  e->setRenderer(renders.renderer());
  const QString before = shop.settings();
  shop.db->connection().run(
      QStringLiteral("CREATE TRIGGER refuse_biz BEFORE UPDATE ON businesses BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  EXPECT_NO_THROW(e->update(e->config().copyWith([](PdfDocConfig& c) { c.rozShowTime = false; })));
  auto* host = SnackBarHost::of(&page);
  ASSERT_TRUE(host && host->current());
  EXPECT_TRUE(host->current()->message().startsWith(QStringLiteral("Something went wrong"))) << host->current()->message().toStdString();
  EXPECT_FALSE(e->config().rozShowTime);
  EXPECT_EQ(shop.settings(), before);
  shop.db->connection().run(QStringLiteral("DROP TRIGGER refuse_biz"));
  e->update(e->config().copyWith([](PdfDocConfig& c) { c.rozShowNote = false; }));
  EXPECT_EQ(shop.doc("roznamcha")["roz_show_time"], false);
  EXPECT_EQ(shop.doc("roznamcha")["roz_show_note"], false);
}

TEST_F(DocEditorTest, OnlyTheNewestPreviewRunChangesThePicture) {
  auto e = open("statement_khata");
  e->refreshPreview();
  e->refreshPreview();
  ASSERT_TRUE(test::waitFor([&] { return renders.runs.size() == 2; }, 2000));
  EXPECT_TRUE(e->previewBusy());
  renders.finish(1, "new");
  ASSERT_TRUE(test::waitFor([&] { return !e->previewBusy(); }, 2000));
  EXPECT_EQ(e->previewPng(), "new");
  // The older run ends last: dropped.
  renders.finish(0, "old");
  e->refreshPreview();
  ASSERT_TRUE(test::waitFor([&] { return renders.runs.size() == 3; }, 2000));
  renders.finish(2, QByteArray(), PreviewMiss::none);  // a run without a picture keeps the old one
  ASSERT_TRUE(test::waitFor([&] { return !e->previewBusy(); }, 2000));
  test::settle();
  EXPECT_EQ(e->previewPng(), "new");
  EXPECT_EQ(e->previewGeneration(), 3);

  // Still waiting on a slow run, a newer one starts; the slow one ends first and
  // neither replaces the picture nor clears the busy flag.
  e->refreshPreview();
  e->refreshPreview();
  ASSERT_TRUE(test::waitFor([&] { return renders.runs.size() == 5; }, 2000));
  renders.finish(3, "slow");
  QTest::qWait(20);
  EXPECT_TRUE(e->previewBusy());
  EXPECT_EQ(e->previewPng(), "new");
  renders.finish(4, QByteArray(), PreviewMiss::noData);
  ASSERT_TRUE(test::waitFor([&] { return !e->previewBusy(); }, 2000));
  EXPECT_EQ(e->previewMiss(), PreviewMiss::noData);
}

TEST_F(DocEditorTest, SwitchingTypesCommitsTheNoteWhereItWasTyped) {
  auto e = open("statement_khata");
  e->noteDraft = QStringLiteral("Shukriya");
  e->selectDoc("sale_invoice");
  EXPECT_EQ(shop.doc("statement_khata")["footer_note"], "Shukriya");
  EXPECT_EQ(e->docType(), "sale_invoice");
  EXPECT_EQ(e->config().paperSize, "a5") << "the type's own stored settings";
  EXPECT_EQ(e->noteDraft, "");
  const int generation = e->previewGeneration();
  e->selectDoc("sale_invoice");
  EXPECT_EQ(e->previewGeneration(), generation) << "the open type again changes nothing";
}

TEST_F(DocEditorTest, TextEditorsCommitRules) {
  auto e = open("sale_invoice");
  const QString before = shop.settings();
  e->saveNote();
  e->saveTerms();
  e->saveExtra();
  EXPECT_EQ(shop.settings(), before) << "nothing changed, nothing stored";
  e->noteDraft = QStringLiteral("Thanks ");
  e->saveNote();
  EXPECT_EQ(shop.doc("sale_invoice")["footer_note"], "Thanks ") << "stored exactly as typed";

  e->titleDraft = QStringLiteral("  Bank ");
  ASSERT_TRUE(e->addExtraRow());
  ASSERT_TRUE(e->addExtraRow());
  ASSERT_TRUE(e->addExtraRow());
  e->rowDrafts[0] = {QStringLiteral(" IBAN "), QStringLiteral(" PK00 ")};
  e->rowDrafts[1] = {QStringLiteral("  "), QStringLiteral(" ")};
  e->rowDrafts[2] = {QString(), QStringLiteral("only value")};
  e->saveExtra();
  auto stored = shop.doc("sale_invoice");
  EXPECT_EQ(stored["extra_table_title"], "Bank");
  EXPECT_EQ(stored["extra_table_rows"], nlohmann::ordered_json::parse(R"([["IBAN","PK00"],["","only value"]])"));
  ASSERT_TRUE(e->addExtraRow());
  EXPECT_FALSE(e->addExtraRow()) << "four rows at most";
  e->removeExtraRow(3);  // never committed: nothing new to store
  EXPECT_EQ(shop.doc("sale_invoice")["extra_table_rows"].size(), 2u);
  e->removeExtraRow(0);
  EXPECT_EQ(shop.doc("sale_invoice")["extra_table_rows"], nlohmann::ordered_json::parse(R"([["","only value"]])"));
}

TEST_F(DocEditorTest, SixStoredRowsLoadFourAndTheNextCommitStoresFour) {
  shop.setSettings(QStringLiteral("{\"pdf_docs\":{\"sale_invoice\":{\"extra_table_rows\":"
                                  "[[\"a\",\"1\"],[\"b\",\"2\"],[\"c\",\"3\"],[\"d\",\"4\"],[\"e\",\"5\"],[\"f\",\"6\"]]}}}"));
  auto e = open("sale_invoice");
  ASSERT_EQ(e->rowDrafts.size(), 4);
  e->rowDrafts[0].second = QStringLiteral("one");
  e->saveExtra();
  EXPECT_EQ(shop.doc("sale_invoice")["extra_table_rows"],
            nlohmann::ordered_json::parse(R"([["a","one"],["b","2"],["c","3"],["d","4"]])"));
}

TEST_F(DocEditorTest, WithoutABusinessNothingIsStoredAndThePreviewHasNoData) {
  shop.container->read(activeBusinessIdProvider).clear();
  const QString before = shop.settings();
  auto e = std::make_unique<DocSettingsEditor>(*shop.container, QStringLiteral("sale_invoice"));  // the real renderer
  EXPECT_EQ(e->config(), PdfDocConfig::defaultsFor("sale_invoice"));
  e->update(e->config().copyWith([](PdfDocConfig& c) { c.detailCnic = true; }));
  EXPECT_EQ(shop.settings(), before);
  e->refreshPreview();
  ASSERT_TRUE(test::waitFor([&] { return !e->previewBusy(); }, 5000));
  EXPECT_EQ(e->previewMiss(), PreviewMiss::noData);
  // The business arrives: its stored settings load, and are never overwritten by what
  // was shown before.
  shop.activate();
  EXPECT_EQ(e->config().paperSize, "a5");
  EXPECT_FALSE(e->config().detailCnic);
  EXPECT_EQ(shop.settings(), before);
}

// Staff meet the editor from the loan and staff screens: the settings are the business
// row's, so only the business's own right changes a type or switches to another; the loan
// and staff rights open the editor to read.
TEST_F(DocEditorTest, StaffChangeOnlyTheTypesTheirRightsReach) {
  ScopedVirtualTime time;
  setLastKnownUserId(QStringLiteral("u1"));
  shop.db->connection().run(QStringLiteral(
      "INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
      "VALUES ('m1', 'b1', 'u1', 'employee', '{}', 1, 0, 0)"));
  shop.container->read(appModeProvider).set(appmode::kEmployee);
  const QString original = shop.settings();
  struct Case {
    const char* perms;
    const char* type;
    bool stored;
    bool switches;
  };
  const Case cases[] = {
      {"{}", "statement_loan", false, false},
      {R"({"manage_loans":"true"})", "statement_loan", false, false},
      {R"({"manage_loans":"true"})", "statement_khata", false, false},
      {R"({"manage_employees":"true"})", "statement_person", false, false},
      {R"({"manage_employees":"true"})", "statement_loan", false, false},
      {R"({"edit_business":"true"})", "statement_loan", true, true},
      {R"({"edit_business":"true"})", "roznamcha", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.perms) + " " + c.type);
    shop.setSettings(original);
    shop.db->connection().run(QStringLiteral("UPDATE business_members SET permissions_json = ? WHERE id = 'm1'"),
                              QString::fromLatin1(c.perms));
    shop.db->announce({QStringLiteral("business_members")});
    test::settle();
    auto e = open(c.type);
    const PdfDocConfig before = e->config();
    e->update(before.copyWith([](PdfDocConfig& cfg) { cfg.showStamp = !cfg.showStamp; }));
    EXPECT_EQ(e->canEdit(), c.stored);
    EXPECT_EQ(shop.doc(c.type).is_null(), !c.stored);
    EXPECT_EQ(e->config() == before, !c.stored);  // a refused change is not shown as made either
    e->selectDoc(QStringLiteral("sale_invoice"));
    EXPECT_EQ(e->docType(), c.switches ? QStringLiteral("sale_invoice") : QString::fromLatin1(c.type));
    time.advance(500);
  }
  forgetLastKnownUserId();
}

}  // namespace
}  // namespace qirvane
