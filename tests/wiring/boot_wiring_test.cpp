// The program's own container, booted for a staff member: each repository and service
// is built with what it works with (the approval queue, the customers' alert rules,
// the pushes, the wallet heals, the cost fold threads, the expenses switch, the upload
// queue), and an account opened offline gets its session back by itself.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonObject>

#include <functional>
#include <optional>

#include "core/account/danger_service.h"
#include "core/auth/account_switcher.h"
#include "core/media/upload_service.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/stock/cost_engine.h"
#include "core/stock/cost_fold.h"
#include "core/sync/cost_fold_threads.h"
#include "core/sync/sync_providers.h"
#include "core/util/clock.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/money/wallet_providers.h"
#include "wiring/staff_boot.h"

namespace qirvane {
namespace {

// The member holds the right of each of the table's writes, and every approval they meet.
class BootCollaborators : public test::StaffBoot {
 protected:
  // The rights are a JSON object whose values are the string "true", not JSON booleans; the
  // adjacent raw literals join into one text, so each line but the last ends in a comma.
  // view_balances and view_private_notes are left out on purpose: the first two cases of the table
  // below check that the member lacks them, and granting either here would fail its case.
  QString startRights() const override {
    return QStringLiteral(R"({"view_wallets":"true","wallet_manual_txn":"true","view_expenses":"true",)"
                          R"("manage_expenses":"true","manage_employees":"true","approve_wallet_txn":"true",)"
                          R"("approve_expense_add":"true","approve_employee_add":"true","manage_recurring_expenses":"true",)"
                          R"("send_broadcasts":"true","manage_offers":"true","chat_customers":"true"})");
  }
  // Waits instead of looking once, because a push may arrive after the call that caused it has
  // returned. Both the addressee and the kind inside "data" must match: the reminder and the chat
  // case push to the same customer, so the kind is what tells them apart.
  bool pushedTo(const QString& user, const QString& kind) {
    return until([&] {
      for (const Payload& p : pushes)
        if (p.str("to_user") == user && p.object("data") && p.object("data")->str("kind") == kind) return true;
      return false;
    });
  }
};

// One boot serves the whole table, so the cases share a container and a database, and what one
// writes is there for the next. The exact counts rest on that: a new case that queued a second
// "wallet_txn" approval ahead of the wallet case would turn its expected 1 into 2.
TEST_F(BootCollaborators, EveryRepositoryAndServiceHasWhatItWorksWith) {
  ProviderContainer& c = container();
  const QString biz = QStringLiteral("biz");
  const QDateTime now = Clock::current().now();
  struct Case {
    const char* what;
    // The lambdas capture the test's locals by reference and must run before the test returns.
    // Building the table calls none of them; their writes happen in the loop at the end, in the
    // order of the rows.
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"walletViewerProvider follows the signed-in member",
       [&] {
         const WalletViewer& v = c.read(walletViewerProvider).value();
         return v.employeeMode && v.hasPerm(QStringLiteral("wallet_manual_txn")) && !v.hasPerm(QStringLiteral("view_balances"));
       }},
      {"ledgerPermissionsProvider follows the signed-in member",
       [&] {
         const LedgerPermissions& p = c.read(ledgerPermissionsProvider);
         return p.has(QStringLiteral("manage_expenses")) && !p.has(QStringLiteral("view_private_notes"));
       }},
      {"walletRepoProvider queues the member's money in for approval",
       [&] {
         c.read(walletRepoProvider).addManual(test::kBootStaff, 5000, biz, QStringLiteral("in"), std::nullopt, now, test::kBootBank);
         return approvals("wallet_txn") == 1;
       }},
      {"expenseRepoProvider queues the member's expense for approval",
       [&] {
         c.read(expenseRepoProvider)
             .add(test::kBootStaff, 1000, biz, std::nullopt, now, std::nullopt, QList<WalletLeg>{{test::kBootBank, 1000}},
                  std::nullopt, std::nullopt, std::nullopt);
         return approvals("expense_add") == 1;
       }},
      {"expenseRepoProvider takes a trashed expense's reminder with it",
       [&] {
         ExpenseRepo& expenses = c.read(expenseRepoProvider);
         // Added as the owner, not the staff member: the case above shows a staff expense landing
         // in the approval queue, while this one needs an expense that exists and can be trashed.
         const auto id = expenses.add(test::kBootOwner, 2000, biz, std::nullopt, now, std::nullopt,
                                      QList<WalletLeg>{{test::kBootBank, 2000}}, std::nullopt, std::nullopt, std::nullopt);
         if (!id) return false;
         // The reminder is written straight into the table under the id derived from the expense's
         // id. Trashing the expense can only reach it through that link, and the row must then be
         // both cancelled and marked deleted to be counted.
         db().connection().run(QStringLiteral("INSERT INTO reminders (id, business_id, kind, status, due_at, created_at, "
                                              "updated_at) VALUES (?, 'biz', 'expense', 'pending', 0, 0, 0)"),
                               expenseReminderIdFor(*id));
         expenses.trash(*id, test::kBootOwner);
         return count(QStringLiteral("SELECT COUNT(*) FROM reminders WHERE status = 'cancelled' AND deleted_at IS NOT NULL")) == 1;
       }},
      {"employeeRepoProvider queues the member's new employee for approval",
       [&] {
         NewEmployee e;
         e.name = QStringLiteral("Asif");
         c.read(employeeRepoProvider).createEmployee(test::kBootStaff, biz, e);
         return approvals("employee_add") == 1;
       }},
      {"recurringExpenseRepoProvider writes nothing while expenses are switched off",
       [&] {
         RecurringExpenseRepo& repo = c.read(recurringExpenseRepoProvider);
         db().setCursor(QStringLiteral("recurring_expenses"), now);
         db().setCursor(QStringLiteral("expenses"), now);
         RecurringTemplate t{300, std::nullopt, 1, QStringLiteral("daily"), QStringLiteral("Tea"), std::nullopt, std::nullopt,
                             test::kBootBank, std::nullopt};
         if (!repo.create(test::kBootOwner, biz, t)) return false;
         // This switch is shared by the whole process, not held by the container, so it has to be
         // on again before the case ends. The early return above comes before it is touched.
         auto& on = AppConfigRepo::notifiers().expensesEnabled;
         on.set(false);
         const bool off = repo.materialize(biz, test::kBootOwner).created.isEmpty();
         on.set(true);
         // The second run guards against an empty pass: the same template yields one expense once
         // the switch is on, so the empty result before it came from the switch and not from there
         // being nothing due.
         return off && repo.materialize(biz, test::kBootOwner).created.size() == 1;
       }},
      {"broadcastRepoProvider keeps to the customers' alert rules",
       [&] {
         c.read(broadcastRepoProvider)
             .send(test::kBootStaff, std::nullopt, Payload().set("type", "all"), QStringLiteral("Eid sale"), biz,
                   QStringLiteral("notification"), nullptr, std::nullopt, std::nullopt, QStringLiteral("Shop"));
         // Both halves are needed. The zero for cust-1 alone would also hold if the broadcast had
         // reached nobody; the one for cust-2 shows that it went out.
         return count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE kind = 'broadcast' AND user_id = 'cust-2'")) == 1 &&
                count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE kind = 'broadcast' AND user_id = 'cust-1'")) == 0;
       }},
      {"offerRepoProvider keeps to the customers' alert rules",
       [&] {
         OfferRepo& offers = c.read(offerRepoProvider);
         const QString id = offers.create(test::kBootStaff, biz, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          QStringLiteral("Eid"));
         // The two numbers differ by design: the call reports 2, yet only one new_offer
         // notification is stored.
         return offers.pushOffer(biz, std::nullopt, id, QStringLiteral("Eid")) == 2 &&
                count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE kind = 'new_offer'")) == 1;
       }},
      {"reminderRepoProvider pushes to the reminded customer",
       [&] {
         // 'c2' is the id of the party row and 'cust-2' the id of the user the push is addressed
         // to. The row has to come from the booted data, as the result is dereferenced below.
         const auto party = query::queryOne<db::PartiesTable>(db().connection(),
                                                              QStringLiteral("SELECT * FROM parties WHERE id = 'c2'"));
         c.read(reminderRepoProvider).blast(QStringLiteral("Please pay"), biz, {*party}, QStringLiteral("Shop"));
         return pushedTo(QStringLiteral("cust-2"), QStringLiteral("reminder"));
       }},
      {"chatRepoProvider pushes the message to the customer",
       [&] {
         c.read(chatRepoProvider)
             .send(biz, QStringLiteral("c2"), QStringLiteral("cust-2"), std::nullopt, test::kBootStaff, QStringLiteral("Salam"),
                   std::nullopt);
         return pushedTo(QStringLiteral("cust-2"), QStringLiteral("chat_message"));
       }},
      {"syncEngineProvider tells the user's own devices of the duplicates a pull flagged",
       [&] {
         const SyncEngineHolder& sync = c.read(syncEngineProvider);
         if (!sync.engine || !sync.engine->onDuplicatesFlagged) return false;
         // The hook is called by hand with a count of 3, which must reappear in the body as "(3)".
         // The push expected names neither a user nor a business.
         sync.engine->onDuplicatesFlagged(3);
         return until([&] {
           for (const Payload& p : pushes)
             if (p.str("title") == QLatin1String("Qirvane") &&
                 p.str("body") == QLatin1String("Possible duplicate entries found (3). Tap to review.") && !p.has("to_user") &&
                 !p.has("business_id") && p.object("data") && p.object("data")->str("route") == QLatin1String("/duplicates"))
               return true;
           return false;
         });
       }},
      {"entryLegHealProvider heals khata entries", [&] { return c.read(entryLegHealProvider).heal.has_value(); }},
      {"supplierLegHealProvider gives a supplier payment its leg back",
       [&] {
         if (!c.read(supplierLegHealProvider).heal) return false;
         // An account of its own, so the earlier cases' money on the bank leaves it free to trash.
         db().connection().run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, position, "
                                              "created_at, updated_at) VALUES ('w-heal', 'biz', 'bank', 'HBL', 0, 3, 0, 0)"));
         db().connection().run(QStringLiteral(
             "INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', 'Ali', 0, 0)"));
         // Inserted by plain SQL, the payment goes round the repository and so starts with no
         // wallet transaction of its own. That is the gap the heal has to fill.
         db().connection().run(QStringLiteral("INSERT INTO supplier_payments (id, business_id, supplier_party_id, direction, "
                                              "payment_date, amount_paisa, wallet_id, created_at, updated_at) VALUES "
                                              "('sp1', 'biz', 's1', 'out', 0, 7000, 'w-heal', 0, 0)"));
         // The trash screen's restore runs the heals inside the restoring transaction.
         WalletRepo& wallets = c.read(walletRepoProvider);
         if (!wallets.trashWallet(QStringLiteral("w-heal"), test::kBootOwner)) return false;
         wallets.restoreWallet(QStringLiteral("w-heal"), test::kBootOwner, paymentHeals(c));
         // Exactly one live transaction: none would mean the heal did not run on restore, two that
         // it gave the payment a second leg.
         return count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = 'sp1' AND deleted_at IS NULL")) == 1;
       }},
      {"the fold threads of the sync engine's cost hooks fold as the calling thread does",
       [&] {
         if (!c.read(syncEngineProvider).engine) return false;
         const CostFoldWorker worker = costFoldThreads();
         QList<CostFoldJob> jobs;
         // Three jobs of five opening movements, one second apart so that their order is definite.
         // Quantities differ by job: pool 1 has five movements of 2 at 100 to 500, which makes 10
         // units worth 3000, while pool 0 has 5 units and pool 2 has 15.
         for (int pool = 0; pool < 3; ++pool) {
           CostFoldJob job;
           for (int i = 0; i < 5; ++i) {
             MovementInput m;
             m.id = QStringLiteral("m%1-%2").arg(pool).arg(i);
             m.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 + i);
             m.qty = 1 + pool;
             m.reason = QStringLiteral("opening");
             m.unitCostPaisa = 100 * (i + 1);
             job.movements.append(m);
           }
           jobs.append(job);
         }
         return worker(jobs) == foldCostJobs(jobs);
       }},
  };
  // EXPECT rather than ASSERT, so a failing case is named by its text and the rest still run.
  for (const Case& row : cases) EXPECT_TRUE(row.holds()) << row.what;
}

// "Delete account": once the server agrees, the account's photos and waiting uploads go
// with its rows.
TEST_F(BootCollaborators, DeletingTheAccountClearsItsPhotosAndUploadQueue) {
  backend->setFunction(QStringLiteral("account-danger/delete-account"), [](const Payload&) { return Payload().set("ok", true); });
  UploadService& uploads = container().read(uploadServiceProvider);
  uploads.stage(QStringLiteral("biz"), QByteArray(64, 'x'), QStringLiteral("products"));
  // Without something waiting here, the zero after the deletion would prove nothing.
  ASSERT_GT(uploads.pendingCount(), 0);
  test::await(container().read(dangerServiceProvider).deleteAccount(QStringLiteral("123456")));
  EXPECT_EQ(uploads.pendingCount(), 0);
  // The queue folder itself must be gone, not merely emptied.
  EXPECT_FALSE(QDir(QDir(mediaFolderOf(db())).filePath(QStringLiteral("queue"))).exists());
}

// An account the device opened without its session (the network was away) gets it back
// from its saved token on the scheduler's first run, with nobody signing in by hand.
TEST_F(BootCollaborators, AnAccountOpenedOfflineGetsItsSessionBack) {
  AppRunner::setBackgroundSync(true);
  // The account is marked offline before the sign-out, so the boot that follows finds the mark
  // already in place.
  AccountStore::loaded()->setOffline(test::kBootStaff, test::bootStaffEmail());
  // Read before signing out, so that the wait below accepts only a later boot and not the one the
  // test started with.
  const int boots = runner->boots();
  test::await(backend->signOut());
  ASSERT_TRUE(until([&] { return runner->boots() > boots && runner->scheduler(); }, 20000));
  // Kept in a variable so that background sync, a static setting, is turned off again before the
  // result is checked.
  const bool restored = until([&] { return backend->currentSession().has_value(); }, 20000);
  AppRunner::setBackgroundSync(false);
  EXPECT_TRUE(restored);
  // A returned session is not enough: the offline mark must also be gone, both from the stored
  // accounts and from the running switch.
  EXPECT_FALSE(AccountStore::loaded()->offlineUid());
  EXPECT_FALSE(OfflineSwitch::activeUid());
}

}  // namespace
}  // namespace qirvane
