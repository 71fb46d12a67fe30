// Notification preferences: the switches read the stored map (only false is off),
// "All alerts" writes all seven keys whatever is shown, other keys survive every write.
#include <QCheckBox>

#include "core/repos/team_repos.h"
#include "features/settings/notification_prefs_screen.h"
#include "settings_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// The method store() hides the fixture's backend member of the same name; inside this class the
// backend is reachable only as SettingsFixture::store.
class NotificationPrefsTest : public test::SettingsFixture {
 protected:
  // Replaces the owner's whole row, so nothing from an earlier case survives, and announces it for
  // a screen that is already open.
  void store(const QString& json) {
    db->connection().run(QStringLiteral("INSERT OR REPLACE INTO profiles (user_id, full_name, notification_prefs, updated_at) "
                                        "VALUES (?, 'Owner', ?, 0)"),
                         ownerId, json);
    db->announce({QStringLiteral("profiles")});
  }
  // Reads the database and not the screen, so a check on it proves that the write arrived.
  Payload stored() {
    return Payload::parse(text(QStringLiteral("SELECT notification_prefs FROM profiles WHERE user_id = '%1'").arg(ownerId)));
  }
  // Waits until the screen shows the stored map.
  bool shows(NotificationPrefsScreen* s, const QString& key, bool on) {
    // The announced change reaches the screen through the event loop, so the switch is rendered
    // and read again until it agrees or three seconds have passed.
    return test::waitFor([&] {
      s->renderNow();
      return s->switchOf(key)->isChecked() == on;
    }, 3000);
  }
};

// A zero, a string and a null all leave a switch on. With {"notify_chat":false} that one switch is
// off, the other six are on and "all" stays on; it goes off only in the last case, where the seven
// keys are all false.
TEST_F(NotificationPrefsTest, OnlyFalseTurnsAKeyOff) {
  const struct {
    const char* json;
    bool allOn;
    QStringList off;
  } cases[] = {
      {"{}", true, {}},
      {"not json", true, {}},
      {"[false]", true, {}},
      {"{\"notify_chat\":0,\"notify_payments\":\"no\",\"notify_learn\":null}", true, {}},
      {"{\"notify_chat\":false}", true, {"notify_chat"}},
      {"{\"notify_payments\":false,\"notify_chat\":false,\"notify_activity\":false,\"installment_reminders\":false,"
       "\"promise_reminders\":false,\"guarantor_alerts\":false,\"notify_learn\":false}",
       false, notificationPrefKeys()},
  };
  // One screen goes through all the cases, so each map also has to undo what the one before it
  // showed.
  auto* s = push(new NotificationPrefsScreen(*container));
  for (const auto& c : cases) {
    store(QString::fromLatin1(c.json));
    const auto matches = [&] {
      s->renderNow();
      bool all = s->switchOf(QStringLiteral("all"))->isChecked() == c.allOn;
      // The switches are judged together, so a state in which just some have changed is waited
      // through and not reported.
      for (const QString& key : notificationPrefKeys()) all = all && s->switchOf(key)->isChecked() == !c.off.contains(key);
      return all;
    };
    EXPECT_TRUE(test::waitFor(matches, 3000)) << c.json;
  }
}

TEST_F(NotificationPrefsTest, WritesKeepOtherKeysAndAllAlertsCoversHiddenRows) {
  // The key "sound" has no switch here and stands for whatever else the map may hold.
  store(QStringLiteral("{\"notify_chat\":false,\"sound\":\"bell\"}"));
  container->read(appModeProvider).set(QStringLiteral("employee"));
  auto* s = push(new NotificationPrefsScreen(*container));
  ASSERT_TRUE(shows(s, QStringLiteral("notify_chat"), false));
  // Hidden for an employee, yet setAll(false) below has to write this key too.
  EXPECT_FALSE(s->rowShown(QStringLiteral("notify_learn")));
  EXPECT_TRUE(s->rowShown(QStringLiteral("guarantor_alerts")));
  s->setAll(false);
  Payload p = stored();
  // The fallback is true, so a key that was left out of the write fails here just as a true one
  // does.
  for (const QString& key : notificationPrefKeys()) EXPECT_FALSE(p.boolean(key, true)) << key.toStdString();
  EXPECT_EQ(p.str(QStringLiteral("sound")), QStringLiteral("bell"));
  ASSERT_TRUE(shows(s, QStringLiteral("all"), false));
  // One row on turns "All alerts" on.
  s->set(QStringLiteral("promise_reminders"), true);
  ASSERT_TRUE(shows(s, QStringLiteral("all"), true));
  p = stored();
  EXPECT_TRUE(p.boolean(QStringLiteral("promise_reminders"), false));
  EXPECT_EQ(p.str(QStringLiteral("sound")), QStringLiteral("bell"));
  // One write by setAll and one by set; the row made by store() is plain SQL and adds none.
  EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'profiles'")), 2);
  // The mode changes under the open screen, and the hidden row has to come back without a new
  // page.
  container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
  s->renderNow();
  EXPECT_TRUE(s->rowShown(QStringLiteral("notify_learn")));
}

TEST_F(NotificationPrefsTest, TheIntroSaysTheChoiceFollowsTheUser) {
  auto* s = push(new NotificationPrefsScreen(*container));
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    language.notifier().setValue(lang);
    s->renderNow();
    // The Urdu and Hindi texts are expected to hold the same Latin word, so one check serves the
    // three languages.
    const QString intro = s->findChild<QLabel*>(QStringLiteral("notifIntro"))->text();
    EXPECT_FALSE(intro.contains(QStringLiteral("this device"))) << appLanguageName(lang).toStdString();
    EXPECT_TRUE(intro.contains(QStringLiteral("devices"))) << appLanguageName(lang).toStdString();
  }
  language.notifier().setValue(AppLanguage::en);
}

TEST_F(NotificationPrefsTest, Pictures) {
  store(QStringLiteral("{\"notify_chat\":false}"));
  savePictures(QStringLiteral("settings_notification_prefs"), [this] { return new NotificationPrefsScreen(*container); });
}

}  // namespace
}  // namespace qirvane
