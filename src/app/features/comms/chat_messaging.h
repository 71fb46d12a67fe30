#pragma once
// Two ways to start writing to customers: the "New message" button (one customer from
// a picker, or for group managers the group message sheet) and the group message
// sheet, which writes one chat message into the conversation of every chosen customer
// who has an app login.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/parties.h"
#include "db/tables/tags.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class ChipFlow;
class ReplyBox;

// The floating "New message" button, or none without "chat_customers".
QWidget* messagingFab(QWidget* context, ProviderContainer& container, const QString& businessId);
// Keeps a screen's "New message" button in step with the right and the active
// business: made again in `row` whenever either changes, none without both.
struct MessagingFabSlot {
  QWidget* fab = nullptr;
  QString madeFor;  // the business it opens the picker of; empty: none made
};
void refreshMessagingFab(MessagingFabSlot& slot, QWidget* row, ProviderContainer& container);
// Picks a customer and opens the conversation beside the list or as a page.
QCoro::Task<> newChatMessage(QWidget* context, ProviderContainer& container, QString businessId);
// Opens a conversation: in the list's detail pane when there is one, else as a page.
void openChat(QWidget* from, const QString& businessId, const QString& partyId);

struct GroupMessageResult {
  int sent = 0;
  bool refused = false;  // nothing to send or nobody chosen: "Pick customers"
};
// Writes the message to every customer with a login among the recipients; a customer
// of two chosen groups gets one message.
GroupMessageResult sendGroupMessage(ProviderContainer& container, const QString& businessId,
                                    const std::optional<QList<db::Party>>& fixedParties, const QStringList& tagIds,
                                    const QString& text, const std::optional<QString>& photoKey);

class GroupMessageSheet : public QWidget {
  Q_OBJECT
 public:
  GroupMessageSheet(ProviderContainer& container, QString businessId, QList<db::Tag> tags,
                    std::optional<QList<db::Party>> fixedParties, QString fixedLabel, QStringList initialTagIds,
                    QWidget* parent = nullptr);
  const QStringList& selected() const { return selected_; }
  void toggleTag(const QString& id);
  void setPhoto(const std::optional<QString>& key);
  ReplyBox* field() const { return field_; }
  QPushButton* sendButton() const { return send_; }
  bool sending() const { return sending_; }
  // Answers the number written, or none when the send was refused.
  std::optional<int> send();

 private:
  void rebuild();
  static QCoro::Task<> pickPhoto(QPointer<GroupMessageSheet> self);
  QPointer<ProviderContainer> container_;
  QString businessId_;
  QList<db::Tag> tags_;
  std::optional<QList<db::Party>> fixed_;
  QString fixedLabel_;
  QStringList selected_;
  std::optional<QString> photo_;
  bool sending_ = false;
  ChipFlow* chips_ = nullptr;
  ReplyBox* field_;
  QWidget* photoRow_;
  QVBoxLayout* photoLayout_;
  QPushButton* send_;
};

QCoro::Task<> showGroupMessageSheet(QWidget* context, ProviderContainer& container, QString businessId,
                                    std::optional<QList<db::Party>> fixedParties = std::nullopt,
                                    std::optional<QString> fixedLabel = std::nullopt, QSet<QString> initialTagIds = {});

}  // namespace qirvane
