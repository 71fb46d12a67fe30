// Investor writes that must not lose or double money: an edit made from a form opened
// before a ledger change, and a split posted on two devices.
#include "money_fixture.h"

#include "core/repos/investor_repo.h"
#include "core/repos/wallet_repo.h"

namespace qirvane {
namespace {

class InvestorFaultsTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    repo = std::make_unique<InvestorRepo>(*db);
  }
  QString make(qint64 opening) {
    InvestorDetails d;
    d.name = "Sana";
    d.amountPaisa = opening;
    return repo->createInvestor("u", "biz", d);
  }
  std::unique_ptr<InvestorRepo> repo;
};

TEST_F(InvestorFaultsTest, AnEditKeepsTheCapitalTheLedgerWrote) {
  const QString id = make(10000);
  const db::Investor opened = *repo->getInvestor(id);  // the form loads here
  repo->addTxn("u", 5000, "biz", opened, InvestorTxnKind::investIn, day(2024, 3, 5));
  ASSERT_EQ(repo->getInvestor(id)->amountPaisa(), 15000);
  InvestorDetails d;
  d.name = "Sana Bibi";
  d.amountPaisa = opened.amountPaisa();  // what the form held
  repo->updateInvestor(opened, d);
  const auto after = *repo->getInvestor(id);
  EXPECT_EQ(after.name(), "Sana Bibi");
  EXPECT_EQ(after.amountPaisa(), 15000);
  // and no correction line is needed afterwards: the ledger and the record agree
  qint64 ledger = 0;
  for (const auto& t : repo->txnsOf(id)) ledger += t.amountPaisa();
  EXPECT_EQ(ledger, after.amountPaisa());
}

TEST_F(InvestorFaultsTest, AFirstPostTakesTheShareDerivedIdAndARepostAFreshOne) {
  const QString a = make(10000);
  ProfitSplitResult result{900, 0, 900, 10000, {{a, "Sana", std::nullopt, InvestorKind::sleeping, 10000, 900, 0, 10000}}};
  const QString splitId = repo->saveSplit("u", "biz", std::nullopt, result);
  const auto split = *repo->getSplit(splitId);
  const auto shares = repo->sharesOf(splitId);
  const QString derived = InvestorRepo::postedLineIdFor(shares.first().id());
  // the id depends on the share alone, so another device posting the same split writes the same row
  EXPECT_EQ(derived, InvestorRepo::postedLineIdFor(shares.first().id()));
  EXPECT_NE(derived, InvestorRepo::postedLineIdFor(shares.first().id() + "x"));
  EXPECT_EQ(repo->postSplitToProfiles("u", "biz", shares, split), 1);
  const auto first = repo->txnsOf(a);
  ASSERT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE id = ? AND deleted_at IS NULL", derived), 1);
  // the posted line is deleted; posting again writes a new line, not the deleted row
  for (const auto& t : repo->txnsOf(a))
    if (t.id() == derived) repo->deleteTxn(t, *repo->getInvestor(a), "u");
  EXPECT_EQ(repo->postSplitToProfiles("u", "biz", shares, split), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE split_share_id = ? AND deleted_at IS NULL",
                  shares.first().id()),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE split_share_id = ? AND id <> ? AND deleted_at IS NULL",
                  shares.first().id(), derived),
            1);
  (void)first;
}

}  // namespace
}  // namespace qirvane
