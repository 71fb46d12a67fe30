// The khata filter page left open over midnight: its Late and Due chips and the calling
// list's "Today" compare with the new day, not the day the page was built on.
#include <gtest/gtest.h>

#include <QTest>

#include "board_fixture.h"
#include "core/providers/clock_step.h"
#include "core/util/clock.h"
#include "features/common/kit/filter_kit.h"
#include "features/khatas/khata_filter_page.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {
namespace {

using test::BoardFixture;

bool chipOn(QWidget* page, const QString& key) {
  for (FilterChip* c : page->findChildren<FilterChip*>())
    if (c->objectName() == key) return c->isSelected();
  ADD_FAILURE() << "no chip " << key.toStdString();
  return false;
}

TEST(KhataFilterPageMidnight, TheChipsFollowTheNewDay) {
  const QDate day(2025, 5, 14);
  ScopedVirtualTime time;
  BoardFixture f(5);
  time.setNow(QDateTime(day, QTime(23, 58)).toMSecsSinceEpoch());  // in the fixture's zone
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  KhataFilterPage page(&board);
  page.resize(420, 820);
  page.show();
  BoardFixture::settle();
  const auto midnight = [&] {
    time.advance(4 * 60'000);  // 00:02: the clock's step at midnight announces the day
    f.container->read(clockStepProvider).check();
    BoardFixture::settle();
  };

  // Due up to today: the Due side; from midnight that range is all past, the Late side.
  page.change(QStringLiteral("due"), [day](KhataFilterVm& vm) {
    vm.applyDueRange(QDateTime(day.addDays(-4), QTime(0, 0)), QDateTime(day, QTime(0, 0)));
  });
  BoardFixture::settle();
  EXPECT_TRUE(chipOn(&page, QStringLiteral("due:due")));
  EXPECT_FALSE(chipOn(&page, QStringLiteral("due:late")));
  midnight();
  EXPECT_TRUE(chipOn(&page, QStringLiteral("due:late")));
  EXPECT_FALSE(chipOn(&page, QStringLiteral("due:due")));

  // The calling list through tomorrow is a chosen day; from midnight it is "Today".
  time.setNow(QDateTime(day.addDays(1), QTime(23, 58)).toMSecsSinceEpoch());
  page.change(QStringLiteral("due"), [day](KhataFilterVm& vm) { vm.pickCalls(QDateTime(day.addDays(2), QTime(0, 0))); });
  BoardFixture::settle();
  EXPECT_TRUE(chipOn(&page, QStringLiteral("calls:day")));
  EXPECT_FALSE(chipOn(&page, QStringLiteral("calls:today")));
  midnight();
  EXPECT_TRUE(chipOn(&page, QStringLiteral("calls:today")));
  EXPECT_FALSE(chipOn(&page, QStringLiteral("calls:day")));
}

}  // namespace
}  // namespace qirvane
