/*
 * Pins down how text around a khata is taken apart and put together: numbers with a prefix and
 * suffix, phone numbers, and the notes on entry legs. The parsing tests run a table of inputs,
 * compare the whole result at once, and print the input when a case fails. The last test checks
 * the footer added to shared text, in English and in Roman Urdu.
 */
#include <gtest/gtest.h>

#include "core/format/khata_phone.h"
#include "db/tables/khatas.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

TEST(KhataNo, LabelAndTypedInput) {
  EXPECT_EQ(khataNoLabel(std::nullopt, 15, std::nullopt), u"15"_s);
  EXPECT_EQ(khataNoLabel(u"INV-"_s, 7, std::nullopt), u"INV-7"_s);
  EXPECT_EQ(khataNoLabel(u"A-"_s, 15, u"/B"_s), u"A-15/B"_s);
  auto khata = [](std::optional<QString> prefix, qint64 no, std::optional<QString> suffix) {
    const QDateTime t(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    return db::Khata(u"k1"_s, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, u"b1"_s, u"p1"_s, u"Ali"_s, no,
                     std::move(prefix), std::move(suffix), std::nullopt, u"open"_s, t, std::nullopt, std::nullopt, 0, false,
                     false, false, std::nullopt);
  };
  // noLabel takes number, prefix and suffix from a khata row and must agree with khataNoLabel
  // given the same three values.
  EXPECT_EQ(noLabel(khata(u"A-"_s, 15, u"/B"_s)), u"A-15/B"_s);
  EXPECT_EQ(noLabel(khata(std::nullopt, 15, std::nullopt)), u"15"_s);

  struct Case {
    QString text;
    KhataNoInput want;
  };
  // The last run of digits is the number, the text before it the prefix and the text after it the
  // suffix: "A1B2" gives 2 with prefix "A1B". Leading zeros go, outer spaces are trimmed, and
  // blank text gives an empty result. Twenty nines do not fit a qint64, so they stay whole as a
  // prefix with no number.
  const Case cases[] = {
      {u"A-15"_s, {15, u"A-"_s, std::nullopt}},
      {u"15B"_s, {15, std::nullopt, u"B"_s}},
      {u"007"_s, {7, std::nullopt, std::nullopt}},
      {u"A1B2"_s, {2, u"A1B"_s, std::nullopt}},
      {u"  A-15/B  "_s, {15, u"A-"_s, u"/B"_s}},
      {u"ABC"_s, {std::nullopt, u"ABC"_s, std::nullopt}},
      {u""_s, {}},
      {u"   "_s, {}},
      {u"99999999999999999999"_s, {std::nullopt, u"99999999999999999999"_s, std::nullopt}},
      // Only ASCII digits make a number: Arabic-Indic digits stay text.
      {u"A\u0661\u0662"_s, {std::nullopt, u"A\u0661\u0662"_s, std::nullopt}},
      {u"\u06F15"_s, {5, u"\u06F1"_s, std::nullopt}},
      // A line break before the number: not a khata number, the whole text is the prefix.
      {u"A\n15"_s, {std::nullopt, u"A\n15"_s, std::nullopt}},
      {u"15\nB"_s, {15, std::nullopt, u"\nB"_s}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseKhataNoInput(c.text), c.want) << c.text.toStdString();
}

TEST(NormPhone, CanonicalForms) {
  const QString mobile = u"03001234567"_s;
  // Punctuation goes first, then +92, 0092 or 92 before a ten-digit number starting with 3 becomes
  // a single 0; the bare ten digits gain that 0.
  for (const QString& typed : {u"+92 300 1234567"_s, u"0092-300-1234567"_s, u"92-300-123-4567"_s, u"0300 1234567"_s,
                               u"3001234567"_s, u"(0300) 123-4567"_s})
    EXPECT_EQ(normPhone(typed), mobile) << typed.toStdString();
  // Another country's code is kept: +91 loses its plus sign and space, and no 0 is put in front.
  EXPECT_EQ(normPhone(u"+91 9876543210"_s), u"919876543210"_s);
  EXPECT_EQ(normPhone(u"042-35761234"_s), u"04235761234"_s);
  EXPECT_EQ(normPhone(u"no number"_s), QString());
  EXPECT_EQ(normPhone(u"9230012345"_s), u"9230012345"_s);  // ten digits not starting with 3: unchanged
}

TEST(EntryLegNote, TakenApart) {
  struct Case {
    QString note;
    EntryLegNoteParts want;
  };
  // Wanted values stand in the order number, note, name. The part "#number" is required: without
  // it, or with nothing after the #, all three stay empty. The name may hold a middle dot itself,
  // so "Ali · Raza · #7" gives the name "Ali · Raza".
  const Case cases[] = {
      {u"Ali \u00B7 #A-15 \u2014 rent for May"_s, {u"A-15"_s, u"rent for May"_s, u"Ali"_s}},
      {u"Ali \u00B7 #A-15"_s, {u"A-15"_s, std::nullopt, u"Ali"_s}},
      {u"#12 \u2014 advance"_s, {u"12"_s, u"advance"_s, std::nullopt}},
      {u"#12"_s, {u"12"_s, std::nullopt, std::nullopt}},
      {u"Ali \u00B7 Raza \u00B7 #7"_s, {u"7"_s, std::nullopt, u"Ali \u00B7 Raza"_s}},
      {u"Ali \u00B7 #"_s, {}},
      {u"Ali \u2014 paid"_s, {}},
      {u" \u2014 note"_s, {}},
      {u""_s, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(entryLegNoteParts(c.note), c.want) << c.note.toStdString();
}

}  // namespace
}  // namespace qirvane

#include "core/l10n/strings.h"

namespace qirvane {
namespace {

TEST(ShareFooter, TwoLinesInTheCurrentLanguage) {
  EXPECT_EQ(qirvaneShareFooter(Strings::english(), u"https://qirvane.example"_s),
            u"\U0001F4D8 Made with Qirvane \u2014 Digital Khata\n\U0001F4F2 Run your own shop khata FREE: https://qirvane.example"_s);
  const QString ur = qirvaneShareFooter(Strings::romanUrdu(), u"https://qirvane.example"_s);
  // Two parts mean exactly one line break, so a translated line with a break of its own would fail
  // here.
  EXPECT_EQ(ur.split(u'\n').size(), 2);
  EXPECT_TRUE(ur.startsWith(u"\U0001F4D8 "_s + Strings::romanUrdu()[Txt::madeWithQirvane]));
  EXPECT_TRUE(ur.endsWith(u" https://qirvane.example"_s));
}

}  // namespace
}  // namespace qirvane
