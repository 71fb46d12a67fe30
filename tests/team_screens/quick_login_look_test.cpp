// The quick login sheet's phone help line: at most two lines, a longer one cut with an
// ellipsis, in both themes at both widths.
#include <QApplication>

#include <gtest/gtest.h>

#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/people/quick_employee_login.h"
#include "support/event_wait.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

TEST(QuickLoginSheet, ThePhoneHelpLineTakesAtMostTwoLines) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const int width : {120, 390, 1280}) {
      AddEmployeeSheet sheet(QStringLiteral("Kashif"), QStringLiteral("0311 5550000"));
      sheet.resize(width, 420);
      sheet.show();
      QApplication::processEvents();
      auto* help = sheet.findChild<AutoText*>(QStringLiteral("quickPhoneHelp"));
      ASSERT_TRUE(help);
      const AutoTextItem& item = help->item();
      EXPECT_LE(item.lineCount(), 2) << width;
      if (width == 120) {
        EXPECT_TRUE(item.isElided()) << "a line too long for two is cut";
        continue;
      }
      test::savePng(&sheet, QStringLiteral("quick_login_sheet_%1_%2").arg(dark ? u"dark" : u"light").arg(width));
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
