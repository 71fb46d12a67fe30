/*
 * Builds a working shop over a database file and signs in "owner-1", so that tests can drive
 * screens and sheets against stored data. The constructor opens the database, hands it to a
 * provider container and files two businesses, of which 'biz' is the active one. The helpers write
 * rows by plain SQL and then announce the table, since watchers would not otherwise hear of the
 * change. Screens read partly in the background, so a test calls settle() before it looks at the
 * outcome; asMember() and asOwner() do so themselves.
 */
#pragma once
// A small shop signed in as its owner, with helpers that file products and folders.
#include <QCoreApplication>
#include <QVariant>

#include <memory>
#include <optional>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "support/background_reads.h"
#include "support/test_env.h"

namespace qirvane::test {

struct Shop {
  // More overrides (ads on, say) join the database's.
  explicit Shop(std::vector<Override> more = {}) {
    db = AppDb::openFile(testDir() + QStringLiteral("/products.sqlite"), QStringLiteral("products"));
    // The shared pointer has a deleter that does nothing: the container can use the database, but
    // db alone owns it. The container must therefore go first.
    more.push_back(dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})));
    container = std::make_unique<ProviderContainer>(std::move(more));
    // The id must equal owner_id in the rows below, or the signed-in user would not own the shops.
    setLastKnownUserId(QStringLiteral("owner-1"));
    container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz', 'owner-1', 'Shop', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz2', 'owner-1', 'Other', 0, 0)"));
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  // The container is dropped while the database is still open and the user id still set.
  ~Shop() {
    container.reset();
    forgetLastKnownUserId();
  }
  void product(const QString& id, const QString& name, double stock, qint64 price, const QString& folder = {},
               std::optional<double> low = {}, const QString& biz = QStringLiteral("biz"), const QString& extra = QStringLiteral("[]")) {
    // A missing threshold or folder is stored as NULL, not as 0 or empty text. Only ids ending in
    // 1 are visible in the showcase, so "p1" is and "p2" is not.
    db->connection().run(
        QStringLiteral("INSERT INTO products (id, business_id, name, price_paisa, stock_cached, low_stock_threshold, folder_id, "
                       "extra_json, is_visible_in_showcase, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
        id, biz, name, price, stock, low ? QVariant(*low) : QVariant(), folder.isEmpty() ? QVariant() : QVariant(folder), extra,
        qint64(id.endsWith(u'1')));
    db->announce({QStringLiteral("products")});
  }
  void folder(const QString& id, const QString& name, const QString& parent = {}) {
    db->connection().run(QStringLiteral("INSERT INTO product_folders (id, business_id, parent_id, name, position, created_at, "
                                        "updated_at) VALUES (?, 'biz', ?, ?, 0, 0, 0)"),
                         id, parent.isEmpty() ? QVariant() : QVariant(parent), name);
    db->announce({QStringLiteral("product_folders")});
  }
  // The signed-in user as a staff member holding these rights (a JSON map), or, with
  // none, as the shop's owner again.
  void asMember(const QString& permissionsJson) {
    // Clearing the table first lets the fixed id 'm1' be inserted again on every call. The
    // business keeps its owner_id, so a test that needs a stranger's shop must change that itself.
    db->connection().run(QStringLiteral("DELETE FROM business_members"));
    db->connection().run(
        QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) "
                       "VALUES ('m1', 'biz', 'owner-1', 'employee', ?, 0, 0)"),
        permissionsJson);
    db->announce({QStringLiteral("business_members")});
    container->read(appModeProvider).set(QStringLiteral("employee"));
    settle();
  }
  void asOwner() {
    db->connection().run(QStringLiteral("DELETE FROM business_members"));
    db->announce({QStringLiteral("business_members")});
    container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
    settle();
  }
  // A finished read can post events that start another read, so the two are alternated. The rounds
  // are bounded; a longer chain needs a wait on its condition.
  static void settle() {
    for (int round = 0; round < 4; ++round) {
      for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
      settleBackgroundReads();
    }
  }
  // A small catalogue: two root products, a kitchen folder with a sub-folder.
  void stock() {
    // Tests count on these figures: five products, two of them in Kitchen and its sub-folder, only
    // the iron at stock 0, the kettle at 2.5 under its threshold of 5, and the table fan in a
    // folder that has no row.
    folder(QStringLiteral("fk"), QStringLiteral("Kitchen"));
    folder(QStringLiteral("fp"), QStringLiteral("Pots"), QStringLiteral("fk"));
    product(QStringLiteral("p1"), QStringLiteral("Ceiling fan"), 5, 450000);
    product(QStringLiteral("p2"), QStringLiteral("Iron"), 0, 250000, {}, 2);
    product(QStringLiteral("p3"), QStringLiteral("Kettle"), 2.5, 150000, QStringLiteral("fk"), 5);
    product(QStringLiteral("p4"), QStringLiteral("Steel pot"), 12, 90000, QStringLiteral("fp"), {}, QStringLiteral("biz"),
            QStringLiteral(R"([{"label":"Colour","value":"Red","type":"text"}])"));
    product(QStringLiteral("p5"), QStringLiteral("Table fan"), 1, 0, QStringLiteral("gone-folder"));
  }
  // Declared before the container, so it is also destroyed after it.
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};


}  // namespace qirvane::test
