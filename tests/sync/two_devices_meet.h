#pragma once
// The meeting table's fixture: two devices of one owner, three wallets, a customer with
// a khata, and a writer for each kind of record the table meets; MeetCase is one row.
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "core/repos/approval_undo_wiring.h"
#include "core/repos/derived_set_ids.h"
#include "core/repos/employee_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/loan_repo.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/derived_rows.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "db/kept_figures.h"
#include "db/tables/khatas.h"

#include "two_devices.h"

namespace qirvane::meet_test {

using test::await;
using test::Device;
using test::TwoDevicesTest;

const QDateTime kMeetDay = QDateTime(QDate(2026, 3, 9), QTime(0, 0));
const QString kMeetCash = QStringLiteral("w-cash");
const QString kMeetBank = QStringLiteral("w-bank");
const QString kMeetEasy = QStringLiteral("w-easy");

enum class Order { oneFirst, twoFirst };

// The system clock moved on by a few seconds: device two's writes while apart come after
// device one's, as a user's on a second device would.
class LaterClock : public Clock {
 public:
  explicit LaterClock(qint64 ms) : ms_(ms) { Clock::setCurrent(this); }
  ~LaterClock() override { Clock::setCurrent(nullptr); }
  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch() + ms_; }

 private:
  qint64 ms_;
};

// The books the devices meet over, written on device d before they part: the given
// wallets (id, name), the customer Ali (p1) and his khata k1.
inline void openMeetBooks(Device& d, const QString& owner, const QString& biz, std::initializer_list<std::pair<QString, const char*>> wallets) {
  for (const auto& [id, name] : wallets) {
    NewWallet w;
    w.actorUserId = owner;
    w.businessId = biz;
    w.kind = QStringLiteral("bank");
    w.name = QString::fromLatin1(name);
    w.id = id;
    WalletRepo(*d.db).createWallet(w);
  }
  d.db->transaction([&] {
    OutboxTx(*d.db).insert<db::PartiesTable>(db::PartiesCompanion::insert(QStringLiteral("p1"), biz, QStringLiteral("customer"), QStringLiteral("Ali")));
  });
  d.db->transaction([&] {
    auto k = db::KhatasCompanion::insert(QStringLiteral("k1"), biz, QStringLiteral("p1"));
    k.khataNo = 1;
    OutboxTx(*d.db).insert<db::KhatasTable>(k);
  });
}

// Each kind of record with money, each pair of operations while apart.
struct MeetCase {
  const char* what;
  QString table;
  std::function<QString(class TwoDevicesMeetTest&)> made;  // on device one, before the devices part
  std::function<void(class TwoDevicesMeetTest&, const QString&)> onOne, onTwo;
  std::optional<bool> liveAfter;  // the record's state after the meeting, when one is prescribed
  int editsAfter = -1;            // the history's edit lines of it, when counted
  // A count that must be one after the meeting (an edit's replacement, the one set of a
  // record's rows), when asked; ? is the record's id.
  const char* oneLive = nullptr;
  // Done on device one once the devices have met, and synced, before the checks, when given.
  std::function<void(class TwoDevicesMeetTest&, const QString&)> thenOnOne = nullptr;
};

class TwoDevicesMeetTest : public TwoDevicesTest, public ::testing::WithParamInterface<Order> {
 public:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    // Run with MEET_WITHOUT_RECONCILE set to see the table fail without the reconcile.
    if (std::getenv("MEET_WITHOUT_RECONCILE")) sync::setDerivedReconcileEnabled(false);
    openMeetBooks(one, owner, biz, {{kMeetCash, "Cash box"}, {kMeetBank, "Bank"}, {kMeetEasy, "Easypaisa"}});
    converge();
  }
  void TearDown() override { sync::setDerivedReconcileEnabled(true); }

  static std::vector<MeetCase> cases();
  // The table's rows in other files write on the devices as its own do.
  using TwoDevicesTest::biz;
  using TwoDevicesTest::one;
  using TwoDevicesTest::owner;
  using TwoDevicesTest::two;
  using TwoDevicesTest::store;

  QString rice;
  int khatas = 0;

  QString addEntry(Device& d, const QString& type, qint64 paisa, const QList<WalletLeg>& legs, const QString& khata = QStringLiteral("k1")) {
    AddEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = paisa;
    a.businessId = biz;
    a.date = kMeetDay;
    a.khataId = khata;
    a.type = type;
    a.legs = legs;
    a.notify = false;
    const auto r = EntryRepo(*d.db).addEntry(a);
    EXPECT_EQ(r.result, LedgerResult::Written);
    return r.id.value_or(QString());
  }
  void editEntry(Device& d, const QString& id, qint64 paisa, const std::optional<QList<WalletLeg>>& legs = std::nullopt) {
    EditEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = paisa;
    a.date = kMeetDay;
    a.entryId = id;
    a.notify = false;
    a.legs = legs ? std::optional<std::optional<QList<WalletLeg>>>(legs) : std::optional<std::optional<QList<WalletLeg>>>();
    if (!legs) a.legs = std::optional<QList<WalletLeg>>(QList<WalletLeg>{{kMeetCash, paisa}});
    EXPECT_EQ(EntryRepo(*d.db).editEntry(a), LedgerResult::Written);
  }
  QString addExpense(Device& d, qint64 paisa) {
    const auto id = ExpenseRepo(*d.db).add(owner, paisa, biz, std::nullopt, kMeetDay, std::nullopt, QList<WalletLeg>{{kMeetCash, paisa}},
                                           QStringLiteral("Rent"), std::nullopt, std::nullopt);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  void editExpense(Device& d, const QString& id, qint64 paisa) {
    ExpenseEdit e;
    e.amountPaisa = paisa;
    e.expenseDate = kMeetDay;
    e.legs = QList<WalletLeg>{{kMeetCash, paisa}};
    e.walletId = kMeetCash;
    e.note = QStringLiteral("Rent");
    e.queueApproval = false;
    EXPECT_TRUE(ExpenseRepo(*d.db).edit(id, owner, e));
  }
  QString addInvestorLine(Device& d, qint64 paisa) {
    InvestorRepo repo(*d.db);
    InvestorDetails details;
    details.name = QStringLiteral("Zia");
    const QString investor = repo.createInvestor(owner, biz, details);
    return repo.addTxn(owner, paisa, biz, *repo.getInvestor(investor), InvestorTxnKind::investIn, kMeetDay, {{kMeetBank, paisa}});
  }
  void editInvestorLine(Device& d, const QString& id, qint64 paisa) {
    InvestorRepo repo(*d.db);
    const QString investor = query::scalar<QString>(d.db->connection(), QStringLiteral("SELECT investor_id FROM investor_txns WHERE id = ?"), id);
    const auto txn = query::queryOne<db::InvestorTxnsTable>(d.db->connection(), QStringLiteral("SELECT * FROM investor_txns WHERE id = ?"), id);
    ASSERT_TRUE(txn);
    EXPECT_TRUE(repo.updateTxn(owner, paisa, *repo.getInvestor(investor), InvestorTxnKind::investIn, {{kMeetBank, paisa}}, std::nullopt, kMeetDay, *txn));
  }
  QString addSupplierPayment(Device& d, qint64 paisa) {
    NewPayment p;
    p.actorUserId = owner;
    p.amountPaisa = paisa;
    p.businessId = biz;
    p.legs = QList<WalletLeg>{{kMeetBank, paisa}};
    p.walletId = kMeetBank;
    p.date = kMeetDay;
    const auto id = SupplierRepo(*d.db).addPayment(p);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  void editSupplierPayment(Device& d, const QString& id, qint64 paisa) {
    SupplierRepo::PaymentEdit e;
    e.paymentId = id;
    e.actorUserId = owner;
    e.amountPaisa = paisa;
    e.direction = QStringLiteral("out");
    e.legs = QList<WalletLeg>{{kMeetBank, paisa}};
    e.walletId = kMeetBank;
    e.date = kMeetDay;
    e.queueApproval = false;
    EXPECT_TRUE(SupplierRepo(*d.db).editPayment(e));
  }
  QString addLoanLine(Device& d, qint64 paisa) {
    LoanRepo repo(*d.db);
    const QString person = repo.createPerson(owner, biz, QStringLiteral("Rashid"));
    LoanTxnArgs a;
    a.legs = {{kMeetCash, paisa}};
    const auto id = repo.addTxn(owner, paisa, biz, QStringLiteral("given"), *repo.getPerson(person), kMeetDay, a);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  void editLoanLine(Device& d, const QString& id, qint64 paisa) {
    LoanRepo repo(*d.db);
    const auto line = repo.getTxn(id);
    ASSERT_TRUE(line);
    LoanTxnArgs a;
    a.legs = {{kMeetCash, paisa}};
    EXPECT_TRUE(repo.editTxn(owner, paisa, std::nullopt, *repo.getPerson(line->loanPersonId()), kMeetDay, *line, std::nullopt, a));
  }
  QString addStaffLine(Device& d, qint64 paisa) {
    EmployeeRepo repo(*d.db);
    NewEmployee e;
    e.name = QStringLiteral("Bilal");
    e.salaryPaisa = 3000000;
    const QString staff = repo.createEmployee(owner, biz, e);
    AddTxnArgs a;
    a.legs = {{kMeetCash, paisa}};
    a.queueApproval = false;
    const auto id = repo.addTxn(owner, paisa, biz, *repo.getEmployee(staff), EmployeeTxnKind::salaryPaid, kMeetDay, a);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  void editStaffLine(Device& d, const QString& id, qint64 paisa) {
    EmployeeRepo repo(*d.db);
    const auto line = repo.getTxn(id);
    ASSERT_TRUE(line);
    EXPECT_TRUE(repo.editTxn(owner, paisa, *repo.getEmployee(line->employeeId()), std::nullopt, kMeetDay, *line, std::nullopt,
                             {{kMeetCash, paisa}}));
  }
  // The live line that stands for line id now (an edit replaces it).
  static QString liveStaffLine(Device& d, const QString& id) {
    return query::scalar<QString>(d.db->connection(),
                                  QStringLiteral("SELECT id FROM employee_txns WHERE employee_id = (SELECT employee_id FROM employee_txns "
                                                 "WHERE id = ?) AND deleted_at IS NULL ORDER BY id LIMIT 1"),
                                  id);
  }
  void trashStaffLine(Device& d, const QString& id) {
    EmployeeRepo repo(*d.db);
    repo.deleteTxn(*repo.getTxn(id), owner, false);
  }
  void restoreStaffLine(Device& d, const QString& id) {
    EmployeeRepo repo(*d.db);
    EXPECT_TRUE(repo.restoreTxn(*repo.getTxn(id), owner));
  }

  QString addPartyWithPhone(Device& d, const QString& kind) {
    PartyFields f;
    f.name = QStringLiteral("Saleem");
    f.phones = {{QStringLiteral("03001110000"), std::nullopt}};
    return PartyRepo(*d.db).createParty(owner, biz, kind, f, false, true);
  }
  void editParty(Device& d, const QString& id, const QString& name, const QStringList& phones) {
    PartyFields f;
    f.name = name;
    for (const QString& p : phones) f.phones << PhoneInput{p, std::nullopt};
    EXPECT_EQ(PartyRepo(*d.db).updateParty(owner, id, f), LedgerResult::Written);
  }

  QString product(Device& d) {
    if (rice.isEmpty()) {
      NewProduct p;
      p.actorUserId = owner;
      p.businessId = biz;
      p.name = QStringLiteral("Rice");
      p.pricePaisa = 500;
      p.openingStock = 50;
      rice = ProductRepo(*d.db).createProduct(p);
    }
    return rice;
  }
  // A khata of its own whose first sale takes Rice x2 out of stock.
  QString addSaleWithItems(Device& d) {
    const QString khata = QStringLiteral("k-items-%1").arg(++khatas);
    d.db->transaction([&] {
      auto k = db::KhatasCompanion::insert(khata, biz, QStringLiteral("p1"));
      k.khataNo = 100 + khatas;
      OutboxTx(*d.db).insert<db::KhatasTable>(k);
    });
    AddEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = 1000;
    a.businessId = biz;
    a.date = kMeetDay;
    a.khataId = khata;
    a.type = QStringLiteral("gave");
    a.notify = false;
    a.productLines = {{product(d), std::nullopt, QStringLiteral("Rice"), 2, 500}};
    StockLedgerPort stock(*d.db);
    const auto r = EntryRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}).addEntry(a);
    EXPECT_EQ(r.result, LedgerResult::Written);
    return r.id.value_or(QString());
  }
  void setItems(Device& d, const QString& entryId, double qty) {
    const QString khata = query::scalar<QString>(d.db->connection(), QStringLiteral("SELECT khata_id FROM entries WHERE id = ?"), entryId);
    StockLedgerPort stock(*d.db);
    EntryRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr})
        .setKhataProducts(owner, khata, {{product(d), std::nullopt, QStringLiteral("Rice"), qty, 500}});
  }
  void trashSale(Device& d, const QString& id) {
    StockLedgerPort stock(*d.db);
    EXPECT_EQ(EntryRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}).moveToTrash(id, owner, false, false), LedgerResult::Written);
  }
  void restoreSale(Device& d, const QString& id) {
    StockLedgerPort stock(*d.db);
    EXPECT_EQ(EntryRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}).restoreFromTrash(id, owner), LedgerResult::Written);
  }

  // Rice x qty at 500 a piece, as a bill's one item line.
  PurchaseLine riceLine(Device& d, double qty) {
    PurchaseLine line;
    line.productId = product(d);
    line.itemName = QStringLiteral("Rice");
    line.qty = qty;
    line.ratePaisa = 500;
    return line;
  }
  // A supplier's bill bringing Rice x5 into stock.
  QString addBill(Device& d) { return addBillFor(d, addPartyWithPhone(d, QStringLiteral("supplier")), 5); }
  void editBill(Device& d, const QString& id, double qty) {
    PurchaseEdit e;
    e.purchaseId = id;
    e.actorUserId = owner;
    e.amountPaisa = qint64(qty * 500);
    e.date = kMeetDay;
    e.queueApproval = false;
    e.items = QList<PurchaseLine>{riceLine(d, qty)};
    EXPECT_TRUE(SupplierRepo(*d.db).editPurchase(e));
  }
  void trashBill(Device& d, const QString& id) { EXPECT_TRUE(SupplierRepo(*d.db).trashPurchase(id, owner, false)); }
  void restoreBill(Device& d, const QString& id) { EXPECT_TRUE(SupplierRepo(*d.db).restorePurchase(id, owner)); }
  // A supplier with nothing written under it yet.
  QString addSupplier(Device& d) { return addPartyWithPhone(d, QStringLiteral("supplier")); }
  // A bill of Rice x qty for the supplier.
  QString addBillFor(Device& d, const QString& supplier, double qty = 3) {
    NewPurchase p;
    p.actorUserId = owner;
    p.amountPaisa = qint64(qty * 500);
    p.businessId = biz;
    p.date = kMeetDay;
    p.queueApproval = false;
    p.supplierPartyId = supplier;
    p.lines = {riceLine(d, qty)};
    const auto id = SupplierRepo(*d.db).addPurchase(p);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  // The party trash as the screens reach it: a supplier's bills, payments and account go with it.
  void trashParty(Device& d, const QString& id) {
    SupplierRepo suppliers(*d.db);
    StockLedgerPort stock(*d.db);
    EXPECT_EQ(PartyRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}, supplierCascadeOf(suppliers)).moveToTrash(id, owner), LedgerResult::Written);
  }
  // A khata of its own for the party, with a payment received into Cash.
  void addKhataWithPayment(Device& d, const QString& partyId) {
    const QString khata = QStringLiteral("k-of-%1").arg(partyId);
    d.db->transaction([&] {
      auto k = db::KhatasCompanion::insert(khata, biz, partyId);
      k.khataNo = 200 + (++khatas);
      OutboxTx(*d.db).insert<db::KhatasTable>(k);
    });
    addEntry(d, QStringLiteral("received"), 800, {{kMeetCash, 800}}, khata);
  }
  QString addEmployee(Device& d) {
    NewEmployee e;
    e.name = QStringLiteral("Naveed");
    e.salaryPaisa = 2000000;
    return EmployeeRepo(*d.db).createEmployee(owner, biz, e);
  }
  void addPayLineFor(Device& d, const QString& employee) {
    EmployeeRepo repo(*d.db);
    AddTxnArgs a;
    a.legs = {{kMeetCash, 7000}};
    a.queueApproval = false;
    EXPECT_TRUE(repo.addTxn(owner, 7000, biz, *repo.getEmployee(employee), EmployeeTxnKind::salaryPaid, kMeetDay, a));
  }
  void trashEmployee(Device& d, const QString& id) {
    EmployeeRepo repo(*d.db);
    repo.deleteEmployee(*repo.getEmployee(id), owner, false);
  }
  void restoreParty(Device& d, const QString& id) {
    SupplierRepo suppliers(*d.db);
    StockLedgerPort stock(*d.db);
    EXPECT_EQ(PartyRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}, supplierCascadeOf(suppliers)).restoreFromTrash(id, owner),
              LedgerResult::Written);
  }
  // A customer with a khata and a payment on it, all in the trash together.
  QString addTrashedCustomerWithKhata(Device& d) {
    const QString id = addPartyWithPhone(d, QStringLiteral("customer"));
    addKhataWithPayment(d, id);
    trashParty(d, id);
    return id;
  }
  void addCorrectionFor(Device& d, const QString& supplier) {
    EXPECT_TRUE(SupplierRepo(*d.db).addCorrection(owner, biz, kMeetDay, std::nullopt, supplier, 2500));
  }
  void markDayFor(Device& d, const QString& employee) {
    EmployeeRepo repo(*d.db);
    EXPECT_FALSE(repo.markDay(owner, kMeetDay, *repo.getEmployee(employee),
                              {QStringLiteral("present"), std::nullopt, std::nullopt, std::nullopt, 480, std::nullopt, std::nullopt})
                     .isEmpty());
  }

  void trashEntry(Device& d, const QString& id) { EXPECT_EQ(EntryRepo(*d.db).moveToTrash(id, owner, false, false), LedgerResult::Written); }
  void restoreEntry(Device& d, const QString& id) { EXPECT_EQ(EntryRepo(*d.db).restoreFromTrash(id, owner), LedgerResult::Written); }
  void trashKhata(Device& d) { EXPECT_EQ(KhataRepo(*d.db).moveToTrash(QStringLiteral("k1"), owner), LedgerResult::Written); }
  void renameKhata(Device& d) {
    KhataDetails k;
    k.actorUserId = owner;
    k.name = QStringLiteral("Renamed");
    k.openedAt = kMeetDay;
    OwnerPermissions perms;
    EXPECT_EQ(KhataRepo(*d.db).updateDetails(perms, QStringLiteral("k1"), k), LedgerResult::Written);
  }

  static qint64 number(Device& d, const QString& sql, const QString& arg = {}) {
    return arg.isEmpty() ? query::scalar<qint64>(d.db->connection(), sql) : query::scalar<qint64>(d.db->connection(), sql, arg);
  }

  // Every record of every kind with legs holds exactly the legs its state calls for.
  void expectLegsFollowTheirRecords(Device& d) {
    for (const sync::LegSourceKind& kind : sync::legSourceKinds()) {
      SCOPED_TRACE(kind.table.toStdString());
      const QString sql = QStringLiteral(
                              "SELECT r.id, (%1), (%2), "
                              "(SELECT coalesce(SUM(t.amount_paisa), 0) FROM wallet_transactions t WHERE t.source = ?1 AND t.source_id = r.id AND t.deleted_at IS NULL), "
                              "(SELECT COUNT(*) FROM wallet_transactions t JOIN wallets w ON w.id = t.wallet_id WHERE t.source = ?1 AND t.source_id = r.id AND w.deleted_at IS NOT NULL), "
                              "(SELECT COUNT(*) FROM wallet_transactions t WHERE t.source = ?1 AND t.source_id = r.id) FROM %3")
                              .arg(kind.wants, kind.amount, kind.from);
      auto st = d.db->connection().prepareUncached(sql);
      st.bindAll(kind.source);
      while (st.step()) {
        const QString id = st.text(0);
        const bool wants = st.i64(1) != 0;
        const qint64 amount = st.i64(2), live = st.i64(3), onTrashedWallet = st.i64(4), legs = st.i64(5);
        if (legs == 0) continue;  // a record that never held legs
        if (!wants) {
          EXPECT_EQ(live, 0) << id.toStdString() << " holds live legs in the trash";
        } else if (onTrashedWallet == 0) {
          EXPECT_EQ(live, amount) << id.toStdString() << " holds legs of another version";
        } else {
          EXPECT_LE(live, amount) << id.toStdString();
        }
      }
    }
    EXPECT_EQ(number(d, QStringLiteral("SELECT COUNT(*) FROM wallet_transactions t JOIN wallets w ON w.id = t.wallet_id "
                                       "WHERE t.deleted_at IS NULL AND w.deleted_at IS NOT NULL")),
              0)
        << "a live leg on a wallet in the trash";
    EXPECT_EQ(number(d, QStringLiteral("SELECT COUNT(*) FROM wallets w WHERE balance_paisa != opening_paisa + (SELECT "
                                       "coalesce(SUM(CASE t.direction WHEN 'in' THEN t.amount_paisa ELSE -t.amount_paisa END), 0) "
                                       "FROM wallet_transactions t WHERE t.wallet_id = w.id AND t.deleted_at IS NULL)")),
              0)
        << "a wallet that is not the sum of its legs";
  }

  // The phones a sale line (%1) gave up to a sale of the other device that reached the
  // backend first: its entry's history lines that say so, of the line's product.
  inline static const QString kGaveUnitsUp = QStringLiteral(
      "(SELECT COUNT(*) FROM edit_logs e WHERE e.entry_id = %1.entry_id AND e.action = 'edit' AND "
      "json_extract(e.after_json, '$.sold_first_elsewhere') AND EXISTS (SELECT 1 FROM stock_lots l WHERE l.product_id = %1.product_id "
      "AND l.lot_code = json_extract(e.after_json, '$.lot_code')))");

  // Each record's live set of rows (phones, item lines, bill items) is the one set one
  // write of it made; each kept row of a live record moves its stock once, a record in
  // the trash moves none; each product's stock is its live movements.
  void expectSetsFollowTheirRecords(Device& d) {
    for (const sync::DerivedSetKind& kind : sync::derivedSetKinds()) {
      if (kind.booked) continue;  // rows booked along the versions, not one set
      SCOPED_TRACE(kind.table.toStdString());
      const int keyCount = int(kind.keyColumns.split(QLatin1Char(',')).size());
      QHash<QString, QStringList> ids, keys;
      auto st = d.db->connection().prepareUncached(
          QStringLiteral("SELECT %1, id, %2 FROM \"%3\" WHERE deleted_at IS NULL AND %1 IS NOT NULL ORDER BY id").arg(kind.parentColumn, kind.keyColumns, kind.table));
      while (st.step()) {
        QStringList columns;
        for (int i = 0; i < keyCount; ++i) columns << (st.isNull(2 + i) ? QString() : st.text(2 + i));
        ids[st.text(0)] << st.text(1);
        keys[st.text(0)] << sync::derivedSetKeyOf(kind, columns);
      }
      for (auto it = ids.begin(); it != ids.end(); ++it) {
        QStringList want = derivedSetIds(kind.idKind, it.key(), keys.value(it.key()));
        std::sort(want.begin(), want.end());
        EXPECT_EQ(it.value().join(QLatin1Char(',')).toStdString(), want.join(QLatin1Char(',')).toStdString())
            << it.key().toStdString() << " holds rows of more than one version";
      }
      if (kind.moveLink.isEmpty()) continue;
      // A sale line that gave a phone up to another device's sale is held to what it still holds, below.
      const QString gaveUp = kind.table == QLatin1String("sale_items") ? QStringLiteral(" AND ") + kGaveUnitsUp.arg(QStringLiteral("s")) + QStringLiteral(" = 0")
                                                                      : QString();
      const QString perRow = QStringLiteral(
                                 "SELECT COUNT(*) FROM \"%1\" s JOIN \"%2\" r ON r.id = s.%3 WHERE (SELECT COUNT(*) FROM stock_movements m "
                                 "WHERE m.%4 = s.id AND m.deleted_at IS NULL) != (CASE WHEN r.deleted_at IS NULL AND s.deleted_at IS NULL AND "
                                 "EXISTS (SELECT 1 FROM stock_movements m WHERE m.%4 = s.id) THEN 1 ELSE 0 END)")
                                 .arg(kind.table, kind.parentTable, kind.parentColumn, kind.moveLink) +
                             gaveUp;
      EXPECT_EQ(number(d, perRow), 0) << "a row that moves its stock other than once";
    }
    EXPECT_EQ(number(d, QStringLiteral("SELECT COUNT(*) FROM sale_items s JOIN stock_movements m ON m.sale_item_id = s.id AND m.deleted_at IS NULL "
                                       "WHERE abs(m.qty + s.qty) > 0.0005 AND ") +
                            kGaveUnitsUp.arg(QStringLiteral("s")) + QStringLiteral(" = 0")),
              0)
        << "an item line whose stock is not its quantity";
    // A live sale line of a live sale that gave phones up: at most one live movement, taking
    // out of stock exactly the phones still sold to it, and those with the phones it gave
    // up make its quantity.
    const QString heldBy = QStringLiteral(
        "(SELECT COUNT(*) FROM stock_lots l JOIN stock_movements m ON m.id = l.consumed_by_movement_id AND m.deleted_at IS NULL "
        "WHERE m.sale_item_id = s.id AND l.deleted_at IS NULL AND l.status = 'sold')");
    const QString moved = QStringLiteral("(SELECT coalesce(-SUM(m.qty), 0) FROM stock_movements m WHERE m.sale_item_id = s.id AND m.deleted_at IS NULL)");
    const QString movements = QStringLiteral("(SELECT COUNT(*) FROM stock_movements m WHERE m.sale_item_id = s.id AND m.deleted_at IS NULL)");
    EXPECT_EQ(number(d, QStringLiteral("SELECT COUNT(*) FROM sale_items s JOIN entries r ON r.id = s.entry_id AND r.deleted_at IS NULL "
                                       "WHERE s.deleted_at IS NULL AND %1 > 0 AND (%2 > 1 OR abs(%3 - %4) > 0.0005 OR abs(%4 + %1 - s.qty) > 0.0005)")
                            .arg(kGaveUnitsUp.arg(QStringLiteral("s")), movements, moved, heldBy)),
              0)
        << "a sale line that gave a phone up and takes out of stock other than the phones it still holds";
    EXPECT_EQ(number(d, QStringLiteral("SELECT COUNT(*) FROM products p WHERE abs(p.stock_cached - coalesce((SELECT SUM(m.qty) FROM stock_movements m "
                                       "WHERE m.product_id = p.id AND m.deleted_at IS NULL AND m.reason IS NOT 'revalue'), 0)) > 0.0005")),
              0)
        << "a product whose stock is not its movements";
  }

  // The backend holds the same live rows of the business as the devices.
  void expectBackendHoldsTheBooks() {
    for (const char* table : {"entries", "wallet_transactions", "wallets", "khatas", "parties", "party_phones", "sale_items", "purchase_items",
                              "stock_movements", "employee_txns", "loan_txns", "expenses", "supplier_purchases"}) {
      const QString t = QString::fromLatin1(table);
      const QStringList there = query::queryMapped<QString>(
          store->db(),
          QStringLiteral("SELECT row_id FROM \"rest_%1\" WHERE business_id = ? AND json_extract(body, '$.deleted_at') IS NULL ORDER BY row_id").arg(t),
          [](const sqlite::Statement& st) { return st.text(0); }, biz);
      const QStringList here = query::queryMapped<QString>(
          one.db->connection(), QStringLiteral("SELECT id FROM \"%1\" WHERE business_id = ? AND deleted_at IS NULL ORDER BY id").arg(t),
          [](const sqlite::Statement& st) { return st.text(0); }, biz);
      EXPECT_EQ(there.join(QLatin1Char(',')).toStdString(), here.join(QLatin1Char(',')).toStdString()) << "backend " << table;
    }
  }

  // Every synchronised table of both devices row by row, as the fixture compares them,
  // but for the time a khata's and a party's row were last touched: an entry added
  // touches them on its own device only.
  void expectSameBooks() {
    for (const sync::SyncTableEntry& tbl : sync::syncTables()) {
      const bool touched = tbl.table == QLatin1String("khatas") || tbl.table == QLatin1String("parties");
      const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(tbl.table, tbl.idColumn());
      auto rowsIn = [&](Device& d) {
        QStringList out;
        auto st = d.db->connection().prepareUncached(sql);
        while (st.step()) {
          auto wire = tbl.def->ops->rowWire(st);
          if (touched) wire.erase("updated_at");
          out << fromStd(wire.dump());
        }
        return out;
      };
      EXPECT_EQ(rowsIn(one).join(QLatin1Char('\n')).toStdString(), rowsIn(two).join(QLatin1Char('\n')).toStdString()) << tbl.table.toStdString();
    }
  }

  void meet(const std::function<void()>& onOne, const std::function<void()>& onTwo) {
    onOne();
    {
      LaterClock later(3000);
      onTwo();
    }
    Device& first = GetParam() == Order::oneFirst ? one : two;
    Device& second = GetParam() == Order::oneFirst ? two : one;
    ASSERT_TRUE(await(first.engine->syncNow(), 60000).ok());
    ASSERT_TRUE(await(second.engine->syncNow(), 60000).ok());
    converge();
    // The settling round can end on device one's push: device two pulls it once more.
    ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
    ASSERT_EQ(outboxRows(two), 0);
    expectSameBooks();
    expectBackendHoldsTheBooks();
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      expectLegsFollowTheirRecords(*d);
      expectSetsFollowTheirRecords(*d);
      kept_figures::expectEveryFigureRecomputed(d->db->connection(), "after the meeting");
    }
  }
  qint64 edits(Device& d, const QString& table, const QString& id) {
    return query::scalar<qint64>(d.db->connection(),
                                 QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE table_name = ? AND row_id = ? AND action = 'edit'"), table, id);
  }
  bool live(Device& d, const QString& table, const QString& id) {
    return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE id = ? AND deleted_at IS NULL").arg(table), id) == 1;
  }
};

// The rows of the table that stand in a file of their own.
std::vector<MeetCase> moreMeetCases();
// Those of a khata's installment plan (installment_plans_meet_cases.cpp).
std::vector<MeetCase> installmentPlanMeetCases();

}  // namespace qirvane::meet_test
