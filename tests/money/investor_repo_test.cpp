// Investors: opening capital, ledger lines with legs, the capital that never goes
// below zero, the derived opening line, custom fields and the trash cascade.
#include "money_fixture.h"

#include <functional>

#include "core/repos/investor_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_repo.h"

namespace qirvane {
namespace {

// Sets up the investor repository beside wallets A and B, so the tests can check capital and
// wallet balances against each other.
class InvestorRepoTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    wallets = std::make_unique<WalletRepo>(*db);
    repo = std::make_unique<InvestorRepo>(*db);
    addBankWalletsAB(*wallets);
  }
  // Goes through the real create call, so an opening amount above zero also leaves an opening
  // line.
  QString make(qint64 opening) {
    InvestorDetails d;
    d.name = "Sana";
    d.amountPaisa = opening;
    return repo->createInvestor("u", "biz", d);
  }
  // Reads the row anew on every call, because each ledger line changes the stored capital and a
  // kept copy would be out of date. Trashed investors are returned too; the id must exist, since
  // the result is dereferenced unchecked.
  db::Investor inv(const QString& id) { return *repo->getInvestor(id); }
  std::unique_ptr<WalletRepo> wallets;
  std::unique_ptr<InvestorRepo> repo;
};

TEST_F(InvestorRepoTest, TotalsAndFields) {
  // Capital comes to 1330: profit added or paid out does not touch it, but profit turned into
  // investment does. The unknown kind x goes into no sum and is still counted as a line, hence 8.
  const auto t = investorTotals({{"opening", 1000}, {"invest_in", 500}, {"invest_out", 200}, {"profit_add", 300},
                                 {"profit_pay", 100}, {"profit_to_invest", 50}, {"adjust", -20}, {"x", 7}});
  EXPECT_EQ(t.capitalPaisa, 1000 + 500 - 200 + 50 - 20);
  EXPECT_EQ(t.profitAddedPaisa, 300);
  EXPECT_EQ(t.profitPaidPaisa, 100);
  EXPECT_EQ(t.profitToCapitalPaisa, 50);
  EXPECT_EQ(t.lines, 8);
  // Labels and values are trimmed first. A field whose value is blank or whose label is empty is
  // then dropped, so one of the three is left.
  EXPECT_EQ(encodeInvestorFields({{"  Bank ", "text", " HBL  "}, {"Card", "text", "   "}, {"", "text", "x"}}),
            R"([{"label":"Bank","type":"text","value":"HBL"}])");
  // A stored field may lack its type and value; they default to text and an empty string. Input
  // that is not a list of objects gives an empty list and no error.
  EXPECT_EQ(decodeInvestorFields(R"([{"label":"A"}])"), (QList<InvestorField>{{"A", "text", ""}}));
  EXPECT_TRUE(decodeInvestorFields(R"({"label":"A"})").isEmpty());
  EXPECT_TRUE(decodeInvestorFields("[5]").isEmpty());
  // The kind is matched by exact case: a capital W is not recognised and falls back to sleeping.
  EXPECT_EQ(investorKindOf("Working"), InvestorKind::sleeping);
  EXPECT_EQ(InvestorCapitalNegative(1500).text(), "InvestorCapitalNegative(1500)");
}

TEST_F(InvestorRepoTest, OpeningAndLegs) {
  // An opening of zero writes no line at all.
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE investor_id = ?", make(0)), 0);
  const QString id = make(50000);
  EXPECT_EQ(count("SELECT amount_paisa FROM investor_txns WHERE investor_id = ? AND kind = 'opening'", id), 50000);
  // The legs, 6000 and 4000, add up to the line's amount. Capital rises from 50000 to 60000, and
  // each wallet receives its own part.
  const QString line = repo->addTxn("u", 10000, "biz", inv(id), InvestorTxnKind::investIn, day(2024, 3, 5),
                                    {{"A", 6000}, {"B", 4000}});
  EXPECT_EQ(inv(id).amountPaisa(), 60000);
  EXPECT_EQ(balanceOf("A"), 6000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'investor' AND direction = 'in'"), 2);
  const QString profit = repo->addTxn("u", 900, "biz", inv(id), InvestorTxnKind::profitAdd, day(2024, 3, 5), {{"A", 900}});
  // Adding profit only records what the investor is owed. The leg passed in is ignored, and
  // capital stays at 60000.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ?", profit), 0);
  EXPECT_EQ(inv(id).amountPaisa(), 60000);
  (void)line;
}

TEST_F(InvestorRepoTest, CapitalNeverBelowZero) {
  const QString id = make(1000);
  // Leaves 600 of the 1000. No wallet legs are given, so wallet A stays at 0 for the check after
  // the refusal.
  repo->addTxn("u", 400, "biz", inv(id), InvestorTxnKind::investOut, day(2024, 3, 5));
  const qint64 outbox = totalOutbox();
  // Caught by hand because the amount carried by the exception is checked as well. The explicit
  // failure is needed, or the test would pass when nothing is thrown.
  try {
    repo->addTxn("u", 700, "biz", inv(id), InvestorTxnKind::investOut, day(2024, 3, 6), {{"A", 700}});
    ADD_FAILURE() << "no refusal";
  } catch (const InvestorCapitalNegative& e) {
    EXPECT_EQ(e.availablePaisa(), 600);
  }
  // The refusal must leave no trace: nothing queued, no 700 taken from A, and capital still at
  // 600.
  EXPECT_EQ(totalOutbox(), outbox);
  EXPECT_EQ(balanceOf("A"), 0);
  EXPECT_EQ(inv(id).amountPaisa(), 600);
}

TEST_F(InvestorRepoTest, DerivedOpeningLineForOlderCapital) {
  const QString id = make(0);
  // Sets capital without any ledger line behind it, a state the repository's own calls do not
  // produce here.
  db->connection().run("UPDATE investors SET amount_paisa = 20000 WHERE id = ?", id);
  repo->addTxn("u", 100, "biz", inv(id), InvestorTxnKind::investIn, day(2024, 3, 5));
  // The first new line also writes the missing opening with the capital found, 20000. Its id comes
  // from the investor, so the second line does not write another.
  EXPECT_EQ(count("SELECT amount_paisa FROM investor_txns WHERE id = ?", investorOpeningIdFor(id)), 20000);
  repo->addTxn("u", 100, "biz", inv(id), InvestorTxnKind::investIn, day(2024, 3, 5));
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'opening'"), 1);
  // The lines now explain the capital in full: 20000 + 100 + 100.
  EXPECT_EQ(inv(id).amountPaisa(), 20200);
}

TEST_F(InvestorRepoTest, UpdateKeepsLegIdsOnlyForTheSameSplit) {
  const QString id = make(0);
  const QString line = repo->addTxn("u", 1000, "biz", inv(id), InvestorTxnKind::investIn, day(2024, 3, 5), {{"A", 1000}});
  // Reads live legs only, so after a rewrite it shows the new ids and not the trashed ones.
  auto legIds = [&] {
    return query::queryMapped<QString>(db->connection(),
                                       "SELECT id FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL",
                                       [](const sqlite::Statement& s) { return s.text(0); }, line);
  };
  const auto first = legIds();
  auto txn = *query::queryOne<db::InvestorTxnsTable>(db->connection(), "SELECT * FROM investor_txns WHERE id = ?", line);
  // Only the note differs here. Amount, split and day are unchanged, so the legs keep their ids.
  ASSERT_TRUE(repo->updateTxn("u", 1000, inv(id), InvestorTxnKind::investIn, {{"A", 1000}}, QString("n"), day(2024, 3, 5), txn));
  EXPECT_EQ(legIds(), first);
  // Moving the day by one is enough to replace the leg. The old one must go as the new one comes,
  // or A would show 2000.
  ASSERT_TRUE(repo->updateTxn("u", 1000, inv(id), InvestorTxnKind::investIn, {{"A", 1000}}, QString("n"), day(2024, 3, 6), txn));
  EXPECT_NE(legIds(), first);
  EXPECT_EQ(balanceOf("A"), 1000);
}

TEST_F(InvestorRepoTest, DeleteRefusedWhenCapitalDependsOnIt) {
  const QString id = make(0);
  const QString in = repo->addTxn("u", 1000, "biz", inv(id), InvestorTxnKind::investIn, day(2024, 3, 5), {{"A", 1000}});
  // Takes out 800 of the 1000, so the capital now rests on the first line.
  repo->addTxn("u", 800, "biz", inv(id), InvestorTxnKind::investOut, day(2024, 3, 6));
  auto txn = *query::queryOne<db::InvestorTxnsTable>(db->connection(), "SELECT * FROM investor_txns WHERE id = ?", in);
  try {
    repo->deleteTxn(txn, inv(id), "u");
    ADD_FAILURE() << "no refusal";
  } catch (const InvestorCapitalNegative& e) {
    // Without the first line capital would be -800. The exception reports 0 as available, not the
    // negative figure.
    EXPECT_EQ(e.availablePaisa(), 0);
  }
  EXPECT_EQ(balanceOf("A"), 1000);
  // Deleting the whole investor is allowed where deleting the single line was not, since all the
  // lines go together. They share one trash stamp, and the 1000 leaves wallet A again.
  repo->deleteInvestor(inv(id), "u");
  EXPECT_TRUE(inv(id).deletedAt());
  EXPECT_EQ(count("SELECT COUNT(DISTINCT deleted_at) FROM investor_txns"), 1);
  EXPECT_EQ(balanceOf("A"), 0);
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST_F(InvestorRepoTest, SavedSplitsPostAndTrash) {
  const QString a = make(10000);
  const QString b = make(5000);
  // The shares are given by hand: 7500 and 2500 although the capitals stand 2 to 1, so the test
  // sees whether the save keeps them as passed. The third participant has no investor record.
  ProfitSplitResult result{10000, 0, 10000, 15000,
                           {{a, "Sana", std::nullopt, InvestorKind::sleeping, 10000, 7500, 0, 6667},
                            {b, "Sana", std::nullopt, InvestorKind::sleeping, 5000, 2500, 0, 3333},
                            {std::nullopt, "Gone", std::nullopt, InvestorKind::working, 0, 0, 0, 0}}};
  const qint64 outbox = totalOutbox();
  const QString splitId = repo->saveSplit("u", "biz", QString("  "), result);
  // One split and three shares are queued. Saving posts nothing to the investors' ledgers; that is
  // a separate step.
  EXPECT_EQ(totalOutbox() - outbox, 4);
  const auto split = *repo->getSplit(splitId);
  const auto shares = repo->sharesOf(splitId);
  ASSERT_EQ(shares.size(), 3);
  EXPECT_EQ(shares.first().sharePaisa(), 7500);
  // Two lines are posted, as the third share has no investor and no amount. Posting again finds
  // them present and returns 0, so profit is not credited twice.
  EXPECT_EQ(repo->postSplitToProfiles("u", "biz", shares, split), 2);
  EXPECT_EQ(repo->postSplitToProfiles("u", "biz", shares, split), 0);
  // The split's note was blank, and the posted lines carry no note instead of spaces.
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add' AND note IS NULL"), 2);
  EXPECT_EQ(inv(a).amountPaisa(), 10000);
  const auto history = repo->watchInvestorHistory(a)->value();
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history.first().split.id(), splitId);
  EXPECT_EQ(history.first().share.sharePaisa(), 7500);
  // The posted profit lines go with the split; left behind, they would credit profit from a split
  // that no longer exists.
  repo->deleteSplit(split, "u");
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add' AND deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT deleted_at) FROM profit_split_shares"), 1);
  EXPECT_TRUE(repo->watchSplits("biz")->value().isEmpty());
}

// A delete of an investor, of one of his lines or of a split, or a split's posting, after
// its row went (trashed on this device, trashed by a pull of another device's delete, or
// removed for good) is refused as gone and leaves everything as the going left it: the
// trash stamps, the lines, the shares, the wallet moves and the outbox.
TEST_F(InvestorRepoTest, AWriteOnARowThatWentIsRefusedAsGone) {
  // The copies an open page holds, read before the row went.
  struct Held {
    db::Investor investor;
    db::InvestorTxn line;
    db::ProfitSplit split;
    QList<db::ProfitSplitShare> shares;
  };
  // One write to be refused: rowOf picks the id in the named table, deleteHere makes that row go
  // through the repository, and write is the call made afterwards.
  struct Case {
    const char* name;
    const char* table;  // the row that goes
    std::function<QString(const Held&)> rowOf;
    std::function<void(const Held&)> deleteHere;
    std::function<void(const Held&)> write;
  };
  const auto investorRow = [](const Held& h) { return h.investor.id(); };
  const auto lineRow = [](const Held& h) { return h.line.id(); };
  const auto splitRow = [](const Held& h) { return h.split.id(); };
  const auto deleteInvestor = [this](const Held& h) { repo->deleteInvestor(h.investor, "u"); };
  const auto deleteLine = [this](const Held& h) { repo->deleteTxn(h.line, h.investor, "u"); };
  const auto deleteSplit = [this](const Held& h) { repo->deleteSplit(h.split, "u"); };
  // In the first three cases the same delete is run twice. The posting is paired with the delete
  // of its split.
  const Case cases[] = {
      {"the investor's delete", "investors", investorRow, deleteInvestor, deleteInvestor},
      {"a line's delete", "investor_txns", lineRow, deleteLine, deleteLine},
      {"the split's delete", "profit_splits", splitRow, deleteSplit, deleteSplit},
      {"the split's posting", "profit_splits", splitRow, deleteSplit,
       [this](const Held& h) { repo->postSplitToProfiles("u", "biz", h.shares, h.split); }},
  };
  enum class Went { here, pulledTrash, removedForGood };
  const std::pair<Went, const char*> ways[] = {
      {Went::here, "trashed here"}, {Went::pulledTrash, "trashed by a pull"}, {Went::removedForGood, "removed for good"}};
  // Every row the writes touch, with its trash stamp, and the wallet's balance.
  const auto state = [this] {
    QString out = QString::number(balanceOf("A"));
    // Rows are sorted by id so the text is stable. The inner COALESCE matters: in SQL, joining
    // text with NULL gives NULL, and group_concat would silently leave out each row that has no
    // trash stamp. The outer one covers an empty table.
    for (const char* table : {"investors", "investor_txns", "profit_splits", "profit_split_shares", "wallet_transactions"})
      out += QStringLiteral("\n") +
             query::scalar<QString>(db->connection(),
                                    QStringLiteral("SELECT COALESCE(group_concat(id || '|' || COALESCE(deleted_at, '') || "
                                                   "'|' || COALESCE(deleted_by, '') || '|' || updated_at, ';'), '') FROM "
                                                   "(SELECT * FROM %1 ORDER BY id)")
                                        .arg(QLatin1String(table)));
    return out.toStdString();
  };
  // Four writes times three ways make 12 rounds in one database. Each creates its own investor,
  // and the state text also covers the rows of earlier rounds.
  for (const Case& c : cases) {
    for (const auto& [how, way] : ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + way);
      const QString id = make(0);
      const QString lineId =
          repo->addTxn("u", 1000, "biz", inv(id), InvestorTxnKind::investIn, day(2024, 3, 5), {{"A", 1000}});
      const QString splitId = repo->saveSplit(
          "u", "biz", std::nullopt,
          {1000, 0, 1000, 1000, {{id, "Sana", std::nullopt, InvestorKind::sleeping, 1000, 500, 0, 10000}}});
      // These copies were read while the row was live and carry no trash stamp. The refusal
      // therefore has to come from reading the database again, not from the object passed in.
      const Held held{inv(id),
                      *query::queryOne<db::InvestorTxnsTable>(db->connection(),
                                                              "SELECT * FROM investor_txns WHERE id = ?", lineId),
                      *repo->getSplit(splitId), repo->sharesOf(splitId)};
      const QString row = c.rowOf(held);
      switch (how) {
        case Went::here: c.deleteHere(held); break;
        // Only the one row is stamped, and its lines, shares and legs stay live. A write that went
        // ahead would trash or add to them, which the state comparison would show.
        case Went::pulledTrash:
          db->connection().run(
              QStringLiteral("UPDATE %1 SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?").arg(c.table), row);
          break;
        case Went::removedForGood:
          db->connection().run(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(c.table), row);
          break;
      }
      clock.advance(60'000);  // a second stamp would differ from the first
      // Taken after the row went, so only what the refused write does can make a difference.
      const std::string before = state();
      const qint64 outbox = totalOutbox();
      const qint64 logs = count("SELECT COUNT(*) FROM edit_logs");
      EXPECT_THROW(c.write(held), RowGone);
      EXPECT_EQ(state(), before) << "stamps, lines, shares and wallet moves as the going left them";
      EXPECT_EQ(totalOutbox(), outbox);
      EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs"), logs);
    }
  }
}

}  // namespace
}  // namespace qirvane
