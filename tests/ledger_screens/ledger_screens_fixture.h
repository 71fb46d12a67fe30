/*
 * Builds a running shop for one test: SetUp opens the database, seeds it with plain SQL, puts a
 * provider container over it, then shows a window whose page stack the router drives. Tests act
 * through screens or repositories and check the result with the SQL readers, which query the same
 * database directly. The window points at the container and the container at the database, so
 * TearDown releases them in the reverse of that order.
 */
#pragma once
// A shop with one linked customer and one khata, a bank and a mobile wallet (the cash
// wallet is made by the first payment that needs it), a container over the database
// with every permission granted except those a test denies, and a page stack the
// screens are pushed on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QVBoxLayout>

#include <memory>

#include "controls/controls_test_util.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "core/nav/app_router.h"
#include "features/ledger/ledger_screens.h"

namespace qirvane::test {

class LedgerScreensFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Times built without a zone are read as Karachi time, five hours ahead of UTC: the khata's
    // 09:00 opening is stored as 04:00 UTC.
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = AppDb::openFile(testDir() + QStringLiteral("/shop.sqlite"), QStringLiteral("shop"));
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', 'Shop', "
        "'PKR', 0, 0)");
    run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) "
        "VALUES ('p1', 'biz', 'customer', 'Ali Raza', 'cust-user', 0, 0)");
    khata("k1", "p1", 7);
    wallet("bank", "HBL account");
    wallet("mobile", "JazzCash");
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    std::vector<Override> overrides{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [this](Ref&, const QString& key) { return std::make_shared<bool>(!denied.contains(key)); }),
        languageProvider.overrideWithValue(
            std::shared_ptr<LanguageNotifier>(&language.notifier(), [](LanguageNotifier*) {}))};
    container = std::make_unique<ProviderContainer>(overrides);
    registerLedgerScreens(*container);
    window = std::make_unique<QWidget>();
    setProviderContainer(window.get(), container.get());
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(window.get());
    l->addWidget(stack);
    base = new QWidget(stack);
    stack->pushPage(base, QStringLiteral("base"));
    AppRouter::instance().setView(stack);
    window->resize(1000, 760);
    window->show();
    settle();
  }
  void TearDown() override {
    // The router is detached first, because the next line destroys the stack it points to.
    AppRouter::instance().setView(nullptr);
    window.reset();
    settle();
    container.reset();
    if (db) db->close();
  }

  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  template <typename... A>
  qint64 count(const char* sql, const A&... args) {
    return query::scalar<qint64>(db->connection(), QString::fromUtf8(sql), args...);
  }
  template <typename... A>
  std::optional<QString> text(const char* sql, const A&... args) {
    return query::scalarOpt<QString>(db->connection(), QString::fromUtf8(sql), args...);
  }
  void khata(const QString& id, const QString& partyId, qint64 no) {
    run("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, "
        "updated_at) VALUES (?, 'biz', ?, ?, 1, ?, 0, 0)",
        id, partyId, no, QDateTime(QDate(2024, 3, 1), QTime(9, 0)).toSecsSinceEpoch());
  }
  // Both seeded wallets get kind 'bank', the mobile one too, and neither is the cash default.
  void wallet(const QString& id, const QString& name) {
    run("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) "
        "VALUES (?, 'biz', 'bank', ?, 0, 0, 0)",
        id, name);
  }
  db::Wallet walletRow(const QString& id) { return *container->read(walletRepoProvider).getWallet(id); }
  QString cashId() const { return cashWalletIdFor(QStringLiteral("biz")); }
  qint64 khataBalance(const QString& id = QStringLiteral("k1")) {
    return count("SELECT balance_paisa FROM khatas WHERE id = ?", id);
  }
  // A wallet with no row reads as 0, which lets a test ask for the cash wallet before any payment
  // has created it.
  qint64 walletBalance(const QString& id) {
    return query::scalarOpt<qint64>(db->connection(), QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"),
                                    id)
        .value_or(0);
  }
  // Soft-deleted legs keep their rows, so only those with no deleted_at count.
  qint64 liveLegs(const QString& entryId) {
    return count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL", entryId);
  }
  qint64 outbox(const QString& table) { return count("SELECT COUNT(*) FROM outbox WHERE table_name = ?", table); }
  qint64 liveEntries() { return count("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL"); }
  // Empty both when the window has no snack bar host and when nothing is showing.
  QString snackText() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() ? host->current()->message() : QString();
  }

  // 12:00 UTC is 17:00 in Karachi, so an entry dated 10:00 local on 5 March lies seven hours in
  // the past.
  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
  test::MemoryLanguage language{AppLanguage::en};
  QSet<QString> denied;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  // The page stack and base belong to window through Qt parenting, so neither pointer may be used
  // after TearDown resets it.
  NavStack* stack = nullptr;
  QWidget* base = nullptr;
};

}  // namespace qirvane::test
