// A payment split 400 on wallet A and 600 on wallet B (B leads), of every kind that has
// legs on wallets, trashed by two different cascades and restored in both orders
// through the operations the trash screens call, with the clock moved between the
// steps (and once with every step in one second). At no step may money sit on a wallet
// in another shape than the split it was paid in, and after the restores every leg,
// every wallet balance and every kept balance is what it was before the first trash.
#include "money_fixture.h"

#include <QFile>

#include <algorithm>
#include <functional>

#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/util/time_util.h"
#include "features/common/trash/trash_feed.h"
#include "features/common/trash/trash_restore.h"

namespace qirvane {
namespace {

struct Cascade {
  QString name;
  std::function<void()> trash;
  std::function<bool()> restore;  // false: refused (tried once more at the end)
};

struct Kind {
  const char* name;
  QStringList cascades;  // besides "wA" and "wB"
};

const QList<Kind> kKinds = {
    {"expense", {"self"}},
    {"entry", {"self", "khata", "party"}},
    {"supplier_payment", {"self", "party"}},
    {"loan", {"self", "person"}},
    {"employee", {"self", "staff"}},
    {"investor", {}},
    {"counter_sale", {}},
};

const QList<WalletLeg> kSplit = {{"A", 400}, {"B", 600}};

class SplitTrashRestore : public test::MoneyFixture {
 protected:
  void TearDown() override {
    c.reset();
    MoneyFixture::TearDown();
  }

  // A fresh shop for one scenario, copied from one built once: wallets A and B, a
  // customer with a khata, a supplier, a loan person, an employee and an investor.
  void freshShop(int n) {
    const QString shop = test::testDir() + QStringLiteral("/shop.sqlite");
    if (!QFile::exists(shop)) {
      open(shop);
      sql("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz', 'u', 'Shop', 0, 0)");
      for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"})
        db->setCursor(t, QDateTime::currentDateTime());
      addBankWalletsAB(c->read(walletRepoProvider));
      sql("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', "
          "'Ali', 0, 0)");
      sql("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, "
          "updated_at) VALUES ('k1', 'biz', 'p1', 1, 1, 0, 0, 0)");
      sql("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
          "'Rauf', 0, 0)");
      personId = c->read(loanRepoProvider).createPerson("u", "biz", "Bilal");
      NewEmployee e;
      e.name = "Sajid";
      employeeId = c->read(employeeRepoProvider).createEmployee("u", "biz", e);
      InvestorDetails d;
      d.name = "Sana";
      investorId = c->read(investorRepoProvider).createInvestor("u", "biz", d);
      close();
    }
    const QString file = test::testDir() + QStringLiteral("/split%1.sqlite").arg(n);
    close();
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(shop, file));
    open(file);
  }
  void open(const QString& file) {
    close();
    db = AppDb::openFile(file, QStringLiteral("split"));
    c = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  }
  void close() {
    c.reset();
    if (db) db->close();
    db.reset();
  }

  // Writes the payment of the kind; gives its source word and id.
  std::pair<QString, QString> pay(const QString& kind) {
    const QDateTime day(QDate(2024, 3, 5), QTime(10, 0));
    if (kind == "expense")
      return {kind, *c->read(expenseRepoProvider)
                         .add("u", 1000, "biz", std::nullopt, day, std::nullopt, kSplit, "rent", std::nullopt, std::nullopt)};
    if (kind == "entry") {
      AddEntryArgs a;
      a.actorUserId = "u";
      a.amountPaisa = 1000;
      a.businessId = "biz";
      a.date = day;
      a.khataId = "k1";
      a.type = "received";
      a.legs = kSplit;
      return {kind, *c->read(entryRepoProvider).addEntry(a).id};
    }
    if (kind == "supplier_payment") {
      NewPayment p;
      p.actorUserId = "u";
      p.amountPaisa = 1000;
      p.businessId = "biz";
      p.date = day;
      p.supplierPartyId = "s1";
      p.legs = kSplit;
      return {kind, *c->read(supplierRepoProvider).addPayment(p)};
    }
    if (kind == "loan") {
      LoanTxnArgs a;
      a.legs = kSplit;
      LoanRepo& loans = c->read(loanRepoProvider);
      return {kind, *loans.addTxn("u", 1000, "biz", "given", *loans.getPerson(personId), day, a)};
    }
    if (kind == "employee") {
      AddTxnArgs a;
      a.legs = kSplit;
      EmployeeRepo& staff = c->read(employeeRepoProvider);
      return {kind, *staff.addTxn("u", 1000, "biz", *staff.getEmployee(employeeId), EmployeeTxnKind::advance, day, a)};
    }
    if (kind == "investor") {
      InvestorRepo& investors = c->read(investorRepoProvider);
      return {kind, investors.addTxn("u", 1000, "biz", *investors.getInvestor(investorId), InvestorTxnKind::investIn, day,
                                     kSplit)};
    }
    // A counter sale as a pull from the selling device leaves it: the row and its legs.
    db->transaction([&] {
      sql("INSERT INTO counter_sales (id, business_id, kind, sale_date, total_paisa, wallet_id, created_at, updated_at) "
          "VALUES ('cs1', 'biz', 'sale', ?, 1000, 'B', 0, 0)",
          toUnixSeconds(localMidnight(day)));
      WalletOps(*db).addSplitInTx({"u", "biz", "in", kSplit, std::nullopt, "counter_sale", "cs1", 1000, day});
    });
    return {QStringLiteral("counter_sale"), QStringLiteral("cs1")};
  }

  Cascade cascade(const QString& name, const QString& kind, const QString& id) {
    const auto screen = [this](TrashKind k, const QString& rowId) {
      return [this, k, rowId] { return trashRestore(*c, k, rowId, "u").restored; };
    };
    if (name == "wA" || name == "wB") {
      const QString w = name.mid(1);
      return {name, [this, w] { ASSERT_TRUE(c->read(walletRepoProvider).deleteWalletCascade(w, "u")); },
              screen(TrashKind::wallets, w)};
    }
    if (kind == "expense")
      return {name, [this, id] { c->read(expenseRepoProvider).trash(id, "u"); }, screen(TrashKind::expenses, id)};
    if (kind == "entry") {
      if (name == "self")
        return {name, [this, id] { (void)c->read(entryRepoProvider).moveToTrash(id, "u"); }, screen(TrashKind::entries, id)};
      if (name == "khata")
        return {name, [this] { (void)c->read(khataRepoProvider).moveToTrash("k1", "u"); }, screen(TrashKind::khatas, "k1")};
      return {name, [this] { (void)c->read(partyRepoProvider).moveToTrash("p1", "u"); }, screen(TrashKind::customers, "p1")};
    }
    if (kind == "supplier_payment") {
      if (name == "self")
        return {name, [this, id] { c->read(supplierRepoProvider).trashPayment(id, "u"); },
                screen(TrashKind::supplierPayments, id)};
      return {name, [this] { (void)c->read(partyRepoProvider).moveToTrash("s1", "u"); }, screen(TrashKind::suppliers, "s1")};
    }
    if (kind == "loan") {
      LoanRepo* loans = &c->read(loanRepoProvider);
      if (name == "self")
        return {name, [loans, id] { loans->deleteTxn(*loans->getTxn(id), "u"); }, screen(TrashKind::loanLines, id)};
      return {name, [this, loans] { loans->deletePerson(*loans->getPerson(personId), "u"); },
              screen(TrashKind::loanPeople, personId)};
    }
    EmployeeRepo* staff = &c->read(employeeRepoProvider);
    if (name == "self")
      return {name, [staff, id] { staff->deleteTxn(*staff->getTxn(id), "u", false); },
              [staff, id] { return staff->restoreTxn(*staff->getTxn(id), "u"); }};
    return {name, [this, staff] { staff->deleteEmployee(*staff->getEmployee(employeeId), "u", false); },
            [this, staff] { return staff->restoreEmployee(employeeId, "u"); }};
  }

  // The live legs of the source as "wallet=amount", sorted.
  QStringList liveLegs(const QString& source, const QString& id) {
    QStringList out;
    for (const auto& r : WalletOps(*db).liveLegsFor(source, id))
      out << r.walletId() + QLatin1Char('=') + QString::number(r.amountPaisa());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Every balance the payment moves: the wallets' and the kept ones of its owners.
  QList<qint64> balances() {
    QList<qint64> out;
    for (const char* q :
         {"SELECT balance_paisa FROM wallets WHERE id = 'A'", "SELECT balance_paisa FROM wallets WHERE id = 'B'",
          "SELECT balance_paisa FROM khatas WHERE id = 'k1'", "SELECT balance_paisa FROM parties WHERE id = 'p1'",
          "SELECT COALESCE(SUM(owed_paisa), 0) FROM supplier_accounts WHERE party_id = 's1'",
          "SELECT balance_paisa FROM loan_people WHERE deleted_at IS NULL"})
      out << count(QString::fromLatin1(q));
    return out;
  }

  // What is wrong with the legs now: a leg in another shape than the split's, two on
  // one wallet, or a wallet whose cached balance is not its live legs.
  QString shapeFault(const QString& source, const QString& id) {
    const QStringList legs = liveLegs(source, id);
    for (const auto& l : legs)
      if (l != "A=400" && l != "B=600") return QStringLiteral("legs [%1]").arg(legs.join(", "));
    const qint64 stale = count(
        "SELECT COUNT(*) FROM wallets w WHERE w.balance_paisa != w.opening_paisa + COALESCE((SELECT SUM(CASE WHEN "
        "t.direction = 'in' THEN t.amount_paisa ELSE -t.amount_paisa END) FROM wallet_transactions t WHERE t.wallet_id = "
        "w.id AND t.deleted_at IS NULL), 0)");
    if (stale > 0) return QStringLiteral("a wallet's cached balance is not its live legs");
    return {};
  }

  void sql(const char* text) { db->connection().run(QString::fromUtf8(text)); }
  template <typename... A>
  void sql(const char* text, const A&... args) {
    db->connection().run(QString::fromUtf8(text), args...);
  }

  std::unique_ptr<ProviderContainer> c;
  QString personId, employeeId, investorId;
};

TEST_F(SplitTrashRestore, EveryKindComesBackAsItWasPaidWhateverTheCascadesAndTheirOrder) {
  QStringList faults;
  int scenarios = 0;
  for (const qint64 gapMs : {5000, 0}) {
    for (const Kind& kind : kKinds) {
      const QStringList names = QStringList{"wA", "wB"} + kind.cascades;
      for (const QString& first : names) {
        for (const QString& second : names) {
          if (first == second) continue;
          // One second for every step shows the stamps' part; the wallets' pairs suffice.
          if (gapMs == 0 && !(first.startsWith('w') && second.startsWith('w'))) continue;
          for (const bool reverse : {false, true}) {
            freshShop(++scenarios);
            const std::pair<QString, QString> written = pay(kind.name);
            const QString source = written.first;
            const QString id = written.second;
            const QStringList paid = liveLegs(source, id);
            ASSERT_EQ(paid, (QStringList{"A=400", "B=600"})) << kind.name;
            const QList<qint64> before = balances();
            const Cascade one = cascade(first, kind.name, id);
            const Cascade two = cascade(second, kind.name, id);
            const QString label = QStringLiteral("%1: %2 then %3, restored %4%5")
                                      .arg(kind.name, first, second, reverse ? "in reverse" : "in the same order",
                                           gapMs ? "" : ", all in one second");
            QString fault;
            const auto step = [&](const QString& what, const std::function<void()>& act) {
              clock.advance(gapMs);
              act();
              if (fault.isEmpty())
                if (const QString f = shapeFault(source, id); !f.isEmpty()) fault = f + " after " + what;
            };
            step("trashing " + first, one.trash);
            step("trashing " + second, two.trash);
            QList<const Cascade*> refused;
            for (const Cascade* r : reverse ? QList<const Cascade*>{&two, &one} : QList<const Cascade*>{&one, &two})
              step("restoring " + r->name, [&] {
                if (!r->restore()) refused << r;
              });
            for (const Cascade* r : refused)
              step("restoring " + r->name + " again", [&] { r->restore(); });
            const QStringList after = liveLegs(source, id);
            if (fault.isEmpty() && after != paid) fault = "legs [" + after.join(", ") + "] at the end";
            if (fault.isEmpty() && balances() != before) fault = "balances differ at the end";
            if (!fault.isEmpty()) faults << label + ": " + fault;
          }
        }
      }
    }
  }
  EXPECT_EQ(scenarios, 132 + 28);
  EXPECT_TRUE(faults.isEmpty()) << faults.size() << " of " << scenarios << " scenarios:\n"
                                << faults.join('\n').toStdString();
}

// A record whose amount changed while it lay in the trash (a pull from another device,
// its new legs not yet arrived): its split can no longer be read back, and while one
// of its legs waits with its trashed wallet the restore writes no leg of the whole
// amount on the record's own wallet.
TEST_F(SplitTrashRestore, NoWholeAmountLegWhileALegWaitsWithItsTrashedWallet) {
  struct Case {
    const char* kind;
    const char* table;
    TrashKind trash;
  };
  int n = 1000;
  for (const Case& k : {Case{"expense", "expenses", TrashKind::expenses}, Case{"entry", "entries", TrashKind::entries},
                        Case{"supplier_payment", "supplier_payments", TrashKind::supplierPayments}}) {
    SCOPED_TRACE(k.kind);
    freshShop(++n);
    const std::pair<QString, QString> written = pay(k.kind);
    ASSERT_TRUE(c->read(walletRepoProvider).deleteWalletCascade("A", "u"));
    clock.advance(5000);
    cascade("self", k.kind, written.second).trash();
    clock.advance(5000);
    db->connection().run(QStringLiteral("UPDATE %1 SET amount_paisa = 1200 WHERE id = ?").arg(k.table), written.second);
    trashRestore(*c, k.trash, written.second, "u");
    const QStringList legs = liveLegs(written.first, written.second);
    EXPECT_TRUE(legs.isEmpty()) << legs.join(", ").toStdString();
    EXPECT_EQ(count("SELECT balance_paisa FROM wallets WHERE id = 'B'"), 0);
  }
}

}  // namespace
}  // namespace qirvane
