// The program's root over a real boot, as the window's life runs: a reboot shows the
// brand frame and nothing of the old account, a press beside every control drops the
// text focus, the place is saved with the tab of the mode, coming back to the window
// reads the remote configuration again, "system" takes the desktop's colours, and the
// locale is English (UK).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/account/resume_session.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/app_config_repo.h"
#include "core/theme/platform_scheme.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/portal/customer_mode.h"
#include "support/keyboard.h"
#include "support/live_animations.h"
#include "wiring/staff_boot.h"

namespace qirvane {
namespace {

class RootLifecycle : public test::StaffBoot {};

// A row that acts on the release alone, as the note suggestions do.
class ReleaseOnlyRow : public QWidget {
 public:
  explicit ReleaseOnlyRow(QWidget* parent) : QWidget(parent) { setMinimumHeight(30); }
  int taps = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override { ++taps; }
};

TEST_F(RootLifecycle, ARebootShowsOnlyTheBrandFrameUntilTheNextAccountIsUp) {
  QPointer<QWidget> oldRoot = runner->root();
  spawn(runner->reboot(std::nullopt), runner.get(), QStringLiteral("test reboot"));
  // The old screens are gone at once; the window holds the plain brand colour.
  EXPECT_TRUE(oldRoot.isNull());
  auto* frame = window.findChild<QWidget*>(QStringLiteral("rebootFrame"));
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->autoFillBackground());
  EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(0xFF0369A1));
  EXPECT_TRUE(frame->findChildren<QWidget*>().isEmpty());
  ASSERT_TRUE(until([&] { return runner->root() && runner->boot() && AppRouter::instance().currentLocation() == "/"; }));
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("rebootFrame")), nullptr);
}

TEST_F(RootLifecycle, APressNoControlTakesDropsTheTextFocus) {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  auto* field = new QLineEdit(page);
  auto* label = new QLabel(QStringLiteral("Total"), page);
  auto* button = new QPushButton(QStringLiteral("Save"), page);
  auto* key = new QPushButton(QStringLiteral("7"), page);  // a keypad key types into the field
  key->setFocusPolicy(Qt::NoFocus);
  auto* row = new ReleaseOnlyRow(page);  // a suggestion row under the field
  auto* empty = new QWidget(page);
  empty->setMinimumHeight(80);
  l->addWidget(field);
  l->addWidget(label);
  l->addWidget(button);
  l->addWidget(key);
  l->addWidget(row);
  l->addWidget(empty);
  AppRouter::instance().view()->pushPage(page, QStringLiteral("/focus-test"));
  settle();
  struct Case {
    QWidget* pressed;
    bool fieldKeepsFocus;
  } cases[] = {{empty, false}, {label, false}, {key, true}, {row, true}, {button, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromLatin1(c.pressed->metaObject()->className()).toStdString());
    row->taps = 0;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    test::clickThroughWindow(c.pressed);
    EXPECT_EQ(field->hasFocus(), c.fieldKeepsFocus);
    if (c.pressed == row) {
      EXPECT_EQ(row->taps, 1);
    }
  }
  // The button took the focus for itself; the empty page takes it from the button too.
  test::clickThroughWindow(button);
  ASSERT_TRUE(button->hasFocus());
  test::clickThroughWindow(empty);
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// (A customer's portal tab is kept the same way, but on this desktop customer mode
// always stands on the block page, which is never resumed.)
TEST_F(RootLifecycle, ThePlaceIsSavedWithItsModeAndTabAndOnLeaving) {
  container().read(resumeEnabledProvider).set(true);
  struct Case {
    QString mode;
    int homeTab;
    int customerTab;
    int savedTab;
  } cases[] = {
      {appmode::kEmployee, 3, 2, 3},
      {appmode::kShopkeeper, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.toStdString());
    container().read(appModeProvider).set(c.mode);
    container().read(homeTabProvider).set(c.homeTab);
    container().read(customerShellIndexProvider).set(c.customerTab);
    settle(50);
    const auto place = ResumeSession::read(db());
    ASSERT_TRUE(place);
    EXPECT_EQ(place->mode, c.mode);
    EXPECT_EQ(place->tab, c.savedTab);
  }
  // Leaving the window saves the place even when nothing moved since.
  db().deleteSetting(QStringLiteral("resume_last_place"));
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  ASSERT_TRUE(ResumeSession::read(db()));
  EXPECT_EQ(ResumeSession::read(db())->tab, 1);
}

TEST_F(RootLifecycle, ComingBackToTheWindowReadsTheRemoteConfigurationAgain) {
  ASSERT_TRUE(AppConfigRepo::notifiers().walletsEnabled.value());
  backend->table(QStringLiteral("app_config")) << Payload::parse(QByteArray(R"({"key":"features","value":{"wallets":false}})"));
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  settle(50);
  EXPECT_TRUE(AppConfigRepo::notifiers().walletsEnabled.value());  // leaving reads nothing
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(until([] { return !AppConfigRepo::notifiers().walletsEnabled.value(); }));
  backend->table(QStringLiteral("app_config")).clear();
  AppConfigRepo::notifiers().walletsEnabled.set(true);
}

TEST_F(RootLifecycle, SystemThemeTakesTheDesktopsColours) {
  ThemeController& themes = ThemeController::instance();
  const QByteArray gtk = qgetenv("GTK_THEME");
  ASSERT_FALSE(PlatformScheme::instance().prefersDark()) << "this test's desktop starts light";
  struct Case {
    ThemeMode mode;
    const char* desktop;  // the variant the desktop asks for
    Brightness shown;
  } cases[] = {
      {ThemeMode::system, "Adwaita:dark", Brightness::dark}, {ThemeMode::system, "Adwaita", Brightness::light},
      {ThemeMode::light, "Adwaita:dark", Brightness::light}, {ThemeMode::dark, "Adwaita", Brightness::dark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((themeModeName(c.mode) + " on " + c.desktop).toStdString());
    qputenv("GTK_THEME", c.desktop);
    container().read(themeModeProvider).setMode(ThemeMode::light == c.mode ? ThemeMode::dark : ThemeMode::light);
    container().read(themeModeProvider).setMode(c.mode);
    settle(20);
    EXPECT_EQ(themes.theme().brightness, c.shown);
  }
  if (gtk.isNull())
    qunsetenv("GTK_THEME");
  else
    qputenv("GTK_THEME", gtk);
  container().read(themeModeProvider).setMode(ThemeMode::light);
}

// A change of theme while the window is shown lays a picture of the old look over the
// new one and fades it out over 200 ms, evenly.
TEST_F(RootLifecycle, AThemeChangeFadesTheOldLookOut) {
  QWidget* top = runner->root()->window();
  const auto overlay = [top] { return top->findChild<QWidget*>(QStringLiteral("themeFadeOverlay")); };
  {
    test::LiveAnimations live;
    container().read(themeModeProvider).setMode(ThemeMode::dark);
    ASSERT_TRUE(until([&] { return overlay() != nullptr; }, 2000));
    EXPECT_EQ(ThemeController::instance().theme().brightness, Brightness::dark);
    auto* fade = overlay()->findChild<QPropertyAnimation*>();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), ThemeController::kBlendMs);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::Linear);
    fade->setCurrentTime(fade->duration());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(overlay(), nullptr);
  }
  // Without motion the new look is simply there.
  container().read(themeModeProvider).setMode(ThemeMode::light);
  settle(20);
  EXPECT_EQ(ThemeController::instance().theme().brightness, Brightness::light);
  EXPECT_EQ(overlay(), nullptr);
}

TEST_F(RootLifecycle, TheLanguageIsTheUsersOwnPreferenceAndFollowsTheirOtherDevices) {
  LanguageNotifier& language = container().read(languageProvider);
  UserPrefs prefs(db());
  const auto queued = [&] { return count("SELECT COUNT(*) FROM outbox WHERE table_name = 'user_settings'"); };
  const qint64 before = queued();
  // Chosen here: the user's preference (queued for the user's other devices) and the
  // account's setting.
  language.setValue(AppLanguage::ur);
  EXPECT_EQ(prefs.get(QStringLiteral("language")), "ur");
  EXPECT_EQ(db().getSetting(QStringLiteral("language")), "ur");
  EXPECT_EQ(queued(), before + 1);
  // Chosen on another device and pulled: this window follows, and so does the setting.
  db().connection().run(QStringLiteral("UPDATE user_settings SET value = 'hi', updated_at = updated_at + 1 "
                                       "WHERE user_id = ? AND key = 'language'"),
                        test::kBootStaff);
  db().announce({QStringLiteral("user_settings")});
  EXPECT_TRUE(until([&] { return language.value() == AppLanguage::hi; }));
  EXPECT_EQ(db().getSetting(QStringLiteral("language")), "hi");
  EXPECT_EQ(queued(), before + 1);  // nothing sent back
  language.setValue(AppLanguage::en);
}

TEST_F(RootLifecycle, TheLocaleIsEnglishUk) {
  const QLocale locale;
  EXPECT_EQ(locale.name(), "en_GB");
  EXPECT_EQ(locale.firstDayOfWeek(), Qt::Monday);
  EXPECT_EQ(locale.toString(QDate(2026, 3, 5), QLocale::ShortFormat), "05/03/2026");
}

}  // namespace
}  // namespace qirvane
