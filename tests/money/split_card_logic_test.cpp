// The payment split card's decisions and the chip row's fitting rule, with the worked
// figures of each rule.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

#include <limits>

#include "core/repos/wallet_repo.h"
#include "features/common/money/pay_chip_fit.h"
#include "features/common/money/payment_split_card_logic.h"

namespace qirvane {
namespace {

// Two calls with the same arguments give wallets with equal fields, because the time is fixed. The
// constructor is positional, so a new column in db::Wallet must be added here in its place.
db::Wallet wallet(const QString& id, std::optional<QString> provider = {}, std::optional<QString> last4 = {},
                  const QString& business = "b") {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, business, "bank", "Name " + id,
                    provider, last4, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[]", 0,
                    std::nullopt, 0, false, 0, false);
}

TEST(PayChipFit, Rungs) {
  const QFont font;
  const QList<PayChipNeed> empty{{QString(), 0}, {QString(), 0}};
  // At the first rung an empty chip is 34 wide, so two chips and a gap of 8 need 34 + 8 + 34 = 76.
  // Exactly 76 still fits, and one pixel less moves to the next rung.
  EXPECT_EQ(payChipRung(font, empty, std::nullopt, 1.0, 76), 0);
  EXPECT_EQ(payChipRung(font, empty, std::nullopt, 1.0, 75), 1);
  EXPECT_EQ(payChipRung(font, empty, std::nullopt, 1.0, 70), 1);
  // A width of 0 gives the first rung, as an infinite width does, whereas a small real width of 10
  // fits no rung and ends on the last one, 4.
  EXPECT_EQ(payChipRung(font, empty, std::nullopt, 1.0, 0), 0);
  EXPECT_EQ(payChipRung(font, empty, std::nullopt, 1.0, std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(payChipRung(font, empty, std::nullopt, 1.0, 10), 4);
  EXPECT_EQ(payChipRung(font, {}, std::nullopt, 1.0, 10), 0);
  // A door adds its own width and one more gap.
  const double door = payChipWidth({QString(), 0}, payChipScales()[0], font, 1.0, true);
  EXPECT_EQ(door, 2 * 10 + 16);
  EXPECT_EQ(payChipRung(font, empty, PayChipNeed{QString(), 0}, 1.0, 76 + 8 + door), 0);
  EXPECT_GT(payChipWidth({"Bank account", 0}, payChipScales()[0], font, 1.0),
            payChipWidth({"Bank account", 0}, payChipScales()[4], font, 1.0));
}

// The rungs' font sizes are logical pixels, scaled by the text scale, in bold: a label
// measures as the same text set in that many pixels.
TEST(PayChipFit, TextIsMeasuredInLogicalPixels) {
  // The products are whole numbers, such as 12 * 1.5 = 18, so the int cast below loses nothing and
  // the reference font has exactly the size being checked.
  const struct {
    double px, scale;
  } cases[] = {{14, 1}, {10, 1}, {12, 1.5}};
  for (const auto& c : cases) {
    QFont bold;
    bold.setPixelSize(int(c.px * c.scale));
    bold.setBold(true);
    EXPECT_NEAR(payTextWidth("Bank account", QFont(), c.scale, c.px),
                QFontMetricsF(bold).horizontalAdvance("Bank account"), 0.5)
        << c.px << " x " << c.scale;
  }
}

TEST(PayChipFit, LabelsAndCashRow) {
  const Strings& s = stringsFor(AppLanguage::en);
  // The provider is trimmed and becomes the title, with the last four digits as the second part.
  // Without a provider the wallet's own name is the title and there is no second part.
  const auto [title, sub] = paymentChipLabelParts(s, wallet("x", QString("  Meezan  "), QString("1234")));
  EXPECT_EQ(title, "Meezan");
  EXPECT_EQ(sub, QString::fromUtf8("\u2022\u2022 1234"));
  EXPECT_EQ(paymentChipLabelParts(s, wallet("y")).first, "Name y");
  EXPECT_FALSE(paymentChipLabelParts(s, wallet("y")).second);
  // A choice without a wallet stands for the drawer. The hand row appears when the chosen wallet
  // has the business's cash wallet id, and another wallet leaves the drawer row in place. With the
  // flag false there is no cash row, even if hand cash is chosen.
  const PaymentAccountChoice cash;
  const PaymentAccountChoice hand{wallet(cashWalletIdFor("b"))};
  EXPECT_EQ(payCashRowFor("b", false, hand), PayCashRow::none);
  EXPECT_EQ(payCashRowFor("b", true, cash), PayCashRow::drawer);
  EXPECT_EQ(payCashRowFor("b", true, hand), PayCashRow::hand);
  EXPECT_EQ(payCashRowFor("b", true, PaymentAccountChoice{wallet("x")}), PayCashRow::drawer);
}

TEST(SplitCardLogic, StatusPrimaryAndRows) {
  const auto bank = wallet("bank");
  const auto other = wallet("other");
  PaymentSplit rows{{PaymentLeg{std::nullopt, 0}}};
  rows = splitWithAmount(rows, 0, 0);
  auto opened = splitWithAdded(rows, bank, QString("cash-id"), 500, false);
  EXPECT_EQ(opened.legs.size(), 2);
  // Neither row holds an amount yet, so all 500 is left.
  EXPECT_EQ(splitStatusFor(opened, 500, false), (SplitStatus{SplitStatus::Kind::left, 500}));
  PaymentSplit three{{PaymentLeg{bank, 300}}};
  three.legs.append(PaymentLeg{std::nullopt, 0});
  three = splitWithAmount(three, 1, 0);
  // The new row takes what the others leave: 500 - 300 = 200. With the first row at 600 the
  // remainder would be -100, and the new row gets 0 instead.
  EXPECT_EQ(splitWithAdded(three, other, std::nullopt, 500, true).legs.last().amountPaisa, 200);
  EXPECT_EQ(splitWithAdded(splitWithAmount(three, 0, 600), other, std::nullopt, 500, true).legs.last().amountPaisa, 0);
  PaymentSplit over{{PaymentLeg{bank, 300}, PaymentLeg{other, 400}}};
  // The rows add up to 700, which is 200 over the total of 500. Passing true as the last argument
  // gives the empty status for the same rows.
  EXPECT_EQ(splitStatusFor(over, 500, false), (SplitStatus{SplitStatus::Kind::over, 200}));
  EXPECT_EQ(splitStatusFor(over, 500, true), SplitStatus{});
  EXPECT_EQ(currencySymbolOf("PKR"), "Rs");
  EXPECT_EQ(currencySymbolOf("INR"), QString::fromUtf8("\u20B9"));
  EXPECT_EQ(currencySymbolOf("USD"), "USD");
  // Ties go to the cash chip.
  EXPECT_FALSE(primaryRowOf(PaymentSplit{{PaymentLeg{bank, 250}, PaymentLeg{std::nullopt, 250}}}).account);
  // The remaining row drops its 400, so a split cut down to one row does not keep a stale part of
  // the total.
  const auto removed = splitWithout(over, 0);
  EXPECT_EQ(removed.legs.size(), 1);
  EXPECT_EQ(removed.legs.first().amountPaisa, 0);
  // Re-picking a row to the wallet the cash chip stands for makes it the cash chip.
  const auto drawer = wallet(drawerWalletIdFor("b"));
  const auto repicked = splitWithRepicked(over, 0, drawer, drawerWalletIdFor("b"));
  EXPECT_FALSE(repicked.legs[0].account);
  EXPECT_EQ(repicked.legs[0].amountPaisa, 300);
}

TEST(SplitCardLogic, FollowingTheTotal) {
  const auto a = wallet("a");
  const auto b = wallet("b2");
  // One follower and one total live through all the steps, so each step starts from what the last
  // one left and their order matters.
  SplitTotalFollower follower;
  qint64 total = 500;
  // The raise writes to the same total that is passed in at the next step, as a real amount field
  // would. Without that, the follower would see the old total again.
  auto raise = [&total](qint64 t) { total = t; };
  auto rows = [&](qint64 x, qint64 y) { return PaymentSplit{{PaymentLeg{a, x}, PaymentLeg{b, y}}}; };
  struct Step {
    qint64 second;
    std::optional<qint64> userTotal;  // the user typed a new total before this step
    qint64 total;
    std::optional<qint64> raisedTo;
    qint64 ownTotal;
  };
  // The first row is always 300. With 400 beside it the total goes from 500 to 700, and with 100
  // it returns to the user's 500. After the user types 800, rows of 600 leave it alone and the
  // follower still holds 700 and 500. Rows of 900 then raise it again, and 800 becomes the total
  // to return to.
  const Step steps[] = {
      {400, {}, 700, 700, 500}, {100, {}, 500, std::nullopt, 500}, {250, {}, 550, 550, 500},
      {400, {}, 700, 700, 500}, {300, 800, 800, 700, 500},           {600, {}, 900, 900, 800},
  };
  int n = 0;
  for (const auto& s : steps) {
    if (s.userTotal) total = *s.userTotal;
    follower.follow(rows(300, s.second), total, raise);
    EXPECT_EQ(total, s.total) << "step " << n;
    EXPECT_EQ(follower.raisedTo(), s.raisedTo) << "step " << n;
    EXPECT_EQ(follower.ownTotal(), s.ownTotal) << "step " << n;
    ++n;
  }
  // Without a raise callback nothing moves.
  SplitTotalFollower quiet;
  qint64 fixed = 500;
  quiet.follow(rows(300, 400), fixed, {});
  EXPECT_EQ(fixed, 500);
}

}  // namespace
}  // namespace qirvane
