// The khata filter page's date sheets: the calling list, the due and late windows, the
// opened window and the sale, recovery and discount windows, each opened on the
// page's current choice and turned into one change of the board's filters.
#include "features/khatas/khata_filter_page.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>

#include <optional>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/filters/khata_filter_tiles.h"
#include "features/common/kit/control_support.h"
#include "features/khatas/khata_filter_help.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {

using namespace controls;

namespace {

// Drops the time of day and passes an unset date on as no day, so a window with one open end
// reaches the sheet with that end still unset.
std::optional<QDate> dayOf(const std::optional<QDateTime>& d) { return d ? std::optional<QDate>(d->date()) : std::nullopt; }

}  // namespace

QCoro::Task<> KhataFilterPage::openDates(QString which) {
  // The page can be destroyed while the sheet is open. After the await it is reached only through
  // this guarded pointer.
  QPointer<KhataFilterPage> self(this);
  if (!board_) co_return;
  const Strings& s = currentStrings();
  // A copy, so the sheet opens on the filters as they stood at this moment.
  const KhataFilterVm vm = board_->filterVm();
  const QDateTime today = QDateTime(Clock::current().now().date(), QTime(0, 0));
  const QString dash = QStringLiteral(" — ");
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = QDate(2100, 1, 1);
  // For due and late, notes whether that side was on when the sheet opened; filterDatesChange gets
  // it with the result. The other sheets leave it false.
  bool sideOn = false;
  if (which == u"calls") {
    a.title = QStringLiteral("Calling List");
    a.hint = s[Txt::everythingOwedUpTo];
    a.mode = QStringLiteral("calls");
    a.firstDate = QDate(2020, 1, 1);
    a.singleEnd = true;
    a.initialTo = dayOf(vm.callsThrough);
  } else if (which == u"due") {
    sideOn = dueDueSideOn(vm, today);
    a.title = QStringLiteral("Due") + dash + s[Txt::chooseDates];
    a.hint = s[Txt::khatasScheduledInDates];
    a.mode = QStringLiteral("dueAny");
    if (vm.due == u"today" || vm.due == u"soon") a.initialBucket = vm.due;
    // One stored range serves both the due and the late sheet. A range wholly in the past prefills
    // Late, and one that is not prefills Due.
    if (!dueRangeAllPast(vm, today)) {
      a.initialFrom = dayOf(vm.dueFrom);
      a.initialTo = dayOf(vm.dueTo);
    }
  } else if (which == u"late") {
    sideOn = dueLateSideOn(vm, today);
    a.title = QStringLiteral("Late") + dash + s[Txt::chooseDates];
    a.hint = s[Txt::pastDatesOnlyLate];
    a.mode = QStringLiteral("late");
    // Late ends at yesterday: on 10 March the last day offered is 9 March.
    a.lastDate = today.date().addDays(-1);
    if (filterDueBucketIsLate(vm.due)) a.initialBucket = vm.due;
    if (dueRangeAllPast(vm, today)) {
      a.initialFrom = dayOf(vm.dueFrom);
      a.initialTo = dayOf(vm.dueTo);
    }
  } else if (which == u"opened") {
    a.title = s[Txt::colOpened] + dash + s[Txt::chooseDates];
    a.hint = s[Txt::khatasCreatedInDates];
    a.lastDate = Clock::current().now().date();
    a.initialFrom = dayOf(vm.openedFrom);
    a.initialTo = dayOf(vm.openedTo);
  } else {
    // The last branch takes whatever is left, so a key that is neither "rec" nor "sale" gets the
    // discount texts and dates.
    const bool rec = which == u"rec", sale = which == u"sale";
    a.title = (rec ? s[Txt::recoveredInTheseDates] : sale ? s[Txt::soldInTheseDates] : filterKeyLabel(QStringLiteral("disc"))) + dash +
              s[Txt::chooseDates];
    a.hint = rec ? s[Txt::paymentsInDatesNoOpening]
                 : sale ? s[Txt::khatasOpenedInDatesCounted]
                        : textOr(s.extraTexts(), QStringLiteral("kbDiscDatesSub"), QStringLiteral("Discounts given in these dates are counted"));
    a.rolling = true;
    a.initialChoice = rec ? vm.recChoice : sale ? vm.saleChoice : vm.discChoice;
    a.initialFrom = dayOf(rec ? vm.recFrom : sale ? vm.saleFrom : vm.discFrom);
    a.initialTo = dayOf(rec ? vm.recTo : sale ? vm.saleTo : vm.discTo);
  }
  auto shown = showFilterDateSheet(this, a);
  const std::optional<FilterDateResult> r = co_await shown;
  // No result means there is nothing to apply, and the filters stay as they were.
  if (!self || !r) co_return;
  // The day is read again because the sheet may have stayed open past midnight. The change goes
  // through change(), so it gets the same undo offer as a tapped chip.
  if (const auto step = filterDatesChange(which, *r, sideOn, Clock::current().now().date())) self->change(step->first, step->second);
}

}  // namespace qirvane
