// The desktop shortcuts over the home shell: the new-item route by tab and destination,
// keys left to a focused text field, leaving a pushed page, the update notice, and
// Backspace and the palette.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QSet>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include "features/products/label_screen.h"
#include "features/products/product_folder_menu.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/item_scan_hook.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/history/ready_docs_screen.h"
#include "features/common/home/insight_providers.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "core/nav/app_router.h"
#include "core/util/animation_speed.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "features/common/account/access_gate.h"
#include "entry/app_root.h"
#include "features/shell/desktop_shortcuts.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/shell/home_shell.h"
#include "features/shell/sidebar_editor.h"
#include "features/shell/wide_home_shell.h"
#include "features/splash/update_required_screen.h"
#include "features/backup/media_job_banner.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_text.h"
#include "qt_print.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "shell_fixture.h"
#include "support/event_wait.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/documents/doc_preview_hooks.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/more/more_hooks.h"
#include "features/portal/customer_gates.h"

using namespace qirvane;

namespace {

using qirvane::test::ShellFixture;

// With no destination the tab decides: 1 gives the customer form, 3 the product form, and 0, 2 and
// 4 the khata form. A destination outranks the tab, so "/settings" with tab 3 gives "/new-khata",
// not "/product/new".
TEST(DesktopShortcuts, NewItemRouteByTabAndDestination) {
  EXPECT_EQ(newItemRouteFor(std::nullopt, 1), QStringLiteral("/party/new?kind=customer"));
  EXPECT_EQ(newItemRouteFor(std::nullopt, 3), QStringLiteral("/product/new"));
  for (int tab : {0, 2, 4}) EXPECT_EQ(newItemRouteFor(std::nullopt, tab), QStringLiteral("/new-khata"));
  EXPECT_EQ(newItemRouteFor(QStringLiteral("/settings"), 3), QStringLiteral("/new-khata"));
}

TEST(DesktopShortcuts, KeysAreLeftToAFocusedTextField) {
  ShellFixture f(1280, 800);
  // Tab 3 is the one whose N route is "/product/new", which the check on the current location
  // further down relies on.
  f.setTab(3);
  auto* field = new QLineEdit(f.shell->tabs()->widget(3));
  field->show();
  field->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), field);
  // Both an "n" and Backspace are shortcuts elsewhere, so the field must take all four keys: "nan"
  // less its last letter is "na", and the location count stays 1.
  QTest::keyClicks(field, QStringLiteral("nan"));
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), QStringLiteral("na"));
  EXPECT_EQ(AppRouter::instance().locations().size(), 1);

  // Outside the text field N opens the stock form once; modified N does nothing.
  f.shell->setFocus();
  QApplication::processEvents();
  // Shift+N and Ctrl+N go first, while the count is still 1, so a page opened by either of them
  // would show as 2.
  QTest::keyClick(f.shell, Qt::Key_N, Qt::ShiftModifier);
  QTest::keyClick(f.shell, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(AppRouter::instance().locations().size(), 1);
  QTest::keyClick(f.shell, Qt::Key_N);
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/product/new"));
  // On the pushed page N does nothing; Backspace goes back.
  QWidget* pushed = AppRouter::instance().view()->top();
  pushed->setFocusPolicy(Qt::StrongFocus);
  pushed->setFocus();
  QTest::keyClick(pushed, Qt::Key_N);
  // The two locations are the shell and the product form. A second N must not stack another form
  // on it, which would make 3.
  EXPECT_EQ(AppRouter::instance().locations().size(), 2);
  QTest::keyClick(pushed, Qt::Key_Backspace);
  EXPECT_EQ(AppRouter::instance().locations().size(), 1);
}

// Escape and Alt+Left go back from a pushed page, even out of its text field; on the
// shell itself they do nothing (no exit question).
TEST(DesktopShortcuts, EscapeAndAltLeftLeaveAPushedPage) {
  ShellFixture f(1280, 800);
  f.setTab(3);
  // Each pass starts and ends with one location: the key is tried on the shell, N pushes a page,
  // and the same key takes it away again. The second pass can therefore reuse the fixture as it
  // stands.
  for (const auto& [key, mods] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Left, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
    // N is left to a text field that has focus, so the shell must hold the focus before N can push
    // the page.
    f.shell->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.shell, key, mods);
    EXPECT_EQ(AppRouter::instance().locations().size(), 1);
    EXPECT_EQ(f.exitDialog(), nullptr);
    QTest::keyClick(f.shell, Qt::Key_N);
    ASSERT_EQ(AppRouter::instance().locations().size(), 2);
    QWidget* pushed = AppRouter::instance().view()->top();
    auto* field = new QLineEdit(pushed);
    field->show();
    field->setFocus();
    QApplication::processEvents();
    // The key goes to the field itself. Unlike Backspace, which edits the text there, Escape and
    // Alt+Left must still leave the page.
    QTest::keyClick(field, key, mods);
    EXPECT_EQ(AppRouter::instance().locations().size(), 1) << int(key);
  }
}

// The update notice keeps the keyboard: Tab stays on it, and the keys the window
// would act on, and typed text, reach nothing of the page hidden under it (the shell
// itself, then a page pushed over it).
TEST(DesktopShortcuts, TheUpdateNoticeKeepsEveryKey) {
  for (const bool pushed : {false, true}) {
    SCOPED_TRACE(pushed);
    ShellFixture f(1280, 800);
    int palettes = 0;
    // Counts the calls in place of opening a palette. The lambda refers to this pass's local
    // counter, so each pass installs its own.
    shellActions().showCommandPalette = [&](QWidget*) { ++palettes; };
    f.setTab(3);
    if (pushed) QTest::keyClick(f.shell, Qt::Key_N);
    const qsizetype pages = AppRouter::instance().locations().size();
    ASSERT_EQ(pages, pushed ? 2 : 1);
    QWidget* page = pushed ? AppRouter::instance().view()->top() : f.shell->tabs()->widget(3);
    // The field sits on the page that the notice will cover and would show any typed letter that
    // got through.
    auto* field = new QLineEdit(page);
    field->show();
    installUpdateGate(f.root, f.container);
    f.container.read(updateRequiredProvider).set(true);
    QApplication::processEvents();
    auto* notice = f.root->findChild<UpdateRequiredScreen*>();
    ASSERT_TRUE(notice);
    // The keys come in groups: Tab and Backtab try to move the focus off, Escape, Alt+Left and
    // Backspace to go back, N and Ctrl+K to open something, and A is plain text.
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_Tab, {}},       {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Tab, {}},
                {Qt::Key_Escape, {}},    {Qt::Key_Left, Qt::AltModifier},      {Qt::Key_Backspace, {}},
                {Qt::Key_N, {}},         {Qt::Key_K, Qt::ControlModifier},     {Qt::Key_A, {}}};
    for (const auto& k : keys) {
      SCOPED_TRACE(int(k.key));
      // Each key goes to whatever holds the focus at that moment, as from a real keyboard, with
      // the window as the fallback when nothing does.
      QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &f.window;
      QTest::keyClick(to, k.key, k.mods);
      QApplication::processEvents();
      EXPECT_EQ(QApplication::focusWidget(), notice);
      // Equality catches both directions: over the bare shell a leaked N would make 1 into 2, and
      // over the pushed page a leaked Escape would make 2 into 1.
      EXPECT_EQ(AppRouter::instance().locations().size(), pages);
      EXPECT_EQ(palettes, 0);
      EXPECT_TRUE(field->text().isEmpty());
    }
    // Focus that a page below takes for itself comes back to the notice.
    field->setFocus();
    // Pending events run before the check, so the notice may take the focus back at once or
    // through the event loop.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), notice);
    f.container.read(updateRequiredProvider).set(false);
  }
}

TEST(DesktopShortcuts, BackspaceClosesADockedPanelFirstAndPaletteNeedsABusiness) {
  ShellFixture f(1280, 800);
  int palettes = 0;
  shellActions().showCommandPalette = [&](QWidget*) { ++palettes; };
  // The panel is opened from the wide shell's current content. The returned handle reports through
  // isDone() when the panel has closed.
  auto panel = openAppSheet(f.shell->wideShell()->currentContent(), [] { return new QWidget; });
  f.shell->setFocus();
  QTest::keyClick(f.shell, Qt::Key_Backspace);
  EXPECT_TRUE(panel->isDone());
  // Backspace is used up by the panel, so the shell does not go on to its exit question.
  EXPECT_EQ(f.exitDialog(), nullptr);
  QTest::keyClick(f.shell, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(palettes, 1);
  // Empty feeds leave the shell without a business. The first Ctrl+K raised the count to 1, and it
  // must still be 1 after the second.
  f.shell->setFeeds(ShellFeeds{});
  QTest::keyClick(f.shell, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(palettes, 1);
}

}  // namespace
