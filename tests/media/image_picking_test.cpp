// Picking photos: the source asked for, the chooser's answer, and the bytes handed on
// (a wide picture narrowed, a narrow one as it is, a file that is no picture refused);
// several at once within a limit; the camera's capture view and its answers;
// and the paper zoom: where a tap closes it, its zoom range, a sharper picture swapped in.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QVariantMap>
#include <QWidget>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "features/common/kit/image_editor.h"
#include "features/common/kit/image_picking.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/paper_zoom.h"
#include "features/common/kit/scan_frames.h"
#include "core/util/async.h"
#include "support/await.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Each test builds its pictures, files or windows on the spot, calls the picking or zoom code and
// waits for its coroutines to finish. The chooser is played by a PluginRegistry holding an
// "openFiles" handler; it is installed as the global instance for one call and removed straight
// after. A second piece of shared state is the mark that the last photo came from the in-app
// capture, which tests set first and then check has been cleared. The editor and zoom tests start
// a coroutine with spawn, act on the widget it opened, and must see it end before their local
// variables go.
QByteArray encoded(int w, int h, const char* format, bool alpha = false) {
  QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // Alpha 120 makes every pixel truly see-through, so the transparent case really needs a format
  // with an alpha channel. JPEG has none, which is why that case is expected back as PNG.
  img.fill(alpha ? QColor(200, 30, 30, 120) : QColor(Qt::red));
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, format);
  return out;
}

TEST(ImagePicking, TheBytesHandedOn) {
  // The limit is inclusive: 1600 wide passes untouched, while 3200 comes back at 1600. Narrowing
  // also changes the format: an opaque PNG becomes a JPEG, a transparent one stays PNG.
  const struct {
    const char* name;
    QByteArray raw;
    bool picture;
    bool same;          // handed on untouched
    int width;          // of what is handed on
    const char* format; // of what is handed on
  } cases[] = {
      {"narrow PNG", encoded(800, 600, "PNG"), true, true, 800, "png"},
      {"exactly 1600 wide", encoded(1600, 100, "JPG"), true, true, 1600, "jpeg"},
      {"wide JPEG", encoded(3200, 1000, "JPG"), true, false, 1600, "jpeg"},
      {"wide PNG", encoded(2000, 500, "PNG"), true, false, 1600, "jpeg"},
      {"wide with transparency", encoded(2400, 600, "PNG", true), true, false, 1600, "png"},
      {"no picture", QByteArray("not an image at all"), false, false, 0, ""},
      {"empty", QByteArray(), false, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QByteArray> got = pickedImageBytes(c.raw);
    ASSERT_EQ(got.has_value(), c.picture);
    // Refused input ends here, so the same, width and format columns of those cases are never
    // read.
    if (!got) continue;
    // Whole byte arrays are compared, not pixels, so a narrow picture that was decoded and encoded
    // again would be noticed.
    EXPECT_EQ(*got == c.raw, c.same);
    QImage img;
    ASSERT_TRUE(img.loadFromData(*got));
    EXPECT_EQ(img.width(), c.width);
    QBuffer b;
    // QBuffer ignores setData while it is open, so the bytes go in before QImageReader opens the
    // buffer. The reader finds the format from the content and reports "jpeg" even for a picture
    // saved as "JPG".
    b.setData(*got);
    EXPECT_EQ(QImageReader(&b).format(), QByteArray(c.format));
  }
}

TEST(ImagePicking, OneImageFromTheChooser) {
  {
    // The gallery at once, with no sheet to answer; the in-app capture takes nothing and
    // leaves no retake behind.
    QWidget context;
    EXPECT_EQ(test::await(chooseImageSource(&context)), ImageSource::gallery);
    EXPECT_TRUE(context.findChildren<QWidget*>().isEmpty());
    // Raised by hand so that the check after the capture proves it was cleared, not merely that it
    // had never been set.
    setLastPhotoWasInAppCapture(true);
    EXPECT_FALSE(test::await(captureInAppPhoto(&context)).has_value());
    EXPECT_FALSE(lastPhotoWasInAppCapture());
    EXPECT_FALSE(test::await(pickOneImage(ImageSource::camera, &context)).has_value());
  }
  const QString picture = test::testDir() + "/picked.png";
  const QString text = test::testDir() + "/picked.txt";
  ASSERT_TRUE(QImage(QSize(40, 30), QImage::Format_RGB32).save(picture));
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
  }
  // An empty answer is how a cancelled chooser looks. The last path is never created, so it stands
  // for a file deleted between choosing and reading; it must give no picture, just like a file
  // that does not decode.
  const struct {
    const char* name;
    QStringList answer;
    bool picked;
  } cases[] = {
      {"a picture", {picture}, true},
      {"cancelled", {}, false},
      {"not a picture", {text}, false},
      {"a file that is gone", {test::testDir() + "/gone.png"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PluginRegistry registry;
    QString title;
    // The handler keeps references to title and to the current case, so it may only be called
    // within this round of the loop. The registry that holds it is local to the round for the same
    // reason.
    registry.registrarFor("test")->channel(channels::fileSelector()).onSync("openFiles", [&](const QVariantMap& args) -> QVariant {
      title = args.value("title").toString();
      return c.answer;
    });
    PluginRegistry::setInstance(&registry);
    QWidget context;
    const std::optional<PickedImage> got = test::await(pickOneImage(ImageSource::gallery, &context, QStringLiteral("Bill photo")));
    // Reset before the assertions: a failing ASSERT returns from the test at once and would
    // otherwise leave the global pointer aimed at a destroyed registry.
    PluginRegistry::setInstance(nullptr);
    // Checked for every case, so it also shows that the chooser was really asked when nothing came
    // back.
    EXPECT_EQ(title, "Bill photo");
    ASSERT_EQ(got.has_value(), c.picked);
    if (!got) continue;
    EXPECT_EQ(got->path, picture);
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The picture is 40 px wide, far below the width limit, so the bytes must equal the file
    // exactly.
    EXPECT_EQ(got->bytes, f.readAll());
  }
}

TEST(ImagePicking, SeveralImagesFromOneChooser) {
  QStringList pictures;
  for (int i = 0; i < 7; ++i) {
    pictures << test::testDir() + QStringLiteral("/many-%1.jpg").arg(i);
    QFile f(pictures.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first file is wider than the limit, which gives the width check below something to
    // prove. Seven files are made so that a limit of 5 has two to drop.
    f.write(encoded(i == 0 ? 3200 : 300, 200, "JPG"));
  }
  const QString text = test::testDir() + "/many.txt";
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
  }
  // The fake chooser ignores the limit and answers with all its paths, so any cut is made by
  // pickManyImages itself. A limit below 2 means no limit: 1 and 0 both keep all seven.
  const struct {
    const char* name;
    int limit;
    QStringList answer;
    QStringList kept;
  } cases[] = {
      {"a limit of 5 keeps the first 5", 5, pictures, pictures.mid(0, 5)},
      {"a limit of 1 is no limit", 1, pictures, pictures},
      {"a limit of 0 is no limit", 0, pictures, pictures},
      {"fewer than the limit", 5, pictures.mid(0, 2), pictures.mid(0, 2)},
      {"a file that is no picture is left out", 0, {pictures[1], text, pictures[2]}, {pictures[1], pictures[2]}},
      {"cancelled", 5, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PluginRegistry registry;
    // Starts false, so the later check fails both when the handler is never called and when a
    // single file is asked for. Even a limit of 1 must ask for several.
    bool multiple = false;
    registry.registrarFor("test")->channel(channels::fileSelector()).onSync("openFiles", [&](const QVariantMap& args) -> QVariant {
      multiple = args.value("multiple").toBool();
      return c.answer;
    });
    PluginRegistry::setInstance(&registry);
    setLastPhotoWasInAppCapture(true);
    QWidget context;
    const QList<PickedImage> got = test::await(pickManyImages(c.limit, &context));
    PluginRegistry::setInstance(nullptr);
    EXPECT_TRUE(multiple);
    EXPECT_FALSE(lastPhotoWasInAppCapture());
    QStringList paths;
    for (const PickedImage& one : got) {
      paths << one.path;
      QImage img;
      ASSERT_TRUE(img.loadFromData(one.bytes));
      EXPECT_LE(img.width(), kPickedImageMaxWidth);  // each narrowed as one pick is
    }
    // List equality includes the order, so the pictures must come back in the order the chooser
    // gave them.
    EXPECT_EQ(paths, c.kept);
  }
}

TEST(ImagePicking, NothingOfACaptureIsKeptAcrossARestart) {
  QTemporaryDir dir;
  // Declared after the directory, so the database is closed before its folder is removed.
  std::unique_ptr<AppDb> db = AppDb::openFile(dir.filePath("c.sqlite"), "c");
  EXPECT_FALSE(LostCapture::mark(db.get(), "biz-1", "entry_photo", "k1"));
  EXPECT_FALSE(db->getSetting("pending_capture"));
  // Written by hand because mark stores nothing; without this row the check after clear would pass
  // with nothing to delete.
  db->setSetting("pending_capture", "{}");
  LostCapture::clear(*db);
  EXPECT_FALSE(db->getSetting("pending_capture"));
  test::await(LostCapture::recover());
  EXPECT_FALSE(LostCapture::claim());
}

// Camera pictures fed by the test.
class FedFrames : public ScanFrameSource {
 public:
  explicit FedFrames(bool opens) : opens_(opens) {}
  bool open() override { return opens_; }
  void feed(const QImage& image) { emit frame(image); }
  void drop() { emit lost(); }

 private:
  bool opens_;
};

TEST(ImagePicking, TheEditorOffersARetakeOnlyForACapturedPhoto) {
  for (const bool captured : {true, false}) {
    SCOPED_TRACE(captured ? "taken with the capture view" : "picked from a file");
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Must be set before the editor is opened, since it decides whether the page gets a retake
    // button.
    setLastPhotoWasInAppCapture(captured);
    // Two layers with two meanings: the outer one is empty until the coroutine has finished, the
    // inner one is empty when the editor was left without a picture.
    std::optional<std::optional<QByteArray>> edited;
    // The lambda takes pointers as parameters instead of capturing. Parameters are copied into the
    // coroutine's frame, while captures would live in the temporary lambda, which is gone once
    // this statement ends and the coroutine is still suspended.
    spawn([](QWidget* w, std::optional<std::optional<QByteArray>>* e) -> QCoro::Task<> {
      *e = co_await editPickedPhoto(w, encoded(120, 90, "PNG"));
    }(&window, &edited), &window);
    ImageEditorPage* page = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (page = window.findChild<ImageEditorPage*>()) != nullptr; }));
    EXPECT_EQ(page->findChild<QToolButton*>("editorRetake") != nullptr, captured);
    // Spent by this edit: a later dropped or pasted photo is offered no retake.
    EXPECT_FALSE(lastPhotoWasInAppCapture());
    page->leave(std::nullopt);
    // Waits for the coroutine to write its result, because edited goes out of scope at the end of
    // this round.
    ASSERT_TRUE(test::waitFor([&] { return edited.has_value(); }));
  }
}

TEST(PaperZoom, WhereATapClosesIt) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  // A portrait page in a landscape window leaves veil at the sides: fitted to 576 px of height it
  // is about 407 px wide, out of 800.
  QImage page(210, 297, QImage::Format_RGB32);
  page.fill(Qt::blue);
  const struct {
    const char* name;
    std::function<QPoint(PaperZoom&)> at;  // none: the close button
    bool closes;
  } cases[] = {
      {"on the paper", [](PaperZoom& z) { return z.sheetRect().center().toPoint(); }, false},
      {"on the veil beside it", [](PaperZoom& z) { return QPoint(int(z.sheetRect().left()) - 20, 300); }, true},
      {"the close button", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool done = false;
    spawn([](QWidget* w, QImage img, bool* d) -> QCoro::Task<> {
      co_await showPaperZoom(w, img, QStringLiteral("Band karein"));
      *d = true;
    }(&window, page, &done), &window);
    // Looked up without waiting, so showPaperZoom has to create the overlay before it first
    // suspends. The QPointer turns null when the widget is deleted, which the end of the loop
    // relies on.
    QPointer<PaperZoom> zoom = window.findChild<PaperZoom*>();
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->geometry(), window.rect());
    EXPECT_EQ(zoom->closeButton()->toolTip(), "Band karein");
    // The close button sits at the top end corner, 4 px in.
    EXPECT_EQ(zoom->closeButton()->geometry().topRight(), QPoint(window.width() - 1 - 4, 4));
    // The point is worked out only now because it depends on where the open zoom has placed its
    // sheet.
    if (c.at) QTest::mouseClick(zoom, Qt::LeftButton, {}, c.at(*zoom));
    else zoom->closeButton()->click();
    if (c.closes) {
      ASSERT_TRUE(test::waitFor([&] { return done; }));
    } else {
      // Gives a queued close the chance to run, so that a tap which wrongly closed the zoom would
      // show up here.
      QApplication::processEvents();
      EXPECT_FALSE(done);
      EXPECT_TRUE(zoom && zoom->isVisible());
      // Escape closes the zoom after a tap on the paper did not, and lets the coroutine finish
      // while done still exists.
      QTest::keyClick(zoom, Qt::Key_Escape);
      ASSERT_TRUE(test::waitFor([&] { return done; }));
    }
    // All cases share one window. Without this wait the next findChild could return the old zoom
    // that is still being deleted.
    ASSERT_TRUE(test::waitFor([&] { return zoom.isNull(); }));
  }
}

TEST(PaperZoom, ZoomRangeAndASharperPicture) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  QImage page(210, 297, QImage::Format_RGB32);
  page.fill(Qt::red);
  PaperZoom* zoom = openPaperZoom(&window, page);
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->closeButton()->toolTip(), "Close");
  // At 1x the paper fits inside 12 px margins with its proportions.
  const QRectF fit = zoom->sheetRect();
  // Height is the tighter side: filling the 776 px of free width would need a sheet about 1097 px
  // high.
  EXPECT_NEAR(fit.height(), 600 - 24, 0.5);
  EXPECT_NEAR(fit.width() / fit.height(), 210.0 / 297.0, 0.01);
  // The scale is held between 0.8 and 6: 0.1 is raised, 50 is lowered and 3 passes. The last pair
  // leaves the zoom at 6, which the check after setImage depends on.
  for (const auto& [asked, got] : {std::pair{0.1, 0.8}, {3.0, 3.0}, {50.0, 6.0}}) {
    zoom->setScale(asked);
    EXPECT_DOUBLE_EQ(zoom->scale(), got) << asked;
  }
  // A sharper picture keeps the zoom and is drawn at once, with no blank frame.
  QImage sharper(840, 1188, QImage::Format_RGB32);
  // Four times the size with the same proportions, and blue where the first page was red, so one
  // pixel tells which picture is drawn.
  sharper.fill(Qt::blue);
  zoom->setImage(sharper);
  EXPECT_DOUBLE_EQ(zoom->scale(), 6.0);
  EXPECT_EQ(zoom->image().size(), sharper.size());
  zoom->setImage(QImage());  // nothing to show: the picture stays
  EXPECT_EQ(zoom->image().size(), sharper.size());
  zoom->setScale(1);
  ASSERT_TRUE(test::waitFor([&] {
    // The middle is taken from the grabbed image's own size, which can differ from the widget's on
    // a scaled display.
    const QImage shown = zoom->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::blue);
  }));
  // Closed with its window, a waiter still hears of it.
  bool done = false;
  auto* other = new QWidget;
  other->resize(400, 300);
  spawn([](QWidget* w, QImage img, bool* d) -> QCoro::Task<> {
    co_await showPaperZoom(w, img);
    *d = true;
  }(other, page, &done), &window);
  // The zoom is a child of this widget and dies with it, without any tap or key. The coroutine was
  // spawned with window, which is still alive, and must be resumed here instead of waiting
  // forever.
  delete other;
  ASSERT_TRUE(test::waitFor([&] { return done; }));
}

}  // namespace
}  // namespace qirvane
