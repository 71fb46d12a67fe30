// The daily journal's figures (accounts, source totals, transfers, orphans, credit
// given) and saved zakat records.
#include "money_fixture.h"

#include "core/repos/roznamcha_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/repos/zakat_repo.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {
namespace {

// Cash opens with 1000 and bank with 0, both on 1 March. The clock then moves to 10 March, so the
// days in between lie after the wallets' start.
class JournalTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    wallets = std::make_unique<WalletRepo>(*db);
    journal = std::make_unique<RoznamchaRepo>(*db);
    clock.setNow(QDateTime(QDate(2024, 3, 1), QTime(9, 0)).toMSecsSinceEpoch());
    make("cash", "cash", 1000);
    make("bank", "bank", 0);
    clock.setNow(QDateTime(QDate(2024, 3, 10), QTime(9, 0)).toMSecsSinceEpoch());
  }
  void make(const QString& id, const QString& kind, qint64 opening) {
    NewWallet w;
    w.actorUserId = "u";
    w.businessId = "biz";
    w.kind = kind;
    w.name = id;
    w.id = id;
    w.openingPaisa = opening;
    wallets->createWallet(w);
  }
  // Writes one wallet move inside a transaction of its own, as the call needs one around it. Each
  // move gets a fresh id, so equal moves stay separate rows.
  void leg(const QString& wallet, const QString& dir, qint64 amount, const QString& source, const QDateTime& d) {
    db->transaction([&] {
      wallets->ops().addInTx({"u", amount, "biz", dir, std::nullopt, source, d, wallet, std::nullopt, uuidV7()});
    });
  }
  std::unique_ptr<WalletRepo> wallets;
  std::unique_ptr<RoznamchaRepo> journal;
};

TEST_F(JournalTest, DayFigures) {
  leg("cash", "in", 300, "entry", day(2024, 3, 4));
  leg("cash", "out", 200, "expense", day(2024, 3, 5));
  leg("bank", "in", 1000, "entry", day(2024, 3, 5));
  // A transfer writes two rows, one out of bank and one into cash. The day's income and expense
  // leave it out, but each account's own figures include it.
  wallets->transferBetween("u", 500, "biz", "bank", std::nullopt, "cash", day(2024, 3, 5));
  // No wallet with this id exists. Its money must still show, as an account without a wallet, or
  // the day's rows and totals would disagree.
  leg("ghost", "in", 70, "entry", day(2024, 3, 5));
  const auto [d, nonCash] = journal->dayOnce("biz", day(2024, 3, 5));
  ASSERT_EQ(d.accounts.size(), 3);
  EXPECT_EQ(d.accounts[0].walletId, "bank");
  const auto& cash = d.accounts[1];
  // The opening is 1000 plus the 300 of 4 March. The 500 that came in is the transfer alone.
  EXPECT_EQ(cash.openingPaisa, 1300);
  EXPECT_EQ(cash.inPaisa, 500);
  EXPECT_EQ(cash.outPaisa, 200);
  EXPECT_EQ(d.accounts[2].walletId, "ghost");
  EXPECT_FALSE(d.accounts[2].wallet);
  EXPECT_EQ(d.openingPaisa(), 1300);
  // Bank 1000 and ghost 70. The transferred 500 is reported apart, as one move.
  EXPECT_EQ(d.inPaisa(), 1070);
  EXPECT_EQ(d.outPaisa(), 200);
  EXPECT_EQ(d.netPaisa(), 870);
  EXPECT_EQ(d.movePaisa(), 500);
  EXPECT_EQ(d.moveCount(), 1);
  // One expense, two entries and the two halves of the transfer.
  EXPECT_EQ(d.lineCount(), 5);
  // Only the cash account counts here: 1300 + 500 - 200.
  EXPECT_EQ(d.cashInHandPaisa(), 1600);
  // The transfer is on both sides, in 1570 and in 700, and cancels out: 2170 is also the opening
  // 1300 plus the net 870.
  EXPECT_EQ(d.closingPaisa(), 1300 + 1570 - 700);
  EXPECT_TRUE(d.stripComplete());
  EXPECT_EQ(nonCash, RoznamchaNonCash{});
  // Filters over the day's rows.
  EXPECT_EQ(journal->dayRowsOnce("biz", day(2024, 3, 5)).size(), 5);
  auto rows = [&](RoznamchaFilter f) {
    return journal->watchDayRows("biz", day(2024, 3, 5), f)->value().size();
  };
  // The bank and ghost entries. The incoming half of the transfer does not count as in; it is
  // found under transfer.
  EXPECT_EQ(rows({QString("in"), std::nullopt}), 2);
  EXPECT_EQ(rows({QString("transfer"), std::nullopt}), 2);
  EXPECT_EQ(rows({QString("in"), QString("entry")}), 2);
  // Visible wallets: an empty set sees nothing.
  const auto none = journal->dayOnce("biz", day(2024, 3, 5), QSet<QString>{}).first;
  EXPECT_TRUE(none.accounts.isEmpty());
  EXPECT_TRUE(none.sources.isEmpty());
  EXPECT_EQ(journal->lastDayWithMoney("biz")->date(), QDate(2024, 3, 5));
  EXPECT_FALSE(journal->lastDayWithMoney("other"));
  const RoznamchaFilter in{QString("in"), std::nullopt};
  // The clear flag wins over the direction passed with it.
  EXPECT_FALSE(in.copyWith(QString("out"), std::nullopt, true).direction);
}

TEST_F(JournalTest, ARowOfAnotherDirectionIsMoneyOut) {
  // A row from the backend whose direction is not "in" counts out, on its day and in
  // the openings of the days after it, as in the wallet's own balance.
  leg("cash", "OUT", 40, "entry", day(2024, 3, 4));
  const auto onDay = journal->dayOnce("biz", day(2024, 3, 4)).first;
  ASSERT_EQ(onDay.accounts.size(), 2);
  EXPECT_EQ(onDay.accounts[1].outPaisa, 40);
  EXPECT_EQ(onDay.outPaisa(), 40);
  EXPECT_TRUE(onDay.stripComplete());
  EXPECT_EQ(journal->dayOnce("biz", day(2024, 3, 5)).first.accounts[1].openingPaisa, 1000 - 40);
}

TEST_F(JournalTest, WalletsListedFromTheirStartDay) {
  // This wallet starts on 8 March, later than the two of the set-up, so days before that must not
  // list it.
  clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(9, 0)).toMSecsSinceEpoch());
  make("late", "bank", 400);
  auto has = [&](int dayOfMonth) {
    const auto read = journal->dayOnce("biz", day(2024, 3, dayOfMonth));
    for (const auto& a : read.first.accounts)
      if (a.walletId == "late") return true;
    return false;
  };
  EXPECT_FALSE(has(5));
  EXPECT_TRUE(has(8));
  ASSERT_TRUE(wallets->trashWallet("late", "u"));
  // The wallet had started by 9 March, so it is missing here only because it was trashed.
  EXPECT_FALSE(has(9));
}

TEST(Zakat, DueFigures) {
  struct Case { qint64 worth, due; };
  // The result is 10 for every 400 begun, so it is always rounded up: 400 gives 10 and 401 already
  // gives 20. Zero or negative worth owes nothing.
  const Case cases[] = {{0, 0}, {-5, 0}, {1, 10}, {400, 10}, {401, 20}, {10000, 250}, {1'000'000'000, 25'000'000}};
  for (const auto& c : cases) EXPECT_EQ(zakatDueFor(c.worth), c.due) << c.worth;
}

TEST_F(JournalTest, ZakatRecords) {
  // The lookup knows a year for 10 March only, the day the clock stands on. Getting 1445 back
  // shows that saving asks for today's date.
  ZakatRepo repo(*db, [](const QDate& d) -> std::optional<int> {
    return d == QDate(2024, 3, 10) ? std::optional<int>(1445) : std::nullopt;
  });
  const QString id = repo.save("u", "biz", false, 10000);
  auto list = repo.watch("biz")->value();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].zakatPaisa(), 250);
  EXPECT_EQ(list[0].hijriYear(), 1445);
  repo.setPaid(list[0], true);
  const auto paidAt = repo.watch("biz")->value()[0].paidAt();
  ASSERT_TRUE(paidAt);
  clock.advance(60'000);
  // Read anew, the record already has its paid time. Marking it paid again a minute later must
  // keep the first stamp.
  repo.setPaid(repo.watch("biz")->value()[0], true);
  EXPECT_EQ(repo.watch("biz")->value()[0].paidAt(), paidAt);
  repo.setPaid(list[0], true);  // a stale copy without paid_at stamps now
  EXPECT_NE(repo.watch("biz")->value()[0].paidAt(), paidAt);
  repo.setNote(list[0], QString("paid to madrasa"));
  EXPECT_EQ(repo.watch("biz")->value()[0].note(), QString("paid to madrasa"));
  repo.remove(list[0], "u");
  EXPECT_TRUE(repo.watch("biz")->value().isEmpty());
  (void)id;
}

}  // namespace
}  // namespace qirvane
