/*
 * Checks the card that sums up what stands between a business and one party. Built without a data
 * source, PartyBalanceCard follows the party's khatas in the database; given a Watch, it shows
 * that summary instead, which lets the tests set balances, payments and late amounts directly.
 * Caption, figures and colours then depend on the sign of the balance, the language, the side that
 * is looking and the right to see money. Since the card gets its data through pending work, each
 * check comes after settle().
 */
#include <QPalette>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/l10n/language_notifier.h"
#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/people/party_balance_card.h"
#include "support/memory_language.h"

namespace qirvane {
namespace {

using test::settle;

class PartyBalanceCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/partybalance.sqlite"), QStringLiteral("partybalance"));
    auto& c = db->connection();
    // Rows go from child to parent: a khata names a party and a business, a party names a
    // business. Clearing them lets the fixed ids be inserted again and makes sure that c1 starts
    // without khatas, which the "Settled" check relies on.
    c.run(QStringLiteral("DELETE FROM khatas"));
    c.run(QStringLiteral("DELETE FROM parties"));
    c.run(QStringLiteral("DELETE FROM businesses"));
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b1', 'u', 'Shop', 'PKR', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('c1', 'b1', 'customer', 'Zahid Khan', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('c2', 'b1', 'customer', 'Nobody', 0, 0)"));
    container = std::make_unique<ProviderContainer>(std::vector<Override>{dbProvider.overrideWithValue(db)});
  }
  // The khata is opened for c1 whatever the id, and the id doubles as its name; c2 therefore stays
  // without khatas.
  void khata(const QString& id, qint64 balance) {
    db->connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, balance_paisa, opened_at, khata_no, "
                                        "created_at, updated_at) VALUES (?, 'b1', 'c1', ?, ?, 0, 1, 0, 0)"),
                         id, id, balance);
  }
  std::shared_ptr<Watch<CustomerHomeSummary>> fixed(CustomerHomeSummary s) {
    // The summary is captured by value because the watch may run the lambda after this function
    // has returned.
    return db->watch<CustomerHomeSummary>([s] { return s; });
  }
  static QStringList captions(const PartyBalanceCard& card) {
    QStringList out;
    // Joins caption and raw paisa, as in "Sale=500000", so one list comparison covers the text,
    // the amount and the order of the figures.
    for (const auto& f : card.figures()) out << f.caption + QLatin1Char('=') + QString::number(f.paisa);
    return out;
  }
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(PartyBalanceCardTest, FollowsThePartysKhatas) {
  PartyBalanceCard empty(*container, QStringLiteral("c2"), QStringLiteral("PKR"), true);
  settle();
  EXPECT_EQ(empty.caption(), QStringLiteral("Settled"));
  EXPECT_EQ(empty.amountText(), QStringLiteral("Rs 0"));
  EXPECT_EQ(empty.countText(), QString());
  EXPECT_TRUE(empty.figures().isEmpty());
  EXPECT_EQ(empty.amountColor(), money().zero);

  // Built before its khatas exist, so the later values can only come from a live update: 200000
  // and 100000 paisa add up to 300000, shown as Rs 3,000.
  PartyBalanceCard card(*container, QStringLiteral("c1"), QStringLiteral("PKR"), true);
  settle();
  EXPECT_EQ(card.caption(), QStringLiteral("Settled"));
  khata(QStringLiteral("k1"), 200000);
  khata(QStringLiteral("k2"), 100000);
  settle();
  EXPECT_EQ(card.shown().balancePaisa, 300000) << "follows new khatas live";
  EXPECT_EQ(card.caption(), QStringLiteral("Remaining"));
  EXPECT_EQ(card.countText(), QStringLiteral("2 accounts"));
  EXPECT_EQ(card.amountText(), QStringLiteral("Rs 3,000"));
  EXPECT_EQ(card.amountColor(), money().positive);
}

// "Sale" and "Late" are the same English words in every language; the caption and
// "Paid" follow the text table.
TEST_F(PartyBalanceCardTest, SaleAndLateStayEnglishInEveryLanguage) {
  struct Case {
    AppLanguage lang;
    QString caption;
    QStringList figures;
  };
  // Sale is not part of the summary but worked out from it: a balance of 300000 still open plus
  // 200000 paid gives 500000.
  for (const Case& c : {Case{AppLanguage::en, "Remaining", {"Sale=500000", "Paid=200000", "Late=0"}},
                        Case{AppLanguage::ur, "Baqaya", {"Sale=500000", "Ada=200000", "Late=0"}},
                        Case{AppLanguage::hi, "Remaining", {"Sale=500000", "Paid=200000", "Late=0"}}}) {
    SCOPED_TRACE(appLanguageName(c.lang).toStdString());
    // Set before the card is built and, being declared first, destroyed after it, so the language
    // holds for the card's whole life.
    test::MemoryLanguage language(c.lang);
    PartyBalanceCard card(*container, QStringLiteral("c1"), QStringLiteral("PKR"), true, fixed({300000, 200000, 0, 0, 1}));
    settle();
    EXPECT_EQ(card.caption(), c.caption);
    EXPECT_EQ(captions(card), c.figures);
  }
}

TEST_F(PartyBalanceCardTest, FiguresAndColoursBySideAndSign) {
  // The first three values are the balance, the amount paid and the late amount, in paisa. A
  // positive balance means that the customer owes the business.
  const CustomerHomeSummary owes{300000, 200000, 0, 0, 1};
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    QWidget page;
    page.resize(dark ? 900 : 360, 640);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, sky().canvas);
    page.setPalette(pal);
    page.setAutoFillBackground(true);
    auto* l = new QVBoxLayout(&page);
    auto* shop = new PartyBalanceCard(*container, QStringLiteral("c1"), QStringLiteral("PKR"), true, fixed(owes), true);
    // Same data as the card above; only the last argument differs. It turns the view to the
    // customer's side, where the same debt changes from the positive to the negative colour.
    auto* own = new PartyBalanceCard(*container, QStringLiteral("c1"), QStringLiteral("PKR"), true, fixed(owes), false);
    // A negative balance means the business owes the customer. The amount is shown without its
    // sign, -50000 as Rs 500, because the caption already gives the direction, and only Paid
    // remains among the figures.
    auto* advance = new PartyBalanceCard(*container, QStringLiteral("c1"), QStringLiteral("PKR"), true,
                                         fixed({-50000, 120000, 0, 0, 2}), true);
    // The summary holds real amounts, 300000 open and 100000 late, so the dash and the empty
    // figures come from the false argument alone and not from missing data.
    auto* late = new PartyBalanceCard(*container, QStringLiteral("c1"), QStringLiteral("PKR"), false,
                                      fixed({300000, 0, 100000, 0, 1}), true);
    for (auto* w : {shop, own, advance, late}) l->addWidget(w);
    l->addStretch();
    page.show();
    settle();
    EXPECT_EQ(shop->caption(), QStringLiteral("Remaining"));
    EXPECT_EQ(shop->amountText(), QStringLiteral("Rs 3,000"));
    EXPECT_EQ(shop->amountColor(), money().positive);
    EXPECT_EQ(captions(*shop), (QStringList{"Sale=500000", "Paid=200000", "Late=0"}));
    EXPECT_EQ(shop->figures().at(2).color, money().zero);
    EXPECT_EQ(own->amountColor(), money().negative) << "the customer sees what they owe in the negative colour";
    EXPECT_EQ(advance->caption(), QStringLiteral("You will give"));
    EXPECT_EQ(advance->amountText(), QStringLiteral("Rs 500"));
    EXPECT_EQ(advance->amountColor(), money().negative);
    EXPECT_EQ(captions(*advance), (QStringList{"Paid=120000"}));
    EXPECT_EQ(late->amountText(), QStringLiteral("—")) << "no money shown without the right to see it";
    EXPECT_TRUE(late->figures().isEmpty());
    test::savePng(&page, dark ? QStringLiteral("party_balance_card_900_dark") : QStringLiteral("party_balance_card_360_light"));
  }
  // Index 2 is Late, after Sale and Paid. As little as 100 paisa late gives it the negative
  // colour, while the zero in the cards above keeps the neutral one.
  PartyBalanceCard overdue(*container, QStringLiteral("c1"), QStringLiteral("PKR"), true, fixed({300000, 0, 100, 0, 1}));
  settle();
  EXPECT_EQ(overdue.figures().at(2).color, money().negative);
}

}  // namespace
}  // namespace qirvane
