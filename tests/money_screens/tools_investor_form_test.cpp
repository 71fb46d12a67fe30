// The investor form: the work share as stored, the WhatsApp number following the
// phone, an edit that keeps the capital the ledger wrote meanwhile, delete, and looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>

#include "core/repos/investor_repo.h"
#include "core/text/auto_field.h"
#include "features/tools/investor_form_screen.h"

namespace qirvane {
namespace {

TEST(InvestorFormLogic, WorkShareValues) {
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::percent, "12.5"), 1250);
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::percent, "150"), 10000);
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::percent, ""), 0);
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::amount, "1,250.5"), 125050);
  EXPECT_EQ(investorWorkShareValue(false, WorkShareKind::amount, "1,250"), 0);
  EXPECT_EQ(workSharePercentText(2500), "25");
  EXPECT_EQ(workSharePercentText(1250), "12.50");
}

class InvestorFormTest : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  std::unique_ptr<InvestorFormScreen> open(std::optional<QString> id, QSize size = {390, 844}) {
    auto s = std::make_unique<InvestorFormScreen>(*container, std::move(id));
    s->resize(size);
    s->show();
    s->renderNow();
    return s;
  }
};

TEST_F(InvestorFormTest, NewWorkingPartnerWithAPercentShare) {
  auto form = open(std::nullopt);
  EXPECT_FALSE(form->dirty());
  EXPECT_FALSE(form->save());  // the name is required
  form->nameField()->setText("Sana");
  QTest::keyClicks(form->phoneField(), "0300");
  EXPECT_EQ(form->whatsappField()->text(), "0300");
  QTest::keyClicks(form->startField(), "250000");
  EXPECT_EQ(form->startField()->text(), "250,000");
  EXPECT_TRUE(form->dirty());
  form->setWorking(true);
  form->renderNow();
  form->workShareField()->setText("1,000");
  form->setWorkShareKind(WorkShareKind::percent);
  EXPECT_TRUE(form->workShareField()->text().isEmpty());  // a new kind empties the value
  form->renderNow();
  QTest::keyClicks(form->workShareField(), "12.5");
  ASSERT_TRUE(form->save());
  const auto rows = inv().watchInvestors("biz")->value();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().workShareKind(), "percent");
  EXPECT_EQ(rows.first().workShareValue(), 1250);
  EXPECT_EQ(rows.first().amountPaisa(), 25'000'000);
  EXPECT_EQ(rows.first().whatsapp().value_or(""), "0300");
}

TEST_F(InvestorFormTest, AnEditKeepsALineWrittenWhileTheFormWasOpen) {
  InvestorDetails d;
  d.name = "Sana";
  d.amountPaisa = 10000;
  d.kind = InvestorKind::working;
  d.workShareKind = WorkShareKind::amount;
  d.workShareValue = 50000;
  const QString id = inv().createInvestor("u1", "biz", d);
  auto form = open(id);
  EXPECT_EQ(form->workShareField()->text(), "500");
  inv().addTxn("u1", 5000, "biz", *inv().getInvestor(id), InvestorTxnKind::investIn, QDateTime::currentDateTime());
  form->nameField()->setText("Sana Bibi");
  form->setWorking(false);  // a sleeping partner stores no work share
  ASSERT_TRUE(form->save());
  const auto row = *inv().getInvestor(id);
  EXPECT_EQ(row.amountPaisa(), 15000);
  EXPECT_EQ(row.name(), "Sana Bibi");
  EXPECT_EQ(row.workShareKind(), "none");
  EXPECT_EQ(row.workShareValue(), 0);
  auto gone = open(QStringLiteral("missing"));
  EXPECT_TRUE(gone->notFound());
}

TEST_F(InvestorFormTest, Looks) {
  InvestorDetails d;
  d.name = "Bilal Ahmed";
  d.amountPaisa = 1'000'000;
  d.kind = InvestorKind::working;
  d.workShareKind = WorkShareKind::percent;
  d.workShareValue = 2500;
  d.phone = "03001234567";
  d.fields = {{"CNIC", "text", "35202-1234567-1"}};
  const QString id = inv().createInvestor("u1", "biz", d);
  eachLook([&](const QString& suffix, QSize size) {
    auto form = open(id, size.width() > 1000 ? QSize(1280, 800) : size);
    settle();
    EXPECT_GT(QFileInfo(test::savePng(form.get(), "tools_investor_form" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
