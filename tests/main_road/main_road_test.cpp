// The main road of a new shopkeeper, end to end: one local backend (its owner made with
// the backend program's create-owner command) and two devices, each a separate process
// with its own HOME and XDG folders, driven through the screens' widgets. One device is
// killed with SIGKILL right after its last write shows, started again, and must still
// hold that write and pass it on to the other device.
//
// A device is this test program started again with MainRoadDevice.DISABLED_Run and the
// phase in the environment (road_support.h); the test in this process owns the backend
// and checks both device databases row by row once every device process has ended.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <signal.h>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/token_store.h"
#include "core/backend/http_backend_client.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/format/money_format.h"
#include "core/platform/plugin_registry.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/sync_providers.h"
#include "core/sync/sync_scheduler.h"
#include "core/util/payload.h"
#include "entry/app_runner.h"
#include "features/common/people/party_balance_card.h"
#include "features/home/home_balances.h"
#include "features/home/home_group_card.h"
#include "features/khatas/balances_card.h"
#include "features/common/money/wallet_cards.h"
#include "road_support.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace {

const QString kShop = QStringLiteral("Noor General Store");
const QString kCustomer = QStringLiteral("Bilal Ahmed");
const QString kBank = QStringLiteral("Meezan Bank");

// The figures of the road: a sale of Rs 3,000 on credit, then Rs 1,000 received, split
// Rs 600 in cash and Rs 400 into the bank account.
constexpr qint64 kSold = 300000;
constexpr qint64 kReceived = 100000;
constexpr qint64 kDue = kSold - kReceived;
constexpr qint64 kInCash = 60000;
constexpr qint64 kInBank = 40000;

// Cash & Bank from the home's door, and a bank account added there.
void addBankAccount(RoadDevice& d) {
  d.openDoor(QStringLiteral("cash"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("walletsAdd")) != nullptr; }));
  d.idle();
  d.shot(QStringLiteral("05b_wallets"));
  d.click(QStringLiteral("walletsAdd"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("walletKind_bank")) != nullptr; }));
  d.click(QStringLiteral("walletKind_bank"));
  d.type(QStringLiteral("walletProviderNameEdit"), kBank);
  d.type(QStringLiteral("walletHolderEdit"), QStringLiteral("Noor Ahmed"));
  d.shot(QStringLiteral("05c_bank_account_form"));
  d.click(QStringLiteral("walletSave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM wallets WHERE kind = 'bank'")) == 1; }));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("walletSave")) == nullptr && d.find(QStringLiteral("walletsAdd")); }));
  d.idle();
  d.shot(QStringLiteral("05d_wallets_with_bank"));
  d.click(QStringLiteral("walletBack"));
  ASSERT_TRUE(until([] { return AppRouter::instance().currentLocation() == QStringLiteral("/"); }))
      << AppRouter::instance().currentLocation().toStdString();
}

// What the home, Cash & Bank, the khata board, the ledger and the customer show of the
// road's money, read from their widgets. `statementTo` also saves the khata's
// statement from the ledger under that path.
void checkFigures(RoadDevice& d, const QString& step, const QString& statementTo = {}) {
  const QString due = formatPaisa(kDue);
  d.click(QStringLiteral("navHome"));
  HomeBalancesBlock* home = nullptr;
  ASSERT_TRUE(until([&] {
    home = d.findOf<HomeBalancesBlock>();
    return home && home->totals().outPaisa == kSold && home->totals().inPaisa == kReceived;
  })) << (home ? home->totals().outPaisa : -1) << " " << (home ? home->totals().inPaisa : -1);
  d.shot(step + QStringLiteral("a_home_figures"));

  d.openDoor(QStringLiteral("cash"));
  QMap<QString, qint64> accounts;
  ASSERT_TRUE(until([&] {
    accounts.clear();
    for (QWidget* w : QApplication::allWidgets())
      if (auto* card = qobject_cast<WalletCard*>(w); card && card->isVisible())
        accounts.insert(card->wallet().kind(), card->wallet().balancePaisa());
    return accounts.value(QStringLiteral("cash")) == kInCash && accounts.value(QStringLiteral("bank")) == kInBank;
  })) << accounts.value(QStringLiteral("cash")) << " " << accounts.value(QStringLiteral("bank")) << " of " << accounts.size();
  d.shot(step + QStringLiteral("b_wallet_figures"));
  d.click(QStringLiteral("walletBack"));

  d.click(QStringLiteral("navKhatas"));
  BalancesCard* board = nullptr;
  const bool boardShown = until([&] {
    board = d.find<BalancesCard>(QStringLiteral("balancesCard"));
    return board && board->input().summary && board->input().summary->balancePaisa == kDue;
  });
  if (!boardShown) {
    d.shot(step + QStringLiteral("c_board_stuck"));
    tell(QStringLiteral("note board without the khata: mode ") +
         d.container().read(appModeProvider).value().value_or(QStringLiteral("<none>")) + QStringLiteral(", khata balances ") +
         d.text(QStringLiteral("SELECT group_concat(balance_paisa, ' ') FROM khatas")));
  }
  ASSERT_TRUE(boardShown) << (board && board->input().summary ? board->input().summary->balancePaisa : -1);
  EXPECT_EQ(board->input().summary->khataCount, 1);
  EXPECT_EQ(board->input().summary->paidPaisa, kReceived);
  QListView* list = d.find<QListView>(QStringLiteral("khatasList"));
  ASSERT_TRUE(list && list->model() && until([&] { return list->model()->rowCount() == 1; }));
  d.shot(step + QStringLiteral("c_board_figures"));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("summaryBalance")).contains(due); }))
      << d.textOf(QStringLiteral("summaryBalance")).toStdString() << " not " << due.toStdString();
  d.idle();
  d.shot(step + QStringLiteral("d_ledger_figures"));

  if (!statementTo.isEmpty()) {
    // The statement from the khata's menu: "Download", then the place to save it.
    d.click(QStringLiteral("ledgerMore"));
    d.shot(step + QStringLiteral("e_khata_menu"));
    d.tap(QStringLiteral("menuStatement"));
    downloadReadyDocument(d, statementTo, QStringLiteral("main_road_a_%1f_document_ready").arg(step),
                          QStringLiteral("main_road_a_%1g_save_dialog").arg(step));
    if (::testing::Test::HasFatalFailure()) return;
    tell(QStringLiteral("statement ") + statementTo);
  }

  // The customer's page, from the khata's menu.
  d.click(QStringLiteral("ledgerMore"));
  d.tap(QStringLiteral("menuProfile"));
  const QString khataId = d.text(QStringLiteral("SELECT id FROM khatas"));
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("custKhata_") + khataId).contains(due); }))
      << d.textOf(QStringLiteral("custKhata_") + khataId).toStdString();
  PartyBalanceCard* balance = nullptr;
  ASSERT_TRUE(until([&] { return (balance = d.findOf<PartyBalanceCard>()) && balance->amountText().contains(due); }))
      << (balance ? balance->amountText().toStdString() : std::string("no balance card"));
  d.idle();
  d.shot(step + QStringLiteral("i_customer_figures"));
}

// The device phases. Each ends with "ROAD:done" when everything it checked held.
void firstStart(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.shot(QStringLiteral("01_login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  d.shot(QStringLiteral("03_create_business"));

  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE name = 'Noor General Store'")), 1);
  addBankAccount(d);
  if (::testing::Test::HasFatalFailure()) return;

  addCustomer(d, kCustomer, QStringLiteral("03111234567"));
  if (::testing::Test::HasFatalFailure()) return;
  addCreditKhata(d, kCustomer, QStringLiteral("Rice 10 kg"), QStringLiteral("2"), QStringLiteral("1500"));
  if (::testing::Test::HasFatalFailure()) return;
  // The sale on credit: Rs 3,000 due.
  EXPECT_EQ(d.count(QStringLiteral("SELECT balance_paisa FROM khatas")), 300000);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE type = 'gave' AND amount_paisa = 300000")), 1);

  // A payment received on the khata, split over the cash and the bank account.
  d.click(QStringLiteral("ledgerChipReceived"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("entryAmount")) != nullptr; }));
  d.type(QStringLiteral("entryAmount"), QStringLiteral("1000"));
  d.tap(QStringLiteral("paySplitOpen"));
  const QString bankId = d.text(QStringLiteral("SELECT id FROM wallets WHERE kind = 'bank'"));
  d.shot(QStringLiteral("08f_account_picker"));
  d.tap(QStringLiteral("walletCard_") + bankId);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("paySplitAmt-1")) != nullptr; }));
  d.type(QStringLiteral("paySplitAmt-0"), QStringLiteral("600"));
  d.type(QStringLiteral("paySplitAmt-1"), QStringLiteral("400"));
  RoadDevice::settle();
  EXPECT_EQ(d.find(QStringLiteral("paySplitLeft")), nullptr);  // nothing left to place
  d.shot(QStringLiteral("08g_split_payment_filled"));
  d.click(QStringLiteral("entrySave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM khatas")) == kDue; }))
      << d.count(QStringLiteral("SELECT balance_paisa FROM khatas"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("entrySave")) == nullptr; }));
  d.idle();
  d.shot(QStringLiteral("08h_ledger_after_payment"));
  // One entry, two legs: Rs 600 into the cash and Rs 400 into the bank.
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE type = 'received' AND amount_paisa = 100000")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = '") + bankId + QLatin1Char('\'')), kInBank);
  EXPECT_EQ(d.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE kind = 'cash'")), kInCash);

  // The last write shows: the parent kills this process now.
  waitToBeKilled();
}

void afterKill(RoadDevice& d) {
  d.start();
  // The session and the shop survived the kill: the start-up decides from this device's
  // own database, and it opens on the shop without a new sign-in.
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("homeBusinessName")).contains(kShop); }));
  d.shot(QStringLiteral("09_home_after_kill"));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE name = 'Noor General Store'")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE name = 'Bilal Ahmed'")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM khatas")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE amount_paisa = 100000")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL")), 2);
  // Every screen shows the same money; the statement is saved from the ledger.
  checkFigures(d, QStringLiteral("10"), qEnvironmentVariable(kHomeVar) + QStringLiteral("/statement.pdf"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void secondDevice(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.shot(QStringLiteral("01_login"));
  d.signIn();
  const QString at = d.landing({QStringLiteral("/login")});
  d.shot(QStringLiteral("03_after_sign_in"));
  // The start-up decides from this device's own database, which holds nothing of the
  // owner's shop until the first pull; the pull then brings it.
  ASSERT_TRUE(at == QStringLiteral("/") || at == QStringLiteral("/create-business")) << at.toStdString();
  if (at != QStringLiteral("/")) tell(QStringLiteral("note a fresh device of an owner with a shop opened ") + at);
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE name = 'Noor General Store'")) == 1; },
                    60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE name = 'Bilal Ahmed'")) == 1; }, 60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas")) == 1; }, 60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE amount_paisa = 300000")) == 1; }, 60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE amount_paisa = 100000")) == 1; }, 60000));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  // The pull ends by rebuilding the balances from the pulled entries; a device closed
  // before that keeps the pulled (zero) balances until something changes again.
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM khatas")) == kDue; }, 60000))
      << d.count(QStringLiteral("SELECT balance_paisa FROM khatas"));
}

// The second device started again: it opens on the shop the other device made.
void secondAgain(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("homeBusinessName")).contains(kShop); }))
      << d.textOf(QStringLiteral("homeBusinessName")).toStdString();
  d.shot(QStringLiteral("04_home_same_shop"));
  d.click(QStringLiteral("navCustomers"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("custAddParty")) != nullptr; }));
  d.idle();
  d.shot(QStringLiteral("05_customers_same"));
  checkFigures(d, QStringLiteral("06"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void lastPull(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  // The run at start pulls what the other device sent: a run awaited to its end has it.
  ASSERT_TRUE(d.pulled());
  d.shot(QStringLiteral("11_home_last"));
}

// The device side: runs only when the parent starts this program as a device.
TEST(MainRoadDevice, DISABLED_Run) {
  runRoadDevice(QStringLiteral("main_road"), {
      {"first", firstStart},
      {"after-kill", afterKill},
      {"second", secondDevice},
      {"second-again", secondAgain},
      {"last-pull", lastPull},
  });
}

// ---------------------------------------------------------------------------------
// The parent: the backend, the device processes and the checks across them.
class MainRoad : public RoadTest {
 protected:
  // The saved statement: a PDF with pages naming the customer and what is still due.
  static void expectStatement(const QString& path) {
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None) << path.toStdString();
    ASSERT_GT(pdf.pageCount(), 0);
    // Its first page as a picture, for review beside the screens.
    QLabel page;
    const QImage image = pdf.render(0, (pdf.pagePointSize(0) * 1.5).toSize());
    page.setPixmap(QPixmap::fromImage(image));
    page.resize(image.size());
    savePng(&page, QStringLiteral("main_road_a_10j_statement_page1"));
    QString text;
    for (int i = 0; i < pdf.pageCount(); ++i) text += pdf.getAllText(i).text() + QLatin1Char('\n');
    EXPECT_TRUE(text.contains(kCustomer)) << text.toStdString();
    for (const qint64 paisa : {kSold, kReceived, kDue})
      EXPECT_TRUE(text.contains(formatPaisa(paisa, u"PKR", false))) << formatPaisa(paisa, u"PKR", false).toStdString() << " in\n"
                                                                    << text.toStdString();
  }

};

TEST_F(MainRoad, TwoDevicesFollowTheRoadAndAKilledDeviceKeepsItsLastWrite) {
  // Device A: start, sign in, create the shop; killed right after the shop shows.
  const Run first = device(QStringLiteral("a"), QStringLiteral("first"), QStringLiteral("shown"));
  printNotes(first);
  ASSERT_TRUE(first.output.contains(QStringLiteral("ROAD:shown"))) << first.output.toStdString();
  EXPECT_EQ(first.status, QProcess::CrashExit) << first.output.toStdString();

  // Started again: the shop is there and reaches the backend.
  const Run again = device(QStringLiteral("a"), QStringLiteral("after-kill"));
  ASSERT_TRUE(again.done()) << again.output.toStdString();
  expectStatement(dir.filePath(QStringLiteral("device-a/statement.pdf")));

  // Device B: signs in and finds the same shop.
  const Run second = device(QStringLiteral("b"), QStringLiteral("second"));
  ASSERT_TRUE(second.done()) << second.output.toStdString();
  printNotes(second);
  const Run secondAgain = device(QStringLiteral("b"), QStringLiteral("second-again"));
  ASSERT_TRUE(secondAgain.done()) << secondAgain.output.toStdString();

  // Device A pulls once more; then both databases hold the same rows.
  const Run last = device(QStringLiteral("a"), QStringLiteral("last-pull"));
  ASSERT_TRUE(last.done()) << last.output.toStdString();

  auto a = databaseOf(QStringLiteral("a"));
  auto b = databaseOf(QStringLiteral("b"));
  ASSERT_TRUE(a && b);
  for (const QString& table : {QStringLiteral("businesses"), QStringLiteral("parties"), QStringLiteral("khatas"),
                              QStringLiteral("entries"), QStringLiteral("wallets"), QStringLiteral("wallet_transactions")}) {
    const QStringList ra = rowsOf(*a, table), rb = rowsOf(*b, table);
    EXPECT_EQ(ra.join(QLatin1Char('\n')).toStdString(), rb.join(QLatin1Char('\n')).toStdString()) << table.toStdString();
  }
  EXPECT_EQ(rowsOf(*a, QStringLiteral("businesses")).size(), 1);
}

}  // namespace
}  // namespace qirvane::test
