// The footer's QR code and the pictures of the chrome: logo, signatures, footer logo,
// their caches, the copy of the logo in the cache folder and loading without a network.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <cmath>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_qr.h"
#include "core/pdf/pdf_text.h"
#include "features/common/account/local_media.h"
#include "doc_fixture.h"
#include "support/await.h"
#include "support/test_env.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

namespace {

// What was read off a picture that holds a code. sidePx is in pixels of that picture, so a caller
// divides by its paint scale to compare with a size in points.
struct FoundQr {
  QString text;
  double sidePx = 0;
  QColor dark;
};

// Decodes one QR code from the picture, or gives nullopt when none can be read, which the tests
// take as "no code drawn". The view points into grey's own buffer, so grey has to stay alive and
// unchanged until ReadBarcode returns. The line length is passed as well because QImage pads rows
// to four bytes: a grey row 101 pixels wide takes 104.
std::optional<FoundQr> findQr(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result r = ZXing::ReadBarcode(view, hints);
  if (!r.isValid()) return std::nullopt;
  FoundQr out;
  out.text = QString::fromStdWString(r.text());
  const auto& pos = r.position();
  // The difference in x is the side only for an upright code, which is how the documents draw it;
  // a turned one would measure too short.
  out.sidePx = std::abs(pos.topRight().x - pos.topLeft().x);
  // The top-left finder pattern's outer ring is dark: one module in from the corner.
  const QRgb px = image.convertToFormat(QImage::Format_RGB32).pixel(pos.topLeft().x + 2, pos.topLeft().y + 2);
  out.dark = QColor(px);
  return out;
}

// The block painted at `scale` pixels per point on white.
QImage paintBlock(const BlockPtr& b, double width, double scale) {
  // The height depends on the width, since texts wrap, so it is asked first and the same pair is
  // then used for the picture and the paint rectangle.
  const double h = b->heightFor(width);
  // The extra 40 pixels are a white edge of 20 on each side, matching the shift below. Width 547
  // at scale 6 gives 3282 + 40 = 3322 pixels.
  QImage img(int(std::ceil(width * scale)) + 40, int(std::ceil(h * scale)) + 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  // One unit per point, as on the PDF writer, so text is drawn at its document size.
  img.setDotsPerMeterX(qRound(72 / 0.0254));
  // 72 / 0.0254 rounds to 2835 dots per metre, which is 72 per inch.
  img.setDotsPerMeterY(qRound(72 / 0.0254));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Shifted before scaling, so the edge is 20 pixels whatever the scale; the other way round it
  // would be 20 points, and at scale 6 the block would run off the picture.
  p.translate(20, 20);
  p.scale(scale, scale);
  b->paint(p, QRectF(0, 0, width, h));
  return img;
}

// Encodes in memory as PNG. PNG keeps colours exactly, so a test can compare a loaded pixel with
// the colour it put in.
QByteArray pngOf(const QImage& img) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

// One flat colour throughout, so a single pixel inside tells which picture was loaded.
QImage swatch(QColor c) {
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

TEST(FooterQr, ShownOnlyWithDataAndSizedPerLayout) {
  const QString data = QStringLiteral("https://qirvane.app/get?src=pdf");
  struct Case {
    const char* what;
    bool compact, entryInvoice, showQr;
    QString qrData;
    double side;  // points; 0 = no code
  };
  // The entry invoice takes 10 points off the regular code, and the compact footer has a smaller
  // one still. The last two rows reach "no code" by different ways: data of blanks with the switch
  // on, and good data with the switch off.
  const Case cases[] = {
      {"regular", false, false, true, data, 44},
      {"regular on an entry invoice", false, true, true, data, 34},
      {"compact", true, false, true, data, 30},
      {"blank data", false, false, true, QStringLiteral("   "), 0},
      {"switched off", false, false, false, data, 0},
  };
  // Six pixels per point leave the decoder enough detail: the 30 point code is about 180 pixels
  // wide. The tolerance of 1.5 points below is then 9 pixels.
  const double scale = 6;
  for (const Case& c : cases) {
    PdfFooterConfig f;
    f.enabled = true;
    f.title = QStringLiteral("Qirvane");
    f.tagline = QStringLiteral("Khata in one app");
    f.showQr = c.showQr;
    f.qrData = c.qrData;
    const QImage img = paintBlock(buildPdfFooter(f, c.compact, c.entryInvoice, false, {}), 547, scale);
    const auto qr = findQr(img);
    // Leaves the row here, since the checks below read through qr.
    if (c.side == 0) {
      EXPECT_FALSE(qr) << c.what;
      continue;
    }
    ASSERT_TRUE(qr) << c.what;
    EXPECT_EQ(qr->text, data) << c.what;
    EXPECT_NEAR(qr->sidePx / scale, c.side, 1.5) << c.what;
    // The three channel differences are added up and the sum must stay under 30, which lets edge
    // smoothing shift the shade a little but fails a black code.
    EXPECT_LT(std::abs(qr->dark.red() - colors::brandBlue.red()) + std::abs(qr->dark.green() - colors::brandBlue.green()) +
                  std::abs(qr->dark.blue() - colors::brandBlue.blue()),
              30)
        << c.what << " " << qr->dark.name().toStdString();
  }
  // A text no code can hold leaves an empty place of the same size.
  EXPECT_TRUE(qrMatrix(QString(8000, QLatin1Char('x'))).isEmpty());
  // The block keeps its 44 points even though its matrix is empty, so the rest of the footer does
  // not move when a text is too long to encode.
  EXPECT_EQ(pdfQrCode(QString(8000, QLatin1Char('x')), 44, colors::brandBlue)->heightFor(100), 44);
}

TEST(FooterQr, StatementPageCarriesTheCodeAndTheLogos) {
  DocEnv env = shopEnv();
  env.chrome.footer.showQr = true;
  env.chrome.footer.qrData = QStringLiteral("https://qirvane.app/install");
  env.chrome.footer.playStoreUrl = QStringLiteral("https://play.example/qirvane");
  env.chrome.footer.logo = builtInLogo();
  // The business is an optional that shopEnv fills; a different environment would have to set it
  // before this line. The strong red is picked up again by the pixel search below.
  env.chrome.business->logo = swatch(QColor(0xE1, 0x1D, 0x48));
  const QByteArray pdf = buildStatementPdfBytes(env, ledgerKhata(3), party(QStringLiteral("Ali Raza")));
  savePages(pdf, QStringLiteral("statement-qr-logo"), 150);
  // Rendered finer than the saved pictures: at 300 dpi a 44 point code is about 183 pixels wide,
  // at 150 dpi half of that.
  const auto pages = renderPdfToPngs(pdf, 300);
  ASSERT_FALSE(pages.pages.isEmpty());
  const QImage page = QImage::fromData(pages.pages.first());
  const auto qr = findQr(page);
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->text, "https://qirvane.app/install");
  // The logo's colour is on the page (top-left, in the header).
  const QImage head = page.copy(0, 0, page.width() / 3, page.height() / 6).convertToFormat(QImage::Format_RGB32);
  // Both loop conditions watch this flag, so the search ends at the first match. It steps two
  // pixels at a time, which is enough for an area of flat colour.
  bool logoSeen = false;
  for (int y = 0; y < head.height() && !logoSeen; y += 2)
    for (int x = 0; x < head.width() && !logoSeen; x += 2) {
      const QColor px(head.pixel(x, y));
      // Compared with a margin of 12 per channel, because drawing into the PDF and rendering it
      // back may scale and smooth the logo.
      logoSeen = std::abs(px.red() - 0xE1) < 12 && std::abs(px.green() - 0x1D) < 12 && std::abs(px.blue() - 0x48) < 12;
    }
  EXPECT_TRUE(logoSeen);
  ReadPdf read(pdf);
  EXPECT_TRUE(has(read.text(0), QStringLiteral("Scan to")));

  // A roll receipt takes the compact footer: the code beside the texts, still readable.
  env.chrome.business->settingsJson = QStringLiteral(R"({"pdf_docs":{"entry_invoice":{"paper_size":"80mm"}}})");
  // ledgerKhata(2) ends with 250000 - 120000 = 130000 paisa still owed, so the reason and a zero
  // balance are set by hand to make it a closed khata.
  KhataDocData kd = ledgerKhata(2);
  kd.khata->closeReason = QStringLiteral("paid");
  kd.khata->balancePaisa = 0;
  const QByteArray roll = buildKhataCloseReceiptPdfBytes(env, kd, party(QStringLiteral("Ali")));
  savePages(roll, QStringLiteral("close-receipt-80mm-qr"), 200);
  // The compact code is smaller, so the resolution is doubled: 30 points at 600 dpi come to 250
  // pixels.
  const auto rollPages = renderPdfToPngs(roll, 600);
  ASSERT_FALSE(rollPages.pages.isEmpty());
  const auto rollQr = findQr(QImage::fromData(rollPages.pages.first()));
  ASSERT_TRUE(rollQr);
  EXPECT_EQ(rollQr->text, "https://qirvane.app/install");
}

// ---- The compact footer on 58 mm paper -------------------------------------------------------

TEST(Footer58mm, ShrinkSizeKeepsFittingTextsAndScalesLongOnes) {
  const QString t = QStringLiteral("Qirvane Digital Khata");
  // Rounds the measured width up to a hundredth and adds another hundredth: 70.123 becomes 70.13,
  // then 70.14. The "half" case below expects exactly 3.25, so this has to follow the rounding of
  // the function under test; a bare textWidth would give a slightly different ratio.
  const double natural = std::ceil(textWidth(t, 6.5, true) * 100) / 100 + 0.01;
  struct Case {
    const char* what;
    double width, size;
  };
  // The size shrinks in proportion to the room: half the natural width gives 6.5 / 2 = 3.25, no
  // width gives 0, and spare width does not enlarge the text.
  for (const Case& c : {Case{"wider", natural + 40, 6.5}, Case{"exact", natural, 6.5}, Case{"half", natural / 2, 3.25}, Case{"none", 0, 0}})
    EXPECT_NEAR(pdfShrunkFontSize(t, 6.5, true, c.width), c.size, 1e-9) << c.what;
  // An empty text has nothing to shrink, so it keeps its size even at width 0, where the text
  // above went to 0.
  EXPECT_EQ(pdfShrunkFontSize(QString(), 6.5, true, 0), 6.5);
}

TEST(Footer58mm, LongTitleAndTaglineShrinkOntoOneLineEach) {
  const QString longTitle = QStringLiteral("Qirvane Digital Khata - bookkeeping for every small shop in town");
  const QString longTagline = QStringLiteral("Keep every customer's khata, payments and reminders in one free app on your phone");
  // The width left for the footer: the paper less 12 points on each side, about 164.4 - 24 =
  // 140.4.
  const double width = paperFormat(QStringLiteral("58mm")).width - 2 * 12;
  struct Case {
    const char* what;
    QString title, tagline;
    bool qr;
  };
  // The second row is the tightest for the title, as the code takes part of the same line.
  const Case cases[] = {
      {"long title", longTitle, QStringLiteral("Digital Khata"), false},
      {"long title beside the code", longTitle, QStringLiteral("Digital Khata"), true},
      {"long tagline", QStringLiteral("Qirvane"), longTagline, false},
  };
  for (const Case& c : cases) {
    PdfFooterConfig f;
    f.enabled = true;
    f.title = c.title;
    f.tagline = c.tagline;
    f.showQr = c.qr;
    f.qrData = QStringLiteral("https://qirvane.app/get");
    // Copied after the code settings are in place, so the two footers differ in their texts and
    // nothing else. Any difference in height then comes from a wrapped line.
    PdfFooterConfig shortTexts = f;
    shortTexts.title = QStringLiteral("Qirvane");
    shortTexts.tagline = QStringLiteral("Digital Khata");
    // Each text keeps one line: the footer is no taller than with short texts.
    const BlockPtr footer = buildPdfFooter(f, true, false, true, builtInLogo());
    // The fourth argument is true for both footers here and false in the 80 mm check below; it is
    // what makes long texts shrink instead of wrap. The 1e-6 absorbs floating point noise.
    EXPECT_LE(footer->heightFor(width), buildPdfFooter(shortTexts, true, false, true, builtInLogo())->heightFor(width) + 1e-6) << c.what;
    const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR) + QStringLiteral("/documents");
    QDir().mkpath(dir);
    // Saved for looking at, not checked. Blanks in the case name become dashes, as in
    // footer-58mm-long-title-beside-the-code.png.
    paintBlock(footer, width, 8)
        .save(dir + QStringLiteral("/footer-58mm-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')) +
              QStringLiteral(".png"));
  }
  // On 80 mm paper the title keeps its size and wraps instead.
  PdfFooterConfig f;
  f.enabled = true;
  f.title = longTitle;
  // Same width and settings as the long one, so the extra height can only come from the title's
  // added lines.
  PdfFooterConfig one = f;
  one.title = QStringLiteral("Qirvane");
  EXPECT_GT(buildPdfFooter(f, true, false, false, {})->heightFor(width), buildPdfFooter(one, true, false, false, {})->heightFor(width));
}

TEST(Footer58mm, RollReceiptShowsTheWholeLongTitleAndTagline) {
  DocEnv env = shopEnv();
  env.chrome.footer.enabled = true;
  env.chrome.footer.title = QStringLiteral("Qirvane Digital Khata - bookkeeping for every small shop in town");
  env.chrome.footer.tagline = QStringLiteral("Keep every customer's khata, payments and reminders in one free app on your phone");
  env.chrome.footer.logo = builtInLogo();
  env.chrome.business->settingsJson = QStringLiteral(R"({"pdf_docs":{"entry_invoice":{"paper_size":"58mm"}}})");
  KhataDocData kd = ledgerKhata(2);
  kd.khata->closeReason = QStringLiteral("paid");
  kd.khata->balancePaisa = 0;
  const QByteArray roll = buildKhataCloseReceiptPdfBytes(env, kd, party(QStringLiteral("Ali")));
  savePages(roll, QStringLiteral("close-receipt-58mm-long-footer-title"), 300);
  ReadPdf read(roll);
  // Stops here if the roll was split, since the checks below look at page 0 alone.
  ASSERT_EQ(read.pages(), 1);
  // 58 mm in points: 58 / 25.4 * 72 = 164.41.
  EXPECT_NEAR(read.size(0).width(), 164.41, 0.5);
  EXPECT_TRUE(has(read.text(0), env.chrome.footer.title));
  EXPECT_TRUE(has(read.text(0), env.chrome.footer.tagline));
  // Every text stays on the paper.
  const QRectF all = read.doc.getAllText(0).boundingRectangle();
  // The rectangle encloses the whole page's text, so its left and right edges stand for the
  // outermost glyphs on either side.
  EXPECT_GE(all.left(), 0);
  EXPECT_LE(all.right(), read.size(0).width());
}

// ---- Pictures ------------------------------------------------------------------------------

struct FakeSource {
  // Bytes by key. A key that is absent answers nullopt, just as the offline switch does, while
  // `throws` makes the read fail with an exception.
  QHash<QString, QByteArray> files;
  bool offline = false;
  bool throws = false;
  // Counts reads asked for, failed ones included. Tests set it to zero and compare afterwards to
  // prove that a cache answered instead.
  int calls = 0;
};

// A coroutine, so both parameters are taken by value and live in its frame until it ends. The
// exception is kept in the task and comes out where the task is awaited, not at the call.
QCoro::Task<std::optional<QByteArray>> fakeRead(std::shared_ptr<FakeSource> s, QString key) {
  ++s->calls;
  if (s->throws) throw std::runtime_error("network down");
  if (s->offline || !s->files.contains(key)) co_return std::nullopt;
  co_return s->files.value(key);
}

// The lambda is a plain function that starts fakeRead and passes it its own share of the source.
// Were the lambda itself a coroutine, its captures would have to outlive the pending read.
ImageBytesSource sourceOf(const std::shared_ptr<FakeSource>& s) {
  return [s](QString key) { return fakeRead(s, std::move(key)); };
}

class ChromePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The picture caches are shared by the whole process. Left filled, they would answer for a key
    // loaded by an earlier test and upset the call counts.
    clearPdfImageCaches();
    src->files.insert(QStringLiteral("biz/logo-1.png"), pngOf(swatch(Qt::red)));
    src->files.insert(QStringLiteral("https://cdn.example/footer.png"), pngOf(swatch(Qt::green)));
    // Readable bytes that do not decode, to tell a bad picture apart from a missing one.
    src->files.insert(QStringLiteral("junk"), QByteArray("not a picture"));
    cacheDir = test::testDir() + QStringLiteral("/cache");
  }
  void TearDown() override { clearPdfImageCaches(); }
  std::shared_ptr<FakeSource> src = std::make_shared<FakeSource>();
  QString cacheDir;
  // Has the form of a UUID because logoCachePath gives no file name for other ids.
  const QString biz = QStringLiteral("0190ab12-3456-7890-abcd-ef0123456789");
};

TEST_F(ChromePictures, LogoIsCopiedToTheCacheFolderAndDrawnOffline) {
  const QImage first = test::await(fetchBusinessLogo(sourceOf(src), cacheDir, biz, QStringLiteral("biz/logo-1.png")));
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(QColor(first.pixel(5, 5)), QColor(Qt::red));
  const auto path = logoCachePath(cacheDir, biz, QStringLiteral("biz/logo-1.png"));
  ASSERT_TRUE(path);
  EXPECT_TRUE(QFile::exists(*path));
  // A restart without a network: the copy is used and the source is not asked.
  clearPdfImageCaches();
  // With the memory caches emptied and the source refusing, the copy on disk is the one place left
  // that can supply the red logo.
  src->offline = true;
  src->calls = 0;
  const QImage again = test::await(fetchBusinessLogo(sourceOf(src), cacheDir, biz, QStringLiteral("biz/logo-1.png")));
  EXPECT_EQ(QColor(again.pixel(5, 5)), QColor(Qt::red));
  EXPECT_EQ(src->calls, 0);
  // A changed logo (a new key) has no copy yet: offline it is left out.
  EXPECT_TRUE(test::await(fetchBusinessLogo(sourceOf(src), cacheDir, biz, QStringLiteral("biz/logo-2.png"))).isNull());
}

// Wraps the direct read of a local file in a coroutine so it fits the source type. Folder and key
// are taken by value for the life of the frame.
QCoro::Task<std::optional<QByteArray>> readStaged(QString folder, QString key) { co_return readLocalMedia(folder, key); }

// A logo staged as the business profile stages it (the business's "business_logo"
// folder of the account's media) is the logo a statement prints.
TEST_F(ChromePictures, AStagedBusinessLogoIsPrintedOnTheStatement) {
  const QString media = test::testDir() + QStringLiteral("/media");
  // Staging returns the key under which the bytes can be read back, and that same key goes through
  // fetchBusinessLogo below like one for a remote picture.
  const QString key = stageLocalMedia(media, biz, pngOf(swatch(QColor(0x12, 0x8C, 0x7E))), QStringLiteral("business_logo"));
  ASSERT_TRUE(key.startsWith(QStringLiteral("biz/") + biz + QStringLiteral("/business_logo/")));
  const ImageBytesSource local = [media](QString k) { return readStaged(media, std::move(k)); };
  DocEnv env = shopEnv();
  env.chrome.business->logo = test::await(fetchBusinessLogo(local, cacheDir, biz, key));
  ASSERT_FALSE(env.chrome.business->logo.isNull());
  const QByteArray pdf = buildStatementPdfBytes(env, ledgerKhata(3), party(QStringLiteral("Ali Raza")));
  savePages(pdf, QStringLiteral("statement-staged-logo"), 150);
  QFile saved(QStringLiteral(QIRVANE_TEST_PNG_DIR) + QStringLiteral("/documents/statement-staged-logo.pdf"));
  // A PDF for looking at; when the file cannot be opened the test simply goes on.
  if (saved.open(QIODevice::WriteOnly)) saved.write(pdf);
  const auto pages = renderPdfToPngs(pdf, 150);
  ASSERT_FALSE(pages.pages.isEmpty());
  const QImage head = QImage::fromData(pages.pages.first()).convertToFormat(QImage::Format_RGB32);
  const QImage corner = head.copy(0, 0, head.width() / 3, head.height() / 6);
  bool seen = false;
  // Looks at each pixel of the corner, since this page is rendered at half the resolution of the
  // test with the QR code.
  for (int y = 0; y < corner.height() && !seen; ++y)
    for (int x = 0; x < corner.width() && !seen; ++x) {
      const QColor px(corner.pixel(x, y));
      seen = std::abs(px.red() - 0x12) < 12 && std::abs(px.green() - 0x8C) < 12 && std::abs(px.blue() - 0x7E) < 12;
    }
  EXPECT_TRUE(seen) << "the staged logo's colour in the header";
}

TEST_F(ChromePictures, OnlyUuidBusinessIdsNameACacheFile) {
  struct Case {
    QString id;
    bool file;
  };
  // The id becomes part of a file name, so ids that could climb out of the folder must give no
  // path. The last one starts with a valid UUID, which shows that the whole id is matched and not
  // just its beginning.
  for (const Case& c : {Case{biz, true}, Case{QStringLiteral("../../etc"), false}, Case{QStringLiteral("b1/../x"), false},
                        Case{QStringLiteral(""), false}, Case{biz + QStringLiteral("/.."), false}}) {
    const auto path = logoCachePath(cacheDir, c.id, QStringLiteral("k"));
    EXPECT_EQ(path.has_value(), c.file) << c.id.toStdString();
    if (path) {
      // Equal folders mean the file lies directly in the cache folder, neither above it nor in a
      // folder below.
      EXPECT_EQ(QFileInfo(*path).absolutePath(), QDir(cacheDir).absolutePath());
    }
  }
  // Without a file name the logo still loads, it is just not copied.
  clearPdfImageCaches();
  EXPECT_FALSE(test::await(fetchBusinessLogo(sourceOf(src), cacheDir, QStringLiteral("../x"), QStringLiteral("biz/logo-1.png"))).isNull());
  // "../x" joined to the cache folder as a path would have landed here, one level up.
  EXPECT_FALSE(QDir(cacheDir + QStringLiteral("/..")).exists(QStringLiteral("x")));
}

TEST_F(ChromePictures, FailuresGiveNoPictureOrTheBuiltInLogo) {
  struct Case {
    const char* what;
    bool offline, throws;
    QString key;
  };
  for (const Case& c : {Case{"missing", false, false, QStringLiteral("nope")}, Case{"not a picture", false, false, QStringLiteral("junk")},
                        Case{"offline", true, false, QStringLiteral("biz/logo-1.png")},
                        Case{"source fails", false, true, QStringLiteral("biz/logo-1.png")}}) {
    // Emptied for each case, so that no picture from a previous round can hide the failure.
    clearPdfImageCaches();
    src->offline = c.offline;
    src->throws = c.throws;
    // The await has to return normally even when the source throws: the failure ends as an empty
    // image, not as an exception that would stop the document.
    EXPECT_TRUE(test::await(fetchPdfImage(sourceOf(src), c.key)).isNull()) << c.what;
    EXPECT_EQ(test::await(footerLogo(sourceOf(src), c.key)), builtInLogo()) << c.what;
  }
  // Switched back before the calls below; otherwise the fetched logo would come out as the
  // built-in one.
  src->offline = src->throws = false;
  EXPECT_EQ(test::await(footerLogo(sourceOf(src), QStringLiteral("   "))), builtInLogo());
  EXPECT_EQ(test::await(footerLogo(sourceOf(src), std::nullopt)), builtInLogo());
  EXPECT_FALSE(builtInLogo().isNull());
  // A fetched footer logo and a stored image are kept: the second load asks nobody.
  src->calls = 0;
  // The source knows the address without blanks, so a green picture proves that the key is trimmed
  // before it is asked for. The next call, without blanks, then finds the same cache entry.
  const QImage green = test::await(footerLogo(sourceOf(src), QStringLiteral(" https://cdn.example/footer.png ")));
  EXPECT_EQ(QColor(green.pixel(3, 3)), QColor(Qt::green));
  test::await(footerLogo(sourceOf(src), QStringLiteral("https://cdn.example/footer.png")));
  test::await(fetchPdfImage(sourceOf(src), QStringLiteral("biz/logo-1.png")));
  test::await(fetchPdfImage(sourceOf(src), QStringLiteral("biz/logo-1.png")));
  // Four loads, two reads: one for the footer logo and one for the stored image.
  EXPECT_EQ(src->calls, 2);
  // The junk bytes were never cached: asked again each time.
  test::await(fetchPdfImage(sourceOf(src), QStringLiteral("junk")));
  test::await(fetchPdfImage(sourceOf(src), QStringLiteral("junk")));
  EXPECT_EQ(src->calls, 4);
}

TEST_F(ChromePictures, ChromeInputsGetTheirPicturesAndCompletionIsOptional) {
  DocEnv env = shopEnv();
  src->files.insert(QStringLiteral("sig/biz.png"), pngOf(swatch(Qt::blue)));
  ChromeImageKeys keys;
  keys.logo = QStringLiteral("biz/logo-1.png");
  keys.businessSignature = QStringLiteral("sig/biz.png");
  // Not in the source, so this one stays empty while the other pictures still arrive.
  keys.userSignature = QStringLiteral("sig/missing.png");
  env.chrome.footer.logoUrl = QStringLiteral("https://cdn.example/footer.png");
  const ChromeInputs in = test::await(withChromeImages(env.chrome, keys, sourceOf(src), cacheDir));
  EXPECT_EQ(QColor(in.business->logo.pixel(1, 1)), QColor(Qt::red));
  EXPECT_EQ(QColor(in.business->signature.pixel(1, 1)), QColor(Qt::blue));
  EXPECT_TRUE(in.userSignature.isNull());
  EXPECT_EQ(QColor(in.footer.logo.pixel(1, 1)), QColor(Qt::green));
  // A disabled footer fetches no footer logo.
  env.chrome.footer.enabled = false;
  // logoUrl is still set, so the disabled footer is the sole reason for the missing logo.
  EXPECT_TRUE(test::await(withChromeImages(env.chrome, {}, sourceOf(src), cacheDir)).footer.logo.isNull());

  // Unbound, the inputs pass through; bound, the completion runs.
  setChromeCompleter({});
  EXPECT_EQ(test::await(completeChrome(env.chrome)).business->name, env.chrome.business->name);
  // Changes the name at once, then passes the inputs by value to an inner coroutine without
  // captures, so nothing pending refers to this lambda.
  setChromeCompleter([](ChromeInputs c) -> QCoro::Task<ChromeInputs> {
    c.business->name = QStringLiteral("Completed");
    return [](ChromeInputs v) -> QCoro::Task<ChromeInputs> { co_return v; }(std::move(c));
  });
  EXPECT_EQ(test::await(completeChrome(env.chrome)).business->name, "Completed");
  // The completer is global to the process; taken off again so later tests get their inputs
  // unchanged.
  setChromeCompleter({});
}

// Which signature a signed document carries: the profile's whenever the profile names
// one (left blank when it cannot be read), else the business's; none on a hand-signed line.
TEST_F(ChromePictures, TheSignatureComesFromTheProfileWheneverItNamesOne) {
  src->files.insert(QStringLiteral("sig/biz.png"), pngOf(swatch(Qt::blue)));
  src->files.insert(QStringLiteral("sig/me.png"), pngOf(swatch(Qt::magenta)));
  struct Case {
    const char* what;
    QString userKey, mode;
    // An invalid colour equals neither magenta nor blue, so such a row demands that both are
    // absent.
    QColor expected;  // invalid: no picture above the line
  };
  const Case cases[] = {
      {"the profile's own", QStringLiteral("sig/me.png"), QStringLiteral("digital"), QColor(Qt::magenta)},
      {"a profile signature that cannot be read", QStringLiteral("sig/missing.png"), QStringLiteral("digital"), QColor()},
      {"a profile signature that is not a picture", QStringLiteral("junk"), QStringLiteral("digital"), QColor()},
      {"no profile signature", QString(), QStringLiteral("digital"), QColor(Qt::blue)},
      {"a line to sign by hand", QStringLiteral("sig/me.png"), QStringLiteral("line"), QColor()},
  };
  for (const Case& c : cases) {
    DocEnv env = shopEnv();
    ChromeImageKeys keys;
    keys.businessSignature = QStringLiteral("sig/biz.png");
    keys.userSignature = c.userKey;
    const ChromeInputs in = test::await(withChromeImages(env.chrome, keys, sourceOf(src), cacheDir));
    ChromeOptions o;
    PdfDocConfig cfg = pdfDocConfig(QStringLiteral("{}"), QStringLiteral("sale_invoice"));
    // The mode goes in through the override, so the result does not hang on the shop's settings.
    // The stamp is switched off to leave the signature as the one picture in the block.
    cfg.signatureMode = c.mode;
    cfg.showStamp = false;
    o.configOverride = cfg;
    const PdfChrome chrome = loadPdfChrome(in, QStringLiteral("sale_invoice"), o);
    // Expected in the rows without a picture too: the line to sign on is still drawn.
    ASSERT_TRUE(chrome.signature) << c.what;
    const QImage img = paintBlock(chrome.signature, 150, 2);
    // Searches to the end without stopping early, because the wrong signature must be shown absent
    // as well as the right one present.
    bool magenta = false, blue = false;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor px(img.pixel(x, y));
        magenta |= px == QColor(Qt::magenta);
        blue |= px == QColor(Qt::blue);
      }
    EXPECT_EQ(magenta, c.expected == QColor(Qt::magenta)) << c.what;
    EXPECT_EQ(blue, c.expected == QColor(Qt::blue)) << c.what;
  }
}

// The logo, the signatures and the footer's logo are asked for together, so a slow
// network holds a document once, not once per picture.
QCoro::Task<std::optional<QByteArray>> heldRead(std::shared_ptr<FakeSource> s, QObject* gate, QString key) {
  // Counted before the wait, so the number shows how many reads were asked for while none had been
  // answered.
  ++s->calls;
  // Held until the gate opens (its name is set); a read asked after that answers at once.
  if (gate->objectName().isEmpty()) co_await qCoro(gate, &QObject::objectNameChanged);
  co_return s->files.contains(key) ? std::optional<QByteArray>(s->files.value(key)) : std::nullopt;
}

TEST_F(ChromePictures, ThePicturesOfADocumentAreFetchedTogether) {
  src->files.insert(QStringLiteral("sig/biz.png"), pngOf(swatch(Qt::blue)));
  src->files.insert(QStringLiteral("sig/me.png"), pngOf(swatch(Qt::magenta)));
  DocEnv env = shopEnv();
  env.chrome.footer.logoUrl = QStringLiteral("https://cdn.example/footer.png");
  ChromeImageKeys keys{QStringLiteral("biz/logo-1.png"), QStringLiteral("sig/biz.png"), QStringLiteral("sig/me.png")};
  QObject gate;
  const ImageBytesSource held = [s = src, g = &gate](QString key) { return heldRead(s, g, std::move(key)); };
  // -1 tells a timer that did not fire from one that saw no reads.
  int askedBeforeAnyAnswer = -1;
  // A zero timer runs once the event loop turns, after withChromeImages has started its reads.
  // Fetching one picture after another would have asked for a single one by then.
  QTimer::singleShot(0, &gate, [&] {
    // Must come before the name is set: setting it emits the signal that lets the held reads go
    // on.
    askedBeforeAnyAnswer = src->calls;
    gate.setObjectName(QStringLiteral("open"));
  });
  const ChromeInputs in = test::await(withChromeImages(env.chrome, keys, held, cacheDir));
  // The logo, two signatures and the footer logo.
  EXPECT_EQ(askedBeforeAnyAnswer, 4);
  EXPECT_EQ(QColor(in.business->logo.pixel(1, 1)), QColor(Qt::red));
  EXPECT_EQ(QColor(in.business->signature.pixel(1, 1)), QColor(Qt::blue));
  EXPECT_EQ(QColor(in.userSignature.pixel(1, 1)), QColor(Qt::magenta));
  EXPECT_EQ(QColor(in.footer.logo.pixel(1, 1)), QColor(Qt::green));
}

}  // namespace
