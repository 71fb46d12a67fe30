/*
 * Runs the page that creates or edits one reminder, the sheet that picks its date and time, and
 * the turning wheels in that sheet. Database watches and setters change the page's fields and then
 * schedule a render, which rebuilds cards, chips and buttons from those fields; the typed topic
 * and details stay in their own widgets and are read at save. In the sheet, the calendar, quick
 * buttons and wheels write day_, hour_ and minute_ and then call sync(). A wheel reports items as
 * it turns, and the chosen moment returns to the page as the sheet's pop result.
 */
#include "features/reminders/reminder_form_screen.h"

#include "features/common/kit/calc_kit.h"

#include "core/util/animation_speed.h"
#include "features/reminders/time_wheel.h"

#include <QCalendarWidget>
#include <cmath>
#include <algorithm>
#include <QWheelEvent>
#include <QVariantAnimation>
#include <QPainterPath>
#include <QPainter>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/insight_queries.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/tap_action.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/language_follow.h"
#include "features/common/people/party_support.h"
#include "features/reminders/reminder_actions.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "features/reminders/reminder_form_logic.h"
#include "features/reminders/reminder_detail_screen.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"
#include "core/prefs/account_notifiers.h"
#include "core/account/app_mode.h"

namespace qirvane {

using db::Reminder;

namespace {
// The page's default time, presets and past check take their now from here, so they follow the
// app's Clock and agree on the local day.
QDateTime nowLocal() { return Clock::current().now().toLocalTime(); }
QLabel* sectionLabel(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}
// Checked by addPhoto() and by render() when it decides on the add button; fillOnce() takes the
// stored list as it is decoded.
constexpr int kMaxPhotos = 6;
}  // namespace

// Creates the lasting widgets once and then starts the watches. Texts, colours and anything that
// depends on the fields are left to render(), so a change of language or data needs no new page.
ReminderFormScreen::ReminderFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("ReminderFormScreen"));
  paintCanvas(this);
  // A new page starts at tomorrow 09:00, which also lights the Tomorrow chip. An edit page leaves
  // when_ empty until fillOnce() copies the stored time.
  if (!id_) when_ = reminderDefaultWhen(nowLocal());
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("reminderFormMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  loading_ = new TurningRing(this, 28);
  loading_->setObjectName(QStringLiteral("reminderFormLoading"));
  loading_->hide();

  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  form_ = new QVBoxLayout(body);
  form_->setContentsMargins(16, 8, 16, 24);
  form_->setSpacing(8);
  area->setWidget(centredBody(area, body));
  area->viewport()->setAutoFillBackground(false);
  scroll_ = area;

  topicLabel_ = sectionLabel(body, QStringLiteral("rfTopicLabel"));
  // Both texts follow the script typed (Urdu right-aligned).
  topic_ = new AutoField(body);
  topic_->setObjectName(QStringLiteral("reminderTopic"));
  topic_->setMinimumHeight(44);
  detailsLabel_ = sectionLabel(body, QStringLiteral("rfDetailsLabel"));
  details_ = new AutoDirectionField(body);
  details_->setObjectName(QStringLiteral("reminderDetails"));
  details_->setMinimumHeight(80);
  details_->setMaximumHeight(170);
  whenLabel_ = sectionLabel(body, QStringLiteral("rfWhenLabel"));
  whenCard_ = new QWidget(body);
  whenCard_->setObjectName(QStringLiteral("reminderWhenCard"));
  // Asks Qt to paint this plain widget from the style sheet that render() sets, which gives the
  // card its fill, border and round corners.
  whenCard_->setAttribute(Qt::WA_StyledBackground, true);
  whenLayout_ = new QVBoxLayout(whenCard_);
  whenLayout_->setContentsMargins(14, 12, 14, 12);
  whenLayout_->setSpacing(10);
  repeatLabel_ = sectionLabel(body, QStringLiteral("rfRepeatLabel"));
  repeatChips_ = new ChipFlow(body, 7);
  aboutLabel_ = sectionLabel(body, QStringLiteral("rfAboutLabel"));
  personHost_ = new QWidget(body);
  personLayout_ = new QVBoxLayout(personHost_);
  personLayout_->setContentsMargins(0, 0, 0, 0);
  photosHost_ = new QWidget(body);
  photosLayout_ = new QVBoxLayout(photosHost_);
  photosLayout_->setContentsMargins(0, 0, 0, 0);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("reminderSave"));
  save_->setFixedHeight(48);
  save_->setCursor(Qt::PointingHandCursor);
  connect(save_, &QPushButton::clicked, this, &ReminderFormScreen::save);
  // The order in this list is the order on the page. These widgets stay for the page's life;
  // render() empties and refills the hosts and chip flows among them.
  for (QWidget* w : {static_cast<QWidget*>(topicLabel_), static_cast<QWidget*>(topic_), static_cast<QWidget*>(detailsLabel_),
                     static_cast<QWidget*>(details_), static_cast<QWidget*>(whenLabel_), whenCard_,
                     static_cast<QWidget*>(repeatLabel_), static_cast<QWidget*>(repeatChips_),
                     static_cast<QWidget*>(aboutLabel_), personHost_, photosHost_})
    form_->addWidget(w);
  // Takes the spare height, so that a short form stays at the top.
  form_->addStretch(1);
  // Save stands in a bar under the scrolled form, in the window however long the form grows.
  saveBar_ = calcBottomBar({save_}, this);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The message, the ring and the scrolled form have the same stretch because they take turns in
  // one place: render() shows exactly one of the three.
  l->addWidget(message_, 1);
  l->addWidget(loading_, 1, Qt::AlignCenter);
  l->addWidget(scroll_, 1);
  l->addWidget(saveBar_);

  AppDb& db = container.read(dbProvider);
  if (id_) {
    // The row can be reported more than once. Each report replaces stored_, which save() hands to
    // updateMine(), but the fields are filled only from the first live row, so a later change does
    // not overwrite what is being typed.
    watch_ = ReminderQueries(db).watchReminder(*id_);
    watch_->listen(this, [this](const std::optional<Reminder>& row) {
      stored_ = reminderForScreens(row);
      // Set for an empty answer too. It is what tells a reminder that is gone from one that has
      // not loaded yet, and so the message from the spinner.
      answered_ = true;
      fillOnce();
      scheduleRender();
    });
  }
  if (const std::optional<QString> user = currentUserId()) {
    const QString uid = *user;
    prefsWatch_ = db.watch<std::optional<QString>>([d = &db, uid]() -> std::optional<QString> {
      return query::scalarOpt<QString>(d->connection(),
                                       QStringLiteral("SELECT notification_prefs FROM profiles WHERE user_id = ? LIMIT 1"), uid);
    });
    prefsWatch_->listen(this, [this](const std::optional<QString>& prefs) {
      // Having no preferences reads as an empty object, which counts as alerts on. The flag
      // changes only the words and colour of the status line; a reminder can be saved either way.
      alertsOff_ = reminderAlertsOff(prefs.value_or(QStringLiteral("{}")));
      scheduleRender();
    });
  }
  // The parties give the person card its name. Without an active business there is no watch,
  // parties_ stays empty and no card is shown.
  if (const std::optional<QString> biz = container.read(activeBusinessIdProvider).value()) {
    partiesWatch_ = watchReminderParties(container, *biz);
    partiesWatch_->listen(this, [this](const ReminderParties& p) {
      parties_ = p;
      scheduleRender();
    });
  }
  // A new language changes the texts, and a new mode can change the answer of
  // reminderScreensBlocked(); render() reads both afresh, so asking for a render is enough.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](auto&) { scheduleRender(); });
  // A new reminder has no stored row to wait for, so the first drawing is asked for here.
  scheduleRender();
}

// Copies the stored row into the fields once. An absent or trashed row does not use up that one
// chance: filled_ stays false, so a reminder that comes back later can still fill the form.
void ReminderFormScreen::fillOnce() {
  if (filled_ || !stored_ || stored_->deletedAt()) return;
  filled_ = true;
  const Reminder& r = *stored_;
  topic_->setText(r.title().value_or(QString()));
  details_->setPlainText(r.note().value_or(QString()));
  photos_ = decodeReminderImages(r.imagesJson());
  // dueAt() is read only when the row is said to have a date. An undated reminder becomes an empty
  // when_, which is the form's one sign for "No date".
  when_ = reminderHasNoDate(r) ? std::nullopt : std::optional<QDateTime>(r.dueAt().toLocalTime());
  repeat_ = r.repeatRule();
  personId_ = r.partyId();
}

// Dropping the time drops the repeat as well, so a time chosen afterwards starts again from Never.
void ReminderFormScreen::setWhen(std::optional<QDateTime> when) {
  when_ = std::move(when);
  if (!when_) repeat_.reset();
  scheduleRender();
}

void ReminderFormScreen::setRepeat(std::optional<QString> rule) {
  repeat_ = std::move(rule);
  scheduleRender();
}

// Passing no id clears the person. The card takes its name from parties_ by id at render, not from
// the name given here.
void ReminderFormScreen::setPerson(std::optional<QString> id, QString name) {
  personId_ = std::move(id);
  personName_ = std::move(name);
  scheduleRender();
}

// Refuses an empty reference or a seventh photo without a message. The hidden add button is not
// enough by itself, because a pick begun earlier can answer after the list has filled up.
void ReminderFormScreen::addPhoto(const QString& ref) {
  if (photos_.size() >= kMaxPhotos || ref.isEmpty()) return;
  photos_.append(ref);
  scheduleRender();
}

// The same reference can be in the list twice; one call takes out only the first of them.
void ReminderFormScreen::removePhoto(const QString& ref) {
  photos_.removeOne(ref);
  scheduleRender();
}

// The three timed presets set when_ directly and keep the repeat, while any other key goes through
// setWhen() so that the repeat is cleared too. At 19:30 "tonight" gives 18:00 of the next day, as
// the evening slot has passed.
void ReminderFormScreen::pickPreset(const QString& key) {
  const QDateTime now = nowLocal();
  if (key == u"tonight") when_ = reminderEveningSlot(now);
  else if (key == u"tomorrow") when_ = reminderAtNine(now.addSecs(86'400));
  else if (key == u"nextWeek") when_ = reminderAtNine(now.addSecs(604'800));
  else setWhen(std::nullopt);
  scheduleRender();
}

// Compares when_ with presets worked out from the present moment instead of remembering the chip
// that was tapped. A time picked by hand therefore lights a chip if it falls on the same minute,
// and a lit chip can go out as time passes.
QStringList ReminderFormScreen::selectedPresets() const {
  const QDateTime now = nowLocal();
  QStringList out;
  if (reminderSameMinute(when_, reminderEveningSlot(now))) out << QStringLiteral("tonight");
  if (reminderSameMinute(when_, reminderAtNine(now.addSecs(86'400)))) out << QStringLiteral("tomorrow");
  if (reminderSameMinute(when_, reminderAtNine(now.addSecs(604'800)))) out << QStringLiteral("nextWeek");
  if (!when_) out << QStringLiteral("noDate");
  return out;
}

// The label dates from the last render, while when_ may have been cleared since with the next
// render still to come, so both are checked.
QString ReminderFormScreen::statusText() const { return status_ && when_ ? status_->text() : QString(); }
// isVisibleTo() tells whether the chips would show once the page is shown, so the answer holds
// while the page is off screen.
bool ReminderFormScreen::repeatShown() const { return repeatChips_->isVisibleTo(this); }
// Searches the layout for the button that render() may have added. A button from an earlier render
// is not counted, since it leaves the layout at once even though its deletion comes later.
bool ReminderFormScreen::addPhotoShown() const {
  for (int i = 0; i < photosLayout_->count(); ++i)
    if (QWidget* w = photosLayout_->itemAt(i)->widget(); w && w->objectName() == u"reminderAddPhoto") return true;
  return false;
}

// Without an id this creates a reminder and moves on to its page; with one it updates the row and
// closes. saving_ stops a second save and locks the controls, and the local Release object lifts
// it again on the ways out that leave the page usable.
void ReminderFormScreen::save() {
  if (!container_) return;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  const Strings& s = currentStrings();
  const QString topic = topic_->text().trimmed();
  const QString details = details_->toPlainText().trimmed();
  // Either text is enough, so a reminder may have details and no topic. Blanks are trimmed first
  // and do not count.
  if (topic.isEmpty() && details.isEmpty()) {
    showSnack(this, keyedText(s, "rmNeedTopic", "Write a topic first"), SnackOptions{std::nullopt, true, {}});
    return;
  }
  if (saving_) return;
  saving_ = true;
  scheduleRender();
  QPointer<ReminderFormScreen> self = this;
  // Runs on the early returns as well, so no path has to remember to lift saving_. It holds the
  // page through a QPointer because the page may be gone by then.
  struct Release {
    QPointer<ReminderFormScreen> s;
    ~Release() {
      if (!s) return;
      s->saving_ = false;
      s->scheduleRender();
    }
  } release{self};
  const std::optional<QString> user = currentUserId();
  if (!user) {
    showSnack(this, s[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
    return;
  }
  // An empty text is passed on as no value instead of as an empty string.
  const std::optional<QString> note = details.isEmpty() ? std::nullopt : std::optional<QString>(details);
  const std::optional<QString> title = topic.isEmpty() ? std::nullopt : std::optional<QString>(topic);
  // fillOnce() can leave a rule beside an empty time if the stored row had both, so the rule is
  // passed on only together with a time.
  const std::optional<QString> repeat = when_ ? repeat_ : std::nullopt;
  ReminderRepo& repo = container_->read(reminderRepoProvider);
  if (!id_) {
    // A failed write keeps the form open with everything entered.
    const std::optional<QString> made = userWriteValue(
        this, [&] { return repo.createMine(*user, *biz, when_, photos_, note, personId_, repeat, title); },
        QStringLiteral("reminder save"));
    if (!made) return;
    const QString newId = *made;
    lastSaved_ = newId;
    // The sync is asked for only after the local write has succeeded.
    requestSync(*container_);
    // The page becomes the new reminder's page. While it slides out it stays busy: a
    // second click on Save would make a second reminder.
    if (NavStack* nav = NavStack::of(this); nav && nav->top() && (nav->top() == this || nav->top()->isAncestorOf(this))) {
      // Emptying the guard's pointer is what keeps saving_ true after this return: its destructor
      // then finds no page and does nothing.
      release.s.clear();
      // Popping before pushing puts the new page in this one's place, so going back from it does
      // not lead to the filled form.
      nav->pop();
      AppRouter::instance().pushLocation(QStringLiteral("/reminder/") + newId);
    }
    return;
  }
  // A reminder that went meanwhile (trashed here or on another device): the page already
  // says it is not here any more and has no Save; nothing is written onto it.
  if (!stored_ || stored_->deletedAt()) return;
  if (!runUserWrite(this, [&] { repo.updateMine(*user, when_, photos_, note, personId_, *stored_, repeat, title); },
                    QStringLiteral("reminder save")))
    return;
  lastSaved_ = *id_;
  requestSync(*container_);
  if (!self) return;
  showSnack(this, keyedText(s, "rmSaved", "Reminder saved"));
  closeWalletPage(this);
}

// Offers days from 1 January of last year to 1 January ten years ahead: in 2030, from 1 January
// 2029 to 1 January 2040. Without a time yet the sheet opens at the present minute. The result
// goes straight into when_, so the repeat is kept.
QCoro::Task<> ReminderFormScreen::pickTime() {
  QPointer<ReminderFormScreen> self = this;
  const int year = nowLocal().date().year();
  const QDateTime first(QDate(year - 1, 1, 1), QTime(0, 0), Qt::LocalTime);
  const QDateTime last(QDate(year + 10, 1, 1), QTime(0, 0), Qt::LocalTime);
  auto ask = showReminderWhenSheet(this, first, when_.value_or(nowLocal()), last);
  const std::optional<QDateTime> picked = co_await ask;
  // The page can close while the sheet is open, so it is reached only through self after the wait.
  // A cancelled sheet changes nothing.
  if (!self || !picked) co_return;
  self->when_ = *picked;
  self->scheduleRender();
}

QCoro::Task<> ReminderFormScreen::pickPerson() {
  QPointer<ReminderFormScreen> self = this;
  if (!container_) co_return;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  // The function is copied into a local, which keeps it alive in this coroutine's frame for as
  // long as the picker is open. Without a picker or an active business nothing opens.
  const auto pick = container_->read(reminderPersonPickerProvider).pick;
  if (!biz || !pick) co_return;
  const std::optional<ReminderPersonPick> who = co_await pick(this, *biz);
  if (!self || !who) co_return;
  self->setPerson(who->id, who->name);
}

// Follows the same steps as pickPerson(). Only the key of the picked image enters photos_, and
// addPhoto() checks the limit again when the answer comes.
QCoro::Task<> ReminderFormScreen::pickPhoto() {
  QPointer<ReminderFormScreen> self = this;
  if (!container_) co_return;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  const auto pick = container_->read(partyImageSeamProvider).pick;
  if (!biz || !pick) co_return;
  const std::optional<PartyImagePick> got = co_await pick(this, *biz, QStringLiteral("reminder_photo"));
  if (!self || !got) co_return;
  self->addPhoto(got->key);
}

// Empties the card and builds it again from when_, alertsOff_ and saving_. The past check is made
// against the present moment, so the status line is as fresh as the last render.
void ReminderFormScreen::rebuildWhen() {
  const Strings& s = currentStrings();
  const QirvaneTheme& theme = ThemeController::instance().theme();
  // A taken layout item belongs to the caller and is deleted here. Its widget goes through
  // deleteLater() in case one of its own signals is still being handled.
  while (QLayoutItem* it = whenLayout_->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  // The old label is on its way out and the undated branch below makes no new one, so the pointer
  // must not be left behind for statusText().
  status_ = nullptr;
  QPointer<ReminderFormScreen> self = this;
  auto* chips = new ChipFlow(whenCard_, 7);
  const QStringList on = selectedPresets();
  for (auto [key, label] : {std::pair{QStringLiteral("tonight"), keyedText(s, "rmTonight", "This evening")},
                            std::pair{QStringLiteral("tomorrow"), keyedText(s, "rmTomorrow", "Tomorrow")},
                            std::pair{QStringLiteral("nextWeek"), keyedText(s, "rmNextWeek", "Next week")},
                            std::pair{QStringLiteral("noDate"), keyedText(s, "rmNoDate", "No date")}}) {
    // The chip's handler runs long after this loop has ended, so it keeps its own copy of the key.
    const QString k = key;
    // The chip is not disabled during a save as the buttons are; its handler reads saving_ at the
    // moment of the tap instead.
    auto* chip = new FilterChip(label, on.contains(k), [self, k] {
      if (self && !self->saving_) self->pickPreset(k);
    }, k == u"noDate" ? QStringLiteral("outlined/push_pin") : QString(), QStringLiteral("reminderPreset_") + k);
    chips->add(chip);
  }
  whenLayout_->addWidget(chips);
  // With no time there is no row to open the sheet from; tapping one of the timed presets brings
  // it back.
  if (!when_) {
    auto* note = new QLabel(keyedText(s, "rmNoDateNote", "It just stays on your list until you tick it."), whenCard_);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.sky.muted.name()));
    whenLayout_->addWidget(note);
    return;
  }
  auto* row = new QPushButton(whenCard_);
  row->setObjectName(QStringLiteral("reminderWhenBtn"));
  row->setEnabled(!saving_);
  row->setCursor(Qt::PointingHandCursor);
  row->setFlat(true);
  row->setMinimumHeight(64);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(4, 4, 4, 4);
  auto* icon = new QLabel(row);
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/date_range"), 22, theme.sky.primary));
  auto* col = new QVBoxLayout;
  auto* date = new QLabel(reminderDateLabel(*when_, nowLocal(), systemUses24HourClock()), row);
  date->setObjectName(QStringLiteral("reminderWhenText"));
  date->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; font-size: 15px; background: transparent;").arg(theme.sky.ink.name()));
  const bool past = *when_ < nowLocal();
  // The order of the choices matters: when alerts are off and the time has gone too, the line
  // speaks of the alerts. Both cases share the bold warning style set below.
  status_ = new QLabel(alertsOff_ ? keyedText(s, "rmAlertsOff", "Reminder alerts are switched off — turn them on in Notifications.")
                       : past     ? keyedText(s, "rmTimeGone", "This time has already gone.")
                                  : keyedText(s, "rmOnTime", "You will get a notification at this time."),
                       row);
  status_->setObjectName(QStringLiteral("reminderWhenStatus"));
  status_->setWordWrap(true);
  status_->setStyleSheet(QStringLiteral("color: %1; %2 background: transparent;")
                             .arg((alertsOff_ || past ? theme.sky.bad : theme.sky.muted).name(),
                                  alertsOff_ || past ? QStringLiteral("font-weight: 700;") : QString()));
  col->addWidget(date);
  col->addWidget(status_);
  auto* change = new QLabel(keyedText(s, "rmChangeTime", "Change"), row);
  change->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(theme.sky.primary.name()));
  auto* chevron = new QLabel(row);
  chevron->setObjectName(QStringLiteral("reminderWhenChevron"));
  chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, theme.sky.primary, devicePixelRatioF()));
  rl->addWidget(icon);
  rl->addLayout(col, 1);
  rl->addWidget(change);
  rl->addWidget(chevron);
  connect(row, &QPushButton::clicked, this, [self] {
    if (self) spawn(self->pickTime(), self, QStringLiteral("reminder time"));
  });
  whenLayout_->addWidget(row);
}

// Settles first whether the form can be shown at all, then sets the texts and rebuilds the
// changing parts. The early returns leave the hidden form as it was. The typed topic and details
// are never written here, so a render can run while someone is typing.
void ReminderFormScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& theme = ThemeController::instance().theme();
  bar_->setTitle(id_ ? keyedText(s, "rmEditTitle", "Edit reminder") : keyedText(s, "rmNew", "New reminder"));
  bar_->retheme();
  const bool blocked = reminderScreensBlocked(*container_);
  // A new reminder has no id and is never missing. On an edit page both an absent row and a
  // trashed one count.
  const bool missing = id_ && (!stored_ || stored_->deletedAt());
  // The edit route's row not answered yet: a spinner instead of a blank page.
  const bool waiting = !blocked && missing && !answered_;
  // Before the row has answered, missing and waiting are both true and only the ring shows. Once
  // it answers with nothing, waiting turns false and the message takes over. A blocked page shows
  // its message without waiting for the row.
  message_->setVisible((blocked || missing) && !waiting);
  loading_->setVisible(waiting);
  loading_->setColor(theme.sky.primary);
  scroll_->setVisible(!blocked && !missing);
  saveBar_->setVisible(!blocked && !missing);
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.sky.muted.name()));
  if (blocked) {
    message_->setText(s[Txt::noAccessToThis]);
    return;
  }
  if (missing) {
    message_->setText(answered_ ? keyedText(s, "rmNotFound", "This reminder is not here any more.") : QString());
    return;
  }
  const QString labelStyle =
      QStringLiteral("color: %1; font-size: 12px; font-weight: 800; margin-top: 8px;").arg(theme.sky.muted.name());
  // Section labels in upper case; the two field labels as they are written.
  const auto label = [&](QLabel* l, const char* key, const char* en, bool section = true) {
    const QString text = keyedText(s, key, en);
    l->setText(section ? text.toUpper() : text);
    l->setStyleSheet(labelStyle);
  };
  label(topicLabel_, "rmTopic", "Topic", false);
  label(detailsLabel_, "rmDetails", "Details", false);
  label(whenLabel_, "rmWhen", "When to remind me");
  label(repeatLabel_, "rmRepeat", "Repeat");
  label(aboutLabel_, "rmAbout", "About someone");
  topic_->setPlaceholderText(keyedText(s, "rmTopicHint", "What is it about?"));
  details_->setPlaceholderText(keyedText(s, "rmDetailsHint", "Anything you want to remember"));
  // The selector by object name keeps the border and background on the card itself; a bare rule
  // would pass down to the chips and labels inside it.
  whenCard_->setStyleSheet(QStringLiteral("#reminderWhenCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                               .arg(theme.sky.card.name(), theme.sky.line.name()));
  rebuildWhen();

  // Repeat, only with a time.
  repeatLabel_->setVisible(when_.has_value());
  repeatChips_->setVisible(when_.has_value());
  // The chips are refilled even while hidden, so only the presence of a time decides whether they
  // are seen.
  repeatChips_->clear();
  QPointer<ReminderFormScreen> self = this;
  // An empty rule means Never and matches an unset repeat_. A stored rule outside the ones offered
  // lights no chip and stays in repeat_ until another choice replaces it.
  const auto repeatChip = [&](std::optional<QString> rule, const QString& text) {
    repeatChips_->add(new FilterChip(text, repeat_ == rule, [self, rule] {
      if (self && !self->saving_) self->setRepeat(rule);
    }, {}, QStringLiteral("reminderRepeat_") + rule.value_or(QStringLiteral("never"))));
  };
  repeatChip(std::nullopt, keyedText(s, "rmRepeatNever", "Never"));
  // The label is dereferenced without a check, so a rule added here must be one that
  // reminderRepeatLabel() knows.
  for (const char* rule : {"daily", "weekly", "monthly", "yearly"})
    repeatChip(QString::fromLatin1(rule), *reminderRepeatLabel(s, QString::fromLatin1(rule)));

  // The person.
  while (QLayoutItem* it = personLayout_->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  // Only choosing a person needs the picker. A reminder that already has one still gets its card
  // without it, and the person can still be removed.
  const bool canPick = bool(container_->read(reminderPersonPickerProvider).pick);
  // An id that is not in the map gives an empty name, for example before the parties have loaded.
  // The card is then left out, but personId_ is untouched, so a save keeps the person.
  const QString name = personId_ ? parties_.value(*personId_).name : QString();
  if (personId_ && !name.isEmpty()) personName_ = name;
  if (personId_ && !name.isEmpty()) {
    auto* card = new QWidget(personHost_);
    card->setObjectName(QStringLiteral("reminderPersonCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#reminderPersonCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(theme.sky.card.name(), theme.sky.line.name()));
    auto* cl = new QHBoxLayout(card);
    cl->setContentsMargins(12, 6, 6, 6);
    // A name made only of blanks is not empty and does get a card, hence the question mark.
    // "corner shop" shows as C.
    auto* avatar = new QLabel(name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper(), card);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px; font-weight: 800;")
                              .arg(theme.sky.selected.name(), theme.sky.primary.name()));
    // The name in bold on one line; a long one ends in an ellipsis.
    QFont nameFont = card->font();
    nameFont.setWeight(QFont::Bold);
    auto* n = new AutoText(controls::labelContent(name, nameFont, theme.sky.ink, 1), card);
    n->setObjectName(QStringLiteral("reminderPersonCardName"));
    auto* close = new QPushButton(card);
    close->setObjectName(QStringLiteral("reminderPersonClear"));
    close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, theme.sky.muted)));
    close->setFixedSize(48, 48);
    close->setFlat(true);
    close->setEnabled(!saving_);
    connect(close, &QPushButton::clicked, this, [self] {
      if (self) self->setPerson(std::nullopt, QString());
    });
    cl->addWidget(avatar);
    cl->addWidget(n, 1, Qt::AlignVCenter);
    cl->addWidget(close);
    // A tap on the card (beside its close button) picks another person.
    if (canPick)
      new TapAction(card, [self] {
        if (self && !self->saving_) spawn(self->pickPerson(), self, QStringLiteral("reminder person"));
      });
    personLayout_->addWidget(card);
  } else if (canPick) {
    auto* pick = new QPushButton(QStringLiteral("+  ") + keyedText(s, "rmPickPerson", "Pick a customer or supplier"), personHost_);
    pick->setObjectName(QStringLiteral("reminderPickPerson"));
    pick->setMinimumHeight(48);
    pick->setEnabled(!saving_);
    pick->setStyleSheet(QStringLiteral("QPushButton { border: 1.5px dashed %1; border-radius: 14px; color: %2; font-weight: 700; background: transparent; }")
                            .arg(theme.sky.line.name(), theme.sky.primary.name()));
    connect(pick, &QPushButton::clicked, this, [self] {
      if (self) spawn(self->pickPerson(), self, QStringLiteral("reminder person"));
    });
    personLayout_->addWidget(pick);
  }
  // The host is empty when there is neither a person to show nor a way to pick one, and the
  // heading would then stand over nothing.
  aboutLabel_->setVisible(personLayout_->count() > 0);

  // Photos.
  while (QLayoutItem* it = photosLayout_->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  if (!photos_.isEmpty()) {
    auto* strip = new ChipFlow(photosHost_, 8);
    for (const QString& ref : photos_) {
      auto* tile = new QWidget;
      auto* tl = new QHBoxLayout(tile);
      tl->setContentsMargins(0, 0, 0, 0);
      tl->setSpacing(0);
      auto* img = new UploadableImage(*container_, ref, ImageFit::cover, true, tile);
      img->setFixedSize(64, 64);
      img->setCursor(Qt::PointingHandCursor);
      new TapAction(img, [self, ref] {
        if (self) spawn(showImagePreview(self, std::nullopt, ref), self, QStringLiteral("reminder photo"));
      });
      tl->addWidget(img);
      // During a save the tile is built without its remove button, so the list cannot change under
      // the write. Opening the preview stays possible, since it changes nothing.
      if (!saving_) {
        auto* x = new QPushButton(tile);
        x->setObjectName(QStringLiteral("reminderPhotoRemove"));
        x->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, theme.sky.muted)));
        x->setFixedSize(48, 48);
        x->setFlat(true);
        connect(x, &QPushButton::clicked, this, [self, ref] {
          if (self) self->removePhoto(ref);
        });
        tl->addWidget(x);
      }
      // Has to come after the children are in, because the hint is summed from them: 64 + 48 = 112
      // wide and 64 high with the remove button, 64 by 64 without it.
      tile->setFixedSize(tile->sizeHint());
      strip->add(tile);
    }
    photosLayout_->addWidget(strip);
  }
  const bool canStage = bool(container_->read(partyImageSeamProvider).pick);
  // With five photos the button is still there; with six it is left out, as it is when no image
  // picker is bound.
  if (photos_.size() < kMaxPhotos && canStage) {
    auto* add = new QPushButton(QStringLiteral("+  ") + keyedText(s, "rmPhotos", "Add photos"), photosHost_);
    add->setObjectName(QStringLiteral("reminderAddPhoto"));
    add->setMinimumHeight(48);
    add->setEnabled(!saving_);
    add->setStyleSheet(QStringLiteral("QPushButton { border: 1.5px dashed %1; border-radius: 14px; color: %2; font-weight: 700; background: transparent; }")
                           .arg(theme.sky.line.name(), theme.sky.primary.name()));
    connect(add, &QPushButton::clicked, this, [self] {
      if (self) spawn(self->pickPhoto(), self, QStringLiteral("reminder photo"));
    });
    photosLayout_->addWidget(add);
  }

  save_->setText(s[Txt::save]);
  // This is where Save comes back after a failed write: Release lowers saving_ and schedules the
  // render that reaches this line.
  save_->setEnabled(!saving_);
  save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; font-weight: 700; font-size: 15px; }")
                           .arg(theme.scheme.primary.name(), theme.scheme.onPrimary.name()));
}

// ---- The date-and-time sheet --------------------------------------------------------

namespace {
// An item's index is also its value, so item 7, shown as 07, can be used directly as minute or
// hour 7.
QStringList whenTwoDigits(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
  return out;
}
// The hour wheel's items: 00-23, or "12" then 1-11 on a 12-hour clock.
QStringList whenHourLabels(bool twentyFourHour) {
  if (twentyFourHour) return whenTwoDigits(24);
  // "12" leads the list so that an item's index equals the hour % 12. Index 0 serves midnight and
  // noon alike, and the AM/PM wheel tells them apart.
  QStringList out{QStringLiteral("12")};
  for (int i = 1; i < 12; ++i) out << QString::number(i);
  return out;
}
}  // namespace

// Takes over the starting day, hour and minute before building the controls, which are set from
// them. `first` must not be later than `last`, as std::clamp requires; a day outside the range
// moves to the nearer end and keeps its time.
ReminderWhenSheet::ReminderWhenSheet(QDateTime first, QDateTime initial, QDateTime last, bool twentyFourHour, QWidget* parent)
    : QWidget(parent), h24_(twentyFourHour), first_(first.toLocalTime().date()), last_(last.toLocalTime().date()) {
  setObjectName(QStringLiteral("reminderWhenSheet"));
  const Strings& s = currentStrings();
  const QirvaneTheme& theme = ThemeController::instance().theme();
  const QDateTime init = initial.toLocalTime();
  day_ = std::clamp(init.date(), first_, last_);
  hour_ = init.time().hour();
  minute_ = init.time().minute();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  header_ = new QLabel(this);
  header_->setObjectName(QStringLiteral("whenHeader"));
  header_->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 16px; color: %1;").arg(theme.sky.ink.name()));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("whenStatus"));
  const qreal dpr = devicePixelRatioF();
  auto* headRow = new QHBoxLayout;
  headRow->setSpacing(8);
  auto* headIcon = new QLabel(this);
  headIcon->setObjectName(QStringLiteral("whenHeaderIcon"));
  headIcon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/event_available"), 22, theme.sky.primary, dpr));
  headRow->addWidget(headIcon);
  headRow->addWidget(header_, 1);
  col->addLayout(headRow);
  col->addWidget(status_);
  auto* cal = new QCalendarWidget(this);
  cal->setObjectName(QStringLiteral("whenCalendar"));
  // The range and the day are set before selectionChanged is connected, so preparing the calendar
  // does not run sync() on a half-built sheet.
  cal->setMinimumDate(first_);
  cal->setMaximumDate(last_);
  cal->setSelectedDate(day_);
  cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  cal->setMinimumHeight(340);
  // A day chosen by click or by the arrow keys is the sheet's day.
  connect(cal, &QCalendarWidget::selectionChanged, this, [this, cal] { setDay(cal->selectedDate()); });
  calendar_ = cal;
  col->addWidget(cal);
  auto* divider = new QFrame(this);
  divider->setObjectName(QStringLiteral("whenTimeDivider"));
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme.sky.line.name()));
  col->addWidget(divider);
  auto* timeRow = new QHBoxLayout;
  timeRow->setSpacing(6);
  auto* timeIcon = new QLabel(this);
  timeIcon->setObjectName(QStringLiteral("whenTimeIcon"));
  timeIcon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/schedule"), 18, theme.sky.muted, dpr));
  auto* timeLabel = new QLabel(this);
  timeLabel->setObjectName(QStringLiteral("whenTimeLabel"));
  // In capitals, so the words the table holds are not what it shows: read again on a change.
  kit::followLanguage(timeLabel, [timeLabel] {
    timeLabel->setText(keyedText(currentStrings(), "rmTimeLabel", "Time").toUpper());
  });
  timeLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 800;").arg(theme.sky.muted.name()));
  timeRow->addWidget(timeIcon);
  timeRow->addWidget(timeLabel, 1);
  col->addLayout(timeRow);
  auto* quick = new QHBoxLayout;
  quick->setSpacing(6);
  // sync() marks these buttons by position, so the hours and their order here must match its hours
  // array.
  for (auto [key, en, hour] : {std::tuple{"rmMorning", "Morning", 9}, std::tuple{"rmNoon", "Noon", 12},
                               std::tuple{"rmEvening", "Evening", 18}, std::tuple{"rmNight", "Night", 21}}) {
    auto* b = new QPushButton(keyedText(s, key, en), this);
    b->setObjectName(QStringLiteral("whenQuick%1").arg(hour));
    kit::followShownText(b);
    // A checkable button flips itself when clicked. The sync() at the end of setTime() sets the
    // mark again from the time, so tapping a lit button leaves it lit.
    b->setCheckable(true);
    b->setMinimumHeight(36);
    const int h = hour;
    connect(b, &QPushButton::clicked, this, [this, h] { setTime(h); });
    quick->addWidget(b);
    quick_.append(b);
  }
  col->addLayout(quick);
  auto* wheels = new QHBoxLayout;
  wheels->addStretch(1);
  // Hours and minutes loop round without an end; the AM/PM wheel is built without looping and
  // stops at its two items.
  auto* hour = new TimeWheel(whenHourLabels(h24_), true, 68, this);
  hour->setObjectName(QStringLiteral("whenHour"));
  auto* minute = new TimeWheel(whenTwoDigits(60), true, 68, this);
  minute->setObjectName(QStringLiteral("whenMinute"));
  auto* ampm = new TimeWheel({QStringLiteral("AM"), QStringLiteral("PM")}, false, 72, this);
  ampm->setObjectName(QStringLiteral("whenAmPm"));
  // The wheel exists on a 24-hour clock too, only hidden, so that setTwentyFourHour() can bring it
  // in while the sheet is open.
  ampm->setVisible(!h24_);
  // jumpTo() sends no signal, so placing the wheels does not write back into the time. On a
  // 12-hour clock 15:00 becomes item 3 and PM.
  hour->jumpTo(h24_ ? hour_ : hour_ % 12);
  minute->jumpTo(minute_);
  ampm->jumpTo(hour_ > 11 ? 1 : 0);
  hourBox_ = hour;
  minuteBox_ = minute;
  ampmBox_ = ampm;
  // hour_ stays within 0 to 23 on either clock. A 12-hour item lacks the half of the day, which is
  // taken from the hour before: from 15, item 5 gives 17. Turning past "12" does not switch
  // between AM and PM; from 23, item 0 gives 12.
  connect(hour, &TimeWheel::itemChanged, this, [this](int v) {
    hour_ = h24_ ? v : hourFromTwelveHourWheel(v, hour_);
    sync();
  });
  connect(minute, &TimeWheel::itemChanged, this, [this](int v) {
    minute_ = v;
    sync();
  });
  connect(ampm, &TimeWheel::itemChanged, this, [this](int i) {
    hour_ = hourFromAmPm(hour_, i);
    sync();
  });
  wheels->addWidget(hour);
  auto* colon = new QLabel(QStringLiteral(":"), this);
  colon->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 20px;"));
  wheels->addWidget(colon);
  wheels->addWidget(minute);
  wheels->addWidget(ampm);
  wheels->addStretch(1);
  col->addLayout(wheels);
  auto* bottom = new QHBoxLayout;
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("whenCancel"));
  cancel->setMinimumHeight(48);
  cancel->setFlat(true);
  auto* done = new QPushButton(s[Txt::done], this);
  done->setObjectName(QStringLiteral("whenDone"));
  kit::setTextFollowing(done, Txt::done);
  done->setMinimumHeight(48);
  done->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; font-weight: 700; padding: 0 24px; }")
                          .arg(theme.scheme.primary.name(), theme.scheme.onPrimary.name()));
  // Popping without a value is what showReminderWhenSheet() turns into an empty result; Done pops
  // with the picked moment instead.
  connect(cancel, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  connect(done, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop(QVariant(picked()));
  });
  bottom->addWidget(cancel);
  bottom->addStretch(1);
  bottom->addWidget(done);
  col->addLayout(bottom);
  // Comes last because it writes to the header, the status line and the quick buttons made above.
  sync();
}

// Changes how the hour is shown, not hour_ itself. New labels put the wheel back at item 0, so the
// jump must follow them; neither step sends a signal, so the reset cannot reach hour_. At 15:00
// the wheel goes from item 15 to item 3.
void ReminderWhenSheet::setTwentyFourHour(bool on) {
  if (on == h24_) return;
  h24_ = on;
  hourBox_->setLabels(whenHourLabels(h24_));
  hourBox_->jumpTo(h24_ ? hour_ : hour_ % 12);
  // Turning the hours on the 24-hour wheel does not move the hidden AM/PM wheel, so it is placed
  // afresh before it can be shown.
  ampmBox_->jumpTo(hour_ > 11 ? 1 : 0);
  ampmBox_->setVisible(!h24_);
  sync();
}

void ReminderWhenSheet::changeEvent(QEvent* e) {
  // The wheels and the header follow the computer's 24-hour setting while the sheet is open.
  if (e->type() == QEvent::LocaleChange) setTwentyFourHour(systemUses24HourClock());
  // The line under the wheels reads its words at every sync.
  if (e->type() == QEvent::LanguageChange) sync();
  QWidget::changeEvent(e);
}

// Seconds are always zero: a sheet opened at 10:15:40 and confirmed unchanged returns 10:15:00.
QDateTime ReminderWhenSheet::picked() const { return QDateTime(day_, QTime(hour_, minute_), Qt::LocalTime); }

QString ReminderWhenSheet::headerText() const { return header_->text(); }
QString ReminderWhenSheet::statusText() const { return status_->text(); }

void ReminderWhenSheet::setTime(int hour) {
  // Set before the wheels start, because the items they pass write to hour_ and take the half of
  // the day from it. From 09:00 to 18:00 on a 12-hour clock the wheel passes 8 and 7, giving 20
  // and 19, and ends on 6, giving 18.
  hour_ = hour;
  minute_ = 0;
  // The wheels spin there the short way; the items they pass keep the chosen half of the day.
  hourBox_->spinTo(h24_ ? hour : hour % 12);
  minuteBox_->spinTo(0);
  ampmBox_->spinTo(hour > 11 ? 1 : 0);
  sync();
}

// The day comes from the calendar, so nothing is sent back to it. The clamp holds the range for a
// day that is passed in directly.
void ReminderWhenSheet::setDay(const QDate& day) {
  day_ = std::clamp(day, first_, last_);
  sync();
}

// Shows the present choice in the header, the status line and the quick buttons. It does not touch
// the wheels or the calendar, so their handlers can call it without setting each other off.
void ReminderWhenSheet::sync() {
  const Strings& s = currentStrings();
  const QirvaneTheme& theme = ThemeController::instance().theme();
  const QDateTime p = picked();
  header_->setText(formatDate(p) + QStringLiteral("  ·  ") + formatClock(p, h24_));
  // A time that has gone changes only the words and the colour; Done still returns it.
  const bool gone = p < Clock::current().now().toLocalTime();
  status_->setText(gone ? keyedText(s, "rmTimeGone", "This time has already gone.") : keyedText(s, "rmPickDate", "Pick date & time"));
  status_->setStyleSheet(gone ? QStringLiteral("color: %1; font-weight: 700;").arg(theme.sky.warn.name())
                              : QStringLiteral("color: %1;").arg(theme.sky.muted.name()));
  const int hours[] = {9, 12, 18, 21};
  // A chosen quick time is filled like a selected chip; the others stay outlined.
  const QString chip = QStringLiteral("QPushButton { border-radius: 18px; font-weight: 700; padding: 0 12px; border: 1px solid %1; "
                                      "background: %2; color: %3; }");
  for (int i = 0; i < quick_.size(); ++i) {
    auto* b = static_cast<QPushButton*>(quick_[i]);
    // Needs the exact hour with minute 0, so 09:01 lights no button.
    const bool on = hour_ == hours[i] && minute_ == 0;
    b->setChecked(on);
    b->setStyleSheet(on ? chip.arg(theme.sky.primary.name(), theme.sky.primary.name(), theme.scheme.onPrimary.name())
                        : chip.arg(theme.sky.line.name(), theme.sky.card.name(), theme.sky.ink.name()));
  }
}

QCoro::Task<std::optional<QDateTime>> showReminderWhenSheet(QWidget* context, QDateTime first, QDateTime initial,
                                                           QDateTime last) {
  const bool h24 = systemUses24HourClock();
  // The values are captured by copy, so the builder does not depend on this call's parameters. The
  // clock style is the one at opening; a later change reaches the sheet through changeEvent().
  SheetBuilder build = [first, initial, last, h24]() -> QWidget* { return new ReminderWhenSheet(first, initial, last, h24); };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  const NavResult r = co_await showAppSheet(context, build, options);
  // A dismissed sheet brings no value. Anything that cannot be read as a date and time is treated
  // the same way.
  if (!r.value || !r.value->canConvert<QDateTime>()) co_return std::nullopt;
  co_return r.value->toDateTime();
}

void registerReminderFormScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ReminderFormScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // A route without an id opens the page for a new reminder; with one it opens
                   // that reminder for editing.
                   return new ReminderFormScreen(c, m.args.optStr(QStringLiteral("id")), parent);
                 });
}

// ---- The time wheels -------------------------------------------------------------------
TimeWheel::TimeWheel(QStringList labels, bool loops, int width, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), loops_(loops), width_(width) {
  // The arrow keys in keyPressEvent() need the focus, which this policy lets the wheel take by
  // click or by Tab.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SizeVerCursor);
  setFixedSize(width_, kHeight);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(kSpinMs);
  anim_->setEasingCurve(controls::easeOut());
  // A spin moves through setPosition() like a drag, so the items it passes are reported as well.
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPosition(v.toDouble()); });
}

QSize TimeWheel::sizeHint() const { return QSize(width_, kHeight); }

// A position is fractional during a turn and can run past either end on a looping wheel; this
// folds it to a label index. The second remainder deals with negative positions: with 12 labels,
// -1 stays -1 at first and then becomes 11. Without labels the answer is 0.
int TimeWheel::itemAt(double pos) const {
  const int n = int(labels_.size());
  if (n == 0) return 0;
  const int raw = int(std::lround(pos));
  return loops_ ? ((raw % n) + n) % n : std::clamp(raw, 0, n - 1);
}

int TimeWheel::item() const { return itemAt(pos_); }

bool TimeWheel::spinning() const { return anim_->state() == QAbstractAnimation::Running; }

// A looping wheel is left unbounded so that it can run on past its last label without jumping
// back. On the other kind, max() keeps the upper bound at 0 for an empty list, where it would
// otherwise fall below the lower one.
double TimeWheel::clampPos(double pos) const {
  if (loops_) return pos;
  return std::clamp(pos, 0.0, double(std::max<qsizetype>(0, labels_.size() - 1)));
}

// The one place that emits itemChanged, and only when the rounded position reaches another item,
// so a small drag within one item stays silent. shown_ is updated before the signal, so a handler
// that comes back here does not cause a repeat.
void TimeWheel::setPosition(double pos) {
  pos_ = clampPos(pos);
  update();
  const int now = item();
  if (now == shown_) return;
  shown_ = now;
  emit itemChanged(now);
}

// Moves at once and without a signal; shown_ is set along with pos_, so the next movement does not
// report the jump. On a looping wheel of 24 at position 25, which is item 1, a jump to 5 gives 25
// - 1 + 5 = 29.
void TimeWheel::jumpTo(int item) {
  anim_->stop();
  const int n = int(labels_.size());
  if (n == 0) return;
  item = std::clamp(item, 0, n - 1);
  // A looping wheel keeps its turn count, so the next spin starts from here.
  pos_ = loops_ ? std::lround(pos_) - this->item() + item : item;
  shown_ = item;
  update();
}

void TimeWheel::setLabels(QStringList labels) {
  // A spin still running would go on towards an end that was meant for the old labels.
  anim_->stop();
  labels_ = std::move(labels);
  pos_ = 0;
  shown_ = 0;
  update();
}

// Starts from wherever the wheel stands, even in the middle of a spin, so a new target does not
// make it jump. On a wheel that does not loop the end is clamped, so a step past the last item
// stays there.
void TimeWheel::animateTo(double end) {
  anim_->stop();
  anim_->setStartValue(pos_);
  anim_->setEndValue(clampPos(end));
  AnimationSpeed::start(anim_);
}

// The end is counted from the present turn, not from zero. A wheel of 24 at position 47, which is
// item 23, goes to item 1 by two steps forward and ends at 49.
void TimeWheel::spinTo(int item) {
  const int n = int(labels_.size());
  if (n == 0) return;
  item = std::clamp(item, 0, n - 1);
  if (!loops_) {
    animateTo(item);
    return;
  }
  animateTo(double(std::lround(pos_) + wheelSpinSteps(this->item(), item, n)));
}

void TimeWheel::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double mid = height() / 2.0;
  QPainterPath bar;
  bar.addRoundedRect(QRectF(2, mid - kItemHeight / 2.0, width() - 4, kItemHeight), 10, 10);
  p.fillPath(bar, t.fill);
  const int n = int(labels_.size());
  const int centre = int(std::floor(pos_));
  // Tries the eight items around the position and skips those that fall outside the widget. On a
  // looping wheel i may be negative or beyond the last label; itemAt() folds it when the text is
  // drawn.
  for (int i = centre - 3; i <= centre + 4; ++i) {
    if (!loops_ && (i < 0 || i >= n)) continue;
    const double offset = i - pos_;
    const double y = mid + offset * kItemHeight;
    if (y < -kItemHeight || y > height() + kItemHeight) continue;
    // 1 under the bar and 0 from one item away. Above 0.5 the item gets the strong style, so
    // halfway between two items neither has it.
    const double closeness = std::clamp(1.0 - std::abs(offset), 0.0, 1.0);
    // Items away from the centre shrink a little and fade, like the face of a drum.
    const double scale = 1.0 - 0.12 * std::min(1.0, std::abs(offset) / 2.0);
    QFont f = font();
    // The text goes from 20 pixels at the centre to 20 * 0.88 = 17.6, rounded to 18, from two
    // items away.
    f.setPixelSize(int(std::lround(20 * scale)));
    f.setWeight(closeness > 0.5 ? QFont::ExtraBold : QFont::Medium);
    p.setFont(f);
    QColor c = closeness > 0.5 ? t.ink : t.muted;
    c.setAlphaF(float(closeness > 0.5 ? 1.0 : 0.62));
    p.setPen(c);
    p.drawText(QRectF(0, y - kItemHeight / 2.0, width(), kItemHeight), Qt::AlignCenter, labels_.value(itemAt(i)));
  }
}

// Catches the wheel even while it spins and notes where the pointer and the wheel stood. The move
// handler measures from these two, so errors do not add up over a long drag.
void TimeWheel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  anim_->stop();
  pressed_ = true;
  pressY_ = e->position().y();
  pressPos_ = pos_;
  e->accept();
}

void TimeWheel::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return QWidget::mouseMoveEvent(e);
  // Dragging up brings the later items under the bar.
  setPosition(pressPos_ - (e->position().y() - pressY_) / kItemHeight);
  e->accept();
}

void TimeWheel::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return QWidget::mouseReleaseEvent(e);
  pressed_ = false;
  // A drag can end between two items, and so can a click that stops a spin; the wheel then settles
  // on the nearest one.
  animateTo(std::round(pos_));
  e->accept();
}

// Small deltas, as touchpads send them, are collected until they make a step of 120, and the rest
// is kept. Two deltas of 100 give no step at first, then one step with 80 left over. A positive
// delta turns to earlier items.
void TimeWheel::wheelEvent(QWheelEvent* e) {
  wheelDelta_ += e->angleDelta().y();
  const int steps = wheelDelta_ / 120;
  if (steps != 0) {
    wheelDelta_ -= steps * 120;
    // During a spin the step counts from where the spin will end, so quick turns add up instead of
    // being lost.
    const double from = spinning() ? anim_->endValue().toDouble() : std::round(pos_);
    animateTo(from - steps);
  }
  // Accepted even when no step was made, so the event does not go on to a parent that might
  // scroll.
  e->accept();
}

// Down moves to the next item and Up to the one before, counted from the end of a running spin, so
// a held key keeps adding steps. Other keys go to the base class.
void TimeWheel::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    const double from = spinning() ? anim_->endValue().toDouble() : std::round(pos_);
    animateTo(from + (e->key() == Qt::Key_Down ? 1 : -1));
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace qirvane
