// The loan line view: what it shows for a money line and a correction, "No results"
// for a line that is gone, a delete that goes through and one that fails (shown, the
// screen stays).
#include <QLabel>
#include <QToolButton>

#include "features/loans/loan_entry_view_screen.h"
#include "money_screens/loan_shop.h"

namespace qirvane {
namespace {

using test::LoanShop;
using test::loanDay;

TEST(LoanEntryView, ShowsTheLineAndDeletes) {
  LoanShop shop;
  shop.wallet("A", "Meezan");
  const QString p = shop.person("P");
  LoanTxnArgs a;
  a.legs = {{"A", 50000}};
  a.dueDate = loanDay(2024, 3, 1);
  const QString given = shop.line(p, "given", 50000, loanDay(2024, 2, 1), a);
  const QString fix = shop.line(p, "adjust", -1000, loanDay(2024, 2, 2));
  auto* s = qobject_cast<LoanEntryViewScreen*>(shop.open("/loan/" + p + "/line/" + given));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->bodyText().contains("Meezan"));
  EXPECT_TRUE(s->bodyText().contains("Paid from"));
  EXPECT_TRUE(s->findChild<QToolButton*>("loanLineEdit")->isVisible());
  auto* c = qobject_cast<LoanEntryViewScreen*>(shop.open("/loan/" + p + "/line/" + fix));
  EXPECT_TRUE(c->bodyText().contains("This does not touch Cash &amp; Bank"));

  // A failing write: the message shows and the screen stays.
  shop.db->connection().exec("CREATE TEMP TRIGGER boom BEFORE UPDATE ON loan_txns BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  QPointer<LoanEntryViewScreen> alive(c);
  c->removeNow();
  shop.settle();
  ASSERT_TRUE(alive);
  EXPECT_TRUE(shop.snack().startsWith("Something went wrong: "));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE id = ? AND deleted_at IS NULL", fix), 1);
  shop.db->connection().exec("DROP TRIGGER boom");
  c->removeNow();
  shop.settle();
  EXPECT_FALSE(alive);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE id = ? AND deleted_at IS NOT NULL", fix), 1);

  auto* gone = qobject_cast<LoanEntryViewScreen*>(shop.open("/loan/" + p + "/line/" + fix));
  EXPECT_EQ(gone->bodyText(), "No results");
  EXPECT_FALSE(gone->findChild<QToolButton*>("loanLineDelete")->isVisible());
}

TEST(LoanEntryView, Pictures) {
  test::forEachLoanLook([](LoanShop& shop, const QString& tail) {
    const QString p = shop.person("Bilal Ahmed");
    LoanTxnArgs a;
    a.dueDate = loanDay(2024, 3, 1);
    a.note = QString("For the shop's rent");
    const QString id = shop.line(p, "given", 250000, loanDay(2024, 2, 1), a);
    shop.open("/loan/" + p + "/line/" + id);
    EXPECT_FALSE(test::savePng(shop.window.get(), "loan_line_" + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
