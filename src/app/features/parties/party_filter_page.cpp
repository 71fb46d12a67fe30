/*
 * Shows the filter sheet of a party roster, where each choice takes effect at once and there is no
 * separate apply step. A chip calls a setter on the roster's controller, the controller's changed
 * signal runs rebuild(), and rebuild() draws the tiles anew from the controller's state and
 * restarts the live count. A typed number of days goes through daysWait_ instead, and is flushed
 * before leaving, clearing or undoing so that those steps see the latest number. Clearing keeps a
 * snapshot of the old filters for five seconds, and the undo pill puts it back.
 */
#include "features/parties/party_filter_page.h"
#include "core/l10n/count_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/thin_divider.h"
#include "features/parties/party_roster.h"

namespace qirvane {

// No value is not custom: it belongs to the "all" chip. 60 lights its own chip, while 45 opens the
// number field.
bool daysAreCustom(const std::optional<qint64>& days) {
  return days && *days != 30 && *days != 60 && *days != 90;
}

// The keys are those clearAll() collects; an unknown key is shown as it is.
QString partyFilterLabel(const Strings& s, const QString& key) {
  if (key == QLatin1String("hideSettled")) return s[Txt::hideSettledRs0];
  if (key == QLatin1String("notBought")) return textOr(s.extraTexts(), QStringLiteral("notBoughtOn"), QString());
  if (key == QLatin1String("addedBy")) return s[Txt::addedBy];
  return key;
}

// Builds the fixed frame, a header, a scroll area and a footer, once. The tiles inside the scroll
// area are left to rebuild(), which replaces them on each change.
PartyFilterBody::PartyFilterBody(ProviderContainer& container, PartyFilterInputs in, QWidget* parent)
    : QWidget(parent), container_(&container), in_(std::move(in)) {
  setObjectName(QStringLiteral("PartyFilterBody"));
  ctlAlive_ = in_.ctl;
  custom_ = daysAreCustom(in_.ctl->notBoughtDays);
  auto* l = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* back = new QToolButton(this);
  back->setAutoRaise(true);
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  connect(back, &QToolButton::clicked, this, [this] {
    // Puts a number still waiting in force before the sheet goes; the done button does the same.
    daysWait_.flush();
    if (NavStack* nav = NavStack::of(this)) nav->pop();
  });
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setBold(true);
  tf.setPixelSize(18);
  title_->setFont(tf);
  clear_ = new QPushButton(this);
  clear_->setObjectName(QStringLiteral("custFilterClear"));
  clear_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(clear_, &QPushButton::clicked, this, &PartyFilterBody::clearAll);
  head->addWidget(back);
  head->addWidget(title_, 1);
  head->addWidget(clear_);
  l->addLayout(head);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  tilesHost_ = new QWidget;
  tiles_ = new QVBoxLayout(tilesHost_);
  scroll->setWidget(tilesHost_);
  // Pulled down past its top, the sheet closes.
  new SheetPullToClose(scroll);
  l->addWidget(scroll, 1);
  // The footer sits above a thin top border.
  l->addWidget(thinDivider(this, QStringLiteral("custFilterFootBorder")));
  auto* foot = new QHBoxLayout;
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName(QStringLiteral("custFilterCount"));
  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("custFilterDone"));
  done_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(done_, &QPushButton::clicked, this, [this] {
    daysWait_.flush();
    if (NavStack* nav = NavStack::of(this)) nav->pop();
  });
  foot->addWidget(countLabel_, 1);
  foot->addWidget(done_);
  l->addLayout(foot);

  AppDb& db = container.read(dbProvider);
  employeesWatch_ = Phase4Queries(db).watchEmployees(in_.businessId);
  // Subscribed only after the widgets exist, because the callback runs rebuild(), which writes to
  // the title, the tiles and the footer. Until the list arrives the tile offers just "all" and
  // "me".
  employeesWatch_->listen(this, [this](const QList<db::BusinessMember>& rows) {
    employees_ = rows;
    rebuild();
  });
  connect(in_.ctl, &PartyRosterController::changed, this, &PartyFilterBody::rebuild);
  // A count typed just before the sheet closes (pulled down, the dim tapped) still counts.
  daysWait_.commitOnHide(this);
  rebuild();
}

PartyFilterBody::~PartyFilterBody() {
  if (undoTimer_) TimerSource::current().cancel(undoTimer_);
  // A sheet taken away without being hidden first still keeps the count typed; the
  // sheet itself no longer follows the controller.
  if (ctlAlive_) disconnect(ctlAlive_, nullptr, this, nullptr);
  // Must follow the disconnect: applying the number makes the controller announce a change, and
  // that would start rebuild() in a widget that is being torn down.
  daysWait_.flush();
}

PartyFilterSnapshot PartyFilterBody::snap() const {
  return {in_.ctl->createdBy, in_.ctl->hideSettled, in_.ctl->notBoughtDays};
}

// Cancels the waiting number first, otherwise one typed just before the tap would later override
// the chip. The shared text and custom_ are set before the controller, since its signal leads to a
// rebuild that reads both.
void PartyFilterBody::pickDays(std::optional<qint64> days) {
  daysWait_.cancel();
  if (in_.customDays) in_.customDays->setText(days ? QString::number(*days) : QString());
  custom_ = false;
  in_.ctl->setNotBoughtDays(days);
}

// Opens the number field with the count already in force, or 90 if the filter was off. Going from
// the 30 chip to custom thus keeps 30 and the list does not jump.
void PartyFilterBody::pickCustom() {
  const qint64 days = in_.ctl->notBoughtDays.value_or(90);
  if (in_.customDays) in_.customDays->setText(QString::number(days));
  custom_ = true;
  in_.ctl->setNotBoughtDays(days);
  QPointer<PartyFilterBody> self(this);
  // The field is made by rebuild(), so focus waits for the next turn of the event loop and then
  // takes whichever field is current. Selecting the text lets the first key replace the suggested
  // number.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->customField_) return;
    self->customField_->selectAll();
    self->customField_->setFocus();
  });
}

// Each keystroke restarts the wait, so typing 1, 2, 0 without a pause filters by 120 and not by 1
// and 12 on the way.
void PartyFilterBody::typedDays(const QString& text) {
  typedText_ = text;
  daysWait_.restart();
}

// Text that is not a whole number above zero changes nothing: " 45 " sets 45, while an empty
// field, "0" or "abc" leaves the previous filter in force. The controller is tested first because
// the destructor's flush also ends up here, possibly after the controller has gone.
void PartyFilterBody::applyTypedDays() {
  bool ok = false;
  const qint64 n = typedText_.trimmed().toLongLong(&ok);
  if (ctlAlive_ && ok && n > 0) ctlAlive_->setNotBoughtDays(n);
}

// Turns off the three filters and arms the undo. The old values are read before the setters run,
// and with no filter on it returns early, so an undo still on offer is not replaced by an empty
// one.
void PartyFilterBody::clearAll() {
  // A count typed a moment ago is in force before it is turned off, so undo brings it back.
  daysWait_.flush();
  const PartyFilterSnapshot before = snap();
  QStringList keys;
  if (before.hideSettled) keys << QStringLiteral("hideSettled");
  if (before.notBoughtDays) keys << QStringLiteral("notBought");
  if (before.createdBy) keys << QStringLiteral("addedBy");
  if (keys.isEmpty()) return;
  QPointer<PartyFilterBody> self(this);
  in_.ctl->setHideSettled(false);
  in_.ctl->setNotBoughtDays(std::nullopt);
  in_.ctl->setCreatedBy(std::nullopt);
  // Listeners to the setters may have closed the page, so the undo state is written only if it
  // still exists.
  if (!self) return;
  custom_ = false;
  snapshot_ = before;
  changed_ = keys;
  // Gives this clearing its own number; rebuild() compares it with the pill's to tell a new
  // message from the one already shown.
  ++undoCounter_;
  if (undoTimer_) TimerSource::current().cancel(undoTimer_);
  undoTimer_ = TimerSource::current().start(5000, this, [self] {
    if (!self) return;
    // The timer has fired and its id is spent. Setting it to zero keeps hideUndo() from cancelling
    // it.
    self->undoTimer_ = 0;
    self->hideUndo();
  });
  rebuild();
}

// Puts the three filters back through the controller, so the roster follows as it does for a chip.
// The flush comes first, so that a number still waiting cannot land on top of the restored one
// afterwards.
void PartyFilterBody::undo() {
  daysWait_.flush();
  if (!snapshot_) return;
  const PartyFilterSnapshot s = *snapshot_;
  in_.ctl->setHideSettled(s.hideSettled);
  in_.ctl->setNotBoughtDays(s.notBoughtDays);
  in_.ctl->setCreatedBy(s.createdBy);
  if (in_.customDays) in_.customDays->setText(s.notBoughtDays ? QString::number(*s.notBoughtDays) : QString());
  // Set before hideUndo(), whose rebuild then shows the right form: the number field for a
  // restored 45, the lit chip for a restored 60.
  custom_ = daysAreCustom(s.notBoughtDays);
  hideUndo();
  showSnack(this, currentStrings()[Txt::filtersRestored]);
}

// Ends the undo, whether it was used or ran out. Clearing the snapshot is what makes the following
// rebuild fade the pill and drop the extra space under the tiles.
void PartyFilterBody::hideUndo() {
  if (undoTimer_) TimerSource::current().cancel(undoTimer_);
  undoTimer_ = 0;
  snapshot_.reset();
  changed_.clear();
  rebuild();
}

QString PartyFilterBody::undoMessage() const {
  const Strings& s = currentStrings();
  if (changed_.size() == 1) return fill(s[Txt::nameTurnedOff], {{QStringLiteral("{name}"), partyFilterLabel(s, changed_[0])}});
  return fill(s[Txt::nFiltersTurnedOff], {{QStringLiteral("{n}"), QString::number(changed_.size())}});
}

// Needed only when the message gives a number instead of a name: with two filters cleared, the
// message says how many and this line lists both labels with a dot between them.
std::optional<QString> PartyFilterBody::undoDetail() const {
  if (changed_.size() < 2) return std::nullopt;
  QStringList labels;
  for (const QString& k : changed_) labels << partyFilterLabel(currentStrings(), k);
  return labels.join(QStringLiteral(" \u00B7 "));
}

// An id not found among the employees gives a dash, which is also what shows while their list is
// still loading.
QString PartyFilterBody::nameOf(const std::optional<QString>& userId) const {
  const Strings& s = currentStrings();
  if (!userId) return s[Txt::pAll];
  if (*userId == in_.userId) return s[Txt::me];
  for (const db::BusinessMember& m : employees_)
    if (m.userId() == *userId) return employeeName(m).value_or(QStringLiteral("\u2014"));
  return QStringLiteral("\u2014");
}

// Draws the whole sheet from the controller's state instead of patching single chips. rebuilding_
// turns away a nested call, which would otherwise empty the tile layout while it is being filled.
void PartyFilterBody::rebuild() {
  if (rebuilding_ || !container_) return;
  rebuilding_ = true;
  // Has to be read before the old field is let go. A typed number that takes effect leads back
  // here and replaces the very field the user is typing in, so the new one takes over the focus.
  const bool hadFocus = customField_ && customField_->hasFocus();
  customField_ = nullptr;
  const Strings& s = currentStrings();
  const auto& x = s.extraTexts();
  PartyRosterController* ctl = in_.ctl;
  title_->setText(s[Txt::filters]);
  clear_->setText(s[Txt::clear]);
  clear_->setVisible(ctl->anyFilter());
  done_->setText(s[Txt::done]);
  while (QLayoutItem* it = tiles_->takeAt(0)) {
    // Not deleted directly, because a chip's own click handler may be what led here and is still
    // running. The layout item belongs to the caller after takeAt() and can go at once.
    if (QWidget* w = it->widget()) w->deleteLater();
    delete it;
  }
  // Chips wrap onto more lines on a narrow window instead of widening the page.
  auto chipRow = [this](const QList<QWidget*>& chips) {
    auto* w = new ChipFlow(tilesHost_);
    for (QWidget* c : chips) w->add(c);
    return w;
  };
  // Balance.
  {
    QList<QWidget*> chips{
        filterChip(s[Txt::pAll], !ctl->hideSettled, [ctl] { ctl->setHideSettled(false); }, {}, QStringLiteral("custBalAll")),
        filterChip(s[Txt::hideSettledRs0], ctl->hideSettled, [ctl] { ctl->setHideSettled(true); },
                   QStringLiteral("outlined/visibility_off"), QStringLiteral("custBalHideSettled"))};
    tiles_->addWidget(new FilterTile(QStringLiteral("outlined/wallet"), s[Txt::colBalance], QString(), ctl->hideSettled,
                                     ctl->hideSettled ? s[Txt::hideSettledRs0] : QString(), false, false, std::nullopt,
                                     chipRow(chips), tilesHost_));
  }
  // Not bought.
  {
    QList<QWidget*> chips;
    chips << filterChip(s[Txt::pAll], !ctl->notBoughtDays, [this] { pickDays(std::nullopt); }, {},
                        QStringLiteral("custNotBoughtOff"));
    // While the number field is open no preset lights up, even if the typed number is 30; the
    // choice then belongs to the field.
    for (qint64 d : {30, 60, 90})
      chips << filterChip(QString::number(d), !custom_ && ctl->notBoughtDays == d, [this, d] { pickDays(d); }, {},
                          QStringLiteral("custNotBought") + QString::number(d));
    if (!custom_) {
      chips << filterChip(textOr(s.extraTexts(), QStringLiteral("custom"), s[Txt::dueCustom]), false, [this] { pickCustom(); },
                          {}, QStringLiteral("custNotBoughtCustom"));
    } else {
      auto* field = new QLineEdit;
      field->setObjectName(QStringLiteral("custNotBoughtField"));
      if (in_.customDays) field->setText(in_.customDays->text());
      chips << new FilterChipField(
          field,
          [this](const QString& t) {
            // The text is saved at once, ahead of the delayed filter change, so a rebuild in
            // between fills the new field with what was typed.
            if (in_.customDays) in_.customDays->setText(t);
            typedDays(t);
          },
          s[Txt::daysLower]);
      customField_ = field;
      if (hadFocus) {
        QPointer<QLineEdit> keep(field);
        QTimer::singleShot(0, field, [keep] {
          if (!keep) return;
          keep->setFocus();
          // Puts the cursor at the end without selecting, so the next digit is appended and does
          // not replace the number.
          keep->end(false);
        });
      }
    }
    const QString badge =
        ctl->notBoughtDays
            ? countText(*ctl->notBoughtDays, textOr(x, QStringLiteral("notBoughtDaysOne"), QStringLiteral("{n} ") + s[Txt::daysLower]),
                        textOr(x, QStringLiteral("notBoughtDays"), QStringLiteral("{n} ") + s[Txt::daysLower]))
            : QString();
    tiles_->addWidget(new FilterTile(QStringLiteral("outlined/calendar_month"), textOr(x, QStringLiteral("notBoughtOn"), QString()),
                                     textOr(x, QStringLiteral("notBoughtSub"), QString()), ctl->notBoughtDays.has_value(),
                                     badge, false, false, std::nullopt, chipRow(chips), tilesHost_));
  }
  // Added by.
  {
    QList<QWidget*> chips;
    chips << filterChip(s[Txt::pAll], !ctl->createdBy, [ctl] { ctl->setCreatedBy(std::nullopt); }, {},
                        QStringLiteral("custAddedByAll"));
    const QString me = in_.userId;
    chips << filterChip(s[Txt::me], ctl->createdBy == me, [ctl, me] { ctl->setCreatedBy(me); }, {},
                        QStringLiteral("custAddedByMe"));
    for (const db::BusinessMember& m : employees_) {
      const QString uid = m.userId();
      chips << filterChip(employeeName(m).value_or(QStringLiteral("\u2014")), ctl->createdBy == uid,
                          [ctl, uid] { ctl->setCreatedBy(uid); }, {}, QStringLiteral("custAddedBy_") + uid);
    }
    tiles_->addWidget(new FilterTile(QStringLiteral("filled/person"), s[Txt::addedBy], QString(), ctl->createdBy.has_value(),
                                     ctl->createdBy ? nameOf(ctl->createdBy) : QString(), false, false, std::nullopt,
                                     chipRow(chips), tilesHost_));
  }
  tiles_->addStretch(1);
  // Lets the last tile scroll clear of the undo pill, which floats over the sheet.
  if (snapshot_) tiles_->addSpacing(90);
  // The live count with the roster's search text.
  delete countCtx_.data();
  countCtx_ = new QObject(this);
  HomeListOptions o;
  o.assignedToUserId = in_.assignedTo;
  o.createdBy = ctl->createdBy;
  o.hideSettled = ctl->hideSettled;
  o.notBoughtDays = ctl->notBoughtDays;
  countWatch_ = Phase1Queries(container_->read(dbProvider)).watchPartyCount(in_.businessId, in_.kind, in_.search, o);
  countWatch_->listen(countCtx_, [this](const qint64& n) {
    count_ = n;
    countArrived_ = true;
    countLabel_->setText(partyKindCount(currentStrings(), in_.kind, n));
  });
  // The dash stands only until the first count arrives. Later the previous number stays until the
  // new one replaces it, so the footer does not flicker at each tap.
  if (!countArrived_) countLabel_->setText(QStringLiteral("\u2014 ") + partyKindPlural(s, in_.kind));
  // The undo pill: a new one for each new message (its bar starts again), faded out once
  // the undo is over.
  if (!snapshot_) {
    if (pill_) pill_->setShown(false);
  } else if (!pill_ || pill_->property("undoKey").toInt() != undoCounter_) {
    delete pill_;
    pill_ = new FilterUndoPill(undoMessage(), undoDetail(), s[Txt::undo], [this] { undo(); }, this);
    pill_->setObjectName(QStringLiteral("custFilterUndoPill"));
    pill_->setProperty("undoKey", undoCounter_);
  }
  if (pill_) pill_->raise();
  rebuilding_ = false;
}

// Opens the filter body in an app sheet. The builder keeps its own copy of the inputs and a
// guarded pointer to the container, and gives an empty widget if the container has gone by the
// time it runs.
QCoro::Task<> showPartyFilterPage(QWidget* context, ProviderContainer& container, PartyFilterInputs in) {
  QPointer<ProviderContainer> c(&container);
  SheetBuilder builder = [c, in]() -> QWidget* {
    QWidget* parent = nullptr;
    if (!c) return new QWidget(parent);
    return new PartyFilterBody(*c, in, parent);
  };
  // On a narrow window the sheet stops at the filter sheets' share of the height.
  SheetOptions options;
  options.maxHeight = FilterShellStyle{}.maxHeight;
  auto showing = showAppSheet(context, builder, options);
  co_await showing;
}

}  // namespace qirvane
