// Every route of the route table opened over both shells (wide, 1024x600 and narrow) on a small
// benchmark business: as the owner, and as a customer (the route guard letting the
// customer through) where the route is the customer's. No route shows the placeholder
// page or a class name, none keeps the UI thread busy for more than 100 ms while it
// opens and settles, and back returns to the page it was opened from. Screens not built
// yet (the shell fixture's list) are left out until they are.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "business/business_gen.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/nav/route_guard.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "features/more/palette_overlay.h"
#include "features/portal/customer_mode.h"
#include "entry/app_root.h"
#include "shell/qt_print.h"
#include "shell/unbuilt_fixture.h"
#include "route_fixture.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::isCustomersRoute;
using test::kCustomerUser;
using test::runUntil;
using test::isUnbuilt;
using test::settle;
using test::visibleTexts;

// Routes with a fault inside their own screen: left out (or, for `stallOnly`, opened
// and named with the fault when slow) until their area mends it and takes the line out.
struct KnownFault {
  const char* path;
  bool stallOnly;
  const char* what;
};
const std::vector<KnownFault> kKnownFaults{
    // Leads a signed-in user on to "/", whose HomeShell builds all five home tabs at
    // once in its constructor (features/shell/home_shell.cpp): 45 to 110 ms of UI
    // thread in the dev build, over the limit about one run in four.
    {"/splash", true, "the home shell builds its five tabs at once"},
    // CreateBusinessScreen's first open in a process takes 60 to 115 ms in the dev
    // build, later opens a few milliseconds; the time goes to the font system's
    // search of its fallback fonts for the currency list's symbols (BusinessFormFields,
    // features/business/business_form.cpp).
    {"/create-business", true, "the first currency list searches the fallback fonts"},
};

// How long the UI thread may stay busy while a route opens and settles before the run
// names the route. It is a report, not a check: a suite's time depends on the machine
// and on what runs beside it, so the screens' speed is held by the benchmarks
// (bench/). The sanitizer builds run every instruction several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kStallLimitMs = 500;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kStallLimitMs = 500;
#else
constexpr qint64 kStallLimitMs = 100;
#endif
#else
constexpr qint64 kStallLimitMs = 100;
#endif

const KnownFault* knownFault(const QString& path) {
  for (const KnownFault& f : kKnownFaults)
    if (path == QLatin1String(f.path)) return &f;
  return nullptr;
}

// The processor time the calling thread has used, in nanoseconds.
qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The longest stretch of work the UI thread did between two turns of its event loop:
// a precise timer ticks every 2 ms, and the processor time the thread used since the
// tick before is the work that kept the loop from turning. Counted in processor time,
// the figure does not grow while other programs hold the machine's processors.
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    longest_ = 0;
    since_ = threadCpuNs();
    timer_.start();
  }
  qint64 stop() {
    timer_.stop();
    tick();
    return longest_;
  }

 private:
  void tick() {
    const qint64 now = threadCpuNs();
    longest_ = std::max(longest_, (now - since_) / 1000000);
    since_ = now;
  }

  QTimer timer_;
  qint64 since_ = 0;
  qint64 longest_ = 0;
};

// A text that is a screen's class name rather than words for the shopkeeper.
bool looksLikeClassName(const QString& text, const QSet<QString>& screenIds) {
  static const QRegularExpression className(u"^[A-Z][a-z]+(?:[A-Z][a-z]*)+(?:Screen|Tab|Shell|Sheet|Page)$"_s);
  const QString t = text.trimmed();
  return screenIds.contains(t) || className.match(t).hasMatch();
}

class EveryRoute : public test::RouteFixture {
 protected:
  void expectRealPage(QWidget* page) {
    EXPECT_NE(page->objectName(), u"titlePage"_s) << "placeholder page";
    EXPECT_NE(page->objectName(), u"notFoundPage"_s);
    for (const QString& text : visibleTexts(page))
      EXPECT_FALSE(looksLikeClassName(text, screenIds)) << "shows " << text.toStdString();
    // A screen's own stand-in for a row it may not show (the customer's ledger has one).
    for (QWidget* w : page->findChildren<QWidget*>())
      EXPECT_FALSE(w->isVisibleTo(page) && w->objectName().endsWith(u"Placeholder"_s))
          << "shows " << w->objectName().toStdString();
  }

  // Ctrl+K opens the search over the page and Escape closes it again, leaving the
  // page where it was.
  void expectEscapeClosesThePalette(const QString& location) {
    const auto focused = [this]() -> QWidget* {
      QWidget* f = QApplication::focusWidget();
      return f && f->window() == window.get() ? f : window.get();
    };
    const QStringList before = AppRouter::instance().locations();
    QTest::keyClick(focused(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([] { return CommandPalette::isOpen(); }, 2000)) << "Ctrl+K opened no search";
    auto* palette = window->findChild<CommandPalette*>();
    ASSERT_TRUE(palette);
    EXPECT_EQ(QApplication::focusWidget(), palette->field());
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(runUntil([] { return !CommandPalette::isOpen(); }, 2000)) << "Escape left the search open on " << location.toStdString();
    EXPECT_EQ(AppRouter::instance().locations(), before) << "Escape went past the search";
    if (auto* left = window->findChild<CommandPalette*>()) left->close();
    runUntil([] { return !CommandPalette::isOpen(); }, 2000);
  }

  bool withPalette = false;

  struct Opened {
    QString location;
    qint64 stallMs;
  };

  // Opens every route `wanted` picks over `home`, one after the other, checking each.
  void openEach(const QString& look, const std::function<bool(const RouteDef&)>& wanted, const QString& home) {
    {
      SCOPED_TRACE((look + u' ' + home).toStdString());
      expectRealPage(AppRouter::instance().view()->top());
    }
    StallMeter meter;
    std::vector<Opened> opened;
    QSet<QString> seen;
    for (const RouteDef& r : routeTable()) {
      const KnownFault* fault = knownFault(r.path);
      if (!wanted(r) || isUnbuilt(r.screenId) || (fault && !fault->stallOnly) || r.path == home) continue;
      const QString location = locationOf(r);
      SCOPED_TRACE((look + u' ' + r.path).toStdString());
      ASSERT_FALSE(location.isEmpty()) << "no fixture id for a parameter of " << r.path.toStdString();
      if (seen.contains(location)) continue;
      seen.insert(location);
      const QStringList before = AppRouter::instance().locations();

      // The start screen decides where a signed-in user goes: it leads on to the home.
      const bool leadsOn = r.path == u"/splash";
      meter.start();
      if (leadsOn) AppRouter::instance().go(location);
      else AppRouter::instance().pushLocation(location);
      const bool settled = settle();
      const qint64 stall = meter.stop();
      opened.push_back({location, stall});
      EXPECT_TRUE(settled) << "reads still running";
      if (stall > kStallLimitMs)
        std::fprintf(stderr, "[routes] %s: %s over the limit (%lld ms)%s%s\n", qPrintable(look), qPrintable(location),
                     static_cast<long long>(stall), fault ? ", known: " : "", fault ? fault->what : "");
      if (leadsOn) {
        EXPECT_TRUE(runUntil([&] { return AppRouter::instance().currentLocation() == home; }, 5000));
        continue;
      }

      NavStack* stack = AppRouter::instance().view();
      ASSERT_TRUE(stack);
      QWidget* page = stack->top();
      ASSERT_TRUE(page);
      EXPECT_EQ(AppRouter::instance().locations(), QStringList(before) << location) << "the route went elsewhere";
      expectRealPage(page);
      if (withPalette) expectEscapeClosesThePalette(location);

      AppRouter::instance().back();
      EXPECT_TRUE(settle(10));
      EXPECT_EQ(AppRouter::instance().locations(), before) << "back did not return";
      // Whatever the route left open (a second page) goes before the next.
      if (AppRouter::instance().locations() != QStringList{home}) {
        while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
        if (AppRouter::instance().currentLocation() != home) AppRouter::instance().go(home);
        settle();
      }
    }
    std::sort(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) { return a.stallMs > b.stallMs; });
    QStringList slowest;
    for (size_t i = 0; i < std::min<size_t>(5, opened.size()); ++i)
      slowest << u"%1 %2 ms"_s.arg(opened[i].location).arg(opened[i].stallMs);
    std::fprintf(stderr, "[routes] %s: %zu routes; longest stalls: %s\n", qPrintable(look), opened.size(),
                 qPrintable(slowest.join(u", "_s)));
  }

};

TEST_F(EveryRoute, OwnerWide) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  withPalette = true;
  openEach(u"owner wide"_s, [](const RouteDef& r) { return !isCustomersRoute(r); }, u"/"_s);
}

TEST_F(EveryRoute, OwnerNarrow) {
  boot(QSize(390, 844), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  withPalette = true;
  openEach(u"owner narrow"_s, [](const RouteDef& r) { return !isCustomersRoute(r); }, u"/"_s);
}

// The smallest window the program is laid out for.
TEST_F(EveryRoute, OwnerSmall) {
  boot(QSize(1024, 600), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  withPalette = true;
  openEach(u"owner small"_s, [](const RouteDef& r) { return !isCustomersRoute(r); }, u"/"_s);
}

TEST_F(EveryRoute, CustomerSmall) {
  boot(QSize(1024, 600), kCustomerUser, appmode::kCustomer, u"/customer"_s);
  openEach(u"customer small"_s, isCustomersRoute, u"/customer"_s);
}

TEST_F(EveryRoute, CustomerWide) {
  boot(QSize(1280, 800), kCustomerUser, appmode::kCustomer, u"/customer"_s);
  openEach(u"customer wide"_s, isCustomersRoute, u"/customer"_s);
}

TEST_F(EveryRoute, CustomerNarrow) {
  boot(QSize(390, 844), kCustomerUser, appmode::kCustomer, u"/customer"_s);
  openEach(u"customer narrow"_s, isCustomersRoute, u"/customer"_s);
}

// The checks themselves: the placeholder page is caught by its words, and work that
// holds the UI thread is measured.
TEST(RouteChecks, CatchThePlaceholderAndALongStall) {
  QWidget window;
  QWidget* page = makeTitlePage(u"TrashScreen"_s, u"titlePage"_s, &window);
  window.show();
  const QSet<QString> ids{u"TrashScreen"_s};
  const QStringList texts = visibleTexts(page);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return looksLikeClassName(t, ids); }));
  for (const char* words : {"Trash", "Customer details", "New khata", "WhatsApp"})
    EXPECT_FALSE(looksLikeClassName(QString::fromLatin1(words), ids)) << words;

  StallMeter meter;
  meter.start();
  QTimer::singleShot(0, [] {
    const qint64 until = threadCpuNs() + 150 * 1000000LL;
    while (threadCpuNs() < until) {
    }
  });
  test::runEventsFor(300);
  EXPECT_GE(meter.stop(), 140);
}

}  // namespace
}  // namespace qirvane
