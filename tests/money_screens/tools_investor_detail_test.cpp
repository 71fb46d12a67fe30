// The investor page: figures and lines, the banner that mends a stored capital the
// ledger does not add up to, a deleted investor, and looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>

#include "core/repos/investor_repo.h"
#include "features/tools/investor_detail_screen.h"

namespace qirvane {
namespace {

class InvestorDetailTest : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  std::unique_ptr<InvestorDetailScreen> open(const QString& id, QSize size = {390, 844}) {
    auto s = std::make_unique<InvestorDetailScreen>(*container, id);
    s->resize(size);
    s->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s->loaded(); }));
    s->renderNow();
    return s;
  }
  QString make(const QString& name, qint64 opening) {
    InvestorDetails d;
    d.name = name;
    d.amountPaisa = opening;
    d.phone = "03001234567";
    return inv().createInvestor("u1", "biz", d);
  }
};

TEST_F(InvestorDetailTest, FiguresLinesAndTheMendingLine) {
  const QString id = make("Sana", 10000);
  inv().addTxn("u1", 3000, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd, QDateTime::currentDateTime());
  auto screen = open(id);
  EXPECT_EQ(screen->lines().size(), 2);
  EXPECT_EQ(screen->totals().profitAddedPaisa, 3000);
  EXPECT_EQ(screen->mismatch(), 0);
  EXPECT_EQ(investorTxnLabel(stringsFor(AppLanguage::en), "profit_add"), "Profit added");
  EXPECT_EQ(investorTxnLabel(stringsFor(AppLanguage::en), "odd"), "odd");
  // the stored capital drifts from the ledger (an older release, a pulled row)
  db->connection().exec(QStringLiteral("UPDATE investors SET amount_paisa = 15000 WHERE id = '%1'").arg(id));
  db->announce({QStringLiteral("investors")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->mismatch() == 5000; }));
  screen->renderNow();
  EXPECT_NE(screen->findChild<QWidget*>("invDriftBanner"), nullptr);
  screen->writeMissingLine();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->lines().size() == 3 && screen->mismatch() == 0; }));
  EXPECT_EQ(inv().getInvestor(id)->amountPaisa(), 15000);
  // deleted elsewhere: the page says so
  inv().deleteInvestor(*inv().getInvestor(id), "u1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->gone(); }));
  screen->renderNow();
  EXPECT_NE(screen->findChild<QWidget*>("invDetailDeleted"), nullptr);
}

TEST_F(InvestorDetailTest, Looks) {
  const QString id = make("Bilal Ahmed", 1'000'000);
  make("Other", 3'000'000);
  inv().addTxn("u1", 120000, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd, QDateTime::currentDateTime(), {},
               QStringLiteral("Eid season"));
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(id, size.width() > 1000 ? QSize(1280, 800) : size);
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "tools_investor_detail" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
