/*
 * Puts the wallet set-up under a virtual clock, so code that asks Clock for the present gets the
 * pinned instant. Tests add reminders through the container's repo and read them back from the
 * same database with plain SQL. A screen made by open() is returned once its rows are loaded and
 * drawn.
 */
#pragma once
// The wallet screens' account (business "biz", user "u1") with a pinned clock
// (Wednesday 11 June 2025, 12:00 in Karachi) and helpers that write reminders.
#include "wallets/wallet_fixture.h"

#include <QListView>

#include "core/reminders/reminder_rules.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/util/clock.h"
#include "db/tables/reminders.h"
#include "features/reminders/reminders_screen.h"
#include "support/event_wait.h"

namespace qirvane::test {

using namespace Qt::StringLiterals;

class ReminderFixture : public WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // Wednesday 11 June 2025, 12:00 in Karachi.
    clock_.setNow(QDateTime(QDate(2025, 6, 11), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    Clock::setCurrent(&clock_);
  }
  void TearDown() override {
    // The current clock points at a member of this fixture, so it is cleared before the fixture
    // goes away.
    Clock::setCurrent(nullptr);
    WalletFixture::TearDown();
  }
  ReminderRepo& reminders() { return container->read(reminderRepoProvider); }
  QString add(const QString& title, std::optional<QDateTime> due, std::optional<QString> repeat = std::nullopt,
              std::optional<QString> party = std::nullopt, QStringList photos = {}, std::optional<QString> note = {}) {
    return reminders().createMine(u"u1"_s, u"biz"_s, due, photos, note, party, repeat, title);
  }
  db::Reminder row(const QString& id) {
    // The result is dereferenced unchecked, so the id must name a row that is still stored.
    return *query::queryOne<db::RemindersTable>(db->connection(), u"SELECT * FROM reminders WHERE id = ?"_s, id);
  }
  // Month and year are fixed: at(12, 9) is 12 June 2025, 09:00.
  QDateTime at(int day, int h, int m = 0) { return QDateTime(QDate(2025, 6, day), QTime(h, m), Qt::LocalTime); }
  std::unique_ptr<RemindersScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<RemindersScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    // Work set off by the first load is let through before the drawing.
    settle();
    s->renderNow();
    return s;
  }
  // Waits until the list's rows answer its present filter and search, then draws it.
  static void waitList(RemindersScreen& s) {
    EXPECT_TRUE(test::waitFor([&] { return s.loaded(); }));
    s.renderNow();
  }
  static QStringList titles(const QList<db::Reminder>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.title().value_or(QString());
    return out;
  }
  VirtualTime clock_;
};


}  // namespace qirvane::test
