// Every route of the route table opened over both shells (wide and narrow) on a small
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
#include <QRegularExpression>
#include <QSet>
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
#include "features/portal/customer_mode.h"
#include "entry/app_root.h"
#include "shell/qt_print.h"
#include "shell/unbuilt_fixture.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Routes with a fault inside their own screen: left out (or, for `stallOnly`, spared
// the time limit alone) until their area mends it and takes the line out.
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

// The longest the UI thread may stay busy while a route opens and settles. The
// sanitizer builds run every instruction several times slower.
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

const QString kCustomerUser = u"customer-user"_s;

bool isUnbuilt(const QString& screenId) {
  for (const char* s : test::kUnbuiltScreens)
    if (screenId == QLatin1String(s)) return true;
  return false;
}

const KnownFault* knownFault(const QString& path) {
  for (const KnownFault& f : kKnownFaults)
    if (path == QLatin1String(f.path)) return &f;
  return nullptr;
}

bool isCustomersRoute(const RouteDef& r) { return r.area == RouteArea::customerPortal || r.path == u"/customer"; }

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

// Runs the event loop (no sleeps between turns) until `done` holds or the time is up.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  return done();
}

// Runs the event loop until no read is running off the UI thread and nothing new has
// started for a short quiet time.
bool settle(int quietMs = 30) {
  QElapsedTimer quiet;
  quiet.start();
  return runUntil(
      [&quiet, quietMs] {
        if (BackgroundWatchBase::runsPending() > 0) quiet.restart();
        return quiet.elapsed() >= quietMs;
      },
      8000);
}

// What the page shows in words: the texts of its visible labels and buttons.
QStringList visibleTexts(QWidget* page) {
  QStringList out;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page)) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    else if (auto* t = qobject_cast<AutoText*>(w)) out << t->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
  }
  return out;
}

// A text that is a screen's class name rather than words for the shopkeeper.
bool looksLikeClassName(const QString& text, const QSet<QString>& screenIds) {
  static const QRegularExpression className(u"^[A-Z][a-z]+(?:[A-Z][a-z]*)+(?:Screen|Tab|Shell|Sheet|Page)$"_s);
  const QString t = text.trimmed();
  return screenIds.contains(t) || className.match(t).hasMatch();
}

// The benchmark business, small: the owner's account database with one shop, and a
// customer whose party has the first khata.
class EveryRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/routes.sqlite"_s, u"routes"_s);
    bench::BusinessShape shape;
    shape.parties = 40;
    shape.khatas = 50;
    shape.entries = 400;
    shape.products = 30;
    shape.walletLegs = 150;
    shape.years = 1;
    biz = bench::generateBusiness(*db, shape);
    addRowsOfEveryKind();
    for (const RouteDef& r : routeTable()) screenIds.insert(r.screenId);
  }
  void TearDown() override {
    setDesktopVerdictSource({});
    AppRouter::instance().setView(nullptr);
    window.reset();
    container.reset();
    forgetLastKnownUserId();
    if (db) db->close();
  }

  void run(const QString& sql) { db->connection().exec(sql); }
  QString first(const QString& sql) { return query::scalar<QString>(db->connection(), sql); }

  // One row of each kind a route opens by id that the generator does not write.
  void addRowsOfEveryKind() {
    const QString b = biz.businessId;
    const QString supplier = first(u"SELECT id FROM parties WHERE kind = 'supplier' ORDER BY id LIMIT 1"_s);
    const QString party = first(u"SELECT party_id FROM khatas WHERE id = 'khata-000000'"_s);
    const auto ins = [&](const QString& sql) { run(sql.arg(b)); };
    ins(u"INSERT INTO reminders (id, business_id, party_id, kind, due_at, note, created_by, created_at, updated_at) "
        "VALUES ('rem-1', '%1', NULL, 'custom', 1718450000, 'Call the bank', 'owner', 0, 0)"_s);
    ins(u"INSERT INTO investors (id, business_id, name, created_at, updated_at) VALUES ('inv-1', '%1', 'Hamid', 0, 0)"_s);
    ins(u"INSERT INTO profit_splits (id, business_id, profit_paisa, calculated_at, created_at, updated_at) "
        "VALUES ('split-1', '%1', 500000, 1718000000, 0, 0)"_s);
    ins(u"INSERT INTO supplier_purchases (id, business_id, supplier_party_id, purchase_date, amount_paisa, created_at, "
        "updated_at) VALUES ('pur-1', '%1', '"_s + supplier + u"', 1718000000, 250000, 0, 0)"_s);
    ins(u"INSERT INTO supplier_purchases (id, business_id, supplier_party_id, purchase_date, amount_paisa, created_at, "
        "updated_at) VALUES ('pur-bazaar', '%1', NULL, 1718000000, 90000, 0, 0)"_s);
    ins(u"INSERT INTO supplier_payments (id, business_id, supplier_party_id, payment_date, amount_paisa, wallet_id, "
        "created_at, updated_at) VALUES ('spay-1', '%1', '"_s + supplier + u"', 1718000000, 100000, 'wallet-cash', 0, 0)"_s);
    ins(u"INSERT INTO supplier_payments (id, business_id, supplier_party_id, payment_date, amount_paisa, wallet_id, "
        "created_at, updated_at) VALUES ('spay-bazaar', '%1', NULL, 1718000000, 40000, 'wallet-cash', 0, 0)"_s);
    ins(u"INSERT INTO expense_categories (id, business_id, name, created_at, updated_at) VALUES ('ecat-1', '%1', 'Rent', 0, 0)"_s);
    ins(u"INSERT INTO expenses (id, business_id, amount_paisa, category_id, wallet_id, expense_date, created_at, updated_at) "
        "VALUES ('exp-1', '%1', 300000, 'ecat-1', 'wallet-cash', 1718000000, 0, 0)"_s);
    ins(u"INSERT INTO recurring_expenses (id, business_id, label, amount_paisa, frequency, next_due_date, created_at, "
        "updated_at) VALUES ('rexp-1', '%1', 'Shop rent', 300000, 'monthly', 1719000000, 0, 0)"_s);
    ins(u"INSERT INTO product_folders (id, business_id, name, created_at, updated_at) VALUES ('folder-1', '%1', 'Fans', 0, 0)"_s);
    ins(u"INSERT INTO employees (id, business_id, name, created_at, updated_at) VALUES ('emp-1', '%1', 'Kashif', 0, 0)"_s);
    ins(u"INSERT INTO loan_people (id, business_id, name, created_at, updated_at) VALUES ('loan-1', '%1', 'Tariq', 0, 0)"_s);
    ins(u"INSERT INTO loan_txns (id, business_id, loan_person_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES ('ltx-1', '%1', 'loan-1', 'given', 200000, 1718000000, 0, 0)"_s);
    ins(u"INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES ('tag-1', '%1', 'Wholesale', 0, 0)"_s);
    ins(u"INSERT INTO complaints (id, business_id, party_id, body, created_at, updated_at) VALUES ('complaint-1', '%1', '"_s +
        party + u"', 'The fan is noisy', 0, 0)"_s);
    ins(u"INSERT INTO offers (id, business_id, title, created_at, updated_at) VALUES ('offer-1', '%1', 'Eid sale', 0, 0)"_s);
    // The customer: the first khata's party, linked to a user of its own.
    run(u"UPDATE parties SET linked_user_id = '"_s + kCustomerUser + u"' WHERE id = '"_s + party + u"'"_s);
    // ... who also stands guarantor for another customer's khata.
    guaranteedKhata = first(u"SELECT id FROM khatas WHERE party_id <> '"_s + party + u"' ORDER BY id LIMIT 1"_s);
    run(u"INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) "
        "VALUES ('kg-1', '%1', '%2', '%3', 0, 0)"_s.arg(b, guaranteedKhata, party));
    firstEntry = first(u"SELECT id FROM entries WHERE khata_id = 'khata-000000' ORDER BY id LIMIT 1"_s);
    walletTx = first(u"SELECT id FROM wallet_transactions WHERE wallet_id = 'wallet-cash' ORDER BY id LIMIT 1"_s);
    supplierId = supplier;
    customerParty = party;
  }

  // The id a parameter of the route gets, by the literal segment before it.
  QString idFor(const RouteDef& r, int segment) {
    const QString before = segment > 0 ? r.segments[segment - 1] : QString();
    const bool bazaar = r.path.startsWith(u"/suppliers/bazaar");
    if (before == u"khata" || before == u"ledger" || before == u"installment-builder" || before == u"khata-history")
      return u"khata-000000"_s;
    if (before == u"guarantor-khata") return guaranteedKhata;
    if (before == u"entry") return firstEntry;
    if (before == u"khata-group") return u"group-market"_s;
    if (before == u"party" || before == u"customer") return customerParty;
    if (before == u"reminder") return u"rem-1"_s;
    if (before == u"investor") return u"inv-1"_s;
    if (before == u"profit-split") return u"split-1"_s;
    if (before == u"supplier") return supplierId;
    if (before == u"purchase") return bazaar ? u"pur-bazaar"_s : u"pur-1"_s;
    if (before == u"payment") return bazaar ? u"spay-bazaar"_s : u"spay-1"_s;
    if (before == u"edit") return u"pur-1"_s;  // a stock-in bill
    if (before == u"movement") return u"move-in-000000"_s;
    if (before == u"wallet") return u"wallet-cash"_s;
    if (before == u"tx") return walletTx;
    if (before == u"categories") return u"ecat-1"_s;
    if (before == u"recurring") return u"rexp-1"_s;
    if (before == u"expense") return u"exp-1"_s;
    if (before == u"folder" || before == u"folders") return u"folder-1"_s;
    if (before == u"product") return u"product-000000"_s;
    if (before == u"employee") return u"emp-1"_s;
    if (before == u"loan") return u"loan-1"_s;
    if (before == u"line") return u"ltx-1"_s;
    if (before == u"group") return u"tag-1"_s;
    if (before == u"complaint" || before == u"customer-complaint") return u"complaint-1"_s;
    if (before == u"offer") return u"offer-1"_s;
    if (before == u"templates") return u"none"_s;
    if (before == u"playlist") return u"none"_s;
    return {};
  }

  // The route's location with fixture ids in its parameters; empty when one has none.
  QString locationOf(const RouteDef& r) {
    QStringList parts;
    for (int i = 0; i < r.segments.size(); ++i) {
      if (!r.segments[i].isEmpty()) {
        parts << r.segments[i];
        continue;
      }
      const QString id = idFor(r, i);
      if (id.isEmpty()) return {};
      parts << id;
    }
    return u"/"_s + parts.join(u'/');
  }

  // The app's window at `size` over a fresh boot of the account, signed in as `user`
  // in `mode`, showing `home`.
  void boot(QSize size, const QString& user, const QString& mode, const QString& home) {
    setDesktopVerdictSource({});
    AppRouter::instance().setView(nullptr);
    window.reset();
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    setLastKnownUserId(user);
    container->read(appModeProvider).set(mode);
    if (mode == appmode::kCustomer) container->read(activeCustomerBusinessIdProvider).set(biz.businessId);
    else container->read(activeBusinessIdProvider).setBusiness(biz.businessId);
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(createRootWidget(window.get(), container.get()));
    // Signed in: the guard lets every route through (the customer's only in this test).
    setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
    AppRouter::instance().go(home);
    window->show();
    ASSERT_TRUE(settle());
    ASSERT_EQ(AppRouter::instance().currentLocation(), home);
  }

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
      if (!fault) {
        EXPECT_LE(stall, kStallLimitMs) << "UI thread busy for " << stall << " ms";
      } else if (stall > kStallLimitMs) {
        std::fprintf(stderr, "[routes] %s: %s over the limit (%lld ms), known: %s\n", qPrintable(look), qPrintable(location),
                     static_cast<long long>(stall), fault->what);
      }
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

  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  bench::BenchBusiness biz;
  QSet<QString> screenIds;
  QString firstEntry, walletTx, supplierId, customerParty, guaranteedKhata;
};

TEST_F(EveryRoute, OwnerWide) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  openEach(u"owner wide"_s, [](const RouteDef& r) { return !isCustomersRoute(r); }, u"/"_s);
}

TEST_F(EveryRoute, OwnerNarrow) {
  boot(QSize(390, 844), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  openEach(u"owner narrow"_s, [](const RouteDef& r) { return !isCustomersRoute(r); }, u"/"_s);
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
  runUntil([] { return false; }, 300);
  EXPECT_GE(meter.stop(), 140);
}

}  // namespace
}  // namespace qirvane
