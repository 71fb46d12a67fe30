#include "features/comms/complaint_detail_screen.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/social_repos.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/action_sheet.h"
#include "features/common/form_aids.h"
#include "features/common/layout_aids.h"
#include "features/common/reply_thread_page.h"
#include "features/common/snack_bar.h"
#include "features/common/stored_image.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

using db::Complaint;
using db::ComplaintUpdate;

QString ComplaintThreadItem::key() const {
  switch (kind) {
    case Kind::day: return QStringLiteral("day:") + update.id();
    case Kind::status: return QStringLiteral("st:") + update.id();
    case Kind::bubble: break;
  }
  return update.id();
}

QList<ComplaintThreadItem> buildComplaintThread(const QList<ComplaintUpdate>& updates,
                                                const std::optional<QString>& linkedUserId) {
  QList<ComplaintThreadItem> out;
  std::optional<QDate> lastDay;
  const bool linked = linkedUserId && !linkedUserId->isEmpty();
  for (const ComplaintUpdate& u : updates) {
    const QDate day = u.createdAt().toLocalTime().date();
    if (!lastDay || *lastDay != day) out.append({ComplaintThreadItem::Kind::day, u, true});
    lastDay = day;
    if (u.kind() == QLatin1String("status")) {
      out.append({ComplaintThreadItem::Kind::status, u, true});
      continue;
    }
    const bool customer = linked && u.createdBy() == linkedUserId;
    out.append({ComplaintThreadItem::Kind::bubble, u, !customer});
  }
  return out;
}

QString complaintStatusLine(const Strings& s, const ComplaintUpdate& update) {
  return s[Txt::statusChangedTo] + QLatin1Char(' ') +
         complaintStatusLabel(s, update.newStatus().value_or(QStringLiteral("pending")));
}

// ---- Painted thread ----------------------------------------------------------------

namespace {
// The shop's page: closer margins and a larger send button than the customer's.
const ReplyThreadLook kShopThreadLook{QStringLiteral("complaint"), QMargins(12, 8, 12, 0), QMargins(12, 8, 12, 8),
                                      QMargins(12, 6, 12, 6), QMargins(6, 8, 8, 8), 6, 46, 48};
constexpr int kPhotoW = 200;
constexpr int kPhotoH = 160;
QFont threadFont(qreal px, int weight = 400) {
  QFont f;
  f.setPixelSize(qRound(px));
  f.setWeight(QFont::Weight(weight));
  return f;
}
}  // namespace

ComplaintThreadDelegate::ComplaintThreadDelegate(ProviderContainer* container,
                                                 const WatchedListModel<ComplaintThreadItem>* model, QObject* parent)
    : QStyledItemDelegate(parent), container_(container), model_(model) {}

QSizeF ComplaintThreadDelegate::bubbleSize(const ComplaintThreadItem& item, int width) const {
  const qreal maxW = std::max(120.0, width * 0.78);
  const QStringList photos = decodeImageKeys(item.update.imagesJson());
  const QString text = item.update.body().value_or(QString());
  const QFontMetrics tm(threadFont(14.5));
  const QFontMetrics cm(threadFont(10));
  qreal w = 0, h = 0;
  if (!photos.isEmpty()) {
    w = kPhotoW + 8;
    h = 4 + photos.size() * (kPhotoH + 4);
  } else {
    h = 8;
  }
  const qreal textRoom = (photos.isEmpty() ? maxW - 22 : kPhotoW - 12);
  if (!text.isEmpty()) {
    const QRect r = tm.boundingRect(QRect(0, 0, int(textRoom), 10000), Qt::TextWordWrap, text);
    w = std::max(w, r.width() + (photos.isEmpty() ? 22.0 : 20.0));
    h += r.height() * 1.05 + (photos.isEmpty() ? 0 : 2);
  }
  const qreal clockW = cm.horizontalAdvance(QStringLiteral("00:00")) + 22;
  w = std::max(w, clockW);
  h += 3 + cm.height() + (photos.isEmpty() ? 6 : 6);
  return {std::min(w, maxW), h};
}

QSize ComplaintThreadDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ComplaintThreadItem& item = model_->rowAt(index.row());
  const int width = option.rect.width() > 0 ? option.rect.width() : 360;
  switch (item.kind) {
    case ComplaintThreadItem::Kind::day: return {width, 44};
    case ComplaintThreadItem::Kind::status: {
      const bool note = !item.update.body().value_or(QString()).trimmed().isEmpty();
      return {width, note ? 70 : 50};
    }
    case ComplaintThreadItem::Kind::bubble: break;
  }
  return {width, int(std::ceil(bubbleSize(item, width).height())) + 6};
}

QRectF ComplaintThreadDelegate::bubbleRect(const ComplaintThreadItem& item, const QRect& rect) const {
  const QSizeF size = bubbleSize(item, rect.width());
  const bool right = item.shop != (QGuiApplication::layoutDirection() == Qt::RightToLeft);
  return QRectF(right ? rect.right() - size.width() : rect.left(), rect.top() + 3, size.width(), size.height());
}

QList<QRectF> ComplaintThreadDelegate::photoRects(const ComplaintThreadItem& item, const QRect& rect) const {
  QList<QRectF> out;
  if (item.kind != ComplaintThreadItem::Kind::bubble) return out;
  const QRectF b = bubbleRect(item, rect);
  const int n = int(decodeImageKeys(item.update.imagesJson()).size());
  for (int i = 0; i < n; ++i) out.append(QRectF(b.left() + 4, b.top() + 4 + i * (kPhotoH + 4), kPhotoW, kPhotoH));
  return out;
}

void ComplaintThreadDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ComplaintThreadItem& item = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const Strings& s = currentStrings();
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (item.kind == ComplaintThreadItem::Kind::day) {
    const QString label = complaintDayLabel(s, item.update.createdAt());
    const QFont f = threadFont(11.5, 600);
    const QFontMetrics fm(f);
    const qreal w = fm.horizontalAdvance(label) + 24;
    const QRectF pill(r.center().x() - w / 2, r.top() + 10, w, fm.height() + 8);
    p->setPen(Qt::NoPen);
    p->setBrush(t.sky.selected);
    p->drawRoundedRect(pill, 12, 12);
    p->setFont(f);
    p->setPen(t.sky.ink);
    p->drawText(pill, Qt::AlignCenter, label);
  } else if (item.kind == ComplaintThreadItem::Kind::status) {
    const QString status = item.update.newStatus().value_or(QStringLiteral("pending"));
    const QColor c = complaintStatusColor(t, status);
    const QString line = complaintStatusLine(s, item.update);
    const QString note = item.update.body().value_or(QString()).trimmed();
    const QFont lf = threadFont(12, 800);
    const QFont nf = threadFont(11.5);
    const QFontMetrics lm(lf), nm(nf);
    const qreal w = std::min<qreal>(r.width() - 24, std::max(lm.horizontalAdvance(line), note.isEmpty() ? 0 : nm.horizontalAdvance(note)) + 24);
    const qreal h = 12 + lm.height() + (note.isEmpty() ? 0 : nm.height() + 2);
    const QRectF box(r.center().x() - w / 2, r.top() + 8, w, h);
    QColor fill = c;
    fill.setAlphaF(0.12);
    QColor border = c;
    border.setAlphaF(0.45);
    p->setPen(QPen(border, 1));
    p->setBrush(fill);
    p->drawRoundedRect(box, 14, 14);
    p->setFont(lf);
    p->setPen(c);
    p->drawText(QRectF(box.left() + 12, box.top() + 6, box.width() - 24, lm.height()), Qt::AlignCenter,
                lm.elidedText(line, Qt::ElideRight, int(box.width() - 24)));
    if (!note.isEmpty()) {
      p->setFont(nf);
      p->setPen(t.sky.muted);
      p->drawText(QRectF(box.left() + 12, box.top() + 6 + lm.height() + 2, box.width() - 24, nm.height()), Qt::AlignCenter,
                  nm.elidedText(note, Qt::ElideRight, int(box.width() - 24)));
    }
  } else {
    const QRectF b = bubbleRect(item, r);
    const bool right = item.shop != (QGuiApplication::layoutDirection() == Qt::RightToLeft);
    // Corners of 16, the speaker's lower corner 4.
    QPainterPath path;
    const qreal big = 16, small = 4;
    const qreal bl = right ? big : small, br = right ? small : big;
    path.moveTo(b.left() + big, b.top());
    path.lineTo(b.right() - big, b.top());
    path.quadTo(b.right(), b.top(), b.right(), b.top() + big);
    path.lineTo(b.right(), b.bottom() - br);
    path.quadTo(b.right(), b.bottom(), b.right() - br, b.bottom());
    path.lineTo(b.left() + bl, b.bottom());
    path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bl);
    path.lineTo(b.left(), b.top() + big);
    path.quadTo(b.left(), b.top(), b.left() + big, b.top());
    p->setPen(QPen(item.shop ? t.sky.selected : t.sky.line, 1));
    p->setBrush(item.shop ? t.sky.selected : t.sky.card);
    p->drawPath(path);
    const QStringList photos = decodeImageKeys(item.update.imagesJson());
    const QList<QRectF> boxes = photoRects(item, r);
    for (int i = 0; i < boxes.size(); ++i) {
      QPainterPath clip;
      clip.addRoundedRect(boxes[i], 12, 12);
      p->save();
      p->setClipPath(clip);
      std::optional<QByteArray> bytes;
      if (container_) {
        const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
        if (seam.peekImage) bytes = seam.peekImage(photos[i], true);
      }
      const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
      if (!img.isNull()) paintImageBytes(p, boxes[i], img, ImageFit::cover);
      else paintImagePlaceholder(p, boxes[i]);
      p->restore();
    }
    qreal y = photos.isEmpty() ? b.top() + 8 : (boxes.isEmpty() ? b.top() : boxes.last().bottom() + 4);
    const qreal x = photos.isEmpty() ? b.left() + 12 : b.left() + 10;
    const qreal w = photos.isEmpty() ? b.width() - 22 : b.width() - 20;
    const QString text = item.update.body().value_or(QString());
    if (!text.isEmpty()) {
      const QFont f = threadFont(14.5);
      p->setFont(f);
      p->setPen(t.sky.ink);
      const QRect tr = QFontMetrics(f).boundingRect(QRect(0, 0, int(w), 10000), Qt::TextWordWrap, text);
      const qreal h = tr.height() * 1.05;
      p->drawText(QRectF(x, y + (photos.isEmpty() ? 0 : 2), w, h), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
      y += h + (photos.isEmpty() ? 0 : 2);
    }
    const QFont cf = threadFont(10);
    p->setFont(cf);
    p->setPen(t.sky.muted);
    p->drawText(QRectF(x, y + 3, w, QFontMetrics(cf).height()), Qt::AlignRight | Qt::AlignVCenter,
                complaintClock(item.update.createdAt()));
  }
  p->restore();
}

// ---- The screen --------------------------------------------------------------------

ComplaintDetailScreen::ComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("ComplaintDetailScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  menuBtn_ = bar_->addAction(QStringLiteral("complaintMenu"), QStringLiteral("round/more_vert"), QString());
  connect(menuBtn_, &QToolButton::clicked, this, [this] {
    if (!container_) return;
    QPointer<ComplaintDetailScreen> self = this;
    SheetAction del;
    del.icon = QStringLiteral("round/delete");
    del.label = currentStrings()[Txt::deleteAction];
    del.danger = true;
    del.key = QStringLiteral("complaintDelete");
    del.onSelect = [self] {
      if (self) self->deleteComplaint();
    };
    spawn(showActionMenuAt(this, menuBtn_->mapToGlobal(QPoint(0, menuBtn_->height())), {del}), this,
          QStringLiteral("complaint menu"));
  });

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("complaintMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  ComplaintThreadView thread{};
  page_ = newComplaintThreadPage(container, this, kShopThreadLook, QStringLiteral("complaintThread"), thread);
  list_ = thread.list;
  model_ = thread.model;
  body_ = page_.body;
  connect(page_.photoBtn, &QToolButton::clicked, this, &ComplaintDetailScreen::attach);
  connect(page_.reply, &QLineEdit::returnPressed, this, [this] {
    if (!busy_) send();
  });
  connect(page_.sendBtn, &QToolButton::clicked, this, &ComplaintDetailScreen::send);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(message_, 1);
  l->addWidget(centredBody(this, body_), 1);

  container.listen(stringsProvider, this, [this](AppStrings&) {
    headerKey_.clear();
    scheduleRender();
  });
  container.listen(hasPermProvider(QStringLiteral("handle_complaints")), this, [this](bool&) { scheduleRender(); });

  AppDb* dbp = commsDb(container);
  if (!dbp) {
    page_.stripHost->hide();
    scheduleRender();
    return;
  }
  watches_ = watchComplaintThread(*dbp, id_);
  watches_.row->listen(this, [this](const std::optional<Complaint>& row) {
    complaint_ = row;
    loaded_ = true;
    if (complaint_ && !partyRead_ && container_) {
      partyRead_ = true;
      party_ = Phase2Queries(container_->read(dbProvider)).getPartyById(complaint_->partyId());
    }
    headerKey_.clear();
    scheduleRender();
  });
  followComplaintUpdates(watches_, this, list_, &updates_, [this] { scheduleRender(); });
  rebuildStrip();
  scheduleRender();
}

bool ComplaintDetailScreen::allowed() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("handle_complaints")));
}

bool ComplaintDetailScreen::gone() const { return !complaint_ || complaint_->deletedAt().has_value(); }

QString ComplaintDetailScreen::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }
QString ComplaintDetailScreen::titleText() const { return bar_->title(); }

void ComplaintDetailScreen::rebuildHeader() {
  if (!container_ || gone()) return;
  const Complaint& c = *complaint_;
  const QString key = c.status() + QLatin1Char('|') + c.title().value_or(QString()) + QLatin1Char('|') + c.body() +
                      QLatin1Char('|') + c.imagesJson() + QLatin1Char('|') + (party_ ? party_->name() : QString());
  if (header_ && key == headerKey_) return;
  headerKey_ = key;
  if (header_) header_->deleteLater();
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("complaintHeader"));
  header_->setAttribute(Qt::WA_StyledBackground);
  header_->setStyleSheet(QStringLiteral("#complaintHeader { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(t.sky.card.name(), t.sky.line.name()));
  auto* l = new QVBoxLayout(header_);
  l->setContentsMargins(12, 12, 12, 12);
  l->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  const bool known = party_ && !party_->deletedAt();
  top->addWidget(new AvatarCircle(known ? party_->name() : QStringLiteral("?"), 18,
                                  known ? party_->photoUrl() : std::nullopt, header_));
  auto* name = new QLabel(known ? party_->name() : QStringLiteral("—"), header_);
  name->setObjectName(QStringLiteral("complaintParty"));
  name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1; background: transparent; border: none;").arg(t.sky.ink.name()));
  top->addWidget(name, 1);
  top->addWidget(new ComplaintStatusChip(c.status(), 11.5, header_));
  l->addLayout(top);
  const QString title = c.title().value_or(QString());
  if (!title.isEmpty()) {
    auto* tl = new QLabel(title, header_);
    tl->setWordWrap(true);
    tl->setStyleSheet(QStringLiteral("font-size: 15.5px; font-weight: 800; color: %1; background: transparent; border: none;").arg(t.sky.ink.name()));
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
  const QStringList photos = decodeImageKeys(c.imagesJson());
  if (!photos.isEmpty()) {
    l->addSpacing(8);
    l->addWidget(new ComplaintPhotoStrip(*container_, photos, {}, 64, header_));
  }
  auto* day = new QLabel(complaintDayLabel(s, c.createdAt()), header_);
  day->setStyleSheet(QStringLiteral("font-size: 11.5px; color: %1; background: transparent; border: none;").arg(t.sky.muted.name()));
  l->addSpacing(6);
  l->addWidget(day);
  auto* change = new QPushButton(s[Txt::changeStatus], header_);
  change->setObjectName(QStringLiteral("complaintChangeStatus"));
  change->setMinimumHeight(48);
  change->setCursor(Qt::PointingHandCursor);
  change->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/event_repeat"), 18, t.sky.primary)));
  change->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; font-weight: 700; font-size: 14px; }")
                            .arg(t.sky.selected.name(), t.sky.primary.name()));
  connect(change, &QPushButton::clicked, this, &ComplaintDetailScreen::changeStatus);
  l->addSpacing(8);
  l->addWidget(change);
  page_.headerHost->addWidget(header_);
}

void ComplaintDetailScreen::rebuildStrip() {
  while (QLayoutItem* it = page_.stripLayout->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  page_.stripHost->setVisible(!staged_.isEmpty());
  if (staged_.isEmpty() || !container_) return;
  QPointer<ComplaintDetailScreen> self = this;
  page_.stripLayout->addWidget(new ComplaintPhotoStrip(*container_, staged_, [self](const QString& key) {
    if (self) self->removeStaged(key);
  }, 48, page_.stripHost));
}

void ComplaintDetailScreen::removeStaged(const QString& key) {
  staged_.removeAll(key);
  rebuildStrip();
}

void ComplaintDetailScreen::attach() {
  if (busy_ || staged_.size() >= kMaxPhotos || gone()) return;
  spawn(attachTask(this), this, QStringLiteral("complaint photo"));
}

QCoro::Task<> ComplaintDetailScreen::attachTask(QPointer<ComplaintDetailScreen> self) {
  if (!self || !self->container_ || !self->complaint_) co_return;
  const std::optional<QString> key =
      co_await stageComplaintPhoto(self, *self->container_, self->complaint_->businessId());
  if (!self || !key || self->staged_.size() >= kMaxPhotos) co_return;
  self->staged_.append(*key);
  self->rebuildStrip();
}

void ComplaintDetailScreen::send() {
  if (busy_ || !container_ || gone() || !allowed()) return;
  const QString text = page_.reply->text().trimmed();
  if (text.isEmpty() && staged_.isEmpty()) return;
  busy_ = true;
  renderNow();
  try {
    container_->read(complaintRepoProvider)
        .addUpdate(complaintActor(), text.isEmpty() ? std::nullopt : std::optional<QString>(text), *complaint_, staged_);
  } catch (const std::exception&) {
    // The reply and the photos stay for another try.
    busy_ = false;
    scheduleRender();
    return;
  }
  requestSync(*container_);
  page_.reply->clear();
  staged_.clear();
  rebuildStrip();
  busy_ = false;
  scheduleRender();
}

void ComplaintDetailScreen::changeStatus() {
  if (!gone() && allowed()) spawn(statusTask(this), this, QStringLiteral("complaint status"));
}

QCoro::Task<> ComplaintDetailScreen::statusTask(QPointer<ComplaintDetailScreen> self) {
  if (!self || !self->container_ || self->gone()) co_return;
  co_await showComplaintStatusSheet(self, *self->container_, *self->complaint_);
}

void ComplaintDetailScreen::deleteComplaint() {
  if (!gone() && allowed()) spawn(deleteTask(this), this, QStringLiteral("complaint delete"));
}

QCoro::Task<> ComplaintDetailScreen::deleteTask(QPointer<ComplaintDetailScreen> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(self, s[Txt::deleteComplaintQ], s[Txt::deleteAction], s[Txt::deleteAction], s[Txt::cancel]);
  if (!yes || !self || !self->container_ || self->gone()) co_return;
  self->container_->read(complaintRepoProvider).softDelete(complaintActor(), *self->complaint_);
  requestSync(*self->container_);
  if (!self) co_return;
  closeWalletPage(self);
}

void ComplaintDetailScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  const bool ok = allowed();
  const QString title = ok && !gone() ? complaint_->title().value_or(QString()) : QString();
  bar_->setTitle(title.isEmpty() ? s[Txt::complaints] : title);
  bar_->retheme();
  menuBtn_->setVisible(ok && !gone());
  const bool showBody = ok && !gone();
  body_->parentWidget()->setVisible(showBody);
  message_->setVisible(!showBody && (!ok || loaded_));
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    return;
  }
  if (gone()) {
    message_->setText(loaded_ ? s[Txt::noResults] : QString());
    return;
  }
  rebuildHeader();
  const std::optional<QString> linked = party_ ? party_->linkedUserId() : std::nullopt;
  model_->setRows(buildComplaintThread(updates_, linked));
  list_->viewport()->update();

  paintReplyThreadBar(page_, kShopThreadLook, t, s);
  page_.photoBtn->setEnabled(!busy_);
  page_.reply->setPlaceholderText(s[Txt::writeAReply]);
  page_.reply->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1.4px solid transparent; border-radius: 22px; padding: 0 16px; color: %2; font-size: 14.5px; } "
                                       "QLineEdit:focus { border-color: %3; }")
                            .arg(t.sky.fill.name(), t.sky.ink.name(), t.sky.primary.name()));
  page_.sendBtn->setEnabled(!busy_);
  page_.sendBtn->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_upward"), 20, Qt::white)));
  page_.sendBtn->setIconSize(QSize(20, 20));
  page_.sendBtn->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 24px; }")
                              .arg(busy_ ? t.sky.selected.name() : t.sky.primary.name()));
}

void registerComplaintDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ComplaintDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ComplaintDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

ComplaintThreadView newComplaintThreadView(ProviderContainer& container, QWidget* parent, QWidget* owner, const QString& objectName) {
  ComplaintThreadView v{};
  v.list = newPaintedList(parent, false, true);
  v.list->setObjectName(objectName);
  v.model = new WatchedListModel<ComplaintThreadItem>(
      nullptr, [](const ComplaintThreadItem& i) { return i.key(); }, [](const ComplaintThreadItem&, int) { return QVariant(); },
      owner);
  v.list->setModel(v.model);
  v.delegate = new ComplaintThreadDelegate(&container, v.model, v.list);
  v.list->setItemDelegate(v.delegate);
  QListView* list = v.list;
  WatchedListModel<ComplaintThreadItem>* model = v.model;
  ComplaintThreadDelegate* delegate = v.delegate;
  onRowClick(list, owner, [owner, list, model, delegate](const QModelIndex& i, QPoint at) {
    const ComplaintThreadItem& item = model->rowAt(i.row());
    const QList<QRectF> boxes = delegate->photoRects(item, list->visualRect(i));
    const QStringList keys = decodeImageKeys(item.update.imagesJson());
    for (int k = 0; k < boxes.size() && k < keys.size(); ++k)
      if (boxes[k].contains(at)) previewComplaintPhoto(owner, keys[k]);
  });
  return v;
}

ReplyThreadPage newComplaintThreadPage(ProviderContainer& container, QWidget* owner, const ReplyThreadLook& look,
                                       const QString& objectName, ComplaintThreadView& view) {
  return buildReplyThreadPage(owner, look, [&](QWidget* body) {
    view = newComplaintThreadView(container, body, owner, objectName);
    return view.list;
  });
}

}  // namespace qirvane
