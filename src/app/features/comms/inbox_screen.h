#pragma once
// "/chat-inbox": the business's conversations with its customers, newest first, with
// unread counts, under a tile of the product team's messages. On wide windows the list
// is the list pane and the chosen conversation opens beside it.
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/social_queries.h"
#include "core/nav/screen.h"
#include "features/comms/chat_messaging.h"
#include "db/tables/notifications.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

// Conversations the user emptied leave the list until a newer message arrives.
QList<ConversationListItem> visibleConversations(const QList<ConversationListItem>& all,
                                                 const QHash<QString, QDateTime>& clearMarkers);
// "09:05" today, else "5 Mar".
QString inboxTime(const QDateTime& at, const QDateTime& now);
// The last body trimmed; "No messages yet" without any message; else "📷 Photo".
QString inboxPreview(const ConversationListItem& item);
// The route a conversation opens: "/chat?biz=…&party=…", values percent-encoded.
QString chatLocation(const QString& businessId, const QString& partyId);

class InboxRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  InboxRowDelegate(ProviderContainer* container, const WatchedListModel<ConversationListItem>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static constexpr int kRowHeight = 72;

 private:
  QPointer<ProviderContainer> container_;
  const WatchedListModel<ConversationListItem>* model_;
};

// The team tile and the conversations.
class ChatInboxBody : public QWidget {
  Q_OBJECT
 public:
  explicit ChatInboxBody(ProviderContainer& container, QWidget* parent = nullptr);
  const QList<ConversationListItem>& rows() const { return model_->rows(); }
  bool loaded() const { return loaded_; }
  QString emptyText() const;
  bool teamTileShown() const;
  QString teamTileText() const;
  qint64 teamUnread() const { return teamUnread_; }
  void open(const QString& partyId);
  void openTeam();
  QListView* list() const { return list_; }
  void render();

 protected:
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void rebuildWatches();
  void rebuildList();
  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_, user_;
  QList<ConversationListItem> all_;
  QHash<QString, QDateTime> markers_;
  std::optional<db::AppNotification> team_;
  qint64 teamUnread_ = 0;
  bool loaded_ = false;
  std::shared_ptr<BackgroundWatch<QList<ConversationListItem>>> convWatch_;
  std::shared_ptr<BackgroundWatch<QHash<QString, QDateTime>>> markerWatch_;
  std::shared_ptr<BackgroundWatch<std::pair<std::optional<db::AppNotification>, qint64>>> teamWatch_;
  QPushButton* teamTile_;
  QLabel* teamTitle_;
  QLabel* teamText_;
  QLabel* teamBadge_;
  QLabel* teamIcon_;
  QListView* list_;
  WatchedListModel<ConversationListItem>* model_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyTitle_;
  QLabel* emptySub_;
};

class ChatInboxScreen : public Screen {
  Q_OBJECT
 public:
  explicit ChatInboxScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ChatInboxBody* body() const { return body_; }
  bool allowed() const;
  QString messageText() const;
  QWidget* fab() const { return fab_.fab; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placeBody();
  QPointer<ProviderContainer> container_;
  WalletAppBar* bar_;
  QLabel* message_;
  QWidget* page_;
  ChatInboxBody* body_;
  MessagingFabSlot fab_;
  QWidget* fabRow_;
  QWidget* host_ = nullptr;
  QStackedLayout* stack_;
};

// The product team's messages to the user, oldest at the top; opening marks them read.
class TeamMessagesScreen : public Screen {
  Q_OBJECT
 public:
  explicit TeamMessagesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool loaded() const { return loaded_; }
  int count() const { return model_->rowCount(); }
  QString messageText() const;
  // The small megaphone beside the title.
  QLabel* headerAvatar() const { return avatar_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  bool loaded_ = false;
  std::shared_ptr<BackgroundWatch<QList<db::AppNotification>>> watch_;
  WalletAppBar* bar_;
  QLabel* avatar_;
  QLabel* message_;
  QListView* list_;
  WatchedListModel<db::AppNotification>* model_;
};

void registerChatInboxScreen(ProviderContainer& container);

}  // namespace qirvane
