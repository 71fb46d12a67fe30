/*
 * Checks the three language tables, the functions that fill their placeholders and the notifier
 * that chooses between them. A table holds texts by field number and three maps of texts by key,
 * and the tests reach it through table(l), with l from 0 to 2. The first tests go over whole
 * tables for counts, placeholders and the share of texts equal to English. Those after them fix
 * single wordings, finding a field by its name or by its English text and then reading the same
 * number in the other languages. The last ones need few table texts or none.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Every field of the table, including the common controls' own texts at its end.
constexpr int kFullTextCount = 1994;
// Keyed texts are counted apart from the fields. Both numbers are exact, so adding or removing a
// text fails the first test until the number here is changed with it.
constexpr int kFullExtraCount = 2202;

// Languages go by number here so that loops can run over them: 0 is English, 1 Roman Urdu and 2
// Hinglish. Expected texts held in arrays, such as firsts and want, follow that order.
const Strings& table(int l) { return stringsFor(static_cast<AppLanguage>(l)); }

// Finds a field by its exact name, or gives -1. The result is used as an index into textAt, so a
// caller asserts that it is not negative before reading with it.
int fieldIndex(const char* name) {
  for (int i = 0; i < kTextFieldCount; ++i)
    if (qstrcmp(textFieldName(static_cast<Txt>(i)), name) == 0) return i;
  return -1;
}

// The field whose English text is exactly `english` (first in field order), or -1.
int fieldWithEnglish(const QString& english) {
  // Several fields can have the same English text: "Customize" is the text of both customize and
  // formatBarCustomize. Only the earliest is found here, so a test that means a certain one of
  // them has to go by name.
  const Strings& en = Strings::english();
  for (int i = 0; i < en.textCount(); ++i)
    if (en.textAt(i) == english) return i;
  return -1;
}

// The expected number is compared with the compiled field count, and each table's own count with
// that field count, so a table that is short in just one language shows up under that language.
TEST(StringsTable, HoldsEveryRowAndKeyInAllThreeLanguages) {
  EXPECT_EQ(kTextFieldCount, kFullTextCount);
  EXPECT_EQ(Strings::english().extraTexts().size(), kFullExtraCount);
  for (int l = 0; l < 3; ++l) {
    const Strings& s = table(l);
    EXPECT_EQ(s.language(), static_cast<AppLanguage>(l));
    ASSERT_EQ(s.textCount(), kTextFieldCount);
    // The sizes of these two maps are written out for every language. Together with the walk over
    // the English keys in the next test, equal sizes mean that a translation has no key that
    // English lacks.
    EXPECT_EQ(s.activityKindLabels().size(), 68);
    EXPECT_EQ(s.customerSettingsTexts().size(), 35);
    EXPECT_EQ(s.extraTexts().size(), Strings::english().extraTexts().size());
    EXPECT_EQ(s.extraTexts().keys().size(), s.extraTexts().size());
  }
  // The three maps stand at their places in field order: the activity labels after
  // "Out of stock", the extra texts and the customer-settings texts together after
  // "New video alerts from Qirvane", before "Business Tools".
  const std::vector<int> at = Strings::english().mapPositions();
  // A position is the number of the field that follows the map, so the last field before it is
  // at[0] - 1, here 1273. The second and third maps have the same position because no field stands
  // between them. The assertion comes first because the lines below index this vector.
  ASSERT_EQ(at, (std::vector<int>{1274, 1357, 1357}));
  const Strings& en = Strings::english();
  EXPECT_EQ(en.textAt(at[0] - 1), u"Out of stock"_s);
  EXPECT_EQ(en.textAt(at[0]), u"Select a customer to view details"_s);
  EXPECT_EQ(en.textAt(at[1] - 1), u"New video alerts from Qirvane"_s);
  EXPECT_EQ(en.textAt(at[1]), u"Business Tools"_s);
}

// A translation with a lost or misspelt token would show a raw "{n}" or leave out the number, so
// the tokens of every text are compared with those of the English one.
TEST(StringsTable, EveryTextIsNonEmptyAndKeepsItsPlaceholders) {
  const Strings& en = Strings::english();
  // Faults are collected and reported once at the end, so that one run lists many of them
  // together.
  QStringList faults;
  for (int i = 0; i < en.textCount(); ++i) {
    // The tokens come sorted and without repeats, so a translation may use another word order:
    // "{n} of {m} on" and "{m} mein se {n} on" both give {m} and {n}.
    const QStringList tokens = placeholderTokens(en.textAt(i));
    for (int l = 0; l < 3; ++l) {
      // A text of spaces alone counts as empty. The loop includes English, whose tokens trivially
      // agree, so for l = 0 this is the check that matters.
      if (table(l).textAt(i).trimmed().isEmpty())
        faults << u"%1 empty in %2"_s.arg(QString::fromLatin1(textFieldName(Txt(i)))).arg(l);
      else if (placeholderTokens(table(l).textAt(i)) != tokens)
        faults << u"%1 placeholders differ in %2"_s.arg(QString::fromLatin1(textFieldName(Txt(i)))).arg(l);
    }
  }
  // Does the same for a map. It takes a pointer to the member function that returns the map, so
  // that one walk can read that map from each of the three tables.
  auto checkMap = [&](const char* what, const Strings::TextMap& (Strings::*map)() const) {
    const auto& enMap = (en.*map)();
    // Goes by the English keys, so a key missing from a translation is reported by name. For
    // English the last branch below also reports a text that is merely its own key.
    for (auto it = enMap.begin(); it != enMap.end(); ++it) {
      const QStringList tokens = placeholderTokens(it.value());
      for (int l = 0; l < 3; ++l) {
        const auto& m = (table(l).*map)();
        // An absent key gives an empty text here, so the lookup itself cannot fail and the fault
        // is recorded below.
        const QString text = m.value(it.key());
        if (!m.contains(it.key()) || text.trimmed().isEmpty())
          faults << u"%1 %2 missing or empty in %3"_s.arg(QLatin1String(what), it.key()).arg(l);
        else if (placeholderTokens(text) != tokens)
          faults << u"%1 %2 placeholders differ in %3"_s.arg(QLatin1String(what), it.key()).arg(l);
        else if (l == 0 && text == it.key())
          faults << u"%1 %2 shows its key"_s.arg(QLatin1String(what), it.key());
      }
    }
  };
  checkMap("extra", &Strings::extraTexts);
  checkMap("activity", &Strings::activityKindLabels);
  checkMap("customer", &Strings::customerSettingsTexts);
  // At most forty faults are printed, with the full number after them, so a damaged table does not
  // flood the output.
  EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 40).join(u'\n').toStdString() << "\n(" << faults.size() << " faults)";
}

// Some texts are rightly the same in all languages, so equality is judged by its share of the
// table. Too high a share points to texts left in English, too low a one to tables that no longer
// belong together.
TEST(StringsTable, TranslationsDifferFromEnglishInTheExpectedShares) {
  const Strings& en = Strings::english();
  int sameUr = 0;
  int sameHi = 0;
  for (int i = 0; i < en.textCount(); ++i) {
    // The comparison adds 1 when the texts are equal and 0 when they are not.
    sameUr += Strings::romanUrdu().textAt(i) == en.textAt(i);
    sameHi += Strings::hinglish().textAt(i) == en.textAt(i);
  }
  // A double, because dividing two integers would give 0 for every share below one. With 1994
  // fields the bounds allow 100 to 299 equal texts in Roman Urdu and 599 to 997 in Hinglish.
  const double n = en.textCount();
  EXPECT_GE(sameUr / n, 0.05) << sameUr;
  EXPECT_LE(sameUr / n, 0.15) << sameUr;
  EXPECT_GE(sameHi / n, 0.30) << sameHi;
  EXPECT_LE(sameHi / n, 0.50) << sameHi;
  // The keyed texts are translated as well, not copied.
  int sameUrExtra = 0;
  for (auto it = en.extraTexts().begin(); it != en.extraTexts().end(); ++it)
    sameUrExtra += Strings::romanUrdu().extraTexts().value(it.key()) == it.value();
  // With 2202 keys this allows at most 440 equal texts. The two arguments of max need one type,
  // hence the explicit qsizetype.
  EXPECT_LE(sameUrExtra, 0.2 * std::max<qsizetype>(1, en.extraTexts().size()));
}

// The field numbers are looked up by name, so these checks still hold when fields are inserted
// before them.
TEST(StringsTable, NamedFieldsAndFixedRows) {
  const int call = fieldIndex("call");
  const int remove = fieldIndex("remove");
  ASSERT_GE(call, 0);
  ASSERT_GE(remove, 0);
  EXPECT_EQ(Strings::english().textAt(call), u"Call"_s);
  EXPECT_EQ(Strings::romanUrdu().textAt(call), u"Call karein"_s);
  EXPECT_EQ(Strings::hinglish().textAt(call), u"Call karein"_s);
  EXPECT_EQ(Strings::english().textAt(remove), u"Remove"_s);
  EXPECT_EQ(Strings::romanUrdu().textAt(remove), u"Hatayein"_s);
  EXPECT_EQ(Strings::hinglish().textAt(remove), u"Remove"_s);
  // Field 0 is the program's name, which is not translated.
  for (int l = 0; l < 3; ++l) EXPECT_EQ(table(l).textAt(0), u"Qirvane"_s);

  // The seven names are one text joined by commas, so whoever reads it depends on there being
  // exactly seven parts with Monday first.
  const int weekdays = fieldWithEnglish(u"Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday"_s);
  ASSERT_GE(weekdays, 0);
  const QString firsts[3] = {u"Monday"_s, u"Peer"_s, u"Somvaar"_s};
  for (int l = 0; l < 3; ++l) {
    const QStringList days = table(l).textAt(weekdays).split(u',');
    EXPECT_EQ(days.size(), 7) << l;
    // The size check above does not stop the test, so value() is used: it gives an empty string
    // where an index into an empty list would be out of range.
    EXPECT_EQ(days.value(0), firsts[l]);
    // A space after a comma would stay in the split name, as in " Tuesday", and would show on
    // screen.
    for (const QString& d : days) EXPECT_FALSE(d.isEmpty() || d.contains(u' '));
  }
  EXPECT_EQ(Strings::romanUrdu().textAt(weekdays), u"Peer,Mangal,Budh,Jumeraat,Jumma,Hafta,Itwaar"_s);
  EXPECT_EQ(Strings::hinglish().textAt(weekdays),
            u"Somvaar,Mangalvaar,Budhvaar,Guruvaar,Shukravaar,Shanivaar,Ravivaar"_s);
}

// Each row is found by its English text, so changing the English wording of one of these fields
// fails at the lookup, before any translation is compared.
TEST(StringsTable, RowsGivenInAllLanguagesVerbatim) {
  struct Row {
    QString en, ur, hi;
  };
  const Row rows[] = {
      {u"To receive"_s, u"Lena hai"_s, u"Lena hai"_s},
      {u"You will get"_s, u"Aap ko milne hain"_s, u"You will get"_s},
      {u"Search name, phone, bill no\u2026"_s, u"Naam ya phone\u2026"_s, u"Naam, phone, bill no\u2026 dhoondein"_s},
      {u"{n}+ days"_s, u"{n}+ din"_s, u"{n}+ din"_s},
      {u"{n} of {m} on"_s, u"{m} mein se {n} on"_s, u"{m} mein se {n} on"_s},
      {u"Qist {a} of {b} paid"_s, u"{b} mein se {a} qist ada"_s, u"{b} me se {a} qist paid"_s},
      // Rows whose translations the screens quote.
      {u"Sign out"_s, u"Logout"_s, u"Log out"_s},
      {u"No results"_s, u"Kuch nahi mila"_s, u"Kuch nahi mila"_s},
      {u"Quick hisaab for your shop"_s, u"Dukan ka jaldi hisaab"_s, u"Dukan ka jaldi hisaab"_s},
      {u"Customize sidebar"_s, u"Sidebar tarteeb dein"_s, u"Sidebar customize karein"_s},
  };
  for (const Row& r : rows) {
    const int i = fieldWithEnglish(r.en);
    // Stops the test, since -1 must not reach textAt; the message names the English text that was
    // not found.
    ASSERT_GE(i, 0) << r.en.toStdString();
    EXPECT_EQ(Strings::romanUrdu().textAt(i), r.ur);
    EXPECT_EQ(Strings::hinglish().textAt(i), r.hi);
  }
  // Singular and plural rows are separate fields; the caller picks by count.
  const int one = fieldWithEnglish(u"1 day"_s);
  const int many = fieldWithEnglish(u"{n} days"_s);
  ASSERT_GE(one, 0);
  ASSERT_GE(many, 0);
  // Picks the field as a caller has to: only a count of exactly one takes the text without a
  // token, so zero reads "0 days". The key given to fill includes the braces.
  auto days = [&](int n) {
    const Strings& s = Strings::english();
    return n == 1 ? s.textAt(one) : fill(s.textAt(many), {{u"{n}"_s, QString::number(n)}});
  };
  EXPECT_EQ(days(1), u"1 day"_s);
  EXPECT_EQ(days(0), u"0 days"_s);
  EXPECT_EQ(days(12), u"12 days"_s);
  // Escaped line breaks in the data become real ones.
  bool sawParagraphs = false;
  // The flag starts false and is set only by a field with this beginning, so the test fails both
  // when the text is gone and when its line breaks are still a backslash and an n.
  for (int i = 0; i < Strings::english().textCount(); ++i)
    if (Strings::english().textAt(i).startsWith(u"Recovery % = On-time recovered"_s))
      sawParagraphs = Strings::english().textAt(i).contains(u"Was due.\n\nWas due ="_s);
  EXPECT_TRUE(sawParagraphs);
}

TEST(StringsTable, KeyedTextsQuotedByScreens) {
  struct Row {
    QString key, en;
    // Left empty where the row does not fix the wording in that language; that comparison is then
    // skipped.
    std::optional<QString> ur, hi;
  };
  const Row rows[] = {
      {u"nwFormula"_s, u"What you have + money coming to you \u2212 money you have to pay"_s, std::nullopt,
       u"Jo aapke paas hai + jo paisa aane wala hai \u2212 jo paisa dena hai"_s},
      {u"rmTitle"_s, u"My reminders"_s, u"Meri yaad-dehani"_s, u"Mere reminders"_s},
      {u"zkTitle"_s, u"Zakat"_s, std::nullopt, std::nullopt},
      {u"payGaveFrom"_s, u"Where did this money go from?"_s, std::nullopt, std::nullopt},
      {u"entryOldMoneyNote"_s, u"This entry had no account. Saving puts {a} in Cash & Bank on {d}."_s, std::nullopt,
       std::nullopt},
      {u"khLineNoPage"_s, u"This item was written by hand, so it has no product page."_s, std::nullopt, std::nullopt},
      {u"insLoanOff"_s, u"Dead loans"_s, u"Dead udhaar"_s, u"Dead udhaar"_s},
      {u"insLoanOffSub"_s, u"Money you gave up on \u2014 and money someone let you off"_s,
       u"Jo paisa aapne chhoda \u2014 aur jo kisi ne aapko maaf kiya"_s,
       u"Jo paisa aapne chhoda \u2014 aur jo kisi ne aapko maaf kiya"_s},
      {u"filterSupplierSub"_s, u"Everything you buy from one supplier"_s, u"Jo kuch aap ek supplier se lete hain"_s,
       u"Jo kuch aap ek supplier se lete hain"_s},
  };
  for (const Row& r : rows) {
    // A key that is not in the map gives an empty text, so it fails as a wrong wording and the
    // message shows which key it was.
    EXPECT_EQ(Strings::english().extraTexts().value(r.key), r.en) << r.key.toStdString();
    if (r.ur) {
      EXPECT_EQ(Strings::romanUrdu().extraTexts().value(r.key), *r.ur) << r.key.toStdString();
    }
    if (r.hi) {
      EXPECT_EQ(Strings::hinglish().extraTexts().value(r.key), *r.hi) << r.key.toStdString();
    }
  }
}

// The words the screens quote in all three languages, by field or key. Where two screens
// word one English text differently, each reads its own key (the last block).
TEST(StringsTable, ScreensShowTheirQuotedWordsInEveryLanguage) {
  struct Row {
    // True when the name is a key of the extra texts, false when it is the name of a field. The
    // two are looked up in different places, so a row with the wrong flag stops the test at the
    // assertion below.
    bool keyed;
    const char* name;
    QString en, ur, hi;
  };
  const Row rows[] = {
      {false, "gettingReady", u"Getting ready"_s, u"Taiyari ho rahi hai"_s, u"Taiyari ho rahi hai"_s},
      {false, "continueAnyway", u"Continue anyway"_s, u"Phir bhi jari rakhein"_s, u"Phir bhi jaari rakhein"_s},
      {false, "sessionExpired", u"Session expired \u2014 please sign in to {name} again"_s,
       u"Session khatam ho gaya \u2014 {name} mein dobara sign in karein"_s,
       u"Session khatam ho gaya \u2014 {name} mein dobara sign in karein"_s},
      {false, "versionTooOld", u"This version of Qirvane is too old to work safely with your data. Please update the app to continue."_s,
       u"Qirvane ka yeh version purana ho gaya hai \u2014 aapke data ke liye app update karna zaroori hai. Update kar ke dobara khol lein."_s,
       u"This version of Qirvane is too old to work safely with your data. Please update the app to continue."_s},
      {false, "nRepeatingAdded", u"{n} repeating expenses added"_s, u"{n} repeating kharche add ho gaye"_s,
       u"{n} repeating kharche add ho gaye"_s},
      {true, "empAutoNotifMany", u"{n} salaries written"_s, u"{n} tankhwain likh di"_s, u"{n} salary likh di"_s},
      {false, "documentReady", u"Document ready"_s, u"Document tayyar hai"_s, u"Document tayyar hai"_s},
      {false, "reminderOverdue", u"Your payment of {amt} is overdue. Please clear your balance at the earliest."_s,
       u"Aap ki {amt} ki adaigi overdue ho chuki hai. Baraye meharbani jald baqaya clear karein."_s,
       u"Your payment of {amt} is overdue. Please clear your balance at the earliest."_s},
      {false, "noAppLogin", u"No app login"_s, u"App login nahi"_s, u"No app login"_s},
      {false, "investorProfit", u"Investor Profit"_s, u"Investor ka Munafa"_s, u"Investor ka Munafa"_s},
      {false, "lossToDivide", u"Loss to divide"_s, u"Baantne wala nuqsan"_s, u"Baantne wala nuksan"_s},
      {false, "whatIsHe", u"What is he?"_s, u"Yeh kaun hain?"_s, u"Yeh kaun hai?"_s},
      {true, "invProfitSplitTool", u"Profit Split"_s, u"Munafa Baant"_s, u"Profit Baant"_s},
      {true, "invKindProfitToInvest", u"Profit kept as investment"_s, u"Munafa hi sarmaya ban gaya"_s,
       u"Profit hi investment ban gaya"_s},
      {false, "noAccessToThis", u"You don't have access to this"_s, u"Aap ko is ki ijazat nahi"_s,
       u"You don't have access to this"_s},
      // Roman Urdu says "Example" and "loss", Hinglish "Misal" and "nuqsan".
      {false, "grossProfitHelp",
       u"Selling price minus buying price. Example: bought at 4,000, sold at 7,000 \u2192 gross profit 3,000."_s,
       u"Bechne ka rate minus kharidne ka rate. Example: 4,000 mein kharida, 7,000 mein becha \u2192 gross profit 3,000."_s,
       u"Bechne ka rate minus kharidne ka rate. Misal: 4,000 ki kharidi, 7,000 ki bechi \u2192 gross profit 3,000."_s},
      {false, "khataCloseLoss", u"Khata close \u2014 loss"_s, u"Khata band \u2014 nuksan"_s, u"Khata band \u2014 nuksan"_s},
      {true, "rozTotalCash", u"Total cash"_s, u"Kul cash"_s, u"Total cash"_s},
      {false, "save", u"Save"_s, u"Save karein"_s, u"Save karein"_s},
      {false, "paidFrom", u"Paid from"_s, u"Kahan se diya"_s, u"Kahan se diya"_s},
      {false, "switchShop", u"Switch shop"_s, u"Dukaan badlein"_s, u"Switch shop"_s},
      {false, "useAppOnPhone", u"Use the Qirvane app on your phone"_s, u"Qirvane app phone par istemal karein"_s,
       u"Qirvane app phone par istemal karein"_s},
      {true, "remindNotifTitle", u"Reminders"_s, u"Yaad-dehani"_s, u"Reminder"_s},
      {true, "invTotal", u"Total"_s, u"Total"_s, u"Kul"_s},
      {true, "insThisMonth", u"This month"_s, u"Is maheene"_s, u"Mahina"_s},
      {true, "insAllTime", u"All time"_s, u"Sab kuch"_s, u"Sabhi"_s},
      // The sync rows of the More page.
      {false, "waitingToUpload", u"waiting to upload"_s, u"upload hone baqi hain"_s, u"change baaki hain"_s},
      {false, "allChangesSavedOnline", u"All changes saved online"_s, u"Sab kuch online save hai"_s,
       u"Sab kuch save ho gaya"_s},
      {false, "cuWaitingToUpload", u"Waiting to upload"_s, u"Upload baqi hai"_s, u"Upload baqi hai"_s},
      {false, "syncedJustNow", u"Synced just now"_s, u"Abhi sync hua"_s, u"Abhi sync hua"_s},
      {false, "lastSync", u"Last sync"_s, u"Aakhri sync"_s, u"Aakhri sync"_s},
      // One English text, two wordings: the shared field and the screen's own key.
      {false, "done", u"Done"_s, u"Ho gaya"_s, u"Done"_s},
      {true, "invFilterDone", u"Done"_s, u"Theek hai"_s, u"Done"_s},
      {false, "discard", u"Discard"_s, u"Chhor dein"_s, u"Chhod dein"_s},
      {true, "invDiscard", u"Discard"_s, u"Radd karein"_s, u"Discard"_s},
      {true, "invDiscardQ", u"Discard?"_s, u"Radd karein?"_s, u"Discard?"_s},
      {true, "invClear", u"Clear"_s, u"Hata dein"_s, u"Clear"_s},
      {true, "invChooseDates", u"Choose dates"_s, u"Tareekhein chunein"_s, u"Dates chuno"_s},
      {true, "insExpensesRow", u"Expenses"_s, u"Kharchey"_s, u"Kharche"_s},
      {false, "firstNRows", u"First {n} rows"_s, u"Pehli {n} rows"_s, u"Pehli {n} rows"_s},
      {false, "customize", u"Customize"_s, u"Customize"_s, u"Customize"_s},
      {false, "formatBarCustomize", u"Customize"_s, u"Apni marzi ka banayein"_s, u"Apni marzi ka banayein"_s},
      {true, "purReduceStockQ", u"Reduce stock too?"_s, u"Stock bhi kam karein?"_s, u"Stock bhi kam karein?"_s},
      {true, "purReduceStockBody", u"This sale will also be taken off the new product's stock."_s,
       u"Yeh sale naye product ke stock se bhi kam ho jayegi."_s, u"Yeh sale naye product ke stock se bhi kam ho jayegi."_s},
  };
  for (const Row& r : rows) {
    // Adds the row's name to every failure inside the loop, where the message itself carries only
    // the language number.
    SCOPED_TRACE(r.name);
    const QString key = QString::fromLatin1(r.name);
    // A keyed row gets -1 here, which is never used as an index because both expressions below
    // choose by the same flag.
    const int i = r.keyed ? -1 : fieldIndex(r.name);
    ASSERT_TRUE(r.keyed ? Strings::english().extraTexts().contains(key) : i >= 0);
    const QString want[3] = {r.en, r.ur, r.hi};
    // For invFilterDone and l = 1 this reads the extra texts of Roman Urdu and expects "Theek
    // hai", while the field done, also "Done" in English, gives "Ho gaya" there.
    for (int l = 0; l < 3; ++l) EXPECT_EQ(r.keyed ? table(l).extraTexts().value(key) : table(l).textAt(i), want[l]) << l;
  }
  // The product page heads two cards "Description" and "Details": two words in every language.
  for (int l = 0; l < 3; ++l) EXPECT_NE(table(l).textAt(fieldIndex("description")), table(l).textAt(fieldIndex("details"))) << l;
}

TEST(StringsTable, CustomerSettingsTextsVerbatim) {
  struct Row {
    QString key, en, ur, hi;
  };
  // The included text lands inside this initializer, so it has to consist of braced rows in the
  // order key, English, Roman Urdu, Hinglish.
  const std::vector<Row> rows = {
#include "customer_settings_rows.inc"
  };
  // The same number that the first test expects of the map, so rows with 35 different keys leave
  // no customer-settings text uncompared.
  ASSERT_EQ(rows.size(), 35u);
  for (const Row& r : rows) {
    EXPECT_EQ(Strings::english().customerSettingsTexts().value(r.key), r.en) << r.key.toStdString();
    EXPECT_EQ(Strings::romanUrdu().customerSettingsTexts().value(r.key), r.ur) << r.key.toStdString();
    EXPECT_EQ(Strings::hinglish().customerSettingsTexts().value(r.key), r.hi) << r.key.toStdString();
  }
}

// The labels are looked up by the kind's stored name. A translation may keep the English words, as
// Hinglish does for "payment".
TEST(StringsTable, ActivityKindLabels) {
  EXPECT_EQ(Strings::english().activityKindLabels().value(u"payment"_s), u"Payment received"_s);
  EXPECT_EQ(Strings::romanUrdu().activityKindLabels().value(u"payment"_s), u"Payment mili"_s);
  EXPECT_EQ(Strings::hinglish().activityKindLabels().value(u"payment"_s), u"Payment received"_s);
  EXPECT_EQ(Strings::romanUrdu().activityKindLabels().value(u"stock_take_applied"_s), u"Razer lagayi"_s);
  EXPECT_EQ(Strings::hinglish().activityKindLabels().value(u"stock_take_applied"_s), u"Razer lagayi"_s);
  EXPECT_EQ(Strings::english().activityKindLabels().value(u"stock_damaged"_s), u"Broken / spoiled stock written off"_s);
  // Keyed lookups: the caller's stand-in for a missing key.
  const auto& extra = Strings::english().extraTexts();
  // textOrKey gives the key itself when it is missing, textOr the text that the caller passes, so
  // neither leaves a blank on the screen.
  EXPECT_EQ(textOrKey(extra, u"zkNoSuchKey"_s), u"zkNoSuchKey"_s);
  EXPECT_EQ(textOr(extra, u"siiNoSuchKey"_s, u"Status"_s), u"Status"_s);
}

// Addresses are compared, not contents: each language has one shared table, and asking twice must
// give the same object.
TEST(StringsTable, ChoosingTheTableByLanguagePosition) {
  EXPECT_EQ(&stringsFor(AppLanguage::en), &Strings::english());
  EXPECT_EQ(&stringsFor(AppLanguage::ur), &Strings::romanUrdu());
  EXPECT_EQ(&stringsFor(AppLanguage::hi), &Strings::hinglish());
  // A number outside the enum still gets a table, the last one, so the lookup never leaves a
  // screen without texts.
  EXPECT_EQ(&stringsFor(static_cast<AppLanguage>(7)), &Strings::hinglish());
  for (AppLanguage l : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi})
    EXPECT_EQ(appLanguageFromName(appLanguageName(l)), l);
  // An unknown name gives no language at all, which leaves the choice of what to do instead to the
  // caller.
  EXPECT_EQ(appLanguageFromName(u"fr"), std::nullopt);
  EXPECT_EQ(appLanguageDisplayName(AppLanguage::ur), u"Urdu"_s);
}

TEST(Placeholders, FilledByLiteralReplaceAllInEachLanguagesOrder) {
  // Word order differs per language; each token lands where that language puts it.
  EXPECT_EQ(fill(u"{n} of {m} on"_s, {{u"{n}"_s, u"2"_s}, {u"{m}"_s, u"5"_s}}), u"2 of 5 on"_s);
  // The values are given in the same order as above; it is the token's place in the text, not its
  // place in the list, that decides where a value lands.
  EXPECT_EQ(fill(u"{m} mein se {n} on"_s, {{u"{n}"_s, u"2"_s}, {u"{m}"_s, u"5"_s}}), u"5 mein se 2 on"_s);
  // Every occurrence, no formatting of %-sequences, unknown tokens left as written.
  EXPECT_EQ(fill(u"{n}+{n} = %1 {x}"_s, {{u"{n}"_s, u"3"_s}, {u"{q}"_s, u"9"_s}}), u"3+3 = %1 {x}"_s);
  // {a} occurs twice and after {b}, but the list has it once and first. The placeholder comparison
  // of the tables relies on this.
  EXPECT_EQ(placeholderTokens(u"{b} mein se {a} qist ada {a}"_s), (QStringList{u"{a}"_s, u"{b}"_s}));
  // The last part is an escaped backslash followed by an n, and it has to stay a backslash and an
  // n. Escapes are therefore read from left to right; replacing every backslash-n pair first would
  // make a line break there.
  EXPECT_EQ(unescapeTableField(u"a\\nb\\tc\\\\n"), u"a\nb\tc\\n"_s);
}

class MemoryStore : public StringSettingStore {
 public:
  // Public, so that a test can see what was written and plant a value before a notifier reads it.
  std::map<QString, QString> values;
  std::optional<QString> stringSetting(const QString& key) const override {
    auto it = values.find(key);
    // A key that was never stored gives no value, which is different from a stored empty text.
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void setStringSetting(const QString& key, const QString& value) override { values[key] = value; }
};

// The first half changes the language through one notifier, and the second plants stored names and
// makes a new notifier for each.
TEST(LanguageNotifier, StoresByNameAndSwitchesEveryTextAtOnce) {
  MemoryStore store;
  LanguageNotifier notifier(&store);
  // With nothing stored, the language is English.
  EXPECT_EQ(notifier.value(), AppLanguage::en);
  QSignalSpy spy(&notifier, &LanguageNotifier::changed);
  notifier.setValue(AppLanguage::ur);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(store.values[u"language"_s], u"ur"_s);
  // The text is asked for through strings() again after each change, because a reference to a
  // table taken earlier would still be the old language's.
  EXPECT_EQ(notifier.strings().customerSettingsTexts().value(u"aGroup"_s), u"Aik group"_s);
  notifier.setValue(AppLanguage::ur);
  EXPECT_EQ(spy.count(), 1);  // no change, no signal
  notifier.setValue(AppLanguage::en);
  EXPECT_EQ(notifier.strings().customerSettingsTexts().value(u"aGroup"_s), u"A group"_s);

  store.values[u"language"_s] = u"hi"_s;
  // The stored name is read when a notifier is built, so a new one is needed to see the planted
  // value.
  EXPECT_EQ(LanguageNotifier(&store).value(), AppLanguage::hi);
  store.values[u"language"_s] = u"klingon"_s;
  // A new notifier has no earlier language to keep, so an unknown name falls back to English.
  EXPECT_EQ(LanguageNotifier(&store).value(), AppLanguage::en);
}

}  // namespace
}  // namespace qirvane
