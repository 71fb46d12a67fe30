// On the backend the program runs on this computer, which sends no mail, the code
// screen of a password reset says in which file the code is.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "features/signin/reset_screens.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Returns the text the code screen shows for one value of the variable, or an empty string if the
// label is not found. The variable is set before the screen is built, and removed at the end so
// that it does not reach later tests in this process.
QString sentToText(const QByteArray& mailDrop) {
  // An empty argument means the variable is absent, not present with an empty value.
  if (mailDrop.isEmpty()) qunsetenv("QIRVANE_BACKEND_MAIL_DROP");
  else qputenv("QIRVANE_BACKEND_MAIL_DROP", mailDrop);
  ProviderContainer container;
  OtpArgs args;
  args.email = QStringLiteral("a@shop.test");
  OtpScreen screen(container, args);
  screen.resize(900, 620);
  screen.show();
  QApplication::processEvents();
  auto* sentTo = screen.findChild<AutoText*>(QStringLiteral("otpSentTo"));
  const QString text = sentTo ? sentTo->text() : QString();
  if (!mailDrop.isEmpty()) test::savePng(&screen, QStringLiteral("otp_mail_drop"));
  qunsetenv("QIRVANE_BACKEND_MAIL_DROP");
  return text;
}

TEST(OtpMailDrop, TheCodeScreenNamesTheMailDropOfTheLocalBackend) {
  const Strings& s = currentStrings();
  EXPECT_EQ(sentToText({}), s[Txt::codeSentTo] + QStringLiteral(" a@shop.test"));
  const QString inFile = sentToText("/home/a/.local/share/qirvane-backend/backend-mail.txt");
  EXPECT_TRUE(inFile.contains(QStringLiteral("/home/a/.local/share/qirvane-backend/backend-mail.txt"))) << inFile.toStdString();
  EXPECT_TRUE(inFile.contains(QStringLiteral("a@shop.test"))) << inFile.toStdString();
  // Containing the path is not enough: the usual "sent to" wording must be replaced, since no mail
  // goes to that address.
  EXPECT_FALSE(inFile.startsWith(s[Txt::codeSentTo])) << inFile.toStdString();
}

}  // namespace
}  // namespace qirvane
