/*
 * Builds the filter sheet of the business history, along with the heading and date tile that the
 * khata history's sheet also uses. Every choice changes the sheet's draft and ends in rebuild(),
 * which copies the draft to a shared object and then makes all controls anew. Date and customer
 * picks run as coroutines and come back through the same setters. showLogsFilterSheet() waits for
 * the sheet to close and hands the shared draft to its caller however the closing came about, so
 * there is no discard here.
 */
#include "features/history/logs_filter_sheet.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/language_follow.h"
#include "features/common/people/party_picker.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

// The customer tile: a person-search mark, the name (or the prompt) on one line cut
// with an ellipsis, and a chevron while no customer is chosen.
class CustomerPickTile : public QAbstractButton {
 public:
  // `chevron` also stands for "nothing chosen yet" and mutes the text. The drawn text may be cut,
  // so the full one goes into the tooltip and the accessible name as well.
  CustomerPickTile(const QString& text, bool chevron, QWidget* parent) : QAbstractButton(parent), chevron_(chevron) {
    setObjectName(QStringLiteral("logsCustomer"));
    setText(text);
    setAccessibleName(text);
    setToolTip(text);
    setFont(walletFont(13.5, 700));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {200, 46}; }
  QSize minimumSizeHint() const override { return {80, 46}; }
  // The text as drawn in the room left for it.
  QString shownText() const {
    // On a very narrow tile the margins can exceed the width, so the room is held at zero or more
    // before eliding.
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(0, textRect().width()));
  }

 protected:
  // Left of the text are a margin of 14, the icon of 20 and a gap of 10; right of it the margin,
  // with 18 for the chevron and a gap of 8 when there is one. A tile 200 wide leaves 116 for the
  // text with the chevron and 142 without. paintEvent() places its icons by the same numbers, so
  // they have to change together.
  QRect textRect() const { return rect().adjusted(14 + 20 + 10, 0, -(chevron_ ? 14 + 18 + 8 : 14), 0); }
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Drawn half a unit inside the widget, so the outline of width 1 is not cut off at the edges.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(box, underMouse() || isDown() ? t.fill : t.card);
    p.setPen(QPen(hasFocus() ? t.primary : t.line, hasFocus() ? 1.5 : 1));
    p.drawPath(box);
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(QPointF(14, (height() - 20) / 2.0), IconRegistry::pixmap(QStringLiteral("outlined/person_search"), 20, t.accent, dpr));
    p.setFont(font());
    p.setPen(chevron_ ? t.muted : t.ink);
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    if (chevron_)
      p.drawPixmap(QPointF(width() - 14 - 18, (height() - 18) / 2.0),
                   IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, t.muted, dpr));
  }
  // The fill depends on underMouse(), so entering and leaving each ask for a repaint.
  void enterEvent(QEnterEvent* e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

 private:
  bool chevron_;
};

// The day comes from logsShopToday(), not from the device's local date as in the khata history's
// sheet. The range calculation and the date picker's last day both use it.
QDate logsToday() { return logsShopToday(Clock::current().now()); }

}  // namespace

// The colour is read once, when the label is made. Both sheets make their headings anew in
// rebuild(), which is when a changed theme reaches them.
QLabel* historySheetHeading(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text.toUpper(), parent);
  QFont f = walletFont(11.5, 800);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

// Shows one optional day as a button, with "—" for none. The tile holds no state: it is built for
// the given date, and a new day means a new tile. The callbacks run directly from the click, so a
// caller whose callback rebuilds the sheet must defer it, as both sheets do. The inner buttons are
// named after `name`, for example "logsStartsPick" and "logsStartsClear".
QWidget* historyDateTile(QWidget* parent, const QString& name, const QString& label, const std::optional<QDate>& date,
                  std::function<void()> onPick, std::function<void()> onClear) {
  auto* tile = new QWidget(parent);
  tile->setObjectName(name);
  tile->setAutoFillBackground(true);
  QPalette pal = tile->palette();
  pal.setColor(QPalette::Window, date ? sky().selected : sky().fill);
  tile->setPalette(pal);
  auto* l = new QHBoxLayout(tile);
  l->setContentsMargins(8, 4, 4, 4);
  auto* pick = new QToolButton(tile);
  pick->setObjectName(name + QStringLiteral("Pick"));
  pick->setAutoRaise(true);
  pick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  pick->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/event"), 18, sky().muted)));
  pick->setText(label + QStringLiteral(": ") + (date ? formatDate(QDateTime(*date, QTime(0, 0))) : QStringLiteral("—")));
  pick->setFont(walletFont(12, 600));
  pick->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Tied to the tile as context, so the callback is disconnected when the tile is destroyed.
  QObject::connect(pick, &QToolButton::clicked, tile, std::move(onPick));
  l->addWidget(pick, 1);
  // Without a date there is nothing to clear, and onClear is dropped unused.
  if (date) {
    auto* clear = new QToolButton(tile);
    clear->setObjectName(name + QStringLiteral("Clear"));
    clear->setAutoRaise(true);
    clear->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, sky().muted)));
    QObject::connect(clear, &QToolButton::clicked, tile, std::move(onClear));
    l->addWidget(clear);
  }
  return tile;
}

// The sheet works on draft_, its own copy; `out` is the object the opener reads after closing. The
// layout must exist before the first rebuild, which adds the content to it.
LogsFilterSheet::LogsFilterSheet(ProviderContainer& container, QString businessId, LogsFilters draft,
                                 QList<std::pair<QString, QString>> members, std::shared_ptr<LogsFilters> out,
                                 QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)), draft_(std::move(draft)),
      members_(std::move(members)), out_(std::move(out)) {
  setObjectName(QStringLiteral("logsFilterSheet"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(18, 12, 18, 18);
  // Built now, and again in the new words when the language changes (the draft stays).
  kit::followLanguage(this, [this] { rebuild(); });
}

// A named period and picked days exclude each other, so the range and both day fields are emptied
// and the tiles show no date.
void LogsFilterSheet::choosePeriod(LogPeriod p) {
  draft_.period = p;
  draft_.customRange.reset();
  draft_.customFrom.reset();
  draft_.customTo.reset();
  rebuild();
}

// Setting a day makes the period custom. Clearing it falls back to all time if no end day is left;
// otherwise the range is worked out again from the end alone. From 1 to 5 March, clearing the
// start keeps a custom period up to the 5th, and clearing the end as well gives all time.
// customFrom is assigned first because the range is calculated from it.
void LogsFilterSheet::setStart(const std::optional<QDate>& d) {
  draft_.customFrom = d;
  if (d) {
    draft_.period = LogPeriod::custom;
    draft_.customRange = logsRangeFromFields(draft_.customFrom, draft_.customTo, logsToday());
  } else if (!draft_.customTo) {
    draft_.period = LogPeriod::all;
    draft_.customRange.reset();
  } else {
    draft_.customRange = logsRangeFromFields(draft_.customFrom, draft_.customTo, logsToday());
  }
  rebuild();
}

// Mirrors setStart(): the range survives the clearing of the end as long as a start day is still
// there.
void LogsFilterSheet::setEnd(const std::optional<QDate>& d) {
  draft_.customTo = d;
  if (d) {
    draft_.period = LogPeriod::custom;
    draft_.customRange = logsRangeFromFields(draft_.customFrom, draft_.customTo, logsToday());
  } else if (!draft_.customFrom) {
    draft_.period = LogPeriod::all;
    draft_.customRange.reset();
  } else {
    draft_.customRange = logsRangeFromFields(draft_.customFrom, draft_.customTo, logsToday());
  }
  rebuild();
}

void LogsFilterSheet::chooseAction(const std::optional<QString>& action) {
  draft_.action = action;
  rebuild();
}

void LogsFilterSheet::chooseRateCorrections(bool on) {
  // The choice is stored as a list with one table name. Turning it off removes the list
  // altogether, which rebuild() shows as "All".
  if (on) draft_.tables = QStringList{QStringLiteral("cost_corrections")};
  else draft_.tables.reset();
  rebuild();
}

void LogsFilterSheet::chooseActor(const std::optional<QString>& userId) {
  draft_.actorUserId = userId;
  rebuild();
}

// The customer and the ids of their entries are set and removed together, so the filter cannot
// keep entries of someone no longer chosen. Without a customer the ids are unset, not an empty
// list, whatever was passed in.
void LogsFilterSheet::chooseParty(const std::optional<db::Party>& party, const QStringList& entryIds) {
  draft_.party = party;
  if (party) draft_.partyEntryIds = entryIds;
  else draft_.partyEntryIds.reset();
  rebuild();
}

void LogsFilterSheet::clear() {
  // Copied out first, as the next assignment resets every field of the draft, including the
  // period, the employee and the customer.
  const auto tables = draft_.tables;
  draft_ = LogsFilters{};
  draft_.tables = tables;  // "what changed" stays as chosen
  rebuild();
}

QStringList LogsFilterSheet::chipLabels() const {
  QStringList out;
  for (auto* chip : findChildren<FilterChip*>()) out << chip->label();
  return out;
}

void LogsFilterSheet::pickDay(bool start) {
  const std::optional<QDate> current = start ? draft_.customFrom : draft_.customTo;
  const QDate today = logsToday();
  // A stored day after today would lie outside the picker's range, so the picker opens on today
  // instead. With today at 10 March, 12 March opens on the 10th and 3 March on the 3rd.
  const QDate initial = current && *current <= today ? *current : today;
  QPointer<LogsFilterSheet> self(this);
  // Values go in as parameters, because they are kept in the coroutine's frame while the picker is
  // open; captures of this temporary lambda would not be. Closing the picker without a day changes
  // nothing.
  spawn(
      [](QPointer<LogsFilterSheet> sheet, QDate init, QDate last, bool isStart) -> QCoro::Task<> {
        auto picking = pickDate(sheet, init, QDate(2020, 1, 1), last);
        const std::optional<QDate> d = co_await picking;
        if (!d || !sheet) co_return;
        if (isStart) sheet->setStart(d);
        else sheet->setEnd(d);
      }(self, initial, today, start),
      this, QStringLiteral("history filter date"));
}

void LogsFilterSheet::pickParty() {
  if (!container_) return;
  QPointer<LogsFilterSheet> self(this);
  spawn(
      [](QPointer<LogsFilterSheet> sheet, QPointer<ProviderContainer> c, QString biz) -> QCoro::Task<> {
        if (!c) co_return;
        auto picking = showPartyPicker(sheet, *c, biz, QStringLiteral("customer"));
        const std::optional<db::Party> party = co_await picking;
        // The sheet and the container may both have gone while the picker was open, so each is
        // checked again before use. Leaving the picker without a choice keeps the customer chosen
        // earlier.
        if (!party || !sheet || !c) co_return;
        // The ids are read once, at the moment of choosing, and then travel with the draft.
        const QStringList ids = Phase4Queries(c->read(dbProvider)).entryIdsOfParty(party->id());
        sheet->chooseParty(party, ids);
      }(self, container_, businessId_),
      this, QStringLiteral("history filter customer"));
}

// Runs after every change of the draft and on a change of language. The controls carry no state
// worth keeping, since everything they show is read from draft_.
void LogsFilterSheet::rebuild() {
  // Written before anything else, so the opener's copy is up to date whichever way the sheet is
  // closed.
  if (out_) *out_ = draft_;
  const Strings& s = currentStrings();
  // The clicked chip may belong to this content, so its deletion waits for the event loop.
  if (content_) content_->deleteLater();
  content_ = new QWidget(this);
  column_->addWidget(content_);
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  // Adds one group of chips, each given as label, selected state and click action. It captures the
  // local column by reference and must not outlive this call.
  const auto chips = [&](QList<std::tuple<QString, bool, std::function<void()>>> items) {
    auto* flow = new ChipFlow(content_);
    for (auto& it : items) flow->add(new FilterChip(std::get<0>(it), std::get<1>(it), std::get<2>(it), QString(), QString(), flow));
    col->addWidget(flow);
  };
  QPointer<LogsFilterSheet> self(this);
  // Puts a click's work at the end of the event queue, so the control that sent it has finished
  // before rebuild() replaces it. The sheet is checked once more when the work runs.
  const auto later = [self](std::function<void(LogsFilterSheet*)> fn) {
    return [self, fn] {
      QMetaObject::invokeMethod(self.data(), [self, fn] {
        if (self) fn(self.data());
      }, Qt::QueuedConnection);
    };
  };

  col->addWidget(historySheetHeading(content_, s[Txt::period]));
  QList<std::tuple<QString, bool, std::function<void()>>> periods;
  // A custom period has no chip of its own. While days are picked none of these three is selected,
  // and the tiles below show the choice.
  for (const LogPeriod p : {LogPeriod::all, LogPeriod::today, LogPeriod::yesterday})
    periods.append({logsPeriodLabel(s, draft_, p), draft_.period == p, later([p](LogsFilterSheet* w) { w->choosePeriod(p); })});
  chips(periods);
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(8);
  tiles->addWidget(historyDateTile(content_, QStringLiteral("logsStarts"), s[Txt::starts], draft_.customFrom,
                            later([](LogsFilterSheet* w) { w->pickDay(true); }),
                            later([](LogsFilterSheet* w) { w->setStart(std::nullopt); })), 1);
  tiles->addWidget(historyDateTile(content_, QStringLiteral("logsEnds"), s[Txt::ends], draft_.customTo,
                            later([](LogsFilterSheet* w) { w->pickDay(false); }),
                            later([](LogsFilterSheet* w) { w->setEnd(std::nullopt); })), 1);
  col->addLayout(tiles);

  col->addWidget(historySheetHeading(content_, s[Txt::actions]));
  QList<std::tuple<QString, bool, std::function<void()>>> actions;
  actions.append({s[Txt::pAll], !draft_.action, later([](LogsFilterSheet* w) { w->chooseAction(std::nullopt); })});
  for (const char* a : {"create", "edit", "delete", "restore"}) {
    const QString action = QString::fromLatin1(a);
    actions.append({logsActionLabel(s, action), draft_.action == action,
                    later([action](LogsFilterSheet* w) { w->chooseAction(action); })});
  }
  chips(actions);

  col->addWidget(historySheetHeading(content_, keyedText(s, "logWhatChanged", "What changed")));
  const bool rate = draft_.tables && draft_.tables->contains(QStringLiteral("cost_corrections"));
  // An unset list and an empty one both count as "All". A list with other tables but not this one
  // selects neither chip.
  chips({{s[Txt::pAll], !draft_.tables || draft_.tables->isEmpty(), later([](LogsFilterSheet* w) { w->chooseRateCorrections(false); })},
         {keyedText(s, "logOnlyRateFix", "Rate corrections"), rate, later([](LogsFilterSheet* w) { w->chooseRateCorrections(true); })}});

  col->addWidget(historySheetHeading(content_, s[Txt::employee]));
  QList<std::tuple<QString, bool, std::function<void()>>> people;
  people.append({s[Txt::pAll], !draft_.actorUserId, later([](LogsFilterSheet* w) { w->chooseActor(std::nullopt); })});
  const std::optional<QString> me = currentUserId();
  // The signed-in user gets a chip of their own ahead of the staff and is skipped in the loop, so
  // nobody appears twice. If A is signed in and the members are A and B, the chips are All, Me and
  // B.
  if (me) people.append({s[Txt::me], draft_.actorUserId == me, later([me](LogsFilterSheet* w) { w->chooseActor(me); })});
  for (const auto& m : members_) {
    if (me && m.first == *me) continue;
    const QString id = m.first;
    // A member without a name still gets a chip, marked "—", and filters by id like the others.
    people.append({m.second.isEmpty() ? QStringLiteral("—") : m.second, draft_.actorUserId == id,
                   later([id](LogsFilterSheet* w) { w->chooseActor(id); })});
  }
  chips(people);

  col->addWidget(historySheetHeading(content_, s[Txt::customers]));
  auto* party = new QWidget(content_);
  auto* pl = new QHBoxLayout(party);
  pl->setContentsMargins(0, 0, 0, 0);
  // With a customer chosen the tile shows the name and loses its chevron, and a clear button
  // stands beside it. Clicking the tile still opens the picker, to choose another.
  auto* pick = new CustomerPickTile(draft_.party ? draft_.party->name() : s[Txt::selectCustomer], !draft_.party, party);
  connect(pick, &QAbstractButton::clicked, this, later([](LogsFilterSheet* w) { w->pickParty(); }));
  pl->addWidget(pick, 1);
  if (draft_.party) {
    auto* clear = new QToolButton(party);
    clear->setObjectName(QStringLiteral("logsCustomerClear"));
    clear->setAutoRaise(true);
    clear->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted)));
    connect(clear, &QToolButton::clicked, this, later([](LogsFilterSheet* w) { w->chooseParty(std::nullopt, {}); }));
    pl->addWidget(clear);
  }
  col->addWidget(party);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* clearBtn = new QPushButton(s[Txt::clear], content_);
  clearBtn->setObjectName(QStringLiteral("logsFilterClear"));
  clearBtn->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(clearBtn, &QPushButton::clicked, this, later([](LogsFilterSheet* w) { w->clear(); }));
  auto* done = new QPushButton(s[Txt::done], content_);
  done->setObjectName(QStringLiteral("logsFilterDone"));
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  // Pops at once, as no rebuild follows. The result carries nothing because the opener does not
  // look at it: the draft has been written already.
  connect(done, &QPushButton::clicked, this, [this] {
    if (auto* stack = NavStack::of(this)) stack->pop({});
  });
  buttons->addWidget(clearBtn, 1);
  buttons->addWidget(done, 1);
  col->addSpacing(10);
  col->addLayout(buttons);
}

// businessId, current and apply are taken by value, so they stay in the coroutine's frame while
// the sheet is open. References to them could dangle by then.
QCoro::Task<> showLogsFilterSheet(QWidget* context, ProviderContainer& container, QString businessId,
                                  LogsFilters current, std::function<void(const LogsFilters&)> apply) {
  // Watches the opener during the wait. If it has been destroyed by the time the sheet closes,
  // apply is not called, as it may well refer to that widget.
  QPointer<QWidget> opener(context);
  QList<std::pair<QString, QString>> members;
  const auto staff = Phase4Queries(container.read(dbProvider)).watchEmployees(businessId)->value();  // a copy: the watch is a temporary
  for (const auto& m : staff)
    members.append({m.userId(), logsMemberName(m)});
  // Used in two ways below: its value is copied as the sheet's starting draft, and the pointer
  // itself is the object the sheet writes each change to.
  auto draft = std::make_shared<LogsFilters>(current);
  ProviderContainer* c = &container;
  SheetOptions options;
  options.showDragHandle = true;
  auto showing = showAppSheet(
      context,
      [c, businessId, draft, members]() -> QWidget* { return new LogsFilterSheet(*c, businessId, *draft, members, draft); },
      options);
  // The result is ignored, so Done and any other way of closing the sheet both apply the last
  // draft.
  co_await showing;
  if (!opener) co_return;
  apply(*draft);
}

}  // namespace qirvane
