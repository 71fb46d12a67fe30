#pragma once
// The small benchmark business every route opens over, and the app's window booted on
// it through the program's own root, router and container: the owner's account
// database with one shop, one row of each kind a route opens by id, and a customer
// whose party has the first khata.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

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
#include "entry/app_root.h"
#include "features/portal/customer_mode.h"
#include "shell/unbuilt_fixture.h"
#include "support/event_wait.h"
#include "support/test_env.h"

namespace qirvane::test {

using namespace Qt::StringLiterals;

inline const QString kCustomerUser = u"customer-user"_s;

// Whether the screen is one the app does not build yet.
inline bool isUnbuilt(const QString& screenId) {
  for (const char* s : kUnbuiltScreens)
    if (screenId == QLatin1String(s)) return true;
  return false;
}

// Whether the route belongs to the customer's own app rather than the shop's.
inline bool isCustomersRoute(const RouteDef& r) {
  return r.area == RouteArea::customerPortal || r.path == u"/customer";
}

// Runs the event loop (no sleeps between turns) until `done` holds; bounded only
// against a hang (a bound asked below the hang bound is raised to it).
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = kHangBoundMs) {
  return eventually(done, timeoutMs);
}

// Runs the event loop until no read is running off the UI thread and nothing new has
// started for a short quiet time.
// When it gives up it prints the reads still under way, and where the app stands.
inline bool settle(int quietMs = 30) {
  QElapsedTimer quiet;
  quiet.start();
  const bool settled = runUntil(
      [&quiet, quietMs] {
        if (BackgroundWatchBase::runsPending() > 0) quiet.restart();
        return quiet.elapsed() >= quietMs;
      });
  if (!settled) {
    std::fprintf(stderr, "[settle] at %s, still under way:\n", qPrintable(AppRouter::instance().currentLocation()));
    for (const QString& line : BackgroundWatchBase::describePending()) std::fprintf(stderr, "  %s\n", qPrintable(line));
  }
  return settled;
}

// What the page shows in words: the texts of its visible labels and buttons.
inline QStringList visibleTexts(QWidget* page) {
  QStringList out;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page)) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    else if (auto* t = qobject_cast<AutoText*>(w)) out << t->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
  }
  return out;
}

// A shown widget of that name (and class) on a shown window: the page, or a dialog
// or sheet over it.
template <class T = QWidget>
T* findShown(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (T* w : top->findChildren<T*>(name))
      if (w->isVisible()) return w;
  }
  return nullptr;
}

class RouteFixture : public ::testing::Test {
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

  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  bench::BenchBusiness biz;
  QSet<QString> screenIds;
  QString firstEntry, walletTx, supplierId, customerParty, guaranteedKhata;
};

}  // namespace qirvane::test
