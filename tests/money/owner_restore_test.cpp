// An owner (a customer, a supplier, a khata, an employee, a loan person, a wallet, a
// product with types) whose trash takes its live children along, while one child went
// to the trash on its own before: restoring the owner brings back exactly what its
// own trash took, and the child trashed before stays in the trash. The child's own
// trash comes five seconds before the owner's, in the same second, or from another
// device in the same second, stored as a pull stores the rows that device sent.
#include "money_fixture.h"

#include <QFile>

#include <functional>

#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/variant_repo.h"
#include "core/sync/sync_catalogue.h"
#include "core/util/time_util.h"
#include "features/common/trash/trash_feed.h"
#include "features/common/trash/trash_restore.h"

namespace qirvane {
namespace {

// Declared ahead because the functions in OwnerFamily take the fixture by reference, while the
// fixture's own methods take an OwnerFamily.
class OwnerRestore;

// One owner and two of its children, both live at first: "taken" goes to the trash
// with the owner, "alone" on its own before. `back` reads 1 when a child counts as
// live (for an entry: its legs are on the wallets).
struct OwnerFamily {
  const char* name;
  // A query with one placeholder for the child's id; isBack runs it and compares the result with 1
  // or 0.
  const char* back;
  // Creates the two children, or names ones the copied shop already has, and returns their ids in
  // the order taken, alone. An empty id means that a write was refused.
  std::function<std::pair<QString, QString>(OwnerRestore&)> children;
  std::function<void(OwnerRestore&, const QString& alone)> trashAlone;
  std::function<void(OwnerRestore&)> trashOwner;
  // Returns false when the restore is refused, which the test reports as a fault of its own.
  std::function<bool(OwnerRestore&)> restoreOwner;
};

// The last two cases leave the clock where it is, so time alone can't tell the child's trash from
// the owner's.
enum class AloneWhen { fiveSecondsBefore, sameSecond, pulledFromAnotherDevice };

// Runs each scenario on its own copy of a prepared shop. The members are public because the
// functions in ownerFamilies work on the fixture from outside the class.
class OwnerRestore : public test::MoneyFixture {
 public:
  // The container is released before the base class finishes, since its providers use the
  // database.
  void TearDown() override {
    close();
    MoneyFixture::TearDown();
  }

  // A shop copied from one built once: wallet A and B, a customer with two khatas, a
  // supplier with two khatas, a loan person, an employee and a product with two types.
  void freshShop(const QString& file) {
    // Building a shop takes many writes, so it is done once and later scenarios copy the file.
    const QString shop = test::testDir() + QStringLiteral("/owners.sqlite");
    if (!QFile::exists(shop)) {
      open(shop);
      sql("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz', 'u', 'Shop', 0, 0)");
      for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"})
        db->setCursor(t, QDateTime::currentDateTime());
      addBankWalletsAB(c->read(walletRepoProvider));
      sql("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', "
          "'Ali', 0, 0), ('s1', 'biz', 'supplier', 'Rauf', 0, 0)");
      sql("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, "
          "updated_at) VALUES ('k1', 'biz', 'p1', 1, 1, 0, 0, 0), ('k2', 'biz', 'p1', 2, 1, 0, 0, 0), "
          "('ks1', 'biz', 's1', 3, 1, 0, 0, 0), ('ks2', 'biz', 's1', 4, 1, 0, 0, 0)");
      sql("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('pr1', 'biz', 'Shirt', 0, 0)");
      sql("INSERT INTO product_variants (id, business_id, product_id, name, created_at, updated_at) VALUES "
          "('v1', 'biz', 'pr1', 'Red', 0, 0), ('v2', 'biz', 'pr1', 'Blue', 0, 0)");
      // The two ids are generated, so they are kept in members. The copies hold the same rows,
      // which keeps the ids valid in later scenarios.
      personId = c->read(loanRepoProvider).createPerson("u", "biz", "Bilal");
      NewEmployee e;
      e.name = "Sajid";
      employeeId = c->read(employeeRepoProvider).createEmployee("u", "biz", e);
      // The database is closed before its file is copied, so that no written data is left outside
      // the file.
      close();
    }
    close();
    // QFile::copy does not overwrite, so an existing file has to be removed first.
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(shop, file));
    open(file);
  }
  void open(const QString& file) {
    close();
    db = AppDb::openFile(file, QStringLiteral("owners"));
    // The container gets a shared pointer whose deleter does nothing: db stays the sole owner, and
    // the container must be gone before db is. close() keeps that order.
    c = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  }
  void close() {
    // The order matters: first the container that borrows the database, then the database itself.
    // Calling this with nothing open does no harm, so open() can start with it.
    c.reset();
    if (db) db->close();
    db.reset();
  }

  // The child trashed on another device (a copy of this one's file) in this same second:
  // every row that device queued for the backend is stored here as a pull stores it.
  void trashOnAnotherDevice(const OwnerFamily& f, const QString& file, const QString& alone) {
    const QString other = file + QStringLiteral(".other");
    // Closing first makes the copy complete. Both devices then start from the same rows, including
    // the same two live children.
    close();
    QFile::remove(other);
    ASSERT_TRUE(QFile::copy(file, other));
    open(other);
    // Rows queued while the shop was set up are in the copy too. Remembering the highest number
    // singles out what the trashing below adds, and COALESCE gives 0 for an empty queue.
    const qint64 before = count(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM outbox"));
    // The fixture now has the other file open, so the same function that trashes locally acts as
    // the other device. The clock is not moved, which keeps both trashes in one second.
    f.trashAlone(*this, alone);
    const QList<std::pair<QString, QString>> sent = query::queryMapped<std::pair<QString, QString>>(
        db->connection(),
        QStringLiteral("SELECT table_name, payload_json FROM outbox WHERE seq > ? AND op = 'upsert' ORDER BY seq"),
        [](const sqlite::Statement& s) { return std::pair<QString, QString>(s.text(0), s.text(1)); }, before);
    // The backend's rows also carry the kept sums a device never sends (a khata's
    // balance): here those of the sending device.
    QList<std::pair<const sync::SyncTableEntry*, Payload>> pulled;
    for (const auto& [table, text] : sent) {
      // A queued table that the catalogue does not know can't be applied and is skipped.
      const sync::SyncTableEntry* entry = sync::findSyncTable(table);
      if (!entry) continue;
      Payload row = Payload::parse(text);
      // Fills in money columns that are not pushed and that the payload lacks. The values are read
      // from the sending device's database, so this must happen before the first file is opened
      // again.
      for (const schema::ColumnDef& col : entry->def->columns)
        if (!col.wire.pushed && col.money && col.wire.key && !row.json().contains(col.wire.key))
          row.set(QString::fromLatin1(col.wire.key), count(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                          .arg(QLatin1String(col.sqlName), table),
                                      row.str(QStringLiteral("id"))));
      pulled.append({entry, row});
    }
    open(file);
    // The pulled rows are stored in one transaction and in the order they were queued, so a
    // failure leaves none of them behind.
    db->transaction([&] {
      for (const auto& [entry, row] : pulled) entry->apply(*db, row);
    });
  }

  // The database member is protected in the base class; this lets the functions outside the class
  // reach it.
  AppDb& store() { return *db; }
  qint64 isBack(const OwnerFamily& f, const QString& id) { return count(QString::fromLatin1(f.back), id); }

  void sql(const char* text) { db->connection().run(QString::fromUtf8(text)); }
  // Restores through the shared trash function instead of a repository, so its choice of what to
  // bring back by kind is tested as well.
  TrashRestoreOutcome screenRestore(TrashKind kind, const QString& id) { return trashRestore(*c, kind, id, "u"); }

  std::unique_ptr<ProviderContainer> c;
  QString personId, employeeId;
};

QDateTime ownerPayDay() { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); }

// Shared by the customer and the supplier families, whose children are both khatas.
const char* const kOwnerKhataBack = "SELECT deleted_at IS NULL FROM khatas WHERE id = ?";

QList<OwnerFamily> ownerFamilies() {
  // For children that freshShop has already put into the shop: nothing is written and the known
  // ids are returned.
  const auto fixed = [](const char* taken, const char* alone) {
    return [taken, alone](OwnerRestore&) { return std::pair<QString, QString>(taken, alone); };
  };
  const auto trashKhata = [](OwnerRestore& t, const QString& id) {
    ASSERT_EQ(t.c->read(khataRepoProvider).moveToTrash(id, "u"), LedgerResult::Written);
  };
  return {
      {"customer and its khatas", kOwnerKhataBack, fixed("k1", "k2"), trashKhata,
       [](OwnerRestore& t) { ASSERT_EQ(t.c->read(partyRepoProvider).moveToTrash("p1", "u"), LedgerResult::Written); },
       [](OwnerRestore& t) { return t.screenRestore(TrashKind::customers, "p1").restored; }},
      {"supplier and its khatas", kOwnerKhataBack, fixed("ks1", "ks2"), trashKhata,
       [](OwnerRestore& t) { ASSERT_EQ(t.c->read(partyRepoProvider).moveToTrash("s1", "u"), LedgerResult::Written); },
       [](OwnerRestore& t) { return t.screenRestore(TrashKind::suppliers, "s1").restored; }},
      {"supplier and its payments", "SELECT deleted_at IS NULL FROM supplier_payments WHERE id = ?",
       [](OwnerRestore& t) {
         // Both payments are alike, so just the moment of their trash sets them apart. A refused
         // payment becomes an empty id, which the scenario stops on.
         SupplierRepo& suppliers = t.c->read(supplierRepoProvider);
         QStringList ids;
         for (int i = 0; i < 2; ++i) {
           NewPayment p;
           p.actorUserId = "u";
           p.amountPaisa = 1000;
           p.businessId = "biz";
           p.date = ownerPayDay();
           p.supplierPartyId = "s1";
           p.legs = QList<WalletLeg>{{"A", 1000}};
           ids << suppliers.addPayment(p).value_or(QString());
         }
         return std::pair<QString, QString>(ids[0], ids[1]);
       },
       [](OwnerRestore& t, const QString& id) { ASSERT_TRUE(t.c->read(supplierRepoProvider).trashPayment(id, "u")); },
       [](OwnerRestore& t) { ASSERT_EQ(t.c->read(partyRepoProvider).moveToTrash("s1", "u"), LedgerResult::Written); },
       [](OwnerRestore& t) { return t.screenRestore(TrashKind::suppliers, "s1").restored; }},
      {"khata and the legs of its entries",
       "SELECT COUNT(*) > 0 FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL",
       [](OwnerRestore& t) {
         // This family checks the wallet legs and not the entry rows: an entry whose row came back
         // without its legs would leave the wallet balance wrong.
         EntryRepo& entries = t.c->read(entryRepoProvider);
         QStringList ids;
         for (int i = 0; i < 2; ++i) {
           AddEntryArgs a;
           a.actorUserId = "u";
           a.amountPaisa = 1000;
           a.businessId = "biz";
           a.date = ownerPayDay();
           a.khataId = "k1";
           a.type = "received";
           a.legs = QList<WalletLeg>{{"A", 1000}};
           ids << entries.addEntry(a).id.value_or(QString());
         }
         return std::pair<QString, QString>(ids[0], ids[1]);
       },
       [](OwnerRestore& t, const QString& id) {
         ASSERT_EQ(t.c->read(entryRepoProvider).moveToTrash(id, "u"), LedgerResult::Written);
       },
       [](OwnerRestore& t) { ASSERT_EQ(t.c->read(khataRepoProvider).moveToTrash("k1", "u"), LedgerResult::Written); },
       [](OwnerRestore& t) { return t.screenRestore(TrashKind::khatas, "k1").restored; }},
      {"employee and the pay records", "SELECT deleted_at IS NULL FROM employee_txns WHERE id = ?",
       [](OwnerRestore& t) {
         EmployeeRepo& staff = t.c->read(employeeRepoProvider);
         // The employee is read here, after the shop was copied, because the row must come from
         // the database now open.
         const auto e = *staff.getEmployee(t.employeeId);
         const auto one = staff.addTxn("u", 1000, "biz", e, EmployeeTxnKind::advance, ownerPayDay());
         const auto two = staff.addTxn("u", 2000, "biz", e, EmployeeTxnKind::advance, ownerPayDay());
         return std::pair<QString, QString>(one.value_or(QString()), two.value_or(QString()));
       },
       [](OwnerRestore& t, const QString& id) {
         EmployeeRepo& staff = t.c->read(employeeRepoProvider);
         staff.deleteTxn(*staff.getTxn(id), "u", false);
       },
       [](OwnerRestore& t) {
         // Read again instead of reusing the row from the setup, as the pay records written since
         // may have changed it.
         EmployeeRepo& staff = t.c->read(employeeRepoProvider);
         staff.deleteEmployee(*staff.getEmployee(t.employeeId), "u", false);
       },
       [](OwnerRestore& t) { return t.c->read(employeeRepoProvider).restoreEmployee(t.employeeId, "u"); }},
      {"employee and the attendance days", "SELECT deleted_at IS NULL FROM employee_attendance WHERE id = ?",
       [](OwnerRestore& t) {
         EmployeeRepo& staff = t.c->read(employeeRepoProvider);
         const auto e = *staff.getEmployee(t.employeeId);
         // The two marks are on successive days, so they are separate rows: the first is taken
         // with the employee, the second is cleared alone.
         const QString one = staff.markDay("u", ownerPayDay(), e, {QStringLiteral("present")});
         const QString two = staff.markDay("u", ownerPayDay().addDays(1), e, {QStringLiteral("absent")});
         return std::pair<QString, QString>(one, two);
       },
       [](OwnerRestore& t, const QString&) {
         EmployeeRepo& staff = t.c->read(employeeRepoProvider);
         // Clearing works by employee and day, not by id, so the id passed in is unused. The day
         // must match the second one marked above.
         staff.clearDay("u", ownerPayDay().addDays(1), *staff.getEmployee(t.employeeId));
       },
       [](OwnerRestore& t) {
         EmployeeRepo& staff = t.c->read(employeeRepoProvider);
         staff.deleteEmployee(*staff.getEmployee(t.employeeId), "u", false);
       },
       [](OwnerRestore& t) { return t.c->read(employeeRepoProvider).restoreEmployee(t.employeeId, "u"); }},
      {"loan person and the lines", "SELECT deleted_at IS NULL FROM loan_txns WHERE id = ?",
       [](OwnerRestore& t) {
         LoanRepo& loans = t.c->read(loanRepoProvider);
         // Both lines are added from the same reading of the person; the amounts 1000 and 2000
         // keep them apart.
         const auto p = *loans.getPerson(t.personId);
         const auto one = loans.addTxn("u", 1000, "biz", "given", p, ownerPayDay(), {});
         const auto two = loans.addTxn("u", 2000, "biz", "given", p, ownerPayDay(), {});
         return std::pair<QString, QString>(one.value_or(QString()), two.value_or(QString()));
       },
       [](OwnerRestore& t, const QString& id) {
         LoanRepo& loans = t.c->read(loanRepoProvider);
         loans.deleteTxn(*loans.getTxn(id), "u");
       },
       [](OwnerRestore& t) {
         // The person is read after the single line was trashed, so the cascade starts from the
         // current row.
         LoanRepo& loans = t.c->read(loanRepoProvider);
         loans.deletePerson(*loans.getPerson(t.personId), "u");
       },
       [](OwnerRestore& t) { return t.screenRestore(TrashKind::loanPeople, t.personId).restored; }},
      {"wallet and its money in", "SELECT deleted_at IS NULL FROM wallet_transactions WHERE id = ?",
       [](OwnerRestore& t) {
         // Both amounts go into wallet A by hand, so its cascade has transactions of its own to
         // take along.
         WalletRepo& wallets = t.c->read(walletRepoProvider);
         const QString one = wallets.addManual("u", 1000, "biz", "in", std::nullopt, ownerPayDay(), "A");
         const QString two = wallets.addManual("u", 2000, "biz", "in", std::nullopt, ownerPayDay(), "A");
         return std::pair<QString, QString>(one, two);
       },
       [](OwnerRestore& t, const QString& id) { ASSERT_TRUE(t.c->read(walletRepoProvider).deleteTransaction(id, "u")); },
       [](OwnerRestore& t) { ASSERT_TRUE(t.c->read(walletRepoProvider).deleteWalletCascade("A", "u")); },
       [](OwnerRestore& t) { return t.screenRestore(TrashKind::wallets, "A").restored; }},
      {"product and its types", "SELECT deleted_at IS NULL FROM product_variants WHERE id = ?", fixed("v1", "v2"),
       [](OwnerRestore& t, const QString& id) { ASSERT_TRUE(VariantRepo(t.store()).trash(id, "u")); },
       [](OwnerRestore& t) { t.c->read(productRepoProvider).moveToTrash("pr1", "u"); },
       [](OwnerRestore& t) { return t.screenRestore(TrashKind::products, "pr1").restored; }},
  };
}

TEST_F(OwnerRestore, BringsBackWhatItsOwnTrashTookAndLeavesWhatWentBefore) {
  // Faults are collected instead of stopping at the first, so one run shows which families and
  // timings fail.
  QStringList faults;
  int n = 0;
  for (const OwnerFamily& f : ownerFamilies()) {
    // Nine families with three timings make 27 scenarios.
    for (const AloneWhen alone : {AloneWhen::fiveSecondsBefore, AloneWhen::sameSecond, AloneWhen::pulledFromAnotherDevice}) {
      const QString label = QString::fromLatin1(f.name) +
                            (alone == AloneWhen::fiveSecondsBefore ? ", the child trashed five seconds before"
                             : alone == AloneWhen::sameSecond      ? ", the child trashed in the same second"
                                                               : ", the child trashed on another device in the same second");
      // Names the scenario in the message of a failed assertion, which otherwise would point to a
      // line shared by many.
      SCOPED_TRACE(label.toStdString());
      // A new number for each scenario keeps the files apart, so nothing written in one can reach
      // the next.
      const QString file = test::testDir() + QStringLiteral("/owner%1.sqlite").arg(++n);
      // A scenario that throws is one fault of the table, and the others still run.
      const auto scenario = [&] {
        freshShop(file);
        const auto [taken, lone] = f.children(*this);
        // A failed assertion leaves just the scenario function, so the loop goes on with the next
        // one.
        ASSERT_FALSE(taken.isEmpty());
        ASSERT_FALSE(lone.isEmpty());
        // Both children must be live at the start. Otherwise the last two checks could pass or
        // fail for a reason that has nothing to do with the restore.
        ASSERT_EQ(isBack(f, taken), 1);
        ASSERT_EQ(isBack(f, lone), 1);
        if (alone == AloneWhen::pulledFromAnotherDevice) trashOnAnotherDevice(f, file, lone);
        else f.trashAlone(*this, lone);
        // Confirms that the child is in the trash before the owner follows, which matters most for
        // the pulled rows, stored by another path.
        ASSERT_EQ(isBack(f, lone), 0);
        // Just the first timing moves the clock here; in the other two the owner's trash falls in
        // the child's second.
        if (alone == AloneWhen::fiveSecondsBefore) clock.advance(5000);
        f.trashOwner(*this);
        // The restore comes five seconds after the owner's trash in all three timings, so it does
        // not share that moment.
        clock.advance(5000);
        if (!f.restoreOwner(*this)) faults << label + ": the restore was refused";
        // The two checks guard opposite errors: restoring too little leaves the first child in the
        // trash, and restoring too much brings back the second.
        if (isBack(f, taken) != 1) faults << label + ": what the owner's trash took stayed in the trash";
        if (isBack(f, lone) != 0) faults << label + ": the child trashed before came back with the owner";
      };
      try {
        scenario();
      } catch (const std::exception& e) {
        // The exception's text is kept with the scenario's name, so the cause shows in the final
        // list.
        faults << label + ": " + QString::fromUtf8(e.what());
      }
    }
  }
  // Assertions that failed inside a scenario are reported by themselves; this adds the collected
  // faults, one to a line.
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
}  // namespace qirvane
