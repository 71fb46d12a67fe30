/*
 * Shows one reminder on a page of its own and lets the user tick, edit or delete it. The
 * constructor builds a fixed frame (bar, message, progress circle, scroll area, done button) and
 * starts two watches, one on the reminder's row and one on the business's parties. Their answers
 * are stored in members and schedule a render(), which empties the scrolled content and builds it
 * again from those members. Taps don't change the page directly: they go to the router or to the
 * shared reminder actions, and a changed row comes back through the watch.
 */
#include "features/reminders/reminder_detail_screen.h"

#include <QPainter>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/insight_queries.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/confirm_danger.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/reminders/reminder_actions.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"
#include "core/prefs/account_notifiers.h"
#include "core/account/app_mode.h"

namespace qirvane {

// Asks about visibility relative to this screen, so the answer is right even while the screen
// itself is not yet shown.
bool ReminderDetailScreen::loadingShown() const { return loading_->isVisibleTo(this); }

void ReminderLoadingArc::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The arc's square is 32 by 32 around the middle: in a 200 by 100 widget the centre is (99, 49),
  // so the square starts at (83, 33).
  const QPointF c = rect().center();
  paintTurningArc(p, this, QRectF(c.x() - 16, c.y() - 16, 32, 32), 3, ThemeController::instance().theme().sky.primary);
}


using db::Reminder;

// The author is compared only when both the signed-in id and the row's createdBy are known; if
// either is absent the row passes. Deleted rows pass too, so a caller has to look at deletedAt
// itself, as render() does.
std::optional<Reminder> reminderForScreens(const std::optional<Reminder>& row) {
  if (!row || row->kind() != u"self" || row->tag()) return std::nullopt;
  const std::optional<QString> user = currentUserId();
  if (user && row->createdBy() && *row->createdBy() != *user) return std::nullopt;
  return row;
}

namespace {
// A card: the surface colour with the border colour.
QWidget* reminderCard(QWidget* parent, const QString& name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  // A plain QWidget is told to paint its style-sheet background. The rule below is bound to the
  // object name, so the border and radius don't spread to the labels inside the card; the name
  // passed in therefore has to match the selector.
  w->setAttribute(Qt::WA_StyledBackground, true);
  const QirvaneTheme& t = ThemeController::instance().theme();
  w->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                       .arg(name, t.sky.card.name(), t.sky.line.name()));
  return w;
}
// Writes the colour as style-sheet text with its alpha, which QColor::name() would drop: #102030
// at 0.08 becomes "rgba(16,32,48,0.08)". The colour is taken by value, so the caller's copy keeps
// its own alpha.
QString rgba(QColor c, qreal a) {
  c.setAlphaF(a);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(a);
}

// Tapping the card opens its target.
class TapFilter : public QObject {
 public:
  // The filter is a child of the widget it watches, so it is deleted with it and callers can
  // create one without keeping the pointer.
  TapFilter(QWidget* w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) fn_();
    // Returning false lets the event go on to the widget, so its own mouse handling still runs
    // after the callback.
    return false;
  }

 private:
  std::function<void()> fn_;
};
}  // namespace

// The frame is made once here, and render() only fills it or shows and hides its parts. render()
// uses the bar, the buttons, the message and the content layout without null checks, so they must
// exist before the listeners and watches at the end can lead to a render.
ReminderDetailScreen::ReminderDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("ReminderDetailScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  edit_ = bar_->addAction(QStringLiteral("reminderEdit"), QStringLiteral("round/edit"), QString());
  connect(edit_, &QToolButton::clicked, this,
          [this] { AppRouter::instance().pushLocation(QStringLiteral("/reminder/") + id_ + QStringLiteral("/edit")); });
  more_ = bar_->addAction(QStringLiteral("reminderMore"), QStringLiteral("round/more_vert"), QString());
  connect(more_, &QToolButton::clicked, this, &ReminderDetailScreen::menu);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("reminderMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget;
  content_->setMaximumWidth(720);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(16, 8, 16, 16);
  contentLayout_->setSpacing(12);
  area->setWidget(centredBody(area, content_));
  area->viewport()->setAutoFillBackground(false);
  scroll_ = area;

  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("reminderDoneBtn"));
  done_->setMinimumHeight(52);
  done_->setCursor(Qt::PointingHandCursor);
  connect(done_, &QPushButton::clicked, this, &ReminderDetailScreen::tapDone);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(16, 8, 16, 16);
  bottom->addWidget(done_);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The message, the circle and the scroll area each have stretch 1, and render() shows exactly
  // one of them at a time, so whichever is visible fills the space between the bar and the done
  // button.
  l->addWidget(message_, 1);
  loading_ = new ReminderLoadingArc(this);
  loading_->setObjectName(QStringLiteral("reminderLoading"));
  loading_->hide();
  l->addWidget(loading_, 1);
  l->addWidget(scroll_, 1);
  l->addLayout(bottom);

  // render() reads the texts and the viewer's permissions afresh, so a change of language, viewer
  // or app mode only needs to schedule another one.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(walletViewerProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](auto&) { scheduleRender(); });
  rebuildWatches();
  scheduleRender();
}

// The row is watched by id, and the parties only if a business is active at this moment. Without
// one parties_ stays empty, and the reminder is shown with no person chip or card.
void ReminderDetailScreen::rebuildWatches() {
  if (!container_) return;
  watch_ = ReminderQueries(container_->read(dbProvider)).watchReminder(id_);
  watch_->listen(this, [this](const std::optional<Reminder>& row) {
    // The row is filtered before it is stored, so a reminder these screens may not show looks the
    // same as one that doesn't exist. answered_ is set even for an empty answer; that is what
    // turns the progress circle into the "not here any more" text.
    reminder_ = reminderForScreens(row);
    answered_ = true;
    scheduleRender();
  });
  if (const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value()) {
    partiesWatch_ = watchReminderParties(*container_, *biz);
    partiesWatch_->listen(this, [this](const ReminderParties& p) {
      parties_ = p;
      scheduleRender();
    });
  }
}

// The label exists only while the reminder's content is shown; in the loading, blocked and missing
// states the pointer is null and the answer is an empty string.
QString ReminderDetailScreen::whenText() const { return when_ ? when_->text() : QString(); }
QString ReminderDetailScreen::headlineText() const { return headline_ ? headline_->text() : QString(); }
bool ReminderDetailScreen::showsDetails() const { return details_ != nullptr; }

// Does nothing before a showable reminder has arrived, or when called again while the toggle call
// below is still running.
void ReminderDetailScreen::tapDone() {
  if (busy_ || !container_ || !reminder_) return;
  busy_ = true;
  done_->setEnabled(false);
  QPointer<ReminderDetailScreen> self = this;
  // The destructor clears the busy flag and enables the button on leaving tapDone(), however that
  // happens. It goes through a QPointer, so nothing is touched if the page was destroyed during
  // the call.
  struct Release {
    QPointer<ReminderDetailScreen> s;
    ~Release() {
      if (!s) return;
      s->busy_ = false;
      s->done_->setEnabled(true);
    }
  } release{self};
  toggleReminderDone(this, *container_, *reminder_);
}

namespace {
// The reminder is passed by value because the coroutine is suspended while the question is open;
// meanwhile the watch may replace reminder_ or the page may go away. The copy lives in the
// coroutine's frame.
QCoro::Task<> confirmDeleteTask(QPointer<ReminderDetailScreen> self, QPointer<ProviderContainer> container, Reminder r) {
  const Strings& s = currentStrings();
  // "Delete" in the money red.
  const bool yes = co_await confirmDangerDialog(self, keyedText(s, "rmDeleteBody", "It will be taken off your list."),
                                          keyedText(s, "rmDeleteTitle", "Delete this reminder?"), s[Txt::deleteAction],
                                          QStringLiteral("Cancel"));
  // Both pointers are checked again after the wait, since the page or the container may have been
  // destroyed while the dialog was open.
  if (!yes || !self || !container) co_return;
  // The window stays when the page closes: the undo snack lives there.
  QPointer<QWidget> window = self->window();
  // The window was looked up before this call, and nothing after it uses self. The deletion needs
  // just the window, the container and the copied row, so it still works if closing destroys the
  // page.
  closeWalletPage(self);
  if (window) deleteReminderWithUndo(window, *container, r);
}
}  // namespace

void ReminderDetailScreen::confirmDelete() {
  if (!reminder_) return;
  spawn(confirmDeleteTask(this, container_, *reminder_), this, QStringLiteral("reminder delete"));
}

// The actions hold a guarded pointer to the page and check it when tapped, because the sheet runs
// on its own after this method has returned. Delete goes through confirmDelete(), so the question
// is asked here too.
void ReminderDetailScreen::menu() {
  if (!reminder_) return;
  const Strings& s = currentStrings();
  QPointer<ReminderDetailScreen> self = this;
  QList<SheetAction> actions;
  actions.append({QStringLiteral("round/edit"), s[Txt::pEdit], std::nullopt, [self] {
                    if (self) AppRouter::instance().pushLocation(QStringLiteral("/reminder/") + self->id_ + QStringLiteral("/edit"));
                  }, {}, false, QStringLiteral("reminderMenuEdit")});
  actions.append({QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt, [self] {
                    if (self) self->confirmDelete();
                  }, {}, true, QStringLiteral("reminderMenuDelete")});
  spawn(showActionSheet(this, actions), this, QStringLiteral("reminder menu"));
}

// Sets the bar, decides which of the three states is visible, and returns early unless there is a
// reminder to show. Otherwise it builds the header, details, person, photos and written-on line in
// that order, and finally restyles the done button.
void ReminderDetailScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& theme = ThemeController::instance().theme();
  bar_->setTitle(keyedText(s, "rmTitle", "My reminders"));
  bar_->retheme();
  edit_->setToolTip(s[Txt::pEdit]);
  // Rebuilt from the row every time.
  while (QLayoutItem* it = contentLayout_->takeAt(0)) {
    // The widget is deleted later through the event loop, so an event it is still handling can
    // finish. The layout item is a separate object that doesn't own the widget, so it is freed on
    // its own.
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  // These pointers referred to widgets that were just scheduled for deletion. They are cleared
  // before the early returns below, so the accessors report nothing in the blocked and missing
  // states.
  personCard_ = nullptr;
  when_ = headline_ = nullptr;
  details_ = nullptr;
  personTarget_.clear();

  const bool blocked = reminderScreensBlocked(*container_);
  // A row with deletedAt counts as missing. Before the first answer reminder_ is empty and
  // answered_ false, so only the circle shows; after an empty answer loading is false and the
  // message takes its place. Blocked wins over both, since loading requires !blocked.
  const bool missing = !reminder_ || reminder_->deletedAt().has_value();
  // Until the first answer a progress circle stands where the reminder will be.
  const bool loading = !blocked && missing && !answered_;
  loading_->setVisible(loading);
  message_->setVisible((blocked || missing) && !loading);
  scroll_->setVisible(!blocked && !missing);
  done_->setVisible(!blocked && !missing);
  edit_->setVisible(!blocked && !missing);
  more_->setVisible(!blocked && !missing);
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.sky.muted.name()));
  if (blocked) {
    message_->setText(s[Txt::noAccessToThis]);
    return;
  }
  if (missing) {
    message_->setText(answered_ ? keyedText(s, "rmNotFound", "This reminder is not here any more.") : QString());
    return;
  }
  const Reminder& r = *reminder_;
  // The time is read once, so the bucket, which picks the colour and the late chip, and the text
  // of the due label are worked out from the same moment.
  const QDateTime nowLocal = Clock::current().now().toLocalTime();
  const bool h24 = systemUses24HourClock();
  const ReminderBucket bucket = reminderBucket(r, nowLocal);
  const bool done = reminderIsDone(r);
  // Done is tested before the bucket, here and for the chip below: a ticked reminder whose time
  // has passed is muted and marked done, not late.
  const QColor colour = done ? theme.sky.muted : reminderBucketColor(theme, bucket);
  const QStringList photos = decodeReminderImages(r.imagesJson());
  std::optional<ReminderParty> party;
  // Stays empty until the parties have answered, or when the id is not among them; the chip and
  // the person card are then left out, and a later answer renders the page again.
  if (r.partyId() && parties_.contains(*r.partyId())) party = parties_.value(*r.partyId());

  // The header card.
  auto* head = new QWidget(content_);
  head->setObjectName(QStringLiteral("reminderHead"));
  head->setAttribute(Qt::WA_StyledBackground, true);
  head->setStyleSheet(QStringLiteral("#reminderHead { background: %1; border: 1px solid %2; border-radius: 16px; }")
                          .arg(rgba(colour, 0.08), rgba(colour, 0.35)));
  auto* hl = new QVBoxLayout(head);
  hl->setContentsMargins(16, 14, 16, 14);
  hl->setSpacing(8);
  auto* line = new QHBoxLayout;
  auto* icon = new QLabel(head);
  icon->setPixmap(IconRegistry::pixmap(reminderHasNoDate(r) ? QStringLiteral("outlined/push_pin") : QStringLiteral("outlined/schedule"),
                                       20, colour));
  when_ = new QLabel(reminderWhenLabel(s, r, nowLocal, h24), head);
  when_->setObjectName(QStringLiteral("reminderWhen"));
  when_->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; font-size: 15px; background: transparent;").arg(colour.name()));
  line->addWidget(icon);
  line->addWidget(when_, 1);
  if (done)
    line->addWidget(new ReminderChip(keyedText(s, "rmDoneTab", "Done"), QStringLiteral("filled/check_circle"), theme.sky.muted, true, head));
  else if (bucket == ReminderBucket::late)
    line->addWidget(new ReminderChip(keyedText(s, "rmLate", "Late"), QString(), colour, true, head));
  hl->addLayout(line);
  // Kept in a variable because the details card below is compared with it.
  const QString headlineText = reminderHeadline(s, r);
  headline_ = new QLabel(headlineText, head);
  headline_->setObjectName(QStringLiteral("reminderHeadline"));
  headline_->setWordWrap(true);
  headline_->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 800; background: transparent; %2")
                               .arg((done ? theme.sky.muted : theme.sky.ink).name(),
                                    done ? QStringLiteral("text-decoration: line-through;") : QString()));
  hl->addWidget(headline_);
  const std::optional<QString> repeat = reminderRepeatLabel(s, r.repeatRule());
  if (repeat || party) {
    auto* chips = new ChipFlow(head, 6);
    if (repeat) chips->add(new ReminderChip(*repeat, QStringLiteral("outlined/event_repeat"), theme.sky.muted, false));
    if (party) chips->add(new ReminderChip(party->name, QStringLiteral("outlined/person_outline"), theme.sky.muted, false));
    hl->addWidget(chips);
  }
  contentLayout_->addWidget(head);

  // The details.
  const QString note = r.note().value_or(QString()).trimmed();
  // The note gets its own card only if it adds something to the headline. With the note " Pay rent
  // " and the headline "Pay rent", the trimmed texts match, so no card is made and showsDetails()
  // is false.
  if (!note.isEmpty() && note != headlineText) {
    details_ = reminderCard(content_, QStringLiteral("reminderDetails"));
    auto* dl = new QVBoxLayout(details_);
    dl->setContentsMargins(16, 14, 16, 14);
    auto* text = new QLabel(note, details_);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; background: transparent; border: none;").arg(theme.sky.ink.name()));
    dl->addWidget(text);
    contentLayout_->addWidget(details_);
  }

  // The person.
  if (party) {
    const WalletViewer& viewer = walletViewerOf(*container_);
    // Any kind other than "supplier" is treated as a customer. The target is set only with the
    // matching permission: a customer with id c1 gives "/customer/c1" for a viewer with
    // view_customers. Without it the card still shows the name, but has no arrow, hand cursor or
    // tap.
    const bool supplier = party->kind == u"supplier";
    if (supplier && viewer.hasPerm(QStringLiteral("view_suppliers"))) personTarget_ = QStringLiteral("/supplier/") + *r.partyId();
    else if (!supplier && viewer.hasPerm(QStringLiteral("view_customers")))
      personTarget_ = QStringLiteral("/customer/") + *r.partyId();
    personCard_ = reminderCard(content_, QStringLiteral("reminderPerson"));
    auto* pl = new QHBoxLayout(personCard_);
    pl->setContentsMargins(14, 10, 14, 10);
    // The party's photo in the circle when it has one, else its initial.
    auto* avatar = new AvatarCircle(party->name, 18, party->photoKey, personCard_);
    avatar->setObjectName(QStringLiteral("reminderPersonAvatar"));
    // One line: a long name ends with an ellipsis.
    auto* name = new AutoText(controls::labelContent(party->name, controls::fontPx(14, 700), theme.sky.ink, 1), personCard_);
    name->setObjectName(QStringLiteral("reminderPersonName"));
    pl->addWidget(avatar);
    pl->addWidget(name, 1, Qt::AlignVCenter);
    if (!personTarget_.isEmpty()) {
      auto* chevron = new QLabel(personCard_);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, theme.sky.muted));
      chevron->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
      pl->addWidget(chevron);
      personCard_->setCursor(Qt::PointingHandCursor);
      // The tap holds its own copy of the target, as personTarget_ is cleared at the start of each
      // render.
      const QString target = personTarget_;
      new TapFilter(personCard_, [target] { AppRouter::instance().pushLocation(target); });
    }
    contentLayout_->addWidget(personCard_);
  }

  // The photos.
  if (!photos.isEmpty()) {
    auto* box = reminderCard(content_, QStringLiteral("reminderPhotos"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(8);
    QPointer<ReminderDetailScreen> self = this;
    int n = 0;
    for (const QString& ref : photos) {
      auto* img = new UploadableImage(*container_, ref, ImageFit::cover, true);
      img->setFixedSize(92, 92);
      img->setCursor(Qt::PointingHandCursor);
      new TapFilter(img, [self, ref] {
        if (self) spawn(showImagePreview(self, std::nullopt, ref), self, QStringLiteral("reminder photo"));
      });
      // Three photos to a row: the fourth has n = 3 and goes to row 1, column 0. Adding the image
      // to the grid also makes the card its parent.
      grid->addWidget(img, n / 3, n % 3, Qt::AlignLeft);
      ++n;
    }
    // Column 3 holds no photo and takes the spare width, which keeps the thumbnails together on
    // the left.
    grid->setColumnStretch(3, 1);
    contentLayout_->addWidget(box);
  }

  // The day is the local one: a reminder written at 21:30 UTC carries the next day's date at
  // UTC+5.
  auto* written = new QLabel(keyedText(s, "rmCreated", "Written on") + QStringLiteral(": ") +
                                 formatDate(r.createdAt().toLocalTime()),
                             content_);
  written->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.sky.muted.name()));
  contentLayout_->addWidget(written);
  contentLayout_->addStretch(1);

  // The done button.
  QString label;
  QString iconName = QStringLiteral("outlined/check_circle");
  QColor fillColour = theme.scheme.primary;
  QColor textColour = Qt::white;
  // A done reminder offers the way back. One that repeats, has a repeat label and has a date says
  // "Done for now"; the rest, including a repeating one without a date, say "Mark done".
  if (done) {
    label = keyedText(s, "rmMarkPending", "Move back to To do");
    iconName = QStringLiteral("round/undo");
    fillColour = theme.sky.muted;
    textColour = theme.sky.card;
  } else if (r.repeatRule() && reminderRepeatLabel(s, r.repeatRule()) && !reminderHasNoDate(r)) {
    label = keyedText(s, "rmDoneForNow", "Done for now");
  } else {
    label = keyedText(s, "rmMarkDone", "Mark done");
  }
  // The button sits outside the scrolled content, so it is not rebuilt with it: its text, icon and
  // colours are all set on each render, and nothing of the previous state remains.
  done_->setText(label);
  done_->setIcon(QIcon(IconRegistry::pixmap(iconName, 20, textColour)));
  done_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; "
                                      "font-weight: 700; font-size: 15px; }")
                           .arg(fillColour.name(), textColour.name()));
}

// Ties the screen's name to a factory, which takes the reminder id from the route's "id" argument.
void registerReminderDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ReminderDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ReminderDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
