// The zakat tool: today's figure from the business's worth or an own number, its
// rounding, the Ramadan year of a day, the drawings' geometry, saving and the
// history's menu actions, the reminder switch, the reminders kept at the account's
// start, the lock for staff, and looks.
#include "wallets/wallet_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QFileInfo>

#include "core/account/app_mode.h"
#include "core/db/background_watch.h"
#include "core/providers/clock_step.h"
#include "core/util/clock.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/zakat_repo.h"
#include "core/zakat/ramadan.h"
#include "core/zakat/zakat_math.h"
#include "features/common/home/insight_providers.h"
#include "features/tools/zakat_screen.h"
#include "features/tools/zakat_support.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

TEST(ZakatMath, TodayRoundingAndOwnWorth) {
  EXPECT_EQ(zakatRateLabel(), "2.5%");
  struct Case {
    bool owner;
    std::optional<qint64> app;
    bool loaded;
    std::optional<qint64> own;
    ZakatToday want;
  };
  const Case cases[] = {
      {false, 5'000'000, true, std::nullopt, {0, false, 0, 0}},                   // staff: zeros
      {true, std::nullopt, true, std::nullopt, {std::nullopt, false, std::nullopt, std::nullopt}},  // a part loads
      {true, 100'000, false, std::nullopt, {100'000, false, std::nullopt, std::nullopt}},  // own worth not read yet
      {true, 100'000, true, std::nullopt, {100'000, false, 100'000, 2'500}},
      {true, 100'001, true, std::nullopt, {100'001, false, 100'001, 2'510}},     // up to the next 10 paisa
      {true, 1, true, std::nullopt, {1, false, 1, 10}},
      {true, 400, true, std::nullopt, {400, false, 400, 10}},
      {true, 401, true, std::nullopt, {401, false, 401, 20}},
      {true, 0, true, std::nullopt, {0, false, 0, 0}},
      {true, 100'000, true, -5'000, {100'000, true, -5'000, 0}},               // an own worth below zero
      {true, std::nullopt, true, 40'000, {std::nullopt, true, 40'000, 1'000}},  // the own number needs no parts
  };
  for (const Case& c : cases) EXPECT_EQ(zakatTodayOf(c.owner, c.app, c.loaded, c.own), c.want) << c.app.value_or(-1);
  EXPECT_EQ(zakatWorthFrom(std::nullopt), std::nullopt);
  EXPECT_EQ(zakatWorthFrom(QString()), std::nullopt);
  EXPECT_EQ(zakatWorthFrom(QStringLiteral("12x")), std::nullopt);
  EXPECT_EQ(zakatWorthFrom(QStringLiteral("-250")), -250);
}

TEST(ZakatMath, TheExplanationSaysTheRoundingTheAmountUses) {
  // The explanation's last sentence tells the rule every figure and saved record uses:
  // up to the next 10 paisa, never to whole rupees (Rs 25.1 for a worth of Rs 1,000.01).
  const std::pair<AppLanguage, const char*> ends[] = {
      {AppLanguage::en, "It is the same number the Total business worth page shows. The amount is rounded up to the next 10 paisa."},
      {AppLanguage::ur, "Yehi number Total business worth ke page par bhi hota hai. Rakam agle 10 paise tak upar ki jaati hai."},
      {AppLanguage::hi, "Yeh wahi number hai jo Total business worth page dikhata hai. Rakam agle 10 paise tak upar ki jaati hai."},
  };
  for (const auto& [lang, end] : ends) {
    const QString body = keyedText(stringsFor(lang), "zkExplainBody", "");
    EXPECT_TRUE(body.startsWith("Zakat ")) << body.toStdString();
    EXPECT_TRUE(body.endsWith(QString::fromUtf8(end))) << body.toStdString();
  }
  EXPECT_EQ(zakatTodayOf(true, 100'001, true, std::nullopt).zakat, 2'510);
}

TEST(ZakatMath, TypedOwnWorth) {
  struct Case {
    const char* text;
    bool clear;
    std::optional<qint64> worth;
  };
  const Case cases[] = {
      {"__clear__", true, std::nullopt}, {"", false, std::nullopt},        {"abc", false, std::nullopt},
      {"0", false, 0},                   {"1,50,000", false, 15'000'000}, {"  -2,500", false, -250'000},
      {"12.5", false, 1'250},
  };
  for (const Case& c : cases) {
    const ZakatWorthEdit e = zakatWorthEditOf(QString::fromUtf8(c.text));
    EXPECT_EQ(e.clear, c.clear) << c.text;
    EXPECT_EQ(e.worth, c.worth) << c.text;
  }
}

TEST(ZakatMath, RamadanYearOfADay) {
  setRamadanOverride(nullptr);
  EXPECT_EQ(ramadanYearOn(QDate(2026, 2, 18)), 1447);
  EXPECT_EQ(ramadanYearOn(QDate(2026, 3, 19)), 1447);  // the 30th day counts
  EXPECT_EQ(ramadanYearOn(QDate(2026, 3, 20)), std::nullopt);
  EXPECT_EQ(ramadanYearOn(QDate(2026, 2, 17)), std::nullopt);
  EXPECT_EQ(ramadanYearOn(QDate(2022, 4, 2)), 1443);  // before the table
  EXPECT_EQ(ramadanYearOn(QDate(2010, 8, 15)), std::nullopt);
}

TEST(ZakatDrawings, ArchAndCrescentGeometry) {
  struct Case {
    QSizeF box;
    qreal archW, archBottom;
  };
  const Case cases[] = {
      {{300, 150}, 144, 0.82 * 150 + 10},  // narrow and low: shares of the box
      {{600, 400}, 180, 178},              // wide and high: capped
  };
  for (const Case& c : cases) {
    const QRectF r = ArchBackdropPainter::archPath(c.box).boundingRect();
    EXPECT_NEAR(r.width(), c.archW, 0.01);
    EXPECT_NEAR(r.left(), (c.box.width() - c.archW) / 2, 0.01);
    EXPECT_NEAR(r.top(), 10, 0.01);
    EXPECT_NEAR(r.bottom(), c.archBottom, 0.01);
  }
  // A 26 px box: outer radius 13, the cut-out of 11.44 centred 5.98 right and 2.08 up.
  const QPainterPath moon = CrescentPainter::crescentPath(QSizeF(26, 26));
  EXPECT_TRUE(moon.contains(QPointF(1.5, 13)));            // the left rim is filled
  EXPECT_FALSE(moon.contains(QPointF(13 + 5.98, 13 - 2.08)));  // the cut-out's centre is open
  EXPECT_FALSE(moon.contains(QPointF(13, 13)));
  const qreal cutLeft = 13 + 5.98 - 11.44;  // the cut-out's left edge on its centre line
  EXPECT_TRUE(moon.contains(QPointF(cutLeft - 0.5, 13 - 2.08)));
  EXPECT_FALSE(moon.contains(QPointF(cutLeft + 0.5, 13 - 2.08)));
  EXPECT_NEAR(moon.boundingRect().left(), 0, 0.01);
}

class ZakatScreenTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    setRamadanOverride(nullptr);
    container->read(appModeProvider).set(appmode::kShopkeeper);
  }
  std::unique_ptr<ZakatScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<ZakatScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(waitFor(s.get(), [&] { return s->recordsLoaded() && s->today().shown.has_value(); }));
    return s;
  }
  template <typename F>
  bool waitFor(ZakatScreen* s, F done) {
    return test::waitFor([&] {
      QApplication::processEvents();
      s->renderNow();
      return BackgroundWatchBase::runsPending() == 0 && done();
    });
  }
  // A control of the current rendering (earlier ones are hidden until deleted).
  template <typename T = QWidget>
  static T* shown(QWidget* screen, const QString& name) {
    settle();
    for (T* w : screen->findChildren<T*>(name))
      if (w->isVisibleTo(screen)) return w;
    return nullptr;
  }
  qint64 openZakatReminders() {
    return count("SELECT COUNT(*) FROM reminders WHERE tag LIKE 'zakat:%' AND status = 'pending' AND deleted_at IS NULL");
  }
};

// The business's currency follows its row while the screen is open.
TEST_F(ZakatScreenTest, TheCurrencyFollowsTheBusinessWhileOpen) {
  db->connection().run(QStringLiteral("INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)"));
  db->announce({QStringLiteral("businesses")});
  bank("w1", "Cash box", 1'000'001);
  auto screen = open();
  ASSERT_EQ(screen->hero()->amountText(), "Rs 250.1");
  db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'AED', updated_at = 1 WHERE id = 'biz'"));
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(waitFor(screen.get(), [&] { return !screen->hero()->amountText().startsWith(QStringLiteral("Rs")); }))
      << screen->hero()->amountText().toStdString();
}

// Left open past midnight the screen takes the new day's worth: money put in on the
// new day counts, with nothing else moving the screen.
TEST_F(ZakatScreenTest, ANewDayWhileOpenTakesThatDaysWorth) {
  struct Pinned {
    VirtualTime time{QDateTime(QDate(2026, 4, 30), QTime(23, 30)).toMSecsSinceEpoch()};
    Pinned() { Clock::setCurrent(&time); }
    ~Pinned() { Clock::setCurrent(nullptr); }
  } clock;
  container->read(clockStepProvider).check();
  bank("w1", "Cash box", 1'000'000);
  auto screen = open();
  ASSERT_EQ(screen->today().shown, 1'000'000);
  clock.time.setNow(QDateTime(QDate(2026, 5, 1), QTime(9, 0)).toMSecsSinceEpoch());
  container->read(clockStepProvider).check();
  repo().addManual("u1", 500'000, "biz", "in", std::nullopt, QDateTime(QDate(2026, 5, 1), QTime(9, 0)), "w1");
  EXPECT_TRUE(test::waitFor([&] {
    settle();
    return BackgroundWatchBase::runsPending() == 0 && screen->today().shown == 1'500'000;
  })) << screen->today().shown.value_or(-1);
}

// Once a reminder's time has passed, the open screen names the next one.
TEST_F(ZakatScreenTest, TheNextReminderMovesOnOnceItsTimePasses) {
  struct Pinned {
    VirtualTime time{QDateTime(QDate(2027, 2, 8), QTime(9, 58)).toMSecsSinceEpoch()};  // 1 Ramadan 1448
    Pinned() { Clock::setCurrent(&time); }
    ~Pinned() { Clock::setCurrent(nullptr); }
  } clock;
  container->read(clockStepProvider).check();
  auto screen = open();
  ASSERT_EQ(screen->hero()->statusText(), "Next: 1 Ramadan \u00b7 8 Feb 2027");
  clock.time.setNow(QDateTime(QDate(2027, 2, 8), QTime(10, 5)).toMSecsSinceEpoch());
  container->read(clockStepProvider).check();
  EXPECT_TRUE(test::waitFor([&] {
    settle();
    return screen->hero() && screen->hero()->statusText() == "Next: 11 Ramadan \u00b7 18 Feb 2027";
  })) << (screen->hero() ? screen->hero()->statusText().toStdString() : "");
}

TEST_F(ZakatScreenTest, WorthOwnNumberSavingAndTheHistory) {
  bank("w1", "Cash box", 1'000'001);  // Rs 10,000.01
  auto screen = open();
  EXPECT_EQ(screen->today().shown, 1'000'001);
  EXPECT_EQ(screen->today().zakat, 25'010);
  EXPECT_EQ(screen->hero()->amountText(), "Rs 250.1");  // tenths of a rupee, not whole rupees
  EXPECT_NE(shown(screen.get(), "zakatPart_cash"), nullptr);
  EXPECT_NE(shown(screen.get(), "zakatNoHistory"), nullptr);
  // an own number below zero: zakat 0
  screen->applyWorthText(QStringLiteral("-5,000"));
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->today().custom; }));
  EXPECT_EQ(screen->today().shown, -500'000);
  EXPECT_EQ(screen->today().zakat, 0);
  EXPECT_EQ(shown(screen.get(), "zakatPart_cash"), nullptr);  // no breakdown under an own number
  screen->applyWorthText(QString());  // nothing typed: nothing changes
  screen->applyWorthText(QStringLiteral("__clear__"));
  ASSERT_TRUE(waitFor(screen.get(), [&] { return !screen->today().custom; }));
  EXPECT_EQ(screen->today().shown, 1'000'001);
  // saving twice on one day keeps two records, outside Ramadan without a year
  screen->save(1'000'001, false);
  screen->save(1'000'001, false);
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->records().size() == 2; }));
  const db::ZakatRecord rec = screen->records().first();
  EXPECT_EQ(rec.zakatPaisa(), 25'010);
  EXPECT_EQ(rec.hijriYear().has_value(), ramadanYearOn(QDate::currentDate()).has_value());
  // paid, note, delete
  screen->togglePaid(rec);
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->records().first().paid(); }));
  screen->applyNote(screen->records().first(), QStringLiteral("  Given to the madrasa  "));
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->records().first().note() == QStringLiteral("Given to the madrasa"); }));
  screen->applyNote(screen->records().first(), QStringLiteral("   "));
  ASSERT_TRUE(waitFor(screen.get(), [&] { return !screen->records().first().note().has_value(); }));
  screen->confirmDelete(screen->records().first());
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmMessage").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmMessage"), "The saved working of Rs 250.1 will go to Trash.");
  {
    // "Delete" is drawn in the danger colour.
    QPushButton* yes = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("confirmDialog") && w->isVisible()) yes = w->findChild<QPushButton*>("confirmYes");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->text(), "Delete");
    EXPECT_EQ(yes->property("qirvaneButton").toString(), "danger");
  }
  ASSERT_TRUE(answer(false));
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM zakat_records WHERE deleted_at IS NULL"), 2);
  screen->confirmDelete(screen->records().first());
  ASSERT_TRUE(test::waitFor([&] { return answer(true); }));
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->records().size() == 1; }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM zakat_records WHERE deleted_by = 'u1'"), 1);
}

TEST_F(ZakatScreenTest, RemindersFollowTheSwitchAndTheScreenOpening) {
  auto screen = open();
  // opening brings the reminders in step once: the next three Ramadans
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->scheduleSynced() && openZakatReminders() == 9; }));
  const auto next = nextZakatReminder();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->dueAt.time(), QTime(10, 0));
  // a pending zakat reminder already past stays in either mode
  container->read(reminderRepoProvider)
      .createReminder("u1", "biz", QDateTime::currentDateTime().addDays(-3), QStringLiteral("old"),
                      QStringLiteral("zakat:1447:1"));
  screen->flipReminders(false);
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->remindersOn() == false; }));
  EXPECT_EQ(openZakatReminders(), 1);
  EXPECT_FALSE(shown<QCheckBox>(screen.get(), "zakatRemindersSwitch")->isChecked());
  EXPECT_EQ(screen->hero()->statusText(), "Reminders are off");
  screen->flipReminders(true);
  ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->remindersOn() == true; }));
  EXPECT_EQ(openZakatReminders(), 10);
  EXPECT_TRUE(screen->hero()->statusText().startsWith("Next: " + QString::number(next->day) + " Ramadan · "));
  EXPECT_EQ(text("SELECT note FROM reminders WHERE tag = 'zakat:" + QString::number(next->hijriYear) +
                 ":11' AND status = 'pending'"),
            "Ramadan Mubarak! It is 11 Ramadan — please give your zakat.");
}

TEST_F(ZakatScreenTest, KeeperRunsOnceEachTimeAnOwnersBusinessBecomesActive) {
  container->read(appModeProvider).set(appmode::kEmployee);
  ZakatReminderKeeper* keeper = startZakatReminders(*container);
  EXPECT_EQ(startZakatReminders(*container), keeper);
  EXPECT_EQ(openZakatReminders(), 0);  // staff: nothing
  container->read(userPrefsProvider).set(zakatRemindersPrefKey("biz2"), QStringLiteral("0"));
  container->read(appModeProvider).set(appmode::kShopkeeper);
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM reminders WHERE business_id = 'biz' AND status = 'pending'"), 9);
  // done once: reminders cancelled by hand are not made again in this run
  db->connection().exec(QStringLiteral("UPDATE reminders SET status = 'cancelled'"));
  keeper->check();
  EXPECT_EQ(openZakatReminders(), 0);
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));  // switched off there
  settle();
  EXPECT_EQ(openZakatReminders(), 0);
  EXPECT_EQ(keeper->last(), "biz2");
  // back to the first business: its reminders are ensured again
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM reminders WHERE business_id = 'biz' AND status = 'pending'"), 9);
}

TEST_F(ZakatScreenTest, StaffSeeOnlyTheLock) {
  container->read(appModeProvider).set(appmode::kEmployee);
  auto screen = std::make_unique<ZakatScreen>(*container);
  screen->resize(390, 844);
  screen->show();
  settle();
  screen->renderNow();
  EXPECT_FALSE(screen->owner());
  auto* lock = shown<AutoText>(screen.get(), "zakatLockText");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->text(), "You don't have access to this");
  EXPECT_EQ(shown(screen.get(), "zakatSaveButton"), nullptr);
  EXPECT_EQ(screen->today().zakat, 0);
  EXPECT_TRUE(screen->records().isEmpty());
  settle();
  EXPECT_EQ(openZakatReminders(), 0);
}

TEST_F(ZakatScreenTest, Looks) {
  bank("w1", "Cash box", 48'250'000);
  container->read(zakatRepoProvider).save("u1", "biz", false, 40'000'000);
  const QString paid = container->read(zakatRepoProvider).save("u1", "biz", true, 35'000'050);
  db->connection().exec(QStringLiteral("UPDATE zakat_records SET paid = 1, hijri_year = 1447, note = 'Masjid fund' WHERE id = '%1'").arg(paid));
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size.width() > 1000 ? QSize(1280, 800) : size);
    ASSERT_TRUE(waitFor(screen.get(), [&] { return screen->records().size() == 2; }));
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "tools_zakat" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
