/*
 * Shows the shop one complaint with its reply thread, and lets permitted staff change its status
 * or delete it. The base class supplies the bar, the reply bar and the complaint row; this class
 * adds the menu, the header and the customer's party row. Changes to the row, the party, the
 * permission or the day lead to a scheduled render, which reads the current state again and picks
 * between the message and the thread. Status and delete run as coroutines that hold the page
 * weakly, since it can close while they wait.
 */
#include "features/comms/complaint_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/providers/clock_step.h"
#include "core/auth/permission_providers.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/social_repos.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"

namespace qirvane {

using db::Complaint;

namespace {
// The shop's page: closer margins and a larger send button than the customer's.
const ReplyThreadLook kShopThreadLook{QStringLiteral("complaint"), QMargins(12, 8, 12, 0), QMargins(12, 8, 12, 8),
                                      QMargins(12, 6, 12, 6), QMargins(6, 8, 8, 8), 6, 46, 48, 48};
}  // namespace

// Arranges the widgets the base constructor has already made, then starts the listeners and, last,
// the reading.
ComplaintDetailScreen::ComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : ComplaintThreadScreen(container, std::move(id), kShopThreadLook, parent) {
  setObjectName(QStringLiteral("ComplaintDetailScreen"));
  menuBtn_ = bar_->addAction(QStringLiteral("complaintMenu"), QStringLiteral("round/more_vert"), QString());
  connect(menuBtn_, &QToolButton::clicked, this, [this] {
    if (!container_) return;
    // The sheet's action can fire after the page is gone, so it holds a guarded pointer instead of
    // a bare this.
    QPointer<ComplaintDetailScreen> self = this;
    SheetAction del;
    del.icon = QStringLiteral("round/delete");
    del.label = currentStrings()[Txt::deleteAction];
    del.danger = true;
    del.key = QStringLiteral("complaintDelete");
    del.onSelect = [self] {
      if (self) self->deleteComplaint();
    };
    // The menu's anchor is the button's bottom left corner: for a button 48 high, the point 48
    // below its top edge.
    spawn(showActionMenuAt(this, menuBtn_->mapToGlobal(QPoint(0, menuBtn_->height())), {del}), this,
          QStringLiteral("complaint menu"));
  });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(message_, 1);
  l->addWidget(centredBody(this, body_), 1);

  // The new value is ignored here because render asks allowed() again, which keeps the permission
  // test in one place.
  container.listen(hasPermProvider(QStringLiteral("handle_complaints")), this, [this](bool&) { scheduleRender(); });
  // The header's day and the thread's separators say Today and Yesterday of the day that is.
  onNewDay(container, this, [this](const QDate&) {
    scheduleRender();
    update();  // the thread's painted separators too
  });
  // Comes last so that the menu button and layout exist before any row leads to a render. It also
  // can't move into the base constructor, where virtual calls would not yet reach this class's
  // overrides.
  startReading();
}

// The first complaint row starts the party watch, and the flag keeps later rows from starting
// another. The direct read gives the first render a name to show without waiting for the watch,
// whose values then replace it.
void ComplaintDetailScreen::rowArrived() {
  if (complaint_ && !partyRead_ && container_) {
    partyRead_ = true;
    AppDb& db = container_->read(dbProvider);
    party_ = Phase2Queries(db).getPartyById(complaint_->partyId());
    partyWatch_ = Phase1Queries(db).watchParty(complaint_->partyId());
    partyWatch_->listen(this, [this](const std::optional<db::Party>& p) {
      party_ = p;
      scheduleRender();
    });
  }
  scheduleRender();
}

void ComplaintDetailScreen::replied() { requestSync(*container_); }

// Reads the permission afresh on each call; once the container is destroyed the answer is no.
bool ComplaintDetailScreen::allowed() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("handle_complaints")));
}

// True before the complaint has been read as well as after its deletion, so callers that must tell
// the two apart also look at loaded_. A false result means complaint_ may be dereferenced.
bool ComplaintDetailScreen::gone() const { return !complaint_ || complaint_->deletedAt().has_value(); }

QString ComplaintDetailScreen::titleText() const { return fullBarTitle(bar_); }

void ComplaintDetailScreen::rebuildHeader() {
  if (!container_ || gone()) return;
  const Complaint& c = *complaint_;
  // Joins the values the header draws, so a changed value gives a new key. A deleted party adds
  // "|x" because the avatar and name then change although the stored name does not. A null title
  // and an empty one give the same key, and both draw no heading. Anything new shown in the header
  // from these rows has to be added here too.
  const QString key = c.status() + QLatin1Char('|') + c.title().value_or(QString()) + QLatin1Char('|') + c.body() +
                      QLatin1Char('|') + c.imagesJson() + QLatin1Char('|') + (party_ ? party_->name() + QLatin1Char('|') +
                                                                   party_->photoUrl().value_or(QString()) +
                                                                   (party_->deletedAt() ? QStringLiteral("|x") : QString())
                                                             : QString()) +
                      QLatin1Char('|') + complaintDayLabel(currentStrings(), c.createdAt());  // turns over at midnight
  QVBoxLayout* l = beginHeader(key, 14, 12);
  // Without a layout there is nothing to fill, and endHeader is not reached either.
  if (!l) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  // A party not yet read and a deleted one look the same: "?" in the avatar, a dash for the name
  // and no photo.
  const bool known = party_ && !party_->deletedAt();
  top->addWidget(new AvatarCircle(known ? party_->name() : QStringLiteral("?"), 18,
                                  known ? party_->photoUrl() : std::nullopt, header_));
  auto* name = new QLabel(known ? party_->name() : QStringLiteral("—"), header_);
  name->setObjectName(QStringLiteral("complaintParty"));
  name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1; background: transparent; border: none;").arg(t.sky.ink.name()));
  new ElideLabelText(name, name->text());
  top->addWidget(name, 1);
  top->addWidget(new ComplaintStatusChip(c.status(), 11.5, header_));
  l->addLayout(top);
  const QString title = c.title().value_or(QString());
  if (!title.isEmpty()) {
    auto* tl = new QLabel(title, header_);
    tl->setObjectName(QStringLiteral("complaintHeading"));
    tl->setWordWrap(true);
    tl->setStyleSheet((controls::cssFontSize(15.5) + QStringLiteral(" font-weight: 800; color: %1; background: transparent; border: none;"))
                          .arg(t.sky.ink.name()));
    l->addSpacing(8);
    l->addWidget(tl);
  }
  auto* bodyText = new QLabel(c.body(), header_);
  bodyText->setObjectName(QStringLiteral("complaintBody"));
  bodyText->setWordWrap(true);
  bodyText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bodyText->setStyleSheet(QStringLiteral("font-size: 14px; color: %1; background: transparent; border: none;").arg(t.sky.ink.name()));
  l->addSpacing(6);
  l->addWidget(bodyText);
  addHeaderPhotos(l, 8);
  auto* day = new QLabel(complaintDayLabel(s, c.createdAt()), header_);
  day->setObjectName(QStringLiteral("complaintDay"));
  day->setStyleSheet((controls::cssFontSize(11.5) + QStringLiteral(" color: %1; background: transparent; border: none;")).arg(t.sky.muted.name()));
  l->addSpacing(6);
  l->addWidget(day);
  auto* change = new QPushButton(s[Txt::changeStatus], header_);
  change->setObjectName(QStringLiteral("complaintChangeStatus"));
  change->setMinimumHeight(48);
  change->setCursor(Qt::PointingHandCursor);
  change->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/event_repeat"), 18, t.sky.primary)));
  change->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; font-weight: 700; font-size: 14px; }")
                            .arg(t.sky.selected.name(), t.sky.primary.name()));
  // The button is made anew with each header, so it is connected here and not in the constructor.
  connect(change, &QPushButton::clicked, this, &ComplaintDetailScreen::changeStatus);
  l->addSpacing(8);
  l->addWidget(change);
  endHeader();
}

// A complaint that went before the page heard of it opens no sheet and asks no question:
// the page turns to "No results" instead.
void ComplaintDetailScreen::changeStatus() {
  // Permission and the complaint's state are tested at the moment of the click, as either may have
  // changed since the button was drawn.
  if (!gone() && allowed() && stillLive()) spawn(statusTask(this), this, QStringLiteral("complaint status"));
}

// Static with a guarded pointer, because a member coroutine would keep using this after the page
// had been destroyed.
QCoro::Task<> ComplaintDetailScreen::statusTask(QPointer<ComplaintDetailScreen> self) {
  if (!self || !self->container_ || self->gone()) co_return;
  co_await showComplaintStatusSheet(self, *self->container_, *self->complaint_);
}

void ComplaintDetailScreen::deleteComplaint() {
  if (!gone() && allowed() && stillLive()) spawn(deleteTask(this), this, QStringLiteral("complaint delete"));
}

QCoro::Task<> ComplaintDetailScreen::deleteTask(QPointer<ComplaintDetailScreen> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(self, s[Txt::deleteComplaintQ], s[Txt::deleteAction], s[Txt::deleteAction], s[Txt::cancel]);
  // The page may have closed or the complaint gone while the question was open, so everything is
  // tested again before the row is used. The order matters: self comes before its members, and
  // gone() before complaint_ is dereferenced.
  if (!yes || !self || !self->container_ || self->gone()) co_return;
  self->container_->read(complaintRepoProvider).softDelete(complaintActor(), *self->complaint_);
  requestSync(*self->container_);
  // Tested once more, since the page is about to be used after calls that run other code.
  if (!self) co_return;
  closeWalletPage(self);
}

void ComplaintDetailScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  const bool ok = allowed();
  // An empty title covers a missing one, a complaint that is gone and a reader without permission;
  // in each case the bar falls back to the general word for complaints, so a title is not shown to
  // someone without access.
  const QString title = ok && !gone() ? complaint_->title().value_or(QString()) : QString();
  bar_->retheme();
  setOneLineBarTitle(bar_, title.isEmpty() ? s[Txt::complaints] : title);
  menuBtn_->setVisible(ok && !gone());
  const bool showBody = ok && !gone();
  // The wrapper around body_ is hidden, not body_ alone, because the wrapper is what holds the
  // stretch in the page's layout and would otherwise keep its share of the height beside the
  // message.
  body_->parentWidget()->setVisible(showBody);
  // With permission but before the first read, both the body and the message stay hidden, so the
  // page is blank for a moment instead of claiming "No results". Without permission the message
  // shows at once, loaded or not.
  message_->setVisible(!showBody && (!ok || loaded_));
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    return;
  }
  // Returning here keeps the code below from running without a live complaint.
  if (gone()) {
    message_->setText(loaded_ ? s[Txt::noResults] : QString());
    return;
  }
  rebuildHeader();
  // Until the party has been read, or when it has no linked user, the thread is built without a
  // customer's user id; the party watch schedules another render when the row comes.
  showThread(buildComplaintThread(updates_, party_ ? party_->linkedUserId() : std::nullopt));

  paintReplyThreadBar(page_, kShopThreadLook, t, s, busy_);
  // Photos can't be picked while busy_ is set; the next render after it clears enables the button
  // again.
  page_.photoBtn->setEnabled(!busy_);
  page_.reply->setStyleSheet((QStringLiteral("QPlainTextEdit { background: %1; border: 1.4px solid transparent; border-radius: 22px; color: %2; ") +
                              controls::cssFontSize(14.5) + QStringLiteral(" } QPlainTextEdit:focus { border-color: %3; }"))
                            .arg(t.sky.fill.name(), t.sky.ink.name(), t.sky.primary.name()));
  page_.sendBtn->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/send"), 20, Qt::white)));
  page_.sendBtn->setIconSize(QSize(20, 20));
}

void registerComplaintDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ComplaintDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The complaint's id comes from the route's "id" argument, and the given parent
                   // owns the new page.
                   return new ComplaintDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
