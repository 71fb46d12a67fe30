/*
 * Checks two corner inputs of the formatters: a quantity of negative zero must print without a
 * minus sign, and an invalid QDateTime must give an empty string instead of a made-up date.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/format/date_format.h"
#include "core/format/money_format.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

TEST(FormatEdges, NegativeZeroQuantityReadsAsZero) {
  EXPECT_EQ(formatQty(-0.0), u"0"_s);
  EXPECT_EQ(formatQty(0.5 - 0.5), u"0"_s);
  EXPECT_EQ(formatQty(-1.5), u"-1.5"_s);
}

TEST(FormatEdges, InvalidDateHasNoShortForm) {
  EXPECT_EQ(formatDateShort(QDateTime()), QString());
  EXPECT_EQ(formatDateShortYear(QDateTime()), QString());
  EXPECT_EQ(formatDateShort(QDateTime(QDate(2025, 12, 1), QTime(0, 0))), u"1 Dec"_s);
}

}  // namespace
}  // namespace qirvane
