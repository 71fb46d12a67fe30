// The board's filter model: money reports work alone, the hide-settled switch is
// put aside and given back, the calling-list options and the undo support.
#include <gtest/gtest.h>

#include <QDate>

#include "core/util/time_util.h"
#include "features/common/filters/khata_filter_vm.h"

namespace qirvane {
namespace {

// The model is given the addresses of the four texts, so they must be declared before it: members
// are built in order and destroyed in reverse, which keeps the texts alive as long as the model.
// The same goes for today, which is passed to its constructor. A copy of this struct would hold a
// model that points at the first one's texts.
struct VmFixture {
  BoundText noFrom, noTo, npFrom, npTo;
  QDateTime today = localMidnight(QDate(2025, 5, 14));
  KhataFilterVm vm{KhataFilterValues{}, {&noFrom, &noTo, &npFrom, &npTo}, today};
};

QDateTime day(int y, int m, int d) { return localMidnight(QDate(y, m, d)); }

TEST(KhataFilterVm, FreshAndClearedModelsAreNeutral) {
  VmFixture f;
  // Run on a fresh model and again after clearAll, so both are held to the same state.
  auto check = [&] {
    EXPECT_FALSE(f.vm.filtersActive());
    for (const QString& k : khataFilterKeys()) EXPECT_TRUE(f.vm.isNeutral(k)) << k.toStdString();
    EXPECT_FALSE(f.vm.savedHideSettled);
  };
  check();
  f.noFrom.setText(QStringLiteral("A-12"));
  f.npFrom.setText(QStringLiteral("5"));
  f.vm.pickStatus(QStringLiteral("owing"));
  f.vm.pickType(QStringLiteral("fullPay"));
  f.vm.pickGroup(QStringLiteral("g1"), QStringLiteral("Market"));
  // A report also puts the hide-settled switch aside, so clearAll has to empty savedHideSettled as
  // well as the filters.
  f.vm.applyRec(QStringLiteral("today"), {}, {});
  f.vm.clearAll();
  check();
  EXPECT_EQ(f.vm.values(), KhataFilterValues{});
  EXPECT_TRUE(f.noFrom.text().isEmpty());
}

TEST(KhataFilterVm, MoneyReportDatesAndActivity) {
  VmFixture f;
  // A named choice such as "month" drops the dates passed with it; the January days here must not
  // be kept.
  f.vm.applySale(QStringLiteral("month"), day(2025, 1, 1), day(2025, 1, 31));
  EXPECT_FALSE(f.vm.saleFrom);
  EXPECT_FALSE(f.vm.saleTo);
  EXPECT_TRUE(f.vm.saleActive());

  VmFixture g;
  g.vm.pickStatus(QStringLiteral("owing"));
  // "custom" without dates filters nothing, so the owing status stays on. The choice itself is
  // still set, which is why "sale" is not neutral although it is not active.
  g.vm.applySale(QStringLiteral("custom"), std::nullopt, std::nullopt);
  EXPECT_FALSE(g.vm.saleActive());
  EXPECT_EQ(g.vm.status, QStringLiteral("owing"));  // nothing switched off
  EXPECT_FALSE(g.vm.isNeutral(QStringLiteral("sale")));
}

TEST(KhataFilterVm, HideSettledIsPutAsideOnceAndGivenBackWhenTheLastReportGoes) {
  VmFixture f;
  f.vm.applyRec(QStringLiteral("today"), {}, {});
  EXPECT_FALSE(f.vm.hideSettled);
  EXPECT_EQ(f.vm.savedHideSettled, std::optional<bool>(true));
  // The sale report replaces the received one while the switch is already off. Saving it again
  // here would store false, and clearSale could no longer bring back true.
  f.vm.applySale(QStringLiteral("month"), {}, {});
  EXPECT_TRUE(f.vm.recChoice.isEmpty());
  EXPECT_FALSE(f.vm.hideSettled);
  EXPECT_EQ(f.vm.savedHideSettled, std::optional<bool>(true));
  f.vm.clearSale();
  EXPECT_TRUE(f.vm.hideSettled);
  EXPECT_FALSE(f.vm.savedHideSettled);

  VmFixture g;
  g.vm.pickType(QStringLiteral("fullPay"));
  // Full payment has put the switch aside too, so clearing a received report that was not set must
  // not give it back; only leaving that type does.
  g.vm.clearRec();
  EXPECT_FALSE(g.vm.hideSettled);
  g.vm.pickType(QStringLiteral("any"));
  EXPECT_TRUE(g.vm.hideSettled);
}

TEST(KhataFilterVm, ReceivedReportKeepsKhataNumbersAndEmptiesDayBounds) {
  VmFixture f;
  f.noFrom.setText(QStringLiteral("12"));
  f.npFrom.setText(QStringLiteral("30"));
  f.npTo.setText(QStringLiteral("60"));
  f.vm.pickNoPay(QStringLiteral("custom"));
  f.vm.pickStatus(QStringLiteral("owing"));
  // The typed khata number is kept, while the no-payment days 30 and 60 go together with their
  // choice, and the status returns to "all".
  f.vm.applyRec(QStringLiteral("today"), {}, {});
  EXPECT_EQ(f.noFrom.text(), QStringLiteral("12"));
  EXPECT_TRUE(f.npFrom.text().isEmpty());
  EXPECT_TRUE(f.npTo.text().isEmpty());
  EXPECT_EQ(f.vm.status, QStringLiteral("all"));
  EXPECT_TRUE(f.vm.npChoice.isEmpty());
}

TEST(KhataFilterVm, SettledStatusClearsDueAndComesBackWithHideSettled) {
  VmFixture f;
  f.vm.pickDueBucket(QStringLiteral("overdue"));
  f.vm.pickNoPay(QStringLiteral("30-60"));
  // Hiding settled khatas would empty a list of settled ones, so the switch goes off, and the due
  // and no-payment filters are cleared. Turning the switch on again gives up the status instead.
  f.vm.pickStatus(QStringLiteral("settled"));
  EXPECT_FALSE(f.vm.hideSettled);
  EXPECT_EQ(f.vm.due, QStringLiteral("any"));
  EXPECT_TRUE(f.vm.npChoice.isEmpty());
  EXPECT_TRUE(f.vm.balanceBlocksDue());
  f.vm.setHideSettled(true);
  EXPECT_EQ(f.vm.status, QStringLiteral("all"));
}

TEST(KhataFilterVm, CallingListOptions) {
  VmFixture f;
  // The request to hide late khatas is refused for a day before today. With tomorrow as the last
  // day, the option set by hand below is kept.
  f.vm.pickCalls(f.today.addDays(-1), true);
  EXPECT_FALSE(f.vm.callsHideLate);  // a list through yesterday cannot hide late ones
  f.vm.callsHideLate = true;
  f.vm.callsIncludeNoDue = false;
  f.vm.pickCalls(f.today.addDays(1));
  EXPECT_TRUE(f.vm.callsHideLate);
  f.vm.pickDueBucket(QStringLiteral("calls"));
  EXPECT_FALSE(f.vm.callsIncludeNoDue);  // "calls" again keeps the options
  // Leaving the calling list for another due bucket resets its options: khatas without a due date
  // are included, late ones are shown and no last day remains.
  f.vm.pickDueBucket(QStringLiteral("today"));
  EXPECT_TRUE(f.vm.callsIncludeNoDue);
  EXPECT_FALSE(f.vm.callsHideLate);
  EXPECT_FALSE(f.vm.callsThrough);
}

TEST(KhataFilterVm, TypedBounds) {
  struct Case {
    const char* choice;
    const char* from;
    const char* to;
    std::optional<qint64> low, high;
  };
  // Typed text counts only under "custom": "60-90" gives 60 and 90 even with 1 and 2 typed in.
  // Spaces around a number are ignored, so " 15 " is 15, and "x" leaves that bound open.
  const Case cases[] = {
      {"custom", "", "40", std::nullopt, std::nullopt},  // upper alone filters nothing
      {"custom", "90", "30", 30, 90},                    // swapped into order
      {"custom", " 15 ", "x", 15, std::nullopt},
      {"30-60", "", "", 30, 60},
      {"60-90", "1", "2", 60, 90},
  };
  for (const Case& c : cases) {
    VmFixture f;
    f.npFrom.setText(QString::fromUtf8(c.from));
    f.npTo.setText(QString::fromUtf8(c.to));
    f.vm.pickNoPay(QString::fromUtf8(c.choice));
    EXPECT_EQ(f.vm.noPaymentDays(), c.low) << c.from << "/" << c.to;
    EXPECT_EQ(f.vm.noPaymentDaysMax(), c.high) << c.from << "/" << c.to;
    EXPECT_EQ(f.vm.filtersActive(), c.low.has_value() || c.high.has_value());
  }
  VmFixture g;
  // Text that holds no number still marks the field as filled, so it is not neutral, yet it gives
  // no bound and makes no filter active.
  g.noFrom.setText(QStringLiteral("abc"));
  EXPECT_FALSE(g.vm.isNeutral(QStringLiteral("khataNo")));
  EXPECT_FALSE(g.vm.khataNoFrom());
  EXPECT_FALSE(g.vm.filtersActive());
}

TEST(KhataFilterVm, DisplacedSinceNamesWhatAChangeTurnedOffAndRestoreUndoesIt) {
  VmFixture f;
  f.vm.pickStatus(QStringLiteral("owing"));
  f.vm.pickGroup(QStringLiteral("g"), QStringLiteral("Street"));
  f.npFrom.setText(QStringLiteral("10"));
  f.vm.pickNoPay(QStringLiteral("custom"));
  // Taken before the report is applied: displacedSince compares the model with it, and restore
  // returns to it, typed text included.
  const KhataFilterSnap snap = f.vm.snapshot();
  f.vm.applyRec(QStringLiteral("month"), {}, {});
  // The filter just changed is named by key and is not listed itself; the names come as balance,
  // no payment, group, though the group was picked before the no-payment days.
  EXPECT_EQ(f.vm.displacedSince(snap, QStringLiteral("rec")),
            (QStringList{QStringLiteral("balance"), QStringLiteral("noPay"), QStringLiteral("group")}));
  f.vm.restore(snap);
  EXPECT_EQ(f.vm.snapshot(), snap);
  EXPECT_EQ(f.npFrom.text(), QStringLiteral("10"));

  const KhataFilterSnap quiet = f.vm.snapshot();
  // Installment type works alongside the restored filters, unlike a report, so nothing is listed
  // as turned off.
  f.vm.pickType(QStringLiteral("installment"));
  EXPECT_TRUE(f.vm.displacedSince(quiet, QStringLiteral("type")).isEmpty());
}

}  // namespace
}  // namespace qirvane
