/*
 * Checks the desktop host's plugins by calling them through their typed facades against real
 * files, a real clipboard and real Qt dialogs. Each test gets a fresh registry from the fixture,
 * wraps it in the facade it needs, then awaits the answer or takes the error code of a failing
 * call. The registry is the only thing renewed: settings, clipboard, URL handlers, standard
 * folders and the current directory belong to the process or the user, so tests put handlers and
 * the directory back themselves. Dialog tests start the call first, find the dialog among the
 * visible top-level widgets, close it and only then await the result.
 */
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <functional>

#include "core/platform/channels.h"
#include "core/platform/facades.h"
#include "core/platform/plugin_registry.h"
#include "host.h"
#include "host_plugins.h"
#include "host/url_handler.h"
#include "platform/plugin_test_util.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::await;
using test::failureCode;

// The array is declared before the buffer that writes into it, so it outlives the buffer. QBuffer
// keeps nothing back, so the bytes are complete although the buffer is still open at the return.
QByteArray encode(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out;
}

// The size an image shows at when its orientation tag is honoured.
QSize shownSize(const QByteArray& bytes) {
  // QBuffer takes a pointer to an array it may change, so the const argument needs a local copy.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // QImageReader ignores the orientation tag unless told otherwise. The size is taken from the
  // image read, because the reader's own size() reports the stored size without the turn.
  reader.setAutoTransform(true);
  return reader.read().size();
}

// The writer gives a matrix of modules, which ToMatrix turns into one grey byte per pixel, black
// as 0 and white as 255. The margin leaves the quiet zone a reader needs around the code.
QByteArray barcodePng(ZXing::BarcodeFormat format, const std::string& text, int width, int height) {
  const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
  const auto matrix = ZXing::ToMatrix<uint8_t>(bits);
  // Sized from the matrix and not from the arguments, so the row copy stays in bounds whatever
  // size the writer settles on.
  QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
  // Rows are copied one by one because QImage pads each line to a multiple of 4 bytes while the
  // matrix is packed: a width of 242 takes 244 bytes in the image. One copy of the whole block
  // would shear the code.
  for (int y = 0; y < matrix.height(); ++y)
    std::memcpy(image.scanLine(y), matrix.data() + y * matrix.width(), size_t(matrix.width()));
  return encode(image, "PNG");
}

// The desktop plugins, registered as the host registers them (without a window).
class HostPlugins : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no plugin instance is carried from one test
  // to the next through this registry.
  void SetUp() override { RegisterGeneratedPlugins(&registry); }
  PluginRegistry registry;
};

// Values are written through one registry and read through a second one, so what comes back has
// passed through storage and not just through the first plugin's memory.
TEST_F(HostPlugins, KeyValueStoreKeepsKindsAcrossRestarts) {
  const KeyValueStore store(&registry);
  await(store.set(QStringLiteral("language"), QStringLiteral("ur")));
  await(store.set(QStringLiteral("opens"), 12));
  // Larger than 32 bits can hold: a store that narrowed it would answer 705032704.
  await(store.set(QStringLiteral("big"), qint64(5000000000)));
  await(store.set(QStringLiteral("seen"), true));
  await(store.set(QStringLiteral("ratio"), 0.25));
  await(store.set(QStringLiteral("tabs"), QStringList{QStringLiteral("home"), QStringLiteral("khata")}));
  // A list of one has to come back as a list and not as the plain text "only"; the empty list
  // further down is the other edge of the same rule.
  await(store.set(QStringLiteral("one"), QStringList{QStringLiteral("only")}));
  // Texts that the settings file format treats specially come back as they went in.
  const QStringList awkward = {QStringLiteral("a, b"), QStringLiteral("@Invalid()"), QStringLiteral("true"),
                               QStringLiteral(""), QStringLiteral(" spaced "), QStringLiteral("x=y;z\\n\"q\""),
                               QStringLiteral("خاتہ")};
  for (int i = 0; i < awkward.size(); ++i) await(store.set(QStringLiteral("text%1").arg(i), awkward[i]));
  await(store.set(QStringLiteral("none"), QStringList{}));
  // QSettings takes a slash in a key as a group separator, and = and ; have a meaning in INI
  // files, so such a key must be escaped to name the same value later.
  await(store.set(QStringLiteral("key with / and = and ;"), QStringLiteral("v")));

  PluginRegistry restarted;  // a new start reads the same file
  RegisterGeneratedPlugins(&restarted);
  const KeyValueStore again(&restarted);
  EXPECT_EQ(await(again.getString(QStringLiteral("language"))), QStringLiteral("ur"));
  EXPECT_EQ(await(again.getInt(QStringLiteral("opens"))), 12);
  EXPECT_EQ(await(again.getInt(QStringLiteral("big"))), qint64(5000000000));
  EXPECT_TRUE(await(again.getBool(QStringLiteral("seen"))));
  EXPECT_DOUBLE_EQ(await(again.getDouble(QStringLiteral("ratio"))), 0.25);
  EXPECT_EQ(await(again.getStringList(QStringLiteral("tabs"))), (QStringList{QStringLiteral("home"), QStringLiteral("khata")}));
  EXPECT_EQ(await(again.getStringList(QStringLiteral("one"))), QStringList{QStringLiteral("only")});
  // The fallback differs from each stored text, so the empty text at index 3 shows that a stored
  // empty value is not mistaken for a missing one.
  for (int i = 0; i < awkward.size(); ++i)
    EXPECT_EQ(await(again.getString(QStringLiteral("text%1").arg(i), QStringLiteral("fallback"))), awkward[i]) << i;
  EXPECT_EQ(await(again.getStringList(QStringLiteral("none"))), QStringList());
  EXPECT_EQ(await(again.getString(QStringLiteral("key with / and = and ;"))), QStringLiteral("v"));
  // Missing or unreadable values answer the fallback.
  EXPECT_EQ(await(again.getInt(QStringLiteral("language"), -1)), -1);
  // The fallback is true because false is also what an empty value converts to; only true proves
  // that the fallback was used.
  EXPECT_EQ(await(again.getBool(QStringLiteral("absent"), true)), true);
  EXPECT_EQ(await(again.getString(QStringLiteral("absent"), QStringLiteral("en"))), QStringLiteral("en"));

  await(again.remove(QStringLiteral("opens")));
  // This holds as soon as one of the two stores no longer has the key. The next line is the
  // stricter one for the store that removed it.
  EXPECT_FALSE(await(store.contains(QStringLiteral("opens"))) && await(again.contains(QStringLiteral("opens"))));
  EXPECT_FALSE(await(again.keys()).contains(QStringLiteral("opens")));

  // A map is not a kind the store keeps, and an empty key names nothing; both calls fail with a
  // code.
  EXPECT_EQ(failureCode(store.set(QStringLiteral("map"), QVariantMap{{QStringLiteral("a"), 1}})), QStringLiteral("bad_arguments"));
  EXPECT_EQ(failureCode(store.set(QString(), 1)), QStringLiteral("bad_arguments"));
}

TEST_F(HostPlugins, UrlLauncherOpensLinksThroughTheDesktop) {
  // The catcher stands in for the desktop's applications: QDesktopServices calls its "handle" slot
  // by name for each scheme set here, so no dialler, mail program or browser is opened.
  UrlCatcher catcher;
  for (const char* scheme : {"tel", "sms", "mailto", "https"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "handle");
  const QList<QUrl> links = {QUrl(QStringLiteral("tel:+923001234567")),
                             QUrl(QStringLiteral("sms:+923001234567?body=Salam%20bhai")),
                             QUrl(QStringLiteral("mailto:help@example.com?subject=Khata")),
                             QUrl(QStringLiteral("https://wa.me/923001234567?text=Baqaya%20Rs%20500"))};
  const UrlLauncher launcher(&registry);
  for (const QUrl& url : links) {
    EXPECT_TRUE(await(launcher.canLaunch(url))) << url.toString().toStdString();
    EXPECT_TRUE(await(launcher.launch(url))) << url.toString().toStdString();
  }
  // URL handlers are shared by the whole process; left in place, they would go on catching links
  // in later tests.
  for (const char* scheme : {"tel", "sms", "mailto", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  // Comparing whole URLs in order shows that each link arrived once and that its query, with
  // escapes such as %20, was not rewritten.
  EXPECT_EQ(catcher.urls, links);
  EXPECT_FALSE(await(launcher.canLaunch(QUrl(QStringLiteral("no scheme here")))));
  EXPECT_EQ(failureCode(launcher.launch(QUrl())), QStringLiteral("bad_arguments"));

  // Links from outside never reach local files or other handlers.
  UrlCatcher other;
  const QStringList refused = {"file:///etc/passwd", "smb://host/share", "javascript:alert(1)", "qirvane://khata/1",
                               "FILE:///home/x/run.desktop"};
  // Each refused scheme gets a handler too, so a link that slipped through would be recorded in
  // this catcher instead of opening something. QUrl lowers the scheme itself, so "FILE:" and
  // "file:" share one handler, and the upper-case link checks that spelling does not get round the
  // refusal.
  for (const QString& link : refused) QDesktopServices::setUrlHandler(QUrl(link).scheme().toLower(), &other, "handle");
  for (const QString& link : refused) {
    EXPECT_FALSE(await(launcher.canLaunch(QUrl(link)))) << link.toStdString();
    EXPECT_EQ(failureCode(launcher.launch(QUrl(link))), QStringLiteral("bad_arguments")) << link.toStdString();
  }
  for (const QString& link : refused) QDesktopServices::unsetUrlHandler(QUrl(link).scheme().toLower());
  EXPECT_TRUE(other.urls.isEmpty());
  // A scheme of an application's own is not refused as such: this one is let through, while
  // qirvane: above is not.
  QDesktopServices::setUrlHandler(QStringLiteral("whatsapp"), &catcher, "handle");
  EXPECT_TRUE(await(launcher.launch(QUrl(QStringLiteral("whatsapp://send?phone=923001234567")))));
  QDesktopServices::unsetUrlHandler(QStringLiteral("whatsapp"));
}

TEST_F(HostPlugins, ScannerReadsCodesFromImagesAndTypedInput) {
  struct Case {
    ZXing::BarcodeFormat format;
    std::string text;
    int width;
    int height;
    const char* name;
  };
  // The names in the last column are the format names callers receive, which do not always match
  // the enum's spelling: EAN13 is answered as "EAN-13".
  const Case cases[] = {
      {ZXing::BarcodeFormat::QRCode, "qirvane://party/42", 240, 240, "QRCode"},
      {ZXing::BarcodeFormat::Code128, "SKU-00917", 400, 120, "Code128"},
      {ZXing::BarcodeFormat::EAN13, "5901234123457", 400, 120, "EAN-13"},
      // A photo with the code filling it: the reader must not end the program over it.
      {ZXing::BarcodeFormat::Code128, "SKU-00917", 2400, 900, "Code128"},
  };
  const Scanner scanner(&registry);
  EXPECT_FALSE(await(scanner.cameraAvailable()));
  for (const Case& c : cases) {
    const QList<ScanResult> found = await(scanner.decodeImage(barcodePng(c.format, c.text, c.width, c.height)));
    // Fatal on purpose, since the lines below index the first result and an empty list has none.
    ASSERT_EQ(found.size(), 1) << c.name;
    EXPECT_EQ(found[0].text.toStdString(), c.text);
    EXPECT_EQ(found[0].format, QString::fromLatin1(c.name));
  }
  // From a file, as when the user picks a photo of a code.
  const QString path = test::testDir() + QStringLiteral("/code.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(barcodePng(ZXing::BarcodeFormat::QRCode, "INV-2024-0042", 200, 200));
  // Closed before decoding, because QFile buffers its writes and the scanner is given only the
  // path.
  file.close();
  const QList<ScanResult> fromFile = await(scanner.decodeFile(path));
  ASSERT_EQ(fromFile.size(), 1);
  EXPECT_EQ(fromFile[0].text, QStringLiteral("INV-2024-0042"));

  QImage blank(200, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  // An image without a code is a valid answer, the empty list. Bytes that are no image and a file
  // that is missing are failures, each with its own code.
  EXPECT_TRUE(await(scanner.decodeImage(encode(blank, "PNG"))).isEmpty());
  EXPECT_EQ(failureCode(scanner.decodeImage(QByteArray("not an image"))), QStringLiteral("bad_arguments"));
  EXPECT_EQ(failureCode(scanner.decodeFile(test::testDir() + QStringLiteral("/missing.png"))), QStringLiteral("not_found"));

  // The spaces in front and the line ending behind are dropped, as when a code arrives as key
  // presses ending in Enter. Input that is only white space leaves nothing after that and is
  // refused below.
  const ScanResult typed = await(scanner.typedCode(QStringLiteral("  8964000123456\r\n")));
  EXPECT_EQ(typed.text, QStringLiteral("8964000123456"));
  EXPECT_EQ(typed.format, QStringLiteral("typed"));
  EXPECT_EQ(failureCode(scanner.typedCode(QStringLiteral(" \t"))), QStringLiteral("bad_arguments"));
}

TEST_F(HostPlugins, UnavailableFacilitiesSaySoWithTheirCode) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>()> available;
    // Returns the error code instead of the task, so that calls with different result types fit in
    // one table.
    std::function<QString()> operation;
  };
  // The closures copy this pointer, so they need not capture the fixture. It points at a member
  // that lives until the test ends.
  PluginRegistry* r = &registry;
  const Case cases[] = {
      {"push", [r] { return PushMessaging(r).isAvailable(); }, [r] { return failureCode(PushMessaging(r).token()); }},
      {"firebase", [r] { return FirebaseCore(r).isAvailable(); }, [r] { return failureCode(FirebaseCore(r).initialize()); }},
      {"google", [r] { return GoogleSignIn(r).isAvailable(); }, [r] { return failureCode(GoogleSignIn(r).signIn()); }},
      {"apple", [r] { return AppleSignIn(r).isAvailable(); }, [r] { return failureCode(AppleSignIn(r).signIn()); }},
      {"review", [r] { return InAppReview(r).isAvailable(); }, [r] { return failureCode(InAppReview(r).requestReview()); }},
      {"biometrics", [r] { return Biometrics(r).isAvailable(); },
       [r] { return failureCode(Biometrics(r).authenticate(QStringLiteral("Unlock"))); }},
      {"webview", [r] { return WebView(r).isAvailable(); },
       [r] { return failureCode(WebView(r).open(QUrl(QStringLiteral("https://example.com")))); }},
  };
  // Both halves matter: a caller that skips the availability question must still get "unavailable"
  // from the operation itself.
  for (const Case& c : cases) {
    EXPECT_FALSE(await(c.available())) << c.name;
    EXPECT_EQ(c.operation(), QStringLiteral("unavailable")) << c.name;
  }
  // Notifications need a system tray, which the offscreen session lacks.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_FALSE(await(LocalNotifications(r).isAvailable()));
  EXPECT_EQ(failureCode(LocalNotifications(r).show(1, QStringLiteral("Backup ready"), QString())), QStringLiteral("unavailable"));
}

TEST_F(HostPlugins, ImageCompressorScalesDownToTheMinimumsOnly) {
  struct Case {
    QSize source;
    int minimum;
    QSize expected;
  };
  // The factor is the larger of minimum/width and minimum/height, and at most 1. For 2000x1500 and
  // 512 these are 0.256 and 0.341, so 0.341 is used and the result is 683x512. For 1000x500 the
  // larger is 1.024, which would enlarge, so the image keeps its size.
  const Case cases[] = {
      {{2000, 1500}, 512, {683, 512}},  // the shorter side lands on the minimum
      {{1500, 2000}, 512, {512, 683}},
      {{1000, 500}, 512, {1000, 500}},  // already below a minimum: kept
      {{300, 200}, 512, {300, 200}},    // never scaled up
  };
  const ImageCompressor compressor(&registry);
  for (const Case& c : cases) {
    QImage image(c.source, QImage::Format_ARGB32);
    // Half transparent, though JPEG has no alpha channel, so the compressor also has to cope with
    // a source it cannot store as it is.
    image.fill(QColor(200, 30, 30, 128));
    const QByteArray out = await(compressor.compress(encode(image, "PNG"), c.minimum, c.minimum, 70));
    ASSERT_TRUE(out.startsWith("\xFF\xD8")) << "not a JPEG";
    const QImage back = QImage::fromData(out);
    EXPECT_EQ(back.size(), c.expected) << c.source.width() << "x" << c.source.height();
  }
  // Turned upright from the orientation tag, and the tag is not carried over.
  QImage wide(40, 20, QImage::Format_RGB32);
  wide.fill(Qt::white);
  // A JPEG with an EXIF orientation of 6 ("turn 90 degrees clockwise"), written by hand.
  QByteArray tagged = encode(wide, "JPEG");
  // The literal is split after \x22 because a hex escape takes in each hex digit that follows, and
  // the E of Exif is one.
  const char exif[] = "\xFF\xE1\x00\x22" "Exif\x00\x00" "MM\x00\x2A\x00\x00\x00\x08"
                      "\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" "\x00\x00\x00\x00";
  // Goes in after the two-byte start marker, which must stay first in a JPEG. The length comes
  // from sizeof, less the terminating zero, because the data holds zero bytes that would cut it
  // short as a C string.
  tagged.insert(2, QByteArray(exif, sizeof(exif) - 1));
  ASSERT_EQ(shownSize(tagged), QSize(20, 40));  // readers honour the tag
  // Shown upright the source is 20x40, so a minimum of 10 gives a factor of 0.5 and 10x20. If the
  // pixels were turned and the tag kept, the result would show as 20x10.
  const QByteArray upright = await(compressor.compress(tagged, 10, 10, 80));
  EXPECT_EQ(shownSize(upright), QSize(10, 20));  // a carried tag would turn it again

  // Lower quality gives fewer bytes.
  QImage noisy(400, 300, QImage::Format_RGB32);
  // The pattern changes from pixel to pixel so that quality has detail to discard; a flat image
  // would come out at nearly the same size either way.
  for (int y = 0; y < noisy.height(); ++y)
    for (int x = 0; x < noisy.width(); ++x) noisy.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
  const QByteArray png = encode(noisy, "PNG");
  // Both calls scale to the same size, so the difference in bytes comes from the quality alone.
  EXPECT_LT(await(compressor.compress(png, 256, 256, 30)).size(), await(compressor.compress(png, 256, 256, 90)).size());

  // Unreadable image bytes have a code of their own here, apart from the one for arguments out of
  // range; the scanner answers "bad_arguments" for the same kind of input.
  EXPECT_EQ(failureCode(compressor.compress(QByteArray("garbage"), 256, 256, 60)), QStringLiteral("decode_failed"));
  EXPECT_EQ(failureCode(compressor.compress(png, 256, 256, 101)), QStringLiteral("bad_arguments"));
  EXPECT_EQ(failureCode(compressor.compress(png, 256, 256, 60, QStringLiteral("tiff"))), QStringLiteral("bad_arguments"));
  // Numbers that would wrap into valid ones when narrowed are refused.
  const qint64 wraps = (qint64(1) << 32) + 8;
  // The value is 4294967304, which becomes 8 when cut to 32 bits, a number that would pass for a
  // size or a quality. Each field is tried alone, with the other two valid, so the failure can
  // only come from that one.
  for (const char* field : {"minWidth", "minHeight", "quality"}) {
    QVariantMap args{{"bytes", png}, {"minWidth", 256}, {"minHeight", 256}, {"quality", 60}};
    // Inserting under an existing key replaces its value, so the map still has one entry for the
    // field.
    args.insert(QLatin1String(field), wraps);
    EXPECT_EQ(failureCode(registry.call(channels::imageCompressor(), QStringLiteral("compress"), args)),
              QStringLiteral("bad_arguments")) << field;
  }
}

TEST_F(HostPlugins, GallerySavesIntoPicturesWithoutOverwritingOrEscaping) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QByteArray jpeg = encode(image, "JPEG");
  const GallerySaver gallery(&registry);
  // The names expected below assume that this folder holds no invoice-7 or outside image from an
  // earlier run, as a file already there would shift the numbering.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QString first = await(gallery.saveImage(jpeg, QStringLiteral("invoice-7")));
  const QString second = await(gallery.saveImage(jpeg, QStringLiteral("invoice-7")));
  // Only the last part of the name is kept, so the file lands in Pictures. The extension follows
  // the image bytes: JPEG gives .jpg and PNG gives .png.
  const QString sneaky = await(gallery.saveImage(encode(image, "PNG"), QStringLiteral("../../outside")));
  EXPECT_EQ(first, pictures + QStringLiteral("/invoice-7.jpg"));
  EXPECT_EQ(second, pictures + QStringLiteral("/invoice-7 (2).jpg"));
  EXPECT_EQ(sneaky, pictures + QStringLiteral("/outside.png"));
  QFile saved(first);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The bytes are stored as given; encoding the JPEG again would change them.
  EXPECT_EQ(saved.readAll(), jpeg);
  EXPECT_EQ(failureCode(gallery.saveImage(QByteArray("text"), QStringLiteral("x"))), QStringLiteral("bad_arguments"));
}

TEST_F(HostPlugins, PrintingRasterisesEveryPageOnWhite) {
  QByteArray pdf;
  {
    // The scope ends the painter, then the writer, then the buffer. The PDF is only complete once
    // painting has ended, so it must not be read inside this block.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so the squares can be drawn in the units
    // of the page size.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 50, 50), Qt::black);
    writer.newPage();
    painter.fillRect(QRect(150, 50, 50, 50), Qt::black);
  }
  const Printing printing(&registry);
  EXPECT_TRUE(await(printing.canRasterize()));
  // 144 dpi is two pixels per point, so a 200x100 point page becomes 400x200 pixels. The square on
  // page one covers 0 to 100 both ways, and the one on page two starts at (300, 100). The probes
  // at (20, 20) and (380, 180) lie well inside them, clear of smoothed edges.
  const QList<QByteArray> pages = await(printing.rasterize(pdf, 144));
  ASSERT_EQ(pages.size(), 2);
  const QImage one = QImage::fromData(pages[0]);
  const QImage two = QImage::fromData(pages[1]);
  EXPECT_EQ(one.size(), QSize(400, 200));
  EXPECT_LT(qGray(one.pixel(20, 20)), 40);     // the square on page one
  EXPECT_GT(qGray(one.pixel(380, 180)), 240);  // white ground
  EXPECT_GT(qGray(two.pixel(20, 20)), 240);
  EXPECT_LT(qGray(two.pixel(380, 180)), 40);
  EXPECT_EQ(failureCode(printing.rasterize(QByteArray("%PDF-broken"), 144)), QStringLiteral("bad_arguments"));
  EXPECT_EQ(failureCode(printing.rasterize(pdf, 5)), QStringLiteral("bad_arguments"));
  // A page too large for an image at the asked resolution fails; it never answers blank.
  QByteArray huge;
  {
    QBuffer buffer(&huge);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(14000, 14000), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 50, 50), Qt::black);
  }
  // 14000 points at 600 dpi is about 116667 pixels a side, over 50 GB at four bytes a pixel.
  EXPECT_EQ(failureCode(printing.rasterize(huge, 600)), QStringLiteral("bad_arguments"));
  // Sent through the channel itself to carry a 64-bit number: cut to 32 bits it would be 144, the
  // resolution that worked above.
  EXPECT_EQ(failureCode(registry.call(channels::printing(), QStringLiteral("rasterize"),
                                      QVariantMap{{"bytes", pdf}, {"dpi", (qint64(1) << 32) + 144}})),
            QStringLiteral("bad_arguments"));
}

TEST_F(HostPlugins, PrintingGoesThroughThePrintDialog) {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("one"));
    writer.newPage();
    painter.drawText(QPointF(100, 100), QStringLiteral("two"));
  }
  const Printing printing(&registry);
  // Only visible dialogs count, so one that was closed but not yet deleted is passed over when the
  // next is looked for.
  auto findDialog = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) return d;
    // The cast gives both returns the same type, without which the lambda's return type cannot be
    // deduced.
    return static_cast<QPrintDialog*>(nullptr);
  };
  // The call runs up to the open dialog before it returns its task. The dialog must be closed
  // before the await, or the await would wait for an answer nobody gives.
  auto refused = printing.printPdf(pdf, QStringLiteral("statement"));
  ASSERT_NE(findDialog(), nullptr);
  findDialog()->reject();
  EXPECT_FALSE(await(std::move(refused)));

  // Printed to a file, the output has every page.
  const QString out = test::testDir() + QStringLiteral("/printed.pdf");
  auto printed = printing.printPdf(pdf, QStringLiteral("statement"));
  QPrintDialog* dialog = findDialog();
  ASSERT_NE(dialog, nullptr);
  // The dialog's own printer is switched to PDF output, so the accepted job goes to a file and the
  // test needs no printer.
  dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
  dialog->printer()->setOutputFileName(out);
  dialog->done(QDialog::Accepted);
  EXPECT_TRUE(await(std::move(printed)));
  QPdfDocument result;
  result.load(out);
  EXPECT_EQ(result.pageCount(), 2);
  // Nothing here closes a dialog, so bytes that are not a PDF have to be refused without showing
  // one.
  EXPECT_EQ(failureCode(printing.printPdf(QByteArray("plain text"), QStringLiteral("x"))), QStringLiteral("bad_arguments"));
}

TEST_F(HostPlugins, ClipboardAndTextSharing) {
  const Clipboard clipboard(&registry);
  await(clipboard.setText(QStringLiteral("Baqaya: Rs 1,250")));
  EXPECT_EQ(await(clipboard.text()), QStringLiteral("Baqaya: Rs 1,250"));
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  await(clipboard.setImage(encode(image, "PNG")));
  const QImage back = QImage::fromData(await(clipboard.image()));
  EXPECT_EQ(back.size(), QSize(8, 6));
  EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(failureCode(clipboard.setImage(QByteArray("nope"))), QStringLiteral("bad_arguments"));

  // Sharing text ends on the clipboard here, and the outcome says so, so a caller can tell the
  // user to paste it. The clipboard is then read through Qt directly, not through the plugin under
  // test.
  EXPECT_EQ(await(Share(&registry).shareText(QStringLiteral("Invite code QX12"))), Share::Outcome::Copied);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Invite code QX12"));
}

TEST_F(HostPlugins, SharingOpensACopyWithTheDefaultApplication) {
  UrlCatcher catcher;
  // Catches the file link that would otherwise start the user's PDF viewer.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "handle");
  const QByteArray bytes("%PDF-1.4 pretend");
  // The folder part of the name is dropped, so the copy stays under the cache folder as
  // statement.pdf.
  const auto outcome = await(Share(&registry).shareFile(bytes, QStringLiteral("../statement.pdf"), Share::Mode::OpenWith));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_EQ(outcome, Share::Outcome::Opened);
  ASSERT_EQ(catcher.urls.size(), 1);
  const QString path = catcher.urls[0].toLocalFile();
  EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/statement.pdf")));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), bytes);
}

// The dialog opens without a nested event loop; the call ends when it closes.
TEST_F(HostPlugins, FileDialogsAnswerWhenClosedAndFailWhenDestroyed) {
  const QString path = test::testDir() + QStringLiteral("/customers.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("name\n");
  file.close();

  auto findDialog = [] {
    QFileDialog* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) found = d;
    return found;
  };
  const FileSelector selector(&registry);
  auto picking = selector.openFiles(QStringLiteral("Import"), {QStringLiteral("CSV (*.csv)")});
  QFileDialog* dialog = findDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->setDirectory(test::testDir());
  dialog->selectFile(path);
  // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
  // virtual, so the file dialog's own handling still runs.
  static_cast<QDialog*>(dialog)->accept();
  EXPECT_EQ(await(std::move(picking)), QStringList{path});

  auto cancelled = selector.openFiles(QStringLiteral("Import"));
  ASSERT_NE(findDialog(), nullptr);
  // Dismissing the dialog is an ordinary answer, an empty list, and not a failure.
  findDialog()->reject();
  EXPECT_TRUE(await(std::move(cancelled)).isEmpty());

  // Saved with a click, inside the running event loop: the chosen path comes back.
  const QString target = test::testDir() + QStringLiteral("/report.pdf");
  auto saving = selector.saveLocation(QStringLiteral("Save"), QStringLiteral("report.pdf"));
  ASSERT_NE(findDialog(), nullptr);
  // A zero timer fires on the next turn of the event loop, which here is inside the await below.
  // The dialog is its context object, so the timer is dropped if the dialog goes first.
  QTimer::singleShot(0, findDialog(), [&findDialog, target] {
    findDialog()->selectFile(target);
    static_cast<QDialog*>(findDialog())->accept();
  });
  EXPECT_EQ(await(std::move(saving)), target);

  auto destroyed = selector.saveLocation(QStringLiteral("Save"), QStringLiteral("report.pdf"));
  ASSERT_NE(findDialog(), nullptr);
  // Deleted without being closed, as when its parent window goes away. The pending call must still
  // end, here with "cancelled", or its caller would wait for good.
  delete findDialog();
  EXPECT_EQ(failureCode(std::move(destroyed)), QStringLiteral("cancelled"));
}

// The save dialog opens in Documents, or at home when there is no Documents folder:
// never in the folder the program was started from.
TEST_F(HostPlugins, SaveDialogOpensInDocumentsElseHome) {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Removes the Documents folder with all it holds, so this test must run with its standard
  // folders pointed at a scratch place.
  QDir(documents).removeRecursively();
  const QString before = QDir::currentPath();
  const QString started = test::testDir() + QStringLiteral("/source-tree");
  QDir().mkpath(started);
  // Neither Documents nor home, so a dialog that fell back on the current directory would be
  // noticed.
  QDir::setCurrent(started);
  const FileSelector selector(&registry);
  // The order matters: the first pass needs Documents to be absent, and the second creates it.
  for (const bool withDocuments : {false, true}) {
    if (withDocuments) QDir().mkpath(documents);
    const QString expected = withDocuments ? documents : QDir::homePath();
    EXPECT_EQ(defaultSaveFolder(), expected);
    auto saving = selector.saveLocation(QStringLiteral("Save"), QStringLiteral("report.pdf"));
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    // Canonical paths are compared because the scratch home may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
    dialog->reject();
    EXPECT_TRUE(await(std::move(saving)).isEmpty());
  }
  // The current directory belongs to the process, so later tests would otherwise start in the
  // scratch folder.
  QDir::setCurrent(before);
}

}  // namespace
}  // namespace qirvane
