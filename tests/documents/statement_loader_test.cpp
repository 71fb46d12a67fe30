// The khata and party statements as their callers build them from the account database:
// the customer card and the late figure whatever the caller knows of the customer, and
// what the loader reads of items, plans and booked-back profit.
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_records.h"
#include "doc_fixture.h"
#include "support/test_env.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

namespace {

class StatementLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/statements.sqlite"), QStringLiteral("shop"));
    run("INSERT INTO parties (id, business_id, kind, name, address, cnic_number, created_at, updated_at) "
        "VALUES ('p1','b','customer','Asad','House 4, Street 9, Lahore','35202-1234567-1',0,0)");
    run("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) "
        "VALUES ('ph','b','p1','0300-7654321',0,0,0)");
    run("INSERT INTO khatas (id, business_id, party_id, khata_no, status, balance_paisa, created_at, updated_at) "
        "VALUES ('k1','b','p1',7,'active',500000,0,0)");
    entry("e1", "gave", 500000, day(2026, 1, 1), "Fan");
  }
  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  void entry(const char* id, const char* type, qint64 paisa, const QDateTime& at, const char* note = nullptr,
             const char* settlement = nullptr) {
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, settlement, created_at, "
        "updated_at) VALUES (?, 'b', 'k1', ?, ?, ?, ?, ?, 0, 0)",
        QString::fromLatin1(id), QString::fromLatin1(type), paisa, at.toSecsSinceEpoch(),
        note ? QVariant(QString::fromUtf8(note)) : QVariant(), settlement ? QVariant(QString::fromLatin1(settlement)) : QVariant());
  }
  // A plan of one installment of 2,000 due on that day, with that status.
  void plan(const char* id, const char* status, const QDateTime& due, qint64 created = 0) {
    run("INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, status, created_at, "
        "updated_at) VALUES (?, 'b', 'k1', 500000, 0, ?, ?, 0)",
        QString::fromLatin1(id), QString::fromLatin1(status), created);
    run("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, created_at, updated_at) "
        "VALUES (?, 'b', ?, 1, ?, 200000, 0, 0, 0)",
        QString::fromLatin1(id) + QStringLiteral("-1"), QString::fromLatin1(id), due.toSecsSinceEpoch());
  }
  std::unique_ptr<AppDb> db;
};

// The ledger's menu and the portal know the customer by id and name only, the documents
// hub reads the whole customer: each prints the same card (phone and CNIC). "Late" is the khata's overdue
// amount: the unpaid installments due before today on a plan, else the balance of a khata
// past its due date.
TEST_F(StatementLoad, EveryCallerPrintsTheCustomerAndTheKhatasLateAmount) {
  const DocEnv env = shopEnv();  // 5 March 2026
  struct Case {
    const char* name;
    bool plan;
    bool late;
    qint64 latePaisa;
  };
  const Case cases[] = {
      {"no plan, past its due date", false, true, 500000},
      {"no plan, due later", false, false, 0},
      {"a plan with an installment late", true, true, 200000},
      {"a plan with nothing late", true, false, 0},
  };
  for (const Case& c : cases) {
    run("DELETE FROM installments");
    run("DELETE FROM installment_plans");
    const QDateTime due = c.late ? day(2026, 2, 23) : day(2026, 4, 1);
    run("UPDATE khatas SET due_date = ? WHERE id = 'k1'", c.plan ? day(2026, 9, 1).toSecsSinceEpoch() : due.toSecsSinceEpoch());
    if (c.plan) plan("pl", "active", due);
    const KhataDocData d = loadKhataDocData(db->connection(), "k1", env.nowOr());
    const DocParty known{QStringLiteral("p1"), QStringLiteral("Asad"), {}, {}, {}};
    for (const auto& [path, party] : {std::pair{"ledger or portal", known}, std::pair{"hub", *loadDocParty(db->connection(), "p1")}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << path);
      for (const bool all : {false, true}) {
        // The CNIC row is off unless asked for; the phone is on by default.
        StatementOptions o;
        o.configOverride = PdfDocConfig::defaultsFor(all ? QStringLiteral("statement_person") : QStringLiteral("statement_khata"));
        o.configOverride->detailCnic = true;
        ReadPdf pdf(all ? *buildPartyStatementPdfBytes(env, {d}, party, o) : buildStatementPdfBytes(env, d, party, o));
        const QString t = pdf.text(0);
        EXPECT_TRUE(has(t, QStringLiteral("0300-7654321"))) << all;
        EXPECT_TRUE(has(t, QStringLiteral("35202-1234567-1"))) << all;
        EXPECT_TRUE(has(t, QStringLiteral("Late") + formatPaisaAscii(c.latePaisa, env.currency))) << all << " " << t.toStdString();
      }
    }
  }
}

// The "Item" row names each item once; a cancelled plan is no plan; profit booked back
// when a plan went stands in the ledger with its book-back, and a later plan's profit
// alone rides on the sale line.
TEST_F(StatementLoad, ItemsOnceNoCancelledPlanAndBookedBackProfit) {
  run("INSERT INTO sale_items (id, business_id, entry_id, sale_date, name, qty, unit_price_paisa, amount_paisa, position, "
      "created_at, updated_at) VALUES ('s1','b','e1',0,'Tea',1,100,100,0,0,0), ('s2','b','e1',0,'Tea',2,100,200,1,0,0), "
      "('s3','b','e1',0,'Sugar',1,100,100,2,0,0)");
  plan("old", "cancelled", day(2026, 2, 1), 10);
  entry("e2", "gave", 50000, day(2026, 1, 1), "Installment profit");
  entry("e3", "received", 50000, day(2026, 1, 20), nullptr, "markup");
  const DocEnv env = shopEnv();
  const KhataDocData d = loadKhataDocData(db->connection(), "k1", env.nowOr());
  EXPECT_EQ(d.items, (QStringList{"Tea", "Sugar"}));
  EXPECT_FALSE(d.plan);
  EXPECT_TRUE(d.installments.isEmpty());
  EXPECT_EQ(d.markupPaisa, 0);
  const QString t = ReadPdf(buildStatementPdfBytes(env, d, *loadDocParty(db->connection(), "p1"))).text(0);
  EXPECT_TRUE(has(t, QStringLiteral("ItemTea, Sugar"))) << t.toStdString();
  EXPECT_FALSE(has(t, QStringLiteral("Installment schedule")));
  EXPECT_TRUE(has(t, QStringLiteral("Installment profit"))) << "the profit stands beside its book-back";
  EXPECT_TRUE(has(t, formatPaisaAscii(500000, env.currency))) << "the balance is the sale alone";
  // A new plan's profit after the old one was booked back: the sale line carries the new
  // profit alone, and neither profit nor book-back stands as a line of its own.
  entry("e4", "gave", 30000, day(2026, 1, 25), "Installment profit");
  const KhataDocData replaced = loadKhataDocData(db->connection(), "k1", env.nowOr());
  EXPECT_EQ(replaced.markupPaisa, 30000);
  const QString r = ReadPdf(buildStatementPdfBytes(env, replaced, *loadDocParty(db->connection(), "p1"))).text(0);
  EXPECT_FALSE(has(r, QStringLiteral("Installment profit")));
  EXPECT_FALSE(has(r, QStringLiteral("Settled"))) << r.toStdString();
  EXPECT_TRUE(has(r, formatPaisaAscii(530000, env.currency))) << r.toStdString();
}

}  // namespace
