/*
 * Shows a party's call history, and records when a khata or several khatas should be called next.
 * A party entry filters its khatas to those with money left, lets the user tick some when there
 * are several, and hands the ids to the next-call sheet. That sheet writes its picks into a
 * choices object shared with the coroutine that opened it, so they outlive the widget and can
 * refill a reopened sheet. The coroutine turns the chosen rule into a time, stores the call
 * through the repository, requests a sync and offers an undo. The context and container are held
 * weakly across waits and checked again afterwards.
 */
#include "features/common/kit/fit_text.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/khata/khata_calls.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/util/log.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/call_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/member_rights.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/form_aids.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/documents/ledger_docs.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {

// Groups the calls that carry no khata under one key, so that among them too only the first row
// can hold the current next call.
const QString kCallsNoKhata = QStringLiteral("__party__");
// Stands in timeLabel when a calendar day was picked. It matches no time chip's label, so only the
// date chip lights up.
const QString kCallsCustom = QStringLiteral("__custom__");

// Replaces each "{n}" in the text; a text without the mark comes back unchanged.
QString callsFill(QString text, int n) { return text.replace(QStringLiteral("{n}"), QString::number(n)); }

// Sets both text roles, since labels and plain frame lines paint with WindowText while other
// widgets read Text.
void callsInk(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

// An invalid ink, the default, leaves the label on its inherited palette, so it keeps following
// theme changes; a given ink is fixed until it is set again.
QLabel* callsLabel(const QString& text, qreal px, int weight, QWidget* parent, const QColor& ink = {}) {
  auto* l = new QLabel(text, parent);
  l->setFont(fontPx(px, weight));
  l->setWordWrap(true);
  if (ink.isValid()) callsInk(l, ink);
  return l;
}

QLabel* callsIcon(const QString& icon, int size, const QColor& ink, QWidget* parent) {
  auto* l = new QLabel(parent);
  // The parent's pixel ratio is used because the new label may not be on a screen yet.
  l->setPixmap(IconRegistry::pixmap(icon, size, ink, parent->devicePixelRatioF()));
  l->setFixedSize(size, size);
  return l;
}

// A rounded card (a border, optionally a tint) behind its children.
class CallsCard : public QWidget {
 public:
  CallsCard(QColor fill, QColor border, QWidget* parent) : QWidget(parent), fill_(fill), border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1 px border on whole pixels. Without it the stroke would
    // straddle the widget's edge and lose its outer half.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // An invalid fill draws the border alone.
    if (fill_.isValid()) p.fillPath(path, fill_);
    p.setPen(QPen(border_, 1));
    p.drawPath(path);
  }

 private:
  QColor fill_, border_;
};

// Wraps the body in a frameless scroll area that scrolls only vertically. The area takes ownership
// of the body.
QWidget* callsScroll(QWidget* body, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(body);
  area->viewport()->setAutoFillBackground(false);
  // Has to come after setWidget, which turns the body's background filling on; in the other order
  // the body would cover the sheet's own colour.
  body->setAutoFillBackground(false);
  return area;
}

// A channel other than these two, including an unknown one, gets the phone icon.
QString callsChannelIcon(const QString& channel) {
  if (channel == QLatin1String("whatsapp")) return QStringLiteral("outlined/chat_bubble");
  if (channel == QLatin1String("manual")) return QStringLiteral("outlined/sticky_note_2");
  return QStringLiteral("round/phone");
}

// One call of the history.
QWidget* callsRow(const db::CallLog& row, const Strings& s, bool current, QWidget* parent) {
  // `current` tells whether this row holds its khata's valid next call, as worked out by
  // currentNextCalls; it alone decides between the highlighted line and the struck-out one.
  const SkyTokens& t = sky();
  auto* card = new CallsCard(t.card, t.line, parent);
  card->setObjectName(QStringLiteral("callRow:") + row.id());
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(12, 10, 12, 10);
  col->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  first->addWidget(callsIcon(callsChannelIcon(row.channel()), 18, t.muted, card));
  first->addWidget(callsLabel(formatDateShort(row.calledAt()), 14, 800, card));
  auto* outcome = callsLabel(callOutcomeLabel(s, row.outcome()), 13.5, 500, card, t.muted);
  outcome->setWordWrap(false);
  outcome->setObjectName(QStringLiteral("callOutcome"));
  // An ignored width hint together with the stretch lets the outcome take whatever room is left,
  // so a long translation cannot widen the card.
  outcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  first->addWidget(outcome, 1);
  col->addLayout(first);
  // A missing note and one of blanks only are treated alike: no line is added.
  const QString note = row.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) col->addWidget(callsLabel(note, 13.5, 400, card));
  if (row.nextCallAt()) {
    const bool promised = row.outcome() == QLatin1String("promised");
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    const QColor ink = current ? t.primary : t.muted;
    // A replaced next call shows the history icon whatever its outcome; only a current one tells a
    // promise from a plain repeat call.
    const QString icon = !current ? QStringLiteral("outlined/history")
                         : promised ? QStringLiteral("outlined/handshake")
                                    : QStringLiteral("outlined/event_repeat");
    line->addWidget(callsIcon(icon, 16, ink, card));
    auto* when = callsLabel((promised ? s[Txt::promisedFor] : s[Txt::nextCall]) + u' ' + callWhenLabel(*row.nextCallAt()),
                            13, current ? 800 : 400, card, ink);
    when->setObjectName(current ? QStringLiteral("callNextCurrent") : QStringLiteral("callNextChanged"));
    if (!current) {
      QFont f = when->font();
      f.setStrikeOut(true);
      when->setFont(f);
    }
    line->addWidget(when);
    if (!current) line->addWidget(callsLabel(s[Txt::changedLater], 11.5, 800, card, t.muted));
    line->addStretch(1);
    col->addLayout(line);
  }
  return card;
}

// Takes a time out of a sheet's result. A cancelled sheet, a missing value, a value of another
// type and an invalid date all give nullopt, which the caller reads as "no time came back".
std::optional<QDateTime> callsTimeOf(const NavResult& r) {
  if (r.cancelled || !r.value || !r.value->canConvert<QDateTime>()) return std::nullopt;
  const QDateTime at = r.value->toDateTime();
  return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
}

// The business of the call: the first khata's, else the active one.
std::optional<QString> callsBusinessOf(ProviderContainer& c, const QStringList& khataIds) {
  // Needs a non-empty list, which showNextCallSheet checks before it gets here. The first id alone
  // decides the business for the whole batch.
  if (const auto k = Phase1Queries(c.read(dbProvider)).getKhata(khataIds.first())) return k->businessId();
  return c.read(activeBusinessIdProvider).value();
}

QString callsCurrencyOf(ProviderContainer& c, const QString& partyId) {
  // Reads the currency through the party's business and falls back to PKR when the query yields
  // nothing.
  return query::scalarOpt<QString>(c.read(dbProvider).connection(),
                                   QStringLiteral("SELECT b.currency FROM businesses b JOIN parties p ON p.business_id = b.id "
                                                  "WHERE p.id = ?"),
                                   partyId)
      .value_or(QStringLiteral("PKR"));
}

}  // namespace

// ---- words ----

QString callOutcomeLabel(const Strings& s, const QString& outcome) {
  // Maps the stored outcome codes to words. "no_answer" has no branch of its own: it and any
  // unknown code end in the last line.
  if (outcome == QLatin1String("promised")) return s[Txt::promisedToPay];
  if (outcome == QLatin1String("paying_now")) return s[Txt::payingNow];
  if (outcome == QLatin1String("due_date_changed")) return s[Txt::dueDateChanged];
  if (outcome == QLatin1String("other_person")) return s[Txt::someoneElsePickedUp];
  return s[Txt::noAnswer];
}

// Midnight stands for "a day without a time", which is how the day choices are stored, so 00:00
// prints the date alone. Otherwise the clock has twelve hours: 13:05 gives 13 % 12 = 1, so "1:05
// PM", and 00:30 gives 0, shown as "12:30 AM".
QString callWhenLabel(const QDateTime& at) {
  const QDateTime local = at.toLocalTime();
  const QTime time = local.time();
  const QString day = formatDateShort(local);
  if (time.hour() == 0 && time.minute() == 0) return day;
  const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return day + u' ' + QString::number(h12) + u':' + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')) +
         (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

// Returns the ids of the calls whose next-call time still counts. The first row met for a khata
// decides, so the result depends on the rows' order, and the rows must arrive newest first for the
// latest call to win.
QSet<QString> currentNextCalls(const QList<db::CallLog>& rows) {
  QSet<QString> seen;
  QSet<QString> current;
  for (const auto& row : rows) {
    const QString key = row.khataId().value_or(kCallsNoKhata);
    if (seen.contains(key)) continue;
    // Marked before the time is looked at: if a khata's first row has no next call, an older row
    // that has one must not become current again. With rows A1 (no time), A2 (Friday) and B1
    // (Monday), only B1 is current.
    seen.insert(key);
    if (row.nextCallAt()) current.insert(row.id());
  }
  return current;
}

// ---- call history ----

CallHistorySheet::CallHistorySheet(ProviderContainer& container, QString partyId, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("callHistorySheet"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(10);
  // The labels start empty; render() fills in their words, so that a change of language goes
  // through the same path.
  title_ = callsLabel(QString(), 18, 800, this);
  col->addWidget(title_);
  empty_ = callsLabel(QString(), 14, 500, this);
  empty_->setObjectName(QStringLiteral("callHistoryEmpty"));
  col->addWidget(empty_);
  list_ = new QWidget(this);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(8);
  col->addWidget(callsScroll(list_, this), 1);
  setMinimumHeight(320);
  // The watch is kept in a member so that the sheet goes on receiving changes while it is open.
  watch_ = CustomerHomeQueries(container.read(dbProvider)).watchCallsOfParty(partyId);
  watch_->listen(this, [this](const QList<db::CallLog>& rows) {
    rows_ = rows;
    // Worked out before render(), which looks up each row's id in this set.
    current_ = currentNextCalls(rows_);
    render();
  });
  // Draws the sheet from the rows held so far, so that title and layout stand even before a list
  // has been delivered.
  render();
}

// Asks for 60 % of the window but at least 320: a window 1000 high gives 600, one 500 high would
// give 300 and so gets 320.
QSize CallHistorySheet::sizeHint() const { return {360, std::max(320, int(window()->height() * 0.6))}; }

void CallHistorySheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The rows hold finished texts and colours taken when they were built, so they are built anew
  // instead of restyled.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) render();
}

// Rebuilds the whole list from rows_ and current_, and can be called at any time after
// construction.
void CallHistorySheet::render() {
  const Strings& s = currentStrings();
  title_->setText(s[Txt::callHistory]);
  empty_->setText(s[Txt::noCallsYet]);
  callsInk(empty_, sky().muted);
  empty_->setVisible(rows_.isEmpty());
  // takeAt hands over the layout item, so it is deleted here. The trailing stretch is an item
  // without a widget, hence the check. The widgets go by deleteLater, which lets events still
  // under way for them finish.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const auto& row : rows_) listLayout_->addWidget(callsRow(row, s, current_.contains(row.id()), list_));
  listLayout_->addStretch(1);
}

QCoro::Task<> showCallHistory(QWidget* context, ProviderContainer& container, QString partyId) {
  if (!context) co_return;
  QPointer<ProviderContainer> c(&container);
  SheetOptions options;
  options.showDragHandle = true;
  // It opens at 60 % of the window (its size hint) and grows with its calls up to 94 %.
  options.maxHeight = 0.94;
  auto sheet = showAppSheet(
      context,
      [c, partyId]() -> QWidget* {
        // The container may have gone before the sheet is built; an empty widget then stands in,
        // since the builder must return one.
        if (!c) return new QWidget;
        return new CallHistorySheet(*c, partyId);
      },
      options);
  co_await sheet;
}

// ---- next-call sheet ----

QList<CallReason> callReasons(const Strings& s) {
  // Each reason pairs a label with the outcome code to store. The label also becomes the note and
  // identifies the selected chip, so two reasons with the same wording would light up together.
  const QString promised = QStringLiteral("promised"), none = QStringLiteral("no_answer");
  return {{s[Txt::willPayToday], promised},         {s[Txt::willPayFewDays], promised},
          {s[Txt::willComeToShop], promised},       {s[Txt::willSendOnline], promised},
          {s[Txt::askedCallLater], none},           {s[Txt::didNotPickUp], none},
          {s[Txt::numberTurnedOff], none},          {s[Txt::numberBusy], none},
          {s[Txt::someoneElsePickedUp], QStringLiteral("other_person")}, {s[Txt::saysAlreadyPaid], none}};
}

// Decides what closing the sheet without Done means: a time and a real note together are saved,
// either one alone is dropped. A note of blanks counts as none.
bool saveOnSheetDismiss(bool timeChosen, const QString& note) { return timeChosen && !note.trimmed().isEmpty(); }

// Hours count from `at`, the moment of choosing, and days from the local day the sheet was opened.
// Opened at 23:50 on the 5th and confirmed at 00:05 on the 6th, "2 hours" gives 02:05 on the 6th,
// while "tomorrow" stays midnight at the start of the 6th.
std::optional<QDateTime> nextCallTime(const NextCallRule& rule, const QDateTime& opened, const QDateTime& at) {
  switch (rule.kind) {
    case NextCallRule::Kind::hours:
      return at.addSecs(qint64(rule.n) * 3600);
    case NextCallRule::Kind::days:
      return localMidnight(opened.toLocalTime().date().addDays(rule.n));
    case NextCallRule::Kind::day:
      return localMidnight(rule.day);
    case NextCallRule::Kind::none:
      // No rule means no time; callers must handle the nullopt.
      break;
  }
  return std::nullopt;
}

NextCallSheet::NextCallSheet(std::shared_ptr<NextCallChoices> choices, QDateTime opened, std::optional<QString> scopeLine,
                             QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), opened_(std::move(opened)) {
  setObjectName(QStringLiteral("nextCallSheet"));
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  reasons_ = callReasons(s);
  // Each entry is a label and a rule of kind, count and day; the day is used only by the calendar
  // choice. Tomorrow is simply one day and a week seven, so they share the midnight arithmetic.
  times_ = {{callsFill(s[Txt::nHours], 2), {NextCallRule::Kind::hours, 2, {}}},
            {callsFill(s[Txt::nHours], 4), {NextCallRule::Kind::hours, 4, {}}},
            {s[Txt::tomorrow], {NextCallRule::Kind::days, 1, {}}},
            {callsFill(s[Txt::callNDays], 2), {NextCallRule::Kind::days, 2, {}}},
            {callsFill(s[Txt::callNDays], 3), {NextCallRule::Kind::days, 3, {}}},
            {s[Txt::oneWeek], {NextCallRule::Kind::days, 7, {}}}};

  // The sheet's own words follow a change of language while it is open.
  const auto followed = [](auto* w, Txt text) {
    kit::setTextFollowing(w, text);
    return w;
  };
  auto* body = new QWidget(this);
  body_ = body;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 16, 16, 12);
  col->setSpacing(10);
  col->addWidget(followed(callsLabel(s[Txt::whenToCallAgain], 18, 800, body), Txt::whenToCallAgain));
  col->addWidget(followed(callsLabel(s[Txt::nextCallHelp], 13, 400, body, t.muted), Txt::nextCallHelp));
  // Shown only when the caller passes a line, as openNextCallForParty does for two or more khatas.
  if (scopeLine) {
    auto* tag = new CallsCard(withAlpha(t.primary, 0.10), withAlpha(t.primary, 0.25), body);
    tag->setObjectName(QStringLiteral("nextCallScope"));
    auto* tl = new QHBoxLayout(tag);
    tl->setContentsMargins(10, 6, 10, 6);
    tl->setSpacing(6);
    tl->addWidget(callsIcon(QStringLiteral("outlined/layers"), 16, t.primary, tag));
    auto* text = callsLabel(*scopeLine, 12.5, 700, tag, t.primary);
    text->setObjectName(QStringLiteral("nextCallScopeText"));
    tl->addWidget(text, 1);
    col->addWidget(tag);
  }
  col->addWidget(followed(callsLabel(s[Txt::commonReasons], 14.5, 800, body), Txt::commonReasons));
  auto* reasonFlow = new ChipFlow(body);
  for (int i = 0; i < reasons_.size(); ++i) {
    // Chips start unselected; the sync() at the end of the constructor lights those that match the
    // kept choices. The index is captured because it addresses reasons_ and reasonChips_ alike.
    auto* chip = new FilterChip(reasons_[i].label, false, [this, i] { tapReason(i); }, {},
                                QStringLiteral("callReason:%1").arg(i));
    reasonChips_ << chip;
    reasonFlow->add(chip);
  }
  col->addWidget(reasonFlow);
  // The note: an outlined field labelled with its question, two lines high.
  auto* noteBox = new OutlinedNoteField(s[Txt::whatIsThisAbout], 2, body);
  noteBox->setObjectName(QStringLiteral("nextCallNoteBox"));
  note_ = noteBox->edit();
  note_->setObjectName(QStringLiteral("nextCallNote"));
  // Choices kept from an earlier opening (a write that failed) come back as they were.
  if (!choices_->note.isEmpty()) note_->setPlainText(choices_->note);
  // Connected only after the kept note has been put back. Connected earlier, the restoring would
  // run noteChanged and through it sync(), which needs the date chip and the Done button that do
  // not exist yet.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] { noteChanged(); });
  col->addWidget(noteBox);
  col->addWidget(followed(callsLabel(s[Txt::coNextCall], 14.5, 800, body), Txt::coNextCall));
  auto* timeFlow = new ChipFlow(body);
  for (int i = 0; i < times_.size(); ++i) {
    auto* chip = new FilterChip(times_[i].label, false, [this, i] { tapTime(i); }, {}, QStringLiteral("callTime:%1").arg(i));
    timeChips_ << chip;
    timeFlow->add(chip);
  }
  dateChip_ = new FilterChip(s[Txt::anyDate], false, [this] { tapDate(); }, QStringLiteral("outlined/calendar_month"), QStringLiteral("callTimeDate"));
  timeFlow->add(dateChip_);
  col->addWidget(timeFlow);
  col->addStretch(1);

  done_ = followed(new QPushButton(s[Txt::done], this), Txt::done);
  done_->setObjectName(QStringLiteral("nextCallDone"));
  done_->setProperty("qirvaneButton", QStringLiteral("filled"));
  done_->setMinimumHeight(46);
  connect(done_, &QPushButton::clicked, this, [this] { pressDone(); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(callsScroll(body, this), 1);
  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(16, 6, 16, 14);
  bottom->addWidget(done_);
  outer->addLayout(bottom);
  setMinimumHeight(420);
  // Must stay last, as it touches every chip and the Done button.
  sync();
}

// The body sits in a scroll area, so its wanted height is asked from its own layout. Wrapped
// labels and chips take more lines on a narrow sheet, hence the height for this width where the
// layout can give one. The button and a fixed allowance are added.
int NextCallSheet::heightForWidth(int w) const {
  QLayout* l = body_->layout();
  const int content = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->sizeHint().height();
  return content + done_->sizeHint().height() + 24;
}

// Tapping a reason fills in the note and the outcome; tapping the same one again empties reason,
// outcome and note. A note typed by hand is replaced in either case.
void NextCallSheet::tapReason(int index) {
  if (index < 0 || index >= reasons_.size()) return;
  NextCallChoices& c = *choices_;
  // setPlainText fires textChanged at once. While the flag is set, noteChanged only copies the
  // text and leaves reason and outcome to this method, which then syncs once at the end.
  syncing_ = true;
  if (c.reason == reasons_[index].label) {
    c.reason.clear();
    c.outcome.clear();
    note_->setPlainText(QString());
  } else {
    c.reason = reasons_[index].label;
    c.outcome = reasons_[index].outcome;
    note_->setPlainText(c.reason);
  }
  c.note = note_->toPlainText();
  syncing_ = false;
  sync();
}

void NextCallSheet::noteChanged() {
  NextCallChoices& c = *choices_;
  c.note = note_->toPlainText();
  if (syncing_) return;
  const QString trimmed = c.note.trimmed();
  // Editing the text unlights the reason chip but keeps its outcome: after "did not pick up",
  // adding a few words still stores "no_answer". Blanks around the text do not count as an edit.
  if (!c.reason.isEmpty() && trimmed != c.reason) c.reason.clear();  // the outcome stays
  // An emptied note drops the outcome as well, so that the save falls back to its default for an
  // empty note.
  if (trimmed.isEmpty() && !c.outcome.isEmpty()) c.outcome.clear();
  sync();
}

// Works as a toggle: a second tap on the same time takes it back, which disables Done again. A day
// picked earlier keeps its label on the date chip, though the chip is no longer selected.
void NextCallSheet::tapTime(int index) {
  if (index < 0 || index >= times_.size()) return;
  NextCallChoices& c = *choices_;
  if (c.timeLabel == times_[index].label) {
    c.timeLabel.clear();
    c.rule = {};
  } else {
    c.timeLabel = times_[index].label;
    c.rule = times_[index].rule;
  }
  sync();
}

void NextCallSheet::tapDate() {
  spawn(pickDay(QPointer<NextCallSheet>(this), opened_.toLocalTime().date()), this, QStringLiteral("next call date"));
}

// Works through the weak `sheet` pointer and not through `this`, because the sheet may be closed
// while the date picker is open. Cancelling the picker leaves the earlier choice as it was.
QCoro::Task<> NextCallSheet::pickDay(QPointer<NextCallSheet> sheet, QDate from) {
  auto picking = pickDate(sheet, from.addDays(1), from, QDate(2100, 1, 1));
  const std::optional<QDate> day = co_await picking;
  if (!sheet || !day) co_return;
  NextCallChoices& c = *sheet->choices_;
  // Label and rule are set together: the marker selects the date chip, customLabel gives its
  // wording, and the rule carries the day that nextCallTime turns into local midnight.
  c.timeLabel = kCallsCustom;
  c.customLabel = formatDateShort(localMidnight(*day));
  c.rule = {NextCallRule::Kind::day, 0, *day};
  sheet->sync();
}

void NextCallSheet::pressDone() {
  NextCallChoices& c = *choices_;
  // A second click before the sheet has closed finds `done` set and does nothing, so the sheet is
  // popped once.
  if (!c.timeChosen() || c.done) return;
  c.done = true;
  // The present time is read at the press, so "2 hours" runs from here and not from when the sheet
  // was opened.
  const auto at = nextCallTime(c.rule, opened_, now());
  if (NavStack* stack = NavStack::of(this)) stack->pop(at ? std::optional<QVariant>(QVariant(*at)) : std::nullopt);
}

// Brings the chips and the button in line with the choices. Every handler changes the choices
// first and then calls this, so the choices stay the single source of what is selected.
void NextCallSheet::sync() {
  const NextCallChoices& c = *choices_;
  for (int i = 0; i < reasonChips_.size(); ++i) reasonChips_[i]->setSelected(c.reason == reasons_[i].label);
  for (int i = 0; i < timeChips_.size(); ++i) timeChips_[i]->setSelected(c.timeLabel == times_[i].label);
  const QString dateText = c.customLabel.isEmpty() ? currentStrings()[Txt::anyDate] : c.customLabel;
  // A new wording means a new chip put in the old one's place. The cast relies on the chip's
  // parent being the flow it was added to, and dateChip_ must point to the new chip before its
  // selection is set below.
  if (dateChip_->label() != dateText) {
    auto* next = new FilterChip(dateText, false, [this] { tapDate(); }, QStringLiteral("outlined/calendar_month"), QStringLiteral("callTimeDate"));
    static_cast<ChipFlow*>(dateChip_->parentWidget())->replace(dateChip_, next);
    dateChip_ = next;
  }
  dateChip_->setSelected(c.timeLabel == kCallsCustom);
  done_->setEnabled(c.timeChosen() && !c.done);
}

QCoro::Task<bool> showNextCallSheet(QWidget* context, ProviderContainer& container, QStringList khataIds,
                                    QString partyId, std::optional<QString> scopeLine) {
  // Returns true only once the call has been stored. No khata, no context or no right to log calls
  // ends it before a sheet appears.
  if (khataIds.isEmpty() || !context) co_return false;
  if (!container.read(hasPermProvider(QStringLiteral("log_calls")))) co_return false;
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  // Taken once, outside the loop: a sheet reopened after midnight still counts "tomorrow" from the
  // first opening.
  const QDateTime opened = now();
  // Shared between this coroutine and each sheet it opens, so the picks can still be read after a
  // sheet is gone.
  auto choices = std::make_shared<NextCallChoices>();
  SheetOptions options;
  options.showDragHandle = true;
  QStringList ids;
  std::optional<QDateTime> at;
  // A write that fails shows the error and opens the sheet again with what was chosen and
  // typed; a dismissed sheet whose save fails only shows the error.
  for (;;) {
    auto sheet = showAppSheet(
        ctx.data(), [choices, opened, scopeLine]() -> QWidget* { return new NextCallSheet(choices, opened, scopeLine); },
        options);
    const NavResult result = co_await sheet;
    // Without the container there is no repository to write to, so the choices are dropped.
    if (!c) co_return false;
    const QString note = choices->note.trimmed();
    at = callsTimeOf(result);
    // Noted before `at` may be filled in below, since a failed write reopens the sheet only after
    // a press of Done.
    const bool pressed = at.has_value();
    if (!at) {
      // No time came back. If Done had been pressed, this was no dismissal and nothing is saved;
      // otherwise the dismiss rule decides.
      if (choices->done || !saveOnSheetDismiss(choices->timeChosen(), note)) co_return false;
      at = nextCallTime(choices->rule, opened, now());
      if (!at) co_return false;
    }
    const auto business = callsBusinessOf(*c, khataIds);
    if (!business) co_return false;
    // A tapped reason's outcome wins. Without one, an empty note counts as "no_answer" and a note
    // in the user's own words as "promised": typing "comes Friday" with no chip stores a promise.
    const QString outcome = !choices->outcome.isEmpty() ? choices->outcome
                            : note.isEmpty()            ? QStringLiteral("no_answer")
                                                        : QStringLiteral("promised");
    try {
      // One write covers all khatas, with the same note, outcome and time. The returned ids serve
      // the count in the message and the undo.
      ids = c->read(callRepoProvider)
                .showLater(currentActorId(), *business, khataIds,
                           note.isEmpty() ? std::nullopt : std::optional<QString>(note), outcome, partyId, *at);
      break;
    } catch (const std::exception& e) {
      // A khata gone while the sheet stood (trashed here or by a pull) or the right to
      // log calls taken away meanwhile: nothing was written, said in the refusal's words,
      // and the sheet does not come back for a write that cannot be made.
      const auto* refusal = dynamic_cast<const AppError*>(&e);
      if (refusal && (refusal->code() == QLatin1String(kRowGoneCode) || refusal->code() == QLatin1String(kNoAccessCode))) {
        showFailure(ctx, e, QStringLiteral("next call"));
        co_return false;
      }
      logLine("khatas", QString::fromUtf8(e.what()));
      // With the context gone there is nowhere to show the error or reopen the sheet.
      if (!ctx) co_return false;
      SnackOptions o;
      o.error = true;
      showSnack(ctx, currentStrings()[Txt::somethingWentWrong], o);
      if (!pressed) co_return false;
      // The flag survives in the shared choices; left set, it would keep Done disabled in the
      // reopened sheet.
      choices->done = false;
    }
  }
  requestSync(*c);
  // The call is already stored, so a vanished context only skips the message and the result stays
  // true.
  if (ctx) {
    const Strings& s = currentStrings();
    QString text = s[Txt::nextCall] + QStringLiteral(": ") + callWhenLabel(*at);
    // A count is added from two calls on. Three khatas asked for and two stored give the time,
    // then "2", then the words for the missing one.
    if (ids.size() >= 2) text += QStringLiteral(" \u00B7 ") + QString::number(ids.size());
    // Khatas that went while the sheet stood took no call: said in the row-gone words.
    if (ids.size() < khataIds.size()) text += QStringLiteral(" \u00B7 ") + s[Txt::deletedFindInTrash];
    // The message can outlive this coroutine, so the undo owns a copy of the ids and checks the
    // container when it is pressed. It requests another sync so that the reversal goes out too.
    showSnack(ctx, text, SnackOptions{s[Txt::undo], false, [c, ids] {
                                        if (!c) return;
                                        c->read(callRepoProvider).undo(ids);
                                        requestSync(*c);
                                      }});
  }
  co_return true;
}

QCoro::Task<> showCallHistoryFor(QWidget* context, QString partyId) {
  // Finds the container from the widget, for callers that have none at hand; a null context or no
  // container ends it without a sheet.
  ProviderContainer* c = context ? providerContainerOf(context) : nullptr;
  if (!c) co_return;
  auto sheet = showCallHistory(context, *c, partyId);
  co_await sheet;
}

QCoro::Task<bool> showNextCallSheetFor(QWidget* context, QStringList khataIds, QString partyId) {
  ProviderContainer* c = context ? providerContainerOf(context) : nullptr;
  if (!c) co_return false;
  auto sheet = showNextCallSheet(context, *c, khataIds, partyId);
  const bool saved = co_await sheet;
  co_return saved;
}

// ---- ways in ----

QList<db::Khata> owedOnly(const QList<db::Khata>& khatas) {
  // Keeps the given order. A balance of zero or below is left out, so settled and overpaid khatas
  // are not offered for a call.
  QList<db::Khata> owed;
  for (const auto& k : khatas)
    if (k.balancePaisa() > 0) owed << k;
  return owed;
}

KhataScopeSheet::KhataScopeSheet(QList<db::Khata> khatas, QString currency, bool balances, QWidget* parent)
    : QWidget(parent), khatas_(std::move(khatas)), currency_(std::move(currency)), balances_(balances) {
  setObjectName(QStringLiteral("khataScopeSheet"));
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  // All khatas start ticked, so pressing the button straight away applies the call to every one.
  for (const auto& k : khatas_) picked_ << k.id();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 12);
  col->setSpacing(10);
  col->addWidget(callsLabel(s[Txt::whichKhatas], 18, 800, this));
  auto* info = new CallsCard(withAlpha(t.primary, 0.08), withAlpha(t.primary, 0.22), this);
  auto* il = new QHBoxLayout(info);
  il->setContentsMargins(10, 8, 10, 8);
  il->setSpacing(8);
  il->addWidget(callsIcon(QStringLiteral("outlined/info"), 18, t.primary, info), 0, Qt::AlignTop);
  il->addWidget(callsLabel(s[Txt::nextCallAllKhatasHelp], 12.5, 500, info), 1);
  col->addWidget(info);
  // The search field exists from nine khatas on; with eight or fewer, search_ is not created here
  // and must be checked before use.
  if (khatas_.size() > 8) {
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("khataScopeSearch"));
    search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(38);
    search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, t.muted, devicePixelRatioF())),
                       QLineEdit::LeadingPosition)
        ->setObjectName(QStringLiteral("khataScopeSearchIcon"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
    col->addWidget(search_);
  }
  all_ = new QCheckBox(callsFill(s[Txt::allKhatasWithMoney], int(khatas_.size())), this);
  all_->setObjectName(QStringLiteral("khataScopeAll"));
  all_->setFont(fontPx(14, 700));
  // `clicked` fires only for the user's own clicks. With `toggled`, the setChecked in sync() would
  // run setAllTicked and wipe the picks each time a single row was unticked.
  connect(all_, &QCheckBox::clicked, this, [this](bool on) { setAllTicked(on); });
  col->addWidget(all_);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Plain);
  rule->setFixedHeight(1);
  // A plain frame line is drawn in the WindowText colour, so inking it colours the line.
  callsInk(rule, t.line);
  col->addWidget(rule);
  rows_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(4);
  col->addWidget(callsScroll(rows_, this), 1);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("khataScopeNext"));
  button_->setProperty("qirvaneButton", QStringLiteral("filled"));
  button_->setMinimumHeight(46);
  connect(button_, &QPushButton::clicked, this, [this] {
    if (picked_.isEmpty()) return;
    // The picked ids travel as a QStringList in the result, which pickKhatas reads back.
    if (NavStack* stack = NavStack::of(this)) stack->pop(QVariant(picked_));
  });
  col->addWidget(button_);
  setMinimumHeight(400);
  rebuildRows();
  sync();
}

QSize KhataScopeSheet::sizeHint() const { return {360, std::max(400, int(window()->height() * 0.7))}; }

// Looks for the trimmed search text, ignoring case, inside the number label or the name. A blank
// search gives the full list.
QList<db::Khata> KhataScopeSheet::shown() const {
  const QString q = searchText_.trimmed().toLower();
  if (q.isEmpty()) return khatas_;
  QList<db::Khata> out;
  for (const auto& k : khatas_)
    if (noLabel(k).toLower().contains(q) || k.name().toLower().contains(q)) out << k;
  return out;
}

void KhataScopeSheet::setTicked(const QString& khataId, bool on) {
  // Ids stay unique because sync() compares the number of picks with the number of khatas. A khata
  // unticked and ticked again moves to the end: A, B, C becomes B, C, A.
  if (on && !picked_.contains(khataId)) picked_ << khataId;
  if (!on) picked_.removeAll(khataId);
  sync();
}

void KhataScopeSheet::setAllTicked(bool on) {
  picked_.clear();
  // Picks from the full list and not from the rows on show, so "all" also reaches khatas that the
  // search hides.
  if (on)
    for (const auto& k : khatas_) picked_ << k.id();
  // Only the ticks are updated here; the picks are already right, and setChecked does not emit
  // `clicked`, so setTicked is not run.
  for (auto* box : rows_->findChildren<QCheckBox*>()) box->setChecked(on);
  sync();
}

void KhataScopeSheet::setSearch(const QString& text) {
  // Searching changes which rows are seen, not what is picked. The count on the button therefore
  // stays the same and includes hidden picks.
  searchText_ = text;
  rebuildRows();
}

void KhataScopeSheet::rebuildRows() {
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const Strings& s = currentStrings();
  const QList<db::Khata> list = shown();
  if (list.isEmpty()) {
    auto* none = callsLabel(s[Txt::noResults], 13.5, 500, rows_, sky().muted);
    none->setObjectName(QStringLiteral("khataScopeNoResults"));
    none->setAlignment(Qt::AlignCenter);
    rowsLayout_->addWidget(none);
  }
  for (const auto& k : list) {
    auto* row = new QWidget(rows_);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 4, 0, 4);
    auto* box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("khataScope:") + k.id());
    // The tick is read from picked_, so a khata that was filtered out and comes back shows its
    // earlier state.
    box->setChecked(picked_.contains(k.id()));
    // Copied for the handler, since `k` refers to a list that ends with this method.
    const QString id = k.id();
    connect(box, &QCheckBox::clicked, this, [this, id](bool on) { setTicked(id, on); });
    rl->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = callsLabel(QStringLiteral("#") + noLabel(k) + QStringLiteral(" \u00B7 ") + k.name(), 14,
                             600, row);
    title->setObjectName(QStringLiteral("khataScopeTitle"));
    // One line, cut with an ellipsis at the row's width (the whole title as tooltip).
    new ElideLabelText(title, title->text());
    texts->addWidget(title);
    // The amount line is left out altogether when balances may not be shown.
    if (balances_) texts->addWidget(callsLabel(formatPaisa(k.balancePaisa(), currency_), 12.5, 800, row, money().positive));
    rl->addLayout(texts, 1);
    rowsLayout_->addWidget(row);
  }
  rowsLayout_->addStretch(1);
}

void KhataScopeSheet::sync() {
  // Ticked only when every khata is picked: four of five leaves it clear, and ticking the fifth
  // sets it.
  all_->setChecked(!khatas_.isEmpty() && picked_.size() == khatas_.size());
  button_->setText(currentStrings()[Txt::nextCall] + QStringLiteral("  \u00B7  ") + QString::number(picked_.size()));
  button_->setEnabled(!picked_.isEmpty());
}

QCoro::Task<std::optional<QStringList>> pickKhatas(QWidget* context, QList<db::Khata> khatas, QString currency,
                                                   bool balances) {
  // Gives nullopt when the sheet is dismissed. A returned list holds at least one id, because the
  // sheet does not close through its button with nothing ticked.
  if (!context) co_return std::nullopt;
  SheetOptions options;
  // It opens at 70 % of the window (its size hint) and grows up to 95 %.
  options.maxHeight = 0.95;
  options.showDragHandle = true;
  auto sheet = showAppSheet(
      context, [khatas, currency, balances]() -> QWidget* { return new KhataScopeSheet(khatas, currency, balances); },
      options);
  const NavResult r = co_await sheet;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toStringList();
}

QCoro::Task<bool> openNextCallForKhata(QWidget* context, ProviderContainer& container, QString khataId, QString partyId) {
  auto sheet = showNextCallSheet(context, container, QStringList{khataId}, partyId);
  const bool saved = co_await sheet;
  co_return saved;
}

QCoro::Task<bool> openNextCallForParty(QWidget* context, ProviderContainer& container, QString partyId) {
  // Both are guarded because the picker may stay open for long, and either can be gone when it
  // closes.
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  // Takes the list as it is now; later changes do not alter the choice on offer.
  const QList<db::Khata> owed =
      owedOnly(Phase1Queries(container.read(dbProvider)).watchKhatasOfParty(partyId)->value());
  if (!ctx) co_return false;
  if (owed.isEmpty()) {
    showSnack(ctx, currentStrings()[Txt::noKhataHasMoneyLeft]);
    // True here means the request was answered with a message, not that a call was stored.
    co_return true;
  }
  QStringList chosen;
  // A single owed khata leaves nothing to choose, so the picker is skipped.
  if (owed.size() == 1) {
    chosen << owed.first().id();
  } else {
    auto picking = pickKhatas(ctx, owed, callsCurrencyOf(container, partyId),
                              container.read(hasPermProvider(QStringLiteral("view_balances"))));
    const std::optional<QStringList> picked = co_await picking;
    // Dismissing the picker ends the whole flow before the next-call sheet opens.
    if (!picked) co_return false;
    chosen = *picked;
  }
  if (chosen.isEmpty() || !ctx || !c) co_return false;
  std::optional<QString> scope;
  // The sheet names its reach only when the call goes to several khatas; for one, the line stays
  // unset.
  if (chosen.size() >= 2) scope = callsFill(currentStrings()[Txt::appliesToNKhatas], int(chosen.size()));
  auto sheet = showNextCallSheet(ctx, *c, chosen, partyId, scope);
  const bool saved = co_await sheet;
  co_return saved;
}

}  // namespace qirvane
