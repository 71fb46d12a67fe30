// A staff member's rights in the program as it boots: for wallets, expenses, employees
// and products, each row of rights is what the owner gave the member, and the action
// the member takes is refused, done, or done and queued for the owner's approval; the
// wallet rows also say which accounts and balances the member is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

#include "core/auth/permission_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_providers.h"
#include "features/products/product_detail_screen.h"
#include "features/products/product_form_screen.h"
#include "features/products/products_screen.h"
#include "wiring/staff_boot.h"

namespace qirvane {
namespace {

// Each test boots the member's program once and walks a table of rights: setRights writes the
// row's JSON, the action runs through outcomeOf, and the Outcome it gets is compared with the
// row's. An Outcome rests on two facts: whether the write went ahead, and whether the pending
// approvals of one action type grew. The rows of a test share one database and one container, so
// what an earlier row wrote is still there for the next; counts are therefore compared before and
// after, and products get fresh ids.
enum class Outcome { refused, done, queued };

// The tests compare these names instead of the enum values, so a failed expectation prints a word
// such as queued.
const char* outcomeName(Outcome o) {
  switch (o) {
    case Outcome::refused: return "refused";
    case Outcome::done: return "done";
    case Outcome::queued: return "queued";
  }
  // Reached only by a value outside the three enumerators; the switch has no default, so a
  // compiler that warns about unhandled enumerators can point at a new one.
  return "?";
}

class StaffRights : public test::StaffBoot {
 protected:
  // What a write came to: refused when `write` did not go ahead, queued when it left a
  // request of `action` for the owner.
  Outcome outcomeOf(const char* action, const std::function<bool()>& write) {
    // Requests of earlier writes may still be pending, so only growth marks this one as queued:
    // with 1 before and 2 after it is queued, with 1 and 1 it is done.
    const qint64 before = approvals(action);
    // A false from the write settles the outcome by itself; the approvals are not counted again.
    if (!write()) return Outcome::refused;
    // Turns the event loop for 50 ms, so what the write left to later turns can run before the
    // second count.
    settle(50);
    return approvals(action) > before ? Outcome::queued : Outcome::done;
  }
  // The wallets the member is shown, by short name (drawer, cash, bank).
  QStringList shownWallets() {
    // The callback below captures loaded and names by reference, so it may run only while this
    // call is on the stack; context is a local of the same call.
    QObject context;
    QStringList names;
    bool loaded = false;
    container().listen(
        walletsProvider, &context,
        [&](AsyncCell<QList<db::Wallet>>& cell) {
          // A cell with no value leaves loaded false and the wait below goes on. An empty list
          // does count as loaded, which is what a member without wallet rights is expected to get.
          if (!cell.value().hasValue()) return;
          loaded = true;
          // The callback may run more than once before the wait ends; without the clear the names
          // would be listed twice.
          names.clear();
          // Only the bank and the drawer are known by id and anything else reads as cash, which
          // holds while seedShop's three wallets are the only ones. The provider's order is kept,
          // and the test compares it too.
          for (const db::Wallet& w : cell.value().value())
            names << (w.id() == test::kBootBank                       ? QStringLiteral("bank")
                      : w.id() == drawerWalletIdFor(QStringLiteral("biz")) ? QStringLiteral("drawer")
                                                                       : QStringLiteral("cash"));
        },
        true);
    until([&] { return loaded; });
    return names;
  }
  // Runs a task that asks the confirm dialog, answering "yes" once it shows.
  void answeringYes(QCoro::Task<> task) {
    QTimer poll;
    // The await below holds this function until the task ends, so the dialog can be answered only
    // from a timer that fires while the event loop turns.
    QObject::connect(&poll, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::allWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        // A confirm dialog that is closed but not yet deleted is still among the widgets; the
        // visibility test keeps it from being clicked.
        if (!d || d->objectName() != QStringLiteral("confirmDialog") || !d->isVisible()) continue;
        if (auto* yes = d->findChild<QPushButton*>(QStringLiteral("confirmYes"))) yes->click();
      }
    });
    // Must start before the await, since the dialog opens during it. A task that ends without
    // asking gives the poll nothing to click.
    poll.start(10);
    test::await(std::move(task));
    poll.stop();
  }
  // Inserts by SQL and not through the form, so the product exists whatever the row's rights are
  // and the member's add is not involved.
  void addProduct(const QString& id) {
    db().connection().run(QStringLiteral("INSERT INTO products (id, business_id, name, unit, price_paisa, created_at, updated_at) "
                                         "VALUES (?, 'biz', ?, 'piece', 100, 0, 0)"),
                          id, QStringLiteral("Item ") + id);
    db().announce({QStringLiteral("products")});
  }
  // Deleting keeps the row and sets deleted_at. An unknown id counts 0 and gives false, the same
  // as a live product.
  bool trashed(const QString& id) {
    return query::scalar<qint64>(db().connection(),
                                 QStringLiteral("SELECT COUNT(*) FROM products WHERE id = ? AND deleted_at IS NOT NULL"), id) == 1;
  }
};

TEST_F(StaffRights, Wallets) {
  struct Row {
    const char* rights;
    QStringList shown;
    WalletGroupPerms balances;
    Outcome moneyIn;
  };
  // Spelled out as three false flags, because the last row expects the default-made value for the
  // member whose one balance key covers every account.
  const WalletGroupPerms none{false, false, false};
  // Seeing a wallet and seeing its balance are separate rights: the second row shows the drawer
  // with no balance. With the scope picked, the listed ids narrow what the groups allow, so only
  // the bank is left though all three groups are ticked.
  const Row rows[] = {
      {"{}", {}, none, Outcome::refused},
      {R"({"view_wallets":"true","view_wallet_drawer":"true"})", {"drawer"}, none, Outcome::refused},
      {R"({"view_wallets":"true","view_wallet_cash":"true","view_wallet_cash_balance":"true"})", {"cash"},
       {false, true, false}, Outcome::refused},
      {R"({"view_wallets":"true","view_wallet_drawer":"true","view_wallet_cash":"true","view_wallet_other_accounts":"true",)"
       R"("wallet_manual_txn":"true"})",
       {"drawer", "cash", "bank"}, none, Outcome::done},
      {R"({"view_wallets":"true","view_wallet_drawer":"true","view_wallet_cash":"true","view_wallet_other_accounts":"true",)"
       R"("wallet_manual_txn":"true","approve_wallet_txn":"true"})",
       {"drawer", "cash", "bank"}, none, Outcome::queued},
      {R"({"view_wallets":"true","view_wallet_drawer":"true","view_wallet_cash":"true","view_wallet_other_accounts":"true",)"
       R"("wallet_scope":"picked","wallet_ids":"w-bank"})",
       {"bank"}, none, Outcome::refused},
      // An older member whose only balance key is the one for every account.
      {R"({"view_wallets":"true","view_wallet_other_accounts":"true","view_wallet_balances":"true"})", {"bank"},
       WalletGroupPerms{}, Outcome::refused},
  };
  ProviderContainer& c = container();
  for (const Row& row : rows) {
    setRights(QString::fromUtf8(row.rights));
    EXPECT_EQ(shownWallets(), row.shown) << row.rights;
    EXPECT_EQ(c.read(walletBalancePermsProvider), row.balances) << row.rights;
    const Outcome got = outcomeOf("wallet_txn", [&] {
      // The repository is called directly, so the screen's gate is asked first; refused comes from
      // this line, while done or queued depends on what addManual leaves behind.
      if (!walletScreenAllowed(c, QStringLiteral("wallet_manual_txn"))) return false;
      c.read(walletRepoProvider)
          .addManual(test::kBootStaff, 5000, QStringLiteral("biz"), QStringLiteral("in"), std::nullopt, Clock::current().now(),
                     test::kBootBank);
      return true;
    });
    EXPECT_EQ(outcomeName(got), outcomeName(row.moneyIn)) << row.rights;
  }
}

TEST_F(StaffRights, Expenses) {
  struct Row {
    const char* rights;
    bool seesPersonal;
    bool seesTotals;
    Outcome add;
  };
  // Seeing personal expenses and totals gives no right to add. The approval key turns the add that
  // manage_expenses allows from done into queued.
  const Row rows[] = {
      {R"({"view_expenses":"true"})", false, false, Outcome::refused},
      {R"({"view_expenses":"true","view_personal_expenses":"true","view_expense_totals":"true"})", true, true, Outcome::refused},
      {R"({"view_expenses":"true","manage_expenses":"true"})", false, false, Outcome::done},
      {R"({"view_expenses":"true","manage_expenses":"true","approve_expense_add":"true"})", false, false, Outcome::queued},
  };
  ProviderContainer& c = container();
  for (const Row& row : rows) {
    setRights(QString::fromUtf8(row.rights));
    EXPECT_EQ(expensePerm(&c, "view_personal_expenses"), row.seesPersonal) << row.rights;
    EXPECT_EQ(expensePerm(&c, "view_expense_totals"), row.seesTotals) << row.rights;
    const Outcome got = outcomeOf("expense_add", [&] {
      if (!expensePerm(&c, "manage_expenses")) return false;
      // The single leg carries the whole amount, 1000 of 1000. An add that returns no value reads
      // as refused even when the right is held, so the queued row needs a value as well.
      return c.read(expenseRepoProvider)
          .add(test::kBootStaff, 1000, QStringLiteral("biz"), std::nullopt, Clock::current().now(), std::nullopt,
               QList<WalletLeg>{{test::kBootBank, 1000}}, std::nullopt, std::nullopt, std::nullopt)
          .has_value();
    });
    EXPECT_EQ(outcomeName(got), outcomeName(row.add)) << row.rights;
  }
}

TEST_F(StaffRights, Employees) {
  struct Row {
    const char* rights;
    Outcome add;
  };
  const Row rows[] = {
      {"{}", Outcome::refused},
      {R"({"manage_employees":"true"})", Outcome::done},
      {R"({"manage_employees":"true","approve_employee_add":"true"})", Outcome::queued},
  };
  ProviderContainer& c = container();
  for (const Row& row : rows) {
    setRights(QString::fromUtf8(row.rights));
    const Outcome got = outcomeOf("employee_add", [&] {
      if (!c.read(hasPermProvider(QStringLiteral("manage_employees")))) return false;
      NewEmployee e;
      e.name = QStringLiteral("Asif");
      // Two rows add the same name, and both expect the add to go through.
      c.read(employeeRepoProvider).createEmployee(test::kBootStaff, QStringLiteral("biz"), e);
      return true;
    });
    EXPECT_EQ(outcomeName(got), outcomeName(row.add)) << row.rights;
  }
}

// The product form, the product page's delete and the board's bulk delete, as the
// member uses them.
TEST_F(StaffRights, Products) {
  struct Row {
    const char* rights;
    Outcome add, remove, bulkRemove;
  };
  const Row rows[] = {
      {R"({"view_products":"true"})", Outcome::refused, Outcome::refused, Outcome::refused},
      {R"({"view_products":"true","add_product":"true","delete_product":"true"})", Outcome::done, Outcome::done, Outcome::done},
      {R"({"view_products":"true","add_product":"true","delete_product":"true","approve_product_add":"true",)"
       R"("approve_product_delete":"true"})",
       Outcome::queued, Outcome::queued, Outcome::queued},
  };
  ProviderContainer& c = container();
  // One counter serves names and ids over all rows so that none repeats: the first row makes Tea
  // 1, d2, b3 and b4, and the second begins with Tea 5.
  int made = 0;
  for (const Row& row : rows) {
    setRights(QString::fromUtf8(row.rights));
    const Outcome added = outcomeOf("product_add", [&] {
      ProductFormScreen form(c, {});
      form.resize(390, 844);
      form.show();
      settle(50);
      form.renderNow();
      form.nameField()->setText(QStringLiteral("Tea %1").arg(++made));
      // No right is asked for here, unlike in the other tests; a refusal has to come from the
      // form's own save.
      return form.save();
    });
    EXPECT_EQ(outcomeName(added), outcomeName(row.add)) << row.rights;

    const QString one = QStringLiteral("d%1").arg(++made);
    addProduct(one);
    const Outcome removed = outcomeOf("product_delete", [&] {
      ProductDetailScreen page(c, {one, std::nullopt, std::nullopt});
      page.resize(390, 844);
      page.show();
      settle();
      page.renderNow();
      // The wrapper turns a task with a bool result into the plain task answeringYes takes. The
      // page is a parameter because parameters are kept in the coroutine's frame, while captures
      // would stay in the temporary lambda.
      answeringYes([](ProductDetailScreen* p) -> QCoro::Task<> {
        const bool asked = co_await p->deleteProduct();
        static_cast<void>(asked);
      }(&page));
      // The database decides, not the task's answer. A queued delete must have trashed the product
      // too, or outcomeOf would call it refused.
      return trashed(one);
    });
    EXPECT_EQ(outcomeName(removed), outcomeName(row.remove)) << row.rights;

    const QString a = QStringLiteral("b%1").arg(++made), b = QStringLiteral("b%1").arg(++made);
    addProduct(a);
    addProduct(b);
    const Outcome bulk = outcomeOf("product_delete", [&] {
      ProductsScreen board(c, {});
      board.resize(1280, 800);
      board.show();
      settle();
      board.toggleSelect(a);
      board.toggleSelect(b);
      answeringYes(board.bulkDelete());
      // Both products must be trashed; one of two reads as refused.
      return trashed(a) && trashed(b);
    });
    EXPECT_EQ(outcomeName(bulk), outcomeName(row.bulkRemove)) << row.rights;
  }
}

}  // namespace
}  // namespace qirvane
