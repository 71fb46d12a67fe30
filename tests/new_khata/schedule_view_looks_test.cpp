// The installment schedule's looks: a late next due leads with an error mark (no text
// sign); the sheet draws its lines large and builds them as they scroll in, the card
// draws them compact and all at once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "controls/controls_test_util.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/installment_repo.h"
#include "features/common/khata/installment_schedule_view.h"
#include "new_khata/khata_fixture.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace {

class ScheduleLooks : public KhataFixture {
 protected:
  void SetUp() override {
    KhataFixture::SetUp();
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  }
  void TearDown() override {
    container.reset();
    KhataFixture::TearDown();
  }
  // A monthly plan of `n` installments of Rs 50 from `first` on.
  void plan(int n, QDate first) {
    add(entry("gave", 5000 * n));
    InstallmentRepo repo(*db, ports);
    PlanArgs p;
    p.actorUserId = "owner";
    p.businessId = "biz";
    p.khataId = "k1";
    p.totalPaisa = 5000 * n;
    for (int m = 0; m < n; ++m) p.rows << qirvane::ScheduleRow{m + 1, QDateTime(first.addMonths(m), QTime(0, 0)), 5000, 0};
    ASSERT_EQ(repo.createPlan(owner, p).result, LedgerResult::Written);
  }
  int rowsBuilt(QWidget* view) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : view->findChildren<QWidget*>())
      if (w->objectName().startsWith(QStringLiteral("scheduleRow"))) ++n;
    return n;
  }
  std::unique_ptr<ProviderContainer> container;
};

// A late next due leads with an error mark; a card left open across midnight counts
// from the new day, so a due day that has passed turns late with no change of rows.
TEST_F(ScheduleLooks, ALateNextDueLeadsWithAnErrorMark) {
  // Today is 5 March 2024 in the fixture's clock.
  struct Case {
    const char* name;
    QDate first;
    int daysLater;  // the card stays open this many days before it is looked at
    bool late;
  };
  for (const Case& c : {Case{"late", QDate(2024, 2, 1), 0, true}, Case{"later", QDate(2024, 4, 1), 0, false},
                        Case{"late_after_midnight", QDate(2024, 3, 6), 2, true}}) {
    SCOPED_TRACE(c.name);
    run("UPDATE installments SET deleted_at = 1");
    run("UPDATE installment_plans SET deleted_at = 1");
    plan(3, c.first);
    QWidget page;
    new QVBoxLayout(&page);
    page.resize(460, 520);
    InstallmentScheduleView::Options o;
    o.khataId = "k1";
    auto* view = new InstallmentScheduleView(*container, o, &page);
    page.layout()->addWidget(view);
    page.show();
    settle();
    auto* next = view->findChild<QLabel*>(QStringLiteral("scheduleNext"));
    auto* mark = view->findChild<QLabel*>(QStringLiteral("scheduleNextIcon"));
    ASSERT_TRUE(next && mark);
    if (c.daysLater > 0) {
      EXPECT_FALSE(mark->isVisibleTo(view));  // due tomorrow when it opened
      clock.advance(c.daysLater * 24 * 3600 * 1000LL);
      settle();
    }
    EXPECT_TRUE(next->text().startsWith(QStringLiteral("Next due"))) << next->text().toStdString();
    EXPECT_EQ(mark->isVisibleTo(view), c.late);
    if (c.late) {
      EXPECT_FALSE(mark->pixmap().isNull());
    }
    savePng(&page, QStringLiteral("schedule_next_%1").arg(QString::fromLatin1(c.name)));
  }
}

TEST_F(ScheduleLooks, TheSheetDrawsLargeAndBuildsLinesAsTheyScrollIn) {
  plan(60, QDate(2024, 4, 1));
  QWidget page;
  new QVBoxLayout(&page);
  page.resize(460, 600);
  InstallmentScheduleView::Options big;
  big.khataId = "k1";
  big.big = true;
  auto* sheet = new InstallmentScheduleView(*container, big, &page);
  InstallmentScheduleView::Options small;
  small.khataId = "k1";
  auto* card = new InstallmentScheduleView(*container, small, &page);
  page.layout()->addWidget(sheet);
  page.layout()->addWidget(card);
  page.show();
  settle();
  ASSERT_EQ(sheet->view().lines.size(), 60);
  // The card holds every line; the sheet only the first ones.
  EXPECT_EQ(rowsBuilt(card), 60);
  const int first = rowsBuilt(sheet);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 60);
  // Large lines in the sheet, compact in the card.
  auto* bigRow = sheet->findChild<QWidget*>(QStringLiteral("scheduleRow0"));
  auto* smallRow = card->findChild<QWidget*>(QStringLiteral("scheduleRow0"));
  ASSERT_TRUE(bigRow && smallRow);
  EXPECT_GT(bigRow->sizeHint().height(), smallRow->sizeHint().height() + 10);
  savePng(&page, QStringLiteral("schedule_sheet_and_card"));
  // Scrolling to the end builds the rest.
  auto* area = sheet->findChild<QScrollArea*>();
  ASSERT_TRUE(area);
  for (int turn = 0; turn < 10 && rowsBuilt(sheet) < 60; ++turn) {
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
  }
  EXPECT_EQ(rowsBuilt(sheet), 60);
}

}  // namespace
}  // namespace qirvane::test
