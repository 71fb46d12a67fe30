// Desktop alerts of reminders that fall due while the program runs: once each,
// again after a repeat moved on, none when switched off, and the click's target.
#include "reminders/reminder_fixture.h"

#include "features/reminders/reminder_alerts.h"
#include "support/event_wait.h"
using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

class ReminderAlertsTest : public test::ReminderFixture {
 protected:
  void SetUp() override {
    ReminderFixture::SetUp();
    TimerSource::setCurrent(&clock_);
  }
  void TearDown() override {
    alerts_.reset();
    TimerSource::setCurrent(nullptr);
    ReminderFixture::TearDown();
  }
  void start() {
    alerts_ = std::make_unique<ReminderAlerts>(*container, [this](int, const QString& title, const QString&, const QString& payload) {
      shown_ << title;
      payloads_ << payload;
    });
  }
  // Moves the clock to a local time, firing due timers, and lets the reads settle.
  void advanceTo(const QDateTime& t) {
    clock_.advance(clock_.nowMs() < t.toMSecsSinceEpoch() ? t.toMSecsSinceEpoch() - clock_.nowMs() : 0);
    settle();
  }
  void waitForRows(int n) {
    ASSERT_TRUE(test::waitFor([&] {
      settle();
      alerts_->check();
      return alerts_->armedFor().has_value() || n == 0;
    }));
  }
  std::unique_ptr<ReminderAlerts> alerts_;
  QStringList shown_, payloads_;
};

TEST_F(ReminderAlertsTest, ShowsEachDueReminderOnceAndRepeatsAfterItMoves) {
  add(u"Already late"_s, at(11, 9));  // due before the program started: not shown
  add(u"Someone else's"_s, std::nullopt);
  const QString daily = add(u"Count cash"_s, at(11, 13), u"daily"_s);
  add(u"Call Ali"_s, at(11, 15));
  start();
  waitForRows(2);
  EXPECT_EQ(alerts_->armedFor()->toLocalTime(), at(11, 13));
  advanceTo(at(11, 13, 1));
  EXPECT_EQ(shown_, QStringList{u"Count cash"_s});
  EXPECT_EQ(reminderAlertDestination(*container, payloads_.last()), std::optional<QString>(u"/reminder/"_s + daily));
  alerts_->check();
  EXPECT_EQ(shown_.size(), 1);  // once
  advanceTo(at(11, 16));
  EXPECT_EQ(shown_, (QStringList{u"Count cash"_s, u"Call Ali"_s}));
  // Ticked: the daily one moves to tomorrow 13:00 and is shown again then.
  reminders().tickDone(row(daily));
  ASSERT_TRUE(test::waitFor([&] {
    settle();
    return alerts_->armedFor() && alerts_->armedFor()->toLocalTime() == at(12, 13);
  }));
  advanceTo(at(12, 13));
  EXPECT_EQ(shown_.size(), 3);
}

TEST_F(ReminderAlertsTest, SwitchedOffShowsNothing) {
  db->connection().exec(u"INSERT INTO profiles (user_id, notification_prefs) VALUES ('u1', '{\"promise_reminders\": false}')"_s);
  db->announce({u"profiles"_s});
  add(u"Quiet"_s, at(11, 13));
  start();
  waitForRows(1);
  advanceTo(at(11, 14));
  EXPECT_TRUE(shown_.isEmpty());
}

TEST_F(ReminderAlertsTest, AClickGoesThroughTheTapRouterToTheReminderOrTheZakatPage) {
  const QString plain = add(u"Call Ali"_s, at(11, 15));
  const QString zakat = add(u"Zakat"_s, at(11, 16));
  db->connection().run(u"UPDATE reminders SET tag = 'zakat:2025:1' WHERE id = ?"_s, zakat);
  struct Case {
    QString payload;
    std::optional<QString> to;
  };
  const Case cases[] = {
      {reminderAlertPayload(plain), u"/reminder/"_s + plain},
      {reminderAlertPayload(zakat), u"/tools/zakat"_s},
      {u"{\"kind\":\"chat\",\"reminder_id\":\"x\"}"_s, std::nullopt},
      {u"{\"kind\":\"reminder\",\"reminder_id\":\"../settings\"}"_s, std::nullopt},
      // A route in the payload is not followed.
      {u"{\"kind\":\"reminder\",\"route\":\"/settings\",\"reminder_id\":\""_s + plain + u"\"}"_s,
       u"/reminder/"_s + plain},
      {u"not json"_s, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(reminderAlertDestination(*container, c.payload), c.to) << c.payload.toStdString();
}

}  // namespace
}  // namespace qirvane
