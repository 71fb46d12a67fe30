/*
 * Opens a database file in the test directory, puts a provider container over it in shopkeeper
 * mode with the business 'biz' active, then writes the business, its parties and its khatas
 * straight into the tables. Tests reach providers through container and stored rows through db,
 * both working on the one open database. After a change, settle() lets posted events and
 * background reads finish before anything is checked.
 */
#pragma once
// A shop with a given number of customers, one khata each, balances spread over
// owing, advance and settled, in a provider container signed in as the owner.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "support/background_reads.h"
#include "support/test_env.h"
#include "support/time_zone.h"

namespace qirvane::test {

struct BoardFixture {
  explicit BoardFixture(int khatas, const QString& file = QStringLiteral("board")) {
    db = AppDb::openFile(testDir() + u'/' + file + QStringLiteral(".sqlite"), file);
    makeContainer();
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz', 'owner-1', 'Shop', 0, 0)"));
    // One transaction covers the whole batch instead of a commit per row. Khatas 1, 3, 5 and 15
    // get 5000, 0, -5000 and 0: for 15 the test for three comes before the test for five.
    db->transaction([&] {
      for (int i = 1; i <= khatas; ++i) addKhata(i, balanceFor(i));
    });
  }
  ~BoardFixture() {
    // The container goes while db is still open. The user id is held outside the fixture, so it
    // has to be cleared here or it would carry over into the next test.
    container.reset();
    forgetLastKnownUserId();
  }

  void makeContainer() {
    // The empty deleter leaves ownership with db; the container's shared_ptr must not free it.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    setLastKnownUserId(QStringLiteral("owner-1"));
    container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }

  // Every third khata is settled, every fifth in advance, the rest owe.
  static qint64 balanceFor(int i) { return i % 3 == 0 ? 0 : i % 5 == 0 ? -1000 * i : 5000 * i; }

  // Both ids come from i, so each call needs a new number: 7 gives k0007 and p0007. The padding
  // keeps text order equal to number order up to 9999.
  void addKhata(int i, qint64 balance, const QString& name = {}) {
    const QString id = QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString party = QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString who = name.isEmpty() ? QStringLiteral("Customer %1").arg(i) : name;
    // Stamps rise by 3600 with i, so a higher number is a later khata and no two tie.
    const qint64 opened = 1'690'000'000 + i * 3600;
    db->connection().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, balance_paisa, created_at, updated_at) "
                                        "VALUES (?, 'biz', 'customer', ?, ?, ?, ?)"),
                         party, who, balance, opened, opened);
    db->connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, khata_no, balance_paisa, "
                                        "entries_local_complete, opened_at, created_at, updated_at) "
                                        "VALUES (?, 'biz', ?, '', ?, ?, 1, ?, ?, ?)"),
                         id, party, qint64(i), balance, opened, opened, opened);
  }

  static void settle() {
    // Handling one event can post another, so a single pass could leave work queued.
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    // The board's totals are read off the UI thread.
    settleBackgroundReads();
  }

  // Declared first, so it is in place before the constructor opens the database and is destroyed
  // last.
  ScopedTimeZone zone{"Asia/Karachi"};
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace qirvane::test
