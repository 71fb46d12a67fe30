/*
 * Runs the form that records a new complaint. The customer, status and staged photo keys live in
 * members, while the title and description live in their text fields. Setters change a member and
 * schedule render(), which redraws from that state; the photo strip is the exception and is
 * refilled by rebuildPhotos(). save() checks the input, sets saving_ to lock the form, writes
 * through the complaint repository, then either unlocks the form or replaces this page with the
 * new complaint's page. The two pickers are coroutines that may finish after the screen is gone,
 * so they hold it through a QPointer.
 */
#include "features/comms/complaint_new_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/social_repos.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// The lasting widgets are built once here, without translated text or theme colours; render()
// supplies those, so it can run again at any time. The listeners come last because their callbacks
// touch widgets made above them.
ComplaintNewScreen::ComplaintNewScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ComplaintNewScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("complaintNewMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  form_ = new QWidget;
  form_->setMaximumWidth(720);
  auto* l = new QVBoxLayout(form_);
  l->setContentsMargins(16, 16, 16, 16);
  l->setSpacing(0);

  customerTile_ = new QPushButton(form_);
  customerTile_->setObjectName(QStringLiteral("complaintCustomer"));
  customerTile_->setMinimumHeight(58);
  customerTile_->setCursor(Qt::PointingHandCursor);
  auto* tl = new QHBoxLayout(customerTile_);
  tl->setContentsMargins(12, 10, 12, 10);
  // A click during a save opens no picker, so the customer stays the one being written.
  connect(customerTile_, &QPushButton::clicked, this, [this] {
    if (!saving_) spawn(pickCustomer(this), this, QStringLiteral("complaint customer"));
  });
  l->addWidget(customerTile_);

  // Each field keeps its label over it, so a filled form still says which is which.
  titleLabel_ = new QLabel(form_);
  titleLabel_->setObjectName(QStringLiteral("complaintTitleLabel"));
  title_ = new QLineEdit(form_);
  title_->setObjectName(QStringLiteral("complaintTitle"));
  title_->setMinimumHeight(44);
  titleLabel_->setBuddy(title_);
  l->addSpacing(12);
  l->addWidget(titleLabel_);
  l->addSpacing(4);
  l->addWidget(title_);

  bodyLabel_ = new QLabel(form_);
  bodyLabel_->setObjectName(QStringLiteral("complaintBodyLabel"));
  body_ = new QTextEdit(form_);
  body_->setObjectName(QStringLiteral("complaintBodyField"));
  // Pasted formatting is dropped on entry, which matches save(): it reads the field as plain text.
  body_->setAcceptRichText(false);
  body_->setMinimumHeight(84);
  body_->setMaximumHeight(150);
  bodyLabel_->setBuddy(body_);
  l->addSpacing(12);
  l->addWidget(bodyLabel_);
  l->addSpacing(4);
  l->addWidget(body_);

  photosHost_ = new QWidget(form_);
  photosLayout_ = new QVBoxLayout(photosHost_);
  photosLayout_->setContentsMargins(0, 12, 0, 0);
  photosLayout_->setSpacing(8);
  l->addWidget(photosHost_);

  statusLabel_ = new QLabel(QStringLiteral("Status").toUpper(), form_);
  l->addSpacing(16);
  l->addWidget(statusLabel_);
  statusChips_ = new ChipFlow(form_, 7);
  l->addSpacing(6);
  l->addWidget(statusChips_);

  save_ = new QPushButton(form_);
  save_->setObjectName(QStringLiteral("complaintSave"));
  save_->setMinimumHeight(48);
  save_->setCursor(Qt::PointingHandCursor);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  l->addSpacing(20);
  l->addWidget(save_);
  l->addStretch(1);

  scroll_ = centredScroll(this, form_, QStringLiteral("complaintNewScroll"));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(bar_);
  // Both widgets have stretch 1, but render() shows only one of them, so whichever is visible
  // fills the space under the bar.
  root->addWidget(message_, 1);
  root->addWidget(scroll_, 1);

  // A language change needs both calls: the add tile gets its text when it is constructed, so
  // render() alone would leave the old wording on it.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    rebuildPhotos();
    scheduleRender();
  });
  container.listen(hasPermProvider(QStringLiteral("handle_complaints")), this, [this](bool&) { scheduleRender(); });
  rebuildPhotos();
  scheduleRender();
}

// Reads the permission afresh on each call, so save() sees a right that was withdrawn while the
// form was open. A container that is gone counts as no permission.
bool ComplaintNewScreen::allowed() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("handle_complaints")));
}

// isVisibleTo(this) asks whether the label would show if the screen were shown, so the answer is
// also right before the screen itself is visible.
QString ComplaintNewScreen::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

void ComplaintNewScreen::setCustomer(const db::Party& party) {
  customer_ = party;
  scheduleRender();
}

void ComplaintNewScreen::chooseStatus(const QString& status) {
  // An unknown status is ignored and the earlier choice stays, so status_ holds either its initial
  // "pending" or a value from kComplaintStatuses.
  if (!kComplaintStatuses.contains(status)) return;
  status_ = status;
  scheduleRender();
}

void ComplaintNewScreen::addStagedPhoto(const QString& key) {
  // The limit is checked here as well as by the add tile, because staging is asynchronous and the
  // list can change before it ends. With six keys held, a seventh is ignored.
  if (photos_.size() >= kMaxPhotos) return;
  photos_.append(key);
  rebuildPhotos();
}

void ComplaintNewScreen::removePhoto(const QString& key) {
  if (saving_) return;
  // Removes every equal key: taking "a" from a, b, a leaves only b.
  photos_.removeAll(key);
  rebuildPhotos();
}

void ComplaintNewScreen::rebuildPhotos() {
  // Cleared first so that addPhotoTile() answers null when no tile is made below, for example once
  // six photos are held.
  addPhoto_ = nullptr;
  if (!container_) return;
  QPointer<ComplaintNewScreen> self = this;
  refillComplaintPhotos(photosLayout_, photosHost_, *container_, photos_, saving_, [self](const QString& key) {
    if (self) self->removePhoto(key);
  }, 56);
  // With five photos the tile is still offered; the sixth takes it away, and removing one brings
  // it back through this same method.
  if (photos_.size() < kMaxPhotos && complaintPhotosAvailable(*container_)) {
    auto* add = new CalcDashedAdd(currentStrings()[Txt::addPhotos], [self] {
      if (self && !self->saving_) spawn(addPhotoTask(self), self, QStringLiteral("complaint photo"));
    }, {}, photosHost_);
    add->setObjectName(QStringLiteral("complaintAddPhoto"));
    addPhoto_ = add;
    photosLayout_->addWidget(add);
  }
  // Hiding the empty host also takes its 12 pixel top margin out of the form, so no gap is left
  // above the status caption.
  photosHost_->setVisible(photosLayout_->count() > 0);
}

// Static, with the screen passed as a QPointer, because the screen can be destroyed while the
// picker is open. A member coroutine would resume on a dangling this, hence the second check of
// self after the co_await.
QCoro::Task<> ComplaintNewScreen::pickCustomer(QPointer<ComplaintNewScreen> self) {
  if (!self || !self->container_) co_return;
  const std::optional<QString> biz = self->container_->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const std::optional<db::Party> got =
      co_await showRichPartyPickerSingle(self, *self->container_, *biz, QStringLiteral("customer"));
  // An empty answer from the picker leaves the customer chosen earlier in place.
  if (!self || !got) co_return;
  self->setCustomer(*got);
}

QCoro::Task<> ComplaintNewScreen::addPhotoTask(QPointer<ComplaintNewScreen> self) {
  if (!self || !self->container_) co_return;
  const std::optional<QString> biz = self->container_->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const std::optional<QString> key = co_await stageComplaintPhoto(self, *self->container_, *biz);
  // As in pickCustomer(), self is tested again after the wait. Without a key the photo list stays
  // as it was.
  if (!self || !key) co_return;
  self->addStagedPhoto(*key);
}

// The guards run from silent to spoken: a save already running, no permission or no active
// business returns none without a word, while a missing customer or description shows a snack. The
// form is not locked until these checks pass, so the early returns have nothing to undo.
std::optional<QString> ComplaintNewScreen::save() {
  if (saving_ || !container_ || !allowed()) return std::nullopt;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return std::nullopt;
  const Strings& s = currentStrings();
  if (!customer_) {
    showSnack(this, s[Txt::selectCustomer], {.error = true});
    return std::nullopt;
  }
  const QString body = body_->toPlainText().trimmed();
  // The text is trimmed first, so a description of only spaces or line breaks counts as empty.
  if (body.isEmpty()) {
    showSnack(this, s[Txt::writeTheProblem], {.error = true});
    return std::nullopt;
  }
  // The flag must be set before the two calls below, since both read it to lock their widgets.
  // renderNow() is used because the write follows within this same call.
  saving_ = true;
  rebuildPhotos();
  renderNow();
  const QString title = title_->text().trimmed();
  // A complaint that cannot be stored shows the error snack; the form keeps what was typed.
  // A customer trashed while the form was open is said so, and nothing was written.
  bool gone = false;
  // There are two layers of optional: the inner one is what the lambda answers, the outer one is
  // what userWriteValue adds. value_or flattens them, so a failed write and a trashed customer
  // both arrive below as an empty value, and only the gone flag tells them apart.
  const std::optional<QString> written = userWriteValue(
      this,
      [&]() -> std::optional<QString> {
        try {
          return container_->read(complaintRepoProvider)
              .open(complaintActor(), body, *biz, photos_, customer_->id(),
                    title.isEmpty() ? std::nullopt : std::optional<QString>(title), true, status_);
        } catch (const RowGone&) {
          gone = true;
          return std::nullopt;
        }
      },
      QStringLiteral("new complaint")).value_or(std::nullopt);
  if (gone) showSnack(this, s[Txt::deletedFindInTrash], {.error = true});
  // Unlocks the form so that the user can try again. The photo strip needs its own rebuild because
  // render() does not touch it.
  if (!written) {
    saving_ = false;
    rebuildPhotos();
    scheduleRender();
    return std::nullopt;
  }
  const QString id = *written;
  requestSync(*container_);
  // The new complaint takes the form's place in the back history.
  const QString location = QStringLiteral("/complaint/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
  // Closing the page may destroy this screen, so from there on only locals are used, and members
  // are reached through self once it is known to be alive.
  QPointer<ComplaintNewScreen> self = this;
  closeWalletPage(this);
  AppRouter::instance().pushLocation(location);
  if (self) {
    self->saving_ = false;
    self->scheduleRender();
  }
  return id;
}

// Can run any number of times: the customer tile's contents and the status chips are rebuilt,
// while the other widgets only get new text, styles and enabled states. The text the user typed is
// never written here.
void ComplaintNewScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::newComplaint]);
  bar_->retheme();
  const bool ok = allowed();
  message_->setVisible(!ok);
  scroll_->setVisible(ok);
  // The rest is skipped while the form is hidden. If the permission arrives later, the listener
  // schedules another render, which fills the form in then.
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
    return;
  }
  // The customer tile.
  QHBoxLayout* tl = qobject_cast<QHBoxLayout*>(customerTile_->layout());
  // takeAt() hands the layout item to the caller, so it is deleted here; its widget is a separate
  // object and needs its own deletion. The spacing item has no widget, hence the test.
  while (QLayoutItem* it = tl->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  if (customer_) {
    tl->addWidget(new AvatarCircle(customer_->name(), 18, customer_->photoUrl(), customerTile_));
  } else {
    auto* icon = new QLabel(customerTile_);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setObjectName(QStringLiteral("complaintCustomerPick"));
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/person_search"), 20, t.sky.primary, devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(t.sky.selected.name()));
    tl->addWidget(icon);
  }
  auto* name = new QLabel(customerTile_);
  name->setObjectName(QStringLiteral("complaintCustomerName"));
  const QString shown = customer_ ? customer_->name() : s[Txt::selectCustomer];
  // Reserves 110 pixels for the tile's other contents: a 350 pixel tile leaves 240 for the name.
  // The floor of 80 covers a tile not yet laid out, as a width of 150 would otherwise leave just
  // 40.
  name->setText(QFontMetrics(walletFont(15, 700)).elidedText(shown, Qt::ElideRight, std::max(80, customerTile_->width() - 110)));
  name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1; background: transparent;")
                          .arg(customer_ ? t.sky.ink.name() : t.sky.muted.name()));
  tl->addSpacing(10);
  tl->addWidget(name, 1);
  auto* chevron = new QLabel(customerTile_);
  chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.sky.muted));
  chevron->setStyleSheet(QStringLiteral("background: transparent;"));
  tl->addWidget(chevron);
  customerTile_->setEnabled(!saving_);
  // The selector names the tile itself, so its border and background do not spread to the labels
  // inside it.
  customerTile_->setStyleSheet(QStringLiteral("QPushButton#complaintCustomer { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                   .arg(t.sky.card.name(), t.sky.line.name()));

  const QString field = QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px 10px; color: %3; font-size: 14px;")
                            .arg(t.sky.card.name(), t.sky.line.name(), t.sky.ink.name());
  const QString caption = QStringLiteral("color: %1; font-size: 12px; font-weight: 600; background: transparent;").arg(t.sky.muted.name());
  titleLabel_->setText(s[Txt::shortTitleOptional]);
  titleLabel_->setStyleSheet(caption);
  bodyLabel_->setText(s[Txt::writeTheProblem]);
  bodyLabel_->setStyleSheet(caption);
  // The shared declarations are wrapped in a type selector, because bare ones would also apply to
  // child widgets such as the text field's scroll bars.
  title_->setStyleSheet(QStringLiteral("QLineEdit { ") + field + QStringLiteral(" }"));
  body_->setStyleSheet(QStringLiteral("QTextEdit { ") + field + QStringLiteral(" }"));
  title_->setEnabled(!saving_);
  body_->setEnabled(!saving_);

  statusLabel_->setStyleSheet(
      (QStringLiteral("color: %1; ") + controls::cssFontSize(10.5) + QStringLiteral(" font-weight: 800; letter-spacing: 0.5px;"))
          .arg(t.sky.muted.name()));
  // The chips are made anew so that the selected one follows status_. Their callbacks hold a
  // QPointer and do nothing once the screen is gone.
  statusChips_->clear();
  QPointer<ComplaintNewScreen> self = this;
  for (const QString& st : kComplaintStatuses)
    statusChips_->add(new FilterChip(complaintStatusLabel(s, st), status_ == st, [self, st] {
      if (self) self->chooseStatus(st);
    }, {}, QStringLiteral("complaintNewStatus_") + st));

  save_->setText(s[Txt::save]);
  save_->setEnabled(!saving_);
  save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; font-weight: 700; font-size: 15px; } "
                                      "QPushButton:disabled { background: %3; color: %4; }")
                           .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), t.sky.fill.name(), t.sky.muted.name()));
}

// The route match is ignored: the form takes nothing from the location and starts empty.
void registerComplaintNewScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ComplaintNewScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ComplaintNewScreen(c, parent);
                 });
}

}  // namespace qirvane
