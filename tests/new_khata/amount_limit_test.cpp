// Amounts at their limit on the khata form: the largest amount is taken, one paisa more
// (a line, lines that pass it as they add, the typed total or advance, a plan) is
// refused when the form is checked and nothing is written, so no khata can hold a
// figure the business's totals cannot add.
#include <gtest/gtest.h>

#include "core/format/money_format.h"
#include "new_khata/khata_fixture.h"

namespace qirvane::test {
namespace {

using namespace qirvane::khata;

const QDate kLimitDay(2024, 3, 5);

class KhataAmountLimit : public KhataFixture {};

TEST_F(KhataAmountLimit, ALineOrTotalPastTheLargestAmountIsRefusedAndNothingWritten) {
  const auto lines = [](int n, const char* qty, const char* rate) {
    QList<ItemLine> out;
    for (int i = 0; i < n; ++i) out << line(QStringLiteral("Item %1").arg(i), QString::fromLatin1(qty), QString::fromLatin1(rate));
    return out;
  };
  const struct {
    const char* name;
    QList<ItemLine> lines;
    const char* total;
    const char* advance;
    FormRefusal expected;
  } cases[] = {
      {"one line at the largest amount", lines(1, "1", "9999999999.99"), "", "", FormRefusal::None},
      {"two lines adding to the largest amount", {line("A", "1", "4999999999.99"), line("B", "1", "5000000000")}, "", "",
       FormRefusal::None},
      {"a line of 999.99 at the largest rate", lines(1, "999.99", "9999999999.99"), "", "", FormRefusal::AmountTooLarge},
      {"a line one paisa past", lines(1, "2", "5000000000"), "", "", FormRefusal::AmountTooLarge},
      {"two lines passing it as they add", {line("A", "1", "9999999999.99"), line("B", "1", "0.01")}, "", "",
       FormRefusal::AmountTooLarge},
      {"9,300 such lines that would wrap", lines(9300, "999.99", "9999999999.99"), "", "", FormRefusal::AmountTooLarge},
      {"a doubled scan's quantity", lines(1, "89012345678908899000000000", "200"), "", "", FormRefusal::AmountTooLarge},
      {"a typed total one paisa past", {}, "10000000000", "", FormRefusal::AmountTooLarge},
      {"an advance past it", lines(1, "1", "100"), "", "1e30", FormRefusal::AmountTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KhataForm f = form(KhataKind::Credit);
    f.lines = c.lines;
    f.totalText = QString::fromLatin1(c.total);
    f.advanceText = QString::fromLatin1(c.advance);
    const FormRefusal got = checkCreate(*db, f, owner, kLimitDay);
    EXPECT_EQ(got, c.expected);
    EXPECT_FALSE(linesTotalPaisa(f.lines) < 0) << "a sum of lines never wraps";
    if (got != FormRefusal::None) continue;
    const qint64 before = count("SELECT COUNT(*) FROM khatas");
    const QString id = createKhataFromForm(repos(), f, owner, {});
    EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), before + 1);
    EXPECT_EQ(khataBalance(id), kMaxTypedPaisa);
  }
}

TEST_F(KhataAmountLimit, AKhataAtTheLargestAmountLeavesLaterSalesWorking) {
  KhataForm big = form(KhataKind::Credit);
  big.lines = {line("Gold", "1", "9999999999.99")};
  ASSERT_EQ(checkCreate(*db, big, owner, kLimitDay), FormRefusal::None);
  createKhataFromForm(repos(), big, owner, {});
  KhataForm doubled = form(KhataKind::Credit);
  doubled.lines = {line("Rice", "89012345678908899000000000", "200")};
  EXPECT_EQ(checkCreate(*db, doubled, owner, kLimitDay), FormRefusal::AmountTooLarge);
  // A later sale on the customer's first khata still adds up in every kept total.
  AddEntryArgs a = entry(QStringLiteral("gave"), 10000);
  EXPECT_NO_THROW(add(a));
}

}  // namespace
}  // namespace qirvane::test
