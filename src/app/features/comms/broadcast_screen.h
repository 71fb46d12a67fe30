/*
 * Declares the screen on which one announcement is put together. The choices made so far (channel,
 * audience, groups, customers, photo) sit in members of the screen, while the title and the
 * message text stay in their edit fields. Getters expose that state and the public calls below
 * them act on it. Sending, picking customers and picking an image each have a static coroutine
 * that is handed the screen as a guarded pointer.
 */
#pragma once
// "/comms": one announcement to many people at once (an alert, a push or a chat
// message with an optional photo; to every customer with a login, chosen groups,
// hand-picked customers or the staff) and the announcements sent before.
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/businesses.h"
#include "db/tables/shop_broadcasts.h"
#include "db/tables/tags.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/watched_list_model.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace qirvane {

class ChipFlow;
class ProviderContainer;

class CommsScreen : public Screen {
  Q_OBJECT
 public:
  explicit CommsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The first read of the sent list has come back from its worker.
  bool listRead() const { return listRead_; }
  bool allowed() const;
  // The getters below return references to the screen's own members. Copy the value if it is
  // needed after the next choice is made, and never keep the reference longer than the screen.
  const QString& channel() const { return channel_; }
  const QString& audience() const { return audience_; }
  const QStringList& chosenGroups() const { return groups_; }
  const QStringList& chosenCustomers() const { return customers_; }
  const std::optional<QString>& stagedPhoto() const { return photo_; }
  bool sending() const { return sending_; }
  // Hands out the live widget, so a caller can type into it as well as read it.
  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* messageField() const { return message_; }
  QPushButton* sendButton() const { return send_; }
  QList<BroadcastTemplate> templates() const;
  QStringList shownTitles() const;
  // The audiences offered now, in order.
  QStringList audiences() const;

  void chooseChannel(const QString& channel);
  void chooseAudience(const QString& audience);
  void toggleGroup(const QString& tagId);
  void useTemplate(int index);
  void setStagedPhoto(std::optional<QString> key);
  void pickCustomers();
  void pickImage();
  void send();

 protected:
  void render() override;

 private:
  // Starts false, which tells a list not read yet from one that was read and is empty.
  bool listRead_ = false;
  // Static, with the screen passed as a QPointer: a coroutine can resume after the screen is
  // destroyed, when a plain this would dangle but the QPointer reads null. Test it again after
  // every co_await.
  static QCoro::Task<> sendTask(QPointer<CommsScreen> self);
  static QCoro::Task<> pickCustomersTask(QPointer<CommsScreen> self);
  static QCoro::Task<> pickImageTask(QPointer<CommsScreen> self);
  void rebuildChips();

  // Not owned. The QPointer turns null if the container is destroyed before the screen.
  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  std::optional<db::Business> business_;
  QList<db::Tag> tags_;
  // A fresh screen starts on "alert" to "all", with no groups, customers or photo chosen.
  QString channel_ = QStringLiteral("alert");
  QString audience_ = QStringLiteral("all");
  QStringList groups_;
  QStringList customers_;
  std::optional<QString> photo_;
  bool sending_ = false;
  std::shared_ptr<Watch<std::optional<db::Business>>> businessWatch_;
  std::shared_ptr<Watch<QList<db::Tag>>> tagWatch_;

  CommsPage page_;
  // Starts null, unlike the widget pointers after it, which have no defined value until they are
  // assigned and must not be read before that.
  QScrollArea* scroll_ = nullptr;
  QFrame* howCard_;
  QLabel* howHeading_;
  ChipFlow* channelChips_;
  QLabel* pushNote_;
  QFrame* messageCard_;
  QLabel* messageHeading_;
  ChipFlow* templateChips_;
  QLineEdit* title_;
  QPlainTextEdit* message_;
  QLabel* counter_;
  QWidget* photoRow_;
  QPushButton* photoAdd_;
  QWidget* photoThumbHost_;
  QPushButton* photoRemove_;
  QFrame* whoCard_;
  QLabel* whoHeading_;
  ChipFlow* audienceChips_;
  ChipFlow* groupChips_;
  QLabel* noGroups_;
  QPushButton* pickCustomers_;
  QWidget* customerCountRow_;
  QLabel* customerCountIcon_;
  QLabel* customerCount_;
  QPushButton* send_;
  QLabel* listHeading_;
  QLabel* listEmpty_;
  QListView* list_;
  WatchedListModel<db::ShopBroadcast>* model_;
  QString shownPhoto_;
};

void registerCommsScreen(ProviderContainer& container);

}  // namespace qirvane
