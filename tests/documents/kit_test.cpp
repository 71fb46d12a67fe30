// The kit's pieces: safe text, right-to-left pictures, text fitting, document settings,
// stamps, page images, preview cache names, share staging, workbooks and CSV.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <atomic>
#include <thread>
#include <vector>

#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_exports.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_stamps.h"
#include "core/pdf/pdf_text.h"
#include "doc_fixture.h"
#include "support/await.h"
#include "core/util/errors.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"

#include <qcoro/qcorotimer.h>

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;
using Json = nlohmann::ordered_json;

namespace {

TEST(PdfText, SafeTextAndRightToLeftDetection) {
  EXPECT_EQ(pdfSafeText(QStringLiteral("Caf\u00E9 \u00D7 2")), QStringLiteral("Caf\u00E9 \u00D7 2"));
  EXPECT_EQ(pdfSafeText(QStringLiteral("A\u2013B\u2026 \u201Cq\u201D \u20A8 5")), QStringLiteral("A-B... \"q\" Rs 5"));
  EXPECT_EQ(pdfSafeText(QStringLiteral("\u0639\u0644\u06CC\U0001F600\u4E2D\u200B!")), QStringLiteral("\u0639\u0644\u06CC!"));
  EXPECT_FALSE(pdfHasRtl(QString()));
  EXPECT_FALSE(pdfHasRtl(QStringLiteral("Ali")));
  EXPECT_TRUE(pdfHasRtl(QStringLiteral("Ali \u0639 Khan")));
}

// Urdu in documents is drawn in the Nastaliq face the application registers itself from
// the files of its font package, both weights, not in a face the system happens to pick.
TEST(PdfText, UrduIsDrawnInTheRegisteredNastaliqFace) {
  const QString family = nastaliqFamily();
  EXPECT_EQ(family, QStringLiteral("Noto Nastaliq Urdu"));
  int files = 0;
  for (int id = 0; id < 32; ++id) files += QFontDatabase::applicationFontFamilies(id).contains(family) ? 1 : 0;
  EXPECT_EQ(files, 2) << "the regular and the bold file, registered by the application itself";
  for (const bool heavy : {false, true}) {
    QFont f(family);
    f.setBold(heavy);
    EXPECT_EQ(QFontInfo(f).family(), family) << heavy;
  }
}

TEST(PdfText, RightToLeftPicturesAreCachedAtFourTimesThePointSize) {
  clearPdfUrduCache();
  const QString urdu = QStringLiteral("محمد اسلم خان");
  const RtlRaster a = rtlRaster(urdu, false, Qt::black, 200, true, 99.6, 9);
  const RtlRaster b = rtlRaster(urdu, false, Qt::black, 200, true, 100.4, 9);
  EXPECT_EQ(pdfUrduCacheSize(), 1) << "widths rounding to one point share a picture";
  EXPECT_EQ(a.img, b.img);
  EXPECT_LE(a.w, 400);
  // Text longer than one line keeps the whole given width, wrapped or not.
  const RtlRaster wrapped = rtlRaster(urdu.repeated(6), false, Qt::black, 200, true, 100, 9);
  EXPECT_EQ(wrapped.w, 400);
  EXPECT_GE(a.h, 2 * 9 + 36) << "tight padding of 9 pixels above and below";
  // A long line limited to one line ends in "..": narrower than the unlimited picture's height.
  const QString longText = urdu.repeated(8);
  const RtlRaster cut = rtlRaster(longText, false, Qt::black, 1, false, 120, 9);
  const RtlRaster full = rtlRaster(longText, false, Qt::black, 200, false, 120, 9);
  EXPECT_LT(cut.h, full.h);
  EXPECT_FALSE(pdfUrduRaster(QStringLiteral("Latin"), false, Qt::black, 100, 9).has_value());
  const auto pt = pdfUrduRaster(urdu, false, Qt::black, 100, 9);
  ASSERT_TRUE(pt.has_value());
  EXPECT_GT(pt->widthPt, 0);
  QDir().mkpath(QStringLiteral(QIRVANE_TEST_PNG_DIR) + "/documents");
  full.img.save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + "/documents/urdu-raster.png");
}

TEST(PdfText, AutoColumnWidths) {
  const auto w = pdfAutoColumnWidths({"#", "Note", "Name"}, {{"1", QString(40, 'x'), QStringLiteral("\u0639").repeated(10)}});
  EXPECT_EQ(w[0].value, 6);
  EXPECT_EQ(w[1].value, 22);
  EXPECT_EQ(w[2].value, 13);
  EXPECT_EQ(pdfAutoColumnWidths({"Note"}, {{QString(40, 'x')}}, {{0, 30}})[0].value, 30);
}

TEST(PdfText, FittingCutsWithTwoDots) {
  const QString sentence = QStringLiteral("Samsung refrigerator double door with ice maker");
  EXPECT_EQ(pdfFitText(QStringLiteral("Fits  fine"), false, 1, 200), QStringLiteral("Fits  fine")) << "unchanged, spacing kept";
  EXPECT_EQ(pdfFitText(sentence, false, 1, 0), sentence);
  const QString one = pdfFitText(sentence, false, 1, 80);
  EXPECT_TRUE(one.endsWith(QStringLiteral("..")));
  EXPECT_LE(pdfTextWidth(one, false), 80);
  const QString two = pdfFitText(sentence, false, 2, 80);
  EXPECT_TRUE(two.endsWith(QStringLiteral("..")));
  EXPECT_GT(two.size(), one.size());
  // Helvetica advances S 667, a 556, m 833, s 500, u 556, n 556, g 556 per 1000: 31.68 at 7.5 points.
  EXPECT_NEAR(pdfTextWidth(QStringLiteral("Samsung"), false), 31.68, 0.01);
  EXPECT_GT(pdfTextWidth(QStringLiteral("Samsung"), true), pdfTextWidth(QStringLiteral("Samsung"), false));
  const QString word = pdfFitText(QStringLiteral("Supercalifragilistic"), false, 1, 30);
  EXPECT_TRUE(word.startsWith(QStringLiteral("Super")));
  EXPECT_TRUE(word.endsWith(QStringLiteral("..")));
  EXPECT_LT(pdfFitText(sentence, true, 1, 80).size(), one.size() + 1);
}

TEST(DocConfig, ReadingToleratesBadValuesAndHonoursOlderIds) {
  EXPECT_EQ(pdfDocConfig(QStringLiteral("{}"), "sale_invoice"), PdfDocConfig::defaultsFor("sale_invoice"));
  EXPECT_EQ(pdfDocConfig(QStringLiteral("not json"), "statement_khata"), PdfDocConfig::defaultsFor("statement_khata"));
  const QString older = QStringLiteral(R"({"pdf_docs":{"statement":{"col_note":false,"detail_dates":false,"detail_cnic":true}}})");
  EXPECT_FALSE(pdfDocConfig(older, "statement_khata").colNote);
  EXPECT_TRUE(pdfDocConfig(older, "statement_supplier").colNote) << "column keys dropped";
  EXPECT_TRUE(pdfDocConfig(older, "statement_supplier").detailCnic);
  EXPECT_TRUE(pdfDocConfig(older, "statement_loan").detailDates) << "detail_dates dropped for loans";
  Json e = Json::parse(R"({"header":{"show_tax":true},"detail_cnic":"true","paper_size":58,
      "extra_table_rows":[["a","b"],["c"],5,[null,7]],"export_columns":[]})");
  const PdfDocConfig c = PdfDocConfig::fromMap(e, "entry_invoice");
  EXPECT_TRUE(c.header.showAddress);
  EXPECT_TRUE(c.header.showTax);
  EXPECT_FALSE(c.header.showType);
  EXPECT_FALSE(c.detailCnic);
  EXPECT_EQ(c.paperSize, QStringLiteral("80mm"));
  ASSERT_EQ(c.extraTableRows.size(), 2);
  EXPECT_EQ(c.extraTableRows[1], qMakePair(QString(), QStringLiteral("7")));
  ASSERT_TRUE(c.exportColumns.has_value());
  EXPECT_TRUE(c.exportColumns->isEmpty());
  EXPECT_FALSE(PdfDocConfig::fromMap(Json::object(), "entry_invoice").exportColumns.has_value());
  // Signature mode from the older switch.
  EXPECT_EQ(PdfDocConfig::fromMap(Json::parse(R"({"footer_show_signature":true})"), "khatas_export").signatureMode, "digital");
  EXPECT_EQ(PdfDocConfig::fromMap(Json::parse(R"({"footer_show_signature":false})"), "sale_invoice").signatureMode, "digital");
  EXPECT_EQ(PdfDocConfig::fromMap(Json::parse(R"({"footer_show_signature":false})"), "stock_report").signatureMode, "none");
}

TEST(DocConfig, WritingKeepsOneKeyOrderAndOtherSettings) {
  PdfDocConfig c = PdfDocConfig::defaultsFor("sale_invoice").copyWith([](PdfDocConfig& x) { x.termsText = "T"; });
  const Json m = c.toMap();
  EXPECT_EQ(m.begin().key(), "header");
  EXPECT_EQ(std::prev(m.end()).key(), "paper_size");
  EXPECT_FALSE(m.contains("export_columns"));
  EXPECT_EQ(PdfDocConfig::fromMap(m, "sale_invoice"), c);
  const Json merged = pdfDocsSettingsMerged(QStringLiteral(R"({"stamp":{"design":"rect"},"pdf_docs":{"statement_khata":{}}})"), "sale_invoice", c);
  EXPECT_TRUE(merged.contains("stamp"));
  EXPECT_TRUE(merged["pdf_docs"].contains("statement_khata"));
  EXPECT_EQ(merged["pdf_docs"]["sale_invoice"]["terms_text"], "T");
  EXPECT_FALSE(pdfDocsSettingsCleared(QStringLiteral("{}")).has_value());
  EXPECT_EQ(pdfDocsSettingsMerged(QStringLiteral("nope"), "buy_list", c).size(), 1u);
}

TEST(DocConfig, AccentAndPaper) {
  auto accent = [](const char* t) { PdfDocConfig c; c.accentColor = QString::fromLatin1(t); return c.accent(); };
  EXPECT_EQ(accent(" #0369a1 "), QColor(0x03, 0x69, 0xA1));
  EXPECT_EQ(accent("ff0000"), QColor(255, 0, 0));
  EXPECT_EQ(accent("#f00"), QColor(0x03, 0x69, 0xA1));
  EXPECT_EQ(accent("gg0000"), QColor(0x03, 0x69, 0xA1));
  EXPECT_NEAR(paperFormat("58mm").width, 164.41, 0.01);
  EXPECT_NEAR(paperFormat("roll80").width, 226.77, 0.01);
  EXPECT_NEAR(paperFormat("A5").width, 595.28, 0.01);
  EXPECT_NEAR(paperFormat("letter").height, 790.87, 0.01);
}

TEST(Stamps, ReadingDrawingAndCaches) {
  EXPECT_FALSE(StampDesign::of(QStringLiteral(R"({"stamp":{"business_name":"  "}})")).has_value());
  const auto s = StampDesign::of(QStringLiteral(R"({"stamp":{"business_name":"Green Valley Store","design":"RECT","color":"Blue","phone":3001234567}})"));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->design, "circle");
  EXPECT_EQ(s->ink().rgb(), QColor(0xB4, 0x23, 0x18).rgb());
  EXPECT_EQ(s->phone, "3001234567");
  StampDesign rect = *s;
  rect.design = "rect";
  rect.phone.clear();
  const auto r = renderStampPng(rect, 1);
  double size = 24;
  while (size > 8 && textWidth(rect.businessName.toUpper(), size, true, 2.0) > 240) size -= 0.5;
  EXPECT_NEAR(r.h, std::ceil(lineHeightFor(size) + 47.2), 1.0) << "no divider without proprietor and phone";
  const auto c3 = renderStampPng(*s, 3);
  const auto c4 = renderStampPng(*s, 4);
  EXPECT_EQ(c3.w, 690);
  EXPECT_EQ(c4.w, 920);
  StampDesign withProp = *s;
  withProp.proprietor = "Aslam Khan";
  renderStampPng(withProp, 3).image.save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + "/documents/stamp-circle.png");
  StampDesign rp = rect;
  rp.proprietor = "Aslam Khan";
  rp.phone = "0300-1234567";
  renderStampPng(rp, 3).image.save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + "/documents/stamp-rect.png");
  auto block = customStampPdfWidget(*s, 54, 104);
  ASSERT_TRUE(block);
  EXPECT_NEAR(block->naturalWidth(), 54, 0.01);
}

TEST(Stamps, PreviewsAndDocumentsDrawStampsOnSeveralThreadsAtOnce) {
  // The stamp maker draws on a worker while documents with a stamp are built on
  // others; the picture caches are shared by all of them.
  std::vector<std::thread> workers;
  std::atomic<int> drawn{0};
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t, &drawn] {
      for (int i = 0; i < 12; ++i) {
        StampDesign s;
        s.businessName = QStringLiteral("Shop %1-%2").arg(t).arg(i);
        s.design = i % 2 ? QStringLiteral("rect") : QStringLiteral("circle");
        if (!renderStampPng(s, 1 + i % 3).png.isEmpty() && customStampPdfWidget(s, 54, 104)) ++drawn;
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(drawn.load(), 48);
  EXPECT_LE(stampPngCacheSize(), 9);
}

TEST(PdfText, UrduTablesAndTextAreDrawnOnSeveralThreadsAtOnce) {
  // Previews, reports and table exports are drawn on workers while the UI thread draws
  // too; every table empties the shared picture cache, and every text is measured.
  const QString urdu = QStringLiteral("\u0645\u062D\u0645\u062F \u0627\u0633\u0644\u0645");
  std::vector<std::thread> workers;
  std::atomic<int> drawn{0};
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t, &drawn, &urdu] {
      for (int i = 0; i < 25; ++i) {
        const QString name = urdu + QStringLiteral(" %1-%2").arg(t).arg(i);
        const QList<QStringList> rows{{name, QStringLiteral("Ali %1").arg(i), QStringLiteral("1,200")},
                                      {QStringLiteral("Bilal"), urdu, QStringLiteral("35")}};
        auto table = pdfUrduTable(QColor(0x03, 0x69, 0xA1), {"Name", "Note", "Amount"}, {2}, rows, 480);
        auto text = pdfUrduText(name, 200, 9 + i % 3);
        if (table->heightFor(480) > 0 && text->naturalWidth() > 0 && pdfTextWidth(name, i % 2) > 0) ++drawn;
      }
    });
  for (int i = 0; i < 25; ++i) pdfUrduText(urdu + QString::number(i), 200, 9);
  for (auto& w : workers) w.join();
  EXPECT_EQ(drawn.load(), 100);
}

TEST(PdfLayout, ABoxScaledDownIsCentredInItsPlace) {
  CustomBlock box(174, 58, [](QPainter& p, const QRectF& r) { p.fillRect(r, Qt::black); });
  QImage img(120, 58, QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    box.paint(p, QRectF(0, 0, 120, box.heightFor(120)));
  }
  int top = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    if (img.pixelColor(60, y) == Qt::black) {
      if (top < 0) top = y;
      bottom = y;
    }
  const double drawn = 58 * 120.0 / 174;
  EXPECT_NEAR(top, (58 - drawn) / 2, 1);
  EXPECT_NEAR(58 - 1 - bottom, (58 - drawn) / 2, 1);
  EXPECT_EQ(img.pixelColor(0, 29), Qt::black) << "the whole width";
  EXPECT_EQ(img.pixelColor(119, 29), Qt::black);
}

TEST(Stamps, CacheEmptiesWholeAndPdfSizesFitTheBox) {
  StampDesign s;
  s.businessName = "Cache Test";
  for (int i = 0; i < 12; ++i) renderStampPng(s, 1 + i / 10.0);
  EXPECT_LE(stampPngCacheSize(), 9);
  const int before = stampPngCacheSize();
  renderStampPng(s, 7.25);
  EXPECT_EQ(stampPngCacheSize(), before == 9 ? 1 : before + 1);
  StampDesign wide;
  wide.design = "rect";
  wide.businessName = "A Very Long Business Name For The Stamp";
  auto block = customStampPdfWidget(wide, 54, 104);
  ASSERT_TRUE(block);
  EXPECT_NEAR(block->naturalWidth(), 104, 0.01) << "limited by the width";
  EXPECT_LT(block->heightFor(104), 54);
}

TEST(PagesAsImages, FileNamesAndPageLimit) {
  EXPECT_EQ(pngFileNames("Report.PDF", 3), (QStringList{"Report-1.png", "Report-2.png", "Report-3.png"}));
  EXPECT_EQ(pngFileNames("notes", 1), QStringList{"notes.png"});
  EXPECT_EQ(pngFileNames("a", 1), QStringList{"a.png"});
  MultiPage doc;
  for (int pages : {10, 11}) {
    doc.content.clear();
    for (int i = 0; i < pages; ++i) doc.content << std::make_shared<SpaceBlock>(10, 780);
    const auto r = renderPdfToPngs(renderPdf(doc), 20);
    EXPECT_EQ(r.miss, pages == 10 ? DocPngMiss::none : DocPngMiss::tooLong);
    EXPECT_EQ(r.pages.size(), pages == 10 ? 10 : 0);
  }
  EXPECT_TRUE(rasterFirstPageWhitePng(QByteArray("not a pdf"), 72).isEmpty());
  EXPECT_EQ(renderPdfToPngs(QByteArray("not a pdf")).miss, DocPngMiss::unsupported);
}

TEST(PagesAsImages, ContentBottomMeasure) {
  MultiPage blank;
  blank.content << vspace(1);
  EXPECT_EQ(pdfMeasureContentBottomPt(renderPdf(blank)).value_or(-1), 0);
  MultiPage top;
  top.format.margin = 2;
  top.content << std::make_shared<SpaceBlock>(400, 4, Qt::black);
  EXPECT_EQ(pdfMeasureContentBottomPt(renderPdf(top)).value_or(-1), 90) << "lower clamp";
  EXPECT_FALSE(pdfMeasureContentBottomPt(QByteArray("x")).has_value());
}

TEST(Preview, CacheFileNamesOnlyFromUuids) {
  const QString id = QStringLiteral("0190ab12-3456-7890-abcd-ef0123456789");
  EXPECT_EQ(previewCachePath("/c", id, "sale_invoice").value_or(QString()), "/c/pdf_preview_" + id + "_sale_invoice.png");
  for (const char* bad : {"../../x", "0190ab12-3456-7890-abcd-ef0123456789/..", "", "abc"})
    EXPECT_FALSE(previewCachePath("/c", QString::fromLatin1(bad), "sale_invoice").has_value()) << bad;
  EXPECT_FALSE(previewCachePath("/c", id, "../x").has_value());
  storePreviewCache(id, "sale_invoice", QByteArray("png"));
  EXPECT_EQ(cachedDocPreview(id, "sale_invoice"), QByteArray("png"));
  storePreviewCache("../evil", "sale_invoice", QByteArray("png"));
  EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/evil_sale_invoice.png"));
  EXPECT_NEAR(previewDpi("80mm", 150), 393.75, 1e-9);
  EXPECT_EQ(previewDpi("58mm", 150), 480);
  EXPECT_EQ(previewDpi("a4", 150), 150);
}

TEST(Preview, PicturesKeptInTheSupportFolderComeBackAfterARestart) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString shown = QStringLiteral("0190ab12-3456-7890-abcd-ef0123456780");
  storePreviewCache(shown, "buy_list", QByteArray("first"));
  QFile written(previewCachePath(folder, shown, "buy_list").value_or(QString()));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the picture is written beside the account's files";
  EXPECT_EQ(written.readAll(), QByteArray("first"));
  // A picture an earlier run left: read from the file once, then from memory.
  const QString earlier = QStringLiteral("0190ab12-3456-7890-abcd-ef0123456781");
  const QString path = previewCachePath(folder, earlier, "stock_report").value_or(QString());
  QDir().mkpath(folder);
  QFile left(path);
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.write("kept");
  left.close();
  EXPECT_TRUE(cachedDocPreview(earlier, "stock_report").isEmpty());
  EXPECT_EQ(cachedDocPreviewDisk(earlier, "stock_report"), QByteArray("kept"));
  QFile::remove(path);
  EXPECT_EQ(cachedDocPreviewDisk(earlier, "stock_report"), QByteArray("kept"));
  EXPECT_TRUE(cachedDocPreviewDisk(earlier, "roznamcha").isEmpty());
}

TEST(ShareStaging, StagingReplacesTheFolderAndRefusesPaths) {
  auto first = stageSharePngs({"a", "b"}, {"one.png", "two.png"});
  ASSERT_TRUE(first.has_value());
  auto second = stageSharePngs({"c"}, {"three.png"});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(QDir(shareFolderPath()).entryList(QDir::Files), QStringList{"three.png"});
  EXPECT_FALSE(stageSharePngs({"x"}, {"../escape.png"}).has_value());
  cleanupStagedShare({shareFolderPath() + "/gone.png"});
  EXPECT_FALSE(QDir(shareFolderPath()).exists());
}

QCoro::Task<> firstShare(QStringList* order) {
  auto gate = acquireShareStaging();
  co_await gate;
  *order << "first staged";
  auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
  co_await pause;
  *order << "first cleaned";
  releaseShareStaging();
}

QCoro::Task<> secondShare(QStringList* order) {
  auto gate = acquireShareStaging();
  co_await gate;
  *order << "second staged";
  releaseShareStaging();
}

TEST(ShareStaging, SecondShareWaitsForTheFirstToCleanUp) {
  QStringList order;
  auto a = firstShare(&order);
  auto b = secondShare(&order);
  test::await(std::move(a));
  test::await(std::move(b));
  EXPECT_EQ(order, (QStringList{"first staged", "first cleaned", "second staged"}));
}

TEST(Workbooks, NeutralisedTextAndFailuresReported) {
  EXPECT_EQ(neutraliseCellText("=SUM(A1)"), "'=SUM(A1)");
  EXPECT_EQ(neutraliseCellText("+92 300"), "'+92 300");
  EXPECT_EQ(neutraliseCellText("@x"), "'@x");
  EXPECT_EQ(neutraliseCellText("-"), "-");
  EXPECT_EQ(neutraliseCellText("Ali"), "Ali");
  const SheetData s = topDebtorsSheet({{"=HYPERLINK(\"x\")", "0300", 123456700}}, "PKR");
  EXPECT_EQ(s.header[2].text, "Owes (PKR)");
  EXPECT_TRUE(s.rows[0][2].number);
  EXPECT_DOUBLE_EQ(s.rows[0][2].value, 1234567.0);
  const QByteArray xlsx = encodeXlsx(s.header, s.rows, s.sheet, 12);
  ASSERT_FALSE(xlsx.isEmpty());
  EXPECT_TRUE(xlsx.startsWith("PK"));
  const QString csv = csvText({{"Name", "Note"}, {"Ali, Khan", "said \"hi\"\nbye"}, {"=1+1", "-5"}});
  EXPECT_EQ(csv, "Name,Note\r\n\"Ali, Khan\",\"said \"\"hi\"\"\nbye\"\r\n'=1+1,'-5\r\n");
  EXPECT_EQ(parseCsv(csv)[1], (QStringList{"Ali, Khan", "said \"hi\"\nbye"}));
}

TEST(Workbooks, AWorkbookThatCannotBeWrittenIsReported) {
  EXPECT_TRUE(encodeXlsx({SheetCell::t("A")}, {}, QStringLiteral("bad[name]")).isEmpty());
  try {
    test::await(shareXlsx(QStringLiteral("qirvane-khatas"), {SheetCell::t("A")}, {}, QStringLiteral("bad[name]"), 12));
    ADD_FAILURE() << "the share went on without a workbook";
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("workbook_failed"));
  }
  EXPECT_FALSE(ShareStagingGate::instance().busy) << "nothing left holding the share folder";
}

TEST(Workbooks, SharedWorkbookIsStagedThenCleanedUp) {
  PluginRegistry registry;
  QStringList seen;
  registry.registrarFor(QStringLiteral("SharePlugin"))
      ->channel(channels::share())
      .onSync(QStringLiteral("shareFile"), [&seen](const QVariantMap& a) -> QVariant {
        const QString name = a.value(QStringLiteral("name")).toString();
        seen << name << (QFile::exists(shareFolderPath() + "/" + name) ? "staged" : "missing");
        return QStringLiteral("saved");
      });
  const SheetData s = dailyCollectionSheet({{QDate(2026, 3, 5), 100000, 50000}}, "PKR");
  test::await(shareDynamicXlsx(s.header, s.rows, s.sheet, &registry));
  EXPECT_EQ(seen, (QStringList{"qirvane-khatas.xlsx", "staged"}));
  EXPECT_FALSE(QDir(shareFolderPath()).exists());
  EXPECT_FALSE(ShareStagingGate::instance().busy);
}

TEST(Workbooks, TablePdfAndSamples) {
  DocEnv env = shopEnv();
  const auto cust = customersTable({{"p1", "Ali", "Raza", "0300", "a@b.c", "35202", "Lahore", "Tailor", 150000}}, "PKR",
                                   {{"p1", {"Shop: Tailors"}}}, {{"p1", {"0300-1", "0300-2", "0300-3"}}});
  QByteArray bytes = buildTablePdfBytes(env.chrome, cust);
  ReadPdf pdf(bytes);
  EXPECT_NEAR(pdf.size(0).width(), 841.89, 0.5);
  savePages(bytes, "table-customers");
  TableReport empty = dailyCollectionTable({}, "PKR", "Daily collection", "");
  ReadPdf none(buildTablePdfBytes(env.chrome, empty));
  EXPECT_TRUE(has(none.text(0), "No data"));
  QList<CollectionDay> days;
  for (int i = 0; i < 80; ++i) days << CollectionDay{QDate(2026, 1, 1).addDays(i), 100000 + i, 50000};
  bytes = buildTablePdfBytes(env.chrome, dailyCollectionTable(days, "PKR", "Daily collection", "Jan - Mar"));
  ReadPdf daily(bytes);
  ASSERT_GE(daily.pages(), 2);
  EXPECT_TRUE(has(daily.text(1), "Total sales")) << "heading row repeats";
  EXPECT_TRUE(has(daily.text(daily.pages() - 1), "Total"));
  savePages(bytes, "table-daily");
  const SampleExport s = sampleExportData(true);
  EXPECT_EQ(s.rows.size(), 42);
  EXPECT_EQ(s.boldRows.size(), 5);
  EXPECT_EQ(s.banners.firstKey(), 6);
  EXPECT_EQ(s.rows[3], (QStringList{"", "Customer A - Total", "", "", "228,000", "98,000", "130,000"}));
  EXPECT_EQ(s.rows.last().mid(4), (QStringList{"2.7M", "1.1M", "1.6M"}));
  EXPECT_EQ(sampleExportData(false).rows.size(), 41);
  PdfDocConfig c;
  EXPECT_EQ(previewExportSubtitle(c, 37).value_or(""), QStringLiteral("All khatas \u00B7 Total: 37 khatas"));
  c.exportFilterSummary = c.exportKhataCount = false;
  EXPECT_FALSE(previewExportSubtitle(c, 37).has_value());
  EXPECT_EQ(sampleAmountShort(-150), "-2");
  EXPECT_EQ(sampleAmountShort(99999949), "999,999");
  EXPECT_EQ(sampleAmountShort(99999999), "1M");
}

}  // namespace
