// The settings screen: which rows show per mode, the PIN flows, lock delays, the
// business's profit switch and currency, resuming, and the recovery sheet against
// the local backend (the PIN it stores verifies through the app lock's check).
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

#include <deque>
#include <memory>

#include "core/account/resume_session.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/team_repos.h"
#include "core/util/async.h"
#include "features/common/account/lock_service.h"
#include "features/common/kit/control_support.h"
#include "features/settings/recovery_sheet.h"
#include "features/settings/settings_screen.h"
#include "settings_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;

// The tests replace the PIN sheets and the pickers with coroutines that answer at once, then await
// the screen's own flow, so when the await returns the flow has ended and its result can be
// checked.
class SettingsScreenTest : public test::SettingsFixture {
 protected:
  // Answers the PIN sheets in order; an empty answer is a dismissed sheet.
  void answerPins(SettingsScreen* s, std::deque<std::optional<QString>> answers) {
    // Shared, because the asker stays with the screen after this function returns and each call
    // has to take the next answer from the same queue.
    auto queue = std::make_shared<std::deque<std::optional<QString>>>(std::move(answers));
    s->setPinAsker([queue](QString) -> QCoro::Task<std::optional<QString>> {
      std::optional<QString> a;
      // Once the answers run out the asker behaves like a dismissed sheet, so a flow that asks too
      // often ends instead of reading an empty queue.
      if (!queue->empty()) {
        a = queue->front();
        queue->pop_front();
      }
      co_return a;
    });
  }
  // Counts the changes waiting to be sent for one table, which tells a real write from a call that
  // did nothing.
  qint64 outbox(const char* table) {
    return count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = '%1'").arg(QLatin1String(table)));
  }
};

TEST_F(SettingsScreenTest, RowsFollowTheModeTheBusinessAndTheLock) {
  const QStringList always{"headGeneral", "rowLanguage", "rowAppearance", "rowResume", "headLock", "rowAppLock", "headAbout", "rowAbout"};
  struct Case {
    const char* mode;
    bool business;
    bool pin;
    QStringList extra;
  };
  // A customer with a business and a PIN gets the lock delay but no business rows. A shopkeeper
  // always gets the account rows, and the currency and profit rows only with an active business.
  const Case cases[] = {
      {"employee", true, false, {}},
      {"customer", true, true, {"rowLockAfter"}},
      {"shopkeeper", false, false, {"headAccount", "rowTwoFactor", "rowRecovery"}},
      {"shopkeeper", true, false, {"rowCurrency", "khataProfitSwitch", "headAccount", "rowTwoFactor", "rowRecovery"}},
  };
  // The row exists in all the cases; what differs is whether its id is the active one.
  business(QStringLiteral("b1"), QStringLiteral("Madina Traders"), 1);
  for (const Case& c : cases) {
    container->read(appModeProvider).set(QString::fromLatin1(c.mode));
    if (c.business) container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    else container->read(activeBusinessIdProvider).clear();
    // The lock outlives the page, so each case sets or clears the PIN itself and does not inherit
    // the one before.
    if (c.pin) container->read(lockServiceProvider).setPin(QStringLiteral("1111"));
    else container->read(lockServiceProvider).disable();
    auto* s = push(new SettingsScreen(*container));
    QStringList expected = always + c.extra;
    QStringList shown = s->visibleRows();
    // Both lists are sorted, so the test compares which rows show and not their order.
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected) << c.mode << " business " << c.business;
    // Biometrics answer unavailable on this desktop: the switch never shows.
    EXPECT_TRUE(s->row(QStringLiteral("rowBiometric"))->isHidden());
    // Removes this case's page, so the next mode change does not reach an old screen.
    stack->pop();
    settle();
  }
}

// Turning the lock on asks twice and stores the PIN when both answers agree; turning it off asks
// once and checks the answer against the stored PIN.
TEST_F(SettingsScreenTest, PinIsSetOnlyWhenBothEntriesMatchAndClearedOnlyWithTheRightOne) {
  auto* s = push(new SettingsScreen(*container));
  LockService& lock = container->read(lockServiceProvider);
  const struct {
    std::deque<std::optional<QString>> answers;
    const char* snack;
  } mismatches[] = {
      {{QStringLiteral("1234"), QStringLiteral("1235")}, "PINs do not match"},
      {{QStringLiteral("1234"), std::nullopt}, "PINs do not match"},  // the second sheet dismissed
  };
  // A dismissed second sheet is treated like a different PIN and gets the same message, unlike a
  // dismissed first sheet, which ends the flow.
  for (const auto& m : mismatches) {
    answerPins(s, m.answers);
    await(s->toggleLock(true));
    EXPECT_EQ(snack(), QString::fromLatin1(m.snack));
    EXPECT_FALSE(lock.pinIsSet());
  }
  answerPins(s, {std::nullopt});  // the first sheet dismissed: nothing at all
  await(s->toggleLock(true));
  EXPECT_FALSE(lock.pinIsSet());

  answerPins(s, {QStringLiteral("4321"), QStringLiteral("4321")});
  await(s->toggleLock(true));
  EXPECT_EQ(snack(), QStringLiteral("App lock is ON"));
  s->renderNow();
  EXPECT_TRUE(s->pinSet());
  // Checked through the service as well as the screen, so the PIN that was stored is known to be
  // the one typed.
  EXPECT_TRUE(lock.verifyPin(QStringLiteral("4321")));
  EXPECT_FALSE(s->row(QStringLiteral("rowLockAfter"))->isHidden());
  EXPECT_TRUE(s->findChild<QCheckBox*>(QStringLiteral("rowAppLockSwitch"))->isChecked());

  // A wrong PIN must leave the lock as it was, or anyone holding the device could turn it off.
  answerPins(s, {QStringLiteral("0000")});
  await(s->toggleLock(false));
  EXPECT_EQ(snack(), QStringLiteral("Wrong PIN"));
  EXPECT_TRUE(lock.pinIsSet());
  answerPins(s, {QStringLiteral("4321")});
  await(s->toggleLock(false));
  EXPECT_EQ(snack(), QStringLiteral("App lock is OFF"));
  EXPECT_FALSE(lock.pinIsSet());
  // Turning the lock off also writes the biometric setting as off, so it does not come back by
  // itself with the next PIN.
  EXPECT_EQ(db->getSetting(QStringLiteral("app_lock_biometric")), QStringLiteral("0"));
}

TEST_F(SettingsScreenTest, LockDelayLabelsAndPicker) {
  const Strings& en = stringsFor(AppLanguage::en);
  // Anything up to 0 reads as at once, values below 60 as seconds, and from 60 on as whole minutes
  // rounded down: 90 / 60 gives 1 minute.
  const std::pair<int, const char*> labels[] = {{-5, "Immediately"}, {0, "Immediately"}, {15, "15 seconds"}, {59, "59 seconds"},
                                                 {60, "1 minute"},    {90, "1 minute"},   {900, "15 minutes"}};
  for (const auto& [seconds, label] : labels) EXPECT_EQ(lockAfterLabel(en, seconds), QString::fromLatin1(label)) << seconds;
  EXPECT_EQ(lockAfterChoices(), (QList<int>{0, 15, 30, 60, 300, 900}));

  container->read(lockServiceProvider).setPin(QStringLiteral("1111"));
  auto* s = push(new SettingsScreen(*container));
  // Records the delay the screen hands to the picker; with nothing stored yet that is 0.
  std::optional<int> offered;
  s->setDelayPicker([&offered](int current) -> QCoro::Task<std::optional<int>> {
    offered = current;
    co_return 300;
  });
  await(s->pickLockAfter());
  s->renderNow();
  EXPECT_EQ(offered, 0);
  // Stored as seconds in text form, and shown in the row as 300 / 60 = 5 minutes.
  EXPECT_EQ(db->getSetting(QStringLiteral("app_lock_after")), QStringLiteral("300"));
  EXPECT_EQ(s->row(QStringLiteral("rowLockAfter"))->subtitle(), QStringLiteral("5 minutes"));
}

TEST_F(SettingsScreenTest, ProfitSwitchMergesIntoTheSettingsAndCurrencyKeepsTheProfile) {
  // The two other keys, one of them nested, have nothing to do with the switch and must survive
  // each write.
  business(QStringLiteral("b1"), QStringLiteral("Madina Traders"), 1, true, QStringLiteral("{\"whatsapp\":\"0301\",\"stamp\":{\"a\":1}}"));
  auto* s = push(new SettingsScreen(*container));
  ASSERT_FALSE(s->row(QStringLiteral("khataProfitSwitch"))->isHidden());
  const QString settings = QStringLiteral("SELECT settings_json FROM businesses WHERE id = 'b1'");
  // The switch says "shown" while the stored key says "hidden", so true here means that
  // khata_profit_hidden is absent.
  s->toggleKhataProfit(true);  // already shown: nothing written
  EXPECT_EQ(outbox("businesses"), 0);
  s->toggleKhataProfit(false);
  // Reads the top-level keys from the database on each call, sorted so that the order in the JSON
  // does not matter.
  const auto keys = [&] {
    const Payload p = Payload::parse(text(settings));
    QStringList k;
    for (auto it = p.json().begin(); it != p.json().end(); ++it) k << QString::fromStdString(it.key());
    k.sort();
    return k;
  };
  EXPECT_EQ(keys(), (QStringList{"khata_profit_hidden", "stamp", "whatsapp"}));
  EXPECT_TRUE(khataProfitHidden(text(settings)));
  // The write is there at once, but the switch follows the database through the event loop and has
  // to be waited for.
  ASSERT_TRUE(test::waitFor([&] {
    s->renderNow();
    return !s->findChild<QCheckBox*>(QStringLiteral("khataProfitSwitchSwitch"))->isChecked();
  }, 3000));
  s->toggleKhataProfit(true);
  // Showing the profit again removes the key instead of writing false, which leaves the map as it
  // was at the start.
  EXPECT_EQ(keys(), (QStringList{"stamp", "whatsapp"}));
  EXPECT_EQ(Payload::parse(text(settings)).str(QStringLiteral("whatsapp")), QStringLiteral("0301"));
  // Broken JSON, a list and the number 1 all leave the profit shown; a damaged setting does not
  // hide it.
  for (const char* json : {"", "[1]", "{\"khata_profit_hidden\":1}", "not json"}) EXPECT_FALSE(khataProfitHidden(QString::fromLatin1(json)));

  // The currency: the same code writes nothing; another keeps every other value.
  std::optional<QString> pick = QStringLiteral("PKR");
  // The picker holds pick by reference, so the test changes the next answer by assigning to it.
  // That works because each flow is awaited while pick still exists.
  s->setCurrencyPicker([&pick](QString) -> QCoro::Task<std::optional<QString>> { co_return pick; });
  const qint64 before = outbox("businesses");
  await(s->pickCurrency());
  // PKR is what the business already has, so picking it queues nothing to send.
  EXPECT_EQ(outbox("businesses"), before);
  pick = QStringLiteral("AED");
  await(s->pickCurrency());
  EXPECT_EQ(snack(), QStringLiteral("Currency changed to AED"));
  EXPECT_EQ(text(QStringLiteral("SELECT currency FROM businesses WHERE id = 'b1'")), QStringLiteral("AED"));
  EXPECT_EQ(text(QStringLiteral("SELECT phones_json FROM businesses WHERE id = 'b1'")), QStringLiteral("[\"0300 1234567\"]"));
  EXPECT_TRUE(text(settings).contains(QStringLiteral("\"whatsapp\":\"0301\"")));

  // Another device renames the shop and changes its phone while the picker is open: the
  // new currency is written over the profile as it stands then, not as it was read.
  s->setCurrencyPicker([this](QString) -> QCoro::Task<std::optional<QString>> {
    // Runs inside the picker, after the screen has asked and before it has its answer. A save made
    // from values read earlier would bring back "Madina Traders" and the old number.
    db->connection().run(QStringLiteral("UPDATE businesses SET name = 'Renamed there', phones_json = '[\"0333 7654321\"]' WHERE id = 'b1'"));
    co_return QStringLiteral("USD");
  });
  await(s->pickCurrency());
  EXPECT_EQ(text(QStringLiteral("SELECT currency FROM businesses WHERE id = 'b1'")), QStringLiteral("USD"));
  EXPECT_EQ(text(QStringLiteral("SELECT name FROM businesses WHERE id = 'b1'")), QStringLiteral("Renamed there"));
  EXPECT_EQ(text(QStringLiteral("SELECT phones_json FROM businesses WHERE id = 'b1'")), QStringLiteral("[\"0333 7654321\"]"));
}

TEST_F(SettingsScreenTest, CurrencySheetSearchesAndMarksTheCurrentCode) {
  CurrencySheet sheet(QStringLiteral("PKR"));
  // "rupee" matches by name and gives six codes, compared in the order the sheet lists them; "pk"
  // matches a code whatever its case, outer spaces are ignored, and an unknown word leaves the
  // list empty.
  const std::pair<const char*, QStringList> searches[] = {
      {"rupee", {"PKR", "INR", "LKR", "NPR", "MUR", "SCR"}}, {"pk", {"PKR"}}, {"  USD ", {"USD"}}, {"zzz", {}}};
  for (const auto& [q, codes] : searches) {
    sheet.search()->setText(QString::fromLatin1(q));
    EXPECT_EQ(sheet.shownCodes(), codes) << q;
  }
}

// The sheet's title and each row's symbol badge at their sizes in logical pixels.
TEST_F(SettingsScreenTest, CurrencySheetTextSizes) {
  CurrencySheet sheet(QStringLiteral("PKR"));
  // Narrows the list to PKR, so the badge found by name below belongs to a known row.
  sheet.search()->setText(QStringLiteral("pk"));
  const struct {
    const char* name;
    qreal px;
    int weight;
  } cases[] = {{"sheetTitle", 16, 700}, {"currencyBadge", 12, 700}};
  for (const auto& c : cases) {
    auto* w = sheet.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    // A style sheet's font is applied when the widget is polished, which otherwise happens at its
    // first showing; this sheet is never shown.
    w->ensurePolished();
    const QFont f = w->font();
    // A font set in points has a pixel size of -1 in Qt. At 96 dots per inch a point is 1 / 0.75
    // pixels, so 12 points count as 16 and 9 points as 12.
    EXPECT_DOUBLE_EQ(f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() / 0.75, c.px) << c.name;
    EXPECT_EQ(f.weight(), c.weight) << c.name;
  }
}

TEST_F(SettingsScreenTest, ResumeSwitchArmsTheRecorderAndForgetsThePlace) {
  auto* s = push(new SettingsScreen(*container));
  s->toggleResume(true);
  EXPECT_TRUE(container->read(resumeEnabledProvider).value());
  EXPECT_EQ(container->read(userPrefsProvider).get(QStringLiteral("resume_last_screen")), QStringLiteral("1"));
  // Puts a remembered place there, so that its removal can be seen when the switch goes off.
  db->setSetting(QStringLiteral("resume_last_place"), QStringLiteral("{}"));
  s->toggleResume(false);
  EXPECT_FALSE(container->read(resumeEnabledProvider).value());
  EXPECT_EQ(container->read(userPrefsProvider).get(QStringLiteral("resume_last_screen")), QStringLiteral("0"));
  // The setting has to be gone, not just empty: an empty string would still have a value.
  EXPECT_FALSE(db->getSetting(QStringLiteral("resume_last_place")).has_value());
  // A new screen has to come up with the switch off, which the old one's own state could not
  // prove.
  auto* again = push(new SettingsScreen(*container));
  EXPECT_FALSE(again->resumeOn());
}

// Step 0 takes the address, step 1 the code sent to it and step 2 the backup PIN, typed twice.
// Each failure has to leave the sheet where the user can try again.
TEST_F(SettingsScreenTest, RecoverySheetVerifiesTheAddressAndStoresAPinTheLockAccepts) {
  // Opened without a profile, so there is no address to keep and the button for it stays hidden.
  RecoverySheet sheet(*container, std::nullopt);
  sheet.show();
  EXPECT_TRUE(sheet.keepEmailButton()->isHidden());
  sheet.emailField()->setText(QStringLiteral("no-at-sign"));
  await(sheet.sendCode());
  EXPECT_EQ(snackOf(&sheet), QStringLiteral("Enter a valid email address"));
  EXPECT_EQ(sheet.step(), 0);

  sheet.emailField()->setText(QStringLiteral(" me@mail.test "));
  await(sheet.sendCode());
  EXPECT_EQ(sheet.step(), 1);
  EXPECT_EQ(lastAddress, QStringLiteral("me@mail.test"));
  const QString code = lastCode;
  // Picks a code that differs from the real one even if that is 000000.
  sheet.codeField()->setText(code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
  await(sheet.verifyCode());
  EXPECT_EQ(snackOf(&sheet), QStringLiteral("Wrong code, try again"));
  EXPECT_EQ(sheet.step(), 1);
  // The same code still works after one wrong try.
  sheet.codeField()->setText(code);
  await(sheet.verifyCode());
  EXPECT_EQ(sheet.step(), 2);
  // The address is stored as soon as its code is accepted, before a PIN is chosen, so it stays
  // even if the user stops here.
  EXPECT_EQ(text(QStringLiteral("SELECT recovery_email FROM profiles WHERE user_id = '%1'").arg(ownerId)), QStringLiteral("me@mail.test"));

  // The first four digits lead to the confirming step; the differing second entry sends the sheet
  // back to the first one, as the title shows.
  for (const QString& pin : {QStringLiteral("1234"), QStringLiteral("1235")}) sheet.pinChanged(pin);
  EXPECT_EQ(snackOf(&sheet), QStringLiteral("PINs do not match"));
  EXPECT_EQ(sheet.pinTitle(), QStringLiteral("Backup PIN"));
  sheet.pinChanged(QStringLiteral("1234"));
  EXPECT_EQ(sheet.pinTitle(), QStringLiteral("Confirm PIN"));
  // A PIN the database refuses keeps the first three digits on the confirming step.
  db->connection().run("CREATE TRIGGER refuse_pin BEFORE UPDATE ON profiles BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  // The fourth digit starts the save. When that fails the digit is taken off again, 1234 becoming
  // 123, so typing it once more repeats the attempt.
  sheet.pinChanged(QStringLiteral("1234"));
  EXPECT_EQ(snackOf(&sheet), QStringLiteral("Could not save the PIN \u2014 try again"));
  EXPECT_TRUE(sheet.confirming());
  EXPECT_EQ(sheet.typedPin(), QStringLiteral("123"));
  // closedWith receives the closing words, so as long as it is unset the sheet has not closed.
  EXPECT_FALSE(sheet.property("closedWith").isValid());
  db->connection().run("DROP TRIGGER refuse_pin");
  sheet.pinChanged(QStringLiteral("1234"));
  EXPECT_EQ(sheet.property("closedWith").toString(), QStringLiteral("Recovery set up \u2014 email + PIN saved"));
  // A device setting of the old salt's name changes nothing: the stored PIN verifies.
  db->setSetting(QStringLiteral("backup_pin_salt"), QStringLiteral("something else"));
  // The check goes through the lock service, so the sheet and the lock have to agree on how the
  // PIN is hashed.
  EXPECT_TRUE(container->read(lockServiceProvider).verifyBackupPin(QStringLiteral("1234"), ownerId));
  EXPECT_FALSE(container->read(lockServiceProvider).verifyBackupPin(QStringLiteral("1235"), ownerId));
}

// The sheet closed while the backend checks the code: the backend took the address, so
// it is stored here too and pushed, and the words show on the window.
TEST_F(SettingsScreenTest, RecoverySheetClosedWhileTheCodeIsCheckedStillStoresTheAddress) {
  // The QPointer turns null when the sheet is deleted. The window is its parent, which is where
  // the closing words have to appear once the sheet is gone.
  QPointer<RecoverySheet> sheet = new RecoverySheet(*container, std::nullopt, window.get());
  sheet->show();
  sheet->emailField()->setText(QStringLiteral("me@mail.test"));
  await(sheet->sendCode());
  ASSERT_EQ(sheet->step(), 1);
  sheet->codeField()->setText(lastCode);
  // Emptied here, so a row found later must come from storing the address.
  db->connection().run("DELETE FROM outbox");
  // Shared with the coroutine, which can then still set it after the test has given up waiting and
  // left.
  auto ended = std::make_shared<bool>(false);
  // The lambda captures nothing and takes parameters instead: a coroutine copies those into its
  // own frame, while captures would be lost with the temporary lambda.
  spawn(
      [](QPointer<RecoverySheet> s, std::shared_ptr<bool> done) -> QCoro::Task<> {
        // The sheet is deleted while this waits, so nothing after the co_await may touch s; the
        // flag is all that is used.
        auto verifying = s->verifyCode();
        co_await verifying;
        *done = true;
      }(sheet, ended),
      window.get());
  // Closed before the backend's answer is taken in.
  delete sheet.data();
  ASSERT_TRUE(test::waitFor([&] { return *ended; }));
  EXPECT_EQ(text(QStringLiteral("SELECT recovery_email FROM profiles WHERE user_id = '%1'").arg(ownerId)), QStringLiteral("me@mail.test"));
  EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'profiles'")), 1) << "and pushed";
  EXPECT_EQ(snack(), QStringLiteral("Recovery email verified and saved"));
}

TEST_F(SettingsScreenTest, RecoverySheetSaysWhenTheBackendCannotMail) {
  // A backend set up without a mail sender: no code can reach the address.
  localbackend::StoreOptions o;
  o.hashIterations = 1000;
  // A second backend with its own file in the same directory; it knows none of the fixture's
  // accounts, so the owner is created again below.
  localbackend::BackendStore mute(dir.filePath(QStringLiteral("mute.sqlite")), o);
  localbackend::BackendServer muteServer(mute, QByteArray("test-public-key"));
  ASSERT_NE(muteServer.start(0), 0);
  mute.createOwner(QStringLiteral("owner@shop.test"), QStringLiteral("password-1"));
  BackendSettings bs;
  bs.baseUrl = QUrl(muteServer.baseUrl());
  bs.apiKey = "test-public-key";
  // A file of its own, so that this sign-in does not overwrite the fixture's stored session.
  bs.sessionFile = dir.filePath(QStringLiteral("mute-session.json"));
  HttpBackendClient muteClient(bs);
  await(muteClient.signInWithPassword(QStringLiteral("owner@shop.test"), QStringLiteral("password-1")));
  // Replaces the process-wide client, so the sheet below talks to the backend without mail.
  setBackendClient(&muteClient);
  RecoverySheet sheet(*container, std::nullopt);
  sheet.show();
  sheet.emailField()->setText(QStringLiteral("me@mail.test"));
  await(sheet.sendCode());
  EXPECT_TRUE(snackOf(&sheet).startsWith(QStringLiteral("This setup cannot send email"))) << snackOf(&sheet).toStdString();
  EXPECT_EQ(sheet.step(), 0);
  // muteClient ends with this function, so the process-wide pointer must go back to the fixture's
  // client first.
  setBackendClient(client.get());
}

TEST_F(SettingsScreenTest, RecoverySheetOffersToKeepWhatIsSet) {
  ProfileUpdate u;
  u.recoveryEmail = QStringLiteral("me@mail.test");
  // The PIN goes into the profile as a hash, made by the repository's own function; the sheet
  // needs only to know that one is set.
  u.backupPinHash = ProfileRepo::backupPinHash(QStringLiteral("9999"));
  ProfileRepo(*db).updateProfile(ownerId, u);
  auto* s = push(new SettingsScreen(*container));
  // Waits for the profile to reach the row, whose subtitle shows the address but says of the PIN
  // no more than that it is set.
  ASSERT_TRUE(test::waitFor([&] {
    s->renderNow();
    return s->row(QStringLiteral("rowRecovery"))->subtitle() == QStringLiteral("Email: me@mail.test \u00B7 PIN set \u00B7 tap to change");
  }, 3000));
  // Given the stored profile this time, which is what makes the two keep buttons appear.
  RecoverySheet sheet(*container, Phase1Queries(*db).getProfile(ownerId));
  EXPECT_FALSE(sheet.keepEmailButton()->isHidden());
  // Outer spaces do not make it another address, but one missing letter does, and the button goes
  // away until the field matches again.
  sheet.emailField()->setText(QStringLiteral(" me@mail.test "));
  EXPECT_FALSE(sheet.keepEmailButton()->isHidden());
  sheet.emailField()->setText(QStringLiteral("me@mail.tes"));
  EXPECT_TRUE(sheet.keepEmailButton()->isHidden());
  sheet.emailField()->setText(QStringLiteral("me@mail.test"));
  sheet.keepCurrentEmail();
  // An address that was verified before needs no new code, so the sheet goes from step 0 straight
  // to the PIN.
  EXPECT_EQ(sheet.step(), 2);
  EXPECT_FALSE(sheet.keepPinButton()->isHidden());
  sheet.keepCurrentPin();
  EXPECT_EQ(sheet.property("closedWith").toString(), QStringLiteral("Kept your current PIN \u2014 recovery is set"));
  EXPECT_EQ(lastCode, QString());  // no code was sent
}

TEST_F(SettingsScreenTest, Pictures) {
  // With an active business and a PIN set, the pictures also include the currency, profit and lock
  // delay rows.
  business(QStringLiteral("b1"), QStringLiteral("Madina Traders"), 1, true);
  container->read(lockServiceProvider).setPin(QStringLiteral("1111"));
  savePictures(QStringLiteral("settings_screen"), [this] { return new SettingsScreen(*container); });
  savePictures(QStringLiteral("settings_recovery_sheet"), [this] {
    auto* sheet = new RecoverySheet(*container, std::nullopt);
    return sheet;
  });
  savePictures(QStringLiteral("settings_pin_sheet"), [] {
    auto* sheet = new PinAskSheet(QStringLiteral("Set a 4-digit PIN"));
    // Two of the four digits are typed, so the pictures show filled and empty places side by side.
    sheet->press(QStringLiteral("1"));
    sheet->press(QStringLiteral("2"));
    return sheet;
  });
}

}  // namespace
}  // namespace qirvane
