/*
 * Puts picture widgets over an image source held in hashes and checks what each one shows, fetches
 * or marks. Store::bind sets the source's four functions on a test's container, so the test
 * decides per reference whether the bytes come from memory, the thumbnail read or the full read.
 * Widgets built on that container then read through those functions. The upload tests set the
 * tracker's functions the same way. Each store is declared before the widgets, so it outlives
 * them.
 */
#include <QBuffer>
#include <QHBoxLayout>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QTest>

#include <chrono>

#include "controls/controls_test_util.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/stored_image.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::settle;

// Encodes a flat picture. PNG loses nothing and RGB32 is opaque, so a painted pixel can be
// compared with the exact colour passed in.
QByteArray pngOf(QColor c, int w = 300, int h = 200) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

QCoro::Task<std::optional<QByteArray>> answer(std::optional<QByteArray> b) { co_return b; }

// full and thumbs are keyed by the bare reference, memory by the reference plus a size suffix. The
// functions set by bind keep a pointer to this object, so it must stay where it is for as long as
// they may be called.
struct Store {
  QHash<QString, QByteArray> full, thumbs, memory;
  QStringList asked;
  void bind(ProviderContainer& c) {
    auto& s = c.read(imageSourceSeamProvider);
    s.peekImage = [this](const QString& ref, bool thumb) -> std::optional<QByteArray> {
      // The suffix keeps the two sizes apart: an entry "cached|f" answers peekImage("cached",
      // false) but not a peek for the thumbnail.
      const QString k = ref + (thumb ? QStringLiteral("|t") : QStringLiteral("|f"));
      return memory.contains(k) ? std::optional(memory[k]) : std::nullopt;
    };
    s.thumbBytes = [this](QString ref) {
      asked << QStringLiteral("thumb:") + ref;
      return answer(thumbs.contains(ref) ? std::optional(thumbs[ref]) : std::nullopt);
    };
    s.imageBytes = [this](QString ref) {
      asked << QStringLiteral("full:") + ref;
      return answer(full.contains(ref) ? std::optional(full[ref]) : std::nullopt);
    };
    // Reads the same hash as thumbBytes, but without a task and without an entry in asked.
    s.cachedThumb = [this](const QString& ref) { return thumbs.contains(ref) ? std::optional(thumbs[ref]) : std::nullopt; };
  }
};

TEST(R2Image, BoxSizeChoosesThumbnailAndMissingFullFallsBackToItsThumb) {
  ScopedVirtualTime time;
  ProviderContainer container;
  Store store;
  store.bind(container);
  // This thumbnail is the sole picture in the store. The full hash is empty, so the large box's
  // full read ends in nullopt and its picture has to come from the thumbnail.
  store.thumbs[QStringLiteral("biz/b1/party/a.jpg")] = pngOf(Qt::darkCyan, 64, 64);
  QWidget window;
  auto* l = new QHBoxLayout(&window);
  auto* small = new R2Image(container, QStringLiteral("biz/b1/party/a.jpg"));
  small->setFixedSize(40, 40);
  auto* large = new R2Image(container, QStringLiteral("biz/b1/party/a.jpg"));
  large->setFixedSize(200, 150);
  l->addWidget(small);
  l->addWidget(large);
  window.show();
  settle();
  EXPECT_TRUE(small->wantsThumb());
  EXPECT_FALSE(large->wantsThumb());
  EXPECT_TRUE(store.asked.contains(QStringLiteral("thumb:biz/b1/party/a.jpg")));
  EXPECT_TRUE(store.asked.contains(QStringLiteral("full:biz/b1/party/a.jpg")));
  EXPECT_TRUE(small->showsPicture());
  EXPECT_TRUE(large->showsPicture()) << "the cached thumbnail in place of the missing full image";
}

// An avatar given a photo shows the photo cut to its circle; while the photo cannot be
// had, the initial stands in (not the broken-picture placeholder).
TEST(AvatarCircle, ShowsTheStoredPhotoElseTheInitial) {
  ScopedVirtualTime time;
  ProviderContainer container;
  Store store;
  store.bind(container);
  // Stored under |t and absent from thumbs, so the photo can be found by peeking for a thumbnail
  // and in no other way.
  store.memory[QStringLiteral("biz/b1/party/a.jpg|t")] = pngOf(QColor(0xFF, 0x80, 0x00), 64, 64);
  QWidget window;
  // AvatarCircle takes no container in its constructor, unlike R2Image, so the window carries it
  // for the avatars placed in it.
  setProviderContainer(&window, &container);
  auto* l = new QHBoxLayout(&window);
  auto* withPhoto = new AvatarCircle(QStringLiteral("Ali"), 20, QStringLiteral("biz/b1/party/a.jpg"));
  auto* missing = new AvatarCircle(QStringLiteral("Bilal"), 20, QStringLiteral("biz/b1/party/gone.jpg"));
  auto* plain = new AvatarCircle(QStringLiteral("Zara"), 20);
  for (QWidget* w : {static_cast<QWidget*>(withPhoto), static_cast<QWidget*>(missing), static_cast<QWidget*>(plain)}) l->addWidget(w);
  window.show();
  settle();
  const auto pixel = [](QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); };
  EXPECT_EQ(pixel(withPhoto, QPoint(20, 20)), QColor(0xFF, 0x80, 0x00));
  EXPECT_EQ(pixel(withPhoto, QPoint(20, 4)), QColor(0xFF, 0x80, 0x00));  // covers the circle
  EXPECT_EQ(pixel(missing, QPoint(20, 4)), sky().selected);               // the initial's circle
  EXPECT_EQ(pixel(plain, QPoint(20, 4)), sky().selected);
  EXPECT_EQ(plain->photo(), nullptr);
}

TEST(R2Image, MemoryPeekShowsAtOnceAndAFailedFetchWaitsEightSeconds) {
  ScopedVirtualTime time;
  ProviderContainer container;
  Store store;
  store.bind(container);
  store.memory[QStringLiteral("cached|f")] = pngOf(Qt::darkGreen);
  QWidget window;
  window.resize(420, 200);
  auto* l = new QHBoxLayout(&window);
  auto* cached = new R2Image(container, QStringLiteral("cached"));
  auto* missing = new R2Image(container, QStringLiteral("missing"));
  l->addWidget(cached);
  l->addWidget(missing);
  window.show();
  settle();
  EXPECT_TRUE(cached->showsPicture());
  EXPECT_EQ(cached->fetchCount(), 0);
  EXPECT_FALSE(missing->showsPicture());
  // Taken as a baseline: the checks below ask whether the count grows, whatever number the first
  // showing led to.
  const int first = missing->fetchCount();
  EXPECT_GE(first, 1);
  // 7000 ms is inside the 8 s wait, so this refresh must not fetch. The next step brings the total
  // to 8500 ms, just past it, and the refresh there adds exactly one.
  time.advance(7000);
  missing->refresh();
  settle();
  EXPECT_EQ(missing->fetchCount(), first) << "not again within 8 s";
  time.advance(1500);
  missing->refresh();
  settle();
  EXPECT_EQ(missing->fetchCount(), first + 1);
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    window.update();
    test::savePng(&window, dark ? QStringLiteral("r2_image_dark") : QStringLiteral("r2_image_light"));
  }
}

// Suspends for 200 ms before it answers, which gives a test time to look at a widget while its
// fetch is still running.
QCoro::Task<std::optional<QByteArray>> slowAnswer(std::optional<QByteArray> b) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(200));
  co_return b;
}

// A box switched to another photo shows the placeholder while that photo's fetch runs,
// never the previous photo.
TEST(R2Image, ANewReferenceNeverShowsThePreviousPicture) {
  ProviderContainer container;
  Store store;
  store.bind(container);
  store.memory[QStringLiteral("one|f")] = pngOf(Qt::red);
  auto& seam = container.read(imageSourceSeamProvider);
  // Set after bind and replaces the full read alone: the peek still finds "one" at once, while
  // "two" is in no hash and has to wait for this slow read.
  seam.imageBytes = [](QString) { return slowAnswer(pngOf(Qt::green)); };
  QWidget window;
  window.resize(420, 300);
  auto* l = new QHBoxLayout(&window);
  auto* img = new R2Image(container, QStringLiteral("one"));
  l->addWidget(img);
  window.show();
  settle();
  ASSERT_TRUE(img->showsPicture());
  img->setRef(QStringLiteral("two"));
  // Checked with no settle after setRef, so the slow fetch cannot have answered yet.
  EXPECT_FALSE(img->showsPicture()) << "the previous photo stands in for the new one";
  EXPECT_TRUE(test::waitFor([&] { return img->showsPicture(); }));
}

TEST(UploadableImage, LocalBytesVeilAndFailedMark) {
  ScopedVirtualTime time;
  ProviderContainer container;
  Store store;
  store.bind(container);
  auto& up = container.read(uploadTrackerProvider);
  // The first token has bytes, the second has none. The tracker functions below read this hash and
  // the two flags by reference, so assigning to the locals changes their answers.
  QHash<QString, QByteArray> waiting{{QStringLiteral("local://1"), pngOf(Qt::darkYellow)}};
  bool uploading = true, failed = false;
  up.isToken = [](const QString& r) { return r.startsWith(QLatin1String("local://")); };
  up.bytesFor = [&waiting](const QString& t) { return waiting.contains(t) ? std::optional(waiting[t]) : std::nullopt; };
  up.isUploading = [&uploading](const QString&) { return uploading; };
  up.failed = [&failed](const QString&) { return failed; };
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    // The light pass ends with failed set, so both flags are put back before the dark pass builds
    // its widgets.
    uploading = true;
    failed = false;
    QWidget window;
    window.resize(420, 200);
    auto* l = new QHBoxLayout(&window);
    auto* img = new UploadableImage(container, QStringLiteral("local://1"));
    auto* gone = new UploadableImage(container, QStringLiteral("local://2"));
    l->addWidget(img);
    l->addWidget(gone);
    window.show();
    settle();
    EXPECT_TRUE(img->showsLocalBytes());
    EXPECT_FALSE(gone->showsLocalBytes()) << "a token without bytes shows the placeholder";
    EXPECT_TRUE(img->showsVeil());
    test::savePng(&window, dark ? QStringLiteral("uploadable_uploading_dark") : QStringLiteral("uploadable_uploading_light"));
    uploading = false;
    // Assigning the flag tells the widgets nothing; notify() is what announces the change to them.
    up.notify();
    settle();
    EXPECT_FALSE(img->showsVeil());
    EXPECT_FALSE(img->showsFailedMark());
    failed = true;
    up.notify();
    settle();
    EXPECT_TRUE(img->showsFailedMark());
    EXPECT_EQ(img->toolTip(), currentStrings()[Txt::cuWaitingToUpload]);
    test::savePng(&window, dark ? QStringLiteral("uploadable_failed_dark") : QStringLiteral("uploadable_failed_light"));
  }
}

// The failed mark's tooltip follows a language changed while the picture is shown.
TEST(UploadableImage, TheFailedMarksTooltipFollowsTheLanguage) {
  ProviderContainer container;
  Store store;
  store.bind(container);
  // Clears the current language however the test ends. It is declared after the container, so the
  // pointer is dropped before the notifier it points to is destroyed.
  struct LanguageScope {
    explicit LanguageScope(LanguageNotifier& n) { setCurrentLanguage(&n); }
    ~LanguageScope() { setCurrentLanguage(nullptr); }
  } language(container.read(languageProvider));
  auto& up = container.read(uploadTrackerProvider);
  up.isToken = [](const QString&) { return true; };
  up.bytesFor = [](const QString&) { return std::optional<QByteArray>(); };
  up.isUploading = [](const QString&) { return false; };
  up.failed = [](const QString&) { return true; };
  UploadableImage img(container, QStringLiteral("local://1"));
  EXPECT_EQ(img.toolTip(), QStringLiteral("Waiting to upload"));
  container.read(languageProvider).setValue(AppLanguage::ur);
  EXPECT_TRUE(test::waitFor([&] { return img.toolTip() == QStringLiteral("Upload baqi hai"); })) << img.toolTip().toStdString();
  container.read(languageProvider).setValue(AppLanguage::en);
}

}  // namespace
}  // namespace qirvane
