/*
 * Tests how pictures come into the program by drop or paste, and how the gallery and the preview
 * show, change, share and save them. DropPasteTest puts a scripted clipboard behind the control
 * and collects each delivery in `calls`. GalleryTest replaces the image loader, opens a viewer as
 * a running task, triggers its actions and checks that the task is done once the viewer closes.
 * Layout, loading and callbacks go through the event loop, so most steps are followed by settle()
 * before anything is read.
 */
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <tuple>

#include "controls/controls_test_util.h"
#include "support/await.h"
#include "support/memory_language.h"
#include "core/nav/nav_stack.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/util/errors.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {
namespace {

using test::settle;

// Makes a flat picture as PNG bytes. PNG loses nothing, so a picture decoded from them has exactly
// the given colour.
QByteArray pngBytes(QColor c, QSize size = {40, 30}) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(c);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

class DropPasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripted clipboard throws while clipboardFails is set and otherwise returns `clipboard`.
    // An empty array means that there is no picture to paste.
    registry.registrarFor(QStringLiteral("ClipboardPlugin"))
        ->channel(channels::clipboard())
        .onSync(QStringLiteral("getImage"), [this](const QVariantMap&) -> QVariant {
          if (clipboardFails) throw AppError::withCode(QStringLiteral("plugin_failed"));
          return clipboard;
        });
    host.resize(300, 200);
    drop = new DropAndPasteImage(new QLabel(QStringLiteral("photo")), [this](const QList<QByteArray>& b) { calls << b; },
                                 &registry, &host);
    // The control covers 200 x 150 of a host 200 px high, which leaves a strip below it for
    // widgets that lie outside the control.
    drop->resize(200, 150);
    host.show();
    settle();
  }
  // Writes the bytes into the test folder and returns the local URL. The QFile closes when the
  // function ends, so the content is on disk before the URL is used.
  QUrl file(const QString& name, const QByteArray& bytes) {
    const QString path = test::testDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return QUrl::fromLocalFile(path);
  }
  // Declared before host, so it is destroyed after it. The control holds a pointer to this
  // registry and goes down with its parent, the host.
  PluginRegistry registry;
  QByteArray clipboard;
  bool clipboardFails = false;
  QWidget host;
  DropAndPasteImage* drop;
  // One entry for each time the control delivered something; the inner list holds the pictures of
  // that delivery in order.
  QList<QList<QByteArray>> calls;
};

TEST_F(DropPasteTest, DropKeepsImagesInOrderAndSkipsTheRest) {
  // The ending decides, in upper or lower case, and it needs its dot: a file named just "png" is
  // refused.
  const struct {
    const char* name;
    bool accepted;
  } names[] = {{"Photo.JPG", true}, {"a.jpeg", true}, {"b.PNG", true}, {"c.webp", true}, {"d.heic", true},
               {"scan.pdf", false}, {"image.tiff", false}, {"notes.txt", false}, {"png", false}};
  for (const auto& n : names) EXPECT_EQ(DropAndPasteImage::acceptsName(QString::fromLatin1(n.name)), n.accepted) << n.name;

  // Five addresses make one delivery of three: the text file and the path that does not exist drop
  // out, and the rest keep their order. The contents are plain words, so the bytes are passed on
  // as read and not decoded.
  drop->drop({file(QStringLiteral("1.png"), "one"), file(QStringLiteral("notes.txt"), "x"),
              file(QStringLiteral("2.JPG"), "two"), QUrl::fromLocalFile(QStringLiteral("/nonexistent/3.png")),
              file(QStringLiteral("3.gif"), "three")});
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0], (QList<QByteArray>{"one", "two", "three"}));
  drop->drop({file(QStringLiteral("a.pdf"), "pdf")});
  EXPECT_EQ(calls.size(), 1) << "a drop with no image calls nothing";
  EXPECT_FALSE(drop->dragging());

  // Only files of this machine that are plain files: a web address whose path happens
  // to name a local image, and a folder with an image name, give nothing.
  const QUrl local = file(QStringLiteral("here.png"), "here");
  // Has the same path as the local picture but another scheme. Opening url.path() without looking
  // at the scheme would read the local file.
  QUrl remote(QStringLiteral("https://example.com") + local.path());
  QDir().mkpath(test::testDir() + QStringLiteral("/folder.png"));
  drop->drop({remote, QUrl::fromLocalFile(test::testDir() + QStringLiteral("/folder.png")), local});
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[1], (QList<QByteArray>{"here"}));
  drop->drop({remote});
  EXPECT_EQ(calls.size(), 2);

  drop->hide();
  drop->drop({file(QStringLiteral("late.png"), "late")});
  EXPECT_EQ(calls.size(), 2) << "nothing after the control left the screen";
}

// A picture dragged from a browser carries its bytes: they are taken, not its address.
TEST_F(DropPasteTest, ADropThatCarriesItsPictureHandsOverThePicture) {
  // `calls` is the number of deliveries expected. A web address without a picture gives none,
  // since the control does not fetch it.
  struct Case {
    const char* what;
    bool image;
    bool url;
    int calls;
  } cases[] = {{"picture and address", true, true, 1}, {"picture only", true, false, 1}, {"web address only", false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    QMimeData mime;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    if (c.image) mime.setImageData(picture);
    if (c.url) mime.setUrls({QUrl(QStringLiteral("https://example.com/photo.png"))});
    const QPointF at(50, 50);
    // The drag is accepted in all three cases, the bare web address included. Whether there is a
    // picture to hand over is settled by the drop.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drop, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drop, &dropped);
    ASSERT_EQ(calls.size(), c.calls);
    if (c.calls) {
      QImage got;
      // The bytes must decode to the dragged picture, with its size of 8 x 6 and its blue intact,
      // and not merely be present.
      ASSERT_TRUE(got.loadFromData(calls[0].value(0)));
      EXPECT_EQ(got.size(), QSize(8, 6));
      EXPECT_EQ(got.pixelColor(3, 3), QColor(Qt::blue));
    }
    // The dragging state has to end with the drop, even when the drop delivered nothing.
    EXPECT_FALSE(drop->dragging());
  }
}

TEST_F(DropPasteTest, PasteHandsOverAClipboardImageOnly) {
  // An empty clipboard, and then one whose plugin throws, both end quietly: paste() delivers
  // nothing and passes no error on.
  test::await(drop->paste());
  clipboardFails = true;
  test::await(drop->paste());
  EXPECT_TRUE(calls.isEmpty());
  clipboardFails = false;
  clipboard = pngBytes(Qt::red);
  test::await(drop->paste());
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0], QList<QByteArray>{clipboard});
  EXPECT_EQ(drop->pasteButton()->toolTip(), QStringLiteral("Paste image"));
  test::MemoryLanguage hinglish(AppLanguage::hi);
  DropAndPasteImage again(new QLabel(QStringLiteral("photo")), [](const QList<QByteArray>&) {}, &registry, &host);
  EXPECT_EQ(again.pasteButton()->toolTip(), QStringLiteral("Paste image")) << "the tooltip reads the same in every language";
}

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(900, 620);
    window.show();
    // The lambda forwards to a static coroutine instead of being one itself. A coroutine's frame
    // keeps its parameters, whereas a capturing lambda's captures live in the lambda object, which
    // may be gone before the coroutine resumes.
    setImageBytesLoader([this](QString key) -> QCoro::Task<std::optional<QByteArray>> { return answer(this, key); });
  }
  // The loader is shared by the whole program and holds a pointer to this fixture, so it has to be
  // taken out before the fixture is destroyed.
  void TearDown() override { setImageBytesLoader({}); }
  // Notes each key in the order asked. A key that starts with "missing" has no picture; every
  // other key gives a blue one.
  static QCoro::Task<std::optional<QByteArray>> answer(GalleryTest* self, QString key) {
    self->loaded << key;
    if (key.startsWith(QStringLiteral("missing"))) co_return std::nullopt;
    co_return pngBytes(Qt::blue);
  }
  // Looks the gallery up among the window's children, and gives null when there is none.
  ImageGallery* gallery() { return window.findChild<ImageGallery*>(); }
  QWidget window;
  QStringList loaded;
};

TEST_F(GalleryTest, EmptyListShowsNothingAndStartIsClamped) {
  // With no photos the task is finished as soon as it starts, without the event loop having to
  // run.
  auto none = test::startVoid(showImageGallery(&window, {}, 0));
  EXPECT_TRUE(none->done);
  // Start index 9 is brought down to the last photo, index 2, hence "3 / 3". The last photo has no
  // next one, so "c" and then the previous "b" are loaded, and "a" is not.
  auto run = test::startVoid(showImageGallery(&window, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 9));
  settle();
  ASSERT_NE(gallery(), nullptr);
  EXPECT_EQ(gallery()->counterText(), QStringLiteral("3 / 3"));
  EXPECT_EQ(loaded, (QStringList{QStringLiteral("c"), QStringLiteral("b")})) << "current, next, previous";
  QTest::keyClick(gallery(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(run->done);
}

TEST_F(GalleryTest, MakeMainDeleteAndZoomBlocksSwipe) {
  QStringList mine{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  GalleryCallbacks cb;
  // The callbacks change the caller's own list. The test checks `mine` as well as the gallery's
  // pages, since the two must stay in step after each action.
  cb.onMakeMain = [&](int i) { mine.move(i, 0); };
  cb.onDelete = [&](int i) { mine.removeAt(i); };
  auto run = test::startVoid(showImageGallery(&window, mine, 0, cb));
  settle();
  ImageGallery* g = gallery();
  // The first photo is the main one: it carries the tag and has no "make main" action. Any other
  // photo has it the other way round.
  EXPECT_NE(g->action(QStringLiteral("galleryMainTag")), nullptr);
  EXPECT_EQ(g->action(QStringLiteral("galleryMakeMain")), nullptr);
  g->goTo(2);
  settle();
  // Makes "c" the main photo: a, b, c becomes c, a, b. The gallery follows the photo to the front,
  // so the counter goes from 3 to 1.
  g->action(QStringLiteral("galleryMakeMain"))->trigger();
  settle();
  EXPECT_EQ(g->counterText(), QStringLiteral("1 / 3"));
  EXPECT_EQ(g->page(0).key, QStringLiteral("c"));
  EXPECT_EQ(mine.first(), QStringLiteral("c"));
  EXPECT_NE(g->action(QStringLiteral("galleryMainTag")), nullptr);

  g->goTo(2);
  settle();
  // Deletes "b" at index 2. Two photos are left, so the index falls back to the new last one and
  // the counter reads "2 / 2".
  g->action(QStringLiteral("galleryDelete"))->trigger();
  settle();
  EXPECT_EQ(g->counterText(), QStringLiteral("2 / 2"));
  EXPECT_EQ(mine, (QStringList{QStringLiteral("c"), QStringLiteral("a")}));

  g->view()->setScale(2);
  EXPECT_TRUE(g->zoomed());
  // A drag of 100 px to the right. At scale 2 it leaves the page alone; the same drag at scale 1
  // further down goes back one page, from 1 to 0.
  QTest::mousePress(g->view(), Qt::LeftButton, {}, {400, 200});
  QTest::mouseRelease(g->view(), Qt::LeftButton, {}, {500, 200});
  EXPECT_EQ(g->index(), 1) << "a sideways drag pans a zoomed photo";
  g->view()->setScale(1);
  QTest::mousePress(g->view(), Qt::LeftButton, {}, {400, 200});
  QTest::mouseRelease(g->view(), Qt::LeftButton, {}, {500, 200});
  EXPECT_EQ(g->index(), 0) << "swiping works again after zooming out";

  // The photo shown is "c" at index 0. Deleting it leaves "a", and the second delete empties the
  // list, which closes the gallery.
  g->action(QStringLiteral("galleryDelete"))->trigger();
  settle();
  g = gallery();
  g->action(QStringLiteral("galleryDelete"))->trigger();
  settle();
  EXPECT_TRUE(mine.isEmpty());
  EXPECT_TRUE(run->done) << "deleting the only photo closes the gallery";
}

// Finishes at once with the given bytes. They are taken by value, so the coroutine's frame holds
// its own copy.
QCoro::Task<std::optional<QByteArray>> replaceWith(std::optional<QByteArray> bytes) { co_return bytes; }

// A viewer zooms to its own limit unless given a nearer one.
TEST(ZoomLimit, AViewerStopsAtItsLimit) {
  const struct {
    std::optional<double> max;
    double reached;
  } cases[] = {{std::nullopt, 5}, {4, 4}};
  for (const auto& c : cases) {
    ZoomImageView view;
    if (c.max) view.setMaxZoom(*c.max);
    // Asks for more than either limit, so the scale that comes out is the limit itself.
    view.setScale(10);
    EXPECT_DOUBLE_EQ(view.scale(), c.reached);
  }
}

TEST_F(GalleryTest, ReplaceAndBrokenPhotos) {
  // The replace callback reads this when it is called. Empty means that the user chose no new
  // photo.
  std::optional<QByteArray> next;
  GalleryCallbacks cb;
  cb.onReplace = [&](int) { return replaceWith(next); };
  auto run = test::startVoid(showImageGallery(&window, {QStringLiteral("missing"), QStringLiteral("b")}, 0, cb));
  settle();
  ImageGallery* g = gallery();
  // A photo that cannot be loaded still counts as done. It has no bytes, so its change and share
  // actions are there but inactive.
  EXPECT_TRUE(g->page(0).done);
  EXPECT_FALSE(g->action(QStringLiteral("galleryChange"))->isActive()) << "no bytes, no change";
  EXPECT_FALSE(g->action(QStringLiteral("galleryShare"))->isActive());
  g->goTo(1);
  settle();
  const QByteArray before = *g->page(1).bytes;
  // `next` is still empty here: a replacement given up halfway must leave the old bytes in place.
  g->action(QStringLiteral("galleryChange"))->trigger();
  settle();
  EXPECT_EQ(*g->page(1).bytes, before);
  next = pngBytes(Qt::green);
  g->action(QStringLiteral("galleryChange"))->trigger();
  settle();
  EXPECT_EQ(*g->page(1).bytes, *next);
  g->close();
  settle();
  EXPECT_TRUE(run->done);
}

// A replacement that stays open until the test completes the slot. The shared pointer is taken by
// value, so the slot outlives the suspension. A result without a value means that nothing was
// chosen.
QCoro::Task<std::optional<QByteArray>> replaceLater(std::shared_ptr<NavResultSlot> answer) {
  auto waiting = awaitNavResult(answer);
  const NavResult r = co_await waiting;
  if (!r.value) co_return std::nullopt;
  co_return r.value->toByteArray();
}

TEST_F(GalleryTest, ReplacedPhotoLandsOnItsOwnPageAfterTheListChanged) {
  auto answer = std::make_shared<NavResultSlot>();
  QStringList mine{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  GalleryCallbacks cb;
  cb.onReplace = [&](int) { return replaceLater(answer); };
  cb.onMakeMain = [&](int i) { mine.move(i, 0); };
  cb.onDelete = [&](int i) { mine.removeAt(i); };
  auto run = test::startVoid(showImageGallery(&window, mine, 2, cb));
  settle();
  ImageGallery* g = gallery();
  // Kept for the comparison at the end: the page that later stands at index 2 has to show this
  // same blue.
  const QByteArray blue = *g->page(2).bytes;
  g->action(QStringLiteral("galleryChange"))->trigger();  // the editor is open on "c"
  settle();
  g->action(QStringLiteral("galleryMakeMain"))->trigger();  // "c" moves to the front meanwhile
  settle();
  ASSERT_EQ(g->page(0).key, QStringLiteral("c"));
  const QByteArray green = pngBytes(Qt::green);
  // The order is now c, a, b, while the replacement was asked for at index 2. Writing it to the
  // remembered index would change "b"; it has to find "c", which is now at 0.
  answer->complete(NavResult{false, QVariant(green)});
  settle();
  EXPECT_EQ(*g->page(0).bytes, green) << "the new photo replaces the one it was asked for";
  // value_or() keeps a page without bytes from being dereferenced; it would fail the comparison
  // instead.
  EXPECT_EQ(g->page(2).bytes.value_or(QByteArray()), blue) << "the page now at the old position is untouched";
  EXPECT_EQ(g->page(2).key, QStringLiteral("b"));
  g->close();
  settle();
  EXPECT_TRUE(run->done);
}

TEST_F(GalleryTest, FailedShareOrSaveSaysSoAsAnError) {
  PluginRegistry registry;
  // Both plugins get a handler that throws, so each of the two actions runs into a failure.
  for (const auto& [plugin, channel, method] :
       {std::tuple{QStringLiteral("SharePlugin"), channels::share(), QStringLiteral("shareFile")},
        std::tuple{QStringLiteral("GallerySaverPlugin"), channels::gallerySaver(), QStringLiteral("saveImage")}}) {
    registry.registrarFor(plugin)->channel(channel).onSync(method, [](const QVariantMap&) -> QVariant {
      throw AppError::withCode(QStringLiteral("plugin_failed"));
    });
  }
  auto run = test::startVoid(showImagePreview(&window, pngBytes(Qt::red)));
  settle();
  auto* preview = window.findChild<ImagePreview*>();
  ASSERT_NE(preview, nullptr);
  // Pointed at the test's registry before any action is triggered, so that sharing and saving
  // reach the handlers above.
  preview->registry = &registry;
  for (const char* action : {"viewerShare", "viewerDownload"}) {
    preview->action(QString::fromLatin1(action))->trigger();
    settle();
    auto* snack = SnackBarHost::of(&window)->current();
    ASSERT_NE(snack, nullptr) << action;
    EXPECT_EQ(snack->message(), QStringLiteral("No internet. Try again.")) << action;
    EXPECT_TRUE(snack->isError()) << action << ": a failure never shows the check mark";
    // Takes the first message away. Otherwise the bar left by the share action could pass for the
    // answer to the download.
    SnackBarHost::of(&window)->hideCurrent();
  }
  preview->close();
  settle();
  EXPECT_TRUE(run->done);
}

// Records, at the moment the callback runs, whether the gallery is gone. A closed gallery may
// still exist as a hidden child of the window, so a hidden one counts as gone too.
QCoro::Task<> noteAddMore(bool* galleryGone, QWidget* window) {
  *galleryGone = window->findChild<ImageGallery*>() == nullptr || !window->findChild<ImageGallery*>()->isVisible();
  co_return;
}

QCoro::Task<std::optional<QByteArray>> noReplacement() { co_return std::nullopt; }
QCoro::Task<> nothingAdded() { co_return; }

// On a narrow window the gallery's row of actions scrolls sideways, so the last ones
// ("Share", "Add more") can be reached; the preview's shorter row never scrolls.
TEST_F(GalleryTest, ActionsThatDoNotFitScrollIntoReach) {
  window.resize(300, 620);
  // All four callbacks are set so that the row holds its full set of actions and is wider than the
  // 300 px window. The start index 1 matters as well: the first photo shows a tag in place of
  // "make main".
  GalleryCallbacks cb;
  cb.onMakeMain = [](int) {};
  cb.onDelete = [](int) {};
  cb.onReplace = [](int) { return noReplacement(); };
  cb.onAddMore = [] { return nothingAdded(); };
  auto run = test::startVoid(showImageGallery(&window, {QStringLiteral("a"), QStringLiteral("b")}, 1, cb));
  settle();
  ImageGallery* g = gallery();
  ASSERT_NE(g, nullptr);
  auto* strip = g->findChild<QScrollArea*>(QStringLiteral("viewerBarStrip"));
  ASSERT_NE(strip, nullptr);
  ImageViewerAction* last = g->action(QStringLiteral("galleryAddMore"));
  ASSERT_NE(last, nullptr);
  // Maps the last action into the gallery's coordinates. QRect::right() is the last pixel inside
  // the rectangle, so it has to be less than the width and not equal to it.
  const auto inView = [&] {
    const QRect r(last->mapTo(g, QPoint(0, 0)), last->size());
    return r.left() >= 0 && r.right() < g->width();
  };
  // Checked before scrolling, because an action already in view would prove nothing about the
  // scroll bar.
  ASSERT_FALSE(inView()) << "the row is wider than this window";
  ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0);
  strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
  settle();
  EXPECT_TRUE(inView());
  // The strip stays below the photo: the photo's area ends where the strip begins.
  EXPECT_EQ(strip->geometry().bottom(), g->height() - 1);
  QTest::keyClick(g, Qt::Key_Escape);
  settle();
}

TEST_F(GalleryTest, AddMoreClosesFirst) {
  bool gone = false;
  GalleryCallbacks cb;
  cb.onAddMore = [&] { return noteAddMore(&gone, &window); };
  auto run = test::startVoid(showImageGallery(&window, {QStringLiteral("a")}, 0, cb));
  settle();
  gallery()->action(QStringLiteral("galleryAddMore"))->trigger();
  settle();
  // Set inside the callback, so it proves the order: the gallery had closed before "add more" was
  // run.
  EXPECT_TRUE(gone);
  EXPECT_TRUE(run->done);
}

TEST_F(GalleryTest, PreviewPrefersBytesAndSavesThroughThePlugin) {
  PluginRegistry registry;
  QString savedName;
  registry.registrarFor(QStringLiteral("GallerySaverPlugin"))
      ->channel(channels::gallerySaver())
      .onSync(QStringLiteral("saveImage"), [&](const QVariantMap& a) -> QVariant {
        savedName = pluginargs::string(a, "name");
        return QStringLiteral("/tmp/x.png");
      });
  bool changed = false;
  // Gets both bytes and a key. The loader must not be asked for the key, which the empty `loaded`
  // list shows.
  auto run = test::startVoid(showImagePreview(&window, pngBytes(Qt::red), QStringLiteral("stored"), [&] { changed = true; }));
  settle();
  auto* preview = window.findChild<ImagePreview*>();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(loaded.isEmpty()) << "bytes win over the key";
  EXPECT_FALSE(preview->loading());
  preview->registry = &registry;
  preview->action(QStringLiteral("viewerDownload"))->trigger();
  settle();
  EXPECT_TRUE(savedName.startsWith(QStringLiteral("qirvane_")));
  auto* snack = SnackBarHost::of(&window)->current();
  ASSERT_NE(snack, nullptr);
  EXPECT_EQ(snack->message(), QStringLiteral("Saved to gallery"));
  // The change action runs the callback and also closes the preview, so the task is done without a
  // call to close().
  preview->action(QStringLiteral("viewerChange"))->trigger();
  settle();
  EXPECT_TRUE(changed);
  EXPECT_TRUE(run->done);

  {
    // "Change", "Download" and "Saved to gallery" read the same in every language;
    // the other actions follow the window's language.
    test::MemoryLanguage urdu(AppLanguage::ur);
    auto again = test::startVoid(showImagePreview(&window, pngBytes(Qt::red), QStringLiteral("stored"), [] {}, [] {}));
    settle();
    // Takes the last one found, since the preview opened before may still be among the window's
    // children.
    auto* shown = window.findChildren<ImagePreview*>().last();
    EXPECT_EQ(shown->action(QStringLiteral("viewerChange"))->label(), QStringLiteral("Change"));
    EXPECT_EQ(shown->action(QStringLiteral("viewerDownload"))->label(), QStringLiteral("Download"));
    EXPECT_EQ(shown->action(QStringLiteral("viewerDelete"))->label(), Strings::romanUrdu()[Txt::deleteAction]);
    EXPECT_EQ(shown->action(QStringLiteral("viewerShare"))->label(), Strings::romanUrdu()[Txt::share]);
    shown->registry = &registry;
    shown->action(QStringLiteral("viewerDownload"))->trigger();
    settle();
    EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), QStringLiteral("Saved to gallery"));
    // Removed by hand, so that the search further down does not find this preview in place of the
    // next one.
    delete shown;
    settle();
  }

  // Without bytes the preview turns to the key, and the loader has nothing for it. Loading has to
  // end all the same, with no picture and with sharing inactive.
  auto broken = test::startVoid(showImagePreview(&window, std::nullopt, QStringLiteral("missing-key")));
  settle();
  preview = window.findChild<ImagePreview*>();
  EXPECT_FALSE(preview->loading());
  EXPECT_FALSE(preview->view()->hasImage());
  EXPECT_FALSE(preview->action(QStringLiteral("viewerShare"))->isActive());
  // Deleted directly and not through close(). Its opener is still waiting and has to be completed
  // by the destruction, or the task would hang.
  delete preview;
  settle();
  EXPECT_TRUE(broken->done) << "a viewer that goes away completes its opener";
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST_F(DropPasteTest, ControlVPastesOnlyWithTheFocusInside) {
  clipboard = pngBytes(Qt::red);
  // One button lies inside the control's child and the other beside the control in the same
  // window, so the place of the focus is what differs between them.
  auto* inside = new QPushButton(QStringLiteral("Pick"), drop->child());
  auto* outside = new QPushButton(QStringLiteral("Other"), &host);
  outside->move(0, 170);
  host.activateWindow();
  // Widgets added to a host that is already visible stay hidden until shown, and a hidden widget
  // cannot take the keyboard focus.
  outside->show();
  inside->show();
  outside->setFocus();
  settle();
  // The paste keys count on an active window. Without one, the empty `calls` below would prove
  // nothing.
  ASSERT_EQ(QApplication::activeWindow(), &host);
  QTest::keyClick(outside, Qt::Key_V, Qt::ControlModifier);
  settle();
  EXPECT_TRUE(calls.isEmpty());
  // Both key combinations are tried with the focus outside first, so that neither of them works
  // for the window as a whole.
  QTest::keyClick(outside, Qt::Key_V, Qt::MetaModifier);
  settle();
  EXPECT_TRUE(calls.isEmpty());
  inside->setFocus();
  QTest::keyClick(inside, Qt::Key_V, Qt::ControlModifier);
  settle();
  EXPECT_EQ(calls.size(), 1);
  QTest::keyClick(inside, Qt::Key_V, Qt::MetaModifier);
  settle();
  EXPECT_EQ(calls.size(), 2) << "Command+V as well as Control+V";
}

}  // namespace
}  // namespace qirvane
