/*
 * Lets the user narrow the reminder list, with a tile of chips for each group of conditions, and
 * supplies the month picker two of those groups use. A tap makes a changed copy of the current
 * filter, stores it, rebuilds the tiles and reports it to the caller at once, so there is no
 * separate apply step. Choosing a month, a date range or a person runs as a coroutine that waits
 * for another sheet, checks that this one still exists and then changes the filter in the same
 * way. The month picker returns its choice through the navigation stack as a pair of dates.
 */
#include "features/reminders/reminder_filter_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "core/prefs/account_notifiers.h"

namespace qirvane {

// The place where a person picker is plugged in. The filter sheet tests the hook's pick before
// using it and leaves out the choosing chip when there is none.
const Provider<ReminderPersonPickerHook> reminderPersonPickerProvider{
    QStringLiteral("reminderPersonPickerProvider"), [](Ref&) { return std::make_shared<ReminderPersonPickerHook>(); }};

ReminderFilterSheet::ReminderFilterSheet(ProviderContainer& container, ReminderFilter filter, ReminderParties parties,
                                         std::function<void(const ReminderFilter&)> onChanged, QWidget* parent)
    : QWidget(parent),
      container_(&container),
      filter_(std::move(filter)),
      parties_(std::move(parties)),
      onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("reminderFilterSheet"));
  // The name has to be known before the first rebuild(), which puts it on the chip and the badge.
  // An id missing from the parties gives a default entry, and an empty name makes the chip say
  // "Choose". The parameters were moved from, so only the members are read here.
  if (filter_.personId) personName_ = parties_.value(*filter_.personId).name;
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// The common way to change the filter: store, redraw, then report. The person's name is dropped
// together with the id, so an old name can't turn up again. pickPerson() does these steps itself
// because it also has a new name to store.
void ReminderFilterSheet::set(const ReminderFilter& f) {
  filter_ = f;
  if (!filter_.personId) personName_.clear();
  rebuild();
  if (onChanged_) onChanged_(filter_);
}

// The group is cleared in one copy and the dates are set in a second, so nothing chosen earlier in
// that group stays beside the new month. For March the filter gets 1 March and 31 March as its two
// ends.
void ReminderFilterSheet::applyMonth(bool due, const std::pair<QDate, QDate>& range) {
  if (due) set(filter_.copyWith({.clearDue = true}).copyWith({.dueFrom = range.first, .dueTo = range.second}));
  else set(filter_.copyWith({.clearMade = true}).copyWith({.madeFrom = range.first, .madeTo = range.second}));
}

// Builds the whole sheet again from filter_, so the selected chips, badges and active count can't
// drift from it. The callbacks hold a guarded pointer and read the filter when tapped, not when
// built.
void ReminderFilterSheet::rebuild() {
  const Strings& s = currentStrings();
  // The old shell is deleted through the event loop, not at once: this is often reached from the
  // tap of a chip inside it, and that chip must survive until its callback returns.
  if (shell_) shell_->deleteLater();
  using C = ReminderFilterChange;
  QPointer<ReminderFilterSheet> self(this);
  QList<QWidget*> tiles;
  const auto tile = [&](const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
                        const QString& badge, ChipFlow* chips) {
    auto* t = new FilterTile(icon, title, sub, active, badge, false, false, std::nullopt, chips);
    t->setObjectName(QStringLiteral("rfTile_") + key);
    tiles << t;
  };
  // Chips that choose within a group clear the group first, then set the value.
  const auto chip = [self](ChipFlow* flow, const QString& label, bool selected, C clear, std::optional<C> then,
                           const QString& key, const QString& icon = {}) {
    // clear and then are captured by value because the chip outlives this call. Both changes are
    // applied to a local copy, so set() runs once and the caller never sees the half-cleared
    // filter in between.
    flow->add(new FilterChip(label, selected, [self, clear, then] {
      if (!self) return;
      ReminderFilter f = self->filter_.copyWith(clear);
      if (then) f = f.copyWith(*then);
      self->set(f);
    }, icon, key));
  };
  // For chips that open another sheet. They are never drawn as selected; the tile's badge shows
  // what was chosen.
  const auto action = [](ChipFlow* flow, const QString& label, std::function<void()> onTap, const QString& key,
                         const QString& icon) { flow->add(new FilterChip(label, false, std::move(onTap), icon, key)); };
  const ReminderFilter& f = filter_;

  // Reminder date.
  auto* due = new ChipFlow(nullptr, 7);
  // A bucket and a date range belong to the same group, so either one switches the tile on. The
  // badge names the bucket if there is one and otherwise gives the range.
  const bool dueOn = f.bucket || f.dueFrom || f.dueTo;
  chip(due, s[Txt::pAll], !dueOn, C{.clearDue = true}, std::nullopt, QStringLiteral("rfDueAll"));
  // f.bucket is optional, and an empty one equals no bucket, so without a choice none of these
  // chips is selected.
  for (ReminderBucket b : kReminderBuckets)
    chip(due, reminderBucketLabel(s, b), f.bucket == b, C{.clearDue = true}, C{.bucket = b},
         QStringLiteral("rfBucket%1").arg(int(b)));
  action(due, keyedText(s, "rmPickMonth", "Pick a month"), [self] {
    if (self) spawn(pickMonth(self, true), self, QStringLiteral("reminder due month"));
  }, QStringLiteral("rfDueMonth"), QStringLiteral("outlined/calendar_month"));
  action(due, s[Txt::chooseDates], [self] {
    if (self) spawn(pickRange(self, true), self, QStringLiteral("reminder due dates"));
  }, QStringLiteral("rfDueRange"), QStringLiteral("round/date_range"));
  tile(QStringLiteral("due"), QStringLiteral("outlined/notifications_active"), keyedText(s, "rmFilterDue", "Reminder date"),
       keyedText(s, "rmFilterDueSub", "The day it will remind you"), dueOn,
       f.bucket ? reminderBucketLabel(s, *f.bucket) : reminderRangeText(f.dueFrom, f.dueTo), due);

  // Written on.
  auto* made = new ChipFlow(nullptr, 7);
  const bool madeOn = f.madeFrom || f.madeTo;
  chip(made, s[Txt::pAll], !madeOn, C{.clearMade = true}, std::nullopt, QStringLiteral("rfMadeAll"));
  action(made, keyedText(s, "rmPickMonth", "Pick a month"), [self] {
    if (self) spawn(pickMonth(self, false), self, QStringLiteral("reminder made month"));
  }, QStringLiteral("rfMadeMonth"), QStringLiteral("outlined/calendar_month"));
  action(made, s[Txt::chooseDates], [self] {
    if (self) spawn(pickRange(self, false), self, QStringLiteral("reminder made dates"));
  }, QStringLiteral("rfMadeRange"), QStringLiteral("round/date_range"));
  tile(QStringLiteral("made"), QStringLiteral("outlined/edit_calendar"), keyedText(s, "rmFilterMade", "Written on"),
       keyedText(s, "rmFilterMadeSub", "The day you wrote it"), madeOn, reminderRangeText(f.madeFrom, f.madeTo), made);

  // Repeat.
  auto* rep = new ChipFlow(nullptr, 7);
  const QString repeating = keyedText(s, "rmOnlyRepeating", "Repeating");
  const QString once = keyedText(s, "rmOnlyOnce", "One time");
  // repeating has three states, and !f.repeating asks whether it is unset, not whether it is
  // false. Unset selects this chip; a stored false selects "One time" below, where the comparison
  // with false doesn't match an unset value.
  chip(rep, s[Txt::pAll], !f.repeating, C{.clearRepeat = true}, std::nullopt, QStringLiteral("rfRepeatAll"));
  chip(rep, repeating, f.repeating == true, C{.clearRepeat = true}, C{.repeating = true}, QStringLiteral("rfRepeatYes"));
  chip(rep, once, f.repeating == false, C{.clearRepeat = true}, C{.repeating = false}, QStringLiteral("rfRepeatNo"));
  tile(QStringLiteral("repeat"), QStringLiteral("outlined/event_repeat"), keyedText(s, "rmRepeat", "Repeat"),
       keyedText(s, "rmFilterRepeatSub", "Only the ones that come back"), f.repeating.has_value(),
       !f.repeating ? QString() : (*f.repeating ? repeating : once), rep);

  // About someone.
  auto* person = new ChipFlow(nullptr, 7);
  const QString anyone = keyedText(s, "rmAnyPerson", "Anyone");
  const QString nobody = keyedText(s, "rmNoPerson", "Nobody");
  // "All" needs both the id and the yes/no choice to be unset. A picked person excludes "Anyone"
  // as well, so that choice is marked on the picker chip alone.
  chip(person, s[Txt::pAll], !f.personId && !f.hasPerson, C{.clearPerson = true}, std::nullopt,
       QStringLiteral("rfPersonAll"));
  chip(person, anyone, f.hasPerson == true && !f.personId, C{.clearPerson = true}, C{.hasPerson = true},
       QStringLiteral("rfPersonAny"));
  chip(person, nobody, f.hasPerson == false, C{.clearPerson = true}, C{.hasPerson = false}, QStringLiteral("rfPersonNone"));
  const bool canPick = container_ && container_->read(reminderPersonPickerProvider).pick;
  if (canPick) {
    // An id whose name is unknown still marks the chip as selected, but the label falls back to
    // "Choose".
    const QString label =
        f.personId && !personName_.isEmpty() ? personName_ : keyedText(s, "rmPickSomeone", "Choose");
    person->add(new FilterChip(label, f.personId.has_value(), [self] {
      if (self) spawn(pickPerson(self), self, QStringLiteral("reminder person"));
    }, QStringLiteral("round/search"), QStringLiteral("rfPersonPick")));
  }
  // The most specific choice wins: the person's name, then "Anyone", then "Nobody", and no badge
  // when nothing is set.
  const QString personBadge = f.personId ? personName_ : f.hasPerson == true ? anyone : f.hasPerson == false ? nobody : QString();
  tile(QStringLiteral("person"), QStringLiteral("outlined/person_outline"), keyedText(s, "rmAbout", "About someone"),
       keyedText(s, "rmFilterPersonSub", "The customer or supplier it is about"), f.personId || f.hasPerson,
       personBadge, person);

  // Photos.
  auto* photos = new ChipFlow(nullptr, 7);
  const QString withPhotos = keyedText(s, "rmHasPhotos", "With photos");
  // This condition is a plain on/off value, so each chip writes it directly and needs no clearing
  // step first.
  chip(photos, s[Txt::pAll], !f.withPhotos, C{.withPhotos = false}, std::nullopt, QStringLiteral("rfPhotosAll"));
  chip(photos, withPhotos, f.withPhotos, C{.withPhotos = true}, std::nullopt, QStringLiteral("rfPhotosYes"));
  tile(QStringLiteral("photos"), QStringLiteral("outlined/photo_library"), keyedText(s, "rmPhotos", "Add photos"),
       keyedText(s, "rmFilterPhotoSub", "Only the ones with a photo"), f.withPhotos, f.withPhotos ? withPhotos : QString(),
       photos);

  // The clear action starts from the filter held at the moment of the tap and goes through set(),
  // so the caller is told about the emptied filter as well.
  shell_ = new FilterShell(s, tiles, f.activeCount(), f.activeCount() > 0, [self] {
    if (self) self->set(self->filter_.cleared());
  }, std::nullopt, {}, this);
  layout_->addWidget(shell_);
}

// The years on offer depend on the group. In 2025 a due month can be picked from 2020 to 2035,
// while a written-on month runs from 2020 to 2025, as nothing has been written in a later year.
QCoro::Task<> ReminderFilterSheet::pickMonth(QPointer<ReminderFilterSheet> self, bool due) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const int year = Clock::current().now().toLocalTime().date().year();
  auto ask = showMonthPickerSheet(self, due ? year - 5 : 2020, due ? self->filter_.dueFrom : self->filter_.madeFrom,
                                  due ? year + 10 : year,
                                  due ? keyedText(s, "rmFilterDue", "Reminder date") : keyedText(s, "rmFilterMade", "Written on"));
  const auto picked = co_await ask;
  // The sheet may have been closed while the picker was open, and a picker left without a choice
  // gives no value; in both cases the filter stays as it was.
  if (!self || !picked) co_return;
  self->applyMonth(due, *picked);
}

QCoro::Task<> ReminderFilterSheet::pickRange(QPointer<ReminderFilterSheet> self, bool due) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = QDate(Clock::current().now().toLocalTime().date().year() + 10, 1, 1);
  a.mode = due ? QStringLiteral("dueWindows") : QStringLiteral("past");
  a.title = due ? keyedText(s, "rmFilterDue", "Reminder date") : keyedText(s, "rmFilterMade", "Written on");
  a.hint = due ? keyedText(s, "rmFilterDueSub", "The day it will remind you")
               : keyedText(s, "rmFilterMadeSub", "The day you wrote it");
  // The picker opens with the range now in force for this group, so the user adjusts it instead of
  // starting over.
  a.initialFrom = due ? self->filter_.dueFrom : self->filter_.madeFrom;
  a.initialTo = due ? self->filter_.dueTo : self->filter_.madeTo;
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  if (!self || !r) co_return;
  // No result at all has already returned above and changes nothing. A result without dates is
  // different: the group is cleared and stays cleared. One end alone is enough to set a range,
  // open on the other side.
  ReminderFilter f = self->filter_.copyWith(due ? ReminderFilterChange{.clearDue = true} : ReminderFilterChange{.clearMade = true});
  if (r->from || r->to) {
    if (due) f = f.copyWith({.dueFrom = r->from, .dueTo = r->to});
    else f = f.copyWith({.madeFrom = r->from, .madeTo = r->to});
  }
  self->set(f);
}

QCoro::Task<> ReminderFilterSheet::pickPerson(QPointer<ReminderFilterSheet> self) {
  if (!self || !self->container_) co_return;
  const std::optional<QString> biz = self->container_->read(activeBusinessIdProvider).value();
  // The callable is copied out of the hook, so it stays alive for the whole wait. The business id
  // is likewise read before the wait.
  const auto pick = self->container_->read(reminderPersonPickerProvider).pick;
  if (!biz || !pick) co_return;
  const std::optional<ReminderPersonPick> who = co_await pick(self, *biz);
  if (!self || !who) co_return;
  const ReminderFilter f = self->filter_.copyWith({.clearPerson = true}).copyWith({.personId = who->id});
  // The steps of set() written out, with the name stored before rebuild(); going through set()
  // would draw the chip once with the previous person's name.
  self->filter_ = f;
  self->personName_ = who->name;
  self->rebuild();
  if (self->onChanged_) self->onChanged_(f);
}

namespace {
// The filter, the parties and the callback are taken by value, because the coroutine goes on after
// showReminderFilterSheet() has returned and references to the caller's objects might no longer
// hold.
QCoro::Task<> filterSheetTask(QPointer<QWidget> context, QPointer<ProviderContainer> container, ReminderFilter filter,
                              ReminderParties parties, std::function<void(const ReminderFilter&)> onChanged) {
  if (!context || !container) co_return;
  SheetBuilder build = [container, filter, parties, onChanged]() -> QWidget* {
    return new ReminderFilterSheet(*container, filter, parties, onChanged);
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  co_await showAppSheet(context, build, options);
}
}  // namespace

// Returns without waiting for the sheet. onChanged runs on each change while the sheet is open, so
// closing it neither confirms nor undoes anything.
void showReminderFilterSheet(QWidget* context, ProviderContainer& container, const ReminderFilter& filter,
                             const ReminderParties& parties, std::function<void(const ReminderFilter&)> onChanged) {
  spawn(filterSheetTask(context, &container, filter, parties, std::move(onChanged)), context,
        QStringLiteral("reminder filters"));
}

// ---- Month picker -------------------------------------------------------------------

ReminderMonthSheet::ReminderMonthSheet(QString title, std::optional<QDate> initial, int firstYear, int lastYear,
                                       QWidget* parent)
    : QWidget(parent), title_(std::move(title)), initial_(initial), first_(firstYear), last_(lastYear) {
  setObjectName(QStringLiteral("reminderMonthSheet"));
  // Opens on the year of the initial date, or this year without one, held within the bounds: an
  // initial date in 2012 with the years 2020 to 2025 opens on 2020. std::clamp requires the first
  // year not to be after the last.
  year_ = std::clamp((initial ? *initial : Clock::current().now().toLocalTime().date()).year(), first_, last_);
  const QirvaneTheme& theme = ThemeController::instance().theme();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(12);
  auto* titleLabel = new QLabel(title_, this);
  titleLabel->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800; color: %1;").arg(theme.sky.ink.name()));
  col->addWidget(titleLabel);
  auto* row = new QHBoxLayout;
  prev_ = new QPushButton(this);
  prev_->setObjectName(QStringLiteral("monthPrevYear"));
  // The back arrow is the forward icon mirrored left to right.
  prev_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 24, theme.sky.ink)
                           .transformed(QTransform().scale(-1, 1))));
  prev_->setFlat(true);
  next_ = new QPushButton(this);
  next_->setObjectName(QStringLiteral("monthNextYear"));
  next_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 24, theme.sky.ink)));
  next_->setFlat(true);
  yearLabel_ = new QLabel(this);
  yearLabel_->setObjectName(QStringLiteral("monthYear"));
  yearLabel_->setAlignment(Qt::AlignCenter);
  yearLabel_->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800; color: %1;").arg(theme.sky.ink.name()));
  connect(prev_, &QPushButton::clicked, this, [this] { stepYear(-1); });
  connect(next_, &QPushButton::clicked, this, [this] { stepYear(1); });
  row->addWidget(prev_);
  row->addWidget(yearLabel_, 1);
  row->addWidget(next_);
  col->addLayout(row);
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  for (int m = 1; m <= 12; ++m) {
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("month%1").arg(m));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    // The button captures only its month and reads year_ when clicked, so stepping through the
    // years needs no new connections. Outside a navigation stack a click does nothing.
    connect(b, &QPushButton::clicked, this, [this, m] {
      if (NavStack* st = NavStack::of(this)) {
        const auto r = monthRange(year_, m);
        // The two ends travel as a list of two dates in one variant, which showMonthPickerSheet()
        // unpacks; the two places have to keep the same shape.
        st->pop(QVariant(QVariantList{r.first, r.second}));
      }
    });
    // Four months to a row: June (m = 6) lands in row 1, column 1.
    grid->addWidget(b, (m - 1) / 4, (m - 1) % 4);
    months_.append(b);
  }
  col->addLayout(grid);
  col->addStretch(1);
  // Must come after the loop, because rebuild() reads twelve buttons from months_.
  rebuild();
}

// Both bounds can be reached but not passed: with the years 2020 to 2025 and 2020 showing, back is
// refused and forward allowed. Only the sign of delta counts here, which fits the steps of one
// year that the buttons make.
bool ReminderMonthSheet::canStep(int delta) const { return delta < 0 ? first_ < year_ : year_ < last_; }

void ReminderMonthSheet::stepYear(int delta) {
  if (!canStep(delta)) return;
  year_ += delta;
  rebuild();
}

// The mark belongs to the initial date's own year. With 10 March 2024 as the initial date, March
// is marked while 2024 shows, nothing in 2025, and March again on stepping back.
std::optional<int> ReminderMonthSheet::selectedMonth() const {
  if (initial_ && initial_->year() == year_) return initial_->month();
  return std::nullopt;
}

// Months count from 1 and the list from 0; a month outside 1 to 12 gives a null pointer, not an
// out-of-range access.
QPushButton* ReminderMonthSheet::monthButton(int month) const { return months_.value(month - 1); }

void ReminderMonthSheet::rebuild() {
  const QirvaneTheme& theme = ThemeController::instance().theme();
  yearLabel_->setText(QString::number(year_));
  prev_->setEnabled(canStep(-1));
  next_->setEnabled(canStep(1));
  const std::optional<int> selected = selectedMonth();
  for (int m = 1; m <= 12; ++m) {
    QPushButton* b = months_[m - 1];
    // Month names come from the C locale, so they are the short English ones ("Jan") whatever
    // language the app uses.
    b->setText(QLocale::c().monthName(m, QLocale::ShortFormat));
    const bool on = selected == m;
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; background: %1; color: %2; "
                                    "font-weight: 700; }")
                         .arg((on ? theme.sky.primary : theme.sky.selected).name(), on ? QStringLiteral("#FFFFFF")
                                                                                       : theme.sky.ink.name()));
  }
}

// Gives the first and last date of the chosen month, or nothing when the sheet closes without a
// value.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> showMonthPickerSheet(QWidget* context, int firstYear,
                                                                         std::optional<QDate> initial, int lastYear,
                                                                         QString title) {
  SheetBuilder build = [title, initial, firstYear, lastYear]() -> QWidget* {
    return new ReminderMonthSheet(title, initial, firstYear, lastYear);
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  const NavResult r = co_await showAppSheet(context, build, options);
  if (!r.value) co_return std::nullopt;
  const QVariantList pair = r.value->toList();
  // The size is checked before the two elements are read, so a result of another shape counts as
  // no choice.
  if (pair.size() != 2) co_return std::nullopt;
  co_return std::make_pair(pair[0].toDate(), pair[1].toDate());
}

}  // namespace qirvane
