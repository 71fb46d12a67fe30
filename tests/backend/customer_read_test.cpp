// What a customer login reads under its khatas: the entries, installment plans and
// installments of its own khatas and of the ones it guarantees, trashed rows included
// (so a device learns of a take-back), and nothing under another customer's khata. Then
// the same through a customer device's sync: the khata it owes on shows its balance, and
// rows the shop deletes for good leave the device, while another customer's deletions
// never reach it.
#include <gtest/gtest.h>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_engine_parts.h"
#include "local_backend_fixture.h"

namespace qirvane {
namespace {

using test::await;
using CrJson = Payload::Json;

class CustomerReadTest : public test::LocalBackendTest {
 protected:
  void SetUp() override {
    LocalBackendTest::SetUp();
    if (HasFatalFailure()) return;
    Payload shop = business(QStringLiteral("biz-a"), ownerA);
    shop.set(QStringLiteral("created_at"), "2026-01-01T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-01T00:00:00Z");
    await(a->upsert(QStringLiteral("businesses"), {shop}));
    for (const char* id : {"pa", "pb"}) {
      Payload p = party(QString::fromLatin1(id), QStringLiteral("biz-a"), QString::fromLatin1(id));
      p.set(QStringLiteral("created_at"), "2026-01-02T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-02T00:00:00Z");
      put("parties", {p});
    }
    Payload make;
    make.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("partyId"), "pa");
    make.set(QStringLiteral("phone"), "0312 5556677");
    const Payload made = await(a->invokeFunction(QStringLiteral("customer-auth"), {}, make));
    login = loginName(made);
    password = made.str(QStringLiteral("password"));
    customer = client(QStringLiteral("customer"));
    await(customer->signInWithPassword(login, password));
  }

  void put(const char* table, std::initializer_list<Payload> rows) { await(a->upsert(QString::fromLatin1(table), rows)); }
  static Payload row(const QString& id, std::initializer_list<std::pair<const char*, CrJson>> fields) {
    Payload p;
    p.set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), "biz-a");
    p.set(QStringLiteral("created_at"), "2026-01-02T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-02T00:00:00Z");
    for (const auto& [k, v] : fields) p.json()[k] = v;
    return p;
  }
  static Payload entry(const QString& id, const char* khata, const char* type, qint64 amount) {
    Payload p = row(id, {{"khata_id", khata}, {"type", type}, {"amount_paisa", amount}});
    p.set(QStringLiteral("entry_date"), "2026-01-02");
    return p;
  }
  QStringList ids(const QString& table) {
    QStringList out;
    for (const Payload& r : await(customer->select(query(table)))) out << r.str(QStringLiteral("id"));
    out.sort();
    return out;
  }

  QString login, password;
  std::unique_ptr<HttpBackendClient> customer;
};

TEST_F(CustomerReadTest, ACustomerReadsTheRowsUnderItsOwnAndGuaranteedKhatasOnly) {
  // k-pa is the customer's; it guarantees k-pb; k-pc is another customer's, with a
  // guarantee the customer held once and gave up.
  put("khatas", {row("k-pa", {{"party_id", "pa"}}), row("k-pb", {{"party_id", "pb"}}), row("k-pc", {{"party_id", "pb"}})});
  put("khata_guarantors", {row("g-pb", {{"khata_id", "k-pb"}, {"guarantor_party_id", "pa"}}),
                           row("g-pc", {{"khata_id", "k-pc"}, {"guarantor_party_id", "pa"}, {"deleted_at", "2026-01-03T00:00:00Z"}})});
  Payload trashed = entry(QStringLiteral("e-pa-trashed"), "k-pa", "got", 100);
  trashed.set(QStringLiteral("deleted_at"), "2026-01-03T00:00:00Z");
  put("entries", {entry(QStringLiteral("e-pa"), "k-pa", "gave", 250000), trashed, entry(QStringLiteral("e-pb"), "k-pb", "gave", 700),
                  entry(QStringLiteral("e-pc"), "k-pc", "gave", 900)});
  put("installment_plans", {row("ip-pa", {{"khata_id", "k-pa"}, {"total_paisa", 250000}, {"frequency", "monthly"}, {"status", "active"}}),
                            row("ip-pc", {{"khata_id", "k-pc"}, {"total_paisa", 900}, {"frequency", "monthly"}, {"status", "active"}})});
  put("installments", {row("in-pa", {{"plan_id", "ip-pa"}, {"seq", 1}, {"amount_paisa", 250000}, {"due_date", "2026-02-02"}}),
                       row("in-pc", {{"plan_id", "ip-pc"}, {"seq", 1}, {"amount_paisa", 900}, {"due_date", "2026-02-02"}})});

  const std::pair<const char*, QStringList> cases[] = {
      {"entries", {"e-pa", "e-pa-trashed", "e-pb"}},
      {"installment_plans", {"ip-pa"}},
      {"installments", {"in-pa"}},
  };
  for (const auto& [table, want] : cases) EXPECT_EQ(ids(QString::fromLatin1(table)), want) << table;
  // The other owner's client reads none of them.
  for (const auto& [table, want] : cases) EXPECT_TRUE(await(b->select(query(QString::fromLatin1(table)))).isEmpty()) << table;
}

TEST_F(CustomerReadTest, ACustomerDeviceShowsWhatItOwesAfterASync) {
  // The road's case: Rs 2,500 on credit, nothing paid.
  put("khatas", {row("k-pa", {{"party_id", "pa"}, {"name", "Lawn suit"}, {"opened_at", "2026-01-02T00:00:00Z"}}),
                 row("k-pb", {{"party_id", "pb"}, {"name", "Other"}, {"opened_at", "2026-01-02T00:00:00Z"}})});
  put("entries", {entry(QStringLiteral("e-pa"), "k-pa", "gave", 250000), entry(QStringLiteral("e-pb"), "k-pb", "gave", 900)});

  auto deviceClient = client(QStringLiteral("customer-device"));
  await(deviceClient->signInWithPassword(login, password));
  auto db = AppDb::openFile(dir.filePath(QStringLiteral("customer.sqlite")), QStringLiteral("customer"));
  auto engine = std::make_unique<SyncEngine>(*db, *deviceClient);
  engine->attemptLimitMs = 5000;
  const SyncReport r = await(engine->syncNow(), 60000);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  auto count = [&](const QString& sql) { return query::scalar<qint64>(db->connection(), sql); };
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM khatas")), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = 'k-pa'")), 250000);
  engine.reset();
  db.reset();
}

// A business the device has not filled yet is filled from the tables the customer's
// pass pulls, never from the shop's own ones (which the backend would refuse): the
// back-fill completes and is not run again every pass.
TEST_F(CustomerReadTest, ACustomerDevicesBackFillAsksOnlyForTheTablesItPulls) {
  put("khatas", {row("k-pa", {{"party_id", "pa"}, {"name", "Own"}, {"opened_at", "2026-01-02T00:00:00Z"}})});
  put("entries", {entry(QStringLiteral("e-pa1"), "k-pa", "gave", 1000)});
  auto deviceClient = client(QStringLiteral("customer-device"));
  await(deviceClient->signInWithPassword(login, password));
  auto db = AppDb::openFile(dir.filePath(QStringLiteral("customer.sqlite")), QStringLiteral("customer"));
  auto engine = std::make_unique<SyncEngine>(*db, *deviceClient);
  engine->attemptLimitMs = 5000;
  ASSERT_TRUE(await(engine->syncNow(), 60000).ok());
  const QString completeKey = QStringLiteral("sync_biz_complete_v1");
  db->setSetting(completeKey, sync::encodeBizComplete({QStringLiteral("biz-elsewhere")}));
  for (const char* shopOnly : {"/rest/v1/wallets", "/rest/v1/reminders", "/rest/v1/khata_private_notes"})
    server->addFault(localbackend::Fault{QString::fromLatin1(shopOnly), "GET", 100, 0, 403, QStringLiteral("42501"),
                           QStringLiteral("permission denied"), false});
  const SyncReport r = await(engine->syncNow(), 60000);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  const auto complete = sync::decodeBizComplete(db->getSetting(completeKey));
  ASSERT_TRUE(complete.has_value());
  EXPECT_TRUE(complete->contains(QStringLiteral("biz-a")));
  server->clearFaults();
  engine.reset();
  db.reset();
}

TEST_F(CustomerReadTest, ACustomerDeviceLearnsOfTheDeletionsOfItsOwnRowsOnly) {
  // The customer's khata with two entries, another customer's khata with one; the
  // customer's device syncs, then the shop trashes and deletes for good one entry of each
  // and the customer's whole khata (its remaining entry with it).
  put("khatas", {row("k-pa", {{"party_id", "pa"}, {"name", "Own"}, {"opened_at", "2026-01-02T00:00:00Z"}}),
                 row("k-pb", {{"party_id", "pb"}, {"name", "Other"}, {"opened_at", "2026-01-02T00:00:00Z"}})});
  put("entries", {entry(QStringLiteral("e-pa1"), "k-pa", "gave", 1000), entry(QStringLiteral("e-pa2"), "k-pa", "gave", 2000),
                  entry(QStringLiteral("e-pb"), "k-pb", "gave", 900)});
  auto deviceClient = client(QStringLiteral("customer-device"));
  await(deviceClient->signInWithPassword(login, password));
  auto db = AppDb::openFile(dir.filePath(QStringLiteral("customer.sqlite")), QStringLiteral("customer"));
  auto engine = std::make_unique<SyncEngine>(*db, *deviceClient);
  engine->attemptLimitMs = 5000;
  auto count = [&](const QString& sql) { return query::scalar<qint64>(db->connection(), sql); };
  SyncReport r = await(engine->syncNow(), 60000);
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), 2);

  auto trash = [&](Payload p) {
    p.set(QStringLiteral("deleted_at"), "2026-01-05T00:00:00Z").set(QStringLiteral("updated_at"), "2026-01-05T00:00:00Z");
    return p;
  };
  put("entries", {trash(entry(QStringLiteral("e-pa1"), "k-pa", "gave", 1000)), trash(entry(QStringLiteral("e-pb"), "k-pb", "gave", 900))});
  Payload first;
  first.set(QStringLiteral("p_business"), "biz-a");
  first.json()["p_entry_ids"] = CrJson::array({"e-pa1", "e-pb"});
  await(a->rpc(QStringLiteral("purge_now"), first));
  // The tombstones a customer reads: those of its own rows, never another customer's.
  auto tombs = [&] {
    QStringList out;
    for (const Payload& t : await(customer->select(query(QStringLiteral("deleted_rows")))))
      out << t.str(QStringLiteral("table_name")) + QLatin1Char(':') + t.str(QStringLiteral("row_id"));
    out.sort();
    return out;
  };
  EXPECT_EQ(tombs(), QStringList{QStringLiteral("entries:e-pa1")});
  EXPECT_EQ(await(a->select(query(QStringLiteral("deleted_rows")))).size(), 2);  // the shop reads both

  r = await(engine->syncNow(), 60000);
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE id = 'e-pa1'")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM deleted_rows WHERE row_id = 'e-pb'")), 0);

  // The khata and its last entry in one purge: the entry's reading rests on the khata,
  // so it is judged before either goes.
  put("entries", {trash(entry(QStringLiteral("e-pa2"), "k-pa", "gave", 2000))});
  put("khatas", {trash(row("k-pa", {{"party_id", "pa"}, {"name", "Own"}, {"opened_at", "2026-01-02T00:00:00Z"}}))});
  Payload second;
  second.set(QStringLiteral("p_business"), "biz-a");
  second.json()["p_entry_ids"] = CrJson::array({"e-pa2"});
  second.json()["p_khata_ids"] = CrJson::array({"k-pa"});
  await(a->rpc(QStringLiteral("purge_now"), second));
  EXPECT_EQ(tombs(), (QStringList{QStringLiteral("entries:e-pa1"), QStringLiteral("entries:e-pa2"), QStringLiteral("khatas:k-pa")}));
  r = await(engine->syncNow(), 60000);
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM khatas")), 0);
  engine.reset();
  db.reset();
}

}  // namespace
}  // namespace qirvane
