// The ledger's summary card keeps its closed notice to one line, ending in an ellipsis
// when the card is too narrow for it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>
#include <QToolButton>

#include "core/db/queries/phase1_queries.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_screen.h"
#include "core/text/auto_text.h"
#include "features/ledger/ledger_cards.h"
#include "ledger_screens_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class LedgerLooksTest : public test::LedgerScreensFixture {
 protected:
  // A plan of the khata: each row its due day and amount, nothing paid.
  void plan(const QString& id, qint64 created, const QList<std::pair<QDate, qint64>>& rows) {
    run("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) "
        "VALUES (?, 'biz', 'k1', 'active', ?, ?)",
        id, created, created);
    int seq = 1;
    for (const auto& [due, amount] : rows) {
      run("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, status, "
          "created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, ?, 0, 'due', ?, ?)",
          id + QStringLiteral("-%1").arg(seq), id, seq, QDateTime(due, QTime(12, 0)).toSecsSinceEpoch(), amount, created,
          created);
      ++seq;
    }
  }
};

TEST_F(LedgerLooksTest, TheClosedNoticeKeepsToOneLine) {
  run("UPDATE khatas SET status = 'closed', close_reason = 'discount' WHERE id = 'k1'");
  struct Case {
    AppLanguage language;
    int width;
    bool cut;
  };
  for (const Case& c : {Case{AppLanguage::en, 420, false}, Case{AppLanguage::ur, 200, true}, Case{AppLanguage::hi, 170, true}}) {
    SCOPED_TRACE(c.width);
    QWidget host;
    auto* card = new LedgerSummaryCard(&host);
    LedgerSummaryInputs in;
    in.khata = *Phase1Queries(*db).watchKhata(QStringLiteral("k1"))->value();
    in.kindLabel = QStringLiteral("Credit");
    card->setInputs(in, stringsFor(c.language));
    card->setFixedWidth(c.width);
    card->adjustSize();
    host.show();
    test::settle();
    auto* status = card->findChild<AutoText*>(QStringLiteral("summaryStatus"));
    ASSERT_TRUE(status);
    const AutoTextItem& item = status->item();
    EXPECT_EQ(item.lineCount(), 1);
    EXPECT_EQ(item.isElided(), c.cut);
    EXPECT_LE(status->height(), int(item.lineHeight(0)) + 2);
    EXPECT_TRUE(card->statusText().startsWith(stringsFor(c.language)[Txt::khataClosed]));
    test::savePng(card, QStringLiteral("ledger_closed_notice_%1").arg(c.width));
  }
}

// The schedule opens at 70 % of a narrow window however few its lines, and after the
// plan is replaced while it is open its pay buttons pay the new plan's installments.
TEST_F(LedgerLooksTest, TheScheduleSheetOpensTallAndPaysThePlanItShows) {
  window->resize(420, 800);
  plan(QStringLiteral("old"), 0, {{QDate(2024, 4, 1), 10000}});
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1?open=schedule"));
  test::settle(8);
  auto* sheet = window->findChild<QWidget*>(QStringLiteral("scheduleSheet"));
  ASSERT_TRUE(sheet);
  auto* card = window->findChild<QWidget*>(QStringLiteral("bottomSheet"));
  ASSERT_TRUE(card);
  test::settle();
  QWidget* panel = sheet;
  while (panel->parentWidget() && panel->parentWidget() != card) panel = panel->parentWidget();
  EXPECT_NEAR(panel->height(), 0.7 * 800, 12);
  test::savePng(window.get(), QStringLiteral("ledger_schedule_sheet_420"));
  // A new plan of two installments replaces the old one while the sheet is open.
  run("UPDATE installment_plans SET status = 'cancelled', updated_at = 5 WHERE id = 'old'");
  plan(QStringLiteral("new"), 10, {{QDate(2024, 4, 1), 7000}, {QDate(2024, 5, 1), 7000}});
  auto* view = sheet->findChild<InstallmentScheduleView*>();
  ASSERT_TRUE(view);
  ASSERT_TRUE(test::waitFor([&] {
    test::settle();
    return view->view().lines.size() == 2;
  }, 3000));
  auto* pay = sheet->findChild<QToolButton*>(QStringLiteral("schedulePay1"));
  ASSERT_TRUE(pay);
  pay->click();
  test::settle();
  auto* form = stack->top()->findChild<EntryScreen*>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->findChild<QLineEdit*>("entryAmount")->text(), "70");
  EXPECT_EQ(form->findChild<QPlainTextEdit*>("entryNote")->toPlainText(), "Installment #2");
}

}  // namespace
}  // namespace qirvane
