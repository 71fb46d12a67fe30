/*
 * Gives each test a database that starts with one business, a pinned zone and a pinned clock, and
 * helpers that turn a test's few facts into rows. The helpers run plain SQL on the connection and
 * derive nothing from one another, so a test must itself keep totals in step, such as a party's
 * balance and those of its khatas. Dates go in as local QDateTime values and are stored through
 * one conversion to seconds, so the zone must be set before a date is built.
 */
#pragma once
// A small ledger written row by row with plain inserts, for the query tests. Times
// are local: the fixture pins the time zone, and days are built from calendar dates.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "core/db/app_db.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "support/test_env.h"

namespace qirvane::test {

// Sets TZ for its lifetime (and tzset), restoring the previous value afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // Copied before setenv, which may invalidate the pointer getenv returned. An empty optional
    // means TZ was unset, which the destructor must tell apart from a TZ set to an empty text.
    if (const char* old = std::getenv("TZ")) old_ = QByteArray(old);
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  // Scopes nest: an inner one saves the outer one's zone and puts it back, so they must end in the
  // reverse of the order they began.
  ~ScopedTimeZone() {
    if (old_) ::setenv("TZ", old_->constData(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<QByteArray> old_;
};

// Holds the database by reference, so it must not be used after the database is closed.
struct Ledger {
  AppDb& db;
  QString business = QStringLiteral("b1");

  static qint64 secs(const QDateTime& t) { return toUnixSeconds(t); }
  // Local noon of a day, and local midnight.
  static QDateTime noon(const QDate& d) { return QDateTime(d, QTime(12, 0)); }
  // Asks Qt for the first moment of the day, which is right even in a zone where the clocks skip
  // 00:00.
  static QDateTime midnight(const QDate& d) { return d.startOfDay(); }

  void addBusiness(const QString& id) {
    db.connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?, 'u', ?, 0, 0)"), id, id);
  }
  void party(const QString& id, const QString& name = {}, const QString& kind = QStringLiteral("customer"), qint64 balance = 0) {
    db.connection().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, balance_paisa, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, ?, 0, 0)"),
                        id, business, kind, name.isEmpty() ? id : name, balance);
  }
  // Writes the opening time to created_at as well. The balance goes to the khata alone; the
  // party's row keeps the one it was given.
  void khata(const QString& id, const QString& partyId, qint64 balance = 0, std::optional<QDateTime> due = std::nullopt,
             QDateTime opened = QDateTime::fromSecsSinceEpoch(0), qint64 no = 0) {
    db.connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, balance_paisa, due_date, opened_at, khata_no, "
                                       "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                        id, business, partyId, balance, due ? std::optional<qint64>(secs(*due)) : std::nullopt, secs(opened), no,
                        secs(opened));
  }
  // The date fills both entry_date and client_created_at, while created_at is set apart. Amounts
  // are given without a sign: the type says which way the money went.
  void entry(const QString& id, const QString& khataId, const QString& type, qint64 amount, const QDateTime& date,
             std::optional<QString> settlement = std::nullopt, std::optional<QString> note = std::nullopt, qint64 createdAt = 0) {
    db.connection().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, settlement, note, "
                                       "client_created_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                        id, business, khataId, type, amount, secs(date), settlement, note, secs(date), createdAt);
  }
  // A soft delete: the row stays and gets a deletion time. A table name can't be bound as a
  // parameter, so it is put into the text, while the id is bound.
  void trash(const char* table, const QString& id) {
    db.connection().run(QStringLiteral("UPDATE %1 SET deleted_at = 1 WHERE id = ?").arg(QLatin1String(table)), id);
  }
  void plan(const QString& id, const QString& khataId, qint64 down = 0, const QString& status = QStringLiteral("active")) {
    db.connection().run(QStringLiteral("INSERT INTO installment_plans (id, business_id, khata_id, down_payment_paisa, total_paisa, "
                                       "status, created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, 0, 0)"),
                        id, business, khataId, down, status);
  }
  // The status is not worked out from the paid amount; a fully paid installment needs both passed.
  void installment(const QString& id, const QString& planId, qint64 seq, const QDateTime& due, qint64 amount, qint64 paid = 0,
                   const QString& status = QStringLiteral("pending")) {
    db.connection().run(QStringLiteral("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, "
                                       "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                        id, business, planId, seq, secs(due), amount, paid, status);
  }
  // May be called again with the same group to add another khata. The existing group row is then
  // kept as it is, so a group that was deleted or shown in between is not hidden again.
  void hiddenGroup(const QString& groupId, const QString& khataId) {
    db.connection().run(QStringLiteral("INSERT OR IGNORE INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) "
                                       "VALUES (?, ?, ?, 1, 0, 0)"),
                        groupId, business, groupId);
    // The id is the group's followed by the khata's, so a test can name the membership: group "g"
    // and khata "gone" give "ggone".
    db.connection().run(QStringLiteral("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, 0, 0)"),
                        groupId + khataId, business, groupId, khataId);
  }
  void call(const QString& id, const QString& partyId, const QString& khataId, const QDateTime& calledAt,
            std::optional<QDateTime> next) {
    db.connection().run(QStringLiteral("INSERT INTO call_logs (id, business_id, party_id, khata_id, outcome, called_at, next_call_at, "
                                       "created_at, updated_at) VALUES (?, ?, ?, ?, 'answered', ?, ?, 0, 0)"),
                        id, business, partyId, khataId, secs(calledAt), next ? std::optional<qint64>(secs(*next)) : std::nullopt);
  }
  void assign(const QString& partyId, const QString& member) {
    db.connection().run(QStringLiteral("INSERT INTO party_assignments (id, business_id, party_id, assigned_user_id, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, 0, 0)"),
                        partyId + member, business, partyId, member);
  }
};

// A fresh database per test with the time zone pinned to Pakistan time (no daylight
// saving) and the clock pinned to noon of a fixed day.
class QueriesTest : public ::testing::Test {
 protected:
  // The database comes first, since the ledger refers to it, and the business matches the ledger's
  // default id.
  void SetUp() override {
    db = AppDb::openFile(testDir() + QStringLiteral("/queries.sqlite"), QStringLiteral("queries"));
    ledger = std::make_unique<Ledger>(Ledger{*db});
    ledger->addBusiness(QStringLiteral("b1"));
    time.setNow(QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch());
  }
  // The ledger goes before the database it refers to.
  void TearDown() override {
    ledger.reset();
    db.reset();
  }
  QDateTime day(int offset) const { return Ledger::noon(today.addDays(offset)); }
  QDateTime midnight(int offset) const { return Ledger::midnight(today.addDays(offset)); }

  // Declared first, so the zone is set before the other members are built and restored after they
  // are gone.
  ScopedTimeZone tz{"Asia/Karachi"};
  QDate today{2024, 6, 15};
  ScopedVirtualTime time;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<Ledger> ledger;
};

}  // namespace qirvane::test
