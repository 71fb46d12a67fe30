/*
 * Gives comms tests a ready shop: the set-up pins the time and puts the app in shopkeeper mode,
 * and short helpers then fill the database. Customers and khatas are inserted as plain SQL through
 * one runner that also announces tables, so that whatever listens can reload; complaints, entries
 * and disputes go through the repos read from the container instead. The row readers query the
 * database directly, so they answer what was stored and not what a screen shows.
 */
#pragma once
// The wallet screens' account (business "biz", user "u1", the owner) with a pinned
// clock (Wednesday 11 June 2025, 12:00 in Karachi) and helpers that write customers,
// complaints, entries and disputes.
#include "wallets/wallet_fixture.h"

#include "core/account/app_mode.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/dispute_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/social_repos.h"
#include "core/util/clock.h"
#include "db/tables/complaint_updates.h"
#include "db/tables/complaints.h"
#include "db/tables/disputes.h"
#include "db/tables/notifications.h"
#include "support/test_env.h"

namespace qirvane::test {

using namespace Qt::StringLiterals;

class CommsFixture : public WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    clock_.setNow(QDateTime(QDate(2025, 6, 11), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    Clock::setCurrent(&clock_);
    container->read(appModeProvider).set(appmode::kShopkeeper);
  }
  // The global clock lets go of clock_ before the base tears down: clock_ is a member of this
  // fixture, and its address must not stay registered once the fixture is gone.
  void TearDown() override {
    Clock::setCurrent(nullptr);
    WalletFixture::TearDown();
  }
  // The announced list is fixed and not worked out from the SQL. A statement on a table outside
  // it, such as complaint_updates, is run but not announced.
  void run(const QString& sql) {
    db->connection().exec(sql);
    db->announce({u"parties"_s, u"party_phones"_s, u"khatas"_s, u"entries"_s, u"complaints"_s, u"disputes"_s,
                  u"businesses"_s, u"messages"_s, u"conversations"_s, u"notifications"_s});
  }
  // An empty linkedUser is stored as SQL NULL, not as ''. The phone row takes its id from the
  // customer's: 'p1' gives 'ph_p1'.
  void customer(const QString& id, const QString& name, const QString& linkedUser = QString(),
                const QString& phone = QString()) {
    run(u"INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) VALUES ('%1', 'biz', "
        "'customer', '%2', %3, 0, 0)"_s.arg(id, name, linkedUser.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(linkedUser)));
    if (!phone.isEmpty())
      run(u"INSERT INTO party_phones (id, business_id, party_id, phone, created_at, updated_at) VALUES ('ph_%1', 'biz', "
          "'%1', '%2', 0, 0)"_s.arg(id, phone));
  }
  ComplaintRepo& complaints() { return container->read(complaintRepoProvider); }
  QString complaint(const QString& party, const QString& body, std::optional<QString> title = std::nullopt,
                    const QString& status = u"pending"_s, QStringList photos = {}) {
    return complaints().open(u"u1"_s, body, u"biz"_s, photos, party, title, true, status);
  }
  // The id must exist, since the result is dereferenced unchecked. A deleted complaint is still
  // found, because the query does not look at deleted_at.
  db::Complaint complaintRow(const QString& id) {
    return *query::queryOne<db::ComplaintsTable>(db->connection(), u"SELECT * FROM complaints WHERE id = ?"_s, id);
  }
  QList<db::ComplaintUpdate> updatesOf(const QString& id) {
    return query::queryList<db::ComplaintUpdatesTable>(
        db->connection(), u"SELECT * FROM complaint_updates WHERE complaint_id = ? ORDER BY created_at, id"_s, id);
  }
  QDateTime at(int day, int h, int m = 0) { return QDateTime(QDate(2025, 6, day), QTime(h, m), Qt::LocalTime); }
  // A khata of the party with one entry; answers the entry's id.
  QString entry(const QString& khata, const QString& party, qint64 paisa, const QString& type = u"gave"_s) {
    // The khata is written on first use, so several entries can share it. A later call with the
    // same khata keeps the party it was first given.
    if (count(u"SELECT COUNT(*) FROM khatas WHERE id = '%1'"_s.arg(khata)) == 0)
      run(u"INSERT INTO khatas (id, business_id, party_id, name, created_at, updated_at) VALUES ('%1', 'biz', '%2', "
          "'Main', 0, 0)"_s.arg(khata, party));
    AddEntryArgs a;
    a.actorUserId = u"u1"_s;
    a.amountPaisa = paisa;
    a.businessId = u"biz"_s;
    a.date = at(5, 10);
    a.khataId = khata;
    a.type = type;
    a.note = u"rice"_s;
    a.notify = false;
    return *container->read(entryRepoProvider).addEntry(a).id;
  }
  QString dispute(const QString& entryId, const QString& party, const QString& reason,
                  std::optional<QString> screenshot = std::nullopt) {
    return container->read(disputeRepoProvider)
        .raise(u"cust"_s, u"biz"_s, entryId, u"u1"_s, party, std::nullopt, reason, screenshot);
  }
  VirtualTime clock_;
};

}  // namespace qirvane::test
