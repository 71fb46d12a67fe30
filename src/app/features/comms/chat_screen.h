#pragma once
// "/chat?biz=&party=": the conversation between a shop and one customer, for either
// side. Messages oldest to newest with day separators, text and photo messages, read
// marks for what the other side sent, blocking, emptying the chat for oneself (the
// shop's people) and reporting it.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/businesses.h"
#include "db/tables/conversations.h"
#include "db/tables/messages.h"
#include "db/tables/parties.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QListView;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class AvatarCircle;
class WalletAppBar;

// One line of the chat: a day separator or a message.
struct ChatItem {
  bool separator = false;
  db::Message message;
  bool mine = false;
  QString key() const { return (separator ? QStringLiteral("day:") : QString()) + message.id(); }
};
// The messages after the cleared-before time, with a separator above the first message
// of each local day.
QList<ChatItem> buildChatItems(const QList<db::Message>& messages, const std::optional<QDateTime>& clearedBefore,
                               const QString& myUserId);
// A day separator's words: "Today", "Yesterday" or the local date.
QString chatDayLabel(const QDateTime& time, const QDateTime& now);
// Whether the reader would mark something read: for the shop's people the customer's
// own messages, for the customer everyone else's.
bool chatHasUnreadFromOtherSide(const QList<db::Message>& messages, const QString& readerUserId, bool staffReader,
                                const std::optional<QString>& partyUserId);

// The bubbles shown before a long chat's older ones are measured.
inline constexpr int kChatNewestFirst = 60;
// A bubble's size and a row's height (separators too) in a list `width` wide: text
// measuring only, so a worker may run it.
QSizeF chatBubbleSize(const ChatItem& item, int width);
int chatItemHeight(const ChatItem& item, int width);
// The width the rows are measured for, from the layout's option width.
int chatListWidth(int optionWidth);

class ChatBubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ChatBubbleDelegate(ProviderContainer* container, const WatchedListModel<ChatItem>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QRectF bubbleRect(const ChatItem& item, const QRect& rect) const;
  QRectF photoRect(const ChatItem& item, const QRect& rect) const;
  // Heights measured ahead, by row key, for a list `width` wide (another width forgets them).
  void addMeasured(int width, const QHash<QString, int>& heights);
  // How many of the rows have no known height at that width.
  qsizetype unmeasured(const QList<ChatItem>& items, int width) const;

 private:
  static QSizeF bubbleSize(const ChatItem& item, int width);
  QPointer<ProviderContainer> container_;
  const WatchedListModel<ChatItem>* model_;
  mutable int heightsWidth_ = -1;
  mutable QHash<QString, int> heights_;
};

class ChatScreen : public Screen {
  Q_OBJECT
 public:
  ChatScreen(ProviderContainer& container, QString businessId, QString partyId, QWidget* parent = nullptr);

  QString conversationId() const { return convId_; }
  bool amStaff() const;
  bool allowed() const;
  bool ready() const { return business_.has_value() && party_.has_value(); }
  bool blockedByMe() const;
  bool blockedByOther() const;
  bool loaded() const { return loaded_; }
  const QList<ChatItem>& items() const { return model_->rows(); }
  QString titleText() const;
  QString messageText() const;  // the no-access text or the empty state
  QString blockedText() const;  // the bar shown instead of the composer, empty when none
  // The addressee and the sender's display name; none without the rows, a user or an addressee.
  std::optional<std::pair<QString, QString>> routing() const;

  void sendText();
  void sendImage();
  void toggleBlock();
  void deleteChat();
  void reportChat();
  void load();
  QTextEdit* field() const { return field_; }
  QToolButton* sendButton() const { return sendBtn_; }
  QToolButton* photoButton() const { return photoBtn_; }
  QToolButton* menuButton() const { return menuBtn_; }
  QPushButton* unblockButton() const { return unblock_; }
  QListView* list() const { return list_; }
  // The avatar in the title row: the party's photo (staff side) or the business's logo.
  AvatarCircle* headerAvatar() const { return avatar_; }

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void markReadIfNeeded();
  void markRead(const QString& me);
  void fitTitle();
  void rebuildList();
  bool send(const std::optional<QString>& body, const std::optional<QString>& imageUrl);
  static QCoro::Task<> sendImageTask(QPointer<ChatScreen> self);
  static QCoro::Task<> offerCreateLogin(QPointer<ChatScreen> self);
  static QCoro::Task<> toggleBlockTask(QPointer<ChatScreen> self);
  static QCoro::Task<> deleteChatTask(QPointer<ChatScreen> self);
  static QCoro::Task<> reportTask(QPointer<ChatScreen> self);
  void openMenu();

  QPointer<ProviderContainer> container_;
  QString businessId_, partyId_, convId_;
  std::optional<db::Business> business_;
  std::optional<db::Party> party_;
  QString title_;
  AvatarCircle* avatar_ = nullptr;
  std::pair<QString, std::optional<QString>> avatarShown_;  // its name and photo
  std::optional<db::Conversation> conversation_;
  std::optional<QDateTime> clearedBefore_;
  QList<db::Message> messages_;
  bool loaded_ = false;
  bool atBottom_ = true;          // the reader is at the newest message
  bool followingBottom_ = false;  // the view is being moved there
  quint64 measureAsk_ = 0;        // the newest list build (a measure of an older one only adds sizes)
  std::shared_ptr<BackgroundWatch<QList<db::Message>>> messagesWatch_;
  std::shared_ptr<BackgroundWatch<std::optional<db::Conversation>>> convWatch_;
  std::shared_ptr<BackgroundWatch<std::optional<QString>>> clearWatch_;

  WalletAppBar* bar_;
  QToolButton* menuBtn_;
  QLabel* message_;
  QWidget* body_;
  QListView* list_;
  WatchedListModel<ChatItem>* model_;
  ChatBubbleDelegate* delegate_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyText_;
  QWidget* composer_;
  QToolButton* photoBtn_;
  QTextEdit* field_;
  QToolButton* sendBtn_;
  QWidget* blockedBar_;
  QLabel* blockedText_;
  QPushButton* unblock_;
};

void registerChatScreen(ProviderContainer& container);

}  // namespace qirvane
