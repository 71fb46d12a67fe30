/*
 * Pins down the text of amounts, quantities, dates and clock times, and the reading of amounts
 * typed by hand. Amounts are whole paisa, 100 to the rupee, and currency changes both the symbol
 * and the digit grouping. What rupeesFromPaisa writes into an edit field must be readable by
 * paisaFromText, so the two are also run one after the other.
 */
#include <gtest/gtest.h>

#include "core/format/date_format.h"
#include "core/format/money_format.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

TEST(FormatPaisa, CasesWithAndWithoutSymbol) {
  struct Case {
    qint64 paisa;
    const char16_t* currency;
    QString withSymbol, without;
  };
  // PKR groups digits in threes, INR the last three and then twos: 123456789 paisa reads
  // 1,234,567.89 or 12,34,567.89. Whole amounts show no decimals, and the minus sign (U+2212)
  // stands before the symbol. The smallest qint64 has no positive counterpart in that type, so its
  // row would catch a plain negation.
  const Case cases[] = {
      {0, u"PKR", u"Rs 0"_s, u"0"_s},
      {5, u"PKR", u"Rs 0.05"_s, u"0.05"_s},
      {100, u"PKR", u"Rs 1"_s, u"1"_s},
      {-1, u"PKR", u"\u2212Rs 0.01"_s, u"\u22120.01"_s},
      {123'456'789, u"PKR", u"Rs 1,234,567.89"_s, u"1,234,567.89"_s},
      {123'456'789, u"INR", u"\u20B9 12,34,567.89"_s, u"12,34,567.89"_s},
      {150'000, u"AED", u"AED 1,500"_s, u"1,500"_s},
      {99'999, u"INR", u"\u20B9 999.99"_s, u"999.99"_s},
      {100'000'000'000, u"INR", u"\u20B9 1,00,00,00,000"_s, u"1,00,00,00,000"_s},
      {-123'400, u"USD", u"\u2212USD 1,234"_s, u"\u22121,234"_s},
      {std::numeric_limits<qint64>::min(), u"PKR", u"\u2212Rs 92,233,720,368,547,758.08"_s,
       u"\u221292,233,720,368,547,758.08"_s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatPaisa(c.paisa, c.currency), c.withSymbol) << c.paisa;
    EXPECT_EQ(formatPaisa(c.paisa, c.currency, false), c.without) << c.paisa;
  }
  EXPECT_EQ(formatPaisa(2'500), u"Rs 25"_s);  // PKR by default
  // The ASCII form uses a hyphen where formatPaisa writes U+2212.
  EXPECT_EQ(formatPaisaAscii(-150'000), u"-Rs 1,500"_s);
  // The tenths form drops a last zero of the fraction: 1250 paisa is 12.50 and reads 12.5, while
  // 12.05 keeps both places.
  EXPECT_EQ(formatPaisaTenths(1'250, u"PKR"), u"Rs 12.5"_s);
  EXPECT_EQ(formatPaisaTenths(1'200, u"PKR"), u"Rs 12"_s);
  EXPECT_EQ(formatPaisaTenths(1'205, u"PKR"), u"Rs 12.05"_s);
  EXPECT_EQ(formatPaisaTenths(1'000, u"PKR"), u"Rs 10"_s);  // no point: the trailing 0 is a digit of the rupees
}

TEST(PaisaFromText, ReadsTypedAmounts) {
  struct Case {
    QString text;
    qint64 paisa;
  };
  // Signs, commas and letters are skipped, but a second point makes the whole text 0. The amount
  // is rounded to the nearest paisa: 0.29 times 100 falls just under 29 as a double and must still
  // give 29, while 1.005 is stored slightly below its written value and gives 100. Larger amounts
  // stop at kMaxTypedPaisa.
  const Case cases[] = {
      {u""_s, 0},
      {u"abc"_s, 0},
      {u"1.2.3"_s, 0},
      {u"."_s, 0},
      {u"1,000"_s, 100'000},
      {u"Rs 1,234.50"_s, 123'450},
      {u"-50"_s, 5'000},
      {u"\u221250"_s, 5'000},
      {u"0.29"_s, 29},
      {u"12.345"_s, 1'235},
      {u"1.005"_s, 100},
      {u"5."_s, 500},
      {u".5"_s, 50},
      {u"9999999999.98"_s, 999'999'999'998},
      {u"9999999999.99"_s, kMaxTypedPaisa},
      {u"10,000,000,000"_s, kMaxTypedPaisa},
      {QString(400, u'9'), kMaxTypedPaisa},
      // Hundreds of zeros after the point underflow the double: still less than a paisa.
      {u"0."_s + QString(400, u'0') + u"1"_s, 0},
      {u"000"_s + QString(400, u'0') + u".5"_s, 50},
      {u"\u0661\u0662"_s, 0},  // Arabic-Indic digits are not read
  };
  for (const Case& c : cases) EXPECT_EQ(paisaFromText(c.text), c.paisa) << c.text.toStdString();
}

TEST(RupeesAndQuantities, ShortestPlainNumbers) {
  // No symbol and no grouping here, and a hyphen for minus, as the text goes into an edit field.
  EXPECT_EQ(rupeesFromPaisa(125'000), u"1250"_s);
  EXPECT_EQ(rupeesFromPaisa(1'250), u"12.5"_s);
  EXPECT_EQ(rupeesFromPaisa(1'234), u"12.34"_s);
  EXPECT_EQ(rupeesFromPaisa(5), u"0.05"_s);
  EXPECT_EQ(rupeesFromPaisa(100), u"1"_s);
  EXPECT_EQ(rupeesFromPaisa(-1'250), u"-12.5"_s);
  EXPECT_EQ(rupeesFromPaisa(kMaxTypedPaisa), u"9999999999.99"_s);
  EXPECT_EQ(formatQty(2.0), u"2"_s);
  EXPECT_EQ(formatQty(2.5), u"2.5"_s);
  EXPECT_EQ(formatQty(0.1), u"0.1"_s);
  // Large quantities are written out in full, never with an exponent.
  EXPECT_EQ(formatQty(1e20), u"100000000000000000000"_s);
  // Round trip: what the edit field shows reads back to the same paisa.
  for (qint64 p : {1LL, 29LL, 1'005LL, 123'456'789LL}) EXPECT_EQ(paisaFromText(rupeesFromPaisa(p)), p);
}

TEST(DateFormats, EnglishPatterns) {
  const QDateTime t(QDate(2025, 3, 5), QTime(15, 5, 42));
  EXPECT_EQ(formatDate(t), u"05/03/2025"_s);
  EXPECT_EQ(formatDateShort(t), u"5 Mar"_s);
  EXPECT_EQ(formatDateShortYear(t), u"5 Mar 2025"_s);
  EXPECT_EQ(formatClock(t), u"3:05 PM"_s);
  EXPECT_EQ(formatClock(t, true), u"15:05"_s);
  const QDateTime midnight(QDate(2025, 12, 31), QTime(0, 5));
  // On the 12-hour clock hour 0 reads 12 AM and hour 12 reads 12 PM.
  EXPECT_EQ(formatClock(midnight), u"12:05 AM"_s);
  EXPECT_EQ(formatClock(midnight, true), u"00:05"_s);
  EXPECT_EQ(formatClock(QDateTime(QDate(2025, 1, 1), QTime(12, 0))), u"12:00 PM"_s);
  EXPECT_EQ(formatDateShort(midnight), u"31 Dec"_s);
  // The time's own fields: a UTC time is not moved into local time.
  const QDateTime utc(QDate(2025, 3, 5), QTime(23, 30), Qt::UTC);
  EXPECT_EQ(formatDate(utc), u"05/03/2025"_s);
  EXPECT_EQ(formatClock(utc), u"11:30 PM"_s);
}

}  // namespace
}  // namespace qirvane
