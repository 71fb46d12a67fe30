// The loan line view: what it shows for a money line and a correction, "No results"
// for a line that is gone, a delete that goes through and one that fails (shown, the
// screen stays).
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "core/format/money_format.h"
#include "core/nav/app_router.h"
#include "core/repos/wallet_ops.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/stored_image.h"
#include "features/loans/loan_entry_view_screen.h"
#include "money_screens/loan_shop.h"

namespace qirvane {
namespace {

using test::LoanShop;
using test::loanDay;

// Both lines belong to one person, and the correction's screen is kept for the delete part: the
// same object is asked to delete twice, first against a blocked table and then an open one.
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
  EXPECT_TRUE(c->bodyText().contains("This does not touch Cash & Bank"));

  // A failing write: the message shows and the screen stays.
  shop.db->connection().exec("CREATE TEMP TRIGGER boom BEFORE UPDATE ON loan_txns BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // A QPointer turns null once its object is destroyed, so this one variable proves both outcomes:
  // still set after the failed delete, null after the one that works. The raw pointer c may be
  // used again below only because the assertion on it has passed.
  QPointer<LoanEntryViewScreen> alive(c);
  c->removeNow();
  shop.settle();
  ASSERT_TRUE(alive);
  EXPECT_EQ(shop.snack(), "Something went wrong") << "the detail goes to the log only";
  // Deleting a line stamps deleted_at and keeps the row, which is why a trigger on UPDATE is
  // enough to make it fail. The row must still be unstamped here.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE id = ? AND deleted_at IS NULL", fix), 1);
  // The trigger has to go before the second try, or the same abort would stop it too.
  shop.db->connection().exec("DROP TRIGGER boom");
  c->removeNow();
  shop.settle();
  EXPECT_FALSE(alive);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_txns WHERE id = ? AND deleted_at IS NOT NULL", fix), 1);

  // The row still exists but is stamped as deleted, and its address must open the same kind of
  // screen with no delete button showing.
  auto* gone = qobject_cast<LoanEntryViewScreen*>(shop.open("/loan/" + p + "/line/" + fix));
  EXPECT_EQ(gone->bodyText(), "No results");
  EXPECT_FALSE(gone->findChild<QToolButton*>("loanLineDelete")->isVisible());
}

// The balance before a line: lines by day, equal days by id, the line itself left out.
TEST(LoanEntryView, TheBalanceBeforeALine) {
  // One time fills every date that is set, so two lines of the same day differ in no date and only
  // their ids can order them.
  const auto line = [](const char* id, const char* kind, qint64 amount, int day) {
    const QDateTime at = loanDay(2024, 3, day);
    return db::LoanTxn(QString::fromLatin1(id), at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", "p",
                       QString::fromLatin1(kind), amount, at, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, "[]", std::nullopt);
  };
  // The list is deliberately out of order: c stands before b on day 2, and a, the earliest, comes
  // third, so the result can't lean on the order passed in.
  const QList<db::LoanTxn> lines = {line("c", "given", 30000, 2), line("b", "repaid_in", 10000, 2),
                                    line("a", "given", 50000, 1), line("d", "adjust", -5000, 3)};
  struct Case {
    const char* id;
    qint64 before;
  };
  // In order the lines are a, b, c, d. Before b stands 50000; before c, 50000 - 10000 = 40000;
  // before d, 40000 + 30000 = 70000. An id that isn't in the list gets the sum of all lines, 70000
  // - 5000 = 65000.
  const Case cases[] = {{"a", 0}, {"b", 50000}, {"c", 40000}, {"d", 70000}, {"gone", 65000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(loanBalanceBefore(lines, QString::fromLatin1(c.id)), c.before);
  }
}

// Per kind of line: the correction's facts, one row per account leg that opens the wallet
// at that leg, one thumbnail row per photo key.
TEST(LoanEntryView, FactsAccountsAndPhotosPerLine) {
  LoanShop shop;
  shop.wallet("A", "Meezan");
  shop.wallet("B", "Cash box");
  const QString p = shop.person("P");
  const QString q = shop.person("Q");
  LoanTxnArgs two;
  two.legs = {{"A", 30000}, {"B", 20000}};
  // The 7 is not a string and must yield no thumbnail, so three entries give two photos.
  two.imagesJson = QString(R"(["biz/biz/entry_photo/one.jpg", 7, "biz/biz/entry_photo/two.jpg"])");
  LoanTxnArgs one;
  one.legs = {{"A", 10000}};
  // Text that doesn't parse must leave the line usable, with no photo rows.
  one.imagesJson = QString("not json");
  // The opening line sits on a person of its own, so its -2000000 stays out of the balance of the
  // other lines.
  const QString opening = shop.line(q, "opening", -2000000, loanDay(2024, 2, 1));
  const QString given = shop.line(p, "given", 50000, loanDay(2024, 2, 1), two);
  const QString repaid = shop.line(p, "repaid_in", 10000, loanDay(2024, 2, 5), one);
  // The balance before this correction is 50000 - 10000 = 40000 and after it 40000 + 30000 =
  // 70000, the two facts expected below.
  const QString adjust = shop.line(p, "adjust", 30000, loanDay(2024, 2, 6));
  struct Case {
    QString person, line;
    QStringList facts;  // empty: no facts card
    QStringList legNames;
    QColor legInk;
    int photos;
  };
  const Case cases[] = {
      {q, opening, {"Rs 0", formatPaisa(2000000, u"PKR")}, {}, {}, 0},
      {p, adjust, {formatPaisa(40000, u"PKR"), formatPaisa(70000, u"PKR")}, {}, {}, 0},
      {p, given, {}, {"Meezan", "Cash box"}, money().negative, 2},
      {p, repaid, {}, {"Meezan"}, money().positive, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    auto* s = qobject_cast<LoanEntryViewScreen*>(shop.open("/loan/" + c.person + "/line/" + c.line));
    ASSERT_TRUE(s);
    shop.settle();
    auto* facts = s->findChild<CorrectionFactsCard*>("loanLineFacts");
    // The card must be there exactly when facts are expected; its absence is checked as well.
    ASSERT_EQ(facts != nullptr, !c.facts.isEmpty());
    if (facts) {
      QStringList values;
      for (const auto& f : facts->facts()) values << f.value;
      for (const QString& want : c.facts) EXPECT_TRUE(values.join('|').contains(want)) << values.join('|').toStdString();
      EXPECT_FALSE(facts->hasTitle());
    }
    const QStringList legIds = [&] {
      QStringList ids;
      for (const auto& leg : WalletOps(*shop.db).liveLegsFor("loan", c.line)) ids << leg.id();
      return ids;
    }();
    // This must stop the test on a mismatch, since the loop uses the same index for the ids and
    // the expected names.
    ASSERT_EQ(legIds.size(), c.legNames.size());
    for (int i = 0; i < legIds.size(); ++i) {
      auto* row = s->findChild<QWidget*>("loanLineLeg_" + legIds[i]);
      ASSERT_TRUE(row);
      EXPECT_TRUE(s->bodyText().contains(c.legNames[i]));
      bool inked = false;
      // One label of the row in the expected ink is enough; the others may have any colour.
      for (auto* l : row->findChildren<QLabel*>()) inked |= l->palette().color(QPalette::WindowText) == c.legInk;
      EXPECT_TRUE(inked);
      QTest::mouseClick(row, Qt::LeftButton);
      EXPECT_EQ(AppRouter::instance().currentLocation(), "/wallet/" + QString(i == 0 ? "A" : "B") + "?tx=" + legIds[i]);
      // Going back returns to the line's screen, where the next leg's row is looked up and
      // clicked.
      AppRouter::instance().back();
      shop.settle();
    }
    int thumbs = 0;
    // Indexes are probed one past the longest list, and a gap is skipped, so the count doesn't
    // depend on how the rows are numbered around the entry that is no photo.
    for (int i = 0; i < 4; ++i) {
      auto* row = s->findChild<QWidget*>("loanLinePhoto_" + QString::number(i));
      if (!row) continue;
      ++thumbs;
      auto* image = row->findChild<UploadableImage*>();
      ASSERT_TRUE(image);
      EXPECT_EQ(image->size(), QSize(44, 44));
    }
    EXPECT_EQ(thumbs, c.photos);
  }
}

TEST(LoanEntryView, Pictures) {
  test::forEachLoanLook([](LoanShop& shop, const QString& tail) {
    const QString p = shop.person("Bilal Ahmed");
    LoanTxnArgs a;
    a.dueDate = loanDay(2024, 3, 1);
    a.note = QString("For the shop's rent");
    const QString id = shop.line(p, "given", 250000, loanDay(2024, 2, 1), a);
    shop.open("/loan/" + p + "/line/" + id);
    // Only the saving is checked, through a non-empty result; the picture isn't compared with
    // anything.
    EXPECT_FALSE(test::savePng(shop.window.get(), "loan_line_" + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
