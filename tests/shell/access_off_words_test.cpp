// The words of a turned-off access are one text: the screen a deactivated member sees,
// the owner's question before he turns it off, and the notice after a sign-in ended
// say it alike in every language.
#include <gtest/gtest.h>

#include "core/auth/access_end.h"
#include "core/l10n/strings.h"
#include "features/common/account/shell_texts.h"
#include "support/memory_language.h"

namespace qirvane {
namespace {

TEST(AccessOffWords, TheDeactivatedScreenTheOwnersQuestionAndTheNoticeSayTheSame) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    test::MemoryLanguage language(lang);
    SCOPED_TRACE(appLanguageName(lang).toStdString());
    const QString screen = shellText(ShellText::deactivated);
    EXPECT_EQ(stringsFor(lang)[Txt::accessTurnedOff], screen) << "the owner's Deactivate question";
    EXPECT_EQ(accessEndText(AccessEnd{QStringLiteral("u"), false, 0}), screen) << "the notice after the sign-in ended";
  }
}

}  // namespace
}  // namespace qirvane
