// The investors list: capital, shares of all capital and what is owed, the search,
// the totals, the staff page, and how it looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "core/account/app_mode.h"
#include "core/repos/investor_repo.h"
#include "features/common/money/balance_hero_card.h"
#include "features/tools/investor_statement.h"
#include "features/tools/investors_screen.h"
#include "features/tools/investor_profit_screen.h"
#include "core/format/money_format.h"
#include "core/text/auto_text.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Runs the investors list, the profit calculator and the statement reader against a database
// filled through the repository. make() writes an investor with opening capital, open() shows the
// list and returns once it has loaded, and shares() flattens the shown rows into "name=percent"
// strings, so order and share are compared in one go. Several tests then change data while a
// screen is open and wait for it to follow without being reopened.
class InvestorsScreenTest : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  QString make(const QString& name, qint64 opening, InvestorKind kind = InvestorKind::sleeping,
               const QString& phone = {}) {
    InvestorDetails d;
    d.name = name;
    d.amountPaisa = opening;
    d.kind = kind;
    if (!phone.isEmpty()) d.phone = phone;
    return inv().createInvestor("u1", "biz", d);
  }
  std::unique_ptr<InvestorsScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<InvestorsScreen>(*container);
    s->resize(size);
    s->show();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return the screen.
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    s->renderNow();
    return s;
  }
  static QStringList shares(const InvestorsScreen& s) {
    QStringList out;
    for (const auto& r : s.shownRows()) out << r.name + "=" + percentText(r.shareBp);
    return out;
  }
};

TEST_F(InvestorsScreenTest, SharesSearchOwedAndTotals) {
  const QString a = make("Asad", 30000);
  make("bilal", 10000, InvestorKind::sleeping, "0300 1234567");
  const QString c = make("Chand", 0, InvestorKind::working);
  // He is paid 50000 with no profit added before, so what is owed becomes -50000 and his row shows
  // it with a minus. Capital is untouched by it: 30000 and 10000 of 40000 are still 75 and 25
  // percent.
  inv().addTxn("u1", 50000, "biz", *inv().getInvestor(a), InvestorTxnKind::profitPay, QDateTime::currentDateTime());
  auto screen = open();
  EXPECT_EQ(shares(*screen), (QStringList{"Asad=75", "bilal=25", "Chand=0"}));
  const auto rows = screen->shownRows();
  const Strings& s = stringsFor(AppLanguage::en);
  EXPECT_EQ(InvestorRowDelegate::subLine(s, rows.at(0), "PKR"), "Profit to pay: \u2212Rs 500");
  // With nothing owed either way, the second line falls back to the kind of partner.
  EXPECT_EQ(InvestorRowDelegate::subLine(s, rows.at(1), "PKR"), "Sleeping partner");
  EXPECT_EQ(InvestorRowDelegate::subLine(s, rows.at(2), "PKR"), "Shopkeeper");
  EXPECT_EQ(screen->totalsCard()->options().amountPaisa, 40000);
  // searching narrows the list but not the shares
  screen->searchField()->setText("BIL");
  EXPECT_EQ(shares(*screen), (QStringList{"bilal=25"}));
  // The phone is matched by its digits: "300 12 34" becomes 3001234, which is found inside
  // 03001234567 although the spaces fall in other places.
  screen->searchField()->setText("300 12 34");
  EXPECT_EQ(shares(*screen), (QStringList{"bilal=25"}));
  screen->searchField()->setText("zzz");
  screen->renderNow();
  EXPECT_TRUE(screen->shownRows().isEmpty());
  EXPECT_EQ(screen->message()->text(), "No results");
  screen->searchField()->clear();
  // a line written elsewhere shows at once
  inv().addTxn("u1", 20000, "biz", *inv().getInvestor(c), InvestorTxnKind::investIn, QDateTime::currentDateTime());
  // Chand's 20000 makes the total 60000, and 20000 of 60000 is 33.33 percent. The open list picks
  // this up by itself, hence the wait.
  ASSERT_TRUE(test::waitFor([&] { return shares(*screen).contains("Chand=33.33"); }));
}

// The list and the profit calculator left open show their amounts in the shop's
// currency changed meanwhile, with nothing else moving them.
TEST_F(InvestorsScreenTest, OpenToolsFollowTheShopsCurrency) {
  db->connection().run(QStringLiteral("INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)"));
  db->announce({QStringLiteral("businesses")});
  const QString a = make("Asad", 30000);
  auto list = open();
  InvestorProfitScreen calc(*container);
  calc.resize(390, 844);
  calc.show();
  ASSERT_TRUE(test::waitFor([&] { return calc.loaded(); }));
  calc.toggle(a);
  calc.profitField()->setText(QStringLiteral("1000"));
  ASSERT_EQ(calc.calculate(), QString());
  calc.renderNow();
  // Looks the label up afresh at each call, since a redraw may replace it, and takes only a
  // visible one.
  const auto share = [&] {
    settle();
    for (auto* t : calc.findChildren<AutoText*>(QStringLiteral("profitShare_") + a))
      if (t->isVisibleTo(&calc)) return t->text();
    return QString();
  };
  // He is the only one chosen, so the whole Rs 1000 is his: 100000 paisa.
  ASSERT_EQ(share(), formatPaisa(100000, u"PKR"));
  ASSERT_EQ(list->totalsCard()->options().currency, "PKR");
  db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'AED', updated_at = 1 WHERE id = 'biz'"));
  // The update goes straight to the connection, so the changed table is announced by hand for the
  // open screens to hear of it.
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return list->totalsCard()->options().currency == "AED"; }));
  // Only the currency changes. The amount stays at 100000 and is not converted.
  EXPECT_TRUE(test::waitFor([&] { return share() == formatPaisa(100000, u"AED"); })) << share().toStdString();
}

TEST_F(InvestorsScreenTest, EmptyAndStaff) {
  auto screen = open();
  EXPECT_TRUE(screen->message()->text().contains("No investors yet"));
  // A large grey handshake above the text.
  EXPECT_TRUE(screen->emptyIcon()->isVisibleTo(screen.get()));
  EXPECT_FALSE(screen->emptyIcon()->pixmap().isNull());
  EXPECT_LT(screen->emptyIcon()->geometry().bottom(), screen->message()->geometry().top());
  // The mode changes while the list is on screen, so the lock has to take hold on an open page and
  // not just at the next opening.
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  screen->renderNow();
  EXPECT_TRUE(screen->locked());
}

TEST_F(InvestorsScreenTest, Looks) {
  make("Asad Mehmood", 3'000'000, InvestorKind::sleeping);
  const QString b = make("Bilal", 1'000'000, InvestorKind::working);
  const QString c = make("Chaudhry Nadeem Traders", 250'000);
  InvestorDetails d;
  d.name = "Chaudhry Nadeem";
  d.shopName = "Nadeem Cloth House";
  inv().updateInvestor(*inv().getInvestor(c), d);
  inv().addTxn("u1", 120000, "biz", *inv().getInvestor(b), InvestorTxnKind::profitAdd, QDateTime::currentDateTime());
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size.width() > 1000 ? QSize(1280, 800) : size);
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "tools_investors" + suffix)).size(), 0);
  });
}


TEST_F(InvestorsScreenTest, TheAllInvestorsStatementReadsItsRowsOffTheUiThread) {
  const QString a = make("Zain", 200000, InvestorKind::working);
  const QString b = make("Asad", 500000, InvestorKind::working);
  make("Omar", 100000);
  inv().addTxn("u1", 7000, "biz", *inv().getInvestor(b), InvestorTxnKind::profitAdd, QDateTime::currentDateTime());
  // Handed over with Zain first and answered with Asad first, so the order comes from the reader
  // and not from this list. Omar is a sleeping partner and is not handed over.
  QList<db::Investor> shown;
  for (const QString& id : {a, b}) shown << *inv().getInvestor(id);
  InvestorListFilter working;
  working.workingOnly = true;
  // Empty until the read answers, which keeps "not yet" apart from an answer with no rows.
  std::optional<QList<InvestorSheetRow>> rows;
  readInvestorSheetRows(container.get(), "biz", shown, working).then([&](QList<InvestorSheetRow> r) { rows = r; });
  // The read runs on its own connection; a fast worker may answer before the first turn.
  ASSERT_TRUE(test::waitFor([&] { return rows.has_value(); }));
  ASSERT_EQ(rows->size(), 2);
  EXPECT_EQ((*rows)[0].investor.name(), "Asad");  // by name
  // His opening capital is one line and the profit added above is the other.
  EXPECT_EQ((*rows)[0].lines.size(), 2);
  EXPECT_EQ((*rows)[0].totals.profitAddedPaisa, 7000);
  EXPECT_EQ((*rows)[1].investor.name(), "Zain");
}

}  // namespace
}  // namespace qirvane
