// One investor line on its own page: the facts, the accounts its money went through,
// the calculation it came from, a refused and a plain delete, a line deleted elsewhere,
// and looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "core/repos/investor_repo.h"
#include "core/theme/qirvane_theme.h"
#include "features/tools/investor_kind_words.h"
#include "features/tools/investor_txn_detail_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Opens single investor lines on their own page against the wallet fixture's database and reads
// back what the page shows. SetUp creates the one investor the tests share, add() writes his lines
// through the repo, and open() returns a page only after waiting for its data. Deletes and raw
// changes made behind an open page reach it later, so tests wait or render again before they read
// it.
class InvestorLineTest : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  // Reads him anew on each call, since a line written earlier can have changed his stored capital.
  // It needs the id that SetUp stores.
  db::Investor who() { return *inv().getInvestor(id_); }
  void SetUp() override {
    // The base goes first: inv() reads the container, which this class does not create itself.
    WalletFixture::SetUp();
    InvestorDetails d;
    d.name = "Bilal Ahmed";
    id_ = inv().createInvestor("u1", "biz", d);
  }
  // Returns the new line's id. Every line gets the same moment, noon on 10 March 2025, so dates do
  // not tell them apart.
  QString add(qint64 paisa, InvestorTxnKind kind, const QList<WalletLeg>& legs = {},
              std::optional<QString> note = std::nullopt, std::optional<QString> share = std::nullopt) {
    return inv().addTxn("u1", paisa, "biz", who(), kind, QDateTime(QDate(2025, 3, 10), QTime(12, 0)), legs, note, share);
  }
  std::unique_ptr<InvestorTxnDetailScreen> open(const QString& lineId, QSize size = {390, 844}) {
    auto s = std::make_unique<InvestorTxnDetailScreen>(*container, who(), lineId);
    s->resize(size);
    s->show();
    // An EXPECT, because gtest's ASSERT macros return nothing and cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    s->renderNow();
    return s;
  }
  // Account rows are those below "Added on", so this leans on the page's row order. Without that
  // row the result is empty.
  static QStringList accountRows(const InvestorTxnDetailScreen& s) {
    QStringList out;
    bool past = false;
    for (const QString& r : s.rowTexts()) {
      if (r.startsWith(QStringLiteral("Added on"))) {
        past = true;
        continue;
      }
      if (past) out << r;
    }
    return out;
  }
  QString id_;
};

TEST_F(InvestorLineTest, TheAccountsItsMoneyWentThrough) {
  const QString cash = bank("w-cash", "Galla", 10'000'000, "cash");
  const QString hbl = bank("w-hbl", "HBL", 10'000'000);
  // The 40000 of profit below covers both payouts, 30000 and 5000.
  add(500000, InvestorTxnKind::investIn, {{cash, 500000}});
  const QString profit = add(40000, InvestorTxnKind::profitAdd);
  const QString two = add(30000, InvestorTxnKind::profitPay, {{cash, 10000}, {hbl, 20000}});
  const QString one = add(5000, InvestorTxnKind::profitPay, {{hbl, 5000}});
  struct Case {
    QString line;
    int rows;
    // Only a prefix of the first row. With two accounts a row leads with its share, 10000 paisa as
    // "Rs 100"; with one it leads with "Account: ".
    QString first;
  };
  const Case cases[] = {
      {profit, 1, "Account: This does not touch Cash & Bank"},
      {two, 2, "Rs 100"},
      {one, 1, "Account: "},
  };
  for (const Case& c : cases) {
    auto screen = open(c.line);
    const QStringList rows = accountRows(*screen);
    // Stops here on a wrong count, as first() on an empty list is not allowed.
    ASSERT_EQ(rows.size(), c.rows) << rows.join(" | ").toStdString();
    EXPECT_TRUE(rows.first().startsWith(c.first)) << rows.first().toStdString();
  }
  // a wallet gone for good: the row says "—" and leads nowhere
  db->connection().exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
  // With foreign keys off, the wallet can go while the payout's wallet transaction still points at
  // it.
  db->connection().exec(QStringLiteral("DELETE FROM wallets WHERE id = '%1'").arg(hbl));
  // Raw SQL bypasses the repos, so the changed tables are announced by hand.
  db->announce({QStringLiteral("wallets"), QStringLiteral("investor_txns")});
  auto screen = open(one);
  EXPECT_EQ(accountRows(*screen), QStringList{"Account: \u2014"});
  // The row widget is named after the wallet transaction, not the line. This payout used one
  // account, so the query finds one id.
  auto* row = screen->findChild<QWidget*>(QStringLiteral("invLineLeg_") +
                                          text(QStringLiteral("SELECT id FROM wallet_transactions WHERE source_id = '%1'").arg(one)));
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(InvestorLineTest, FactsAndTheCalculationItCameFrom) {
  add(500000, InvestorTxnKind::opening);
  // The spaces around the note must not reach the page, and the share id matches no stored
  // calculation.
  const QString posted = add(40000, InvestorTxnKind::profitAdd, {}, QStringLiteral("  Eid season "), QStringLiteral("no-such-share"));
  auto screen = open(posted);
  const QStringList rows = screen->rowTexts();
  // Guards the fixed indexes read below.
  ASSERT_GE(rows.size(), 6);
  EXPECT_EQ(rows[0], "Investor: Bilal Ahmed");
  EXPECT_EQ(rows[1], "Date: 10/03/2025");
  EXPECT_EQ(rows[3], "Note: Eid season");
  EXPECT_EQ(rows[4], "From a calculation: View");
  EXPECT_NE(screen->findChild<QWidget*>("invFromCalc"), nullptr);
  // its share is gone: "View" leads nowhere
  EXPECT_FALSE(screen->openSplit());
  // profit kept as investment moves nothing: muted, like the list
  const QString kept = add(1000, InvestorTxnKind::profitToInvest);
  auto keptScreen = open(kept);
  EXPECT_EQ(keptScreen->findChild<QLabel*>("invLineAmount")->palette().color(QPalette::WindowText),
            investorKindColor("profit_to_invest", 1000));
}

// The lines are 500000 in and 300000 out. Without the first his money would stand at -300000, so
// it can go only after the second has gone.
TEST_F(InvestorLineTest, DeleteIsRefusedWhileALaterLineRestsOnIt) {
  const QString cash = bank("w-cash", "Galla", 10'000'000, "cash");
  const QString opening = add(500000, InvestorTxnKind::opening);
  const QString out = add(300000, InvestorTxnKind::investOut, {{cash, 300000}});
  auto screen = open(opening);
  // removeNow() returns the reason for a refusal, and an empty text once the line is deleted.
  EXPECT_EQ(screen->removeNow(),
            "Delete the later lines first \u2014 without this line, his money in the shop goes below zero.");
  EXPECT_TRUE(screen->line().has_value());
  // the later line goes; the page of that line, open meanwhile, says "Deleted"
  auto outScreen = open(out);
  EXPECT_TRUE(screen->findChild<QLabel*>("invLineMessage")->text().isEmpty());
  // Deleted through the repo, not the page, so the open page has to notice by itself.
  inv().deleteTxn(*outScreen->line(), who(), "u1");
  ASSERT_TRUE(test::waitFor([&] { return !outScreen->line().has_value(); }));
  outScreen->renderNow();
  EXPECT_EQ(outScreen->findChild<QLabel*>("invLineMessage")->text(), "Deleted");
  // The payout's wallet entry goes with its line; entries marked deleted do not count.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = '%1' AND deleted_at IS NULL").arg(out)), 0);
  EXPECT_TRUE(screen->removeNow().isEmpty());
  ASSERT_TRUE(test::waitFor([&] { return !screen->line().has_value(); }));
}

TEST_F(InvestorLineTest, Looks) {
  const QString cash = bank("w-cash", "Galla", 10'000'000, "cash");
  const QString hbl = bank("w-hbl", "HBL", 10'000'000);
  add(1'000'000, InvestorTxnKind::opening);
  const QString line = add(120000, InvestorTxnKind::profitPay, {{cash, 20000}, {hbl, 100000}}, QStringLiteral("Eid season"));
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(line, size.width() > 1000 ? QSize(1280, 800) : size);
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "tools_investor_entry" + suffix)).size(), 0);
    // Delete is outlined in the money-out red, not in the neutral line colour.
    auto* del = screen->findChild<QPushButton*>("invLineDeleteButton");
    ASSERT_NE(del, nullptr);
    const QImage face = del->grab().toImage();
    const QColor red = money().negative;
    // The largest distance three colour channels can give, so any sampled pixel can lower it.
    int nearest = 3 * 255;
    // Samples the middle of the top three pixel rows, where the outline runs, and keeps the
    // closest match, so the outline need not sit on an exact row.
    for (int y = 0; y < 3; ++y) {
      const QColor c = face.pixelColor(face.width() / 2, y);
      nearest = std::min(nearest, std::abs(c.red() - red.red()) + std::abs(c.green() - red.green()) +
                                      std::abs(c.blue() - red.blue()));
    }
    // Out of 765, a limit of 60 leaves room for edge blending, about 20 a channel.
    EXPECT_LT(nearest, 60) << suffix.toStdString();
  });
}

}  // namespace
}  // namespace qirvane
