// The khata-list PDF: page orientation, scaled columns and centred side margins,
// column headings repeated on later pages only when the settings ask for it, banners
// between rows, zebra and totals rows; pages saved as pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>

#include "core/pdf/pdf_khata_board.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_present.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "support/await.h"
#include "support/printed_texts.h"

namespace qirvane {
namespace {

QList<KbExportColumn> boardPdfCols(const QList<double>& widths) {
  QList<KbExportColumn> out;
  for (int i = 0; i < widths.size(); ++i) {
    KbExportColumn c;
    c.heading = QStringLiteral("Column %1").arg(i + 1);
    c.width = widths[i];
    c.alignRight = i == widths.size() - 1;
    c.wrap = i == 1;
    out << c;
  }
  return out;
}

TEST(KhataBoardPdf, OrientationScaleAndMargins) {
  struct Case {
    const char* name;
    QList<double> widths;
    bool landscape;
    double tableWidth, side;
  };
  const QList<Case> cases{
      {"portrait at full size", {40, 100, 82, 72, 58, 58, 64}, false, 474, (595.2756 - 474) / 2},
      {"landscape at full size", {300, 300}, true, 600, (841.8898 - 600) / 2},
      {"landscape scaled to fit", {400, 400, 400}, true, 793.8898, 24},
      {"narrow table centred in at least 360", {150, 150}, false, 300, (595.2756 - 360) / 2},
      {"exactly the portrait width stays portrait", {547.2756}, false, 547.2756, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto g = pdf::khataBoardGeometry(boardPdfCols(c.widths));
    EXPECT_EQ(g.landscape, c.landscape);
    EXPECT_NEAR(g.tableWidth, c.tableWidth, 1e-6);
    EXPECT_NEAR(g.sideMargin, c.side, 1e-6);
    // Columns shrink together: every scaled width keeps its share of the whole.
    double sum = 0;
    for (double w : c.widths) sum += w;
    for (int i = 0; i < c.widths.size(); ++i) EXPECT_NEAR(g.widths[i] / g.tableWidth, c.widths[i] / sum, 1e-9);
  }
}

// The page as a picture on white, by default at 36 dpi (one pixel = two points).
QImage boardPdfPage(const QByteArray& bytes, int page, double scale = 0.5) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buf);
  const QSizeF pt = doc.pagePointSize(page);
  const QImage img = doc.render(page, QSize(int(pt.width() * scale), int(pt.height() * scale)));
  QImage white(img.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  QPainter p(&white);
  p.drawImage(0, 0, img);
  return white;
}

// Whether a pixel row near `yPt` holds the accent colour of the heading row.
bool boardPdfHasAccentNear(const QImage& img, double yPt) {
  const QColor accent(0x03, 0x69, 0xA1);
  for (int y = int(yPt / 2); y < int(yPt / 2) + 8 && y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - accent.red()) < 12 && std::abs(c.green() - accent.green()) < 12 &&
          std::abs(c.blue() - accent.blue()) < 12)
        return true;
    }
  return false;
}

pdf::KhataBoardTable boardPdfTable(int rows) {
  pdf::KhataBoardTable t;
  t.columns = boardPdfCols({30, 170, 100, 90, 80});
  for (int r = 0; r < rows; ++r)
    t.rows << QStringList{QString::number(r + 1),
                          r % 7 == 3 ? QStringLiteral("A very long customer name that needs more than two lines of this "
                                                      "narrow column to be printed whole, so it is cut")
                                     : QStringLiteral("Customer %1").arg(r + 1),
                          r % 5 == 0 ? QStringLiteral("محمد علی") : QStringLiteral("0300-12345%1").arg(r % 10),
                          QStringLiteral("Short")};  // the last column is left empty
  t.boldRows = {5, rows - 1};
  t.banners = {{0, QStringLiteral("Banner before the first row")},
               {6, QStringLiteral("Ali - guarantor of Bilal, Saima")},
               {rows, QStringLiteral("Banner after the last row")}};
  t.title = QStringLiteral("Khatas");
  t.subtitle = QStringLiteral("All · Total: %1 khatas").arg(rows);
  t.centerHeading = QStringLiteral("  May recovery list  ");
  return t;
}

TEST(KhataBoardPdf, HeadingsRepeatOnlyWhenAskedAndPagesArePictured) {
  pdf::PdfDocConfig repeat = pdf::PdfDocConfig::defaultsFor(QStringLiteral("khatas_export"));
  repeat.exportRepeatHeaders = true;
  pdf::PdfDocConfig once = repeat;
  once.exportRepeatHeaders = false;
  const pdf::KhataBoardTable table = boardPdfTable(140);
  const QByteArray withHeads = pdf::khataBoardPdfBytes({}, table, repeat);
  const QByteArray without = pdf::khataBoardPdfBytes({}, table, once);
  const int pages = pdf::pdfPageCount(withHeads);
  ASSERT_GE(pages, 3);
  EXPECT_EQ(pdf::pdfPageCount(without), pages);
  // Page 2 starts at the 24 pt edge: with the heading row, else with a body row.
  EXPECT_TRUE(boardPdfHasAccentNear(boardPdfPage(withHeads, 1), 26));
  EXPECT_FALSE(boardPdfHasAccentNear(boardPdfPage(without, 1), 26));

  QDir().mkpath(QStringLiteral(QIRVANE_TEST_PNG_DIR));
  for (int p : {0, 1, pages - 1}) {
    const QImage img = boardPdfPage(withHeads, p, 1.5);
    img.save(QStringLiteral(QIRVANE_TEST_PNG_DIR "/khata_board_pdf_p%1.png").arg(p + 1));
  }

  // No rows and no banners: the header block with the heading row alone, on one page.
  pdf::KhataBoardTable none = table;
  none.rows.clear();
  none.banners.clear();
  none.boldRows.clear();
  const QByteArray empty = pdf::khataBoardPdfBytes({}, none, repeat);
  EXPECT_EQ(pdf::pdfPageCount(empty), 1);
  boardPdfPage(empty, 0).save(QStringLiteral(QIRVANE_TEST_PNG_DIR "/khata_board_pdf_empty.png"));
}

// The list is printed on the business's completed page chrome (logo, promotional footer,
// stored signature), as every other document is.
// The list's first page as printed: the centre heading, the title and the subtitle.
TEST(KhataBoardPdf, HeadingsPrintAtTheirSizes) {
  pdf::KhataBoardTable t = boardPdfTable(3);
  t.subtitle = QStringLiteral("All 3 khatas");
  test::expectPrinted(pdf::khataBoardPdfBytes({}, t, pdf::PdfDocConfig::defaultsFor(QStringLiteral("khatas_export"))),
                      {{"May recovery list", 16, true}, {"Khatas", 14, true}, {"All 3 khatas", 9, false}}, "khata list");
}

TEST(KhataBoardPdf, TheListIsPrintedOnTheCompletedChrome) {
  pdf::setChromeCompleter([](pdf::ChromeInputs c) -> QCoro::Task<pdf::ChromeInputs> {
    if (c.business) c.business->name = QStringLiteral("Filled In Traders");
    co_return c;
  });
  PluginRegistry registry;
  QByteArray shared;
  registry.registrarFor(QStringLiteral("SharePlugin"))
      ->channel(channels::share())
      .onSync(QStringLiteral("shareFile"), [&shared](const QVariantMap& a) -> QVariant {
        shared = a.value(QStringLiteral("bytes")).toByteArray();
        return QStringLiteral("saved");
      });
  pdf::ChromeInputs chrome;
  pdf::PdfBusinessInfo b;
  b.id = QStringLiteral("0190ab12-3456-7890-abcd-ef0123456789");
  b.name = QStringLiteral("Plain Shop");
  chrome.business = b;
  pdf::PresentContext ctx;
  ctx.registry = &registry;
  ctx.mounted = [] { return false; };
  test::await(pdf::shareKhataBoardPdf(ctx, chrome, boardPdfTable(3), std::nullopt));
  pdf::setChromeCompleter({});
  ASSERT_FALSE(shared.isEmpty());
  QBuffer buffer(&shared);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  ASSERT_GT(doc.pageCount(), 0);
  const QString text = doc.getAllText(0).text();
  EXPECT_TRUE(text.contains(QStringLiteral("Filled In Traders"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Plain Shop")));
}

}  // namespace
}  // namespace qirvane
