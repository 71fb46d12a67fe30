// The investor filters: the date window by calendar days, kind groups, amount sizes,
// the orders, the counts the filter buttons show, the period figures, and the list
// filter's partner kind, status and orders.
#include <gtest/gtest.h>

#include "core/tools/investor_filters.h"

namespace qirvane {
namespace {

// Runs the investor filters on rows built in memory, with no database or screen. Transaction lines
// made by ln() and at() go through kindsAfter(), which flattens each kept line to its kind and
// paisa, so one list comparison checks both what was kept and in which order. The list filter gets
// the same treatment with partner rows and their names. Filter cases start from a default filter,
// and copyWith returns a changed copy, so no case leaks into the next.
QDateTime at(int month, int day, int h = 0, int m = 0) { return QDateTime(QDate(2025, month, day), QTime(h, m)); }

// The date falls back to 1 March 2025 for tests where it plays no part.
InvestorFilterLine ln(const char* kind, qint64 paisa, QDateTime date = at(3, 1)) {
  return InvestorFilterLine{QString::fromLatin1(kind), paisa, date, std::nullopt};
}

// Kind and amount are joined without a separator, so an adjust of -9000 reads "adjust-9000". The
// lambda hands each line back as it is, because the rows already have the type the filter reads.
QList<QString> kindsAfter(const QList<InvestorFilterLine>& lines, const InvestorTxnFilter& f) {
  QList<QString> out;
  for (const auto& l : applyInvestorTxnFilter<InvestorFilterLine>(lines, f, [](const InvestorFilterLine& x) { return x; }))
    out << l.kind + QString::number(l.amountPaisa);
  return out;
}

TEST(InvestorFilters, TheDateWindowCountsWholeLocalDays) {
  // Hours that counted would flip two cases: 00:00 on the 10th is before 15:30 and 23:59 on the
  // 12th is after 08:00, yet both days are inside.
  const auto from = at(3, 10, 15, 30), to = at(3, 12, 8, 0);  // only the days count
  const struct {
    QDateTime date;
    // With no lower bound, 9 March and 1 January pass too, so only 13 March fails onlyTo.
    bool both, onlyTo;
  } cases[] = {{at(3, 9, 23, 59), false, true},
               {at(3, 10, 0, 0), true, true},
               {at(3, 12, 23, 59), true, true},
               {at(3, 13, 0, 0), false, false},
               {at(1, 1), false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.toString().toStdString());
    EXPECT_EQ(investorInWindow(c.date, from, to), c.both);
    EXPECT_EQ(investorInWindow(c.date, std::nullopt, to), c.onlyTo);
    EXPECT_TRUE(investorInWindow(c.date, std::nullopt, std::nullopt));
  }
}

TEST(InvestorFilters, GroupsAmountsAndOrders) {
  // One line a day in rising order, so the default newest-first order is the input reversed, and a
  // filter that forgot to sort would fail. The minus signs on adjust and profit_add show whether a
  // size ignores the sign.
  const QList<InvestorFilterLine> lines = {ln("opening", 100000, at(3, 1)), ln("invest_in", 7000, at(3, 2)),
                                           ln("invest_out", 5000, at(3, 3)), ln("profit_pay", 2000, at(3, 4)),
                                           ln("profit_to_invest", 3000, at(3, 5)), ln("adjust", -9000, at(3, 6)),
                                           ln("profit_add", -5000, at(3, 7)), ln("bonus", 1, at(3, 8))};
  const InvestorTxnFilter none;
  const struct {
    const char* what;
    InvestorTxnFilter filter;
    // Compared in order. Sizes drop the sign: a minimum and maximum of 5000 keep both -5000 and
    // 5000, and "biggest" puts -9000 ahead of 7000.
    QList<QString> kept;
  } cases[] = {
      {"money out", none.copyWith({.group = InvestorKindGroup::moneyOut}), {"profit_pay2000", "invest_out5000"}},
      {"money in", none.copyWith({.group = InvestorKindGroup::moneyIn}), {"invest_in7000"}},
      {"investment", none.copyWith({.group = InvestorKindGroup::investment, .sort = "oldest"}),
       {"opening100000", "invest_in7000", "invest_out5000", "adjust-9000"}},
      {"profit", none.copyWith({.group = InvestorKindGroup::profit, .sort = "oldest"}),
       {"profit_pay2000", "profit_to_invest3000", "profit_add-5000"}},
      {"one size, both signs", none.copyWith({.minPaisa = 5000, .maxPaisa = 5000}), {"profit_add-5000", "invest_out5000"}},
      {"biggest", none.copyWith({.minPaisa = 6000, .sort = "biggest"}), {"opening100000", "adjust-9000", "invest_in7000"}},
      {"all keeps an unknown kind", none.copyWith({.from = at(3, 8)}), {"bonus1"}},
      {"cleared", none.copyWith({.from = at(3, 8), .minPaisa = 1}).copyWith({.clearDates = true, .clearAmounts = true}),
       {"bonus1", "profit_add-5000", "adjust-9000", "profit_to_invest3000", "profit_pay2000", "invest_out5000",
        "invest_in7000", "opening100000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kindsAfter(lines, c.filter), c.kept);
  }
  EXPECT_TRUE(kindsAfter({}, none).isEmpty());
  EXPECT_EQ(lines.first().kind, "opening");  // the input stays as it was
}

TEST(InvestorFilters, ActiveNarrowedAndCounts) {
  const InvestorTxnFilter none;
  const struct {
    const char* what;
    InvestorTxnFilter f;
    // Dates and order make a filter active but do not narrow it; a group or an amount limit does
    // both.
    bool active, narrowed;
    // Counts kinds of choice, not fields: two dates are one, and so are a minimum and a maximum.
    // "everything" sets five fields and gives 4.
    int count;
  } cases[] = {{"default", none, false, false, 0},
               {"only oldest", none.copyWith({.sort = "oldest"}), true, false, 1},
               {"both dates", none.copyWith({.from = at(3, 1), .to = at(3, 2)}), true, false, 1},
               {"a group", none.copyWith({.group = InvestorKindGroup::profit}), true, true, 1},
               {"only a maximum", none.copyWith({.maxPaisa = 10}), true, true, 1},
               {"everything",
                none.copyWith({.to = at(3, 2), .group = InvestorKindGroup::moneyIn, .minPaisa = 1, .maxPaisa = 5,
                               .sort = "biggest"}),
                true, true, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.f.active(), c.active);
    EXPECT_EQ(c.f.narrowed(), c.narrowed);
    EXPECT_EQ(c.f.activeCount(), c.count);
  }
  // A field left out of copyWith keeps its value, here "oldest". That is why emptying dates or
  // amounts takes the separate clear flags.
  EXPECT_EQ(none.copyWith({.sort = "oldest"}).copyWith({}), none.copyWith({.sort = "oldest"}));
}

// Opening money joins the first figure, while profit_to_invest and adjust add to no sum and still
// raise the line count to 3.
TEST(InvestorFilters, PeriodFiguresCountEveryLineButAddOnlyTheirKinds) {
  EXPECT_EQ(investorPeriodOf({ln("opening", 100000), ln("profit_to_invest", 5000), ln("adjust", -2000)}),
            (InvestorPeriod{100000, 0, 0, 3}));
  // Money in is 700, money out is 300 + 200 = 500, and profit is 900 - 100 = 800, so a negative
  // profit_add lowers it. The unknown kind "odd" only counts as the sixth line.
  EXPECT_EQ(investorPeriodOf({ln("invest_in", 700), ln("invest_out", 300), ln("profit_pay", 200), ln("profit_add", 900),
                              ln("profit_add", -100), ln("odd", 5)}),
            (InvestorPeriod{700, 500, 800, 6}));
  EXPECT_EQ(investorPeriodOf({}), InvestorPeriod{});
}

TEST(InvestorFilters, TheListFilterKeepsByPartnerAndStatusAndOrders) {
  // The input follows neither name nor date. "Banana" has a capital letter because a plain
  // character comparison would put it before "apple". Only "apple" has neither capital nor due, so
  // it alone is settled.
  const QList<InvestorFilterRow> rows = {{"cherry", true, 0, -3000, at(1, 3)},
                                         {"Banana", false, 50000, 0, at(1, 1)},
                                         {"apple", false, 0, 0, at(1, 2)},
                                         {"dates", true, 90000, 4000, at(1, 4)}};
  const auto names = [&](const InvestorListFilter& f) {
    QList<QString> out;
    for (const auto& r : applyInvestorListFilter<InvestorFilterRow>(rows, f, [](const InvestorFilterRow& x) { return x; }))
      out << r.name;
    return out;
  };
  const InvestorListFilter none;
  const struct {
    const char* what;
    InvestorListFilter f;
    QList<QString> names;
    // The partner kind, the status, a changed order and the dates each add one. Dates count
    // although they remove nobody. An empty optional handed to workingOnly brings both partner
    // kinds back, and the count returns to 0.
    int count;
  } cases[] = {
      {"default: names, case ignored", none, {"apple", "Banana", "cherry", "dates"}, 0},
      {"owed keeps a negative due", none.copyWith({.status = InvestorListStatus::owed}), {"cherry", "dates"}, 1},
      {"settled", none.copyWith({.status = InvestorListStatus::settled}), {"apple"}, 1},
      {"has money, by capital", none.copyWith({.status = InvestorListStatus::hasMoney, .sort = "capital"}),
       {"dates", "Banana"}, 2},
      {"working only, by due", none.copyWith({.workingOnly = std::optional<bool>(true), .sort = "due"}),
       {"dates", "cherry"}, 2},
      {"sleeping only, newest", none.copyWith({.workingOnly = std::optional<bool>(false), .sort = "newest"}),
       {"apple", "Banana"}, 2},
      {"dates never remove anybody", none.copyWith({.from = at(5, 1)}), {"apple", "Banana", "cherry", "dates"}, 1},
      {"both partners again",
       none.copyWith({.workingOnly = std::optional<bool>(true)}).copyWith({.workingOnly = std::optional<bool>()}),
       {"apple", "Banana", "cherry", "dates"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(names(c.f), c.names);
    EXPECT_EQ(c.f.activeCount(), c.count);
    EXPECT_EQ(c.f.active(), c.count > 0);
  }
}

}  // namespace
}  // namespace qirvane
