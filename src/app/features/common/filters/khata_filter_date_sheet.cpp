/*
 * Builds the date filter sheet: preset chips, one or two date fields, a summary line and an apply
 * button. The selection lives in a choice key plus an optional first and last date; chips, date
 * fields and the clear chip change that state and then repaint the whole sheet from it. Applying
 * turns the state into a result that travels back as the value of the popped sheet. The awaiting
 * caller receives that value, or nothing when the sheet goes away without one.
 */
#include "features/common/filters/khata_filter_date_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/language_follow.h"
#include "features/common/filters/khata_filter_tiles.h"

namespace qirvane {

using controls::fontPx;

namespace {

// Goes to day 1 before shifting months, so a long month cannot disturb the result: 31 January with
// 1 gives 1 February. Negative values go back.
QDate dateSheetMonthStart(QDate d, int monthsAhead) { return QDate(d.year(), d.month(), 1).addMonths(monthsAhead); }
// The day before the next month begins, which gets 28, 29, 30 or 31 right without a table.
QDate dateSheetMonthEnd(QDate d, int monthsAhead) { return dateSheetMonthStart(d, monthsAhead + 1).addDays(-1); }
QString dateSheetDay(QDate d) { return formatDateShort(QDateTime(d, QTime(0, 0))); }

// Calendar windows around t, with both ends included. next3M runs from t to the end of the second
// month after it: 10 March gives 10 March to 31 May.
QList<FilterDatePreset> dateSheetWindows(const Strings& s, QDate t) {
  // Qt counts Monday as 1 and Sunday as 7, so the remainder makes Sunday 0. On a Wednesday wd is
  // 3, and the week runs from three days back to three days ahead.
  const int wd = t.dayOfWeek() % 7;  // Sunday 0 .. Saturday 6
  return {{QStringLiteral("thisWeek"), s[Txt::thisWeek], t.addDays(-wd), t.addDays(6 - wd), {}},
          {QStringLiteral("month"), s[Txt::recThisMonth], dateSheetMonthStart(t, 0), dateSheetMonthEnd(t, 0), {}},
          {QStringLiteral("next30"), s[Txt::next30Days], t, t.addDays(30), {}},
          {QStringLiteral("nextMonth"), s[Txt::nextMonth], dateSheetMonthStart(t, 1), dateSheetMonthEnd(t, 1), {}},
          {QStringLiteral("next3M"), s[Txt::next3Months], t, dateSheetMonthEnd(t, 2), {}},
          {QStringLiteral("lastMonth"), s[Txt::fgLastMonth], dateSheetMonthStart(t, -1), dateSheetMonthEnd(t, -1), {}},
          {QStringLiteral("last3M"), s[Txt::last3Months], dateSheetMonthStart(t, -2), t, {}}};
}

// A bucket preset carries a name instead of dates. The "b:" prefix is what summary(), result() and
// render() test to tell it from a date range, so it must stay the same in all of them.
FilterDatePreset dateSheetBucket(const QString& bucket, const QString& label) {
  return {QStringLiteral("b:") + bucket, label, std::nullopt, std::nullopt, bucket};
}

}  // namespace

QList<FilterDatePreset> filterDatePresets(const Strings& s, const QString& mode, QDate t) {
  if (mode == u"late")
    return {dateSheetBucket(QStringLiteral("overdue"), s[Txt::allLate]),
            dateSheetBucket(QStringLiteral("late"), s[Txt::late1to7]),
            dateSheetBucket(QStringLiteral("veryLate"), s[Txt::veryLate8to30]),
            dateSheetBucket(QStringLiteral("overMonth"), s[Txt::over1Month]),
            dateSheetBucket(QStringLiteral("over2Months"), s[Txt::over2Months]),
            dateSheetBucket(QStringLiteral("over3Months"), s[Txt::over3Months])};
  if (mode == u"calls") {
    QList<FilterDatePreset> out;
    // Both ends are the same day, n days from t. The offset is part of the key, so 7 gives "c:7"
    // and -7 gives "c:-7" and the two stay distinct.
    auto day = [&](int n, const QString& label) {
      out << FilterDatePreset{QStringLiteral("c:") + QString::number(n), label, t.addDays(n), t.addDays(n), {}};
    };
    day(0, s[Txt::recToday]);
    day(1, s[Txt::tomorrow]);
    for (int n : {3, 7, 15, 30}) day(n, fill(s[Txt::nextNDays], {{QStringLiteral("{n}"), QString::number(n)}}));
    for (int n : {7, 15, 30}) day(-n, fill(s[Txt::nPlusDaysLate], {{QStringLiteral("{n}"), QString::number(n)}}));
    return out;
  }
  if (mode == u"dueWindows") return dateSheetWindows(s, t);
  if (mode == u"dueAny")
    return QList<FilterDatePreset>{dateSheetBucket(QStringLiteral("today"), s[Txt::dueToday]),
                                   dateSheetBucket(QStringLiteral("soon"), s[Txt::dueSoon7])} +
           dateSheetWindows(s, t);
  // Fallback for every other mode. Ranges that include the present stop at t, so on 20 June
  // "month" is 1 to 20 June, while the same key in dateSheetWindows runs to 30 June. last7 starts
  // six days back because t itself counts.
  return {{QStringLiteral("all"), s[Txt::recAllTime], std::nullopt, std::nullopt, {}},
          {QStringLiteral("today"), s[Txt::recToday], t, t, {}},
          {QStringLiteral("yesterday"), s[Txt::fgYesterday], t.addDays(-1), t.addDays(-1), {}},
          {QStringLiteral("last7"), s[Txt::last7Days], t.addDays(-6), t, {}},
          {QStringLiteral("month"), s[Txt::recThisMonth], dateSheetMonthStart(t, 0), t, {}},
          {QStringLiteral("lastMonth"), s[Txt::fgLastMonth], dateSheetMonthStart(t, -1), dateSheetMonthEnd(t, -1), {}},
          {QStringLiteral("last3M"), s[Txt::last3Months], dateSheetMonthStart(t, -2), t, {}},
          {QStringLiteral("thisYear"), s[Txt::fgThisYear], QDate(t.year(), 1, 1), t, {}}};
}

FilterDateSheet::FilterDateSheet(const Strings& strings, FilterDateSheetArgs args, QDate today, QWidget* parent)
    : QWidget(parent), s_(&strings), a_(std::move(args)), today_(today) {
  setObjectName(QStringLiteral("filterDateSheet"));
  from_ = a_.initialFrom;
  to_ = a_.initialTo;
  // A bucket wins over the initial choice. "today" and "month" are restored only for rolling
  // sheets, and their dates are worked out again from today_, replacing the initial ones.
  // Otherwise no chip is marked and the initial dates stand as a custom range.
  if (a_.initialBucket) {
    choice_ = QStringLiteral("b:") + *a_.initialBucket;
  } else if (a_.initialChoice == u"all") {
    choice_ = QStringLiteral("all");
  } else if (a_.rolling && a_.initialChoice == u"today") {
    choice_ = QStringLiteral("today");
    from_ = to_ = today_;
  } else if (a_.rolling && a_.initialChoice == u"month") {
    choice_ = QStringLiteral("month");
    from_ = dateSheetMonthStart(today_, 0);
    to_ = today_;
  }

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(18, 14, 18, 16);
  outer->setSpacing(10);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(a_.title, this);
  title->setFont(fontPx(18, 800));
  title->setWordWrap(true);
  titles->addWidget(title);
  kit::followShownText(title);
  if (!a_.hint.isEmpty()) {
    auto* hint = new QLabel(a_.hint, this);
    kit::followShownText(hint);
    hint->setFont(fontPx(12.5, 500));
    hint->setWordWrap(true);
    QPalette pal = hint->palette();
    pal.setColor(QPalette::WindowText, sky().muted);
    hint->setPalette(pal);
    titles->addWidget(hint);
  }
  head->addLayout(titles, 1);
  auto* close = new QPushButton(this);
  close->setObjectName(QStringLiteral("dateSheetClose"));
  close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, sky().ink)));
  close->setProperty("qirvaneButton", QStringLiteral("text"));
  close->setFixedSize(40, 40);
  // Pops without a value, so showFilterDateSheet() returns nullopt and the caller can tell closing
  // from applying.
  connect(close, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  head->addWidget(close, 0, Qt::AlignTop);
  outer->addLayout(head);

  auto* flow = new ChipFlow(this, 7);
  QPointer<FilterDateSheet> self(this);
  // chips_ and chipKeys_ grow together because render() pairs them by index. The clear chip added
  // afterwards is in neither list, so it is never painted as selected.
  for (const FilterDatePreset& p : filterDatePresets(*s_, a_.mode, today_)) {
    const QString key = p.key;
    auto* chip = new FilterChip(p.label, false, [self, key] {
      if (self) self->pickPreset(key);
    }, {}, QStringLiteral("preset:") + key);
    flow->add(chip);
    chips_ << chip;
    chipKeys_ << key;
  }
  flow->add(new FilterChip((*s_)[Txt::clearDates], false, [self] {
    if (self) self->clearDates();
  }, QStringLiteral("round/close"), QStringLiteral("preset:clear")));
  outer->addWidget(flow);

  auto* fields = new QHBoxLayout;
  fields->setSpacing(10);
  auto field = [&](bool isFrom, const QString& name) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    b->setMinimumHeight(52);
    connect(b, &QPushButton::clicked, this, [self, isFrom] {
      if (self) spawn(self->pickBound(isFrom), self, QStringLiteral("pick date"));
    });
    fields->addWidget(b, 1);
    return b;
  };
  // With a single end there is no first-date button; render() accepts the null pointer.
  if (!a_.singleEnd) fromField_ = field(true, QStringLiteral("dateFrom"));
  toField_ = field(false, QStringLiteral("dateTo"));
  outer->addLayout(fields);

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("dateSummary"));
  summary_->setAlignment(Qt::AlignCenter);
  summary_->setWordWrap(true);
  summary_->setFont(fontPx(13, 700));
  outer->addWidget(summary_);

  auto* apply = apply_ = new QPushButton((*s_)[Txt::applyDates], this);
  apply->setObjectName(QStringLiteral("applyDates"));
  apply->setProperty("qirvaneButton", QStringLiteral("filled"));
  apply->setMinimumHeight(48);
  connect(apply, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop(QVariant::fromValue(result()));
  });
  outer->addWidget(apply);
  outer->addStretch(1);
  // Must come after the summary label is created, since render() uses it without a null check.
  render();
}

void FilterDateSheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  // The field captions and summary are built from s_, so it has to point at the new language
  // before render() runs.
  s_ = &currentStrings();
  apply_->setText((*s_)[Txt::applyDates]);
  render();
}

// Looks the preset up again by key, so the list must yield the same keys for the same mode. A
// bucket clears both dates; an unknown key changes nothing.
void FilterDateSheet::pickPreset(const QString& key) {
  for (const FilterDatePreset& p : filterDatePresets(*s_, a_.mode, today_)) {
    if (p.key != key) continue;
    choice_ = key;
    if (p.bucket) {
      from_.reset();
      to_.reset();
    } else {
      from_ = p.from;
      to_ = p.to;
    }
  }
  render();
}

void FilterDateSheet::clearDates() {
  choice_.reset();
  from_.reset();
  to_.reset();
  render();
}

// A hand-picked day drops the preset, and the other end is moved along so the range never runs
// backwards. With 10 to 20 set, choosing 25 as the first day gives 25 to 25.
void FilterDateSheet::setBound(bool isFrom, QDate day) {
  choice_.reset();
  if (isFrom) {
    from_ = day;
    if (to_ && *to_ < day) to_ = day;
  } else {
    to_ = day;
    if (from_ && *from_ > day) from_ = day;
  }
  render();
}

// Opens at the end being edited, else at the other end, else today, held within the allowed range.
// std::clamp requires firstDate not to be after lastDate.
QDate FilterDateSheet::pickerStart(bool isFrom) const {
  const std::optional<QDate> d = isFrom ? (from_ ? from_ : to_) : (to_ ? to_ : from_);
  return std::clamp(d.value_or(today_), a_.firstDate, a_.lastDate);
}

QString FilterDateSheet::summary() const {
  if (choice_ && choice_->startsWith(QStringLiteral("b:"))) {
    for (const FilterDatePreset& p : filterDatePresets(*s_, a_.mode, today_))
      if (p.key == *choice_) return p.label;
    return *choice_;
  }
  if (!from_ && !to_) return (*s_)[Txt::noDatesPicked];
  // At least one date is set here, so reading from_ when to_ is empty is valid.
  if (a_.singleEnd) return (*s_)[Txt::upTo] + u' ' + dateSheetDay(to_ ? *to_ : *from_);
  if (!to_) return (*s_)[Txt::expFrom] + u' ' + dateSheetDay(*from_);
  if (!from_) return (*s_)[Txt::expTo] + u' ' + dateSheetDay(*to_);
  return dateSheetDay(*from_) + QStringLiteral(" → ") + dateSheetDay(*to_);
}

FilterDateResult FilterDateSheet::result() const {
  // Drops the two-character prefix: "b:late" returns the bucket "late".
  if (choice_ && choice_->startsWith(QStringLiteral("b:")))
    return {QStringLiteral("bucket"), std::nullopt, std::nullopt, choice_->mid(2)};
  if (choice_ == u"all") return {QStringLiteral("all"), std::nullopt, std::nullopt, std::nullopt};
  // Rolling choices return only their key, without dates, so a reopened sheet can recompute them
  // for the new day.
  if (a_.rolling && (choice_ == u"today" || choice_ == u"month")) return {*choice_, std::nullopt, std::nullopt, std::nullopt};
  // Cleared dates give a default result, which still reaches the caller as a value, unlike a
  // dismissed sheet.
  if (!from_ && !to_) return {};
  return {QStringLiteral("custom"), from_, to_, std::nullopt};
}

void FilterDateSheet::render() {
  // An empty choice_ equals no key, so clearing or picking a date by hand unmarks all preset
  // chips.
  for (int i = 0; i < chips_.size(); ++i)
    if (chips_[i]) chips_[i]->setSelected(choice_ == chipKeys_[i]);
  auto paintField = [](QPushButton* b, const QString& label, const std::optional<QDate>& d) {
    if (!b) return;
    b->setText(label + QStringLiteral("\n") + (d ? dateSheetDay(*d) : QStringLiteral("—")));
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, d ? sky().primary : sky().ink);
    b->setPalette(pal);
  };
  paintField(fromField_, (*s_)[Txt::firstDate], from_);
  paintField(toField_, a_.singleEnd ? (*s_)[Txt::upTo] : (*s_)[Txt::lastDate], to_);
  // "all" has neither bucket nor dates, so its summary stays muted.
  const bool set = (choice_ && choice_->startsWith(QStringLiteral("b:"))) || from_ || to_;
  summary_->setText(summary());
  QPalette pal = summary_->palette();
  pal.setColor(QPalette::WindowText, set ? sky().primary : sky().muted);
  summary_->setPalette(pal);
}

QCoro::Task<> FilterDateSheet::pickBound(bool isFrom) {
  QPointer<FilterDateSheet> self(this);
  auto picked = pickDate(this, pickerStart(isFrom), a_.firstDate, a_.lastDate);
  const std::optional<QDate> day = co_await picked;
  // The sheet may have been destroyed while the picker was open, so self is checked before use. A
  // picker that returns no day leaves the selection as it was.
  if (!self || !day) co_return;
  self->setBound(isFrom, *day);
}

QCoro::Task<std::optional<FilterDateResult>> showFilterDateSheet(QWidget* context, FilterDateSheetArgs args) {
  const Strings& s = currentStrings();
  // Read once on opening, so presets and restored dates keep the same day even if midnight passes.
  const QDate today = Clock::current().now().date();
  SheetBuilder build = [&s, args, today]() -> QWidget* {
    auto* sheet = new FilterDateSheet(s, args, today);
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The scroll area takes ownership of the sheet.
    area->setWidget(sheet);
    return area;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  options.maxHeight = 0.88;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  // A missing value or one of another type counts as dismissed.
  if (!r.value || !r.value->canConvert<FilterDateResult>()) co_return std::nullopt;
  co_return r.value->value<FilterDateResult>();
}

}  // namespace qirvane
