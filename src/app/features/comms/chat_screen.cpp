/*
 * Shows one chat between a shop and a customer, where either side can write, send a photo, block
 * or report. Database watches deliver the message rows, the conversation row and the user's clear
 * marker; rebuildList turns messages and marker into day separators and bubbles, which
 * ChatBubbleDelegate measures and paints. Sending stores the message through the chat repository,
 * and the message watch brings it back to the list. Longer actions are static coroutines holding a
 * QPointer, since the page can close while they wait. render() derives what is visible from the
 * current state.
 */
#include "features/comms/chat_screen.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

#include "core/providers/clock_step.h"
#include "core/nav/app_router.h"
#include "core/responsive/master_detail_host.h"
#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/tables/portal_rules.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/social_repos.h"
#include "core/sync/realtime_service.h"
#include "core/sync/request_sync.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/party_support.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::Message;

// Expects the messages oldest first, as the watch's query sorts them: a separator goes in wherever
// the local day differs from that of the message before. One at 23:50 and the next at 00:10 give
// four items: separator, bubble, separator, bubble.
QList<ChatItem> buildChatItems(const QList<Message>& messages, const std::optional<QDateTime>& clearedBefore,
                               const QString& myUserId) {
  QList<ChatItem> out;
  std::optional<QDate> lastDay;
  for (const Message& m : messages) {
    // The marker's own instant counts as cleared. The test comes before the day is looked at, so a
    // day whose messages are all cleared leaves no lone separator behind.
    if (clearedBefore && m.createdAt() <= *clearedBefore) continue;
    const QDate day = m.createdAt().toLocalTime().date();
    if (!lastDay || *lastDay != day) out.append({true, m, false});
    lastDay = day;
    out.append({false, m, !myUserId.isEmpty() && m.senderUserId() == myUserId});
  }
  return out;
}

// Counts calendar days, not spans of 24 hours: a message of 23:59 read at 00:01 is two minutes old
// and says Yesterday. A time on a later day than now gives a negative count and falls through to
// the full date.
QString chatDayLabel(const QDateTime& time, const QDateTime& now) {
  // These two words read the same in every language of the chat.
  const qint64 days = time.toLocalTime().date().daysTo(now.toLocalTime().date());
  if (days == 0) return QStringLiteral("Today");
  if (days == 1) return QStringLiteral("Yesterday");
  return formatDate(time.toLocalTime());
}

// The two sides judge differently. A customer counts an unread message of anyone else. A staff
// reader counts just those from the customer's own login, because what a colleague wrote is not
// from the other side; without a known login the answer for staff is false.
bool chatHasUnreadFromOtherSide(const QList<Message>& messages, const QString& readerUserId, bool staffReader,
                                const std::optional<QString>& partyUserId) {
  for (const Message& m : messages) {
    if (m.readAt() || m.senderUserId() == readerUserId) continue;
    if (!staffReader) return true;
    if (partyUserId && !partyUserId->isEmpty() && m.senderUserId() == *partyUserId) return true;
  }
  return false;
}

// ---- Painted bubbles ---------------------------------------------------------------

namespace {
constexpr int kChatPhotoW = 220;
constexpr int kChatPhotoH = 180;
constexpr int kChatLayoutBatch = 300;
// Pixel sizes are rounded, so 14.5 becomes 15 and 11.5 becomes 12. Measuring and painting must ask
// for the same sizes here, or the text would wrap differently from the height kept for it.
QFont chatFont(qreal px, int weight = 400) {
  QFont f;
  f.setPixelSize(qRound(px));
  f.setWeight(QFont::Weight(weight));
  return f;
}
}  // namespace

ChatBubbleDelegate::ChatBubbleDelegate(ProviderContainer* container, const WatchedListModel<ChatItem>* model,
                                       QObject* parent)
    : QStyledItemDelegate(parent), container_(container), model_(model) {}

QSizeF ChatBubbleDelegate::bubbleSize(const ChatItem& item, int width) { return chatBubbleSize(item, width); }

// A bubble is as wide as its widest part, up to 78 percent of the list, with that limit never
// below 140. In a list of 360 the limit is 280.8, which leaves the text 256 pixels between
// paddings of 12. The height adds up photo, wrapped text and clock line in the order paint()
// stacks them.
QSizeF chatBubbleSize(const ChatItem& item, int width) {
  const qreal maxW = std::max(140.0, width * 0.78);
  const bool photo = item.message.imageUrl() && !item.message.imageUrl()->isEmpty();
  const QString text = item.message.body().value_or(QString());
  const QFontMetrics tm(chatFont(14.5));
  const QFontMetrics fm(chatFont(10));
  // The least width holds the clock, 24 for the two ticks of an own message and 24 of padding, so
  // even a one-letter message has room for its footer.
  qreal w = fm.horizontalAdvance(QStringLiteral("00:00")) + (item.mine ? 24 : 0) + 24;
  qreal h = photo ? 4 + kChatPhotoH : 6;
  if (photo) w = std::max<qreal>(w, kChatPhotoW + 8);
  if (!text.isEmpty()) {
    // Under a photo the text wraps within 208 pixels (220 less 12), whatever the list's width; a
    // line of that full width widens the bubble from 228 to 232.
    const qreal room = photo ? kChatPhotoW - 12 : maxW - 24;
    const QRect r = tm.boundingRect(QRect(0, 0, int(room), 100000), Qt::TextWordWrap, text);
    w = std::max<qreal>(w, r.width() + 24);
    h += r.height() + 4;
  }
  h += fm.height() + 8;
  return {std::min(w, maxW), h};
}

// A separator takes 40: its pill of 24 with 8 above and 8 below. A bubble's height is rounded up
// and gets 6 more, the 3 above it that bubbleRect leaves and 3 below.
int chatItemHeight(const ChatItem& item, int width) {
  if (item.separator) return 40;
  return int(std::ceil(chatBubbleSize(item, width).height())) + 6;
}

// Before the first layout there may be no width; 360 stands in then. sizeHint and rebuildList both
// pass their width through here, so heights measured beforehand are found under the same width.
int chatListWidth(int optionWidth) { return optionWidth > 0 ? optionWidth : 360; }

namespace {
// A known height stays right while the row's text and photo do.
QString chatHeightKey(const ChatItem& item) {
  // The key joins the row's key, the length of its text and a mark for the photo: a row k with 12
  // characters and a photo gives k|12p. A photo added later makes another key and so a fresh
  // measurement.
  const bool photo = item.message.imageUrl() && !item.message.imageUrl()->isEmpty();
  return item.key() + u'|' + QString::number(item.message.body().value_or(QString()).size()) + (photo ? u'p' : u'-');
}
}  // namespace

// Layout passes ask for the same rows again and again, so a height is measured once and kept.
// Wrapping depends on the width, so another list width empties the whole store before the lookup.
QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatItem& item = model_->rowAt(index.row());
  const int width = chatListWidth(option.rect.width());
  if (width != heightsWidth_) {
    heights_.clear();
    heightsWidth_ = width;
  }
  const QString key = chatHeightKey(item);
  auto it = heights_.constFind(key);
  if (it == heights_.constEnd()) it = heights_.insert(key, chatItemHeight(item, width));
  return {width, *it};
}

// Takes over the worker's heights. The store is emptied first when it belongs to another width,
// because mixing two widths would give rows of the wrong height.
void ChatBubbleDelegate::addMeasured(int width, const QHash<QString, int>& heights) {
  if (width != heightsWidth_) {
    heights_.clear();
    heightsWidth_ = width;
  }
  heights_.insert(heights);
}

qsizetype ChatBubbleDelegate::unmeasured(const QList<ChatItem>& items, int width) const {
  if (width != heightsWidth_) return items.size();
  qsizetype n = 0;
  for (const ChatItem& i : items) n += !heights_.contains(chatHeightKey(i));
  return n;
}

// Own messages sit at the right and others at the left, mirrored when the layout runs right to
// left: an own message there goes to the left. paint() repeats the same test for the bubble's
// corners, so the two must change together.
QRectF ChatBubbleDelegate::bubbleRect(const ChatItem& item, const QRect& rect) const {
  const QSizeF size = bubbleSize(item, rect.width());
  const bool right = item.mine != (QGuiApplication::layoutDirection() == Qt::RightToLeft);
  return QRectF(right ? rect.right() - size.width() : rect.left(), rect.top() + 3, size.width(), size.height());
}

// Gives an empty rectangle for separators and messages without a photo. paint() and the click
// handler both take the place from here, so a click opens the photo exactly where it is drawn.
QRectF ChatBubbleDelegate::photoRect(const ChatItem& item, const QRect& rect) const {
  if (item.separator || !item.message.imageUrl() || item.message.imageUrl()->isEmpty()) return {};
  const QRectF b = bubbleRect(item, rect);
  return QRectF(b.left() + 4, b.top() + 4, kChatPhotoW, kChatPhotoH);
}

void ChatBubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatItem& item = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (item.separator) {
    const QString label = chatDayLabel(item.message.createdAt(), Clock::current().now());
    const QFont f = chatFont(11.5, 600);
    const qreal w = QFontMetrics(f).horizontalAdvance(label) + 24;
    const QRectF pill(r.center().x() - w / 2, r.top() + 8, w, 24);
    p->setPen(Qt::NoPen);
    p->setBrush(t.sky.selected);
    p->drawRoundedRect(pill, 12, 12);
    p->setFont(f);
    p->setPen(t.sky.ink);
    p->drawText(pill, Qt::AlignCenter, label);
    p->restore();
    return;
  }
  const QRectF b = bubbleRect(item, r);
  const bool right = item.mine != (QGuiApplication::layoutDirection() == Qt::RightToLeft);
  const qreal big = 16, small = 4;
  const qreal bl = right ? big : small, br = right ? small : big;
  QPainterPath path;
  path.moveTo(b.left() + big, b.top());
  path.lineTo(b.right() - big, b.top());
  path.quadTo(b.right(), b.top(), b.right(), b.top() + big);
  path.lineTo(b.right(), b.bottom() - br);
  path.quadTo(b.right(), b.bottom(), b.right() - br, b.bottom());
  path.lineTo(b.left() + bl, b.bottom());
  path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bl);
  path.lineTo(b.left(), b.top() + big);
  path.quadTo(b.left(), b.top(), b.left() + big, b.top());
  p->setPen(QPen(item.mine ? t.sky.selected : t.sky.line, 1));
  p->setBrush(item.mine ? t.sky.selected : t.sky.card);
  p->drawPath(path);
  // y is the top of the next part to draw: it moves below the photo, then below the text, and the
  // clock line lands where it stops. The gaps have to fit the height from chatBubbleSize; a text
  // alone uses 6 above and 4 below, which leaves 8 under the clock.
  qreal y = b.top() + 6;
  const QRectF photo = photoRect(item, r);
  if (!photo.isNull()) {
    QPainterPath clip;
    clip.addRoundedRect(photo, 12, 12);
    p->save();
    p->setClipPath(clip);
    std::optional<QByteArray> bytes;
    // Without bytes, or with bytes that do not decode, the placeholder fills the same rectangle,
    // so the row keeps its height when the photo comes.
    if (container_) {
      const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
      if (seam.peekImage) bytes = seam.peekImage(*item.message.imageUrl(), true);
    }
    const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
    if (!img.isNull()) paintImageBytes(p, photo, img, ImageFit::cover);
    else paintImagePlaceholder(p, photo);
    p->restore();
    y = photo.bottom() + 4;
  }
  const QString text = item.message.body().value_or(QString());
  if (!text.isEmpty()) {
    const QFont f = chatFont(14.5);
    p->setFont(f);
    p->setPen(t.sky.ink);
    const qreal w = b.width() - 24;
    const QRect tr = QFontMetrics(f).boundingRect(QRect(0, 0, int(w), 100000), Qt::TextWordWrap, text);
    p->drawText(QRectF(b.left() + 12, y, w, tr.height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    y += tr.height() + 4;
  }
  const QFont cf = chatFont(10);
  p->setFont(cf);
  p->setPen(t.sky.muted);
  const qreal fh = QFontMetrics(cf).height();
  const QRectF foot(b.left() + 12, y, b.width() - 24, fh);
  if (item.mine) {
    const QColor tick = item.message.readAt() ? QColor(0x34, 0xB7, 0xF1) : t.sky.muted;
    p->setPen(QPen(tick, 1.4));
    const qreal x = foot.right() - 16, cy = foot.center().y();
    for (int k = 0; k < 2; ++k) {
      const qreal o = x + k * 5;
      p->drawLine(QPointF(o, cy), QPointF(o + 3, cy + 3));
      p->drawLine(QPointF(o + 3, cy + 3), QPointF(o + 9, cy - 4));
    }
    p->setPen(t.sky.muted);
    p->drawText(foot.adjusted(0, 0, -20, 0), Qt::AlignRight | Qt::AlignVCenter, complaintClock(item.message.createdAt()));
  } else {
    p->drawText(foot, Qt::AlignRight | Qt::AlignVCenter, complaintClock(item.message.createdAt()));
  }
  p->restore();
}

// ---- The screen --------------------------------------------------------------------

ChatScreen::ChatScreen(ProviderContainer& container, QString businessId, QString partyId, QWidget* parent)
    : Screen(parent),
      container_(&container),
      businessId_(std::move(businessId)),
      partyId_(std::move(partyId)),
      convId_(conversationIdFor(businessId_, partyId_)) {
  // convId_ is worked out in the initialiser list from the members, not from the parameters, which
  // have been moved from by then; the two ids must therefore stay declared before it.
  setObjectName(QStringLiteral("ChatScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  menuBtn_ = bar_->addAction(QStringLiteral("chatMenu"), QStringLiteral("round/more_vert"), QString());
  connect(menuBtn_, &QToolButton::clicked, this, &ChatScreen::openMenu);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("chatMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  body_ = new QWidget(this);
  body_->setMaximumWidth(760);
  list_ = newPaintedList(body_, false, true);
  list_->setObjectName(QStringLiteral("chatList"));
  // Bubbles differ in height, so a long chat is laid out in batches over later turns,
  // not thousands in one; while the reader stays at the newest message the view
  // follows the list as it grows.
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(kChatLayoutBatch);
  // atBottom_ records whether the reader is at the newest message, give or take 4 pixels: with a
  // maximum of 1000, 996 counts and 995 does not. followingBottom_ shuts this handler out while
  // the one below moves the bar itself.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!followingBottom_) atBottom_ = value >= list_->verticalScrollBar()->maximum() - 4;
  });
  // Rows laid out later lengthen the range; a reader at the bottom is carried along to the new
  // maximum, while one who has scrolled up is not.
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (!atBottom_) return;
    followingBottom_ = true;
    list_->verticalScrollBar()->setValue(max);
    followingBottom_ = false;
  });
  // The model has no watch of its own: rebuildList sets its rows. Its data is empty because the
  // delegate takes the whole item from rowAt, so the model must exist before the delegate is made.
  model_ = new WatchedListModel<ChatItem>(
      nullptr, [](const ChatItem& i) { return i.key(); }, [](const ChatItem&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  delegate_ = new ChatBubbleDelegate(&container, model_, list_);
  list_->setItemDelegate(delegate_);
  onRowClick(list_, this, [this](const QModelIndex& i, QPoint at) {
    const ChatItem& item = model_->rowAt(i.row());
    if (delegate_->photoRect(item, list_->visualRect(i)).contains(at)) previewComplaintPhoto(this, *item.message.imageUrl());
  });
  empty_ = new QWidget(body_);
  auto* el = new QVBoxLayout(empty_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setObjectName(QStringLiteral("chatEmpty"));
  emptyText_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_);
  el->addSpacing(10);
  el->addWidget(emptyText_);
  el->addStretch(2);

  composer_ = new QWidget(body_);
  composer_->setObjectName(QStringLiteral("chatComposer"));
  auto* cl = new QHBoxLayout(composer_);
  cl->setContentsMargins(6, 8, 8, 8);
  cl->setSpacing(6);
  photoBtn_ = new QToolButton(composer_);
  photoBtn_->setObjectName(QStringLiteral("chatPhoto"));
  photoBtn_->setAutoRaise(true);
  photoBtn_->setFixedSize(44, 44);
  connect(photoBtn_, &QToolButton::clicked, this, &ChatScreen::sendImage);
  field_ = new QTextEdit(composer_);
  field_->setObjectName(QStringLiteral("chatField"));
  field_->setAcceptRichText(false);
  field_->setFixedHeight(46);
  field_->installEventFilter(this);
  // The field grows with its text from one line to five. With a line spacing of 18, one line makes
  // it 40 high, and five or more make it 112. The inner max keeps the division from meeting a zero
  // spacing.
  connect(field_, &QTextEdit::textChanged, this, [this] {
    const int lines = std::clamp(int(field_->document()->size().height() / std::max(1, field_->fontMetrics().lineSpacing())), 1, 5);
    field_->setFixedHeight(22 + lines * field_->fontMetrics().lineSpacing());
  });
  sendBtn_ = new QToolButton(composer_);
  sendBtn_->setObjectName(QStringLiteral("chatSend"));
  sendBtn_->setFixedSize(48, 48);
  connect(sendBtn_, &QToolButton::clicked, this, &ChatScreen::sendText);
  cl->addWidget(photoBtn_, 0, Qt::AlignBottom);
  cl->addWidget(field_, 1, Qt::AlignBottom);
  cl->addWidget(sendBtn_, 0, Qt::AlignBottom);

  blockedBar_ = new QWidget(body_);
  blockedBar_->setObjectName(QStringLiteral("chatBlocked"));
  auto* bl = new QHBoxLayout(blockedBar_);
  bl->setContentsMargins(14, 10, 10, 10);
  auto* blockIcon = new QLabel(blockedBar_);
  blockIcon->setObjectName(QStringLiteral("chatBlockedIcon"));
  blockedText_ = new QLabel(blockedBar_);
  blockedText_->setWordWrap(true);
  unblock_ = new QPushButton(blockedBar_);
  unblock_->setObjectName(QStringLiteral("chatUnblock"));
  unblock_->setFlat(true);
  unblock_->setCursor(Qt::PointingHandCursor);
  connect(unblock_, &QPushButton::clicked, this, &ChatScreen::toggleBlock);
  bl->addWidget(blockIcon);
  bl->addWidget(blockedText_, 1);
  bl->addWidget(unblock_);

  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* listHost = new QWidget(body_);
  auto* lh = new QVBoxLayout(listHost);
  lh->setContentsMargins(12, 4, 12, 4);
  lh->addWidget(list_);
  col->addWidget(listHost, 1);
  col->addWidget(empty_, 1);
  col->addWidget(composer_);
  col->addWidget(blockedBar_);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(message_, 1);
  l->addWidget(centredBody(this, body_), 1);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(hasPermProvider(QStringLiteral("chat_customers")), this, [this](bool&) { scheduleRender(); });
  // The day separators say Today and Yesterday of the day that is.
  onNewDay(container, this, [this](const QDate&) { list_->viewport()->update(); });

  // Without a database the page is still rendered but has no watches, so loaded_ stays false and
  // the empty notice does not appear.
  AppDb* dbp = commsDb(container);
  if (!dbp) {
    scheduleRender();
    return;
  }
  AppDb& db = *dbp;
  const QString conv = convId_;
  // The query runs in the background, so it takes the id by value and not the screen. Oldest first
  // is the order buildChatItems needs; the id settles equal times, so such rows do not change
  // places between deliveries.
  messagesWatch_ = db.watchInBackground<QList<Message>>([conv](sqlite::Connection& c) {
    return query::queryList<db::MessagesTable>(
        c, QStringLiteral("SELECT * FROM messages WHERE conversation_id = ? AND deleted_at IS NULL ORDER BY created_at ASC, id ASC"),
        conv);
  });
  // Also runs when the rows change without a new one, as when a read mark is stored. Just a longer
  // list is sent to the newest message; the first delivery counts as longer unless it is empty.
  messagesWatch_->listen(this, [this](const QList<Message>& rows) {
    const bool grew = rows.size() > messages_.size();
    messages_ = rows;
    loaded_ = true;
    rebuildList();
    markReadIfNeeded();
    scheduleRender();
    if (grew) {
      atBottom_ = true;
      // Queued, so the scroll comes after the work of this turn. atBottom_ is set first, so that
      // the range handler goes on following while later batches are laid out.
      QMetaObject::invokeMethod(list_, [this] { list_->scrollToBottom(); }, Qt::QueuedConnection);
    }
  });
  convWatch_ = db.watchInBackground<std::optional<db::Conversation>>([conv](sqlite::Connection& c) {
    return query::queryOne<db::ConversationsTable>(c, QStringLiteral("SELECT * FROM conversations WHERE id = ?"), conv);
  });
  convWatch_->listen(this, [this](const std::optional<db::Conversation>& row) {
    conversation_ = row;
    scheduleRender();
  });
  // The user's clear marker (a synchronised preference), read like the inbox reads it.
  const QString key = QStringLiteral("chat_clear:") + convId_;
  const QString me = currentUserId().value_or(QString());
  // The signed-in user's setting wins over the one kept on the device. A row found with a null
  // value still counts as found, so the device's value is not asked then.
  clearWatch_ = db.watchInBackground<std::optional<QString>>([key, me](sqlite::Connection& c) -> std::optional<QString> {
    const auto synced = query::queryMapped<std::optional<QString>>(
        c, QStringLiteral("SELECT value FROM user_settings WHERE user_id = ? AND key = ? LIMIT 1"),
        [](const sqlite::Statement& s) { return s.optText(0); }, me, key);
    if (!synced.isEmpty()) return synced.first();
    const auto device = query::queryMapped<std::optional<QString>>(
        c, QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"),
        [](const sqlite::Statement& s) { return s.optText(0); }, key);
    return device.isEmpty() ? std::nullopt : device.first();
  });
  // The marker is a time in milliseconds since the epoch, stored as text. A missing or unreadable
  // value fails the conversion and hides nothing.
  clearWatch_->listen(this, [this](const std::optional<QString>& value) {
    bool ok = false;
    const qint64 ms = value.value_or(QString()).toLongLong(&ok);
    clearedBefore_ = ok ? std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(ms)) : std::nullopt;
    rebuildList();
    scheduleRender();
  });
  load();
  scheduleRender();
}

// Another mode than these two, or none known yet, is treated as the customer's side. Blocking,
// routing, the title and the read marks all turn on this answer.
bool ChatScreen::amStaff() const {
  if (!container_) return false;
  const std::optional<QString> mode = container_->read(appModeProvider).value();
  return mode == appmode::kShopkeeper || mode == appmode::kEmployee;
}

bool ChatScreen::allowed() const {
  // The shop's side is a door of "chat_customers"; the customer's own chat is theirs.
  if (!container_) return false;
  if (!amStaff()) return true;
  return container_->read(hasPermProvider(QStringLiteral("chat_customers")));
}

// Each side has its own mark, so the same row reads differently from the two ends: the staff mark
// is "mine" for the shop and "the other's" for the customer. blockedByOther is the mirror of this,
// and without a conversation row both are false.
bool ChatScreen::blockedByMe() const {
  if (!conversation_) return false;
  return (amStaff() ? conversation_->blockedByStaffAt() : conversation_->blockedByPartyAt()).has_value();
}

bool ChatScreen::blockedByOther() const {
  if (!conversation_) return false;
  return (amStaff() ? conversation_->blockedByPartyAt() : conversation_->blockedByStaffAt()).has_value();
}

// Reads the business and the customer, on which the title and routing() depend. offerCreateLogin
// calls it again, since the constructor sets no watch on these two rows.
void ChatScreen::load() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  Phase1Queries q(db);
  std::optional<db::Business> b = q.getBusiness(businessId_);
  std::optional<db::Party> p = q.getParty(partyId_);
  // Marks without asking whether anything is unread: that test needs the customer's login from
  // party_, which is not set yet when the page first opens.
  if (const std::optional<QString> me = currentUserId(); me && allowed()) markRead(*me);
  business_ = b;
  party_ = p;
  scheduleRender();
}

// Runs after each delivery of messages. Storing read marks changes the watched rows, so without
// the unread test one delivery could cause the next write, and that write the next delivery.
void ChatScreen::markReadIfNeeded() {
  if (!container_ || !allowed()) return;
  const std::optional<QString> me = currentUserId();
  if (!me) return;
  const std::optional<QString> partyUser = party_ ? party_->linkedUserId() : std::nullopt;
  if (chatHasUnreadFromOtherSide(messages_, *me, amStaff(), partyUser)) markRead(*me);
}

void ChatScreen::markRead(const QString& me) {
  // A read mark that cannot be stored now is set again by the next list or opening;
  // the chat itself stays usable.
  try {
    container_->read(chatRepoProvider).markRead(convId_, me, amStaff());
  } catch (const std::exception& e) {
    logLine("[chat] ", QStringLiteral("read marks not stored: ") + QString::fromUtf8(e.what()));
  }
}

// Has two ways. With few heights missing, all rows go in at once and sizeHint measures the rest
// itself. Otherwise the newest rows go in now while a worker measures the whole chat; its result
// calls this method again, which then takes the first way if the width is still the same.
void ChatScreen::rebuildList() {
  const QList<ChatItem> items = buildChatItems(messages_, clearedBefore_, currentUserId().value_or(QString()));
  // A new number outdates the workers still running: their heights are kept, but they no longer
  // set off a rebuild.
  ++measureAsk_;
  // The width the list's layout asks the bubbles for (its own).
  const int width = chatListWidth(list_->width());
  const qsizetype missing = delegate_->unmeasured(items, width);
  if (missing <= kChatNewestFirst) {
    // Every height is known but a few: one layout pass of cheap sizes, no batches
    // that would show older parts of the chat on the way down.
    list_->setBatchSize(std::max<int>(kChatLayoutBatch, int(items.size())));
    model_->setRows(items);
    list_->viewport()->update();
    return;
  }
  // A long chat not measured yet: the newest bubbles now, the rest once a worker has
  // measured them; then the whole chat in one pass.
  list_->setBatchSize(kChatLayoutBatch);
  // More items are missing than kChatNewestFirst, and no more can be missing than there are, so
  // the start given to mid is above zero.
  model_->setRows(items.mid(items.size() - kChatNewestFirst));
  list_->viewport()->update();
  // The lambda captures nothing and gets all it needs as parameters: those are copied into the
  // coroutine and live through the wait, while captures would go with the temporary lambda.
  spawn(
      [](QPointer<ChatScreen> self, quint64 ask, QList<ChatItem> items, int width) -> QCoro::Task<> {
        QFuture<QHash<QString, int>> work = QtConcurrent::run([items = std::move(items), width] {
          QHash<QString, int> heights;
          heights.reserve(items.size());
          for (const ChatItem& i : items) heights.insert(chatHeightKey(i), chatItemHeight(i, width));
          return heights;
        });
        const QHash<QString, int> heights = co_await work;
        if (!self) co_return;
        // Heights are taken over even from an outdated run, as their keys still fit unchanged rows
        // and leave the next rebuild less to measure.
        self->delegate_->addMeasured(width, heights);
        if (ask == self->measureAsk_) self->rebuildList();
      }(this, measureAsk_, items, width),
      this, QStringLiteral("chat bubble sizes"));
}

// Answers the recipient's user id with a name from the writer's side: staff write to the
// customer's login with the business's name, the customer to the owner with his own name. None
// means that a row is not loaded, nobody is signed in or the recipient has no id.
std::optional<std::pair<QString, QString>> ChatScreen::routing() const {
  if (!business_ || !party_) return std::nullopt;
  if (!currentUserId()) return std::nullopt;
  if (amStaff()) {
    const QString to = party_->linkedUserId().value_or(QString());
    if (to.isEmpty()) return std::nullopt;
    return std::make_pair(to, business_->name());
  }
  const QString owner = business_->ownerId();
  if (owner.isEmpty()) return std::nullopt;
  return std::make_pair(owner, party_->name());
}

QString ChatScreen::titleText() const { return title_; }

void ChatScreen::fitTitle() {
  // One line: a long name ends in an ellipsis and reads whole in the tooltip.
  auto* label = bar_->findChild<QLabel*>(QStringLiteral("walletTitle"));
  if (!label) return;
  // Done once, as the changed policy tells. Ignored keeps the text from setting the label's width,
  // so a shortened title cannot shrink the label and be shortened again; the filter leads back
  // here at each resize.
  if (label->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    label->installEventFilter(this);
  }
  const QString shown = label->fontMetrics().elidedText(title_, Qt::ElideRight, std::max(0, label->width()));
  if (label->text() != shown) label->setText(shown);
  label->setToolTip(shown == title_ ? QString() : title_);
}
// isVisibleTo asks about visibility within the page, so the answer holds even before the page
// itself is shown.
QString ChatScreen::messageText() const {
  if (message_->isVisibleTo(this)) return message_->text();
  return empty_->isVisibleTo(this) ? emptyText_->text() : QString();
}
QString ChatScreen::blockedText() const { return blockedBar_->isVisibleTo(this) ? blockedText_->text() : QString(); }

// Answers true once the message is stored. The broadcast starts after that and is not awaited, so
// a missing service does not turn a stored message into a failure. False means no route, nobody
// signed in or a refused write; sendText then gives the text back.
bool ChatScreen::send(const std::optional<QString>& body, const std::optional<QString>& imageUrl) {
  const auto route = routing();
  const std::optional<QString> me = currentUserId();
  if (!route || !me || !container_) return false;
  const std::optional<Payload> row = userWriteValue(
      this,
      [&] { return container_->read(chatRepoProvider).send(businessId_, partyId_, route->first, route->second, *me, body, imageUrl); },
      QStringLiteral("chat message"));
  if (!row) return false;
  RealtimeServiceHolder& rt = container_->read(realtimeServiceProvider);
  if (rt.service) spawn(rt.service->broadcastMessage(*row), this, QStringLiteral("chat broadcast"));
  return true;
}

// The route is looked for before the field is cleared, so the text stays in place while a login is
// offered.
void ChatScreen::sendText() {
  if (!allowed() || !ready() || blockedByMe() || blockedByOther()) return;
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty()) return;
  if (!routing()) {
    spawn(offerCreateLogin(this), this, QStringLiteral("chat login"));
    return;
  }
  field_->clear();
  // A message that could not be stored comes back to the field, unless a new one is
  // being written there already.
  if (!send(text, std::nullopt) && field_->toPlainText().isEmpty()) field_->setPlainText(text);
}

// The recipient is looked for before the picker opens, so that no photo is chosen for a customer
// without a login.
void ChatScreen::sendImage() {
  if (!allowed() || !ready() || blockedByMe() || blockedByOther()) return;
  if (!routing()) {
    spawn(offerCreateLogin(this), this, QStringLiteral("chat login"));
    return;
  }
  spawn(sendImageTask(this), this, QStringLiteral("chat photo"));
}

QCoro::Task<> ChatScreen::sendImageTask(QPointer<ChatScreen> self) {
  if (!self || !self->container_) co_return;
  const auto pick = self->container_->read(partyImageSeamProvider).pick;
  if (!pick) co_return;
  const std::optional<PartyImagePick> got = co_await pick(self, self->businessId_, QStringLiteral("chat_image"));
  // The page may be gone after the wait, and a cancelled pick or one without a key sends nothing.
  // The block is asked again below because either side may have set it meanwhile.
  if (!self || !got || got->key.isEmpty() || !self->container_) co_return;
  if (self->blockedByMe() || self->blockedByOther()) co_return;
  // The customer as he stands once the photo is picked: a login moved to another account
  // meanwhile (here, or by a pull of another device's change) gets the photo there; with
  // his login removed, or him removed for good, the photo goes nowhere and the shop is
  // told why.
  self->party_ = Phase1Queries(self->container_->read(dbProvider)).getParty(self->partyId_);
  self->scheduleRender();
  if (!self->routing()) {
    showSnack(self, currentStrings()[Txt::deletedFindInTrash], {.error = true});
    co_return;
  }
  self->send(std::nullopt, got->key);
}

// Reached when there is no route. The question is put to the owner alone, for a customer who is
// loaded and has no login; in other cases, the customer's own side included, an error is shown.
QCoro::Task<> ChatScreen::offerCreateLogin(QPointer<ChatScreen> self) {
  if (!self || !self->container_) co_return;
  const Strings& s = currentStrings();
  const std::optional<QString> me = currentUserId();
  const bool owner = self->business_ && me && self->business_->ownerId() == *me;
  if (!self->party_ || !owner || !self->party_->linkedUserId().value_or(QString()).isEmpty()) {
    showSnack(self, s[Txt::somethingWentWrong], {.error = true});
    co_return;
  }
  const bool yes = co_await confirmDialog(self, s[Txt::createLoginNowQ], s[Txt::noAppLoginYet], s[Txt::createAppLogin]);
  if (!yes || !self || !self->container_ || !self->party_) co_return;
  // The customer as he stands at the answer: one deleted while the question stood (here,
  // or by a pull of another device's delete) gets no login, and one given a login
  // elsewhere meanwhile gets no second one; his page is read again instead.
  Phase1Queries q(self->container_->read(dbProvider));
  const std::optional<db::Party> now = q.getParty(self->partyId_);
  if (!now || now->deletedAt()) {
    showSnack(self, s[Txt::deletedFindInTrash], {.error = true});
    co_return;
  }
  if (!now->linkedUserId().value_or(QString()).isEmpty()) {
    self->load();
    co_return;
  }
  const db::Party party = *now;
  // The login goes to the customer's first stored phone, as everywhere else.
  const QList<db::PartyPhone> phones = q.phonesOfParty(party.id());
  auto creating = createCustomerLogin(self, *self->container_, party, phones.isEmpty() ? QString() : phones.first().phone());
  co_await creating;
  if (!self || !self->container_) co_return;
  // The new login reaches this device with the sync; only then is the page read again.
  auto syncing = self->container_->read(syncNowSeamProvider).runNow();
  co_await syncing;
  if (!self) co_return;
  // Brings the new login into party_, where routing() looks for the recipient.
  self->load();
}

void ChatScreen::toggleBlock() {
  if (allowed()) spawn(toggleBlockTask(this), this, QStringLiteral("chat block"));
}

// Blocking asks first, unblocking does not. The wish is fixed before the question: !mine is what
// gets stored, even if the conversation changes while it stands. No field is set here; convWatch_
// brings the stored mark and renders.
QCoro::Task<> ChatScreen::toggleBlockTask(QPointer<ChatScreen> self) {
  if (!self || !self->container_) co_return;
  const Strings& s = currentStrings();
  const bool mine = self->blockedByMe();
  if (!mine) {
    const bool yes = co_await confirmDialog(self, s[Txt::blockChatQ], s[Txt::block], s[Txt::block]);
    if (!yes || !self || !self->container_) co_return;
  }
  if (!runUserWrite(self, [&] { self->container_->read(chatRepoProvider).setBlocked(!mine, self->businessId_, self->partyId_, self->amStaff()); },
                    QStringLiteral("block chat")))
    co_return;
  requestSync(*self->container_);
}

void ChatScreen::deleteChat() {
  if (allowed() && amStaff()) spawn(deleteChatTask(this), this, QStringLiteral("chat delete"));
}

QCoro::Task<> ChatScreen::deleteChatTask(QPointer<ChatScreen> self) {
  if (!self || !self->container_) co_return;
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(self, s[Txt::deleteChatQ], s[Txt::deleteChat], s[Txt::deleteAction]);
  if (!yes || !self || !self->container_) co_return;
  // A customer put in the trash while the question was open (here, or by a pull of
  // another device's delete) keeps his chat as it was.
  const std::optional<db::Party> party = Phase1Queries(self->container_->read(dbProvider)).getParty(self->partyId_);
  if (!party || party->deletedAt()) {
    showSnack(self, s[Txt::deletedFindInTrash], {.error = true});
    co_return;
  }
  // The message rows are left alone: the clear goes into this user's preferences, not into the
  // shared chat. The list follows through clearWatch_.
  ChatRepo::clearChat(self->container_->read(userPrefsProvider), self->convId_);
  requestSync(*self->container_);
  showSnack(self, s[Txt::chatDeleted]);
}

void ChatScreen::reportChat() {
  if (allowed() && currentUserId()) spawn(reportTask(this), this, QStringLiteral("chat report"));
}

QCoro::Task<> ChatScreen::reportTask(QPointer<ChatScreen> self) {
  if (!self || !self->container_) co_return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  auto* dialog = new QDialog(self->window());
  dialog->setObjectName(QStringLiteral("chatReportDialog"));
  dialog->setWindowTitle(s[Txt::report]);
  dialog->setMinimumWidth(340);
  auto* l = new QVBoxLayout(dialog);
  auto* title = new QLabel(s[Txt::report], dialog);
  title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(t.sky.ink.name()));
  auto* help = new QLabel(s[Txt::reportChatHelp], dialog);
  help->setWordWrap(true);
  auto* reasonLabel = new QLabel(s[Txt::reasonOptional], dialog);
  reasonLabel->setObjectName(QStringLiteral("chatReportReasonLabel"));
  reasonLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(t.sky.muted.name()));
  // Two lines at rest, growing with its text to four.
  auto* reason = new ReplyBox(2, 4, dialog);
  reason->setObjectName(QStringLiteral("chatReportReason"));
  reasonLabel->setBuddy(reason);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(s[Txt::cancel], dialog);
  auto* ok = new QPushButton(s[Txt::report], dialog);
  ok->setObjectName(QStringLiteral("chatReportSend"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  l->addWidget(title);
  l->addWidget(help);
  l->addWidget(reasonLabel);
  l->addWidget(reason);
  l->addLayout(buttons);
  reason->setFocus();
  QPointer<ReplyBox> field(reason);
  const int result = co_await runDialog(dialog);
  // The text is taken out before the dialog is given up, and that happens before the result is
  // looked at, so cancelling clears the dialog away as well.
  const QString text = field ? field->toPlainText().trimmed() : QString();
  dialog->deleteLater();
  if (result != QDialog::Accepted || !self || !self->container_) co_return;
  const std::optional<QString> me = currentUserId();
  if (!me) co_return;
  // The writer may leave the reason out, but a report is stored with one: blank text becomes the
  // word "reported".
  const QString why = text.isEmpty() ? QStringLiteral("reported") : text;
  if (!runUserWrite(self, [&] { self->container_->read(chatRepoProvider).report(self->businessId_, self->partyId_, why, *me); },
                    QStringLiteral("report chat")))
    co_return;
  requestSync(*self->container_);
  showSnack(self, s[Txt::reportedTeamReview]);
}

// The entries are made anew at each opening, so the block entry names the opposite of the current
// state. The callbacks hold a QPointer because the page may be gone when one is chosen.
void ChatScreen::openMenu() {
  if (!allowed()) return;
  const Strings& s = currentStrings();
  QPointer<ChatScreen> self = this;
  QList<SheetAction> actions;
  SheetAction report;
  report.icon = QStringLiteral("outlined/flag");
  report.label = s[Txt::report];
  report.key = QStringLiteral("chatReport");
  report.onSelect = [self] {
    if (self) self->reportChat();
  };
  actions << report;
  SheetAction block;
  const bool mine = blockedByMe();
  block.icon = mine ? QStringLiteral("outlined/lock_open") : QStringLiteral("round/block");
  block.label = mine ? s[Txt::unblock] : s[Txt::block];
  block.danger = !mine;
  block.key = QStringLiteral("chatBlock");
  block.onSelect = [self] {
    if (self) self->toggleBlock();
  };
  actions << block;
  if (amStaff()) {
    SheetAction del;
    del.icon = QStringLiteral("round/delete");
    del.label = s[Txt::deleteChat];
    del.danger = true;
    del.key = QStringLiteral("chatDelete");
    del.onSelect = [self] {
      if (self) self->deleteChat();
    };
    actions << del;
  }
  spawn(showActionMenuAt(this, menuBtn_->mapToGlobal(QPoint(0, menuBtn_->height())), actions), this,
        QStringLiteral("chat menu"));
}

// Watches the title label for resizes and the field for keys. Enter sends and is swallowed even
// while ready() is false, so it adds no line break; Shift with Enter goes through to the field and
// does.
bool ChatScreen::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize && o == bar_->findChild<QLabel*>(QStringLiteral("walletTitle"))) fitTitle();
  if (o == field_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      if (ready()) sendText();
      return true;
    }
  }
  return Screen::eventFilter(o, e);
}

// Runs again after many kinds of change, so it sets states instead of adding to them; the one
// widget it makes, the avatar, replaces the old one.
void ChatScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  const bool staff = amStaff();
  QString title = staff ? (party_ ? party_->name() : QString()) : (business_ ? business_->name() : QString());
  title_ = title.trimmed().isEmpty() ? s[Txt::messages] : title;
  bar_->setTitle(title_);
  bar_->retheme();
  // setTitle has just put the full name back, so it has to be shortened again.
  fitTitle();
  // The title row's avatar: made again only when its name or photo changes.
  const std::optional<QString> photo = staff ? (party_ ? party_->photoUrl() : std::nullopt)
                                             : (business_ ? business_->logoUrl() : std::nullopt);
  // An empty photo address counts as none, so a change between the two does not make the avatar
  // anew.
  const auto avatarNow = std::make_pair(title, photo && !photo->isEmpty() ? photo : std::nullopt);
  if (!avatar_ || avatarShown_ != avatarNow) {
    auto* next = new AvatarCircle(avatarNow.first, 18, avatarNow.second, bar_);
    next->setObjectName(QStringLiteral("chatHeaderAvatar"));
    if (auto* row = qobject_cast<QHBoxLayout*>(bar_->layout())) row->insertWidget(1, next);
    delete avatar_;
    avatar_ = next;
    avatarShown_ = avatarNow;
  }
  // Beside the inbox's list there is no page to go back to.
  if (auto* back = bar_->findChild<QToolButton*>(QStringLiteral("walletBack"))) back->setVisible(!inSplit(this));
  const bool ok = allowed();
  menuBtn_->setVisible(ok);
  message_->setVisible(!ok);
  body_->parentWidget()->setVisible(ok);
  // Without access the rest is left as it is; the listener on the permission renders again when
  // the right comes.
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
    return;
  }
  // loaded_ keeps the notice away until the first rows have come. The count is of shown rows, so a
  // cleared chat is empty here although its messages are still stored.
  const bool none = loaded_ && model_->rowCount() == 0;
  list_->parentWidget()->setVisible(!none);
  empty_->setVisible(none);
  if (none) {
    emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/chat_bubble"), 48, t.sky.muted));
    emptyText_->setText(s[Txt::noMessagesYet]);
    emptyText_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(t.sky.muted.name()));
  }
  // With both sides blocked, the own block is named and can be lifted; the bar then stays, with
  // the other text, until the other side unblocks too.
  const bool mine = blockedByMe();
  const bool blocked = mine || blockedByOther();
  composer_->setVisible(!blocked);
  blockedBar_->setVisible(blocked);
  // Lets a plain QWidget draw the background and border of its style sheet; the name in the
  // selector keeps them off the children.
  blockedBar_->setAttribute(Qt::WA_StyledBackground);
  blockedBar_->setStyleSheet(QStringLiteral("#chatBlocked { background: %1; border-top: 1px solid %2; }")
                                 .arg(t.sky.card.name(), t.sky.line.name()));
  blockedBar_->findChild<QLabel*>(QStringLiteral("chatBlockedIcon"))
      ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/block"), 20, t.money.negative));
  blockedText_->setText(mine ? s[Txt::youBlockedChat] : s[Txt::cantSendInChat]);
  blockedText_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.ink.name()));
  unblock_->setVisible(mine);
  unblock_->setText(s[Txt::unblock]);
  unblock_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; padding: 6px 12px; }").arg(t.sky.primary.name()));

  composer_->setAttribute(Qt::WA_StyledBackground);
  composer_->setStyleSheet(QStringLiteral("#chatComposer { background: %1; border-top: 1px solid %2; }")
                               .arg(t.sky.card.name(), t.sky.line.name()));
  // sendText and sendImage make the same test, so the buttons are off when a click would do
  // nothing.
  const bool rows = ready();
  photoBtn_->setEnabled(rows);
  photoBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 24, t.sky.muted)));
  photoBtn_->setIconSize(QSize(24, 24));
  field_->setPlaceholderText(s[Txt::typeAMessage]);
  field_->setStyleSheet((QStringLiteral("QTextEdit { background: %1; border: 1.4px solid transparent; border-radius: 20px; padding: 6px 12px; color: %2; ") +
                         controls::cssFontSize(14.5) + QStringLiteral(" } QTextEdit:focus { border-color: %3; }"))
                            .arg(t.sky.fill.name(), t.sky.ink.name(), t.sky.primary.name()));
  sendBtn_->setEnabled(rows);
  sendBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_upward"), 20, Qt::white)));
  sendBtn_->setIconSize(QSize(20, 20));
  sendBtn_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 24px; }")
                              .arg(rows ? t.sky.primary.name() : t.sky.muted.name()));
  // Bubbles take their colours and day labels while painting, so a change of theme needs a repaint
  // but no new rows.
  list_->viewport()->update();
}

// The route's arguments biz and party give the business and the customer; the page works out the
// conversation's id from them itself.
void registerChatScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ChatScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ChatScreen(c, m.args.str(QStringLiteral("biz")), m.args.str(QStringLiteral("party")), parent);
                 });
}

}  // namespace qirvane
