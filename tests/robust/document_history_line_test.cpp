// A document that went out (printed here) stays out when its history line cannot be
// written: with edit_logs or the outbox refusing writes, each document is still printed,
// no error snack is shown, the failure is in the log and neither half of the line is
// left behind. With writes allowed again the same document writes its line as before.
#include "ledger_screens/ledger_screens_fixture.h"
#include "support/log_lines.h"
#include "support/refused_writes.h"
#include "support/event_wait.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "core/platform/channels.h"
#include "core/prefs/account_notifiers.h"
#include "core/platform/plugin_registry.h"
#include "core/repos/entry_repo.h"
#include "core/repos/investor_repo.h"
#include "core/util/async.h"
#include "features/common/account/control_seams.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/documents/stock_report_doc.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/user_write.h"
#include "features/expenses/expense_report_pdf.h"
#include "features/parties/customer_detail_screen.h"
#include "features/tools/investor_filter_pages.h"
#include "features/tools/investor_statement.h"

namespace qirvane {
namespace {

class DocumentHistoryLine : public test::LedgerScreensFixture {
 protected:
  void SetUp() override {
    LedgerScreensFixture::SetUp();
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    container->read(docGenGateSeamProvider).gate = [](AppDb&, QString, QString, QString, QString,
                                                       QString) -> QCoro::Task<DocGenGate> { co_return DocGenGate::allow; };
    registry.registrarFor(QStringLiteral("PrintingPlugin"))
        ->channel(channels::printing())
        .onSync(QStringLiteral("printPdf"), [this](const QVariantMap&) -> QVariant {
          ++printed;
          return true;
        });
    PluginRegistry::setInstance(&registry);
    // As the program does: work spawned for a page that fails shows the failure there.
    showSpawnFailuresAsSnacks();
  }
  void TearDown() override {
    test::settle();
    setSpawnFailureHandler({});
    PluginRegistry::setInstance(nullptr);
    LedgerScreensFixture::TearDown();
  }

  // Spawns the flow for `page` as a menu row does and answers what it asks on the way
  // (the investor's filter page, the "Document ready" choice: Print) until it ends or
  // its failure reached the log.
  bool runFlow(QWidget* page, QCoro::Task<> flow, const test::LogLines& log) {
    auto done = std::make_shared<bool>(false);
    spawn([](QCoro::Task<> t, std::shared_ptr<bool> d) -> QCoro::Task<> {
      co_await t;
      *d = true;
    }(std::move(flow), done),
          page, QStringLiteral("document"));
    return test::waitFor(
        [&] {
          for (QWidget* w : QApplication::allWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* body = qobject_cast<InvestorTxnFilterBody*>(w)) {
              body->shell()->applyButton()->click();
              break;
            }
            if (auto* offer = qobject_cast<DocReadyDialog*>(w)) {
              offer->findChildren<QPushButton*>()[1]->click();
              break;
            }
          }
          // The progress holds its "Done" a moment on the program's clock.
          clock.advance(500);
          test::settle();
          return *done || log.contains(QStringLiteral("[async] document failed"));
        },
        30000) &&
           *done;
  }
  qint64 lines(const QString& table) { return count("SELECT COUNT(*) FROM edit_logs WHERE table_name = ?", table); }
  qint64 queuedLines() { return outbox(QStringLiteral("edit_logs")); }

  PluginRegistry registry;
  int printed = 0;
};

TEST_F(DocumentHistoryLine, ARefusedLineNeverUndoesTheDocumentThatWentOut) {
  // A sale on the khata, so the customer's statement has a line to print.
  AddEntryArgs sale;
  sale.actorUserId = QStringLiteral("owner");
  sale.amountPaisa = 250000;
  sale.businessId = QStringLiteral("biz");
  sale.date = QDateTime(QDate(2024, 3, 4), QTime(10, 0));
  sale.khataId = QStringLiteral("k1");
  sale.type = QStringLiteral("gave");
  sale.notify = false;
  ASSERT_TRUE(container->read(entryRepoProvider).addEntry(sale).id);
  InvestorDetails partner;
  partner.name = QStringLiteral("Sana");
  partner.amountPaisa = 1000000;
  InvestorRepo& investors = container->read(investorRepoProvider);
  const QString investorId = investors.createInvestor(QStringLiteral("owner"), QStringLiteral("biz"), partner);
  const db::Investor investor = *investors.getInvestor(investorId);
  auto* customer = new CustomerDetailScreen(*container, QStringLiteral("p1"), std::nullopt, std::nullopt);
  stack->pushPage(customer, QStringLiteral("CustomerDetailScreen"));
  test::settle(8);
  ASSERT_TRUE(customer->hasParty());
  const db::Wallet bank = walletRow(QStringLiteral("bank"));
  const QPointer<ProviderContainer> c(container.get());

  struct Case {
    const char* what;  // as the log names it
    QString table;     // the line's table name
    QString rowId;
    std::function<QCoro::Task<>(QWidget*)> make;
  };
  const Case cases[] = {
      {"account statement", "statement", "bank",
       [&](QWidget* page) { return shareWalletStatement(page, c, bank, WalletTxFilter{}, std::nullopt, false); }},
      {"all accounts statement", "statement", "biz",
       [&](QWidget* page) { return shareWalletsStatement(page, c, {bank}, WalletTxFilter{}, std::nullopt, false); }},
      {"investor statement", "statement", investorId,
       [&](QWidget* page) { return shareInvestorStatement(page, c, investor, {}, InvestorTxnFilter{}, 1000000, false); }},
      {"customer statement", "statement", "p1", [&](QWidget*) { return customer->statement(false); }},
      {"expense report", "report", "biz",
       [&](QWidget* page) { return shareExpenseReportDoc(page, c, false, ExpenseReportInput{}); }},
      {"stock report", "report", "biz",
       [&](QWidget* page) { return shareStockReportDoc(page, *container, false, ProductFilter{}, {}); }},
  };
  for (const Case& k : cases) {
    for (const QString& refused : {QStringLiteral("edit_logs"), QStringLiteral("outbox")}) {
      SCOPED_TRACE(std::string(k.what) + ", " + refused.toStdString() + " refusing");
      const qint64 linesBefore = lines(k.table), queuedBefore = queuedLines();
      const int printedBefore = printed;
      test::refuseWrites(db->connection(), refused);
      {
        test::LogLines log;
        EXPECT_TRUE(runFlow(customer, k.make(customer), log)) << log.joined().toStdString();
        test::allowAllWrites(db->connection());
        EXPECT_EQ(printed, printedBefore + 1) << "the document went out";
        EXPECT_EQ(test::shownSnack(), QString()) << "the document went out: no failure is shown";
        EXPECT_TRUE(log.contains(QString::fromLatin1(k.what) + QStringLiteral(" history line not written")) &&
                    log.contains(QStringLiteral("disk full")))
            << log.joined().toStdString();
        EXPECT_EQ(lines(k.table), linesBefore) << "no line without its outbox row";
        EXPECT_EQ(queuedLines(), queuedBefore) << "no outbox row without its line";
      }
      test::hideShownSnacks();
    }
    // Writes allowed: the same document writes its line and queues it.
    const auto itsLines = [&] {
      return count("SELECT COUNT(*) FROM edit_logs WHERE table_name = ? AND row_id = ? AND action = 'create'", k.table, k.rowId);
    };
    const qint64 itsBefore = itsLines(), queuedBefore = queuedLines();
    test::LogLines log;
    ASSERT_TRUE(runFlow(customer, k.make(customer), log)) << log.joined().toStdString();
    EXPECT_EQ(test::shownSnack(), QString());
    EXPECT_EQ(itsLines(), itsBefore + 1);
    EXPECT_EQ(queuedLines(), queuedBefore + 1);
    EXPECT_FALSE(log.contains(QStringLiteral("not written")));
  }
}

}  // namespace
}  // namespace qirvane
