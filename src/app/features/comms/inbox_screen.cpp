/*
 * Draws the chat inbox, a list of one shop's customer conversations under a tile for team
 * messages, and a second screen listing those team messages. Data comes from background database
 * watches: each result is copied into a field, the conversation list is filtered against the
 * user's clear markers, and a render step moves the fields into the widgets. Rows are painted by
 * delegates straight from the list models. A change of mode, shop or permission restarts the
 * watches, which first wipes the former shop's or user's data. Widgets must exist before the
 * watches start, because starting them already refreshes the model.
 */
#include "features/comms/inbox_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "core/providers/clock_step.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/auth/permission_providers.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/master_detail_host.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/comms/chat_messaging.h"
#include "features/comms/chat_screen.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// Filters without sorting, so the order of the query is kept. A conversation with no marker passes
// untouched, even when it has no message yet.
QList<ConversationListItem> visibleConversations(const QList<ConversationListItem>& all,
                                                 const QHash<QString, QDateTime>& clearMarkers) {
  QList<ConversationListItem> out;
  for (const ConversationListItem& c : all) {
    const auto it = clearMarkers.constFind(c.conversationId);
    // The comparison is strict: with a marker at 10:00, a last message at 10:00 stays hidden and
    // one at 10:01 brings the row back. A marked conversation without a last message time is
    // hidden too.
    if (it != clearMarkers.cend() && !(c.lastMessageAt && *c.lastMessageAt > *it)) continue;
    out.append(c);
  }
  return out;
}

// Both moments are turned into local time before their dates are compared, so "today" means the
// reader's calendar day and not the last 24 hours. At 00:10 a message from 23:50 already shows as
// a date.
QString inboxTime(const QDateTime& at, const QDateTime& now) {
  if (at.toLocalTime().date() == now.toLocalTime().date()) return at.toLocalTime().toString(QStringLiteral("HH:mm"));
  return formatDateShort(at.toLocalTime());
}

// The order of the tests matters. Text wins if anything is left after trimming; only then does a
// missing message time mean an empty conversation. What remains is a message with a time but no
// text, which is taken for a photo.
QString inboxPreview(const ConversationListItem& item) {
  const QString body = item.lastBody.value_or(QString()).trimmed();
  if (!body.isEmpty()) return body;
  if (!item.lastMessageAt) return currentStrings()[Txt::noMessagesYet];
  return QStringLiteral("📷 Photo");
}

// Encoding the ids keeps a reserved character from splitting the query string: the id "a&b"
// becomes "a%26b" and stays one value.
QString chatLocation(const QString& businessId, const QString& partyId) {
  return QStringLiteral("/chat?biz=") + QString::fromUtf8(QUrl::toPercentEncoding(businessId)) + QStringLiteral("&party=") +
         QString::fromUtf8(QUrl::toPercentEncoding(partyId));
}

// ---- Painted rows ------------------------------------------------------------------

InboxRowDelegate::InboxRowDelegate(ProviderContainer* container, const WatchedListModel<ConversationListItem>* model,
                                   QObject* parent)
    : QStyledItemDelegate(parent), container_(container), model_(model) {}

// The fixed height must stay in step with paint(), whose offsets are worked out for a row of 72
// pixels.
QSize InboxRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kRowHeight};
}

// Reads the row from the model object rather than through index.data(), because the model is built
// with a callback that returns an empty QVariant. Theme and clock are read at paint time, so a
// repaint is enough to show a new theme or a new day.
void InboxRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ConversationListItem& c = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (option.state & QStyle::State_MouseOver) p->fillRect(r, t.sky.fill);
  // Avatar.
  const QRectF av(r.left() + 14, r.top() + (kRowHeight - 52) / 2.0, 52, 52);
  // The 52 pixel avatar leaves (72 - 52) / 2 = 10 pixels above and below. The same path first
  // paints the coloured disc and later clips the photo to it.
  QPainterPath circle;
  circle.addEllipse(av);
  p->setPen(Qt::NoPen);
  p->setBrush(t.sky.selected);
  p->drawPath(circle);
  std::optional<QByteArray> bytes;
  // A missing container, URL, image source or undecodable data all end the same way: the image
  // stays null and the initial of the name is drawn on the disc.
  if (container_ && c.partyPhotoUrl && !c.partyPhotoUrl->isEmpty()) {
    const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
    if (seam.peekImage) bytes = seam.peekImage(*c.partyPhotoUrl, true);
  }
  const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
  if (!img.isNull()) {
    // The inner save and restore confine the clip to the photo. Without them the name, time and
    // preview would be cut off by the avatar's circle.
    p->save();
    p->setClipPath(circle);
    paintImageBytes(p, av, img, ImageFit::cover);
    p->restore();
  } else {
    QFont f;
    f.setPixelSize(20);
    f.setWeight(QFont::Bold);
    p->setFont(f);
    p->setPen(t.sky.primary);
    p->drawText(av, Qt::AlignCenter, avatarInitial(c.partyName));
  }
  const bool unread = c.unreadCount > 0;
  // The text starts at 14 + 52 + 12 = 78 pixels from the row's left edge, the same indent the
  // divider uses below.
  const qreal left = av.right() + 12, right = r.right() - 14;
  // Time and name.
  QFont tf;
  tf.setPixelSize(12);
  tf.setWeight(unread ? QFont::Bold : QFont::Normal);
  const QString time = c.lastMessageAt ? inboxTime(*c.lastMessageAt, Clock::current().now()) : QString();
  // The time is measured before the name is laid out, since the name gets only what the time
  // leaves over. In a row 400 wide starting at 0, with a time 32 wide, the text runs from 78 to
  // 385 and the name gets 385 - 78 - 32 - 8 = 267 pixels.
  const qreal timeW = QFontMetrics(tf).horizontalAdvance(time);
  p->setFont(tf);
  p->setPen(unread ? t.sky.primary : t.sky.muted);
  p->drawText(QRectF(right - timeW, r.top() + 14, timeW, 20), Qt::AlignRight | Qt::AlignVCenter, time);
  QFont nf;
  nf.setPixelSize(15);
  nf.setWeight(QFont::Bold);
  p->setFont(nf);
  p->setPen(t.sky.ink);
  const qreal nameW = right - left - timeW - 8;
  p->drawText(QRectF(left, r.top() + 14, nameW, 20), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(nf).elidedText(c.partyName, Qt::ElideRight, int(nameW)));
  // Preview and the unread pill.
  qreal previewRight = right;
  if (unread) {
    QFont bf;
    bf.setPixelSize(11);
    bf.setWeight(QFont::Bold);
    const QString n = QString::number(c.unreadCount);
    // The pill is at least as wide as it is high, so a single digit sits in a circle. A number 7
    // pixels wide gives 19 and is raised to 20; one 21 pixels wide gives 33.
    const qreal w = std::max<qreal>(20, QFontMetrics(bf).horizontalAdvance(n) + 12);
    const QRectF pill(right - w, r.top() + 40, w, 20);
    p->setPen(Qt::NoPen);
    p->setBrush(t.sky.primary);
    p->drawRoundedRect(pill, 10, 10);
    p->setFont(bf);
    p->setPen(Qt::white);
    p->drawText(pill, Qt::AlignCenter, n);
    // The preview is elided 8 pixels before the pill; without unread messages it may use the full
    // width.
    previewRight = pill.left() - 8;
  }
  QFont pf;
  pf.setPixelSize(13);
  pf.setWeight(unread ? QFont::DemiBold : QFont::Normal);
  p->setFont(pf);
  p->setPen(unread ? t.sky.ink : t.sky.muted);
  // Line breaks become spaces because the preview has just one line, 20 pixels high.
  const QString preview = inboxPreview(c).replace(QLatin1Char('\n'), QLatin1Char(' '));
  p->drawText(QRectF(left, r.top() + 40, previewRight - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(pf).elidedText(preview, Qt::ElideRight, int(previewRight - left)));
  // Divider, indented.
  p->setPen(QPen(t.sky.line, 1));
  p->drawLine(QPointF(r.left() + 78, r.bottom() + 0.5), QPointF(r.right(), r.bottom() + 0.5));
  p->restore();
}

// ---- Body ----------------------------------------------------------------------------

ChatInboxBody::ChatInboxBody(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("chatInboxBody"));
  teamTile_ = new QPushButton(this);
  teamTile_->setObjectName(QStringLiteral("inboxTeamTile"));
  teamTile_->setMinimumHeight(68);
  teamTile_->setCursor(Qt::PointingHandCursor);
  auto* tl = new QHBoxLayout(teamTile_);
  tl->setContentsMargins(14, 8, 14, 8);
  teamIcon_ = new QLabel(teamTile_);
  teamIcon_->setFixedSize(52, 52);
  teamIcon_->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout;
  teamTitle_ = new QLabel(QStringLiteral("Qirvane Team"), teamTile_);
  teamText_ = new QLabel(teamTile_);
  teamText_->setObjectName(QStringLiteral("inboxTeamText"));
  texts->addWidget(teamTitle_);
  texts->addWidget(teamText_);
  teamBadge_ = new QLabel(teamTile_);
  teamBadge_->setObjectName(QStringLiteral("inboxTeamBadge"));
  teamBadge_->setAlignment(Qt::AlignCenter);
  tl->addWidget(teamIcon_);
  tl->addSpacing(12);
  tl->addLayout(texts, 1);
  tl->addWidget(teamBadge_);
  connect(teamTile_, &QPushButton::clicked, this, &ChatInboxBody::openTeam);

  list_ = newPaintedList(this, true, true);
  list_->setObjectName(QStringLiteral("inboxList"));
  // The conversation id is the row's identity for the model. The value callback is empty because
  // InboxRowDelegate fetches whole rows with rowAt().
  model_ = new WatchedListModel<ConversationListItem>(
      nullptr, [](const ConversationListItem& c) { return c.conversationId; },
      [](const ConversationListItem&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  // A Qt view does not take ownership of its delegate or model, so the delegate is given the list
  // as parent and the model this widget.
  list_->setItemDelegate(new InboxRowDelegate(&container, model_, list_));
  // A chat is opened by party id, not by the conversation id that identifies the row.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) open(model_->rowAt(i.row()).partyId);
  });

  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyTitle_ = new QLabel(empty_);
  emptyTitle_->setObjectName(QStringLiteral("inboxEmpty"));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptySub_ = new QLabel(QStringLiteral("Chats with your customers appear here."), empty_);
  emptySub_->setAlignment(Qt::AlignCenter);
  emptySub_->setWordWrap(true);
  el->addWidget(emptyIcon_);
  el->addWidget(emptyTitle_);
  el->addWidget(emptySub_);
  el->addStretch(2);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(teamTile_);
  // The list and the empty note have equal stretch and take the same place; render() shows at most
  // one of them.
  l->addWidget(list_, 1);
  l->addWidget(empty_, 1);

  // Without an account database (a shell before sign-in) there is nothing to follow.
  if (commsDb(container)) {
    // Mode, shop and permission together decide what may be read, so a change in any of them goes
    // through the same rebuild. It returns early if the outcome is the same.
    container.listen(appModeProvider, this, [this](auto&) { rebuildWatches(); });
    container.listen(activeBusinessIdProvider, this, [this](auto&) { rebuildWatches(); });
    container.listen(hasPermProvider(QStringLiteral("chat_customers")), this, [this](bool&) { rebuildWatches(); });
    // A time of today becomes a date once the day is over.
    onNewDay(container, this, [this](const QDate&) { list_->viewport()->update(); });
  }
  rebuildWatches();
}

// Works out the shop and user to follow, and leaves both empty when the database is missing, the
// mode is customer or the permission is absent. The test matches ChatInboxScreen::allowed(), so a
// change to one belongs in the other as well.
void ChatInboxBody::rebuildWatches() {
  if (!container_) return;
  // Only the shop's people who may talk with customers read the conversations.
  const bool hasDb = commsDb(*container_) != nullptr;
  const std::optional<QString> mode = hasDb ? container_->read(appModeProvider).value() : std::nullopt;
  const bool may = hasDb && mode != appmode::kCustomer &&
                   container_->read(hasPermProvider(QStringLiteral("chat_customers")));
  const std::optional<QString> biz = may ? container_->read(activeBusinessIdProvider).value() : std::nullopt;
  const std::optional<QString> user = may ? currentUserId() : std::nullopt;
  // Nothing is restarted if shop and user are unchanged and a watch is running, or if there is
  // nothing to follow. Without this, a provider reporting the same shop again would empty the list
  // and load it anew.
  if (biz == biz_ && user == user_ && (convWatch_ || !biz || !user)) return;
  biz_ = biz;
  user_ = user;
  // Watches are let go and their results wiped before new ones start, so rows of the former shop
  // or user do not stay on screen while the new query runs. Clearing loaded_ also keeps the empty
  // note away until the new answer arrives.
  convWatch_.reset();
  markerWatch_.reset();
  teamWatch_.reset();
  all_.clear();
  markers_.clear();
  team_.reset();
  teamUnread_ = 0;
  loaded_ = false;
  rebuildList();
  AppDb* dbp = commsDb(*container_);
  if (!biz || !user || !dbp) {
    render();
    return;
  }
  AppDb& db = *dbp;
  // The ids are copied so that the query lambdas capture values. They run on the worker, while
  // biz_ and user_ belong to this widget and can change meanwhile.
  const QString b = *biz, u = *user;
  // Read through the query layer on the worker's own connection.
  convWatch_ = db.watchInBackground<QList<ConversationListItem>>([b, u](sqlite::Connection& c) {
    return query::queryMapped<ConversationListItem>(
        c,
        QStringLiteral(
            "SELECT c.id, c.party_id, p.name, p.photo_url, c.last_message_at, (SELECT m.body FROM messages m WHERE "
            "m.conversation_id = c.id AND m.deleted_at IS NULL ORDER BY m.created_at DESC, m.id DESC LIMIT 1), (SELECT COUNT(*) FROM "
            "messages x WHERE x.conversation_id = c.id AND x.sender_user_id = p.linked_user_id AND x.sender_user_id <> ?1 AND "
            "x.read_at IS NULL AND x.deleted_at IS NULL) FROM conversations c JOIN parties p ON p.id = c.party_id WHERE "
            "c.business_id = ?2 AND c.deleted_at IS NULL ORDER BY COALESCE(c.last_message_at, c.created_at) DESC, c.id DESC"),
        [](const sqlite::Statement& s) {
          // Column numbers follow the order of the SELECT, so a column added in the middle shifts
          // those after it.
          ConversationListItem i;
          i.conversationId = s.text(0);
          i.partyId = s.text(1);
          i.partyName = s.text(2);
          i.partyPhotoUrl = s.optText(3);
          // This column holds seconds, while the clear markers below hold milliseconds; both
          // become QDateTime before they are compared. NULL leaves the optional empty.
          if (!s.isNull(4)) i.lastMessageAt = QDateTime::fromSecsSinceEpoch(s.i64(4));
          i.lastBody = s.optText(5);
          i.unreadCount = s.i64(6);
          return i;
        },
        u, b);
  });
  // This is the one callback that sets loaded_, so the empty note depends on the conversations
  // having arrived, not on the markers or the team messages.
  convWatch_->listen(this, [this](const QList<ConversationListItem>& rows) {
    all_ = rows;
    loaded_ = true;
    rebuildList();
    render();
  });
  // Collects, per conversation, when this user emptied it. The result is keyed by conversation id,
  // ready for the lookup in visibleConversations().
  markerWatch_ = db.watchInBackground<QHash<QString, QDateTime>>([u](sqlite::Connection& c) {
    QHash<QString, QDateTime> out;
    const auto rows = query::queryMapped<std::pair<QString, QString>>(
        c, QStringLiteral("SELECT key, value FROM user_settings WHERE user_id = ? AND key LIKE 'chat_clear:%'"),
        [](const sqlite::Statement& s) { return std::make_pair(s.text(0), s.optText(1).value_or(QString())); }, u);
    for (const auto& kv : rows) {
      bool ok = false;
      const qint64 ms = kv.second.toLongLong(&ok);
      // The prefix "chat_clear:" is 11 characters long, so the key "chat_clear:c42" yields "c42".
      // A value that is NULL or not a number is skipped and that conversation counts as not
      // cleared.
      if (ok) out[kv.first.mid(11)] = QDateTime::fromMSecsSinceEpoch(ms);
    }
    return out;
  });
  // Conversations and markers may arrive in either order. Each callback stores its own part and
  // filters again from both.
  markerWatch_->listen(this, [this](const QHash<QString, QDateTime>& m) {
    markers_ = m;
    rebuildList();
    render();
  });
  // The newest message and the unread count travel as one pair, so the tile's line and badge
  // change together. The count covers the user's undeleted team messages, not just the newest;
  // without any message the first half is empty and the tile is hidden.
  teamWatch_ = db.watchInBackground<std::pair<std::optional<db::AppNotification>, qint64>>([u](sqlite::Connection& c) {
    const auto newest = query::queryOne<db::NotificationsTable>(
        c, QStringLiteral("SELECT * FROM notifications WHERE user_id = ? AND kind = 'team_message' AND deleted_at IS NULL "
                          "ORDER BY created_at DESC, id DESC LIMIT 1"),
        u);
    const qint64 unread = query::scalar<qint64>(
        c, QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND kind = 'team_message' AND read_at IS NULL "
                          "AND deleted_at IS NULL"),
        u);
    return std::make_pair(newest, unread);
  });
  teamWatch_->listen(this, [this](const std::pair<std::optional<db::AppNotification>, qint64>& v) {
    team_ = v.first;
    teamUnread_ = v.second;
    render();
  });
}

// Filters from the full list in all_ and not from the model's rows, so a conversation hidden
// earlier can return once a newer message arrives.
void ChatInboxBody::rebuildList() { model_->setRows(visibleConversations(all_, markers_)); }

// isVisibleTo() asks whether the widget would show if this one did, so the answer also holds while
// the window itself is not on screen.
QString ChatInboxBody::emptyText() const { return empty_->isVisibleTo(this) ? emptyTitle_->text() : QString(); }
bool ChatInboxBody::teamTileShown() const { return teamTile_->isVisibleTo(this); }
QString ChatInboxBody::teamTileText() const { return teamText_->text(); }

// Without a followed shop the call does nothing, as a chat needs both ids.
void ChatInboxBody::open(const QString& partyId) {
  if (biz_) openChat(this, *biz_, partyId);
}

// The page goes onto the navigation stack found for this widget; if there is none, the click has
// no effect.
void ChatInboxBody::openTeam() {
  if (!container_) return;
  if (NavStack* stack = NavStack::of(this)) stack->pushPage(new TeamMessagesScreen(*container_), QStringLiteral("TeamMessagesScreen"));
}

// Texts, style sheets and tinted icons are fixed values once set, so a new language or palette
// means building them again in render().
void ChatInboxBody::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) render();
  QWidget::changeEvent(e);
}

void ChatInboxBody::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The team line is cut to the tile's width.
  if (team_) render();
}

namespace {
// The product team's mark: a white megaphone on a circle of the accent colour.
QPixmap teamMegaphoneCircle(int size, const QColor& fill) {
  QPixmap circle(size, size);
  // A new QPixmap has undefined contents; without this fill the corners outside the circle could
  // show stray pixels.
  circle.fill(Qt::transparent);
  QPainter p(&circle);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(QRectF(0, 0, size, size));
  // The icon keeps the proportion 24 to 52. Size 52 gives an icon of 24 at offset 14; size 36
  // gives 16.6, rounded to 17, at offset 9.
  const int icon = int(std::lround(size * 24.0 / 52.0));
  const int at = (size - icon) / 2;
  p.drawPixmap(at, at, IconRegistry::pixmap(QStringLiteral("outlined/campaign"), icon, Qt::white));
  return circle;
}
}  // namespace

// Moves the current fields into the widgets without querying anything, so it can be called again
// at any time, and the screen does so from its own render().
void ChatInboxBody::render() {
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  const bool has = biz_ && user_;
  // The tile needs a followed shop and user as well as a message, so it goes away together with
  // the list when access is lost.
  teamTile_->setVisible(has && team_.has_value());
  if (team_) {
    QColor tint = t.sky.selected;
    tint.setAlphaF(0.4);
    teamTile_->setStyleSheet(QStringLiteral("QPushButton#inboxTeamTile { background: %1; border: none; border-bottom: 1px solid %2; text-align: left; }")
                                 .arg(tint.name(QColor::HexArgb), t.sky.line.name()));
    teamIcon_->setPixmap(teamMegaphoneCircle(52, t.sky.primary));
    teamTitle_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1; background: transparent;").arg(t.sky.ink.name()));
    const QString body = team_->body().value_or(QString()).trimmed();
    // A message without text is represented by its title.
    const QString line = body.isEmpty() ? team_->title() : body;
    // 160 pixels are set aside for icon, badge and margins. A width of 400 leaves 240 for the
    // line; at 200 the remainder of 40 is raised to 80.
    teamText_->setText(QFontMetrics(teamText_->font()).elidedText(QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                                  Qt::ElideRight, std::max(80, width() - 160)));
    teamText_->setStyleSheet(QStringLiteral("font-size: 13px; color: %1; background: transparent;").arg(t.sky.muted.name()));
    if (teamUnread_ > 0) {
      // A QLabel shows either text or a pixmap, so each branch clears the other kind before
      // setting its own. With unread messages the badge is a number, otherwise a chevron.
      teamBadge_->setPixmap(QPixmap());
      teamBadge_->setText(QString::number(teamUnread_));
      teamBadge_->setMinimumWidth(20);
      teamBadge_->setFixedHeight(20);
      teamBadge_->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: 700; font-size: 11px; border-radius: 10px; padding: 2px 6px;")
                                    .arg(t.sky.primary.name()));
    } else {
      teamBadge_->setText(QString());
      teamBadge_->setStyleSheet(QStringLiteral("background: transparent;"));
      teamBadge_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.sky.muted));
    }
  }
  // Counts the filtered rows, so a user who emptied every conversation gets the note too. Before
  // the first answer the blank list stays visible instead, which avoids claiming that there are no
  // messages.
  const bool none = has && loaded_ && model_->rowCount() == 0;
  list_->setVisible(has && !none);
  empty_->setVisible(none);
  if (none) {
    emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/forum"), 48, t.sky.muted));
    emptyTitle_->setText(s[Txt::noMessagesYet]);
    emptyTitle_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px; color: %1;").arg(t.sky.ink.name()));
    emptySub_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
  }
  // A theme change leaves the model's rows as they were, so the view has to be told to paint
  // again.
  list_->viewport()->update();
}

// ---- Screen --------------------------------------------------------------------------

ChatInboxScreen::ChatInboxScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ChatInboxScreen"));
  paintCanvas(this);
  page_ = new QWidget;
  bar_ = new WalletAppBar(page_);
  message_ = new QLabel(page_);
  message_->setObjectName(QStringLiteral("inboxMessage"));
  message_->setAlignment(Qt::AlignCenter);
  body_ = new ChatInboxBody(container, page_);
  auto* pl = new QVBoxLayout(page_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(0);
  pl->addWidget(bar_);
  // Message and inbox share the space under the bar; render() shows exactly one of them.
  pl->addWidget(message_, 1);
  pl->addWidget(body_, 1);
  fabRow_ = new QWidget(page_);
  auto* fr = new QHBoxLayout(fabRow_);
  fr->setContentsMargins(16, 8, 16, 16);
  fr->addStretch(1);
  pl->addWidget(fabRow_);
  // The page builder below is kept by the host and runs later, so it holds a guarded pointer that
  // turns null if the container goes first.
  QPointer<ProviderContainer> c(&container);
  host_ = new MasterDetailHost(page_, [c](const std::optional<QString>& route) -> QWidget* {
    const Strings& s = currentStrings();
    const std::optional<QString> biz = c && commsDb(*c) ? c->read(activeBusinessIdProvider).value() : std::nullopt;
    // "/chat/" has 6 characters, so the route "/chat/p7" opens party "p7" in the shop that is
    // active at that moment. With no route, no shop or another route, the placeholder below is
    // returned.
    if (c && route && biz && route->startsWith(QStringLiteral("/chat/")))
      return new ChatScreen(*c, *biz, route->mid(6));
    return new DetailEmptyState(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/forum"), 56,
                                                            ThemeController::instance().theme().sky.muted)),
                                s[Txt::selectConversation]);
  }, this);
  stack_ = new QStackedLayout(this);
  stack_->addWidget(host_);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Without a database allowed() is false whatever these providers say, so there is no need to
  // follow them.
  if (commsDb(container)) {
    container.listen(appModeProvider, this, [this](auto&) { scheduleRender(); });
    container.listen(hasPermProvider(QStringLiteral("chat_customers")), this, [this](bool&) { scheduleRender(); });
    container.listen(activeBusinessIdProvider, this, [this](auto&) { scheduleRender(); });
  }
  scheduleRender();
}

bool ChatInboxScreen::allowed() const {
  // A door of the shop's people: "chat_customers", never in customer mode.
  if (!container_ || !commsDb(*container_)) return false;
  const std::optional<QString> mode = container_->read(appModeProvider).value();
  // Only the customer mode is turned away here. An unset mode goes on to the permission check.
  if (mode == appmode::kCustomer) return false;
  return container_->read(hasPermProvider(QStringLiteral("chat_customers")));
}

// Returns the refusal text only while it is displayed, so an empty result means the inbox is
// showing.
QString ChatInboxScreen::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

void ChatInboxScreen::resizeEvent(QResizeEvent* e) { Screen::resizeEvent(e); }

void ChatInboxScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::messages]);
  bar_->retheme();
  const bool ok = allowed();
  message_->setVisible(!ok);
  body_->setVisible(ok);
  // The slot is refreshed before fab_.fab is tested on the next line, as the row's visibility
  // depends on whether a button exists now.
  refreshMessagingFab(fab_, fabRow_, *container_);
  fabRow_->setVisible(ok && fab_.fab);
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
    // The hidden body is not rendered. It follows the same providers itself and drops its data on
    // losing access.
    return;
  }
  body_->render();
}

// ---- Team messages -------------------------------------------------------------------

namespace {
// Paints each team message as a bubble with title, text and date. sizeHint() and paint() repeat
// the same fonts, width and gaps; if one changes alone, text is cut off or the bubble gets the
// wrong height.
class TeamBubbleDelegate : public QStyledItemDelegate {
 public:
  TeamBubbleDelegate(const WatchedListModel<db::AppNotification>* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}
  // Both helpers trim, so a title or text of blanks counts as missing in measuring and in painting
  // alike.
  static QString titleOf(const db::AppNotification& n) { return n.title().trimmed(); }
  static QString bodyOf(const db::AppNotification& n) { return n.body().value_or(QString()).trimmed(); }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const db::AppNotification& n = model_->rowAt(index.row());
    // The text width is the row less 88 pixels, but at least 120. A row of 400 gives 312, and the
    // bubble, 24 wider, runs from 12 to 348.
    const int w = std::max(120, option.rect.width() - 40 - 24 - 24);
    QFont tf;
    tf.setPixelSize(14);
    tf.setBold(true);
    QFont bf;
    bf.setPixelSize(14);
    // The height adds up from the top: 12 before the text, the title, a gap of 3, the body, 20 for
    // the date line and 12 at the bottom. A title of 17 and a body of 34 make 12 + 17 + 3 + 34 +
    // 20 + 12 = 98.
    int h = 12;
    // The rectangle is far taller than needed, so only the width decides where lines break and the
    // measured height is that of the whole text.
    if (!titleOf(n).isEmpty()) h += QFontMetrics(tf).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, titleOf(n)).height();
    if (!bodyOf(n).isEmpty()) h += 3 + QFontMetrics(bf).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, bodyOf(n)).height();
    h += 20 + 12;
    return {option.rect.width(), h};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const db::AppNotification& n = model_->rowAt(index.row());
    const QirvaneTheme& t = ThemeController::instance().theme();
    const QRect r = option.rect;
    const int w = std::max(120, r.width() - 40 - 24 - 24);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF box(r.left() + 12, r.top() + 4, w + 24, r.height() - 8);
    p->setPen(Qt::NoPen);
    p->setBrush(t.sky.selected);
    p->drawRoundedRect(box, 16, 16);
    // The upper corner on the speaker's side is nearly square.
    p->drawRoundedRect(QRectF(box.left(), box.top(), 20, 20), 4, 4);
    // Starts at 4 + 8 = 12 pixels below the row's top, as in sizeHint(). In the row of 98 the
    // title starts at 12, the body at 32 and the date at 70, ending at 86, which leaves 8 pixels
    // to the bubble's edge at 94.
    qreal y = box.top() + 8;
    QFont tf;
    tf.setPixelSize(14);
    tf.setBold(true);
    QFont bf;
    bf.setPixelSize(14);
    p->setPen(t.sky.ink);
    if (!titleOf(n).isEmpty()) {
      p->setFont(tf);
      const QRect tr = QFontMetrics(tf).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, titleOf(n));
      p->drawText(QRectF(box.left() + 12, y, w, tr.height()), Qt::TextWordWrap, titleOf(n));
      y += tr.height() + 3;
    }
    if (!bodyOf(n).isEmpty()) {
      p->setFont(bf);
      const QRect br = QFontMetrics(bf).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, bodyOf(n));
      p->drawText(QRectF(box.left() + 12, y, w, br.height()), Qt::TextWordWrap, bodyOf(n));
      y += br.height();
    }
    QFont df;
    df.setPixelSize(11);
    p->setFont(df);
    p->setPen(t.sky.muted);
    p->drawText(QRectF(box.left() + 12, y + 4, w, 16), Qt::AlignLeft | Qt::AlignVCenter, formatDate(n.createdAt().toLocalTime()));
    p->restore();
  }

 private:
  const WatchedListModel<db::AppNotification>* model_;
};
}  // namespace

// The user is read once, here, and the watch stays with that user for the life of the screen.
// Without a user or database no watch exists, and render() then hides both the list and the empty
// note.
TeamMessagesScreen::TeamMessagesScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("TeamMessagesScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  avatar_ = new QLabel(bar_);
  avatar_->setObjectName(QStringLiteral("teamHeaderAvatar"));
  avatar_->setFixedSize(36, 36);
  // Index 1 puts the avatar behind the bar's first item. The cast guards against a bar whose
  // layout is not a QHBoxLayout, in which case nothing is inserted.
  if (auto* row = qobject_cast<QHBoxLayout*>(bar_->layout())) row->insertWidget(1, avatar_);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("teamMessagesEmpty"));
  message_->setAlignment(Qt::AlignCenter);
  auto* column = new QWidget(this);
  // On wide windows the bubbles stay in a column of at most 760 pixels.
  column->setMaximumWidth(760);
  list_ = newPaintedList(column, false, true);
  list_->setObjectName(QStringLiteral("teamMessagesList"));
  model_ = new WatchedListModel<db::AppNotification>(
      nullptr, [](const db::AppNotification& n) { return n.id(); }, [](const db::AppNotification&, int) { return QVariant(); },
      this);
  list_->setModel(model_);
  list_->setItemDelegate(new TeamBubbleDelegate(model_, list_));
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(0, 8, 0, 8);
  cl->addWidget(list_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(message_, 1);
  l->addWidget(centredBody(this, column), 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  if (const std::optional<QString> user = currentUserId(); user && commsDb(container)) {
    const QString u = *user;
    // Sorting downwards before the limit selects the newest 100; sorting upwards would select the
    // oldest.
    watch_ = container.read(dbProvider).watchInBackground<QList<db::AppNotification>>([u](sqlite::Connection& c) {
      QList<db::AppNotification> rows = query::queryList<db::NotificationsTable>(
          c, QStringLiteral("SELECT * FROM notifications WHERE user_id = ? AND kind = 'team_message' AND deleted_at IS NULL "
                            "ORDER BY created_at DESC, id DESC LIMIT 100"),
          u);
      // The selected rows are turned round for reading. Of 130 messages, numbers 31 to 130 remain,
      // with 31 at the top.
      std::reverse(rows.begin(), rows.end());
      return rows;
    });
    watch_->listen(this, [this](const QList<db::AppNotification>& rows) {
      // The rows are set before loaded_, so a render that sees loaded_ also sees the matching row
      // count.
      model_->setRows(rows);
      loaded_ = true;
      scheduleRender();
    });
    // Opening marks them read, once.
    QPointer<ProviderContainer> c(&container);
    // A zero timer delays the write until control is back in the event loop, after the constructor
    // has finished. With this screen as context it is dropped if the screen is destroyed first,
    // and the guarded pointer covers the container.
    QTimer::singleShot(0, this, [this, c, u] {
      if (c) runUserWrite(this, [&] { c->read(notificationRepoProvider).markTeamMessagesRead(u); }, QStringLiteral("mark team messages read"));
    });
  }
  scheduleRender();
}

QString TeamMessagesScreen::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

void TeamMessagesScreen::render() {
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(QStringLiteral("Qirvane Team"));
  bar_->retheme();
  avatar_->setPixmap(teamMegaphoneCircle(36, t.sky.primary));
  // An empty model counts as "no messages" only after the first answer; until then the list area
  // stays visible and blank.
  const bool none = loaded_ && model_->rowCount() == 0;
  message_->setVisible(none);
  message_->setText(QStringLiteral("No messages from Qirvane yet"));
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
  // The list's parent is the column and the next parent is the widget holding the column. Hiding
  // that one frees the whole area for the message, so a change to the nesting in the constructor
  // must be followed here.
  list_->parentWidget()->parentWidget()->setVisible(!none && watch_);
}

// Ties the screen's name to a factory that builds it on demand. The route match is ignored because
// the inbox takes its shop from activeBusinessIdProvider.
void registerChatInboxScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ChatInboxScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ChatInboxScreen(c, parent);
                 });
}

}  // namespace qirvane
