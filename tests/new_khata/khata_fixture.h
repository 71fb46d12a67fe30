/*
 * Adds to the ledger fixture the repositories and ready-made values that khata tests start from.
 * SetUp builds the repositories on the inherited db, and repos() and settlement() bundle those
 * same objects for the code under test, so both are usable only between SetUp and TearDown. form()
 * and line() give a form to save, after which received() and live() add payments to the khata and
 * count its entries.
 */
#pragma once
// The ledger's shop (one customer, wallets cash/bank/mobile, pinned clock) with the
// repositories a khata form writes through.
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <memory>

#include "core/khata/khata_form.h"
#include "core/khata/khata_settlement.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/party_repo.h"
#include "ledger/ledger_fixture.h"

namespace qirvane::test {

class KhataFixture : public LedgerFixture {
 protected:
  void SetUp() override {
    // Must come first: the repositories below are built on the db it prepares.
    LedgerFixture::SetUp();
    khatas = std::make_unique<KhataRepo>(*db, ports);
    parties = std::make_unique<PartyRepo>(*db, ports);
    installments = std::make_unique<InstallmentRepo>(*db, ports);
    expenses = std::make_unique<ExpenseRepo>(*db);
    categories = std::make_unique<ExpenseCategoryRepo>(*db);
  }
  void TearDown() override {
    // The repositories go before the base fixture tears down the db they were built on.
    khatas.reset();
    parties.reset();
    installments.reset();
    expenses.reset();
    categories.reset();
    LedgerFixture::TearDown();
  }
  khata::KhataRepos repos() { return {*db, *entries, *khatas, *parties, *installments}; }
  khata::KhataSettlement settlement() {
    return khata::KhataSettlement({*db, *entries, *khatas, expenses.get(), categories.get()});
  }
  // Holds no lines or amounts; a test adds those before saving.
  khata::KhataForm form(khata::KhataKind kind) {
    khata::KhataForm f;
    f.kind = kind;
    f.actorUserId = QStringLiteral("owner");
    f.businessId = QStringLiteral("biz");
    f.deviceId = QStringLiteral("dev1");
    f.partyId = QStringLiteral("p1");
    f.openedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    return f;
  }
  static khata::ItemLine line(const QString& name, const QString& qty, const QString& rate) {
    khata::ItemLine l;
    l.name = name;
    l.qty = qty;
    l.rate = rate;
    return l;
  }
  // Ten o'clock is an hour after the opening time in form(), so a payment on the opening day still
  // falls after it.
  QString received(const QString& khataId, qint64 amount, const QDate& day) {
    AddEntryArgs a = entry(QStringLiteral("received"), amount);
    a.khataId = khataId;
    a.date = QDateTime(day, QTime(10, 0));
    return add(a);
  }
  // The condition is pasted into the SQL after an AND, so one containing OR needs its own
  // parentheses; only the khata id is bound.
  qint64 live(const char* where, const QString& khataId) {
    return count((QStringLiteral("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL AND khata_id = ? AND ") +
                  QString::fromUtf8(where))
                     .toUtf8()
                     .constData(),
                 khataId);
  }

  OwnerPermissions owner;
  std::unique_ptr<KhataRepo> khatas;
  std::unique_ptr<PartyRepo> parties;
  std::unique_ptr<InstallmentRepo> installments;
  std::unique_ptr<ExpenseRepo> expenses;
  std::unique_ptr<ExpenseCategoryRepo> categories;
};

}  // namespace qirvane::test
