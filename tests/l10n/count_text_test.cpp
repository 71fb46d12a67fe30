// Counts joined to their nouns: one rule (a count of one reads the singular text) for
// every count text of the table, as the screens' own functions word them in each
// language, and no plural count text without its singular.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <functional>

#include "core/engage/referral_status.h"
#include "core/l10n/count_text.h"
#include "core/l10n/strings.h"
#include "features/common/kit/list_tiles.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_bulk.h"
#include "features/ledger/ledger_cards.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Turns a loop number into its table: 0 is English, 1 Roman Urdu and 2 Hinglish. The rows of
// CountCase::want stand in the same order, so a change in the order of AppLanguage has to be made
// there too.
const Strings& languageTable(int l) { return stringsFor(static_cast<AppLanguage>(l)); }

// What a screen shows for a count of 0, 1 and 2, in English, Roman Urdu and Hinglish.
struct CountCase {
  const char* what;
  // One signature for field texts, keyed texts and the screens' functions; the lambdas below drop
  // or fix the arguments that a case does not vary.
  std::function<QString(const Strings&, qint64)> text;
  QString want[3][3];  // [language][count]
};

// Zero is checked beside one and two because it takes the plural wording ("0 kharche") unless the
// function has words of its own for it, such as "opened today" or "just now".
TEST(CountTexts, ACountOfOneReadsTheSingularInEveryLanguage) {
  // Makes a text function from a singular and a plural field. Both are captured by value, since
  // the returned function runs long after these parameters are gone.
  const auto field = [](Txt one, Txt many) {
    return [one, many](const Strings& s, qint64 n) { return countText(s, n, one, many); };
  };
  // Only the plural's key is given; "1 employee" has to come out of "empCount" alone, so this also
  // covers how countKeyed finds the singular.
  const auto keyed = [](const char* key) {
    return [key](const Strings& s, qint64 n) { return countKeyed(s, n, key, "", ""); };
  };
  // A fixed moment, so that the ages in the referral case do not depend on the clock. The khata
  // age case fixes its own day, 10 June 2024, for the same reason.
  const QDateTime noon(QDate(2024, 6, 1), QTime(12, 0));
  const CountCase cases[] = {
      {"expenses", field(Txt::nExpensesOne, Txt::nExpenses),
       {{"0 expenses", "1 expense", "2 expenses"}, {"0 kharche", "1 kharcha", "2 kharche"}, {"0 expenses", "1 expense", "2 expenses"}}},
      {"khatas", field(Txt::nKhatasOne, Txt::nKhatas),
       {{"0 khatas", "1 khata", "2 khatas"}, {"0 khatay", "1 khata", "2 khatay"}, {"0 khate", "1 khata", "2 khate"}}},
      {"suppliers", field(Txt::nSuppliersOne, Txt::nSuppliers),
       {{"0 suppliers", "1 supplier", "2 suppliers"}, {"0 suppliers", "1 supplier", "2 suppliers"}, {"0 suppliers", "1 supplier", "2 suppliers"}}},
      {"changes not uploaded", field(Txt::nChangesNotUploadedOne, Txt::nChangesNotUploaded),
       {{"0 changes not uploaded yet", "1 change not uploaded yet", "2 changes not uploaded yet"},
        {"0 tabdeeliyan abhi upload nahi huin", "1 tabdeeli abhi upload nahi hui", "2 tabdeeliyan abhi upload nahi huin"},
        {"0 changes abhi upload nahi hue", "1 change abhi upload nahi hua", "2 changes abhi upload nahi hue"}}},
      {"photos waiting", field(Txt::nPhotosWaitingOne, Txt::nPhotosWaiting),
       {{"0 photos waiting to upload", "1 photo waiting to upload", "2 photos waiting to upload"},
        {"0 tasveerein upload ke intezar mein", "1 tasveer upload ke intezar mein", "2 tasveerein upload ke intezar mein"},
        {"0 photos upload ke intezaar me", "1 photo upload ke intezaar me", "2 photos upload ke intezaar me"}}},
      {"payments", field(Txt::nPaymentsOne, Txt::nPayments),
       {{"0 payments", "1 payment", "2 payments"}, {"0 adaigiyan", "1 adaigi", "2 adaigiyan"}, {"0 payments", "1 payment", "2 payments"}}},
      {"months", field(Txt::nMonthsOne, Txt::nMonths),
       {{"0 months", "1 month", "2 months"}, {"0 mahine", "1 mahina", "2 mahine"}, {"0 mahine", "1 mahina", "2 mahine"}}},
      {"employees", keyed("empCount"),
       {{"0 employees", "1 employee", "2 employees"}, {"0 mulazimeen", "1 mulazim", "2 mulazimeen"}, {"0 employees", "1 employee", "2 employees"}}},
      {"investors", keyed("invCount"),
       {{"0 investors", "1 investor", "2 investors"}, {"0 investors", "1 investor", "2 investors"}, {"0 investors", "1 investor", "2 investors"}}},
      // The screens' own functions.
      {"products header", [](const Strings& s, qint64 n) { return productsHeaderSubtitle(false, n, s, std::nullopt); },
       {{"0 items", "1 item", "2 items"}, {"0 cheezein", "1 cheez", "2 cheezein"}, {"0 items", "1 item", "2 items"}}},
      {"products moved", [](const Strings& s, qint64 n) { return bulkMovedText(s, int(n)); },
       {{"0 products moved", "1 product moved", "2 products moved"},
        {"0 products muntaqil ho gaye", "1 product muntaqil ho gaya", "2 products muntaqil ho gaye"},
        {"0 products moved", "1 product moved", "2 products moved"}}},
      {"not bought chip", [](const Strings& s, qint64 n) { return notBoughtChipText(s, n); },
       {{"0 days · no sale", "1 day · no sale", "2 days · no sale"},
        {"0 din · koi farokht nahi", "1 din · koi farokht nahi", "2 din · koi farokht nahi"},
        {"0 din · no sale", "1 din · no sale", "2 din · no sale"}}},
      {"khata age", [](const Strings& s, qint64 n) { return khataAgeLabel(QDateTime(QDate(2024, 6, 10).addDays(-n), QTime(9, 0)), s, QDate(2024, 6, 10)); },
       {{"opened today", "1 day", "2 days"}, {"aaj khula", "1 din", "2 din"}, {"aaj khula", "1 din", "2 din"}}},
      {"referral, hours ago", [noon](const Strings& s, qint64 n) {
         // The later time is n hours after noon: n = 2 compares 12:00 with 14:00 and reads "2
         // hours ago", while n = 0 compares noon with itself and reads "just now".
         return referralAgoText(noon, noon.addSecs(3600 * n), [&s](const char* k, const char* e) { return keyedText(s, k, e); });
       },
       {{"just now", "1 hour ago", "2 hours ago"}, {"abhi abhi", "1 ghanta pehle", "2 ghante pehle"}, {"abhi abhi", "1 ghanta pehle", "2 ghante pehle"}}},
  };
  // Each case is read nine times, three counts in three languages. A wrong wording does not stop
  // the loop, and the message names the case, the language number and the count.
  for (const CountCase& c : cases)
    for (int l = 0; l < 3; ++l)
      for (qint64 n = 0; n < 3; ++n)
        EXPECT_EQ(c.text(languageTable(l), n), c.want[l][n]) << c.what << ", language " << l << ", count " << n;
}

// Every text that joins "{n}" to a plural noun has its singular beside it (the same
// name with "One"), unless its singular lives under another name, its count is never
// one, or no screen shows it.
TEST(CountTexts, EveryPluralCountTextHasItsSingular) {
  // These names are passed over below, because adding "One" to them gives no name in the table.
  // The note beside each says where the singular wording is found instead.
  const QSet<QString> singularElsewhere{
      u"nKhatasHiddenInGroup"_s,  // oneKhataHiddenInGroup
      u"nFiltersTurnedOff"_s,     // nameTurnedOff: the one filter by name
      u"nDays"_s,                 // oneDay
      u"nQistsLate"_s,            // oneQistLate
      u"shItemsCount"_s,          // a one-line movement names its product
      u"labelNoBarcodeN"_s,       // labelNoBarcodeOne
      u"pickNItems"_s,            // pickOneItem
      u"siItemsCount"_s,          // siOneItem
      u"rmCountMany"_s,           // rmCountOne
      u"loanDueMany"_s,           // loanDueOne
      u"empAutoNotifMany"_s,      // one salary names its employee
  };
  // Texts whose number is never one where they are used, so a singular would have no reader. If a
  // screen starts to pass one to such a text, its name has to leave this set and gain a singular.
  const QSet<QString> neverOne{
      u"firstNRows"_s, u"nKhatasAmt"_s, u"nHours"_s, u"callNDays"_s, u"nextNDays"_s, u"appliesToNKhatas"_s,
      u"blHideDays"_s, u"insightNoSale"_s,
  };
  const QSet<QString> notShown{
      u"nDaysWithQirvane"_s, u"switchLoseChanges"_s, u"nExpensesUseMoveFirst"_s, u"xOwedForNDays"_s,
      u"rmPhotoCount"_s, u"lowStockTitle"_s, u"typeGenerate"_s, u"typeCount"_s, u"varInUse"_s, u"harPieceCount"_s,
      u"ptaDaysLeft"_s, u"pickUnitChosen"_s, u"razerMissingPieces"_s, u"maxPhotos"_s, u"pdOwnRateN"_s,
      u"refMonthsWaiting"_s,
  };
  // Matches the token, one space and a lower-case word ending in s: "{n} days" is caught. "{n}+
  // days" is not, because of the plus sign, and neither is "{n} repeating expenses added", because
  // the word next to the token does not end in s.
  const QRegularExpression plural(u"\\{n\\} [a-z]+s\\b"_s);
  // The English texts are enough to find the plurals, since a field or key has the same name in
  // all three languages.
  const Strings& en = Strings::english();
  // All names are gathered before anything is checked, because a singular may stand after its
  // plural. Fields and keyed texts share the one set, so the rule is the same for both.
  QSet<QString> names;
  QList<QPair<QString, QString>> texts;
  for (int i = 0; i < en.textCount(); ++i) {
    const QString name = QString::fromLatin1(textFieldName(static_cast<Txt>(i)));
    names << name;
    texts.append({name, en.textAt(i)});
  }
  for (auto it = en.extraTexts().begin(); it != en.extraTexts().end(); ++it) {
    names << it.key();
    texts.append({it.key(), it.value()});
  }
  // For nExpenses the name looked for is nExpensesOne. A new plural text fails here until it gets
  // such a partner or is entered in one of the three sets above with its reason.
  for (const auto& [name, english] : texts) {
    if (!plural.match(english).hasMatch()) continue;
    if (singularElsewhere.contains(name) || neverOne.contains(name) || notShown.contains(name)) continue;
    EXPECT_TRUE(names.contains(name + u"One"_s)) << name.toStdString() << ": " << english.toStdString();
  }
}

}  // namespace
}  // namespace qirvane
