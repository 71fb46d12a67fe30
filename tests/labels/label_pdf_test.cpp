// The label PDF: pages and their sizes, the file name, the printed texts, right-to-left
// lines as pictures, and a printed code read back from the rendered page.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPdfDocument>
#include <QTimeZone>

#include <ZXing/ReadBarcode.h>

#include "core/stock/label_pdf.h"
#include "core/util/clock.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Builds label PDFs in memory, loads them again with QPdfDocument and checks them as a reader
// would: page count and size, extracted text, and barcodes decoded from rendered pages. item and
// specOf make the input, Pdf opens the resulting bytes, and readCode decodes a rendered page. Some
// tests go through the asynchronous buildLabelPdfBytes, which also names the file; others call
// buildLabelPdfJob directly, with right-to-left pictures collected into the job beforehand where
// the test needs them.
struct Pdf {
  explicit Pdf(const QByteArray& bytes) {
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    doc.load(&buf);
  }
  QString text(int page) { return doc.getAllText(page).text(); }
  // Scale is pixels per point: a 50 mm wide page, about 141.7 pt, is 708 pixels wide at scale 5.
  // The rendered page is painted over white so that transparent areas do not turn dark when the
  // picture is converted to gray or saved.
  QImage render(int page, double scale) {
    const QSizeF s = doc.pagePointSize(page);
    const QImage img = doc.render(page, QSize(int(s.width() * scale), int(s.height() * scale)));
    QImage white(img.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter p(&white);
    p.drawImage(0, 0, img);
    return white;
  }
  // Declared before doc, so it is destroyed after it: the document reads from this buffer and must
  // not outlive it.
  QBuffer buf;
  QPdfDocument doc;
};

// Gives an empty string when no code is found. The view only points into gray's pixels, so gray
// has to live until the read is done. The row stride is passed because QImage pads rows to four
// bytes: 709 gray pixels take 712 bytes. No format is set, so bar codes and QR codes are both
// read.
QString readCode(const QImage& img) {
  const QImage gray = img.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
  const ZXing::Result r = ZXing::ReadBarcode(view);
  return r.isValid() ? QString::fromStdWString(r.text()) : QString();
}

// The amount is in hundredths: 125000 prints as 1,250.
LabelRun item(const QString& name, const QString& code, int count, std::optional<QString> digits = {}) {
  return LabelRun{LabelItem{name, 125000, code, digits}, count};
}

LabelSpec specOf(const char* size, LabelSymbology sym = LabelSymbology::bar) {
  LabelSpec s;
  s.presetKey = QString::fromLatin1(size);
  s.symbology = sym;
  return s;
}

TEST(LabelPdf, RollPagesSizesNameAndText) {
  // The file name carries the current date, so the clock is held at 5 March 2024 to get 20240305.
  ScopedVirtualTime clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch());
  // The counts 2, 0 and 3 give five labels, one to a roll page: pages 0 and 1 are Tea, 2 to 4 are
  // Eggs. The empty run adds neither a page nor to the 5 in the file name.
  const QList<LabelRun> runs{item(QStringLiteral("Tea"), QStringLiteral("2012345678903"), 2, QStringLiteral("2012345678903")),
                             item(QStringLiteral("Gone"), QStringLiteral("x"), 0), item(QStringLiteral("Eggs"), QStringLiteral("EGG-1"), 3)};
  const LabelPdfResult r = test::await(buildLabelPdfBytes(QStringLiteral("PKR"), runs, QStringLiteral("Saleem Store"), specOf("roll_50x25")));
  EXPECT_EQ(r.fileName, QStringLiteral("labels-5-20240305.pdf"));
  EXPECT_EQ(r.pageCount, 5);
  Pdf pdf(r.bytes);
  ASSERT_EQ(pdf.doc.pageCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(pdf.doc.pagePointSize(i).width(), 50 * kPtPerMm, 0.6);
    EXPECT_NEAR(pdf.doc.pagePointSize(i).height(), 25 * kPtPerMm, 0.6);
  }
  EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("Tea")));
  EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("Saleem Store")));
  EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("1,250")));
  EXPECT_TRUE(pdf.text(4).contains(QStringLiteral("Eggs")));
  // The printed code reads back as the code.
  EXPECT_EQ(readCode(pdf.render(0, 5)), QStringLiteral("2012345678903"));
  EXPECT_EQ(readCode(pdf.render(3, 5)), QStringLiteral("EGG-1"));
}

TEST(LabelPdf, SheetsQrAndSwitches) {
  LabelSpec sheet = specOf("a4_65");
  sheet.showRate = false;
  // One label more than the 65 that fit a sheet, so the second page holds a single label.
  const QList<LabelRun> runs{item(QStringLiteral("Kettle"), QStringLiteral("0f8e2d3c-1111-4222-8333-944455566677"), 66)};
  LabelSpec qr = sheet;
  qr.symbology = LabelSymbology::qr;
  const auto [bytes, pages] = buildLabelPdfJob(LabelPdfJob{runs, qr, QStringLiteral("  "), QStringLiteral("PKR"), {}});
  EXPECT_EQ(pages, 2);
  Pdf pdf(bytes);
  ASSERT_EQ(pdf.doc.pageCount(), 2);
  // A4, 210 by 297 mm, in points.
  EXPECT_NEAR(pdf.doc.pagePointSize(0).width(), 595.3, 0.6);
  EXPECT_NEAR(pdf.doc.pagePointSize(0).height(), 841.9, 0.6);
  const QString text = pdf.text(0);
  EXPECT_EQ(text.count(QStringLiteral("Kettle")), 65);
  // With showRate off neither the currency code nor its symbol may appear.
  EXPECT_FALSE(text.contains(QStringLiteral("PKR")));
  EXPECT_FALSE(text.contains(QStringLiteral("Rs")));
  EXPECT_EQ(pdf.text(1).count(QStringLiteral("Kettle")), 1);
  // The one label on page 2 is a QR code of the product's id.
  const QImage page2 = pdf.render(1, 6);
  // Labels fill from the top left, so the crop to a quarter of the width and an eighth of the
  // height still holds the whole symbol.
  EXPECT_EQ(readCode(page2.copy(0, 0, page2.width() / 4, page2.height() / 8)), QStringLiteral("0f8e2d3c-1111-4222-8333-944455566677"));
}

TEST(LabelPdf, RightToLeftLinesArePicturesMadeOnce) {
  const QString urdu = QStringLiteral("چائے کی پتی");
  const LabelPdfJob latin{{item(QStringLiteral("Tea"), QStringLiteral("T1"), 40)}, specOf("a4_40"), QStringLiteral("Shop"), QStringLiteral("PKR"), {}};
  EXPECT_FALSE(labelJobHasRtl(latin.runs, latin.shopName));
  EXPECT_TRUE(collectLabelRasters(latin).isEmpty());
  LabelPdfJob job{{item(urdu, QStringLiteral("T1"), 40)}, specOf("a4_40"), QStringLiteral("Shop"), QStringLiteral("PKR"), {}};
  EXPECT_TRUE(labelJobHasRtl(job.runs, job.shopName));
  // The pictures are collected from the finished job and must be stored in it before the build.
  // All 40 labels share one name line, hence one picture.
  job.rastered = collectLabelRasters(job);
  EXPECT_EQ(job.rastered.size(), 1);
  const auto [bytes, pages] = buildLabelPdfJob(job);
  EXPECT_EQ(pages, 1);
  Pdf pdf(bytes);
  EXPECT_EQ(pdf.doc.pageCount(), 1);
  // The Latin shop name stays real text on each label, while the Urdu name is drawn as a picture
  // and so cannot be extracted.
  EXPECT_EQ(pdf.text(0).count(QStringLiteral("Shop")), 40);
  EXPECT_FALSE(pdf.text(0).contains(urdu));
}

TEST(LabelPdf, TheRasterPassWalksEachRightToLeftItemOnce) {
  const QString urdu = QStringLiteral("چائے کی پتی");
  // T1 occurs twice with different counts but the same item, so it is walked once; T3 has the same
  // name but another code and counts as its own item. T4 is right-to-left but has no labels to
  // print.
  const QList<LabelRun> runs{item(urdu, QStringLiteral("T1"), 40), item(QStringLiteral("Tea"), QStringLiteral("T2"), 5),
                             item(urdu, QStringLiteral("T1"), 7), item(urdu, QStringLiteral("T3"), 2),
                             item(QStringLiteral("دودھ"), QStringLiteral("T4"), 0)};
  // Latin items and empty runs are left out, a repeated item is walked once.
  const QList<LabelRun> walked = labelRasterRuns(runs, QStringLiteral("Shop"));
  ASSERT_EQ(walked.size(), 2);
  EXPECT_EQ(walked[0].item.code, QStringLiteral("T1"));
  EXPECT_EQ(walked[1].item.code, QStringLiteral("T3"));
  // One label per item is enough to meet its lines, so the original 40 and 2 are cut to 1.
  for (const LabelRun& r : walked) EXPECT_EQ(r.count, 1);
  // A right-to-left shop name is on every label: every item is walked.
  EXPECT_EQ(labelRasterRuns(runs, QStringLiteral("دکان")).size(), 3);
  // One picture for the one Urdu line the two items share.
  const LabelPdfJob job{runs, specOf("a4_65"), QStringLiteral("Shop"), QStringLiteral("PKR"), {}};
  EXPECT_EQ(collectLabelRasters(job).size(), 1);
}

// Writes sample pages to PNG files for viewing; the only check is that each file could be saved.
TEST(LabelPdf, PagesAsPictures) {
  ScopedVirtualTime clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch());
  // Mixes a long Latin name, a right-to-left name with an EAN-8 code, and an id used as the code
  // with no digits given.
  const QList<LabelRun> runs{item(QStringLiteral("Basmati rice 5 kg bag"), QStringLiteral("2012345678903"), 3, QStringLiteral("2012345678903")),
                             item(QStringLiteral("چائے کی پتی"), QStringLiteral("96385074"), 2, QStringLiteral("96385074")),
                             item(QStringLiteral("Cooking oil"), QStringLiteral("0f8e2d3c-1111-4222-8333-944455566677"), 2)};
  struct Shot {
    const char* name;
    LabelSpec spec;
  };
  LabelSpec qr = specOf("a4_24", LabelSymbology::qr);
  for (const Shot& s : {Shot{"a4_65_bar", specOf("a4_65")}, Shot{"a4_24_qr", qr}, Shot{"roll_50x25", specOf("roll_50x25")}}) {
    const LabelPdfResult r = test::await(buildLabelPdfBytes(QStringLiteral("PKR"), runs, QStringLiteral("Saleem Store"), s.spec));
    Pdf pdf(r.bytes);
    QImage page = pdf.render(0, 2);
    // Seven labels take up only the top of an A4 sheet, so the top third is kept. A roll page is
    // small and is rendered again at 6 pixels per point, about 850 pixels wide.
    if (QString::fromLatin1(s.name).startsWith(QStringLiteral("a4"))) page = page.copy(0, 0, page.width(), page.height() / 3);
    else page = pdf.render(0, 6);
    // The directory is a string macro joined to the literal when compiling. It has to exist
    // already, since QImage::save does not create folders.
    const QString path = QStringLiteral(QIRVANE_TEST_PNG_DIR "/label_pdf_%1.png").arg(QLatin1String(s.name));
    EXPECT_TRUE(page.save(path));
  }
}

}  // namespace
}  // namespace qirvane
