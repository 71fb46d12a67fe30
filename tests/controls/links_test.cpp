/*
 * Checks how typed phone numbers, mail addresses and texts become links, and how those links are
 * opened. The link tests are tables of typed input and expected URL, compared in encoded form; the
 * digit test also runs each number through the import, the phone comparison and the form's check.
 * The launch tests replace the URL launcher with a handler that records each address and answers
 * true, false or an error as the test asks, so nothing is opened outside the program.
 */
#include <gtest/gtest.h>

#include "core/format/khata_phone.h"
#include "core/import/customer_import.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/util/errors.h"
#include "features/common/kit/outside_links.h"
#include "features/parties/party_form_logic.h"
#include "support/await.h"

namespace qirvane {
namespace {

// One table row: what the user typed, as UTF-8, and the digits expected in the WhatsApp link.
struct WhatsAppCase {
  const char* typed;
  const char* digits;
};

TEST(OutsideLinks, WhatsAppDigitsFromTypedNumbers) {
  const WhatsAppCase cases[] = {
      {"0300-123 4567", "923001234567"},   // national: single 0 becomes 92
      {"+92 300 1234567", "923001234567"}, // plus dropped
      {"0092 300 1234567", "923001234567"},// international prefix dropped, not 920092...
      {"92300 1234567", "923001234567"},   // unchanged start
      {"(0300) 123-4567 ext", "923001234567"},
      {"3001+234", "3001+234"},            // a plus in the middle stays
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(whatsAppDigits(QString::fromUtf8(c.typed)), QString::fromLatin1(c.digits)) << c.typed;
}

TEST(OutsideLinks, LinkBuilding) {
  struct Case {
    QUrl url;
    const char* expected;
  };
  // A missing text and an empty one differ for WhatsApp: without the argument there is no query,
  // while an empty string gives "?text=". For an SMS an empty body leaves the query out.
  const Case cases[] = {
      {whatsAppLink(QStringLiteral("0300-1234567"), QStringLiteral("Hi there")), "https://wa.me/923001234567?text=Hi%20there"},
      {whatsAppLink(QStringLiteral("+92 300 1234567")), "https://wa.me/923001234567"},
      {whatsAppLink(QStringLiteral("0300"), QString()), "https://wa.me/92300?text="},
      {whatsAppLink(QStringLiteral("0300"), QStringLiteral("a&b=c?")), "https://wa.me/92300?text=a%26b%3Dc%3F"},
      {telLink(QStringLiteral("(0300) 123-45 67")), "tel:03001234567"},
      {telLink(QStringLiteral("+92 300")), "tel:+92300"},
      {smsLink(QStringLiteral("0300 1"), QString()), "sms:03001"},
      {smsLink(QStringLiteral("0300 1"), QStringLiteral("Pay Rs 500")), "sms:03001?body=Pay%20Rs%20500"},
      {mailtoLink(QStringLiteral("  shop@example.com ")), "mailto:shop%40example.com"},
      {mailtoLink(QStringLiteral("a@b.com?cc=x@y.com&body=hi")), "mailto:a%40b.com%3Fcc%3Dx%40y.com%26body%3Dhi"},
  };
  for (const auto& c : cases) {
    // Compared fully encoded, because the default form of toString() shows some escapes decoded,
    // "%20" as a space for one, and would hide a wrong encoding.
    EXPECT_EQ(c.url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.expected));
  }
  // A "?" in the address stays part of the address: no query, so no headers.
  EXPECT_FALSE(mailtoLink(QStringLiteral("a@b.com?cc=x@y.com&body=hi")).hasQuery());
  // When no digit, or nothing but spaces, is left of the input, the result is an empty URL, which
  // the open functions take as nothing to open.
  EXPECT_TRUE(telLink(QStringLiteral("call me")).isEmpty());
  EXPECT_TRUE(mailtoLink(QStringLiteral("   ")).isEmpty());
}

// A phone typed on an Urdu, Arabic, Hindi or full-width keyboard is the same number
// as in ASCII digits: the links dial it, the import stores it in ASCII, the form
// accepts both, and both compare equal. A number with no digit gives no link.
TEST(OutsideLinks, PhonesInAnyScriptsDigitsDialTheSameNumber) {
  // The expected strings are what each consumer makes of the same typed number. An empty `wa` or
  // `tel` means that no link may come out.
  struct Case {
    const char* typed;
    const char* wa;   // empty: no link
    const char* tel;
    const char* stored;
  };
  // The stored form turns the digits to ASCII but keeps spaces, dashes and a leading plus, as in
  // "0300 1234567". A number typed without its leading 0, 3001234567, is stored as 03001234567,
  // while both links keep it as typed. Text without a digit is stored unchanged.
  const Case cases[] = {
      {"\u06F0\u06F3\u06F0\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7", "https://wa.me/923001234567", "tel:03001234567", "03001234567"},
      {"+\u06F9\u06F2 \u06F3\u06F0\u06F0-\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7", "https://wa.me/923001234567", "tel:+923001234567",
       "+92 300-1234567"},
      {"\u0660\u0663\u0660\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667", "https://wa.me/923001234567", "tel:03001234567", "03001234567"},
      {"\u0966\u0969\u0966\u0966\u0967\u0968\u0969\u096A\u096B\u096C\u096D", "https://wa.me/923001234567", "tel:03001234567", "03001234567"},
      {"\uFF10\uFF13\uFF10\uFF10\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17", "https://wa.me/923001234567", "tel:03001234567", "03001234567"},
      {"0300 \u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7", "https://wa.me/923001234567", "tel:03001234567", "0300 1234567"},
      {"\U0001D7CE\U0001D7D1\U0001D7CE\U0001D7CE\U0001D7CF\U0001D7D0\U0001D7D1\U0001D7D2\U0001D7D3\U0001D7D4\U0001D7D5",
       "https://wa.me/923001234567", "tel:03001234567", "03001234567"},  // beyond the first plane: a surrogate pair each
      {"\u06F3\u06F0\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7", "https://wa.me/3001234567", "tel:3001234567", "03001234567"},
      {"call me", "", "", "call me"},
      {"+ -", "", "", "+ -"},
  };
  for (const Case& c : cases) {
    const QString typed = QString::fromUtf8(c.typed);
    EXPECT_EQ(whatsAppLink(typed).toString(QUrl::FullyEncoded), QString::fromLatin1(c.wa)) << c.typed;
    // `!*c.wa` is true when the expected string is empty. A text to send does not make up for a
    // missing number once something was typed.
    EXPECT_EQ(whatsAppLink(typed, QStringLiteral("Hi")).isEmpty(), !*c.wa) << c.typed;
    EXPECT_EQ(telLink(typed).toString(QUrl::FullyEncoded), QString::fromLatin1(c.tel)) << c.typed;
    EXPECT_EQ(smsLink(typed, QString()).isEmpty(), !*c.tel) << c.typed;
    const QString stored = importing::repairPhoneForStore(typed);
    EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.typed;
    // Rows without a number stop here; there is no number to compare or to accept.
    if (!*c.tel) continue;
    EXPECT_EQ(normPhone(typed), normPhone(stored)) << c.typed;
    // The form has to accept the number both as typed and as the import stored it.
    // validatePartyPhone() gives back something that tests false when it has no complaint.
    for (const QString& inForm : {typed, stored})
      EXPECT_FALSE(validatePartyPhone(currentStrings(), inForm, 0, QStringLiteral("customer"), false)) << c.typed;
  }
  // No number at all is a share WhatsApp sends to whoever the user picks.
  EXPECT_EQ(whatsAppLink(QString(), QStringLiteral("Hi")).toString(QUrl::FullyEncoded), QStringLiteral("https://wa.me/?text=Hi"));
}

// A URL launcher that answers from a script and remembers what it was asked.
class LaunchFixture : public ::testing::Test {
 protected:
  // Registers a handler for "launch". It notes the address first, then throws if failWith is set,
  // and otherwise takes the next scripted answer. Failed launches are therefore recorded too.
  void SetUp() override {
    registry.registrarFor(QStringLiteral("UrlLauncherPlugin"))
        ->channel(channels::urlLauncher())
        .onSync(QStringLiteral("launch"), [this](const QVariantMap& a) -> QVariant {
          opened << pluginargs::string(a, "url");
          if (failWith) throw AppError::withCode(*failWith);
          return answers.isEmpty() ? true : answers.takeFirst();
        });
  }
  PluginRegistry registry;
  QStringList opened;
  // Used up from the front, one for each launch. When the list is empty the handler answers true,
  // as if the address had opened.
  QList<bool> answers;
  // While this holds a code, every launch throws an AppError with it and no scripted answer is
  // used up.
  std::optional<QString> failWith;
};

TEST_F(LaunchFixture, DialAndMailAskOnceMoreOnlyWhenNotOpened) {
  // The first launch reports that nothing opened, so dialPhone() asks again with the same address
  // and gets true. Both answers are then gone, and the mail below opens at the first try.
  answers = {false, true};
  test::await(dialPhone(QStringLiteral("0300 1234567"), &registry));
  EXPECT_EQ(opened, QStringList({QStringLiteral("tel:03001234567"), QStringLiteral("tel:03001234567")}));
  opened.clear();
  test::await(openEmail(QStringLiteral("a@b.co"), &registry));
  EXPECT_EQ(opened.size(), 1);
  opened.clear();
  // One refusal and then an empty list: a second attempt would get true and show up as a second
  // entry in `opened`.
  answers = {false};
  test::await(openSms(QStringLiteral("0300"), QString(), &registry));
  EXPECT_EQ(opened, QStringList{QStringLiteral("sms:0300")}) << "sms never asks twice";
}

TEST_F(LaunchFixture, FailuresAreSwallowedExceptForWhatsApp) {
  failWith = QStringLiteral("unavailable");
  EXPECT_NO_THROW(test::await(dialPhone(QStringLiteral("0300"), &registry)));
  EXPECT_NO_THROW(test::await(openEmail(QStringLiteral("a@b.co"), &registry)));
  EXPECT_NO_THROW(test::await(openSms(QStringLiteral("0300"), QStringLiteral("x"), &registry)));
  // openWhatsApp() lets the error through to its caller, while the three calls above end quietly
  // on the same failure.
  EXPECT_THROW(test::await(openWhatsApp(QStringLiteral("0300"), std::nullopt, &registry)), AppError);
  // The failed launches above were recorded as well, so the list is emptied before checking that
  // nothing more is asked.
  opened.clear();
  // None of these three inputs gives a link, so the launcher is not asked at all. failWith is
  // still set, but the handler is not reached.
  test::await(dialPhone(QStringLiteral("no digits"), &registry));
  test::await(openEmail(QStringLiteral("  "), &registry));
  test::await(openSms(QStringLiteral("--"), QStringLiteral("x"), &registry));
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
}  // namespace qirvane
