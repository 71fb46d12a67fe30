#include "features/portal/customer_complaint_detail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/social_repos.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/chat_providers.h"
#include "features/common/complaint_pieces.h"
#include "features/common/layout_aids.h"
#include "features/common/watched_list_model.h"
#include "features/portal/customer_mode.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

using db::Complaint;
using db::ComplaintUpdate;

QList<ComplaintThreadItem> buildCustomerComplaintThread(const QList<ComplaintUpdate>& updates,
                                                        const std::optional<QString>& currentUser,
                                                        const std::optional<QString>& linkedUserId) {
  const std::optional<QString> me = currentUser && !currentUser->isEmpty() ? currentUser : linkedUserId;
  QList<ComplaintThreadItem> out = buildComplaintThread(updates, std::nullopt);
  for (ComplaintThreadItem& item : out) {
    if (item.kind != ComplaintThreadItem::Kind::bubble) continue;
    // The shared painter draws the tinted bubble on the end side; here that is the
    // customer's own.
    item.shop = me && !me->isEmpty() && item.update.createdBy() == *me;
  }
  return out;
}

namespace {
QString ccdLabelCss(qreal px, int weight, const QColor& c) {
  return QStringLiteral("font-size: %1px; font-weight: %2; color: %3; background: transparent; border: none;")
      .arg(px)
      .arg(weight)
      .arg(c.name());
}
}  // namespace

CustomerComplaintDetailScreen::CustomerComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("CustomerComplaintDetailScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  auto* spinner = new QProgressBar(this);
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(140, 6);
  loading_ = spinner;
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("ccdMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  body_ = new QWidget(this);
  body_->setMaximumWidth(760);
  auto* hostW = new QWidget(body_);
  headerHost_ = new QVBoxLayout(hostW);
  headerHost_->setContentsMargins(16, 12, 16, 0);

  const ComplaintThreadView thread = newComplaintThreadView(container, body_, this, QStringLiteral("ccdThread"));
  list_ = thread.list;
  model_ = thread.model;

  stripHost_ = new QWidget(body_);
  stripHost_->setObjectName(QStringLiteral("ccdStaged"));
  stripLayout_ = new QVBoxLayout(stripHost_);
  stripLayout_->setContentsMargins(12, 6, 12, 0);

  composer_ = new QWidget(body_);
  composer_->setObjectName(QStringLiteral("ccdComposer"));
  auto* cl = new QHBoxLayout(composer_);
  cl->setContentsMargins(10, 4, 10, 8);
  cl->setSpacing(4);
  photoBtn_ = new QToolButton(composer_);
  photoBtn_->setObjectName(QStringLiteral("ccdAttach"));
  photoBtn_->setAutoRaise(true);
  photoBtn_->setFixedSize(44, 44);
  photoBtn_->setCursor(Qt::PointingHandCursor);
  connect(photoBtn_, &QToolButton::clicked, this, &CustomerComplaintDetailScreen::attach);
  reply_ = new QLineEdit(composer_);
  reply_->setObjectName(QStringLiteral("ccdReply"));
  reply_->setMinimumHeight(44);
  connect(reply_, &QLineEdit::returnPressed, this, &CustomerComplaintDetailScreen::send);
  sendBtn_ = new QToolButton(composer_);
  sendBtn_->setObjectName(QStringLiteral("ccdSend"));
  sendBtn_->setFixedSize(46, 46);
  sendBtn_->setCursor(Qt::PointingHandCursor);
  connect(sendBtn_, &QToolButton::clicked, this, &CustomerComplaintDetailScreen::send);
  cl->addWidget(photoBtn_, 0, Qt::AlignBottom);
  cl->addWidget(reply_, 1, Qt::AlignBottom);
  cl->addWidget(sendBtn_, 0, Qt::AlignBottom);

  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  bl->addWidget(hostW);
  auto* threadHost = new QWidget(body_);
  auto* th = new QVBoxLayout(threadHost);
  th->setContentsMargins(16, 6, 16, 6);
  th->addWidget(list_);
  bl->addWidget(threadHost, 1);
  bl->addWidget(stripHost_);
  bl->addWidget(composer_);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addStretch(1);
  l->addWidget(loading_, 0, Qt::AlignHCenter);
  l->addWidget(message_);
  l->addWidget(centredBody(this, body_), 100);
  l->addStretch(1);

  container.listen(stringsProvider, this, [this](AppStrings&) {
    headerKey_.clear();
    scheduleRender();
  });
  container.listen(myPartyProvider, this, [this](auto&) { follow(); }, true);

  AppDb* dbp = commsDb(container);
  if (!dbp) {
    loaded_ = true;  // nothing to read: "No results"
    scheduleRender();
    return;
  }
  const QString cid = id_;
  watch_ = dbp->watchInBackground<std::optional<Complaint>>([cid](sqlite::Connection& c) {
    return query::queryOne<db::ComplaintsTable>(c, QStringLiteral("SELECT * FROM complaints WHERE id = ?"), cid);
  });
  watch_->listen(this, [this](const std::optional<Complaint>& row) {
    complaint_ = row;
    loaded_ = true;
    headerKey_.clear();
    follow();
  });
  updatesWatch_ = dbp->watchInBackground<QList<ComplaintUpdate>>([cid](sqlite::Connection& c) {
    return query::queryList<db::ComplaintUpdatesTable>(
        c, QStringLiteral("SELECT * FROM complaint_updates WHERE complaint_id = ? AND deleted_at IS NULL "
                          "ORDER BY created_at ASC, id ASC"),
        cid);
  });
  updatesWatch_->listen(this, [this](const QList<ComplaintUpdate>& rows) {
    const bool grew = rows.size() > updates_.size();
    updates_ = rows;
    scheduleRender();
    if (grew) QMetaObject::invokeMethod(list_, [this] { list_->scrollToBottom(); }, Qt::QueuedConnection);
  });
  rebuildStrip();
  scheduleRender();
}

void CustomerComplaintDetailScreen::follow() {
  if (!container_) return;
  const auto& party = container_->read(myPartyProvider).value();
  partyLoading_ = party.isLoading();
  party_ = party.hasValue() ? party.value() : std::nullopt;
  // The gate reads the keys of the complaint's own shop.
  if (complaint_ && complaint_->businessId() != keysBusiness_) {
    keysBusiness_ = complaint_->businessId();
    keysLoading_ = true;
    container_->listen(hiddenVisibilityKeysProvider(keysBusiness_), this, [this](AsyncCell<QSet<QString>>& cell) {
      keysLoading_ = cell.value().isLoading();
      keysFailed_ = cell.value().hasError();
      hiddenKeys_ = cell.value().hasValue() ? std::optional<QSet<QString>>(cell.value().value()) : std::nullopt;
      scheduleRender();
    }, true);
  }
  scheduleRender();
}

bool CustomerComplaintDetailScreen::showsThread() const {
  if (!complaint_ || complaint_->deletedAt()) return false;
  // Only the customer's own party's complaint: an id from elsewhere (a stale alert, a
  // typed address) shows nothing.
  if (!party_ || party_->id() != complaint_->partyId()) return false;
  return customerComplaintBody(partyLoading_, true, keysLoading_, keysFailed_, hiddenKeys_) ==
         CustomerComplaintBody::content;
}

const QList<ComplaintThreadItem>& CustomerComplaintDetailScreen::thread() const { return model_->rows(); }

QString CustomerComplaintDetailScreen::messageText() const {
  return message_->isVisibleTo(this) ? message_->text() : QString();
}

QString CustomerComplaintDetailScreen::headerTitle() const {
  auto* l = header_ ? header_->findChild<QLabel*>(QStringLiteral("ccdTitle")) : nullptr;
  return l ? l->text() : QString();
}

QString CustomerComplaintDetailScreen::headerDate() const {
  auto* l = header_ ? header_->findChild<QLabel*>(QStringLiteral("ccdDate")) : nullptr;
  return l ? l->text() : QString();
}

QString CustomerComplaintDetailScreen::headerStatus() const {
  auto* chip = header_ ? header_->findChild<ComplaintStatusChip*>() : nullptr;
  return chip ? chip->status() : QString();
}

void CustomerComplaintDetailScreen::rebuildHeader() {
  if (!container_ || !complaint_) return;
  const Complaint& c = *complaint_;
  const QString key = c.status() + QLatin1Char('|') + c.title().value_or(QString()) + QLatin1Char('|') + c.body() +
                      QLatin1Char('|') + c.imagesJson();
  if (header_ && key == headerKey_) return;
  headerKey_ = key;
  if (header_) {
    header_->hide();
    header_->deleteLater();
  }
  const QirvaneTheme& t = ThemeController::instance().theme();
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("ccdHeader"));
  header_->setAttribute(Qt::WA_StyledBackground);
  header_->setStyleSheet(QStringLiteral("#ccdHeader { background: %1; border: 1px solid %2; border-radius: 16px; }")
                             .arg(t.sky.card.name(), t.sky.line.name()));
  auto* l = new QVBoxLayout(header_);
  l->setContentsMargins(14, 14, 14, 14);
  l->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  const QString title = c.title().value_or(QString()).trimmed();
  const QString day = formatDate(c.createdAt());
  // Without a title the day stands in its place, and no second date line follows.
  auto* first = new QLabel(title.isEmpty() ? day : title, header_);
  first->setObjectName(title.isEmpty() ? QStringLiteral("ccdDate") : QStringLiteral("ccdTitle"));
  first->setWordWrap(true);
  first->setStyleSheet(title.isEmpty() ? ccdLabelCss(12.5, 400, t.sky.muted) : ccdLabelCss(16, 800, t.sky.ink));
  top->addWidget(first, 1);
  top->addWidget(new ComplaintStatusChip(c.status(), 11.5, header_), 0, Qt::AlignTop);
  l->addLayout(top);
  auto* bodyText = new QLabel(c.body(), header_);
  bodyText->setObjectName(QStringLiteral("ccdBody"));
  bodyText->setWordWrap(true);
  bodyText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bodyText->setStyleSheet(ccdLabelCss(14.5, 400, t.sky.ink));
  l->addSpacing(6);
  l->addWidget(bodyText);
  if (!title.isEmpty()) {
    auto* date = new QLabel(day, header_);
    date->setObjectName(QStringLiteral("ccdDate"));
    date->setStyleSheet(ccdLabelCss(11.5, 400, t.sky.muted));
    l->addSpacing(6);
    l->addWidget(date);
  }
  const QStringList photos = decodeImageKeys(c.imagesJson());
  if (!photos.isEmpty()) {
    l->addSpacing(10);
    l->addWidget(new ComplaintPhotoStrip(*container_, photos, {}, 64, header_));
  }
  headerHost_->addWidget(header_);
}

void CustomerComplaintDetailScreen::rebuildStrip() {
  if (!container_) return;
  QPointer<CustomerComplaintDetailScreen> self = this;
  refillComplaintPhotos(stripLayout_, stripHost_, *container_, staged_, busy_, [self](const QString& key) {
    if (self) self->removeStaged(key);
  }, 52);
  stripHost_->setVisible(!staged_.isEmpty());
}

void CustomerComplaintDetailScreen::addStagedPhoto(const QString& key) {
  if (key.isEmpty() || staged_.size() >= kMaxPhotos) return;
  staged_.append(key);
  rebuildStrip();
}

void CustomerComplaintDetailScreen::removeStaged(const QString& key) {
  if (busy_) return;
  staged_.removeAll(key);
  rebuildStrip();
}

void CustomerComplaintDetailScreen::attach() {
  // At six staged photos the button stays and does nothing.
  if (busy_ || staged_.size() >= kMaxPhotos || !showsThread()) return;
  spawn(attachTask(this), this, QStringLiteral("customer complaint reply photo"));
}

QCoro::Task<> CustomerComplaintDetailScreen::attachTask(QPointer<CustomerComplaintDetailScreen> self) {
  if (!self || !self->container_ || !self->complaint_) co_return;
  const std::optional<QString> key =
      co_await stageComplaintPhoto(self, *self->container_, self->complaint_->businessId());
  if (!self || !key) co_return;
  self->addStagedPhoto(*key);
}

void CustomerComplaintDetailScreen::send() {
  if (busy_ || !container_ || !showsThread()) return;
  const QString text = reply_->text().trimmed();
  if (text.isEmpty() && staged_.isEmpty()) return;
  busy_ = true;
  rebuildStrip();
  renderNow();
  QPointer<CustomerComplaintDetailScreen> self = this;
  bool written = false;
  try {
    // The sync scheduler pushes the reply; the customer never changes the status.
    (void)container_->read(complaintRepoProvider)
        .addUpdate(complaintActor(), text.isEmpty() ? std::nullopt : std::optional<QString>(text), *complaint_,
                   QStringList(staged_));
    written = true;
  } catch (const std::exception&) {
    // The reply and its photos stay for another try.
  }
  if (!self) return;
  if (written) {
    reply_->clear();
    staged_.clear();
  }
  busy_ = false;
  rebuildStrip();
  scheduleRender();
}

void CustomerComplaintDetailScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::complaints]);
  bar_->retheme();
  const bool show = showsThread();
  // During the first wait a progress line; afterwards "No results".
  const bool waiting = !loaded_ || (complaint_ && !complaint_->deletedAt() &&
                                    (partyLoading_ || (party_ && party_->id() == complaint_->partyId() && keysLoading_)));
  loading_->setVisible(!show && waiting);
  message_->setVisible(!show && !waiting);
  message_->setText(s[Txt::noResults]);
  message_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
  body_->parentWidget()->setVisible(show);
  if (!show) return;
  rebuildHeader();
  model_->setRows(buildCustomerComplaintThread(updates_, currentUserId(),
                                               party_ ? party_->linkedUserId() : std::nullopt));
  list_->viewport()->update();

  composer_->setAttribute(Qt::WA_StyledBackground);
  composer_->setStyleSheet(QStringLiteral("#ccdComposer { background: %1; border-top: 1px solid %2; }")
                               .arg(t.sky.card.name(), t.sky.line.name()));
  stripHost_->setAttribute(Qt::WA_StyledBackground);
  stripHost_->setStyleSheet(QStringLiteral("#ccdStaged { background: %1; }").arg(t.sky.card.name()));
  photoBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 24, t.sky.muted)));
  photoBtn_->setIconSize(QSize(24, 24));
  photoBtn_->setToolTip(s[Txt::addPhotos]);
  photoBtn_->setEnabled(!busy_ && complaintPhotosAvailable(*container_));
  reply_->setPlaceholderText(s[Txt::writeAReply]);
  reply_->setEnabled(!busy_);
  reply_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 22px; padding: 0 16px; "
                                       "color: %3; font-size: 14px; } QLineEdit:focus { border-color: %4; }")
                            .arg(t.sky.fill.name(), t.sky.line.name(), t.sky.ink.name(), t.sky.primary.name()));
  sendBtn_->setToolTip(s[Txt::send]);
  sendBtn_->setEnabled(!busy_);
  sendBtn_->setIcon(QIcon(IconRegistry::pixmap(busy_ ? QStringLiteral("outlined/schedule") : QStringLiteral("round/send"),
                                               busy_ ? 18 : 20, t.scheme.onPrimary)));
  sendBtn_->setIconSize(busy_ ? QSize(18, 18) : QSize(20, 20));
  sendBtn_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 23px; }")
                              .arg(busy_ ? t.sky.selected.name() : t.sky.primary.name()));
}

}  // namespace qirvane
