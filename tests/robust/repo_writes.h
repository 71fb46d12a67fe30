#pragma once
// The table of every public repository write (repo_writes_test.cpp): the fixture a row
// readies its write in, and the rows, one list per area of the program.
#include "history/history_fixture.h"

#include <functional>
#include <span>
#include <vector>

#include "core/db/query.h"
#include "core/repos/entry_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"

namespace qirvane::test {

using namespace Qt::StringLiterals;

// A write readied: the caller's read is taken; calling it makes the write and answers
// whether the write says it was made (a void write answers true unless it throws).
using Readied = std::function<bool()>;

class RepoWritesTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    db->connection().run(
        u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)"_s);
    bank(u"bankA"_s, u"Meezan"_s);
  }

 public:
  template <typename P>
  auto& repo(const P& provider) {
    return container->read(provider);
  }
  QString customer(const QString& name, const QString& kind = u"customer"_s) {
    PartyFields f;
    f.name = name;
    return repo(partyRepoProvider).createParty(u"u1"_s, u"biz"_s, kind, f, false);
  }
  QString khataOf(const QString& partyId) {
    CreateKhataArgs a;
    a.actorUserId = u"u1"_s;
    a.businessId = u"biz"_s;
    a.partyId = partyId;
    a.name = u"Main"_s;
    a.openedAt = at(10, 9);
    return repo(khataRepoProvider).createKhata(OwnerPermissions(), a).id.value_or(QString());
  }
  // A "gave" entry of 1,000 in the khata; answers its id.
  QString entryIn(const QString& khataId) {
    AddEntryArgs a;
    a.actorUserId = u"u1"_s;
    a.amountPaisa = 100000;
    a.businessId = u"biz"_s;
    a.date = at(10, 10);
    a.khataId = khataId;
    a.type = u"gave"_s;
    a.notify = false;
    return repo(entryRepoProvider).addEntry(a).id.value_or(QString());
  }
  using HistoryFixture::at;
  using HistoryFixture::bank;
  using HistoryFixture::db;
  using HistoryFixture::text;
  template <typename Table>
  typename Table::Row read(const QString& id) {
    const QString sql = u"SELECT * FROM %1 WHERE id = ?"_s.arg(QString::fromLatin1(Table::definition().sqlName));
    return *query::queryOne<Table>(db->connection(), sql, id);
  }
  const OwnerPermissions owner{};

  // A row the write reads inside its action and builds on, though it writes nothing under
  // it the schema can see (the supplier a reminder to self names in its text, the account a
  // bill moves): the table runs it as a row the write hangs on. A row under an id every
  // device derives (`derived`) removed for good cannot be told from one never made.
  struct ReadRow {
    QString table;
    QString id;
    bool derived = false;
  };
  void readsToo(const QString& table, const QString& id, bool derived = false) { readRows.push_back({table, id, derived}); }
  std::vector<ReadRow> readRows;
};

// One public write of a repository: "Class::method" and how a caller readies it. A write
// that adds a row under nothing that was there (a new customer, a new account) is `alone`:
// its row only checks that it is made on a live world. A write that keeps a row under an
// id every device derives (a customer's conversation) names its table in `madeAgain`: that
// row removed for good cannot be told from one never made, and the write makes it anew.
//
// A write whose meaning is a whole list read at the write (an order of the rows a screen
// lists, every product that carries a category) is `leftOutOfItsList`: a row of it gone
// meanwhile is left as it went, never written onto or brought back, and the rest of the
// list is written as asked, so its answer may be success.
struct WriteRow {
  enum Hangs { onRows, alone };
  enum Gone { refused, leftOutOfItsList };
  const char* write;
  std::function<Readied(RepoWritesTest&)> ready;
  Hangs hangs = onRows;
  const char* madeAgain = nullptr;
  Gone gone = refused;
};

std::span<const WriteRow> ledgerWriteRows();
std::span<const WriteRow> moneyWriteRows();
std::span<const WriteRow> engageWriteRows();
std::span<const WriteRow> stockWriteRows();
std::span<const WriteRow> accountWriteRows();
std::span<const WriteRow> supplierWriteRows();

}  // namespace qirvane::test
