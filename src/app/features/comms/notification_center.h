#pragma once
// "/notifications": the signed-in user's in-app notices (not chat or team messages),
// newest first under "Today" and "Earlier", with the loans-due card on top. A tap marks
// a notice read and opens what it speaks of; notices are deleted one by one or all.
#include <QJsonObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "features/comms/chat_messaging.h"
#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "db/tables/notifications.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QListView;
class QPushButton;


namespace qirvane {

class ProviderContainer;
class PullToRefresh;
class WalletAppBar;
struct QirvaneTheme;

// Where a tapped notice goes: a location to push, or none for the message dialog.
// The engagement side's routing binds `destination`; unset, a notice opens its own
// "route" only when that names a screen of the route table.
struct NotificationTapHook {
  std::function<std::optional<QString>(ProviderContainer& container, const QString& kind, const QJsonObject& data)>
      destination;
  // Work to finish before a notice's own message opens (an update notice first reads the
  // remote configuration again); unset or empty, the message opens at once. A failure of
  // that work still opens the message.
  std::function<std::function<QCoro::Task<>()>(ProviderContainer& container, const QString& kind, const QJsonObject& data)>
      beforeMessage;
};
extern const Provider<NotificationTapHook> notificationTapHookProvider;

// The data map of a row: a JSON object, else empty.
QJsonObject notificationData(const QString& json);
// The default destination: the data's "route" when it begins with "/" and resolves to
// a screen; its query values go out percent-encoded.
std::optional<QString> notificationRouteOf(const QJsonObject& data);
std::optional<QString> notificationDestination(ProviderContainer& container, const db::AppNotification& row);
// "Just now", "5m ago", "3h ago", "Yesterday", "2d ago" or dd/MM/yyyy.
QString notificationRelTime(const QDateTime& at, const QDateTime& now);
// The line shown when a row's body is blank (empty for kinds without one).
QString notificationDescription(const QString& kind);
struct NotificationLook {
  QColor badge;
  QColor icon;
  QString iconName;
};
// A decision's notice looks as what it says: a rejection in the refusal's red and cross.
NotificationLook notificationLook(const QirvaneTheme& theme, const QString& kind, const QJsonObject& data = {});
// Customer mode only: a complaint notice is hidden while its business is unknown or
// the shop hides complaints (keys not loaded yet count as hidden).
bool notificationRowHidden(const db::AppNotification& row, bool customerMode,
                           const std::function<std::optional<QSet<QString>>(const QString& businessId)>& hiddenKeys);

struct NotificationItem {
  enum class Kind { header, row, ad };
  Kind kind = Kind::row;
  QString header;
  std::optional<db::AppNotification> row;
  int ad = -1;  // the n-th ad slot
  QString key() const {
    switch (kind) {
      case Kind::header: return QStringLiteral("h:") + header;
      case Kind::ad: return QStringLiteral("ad:") + QString::number(ad);
      case Kind::row: break;
    }
    return QStringLiteral("alert-") + row->id();
  }
};
// The headers "Today" and "Earlier" over the rows (newest first), a section without
// rows having no header. With ads an ad slot follows every ninth tile, counted across
// both sections, and none ends the list.
QList<NotificationItem> notificationSections(const QList<db::AppNotification>& rows, const QDateTime& now,
                                             bool ads = false);

class InFeedAdSource;

class NotificationRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  NotificationRowDelegate(const WatchedListModel<NotificationItem>* model, const InFeedAdSource* ads, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The tile being swiped and how far it follows the pointer (row -1: none).
  void setSwipe(int row, qreal dx);
  int swipeRow() const { return swipeRow_; }
  qreal swipeOffset() const { return swipeDx_; }

 private:
  const WatchedListModel<NotificationItem>* model_;
  int swipeRow_ = -1;
  qreal swipeDx_ = 0;
  QPointer<const InFeedAdSource> ads_;
};

class NotificationCenterBody : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationCenterBody(ProviderContainer& container, QWidget* parent = nullptr);
  bool loaded() const { return loaded_; }
  const QList<NotificationItem>& items() const { return model_->rows(); }
  QString emptyText() const;
  bool loansCardShown() const;
  void tap(const QString& rowId);
  void remove(const QString& rowId);
  QListView* list() const { return list_; }
  // Pulling the list down awaits one sync run.
  PullToRefresh* puller() const { return pull_; }
  void render();

 protected:
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void rebuild();
  void showMessage(const db::AppNotification& row);
  QPointer<ProviderContainer> container_;
  QList<db::AppNotification> rows_;
  bool loaded_ = false;
  std::shared_ptr<BackgroundWatch<QList<db::AppNotification>>> watch_;
  QPushButton* loansCard_;
  QListView* list_;
  PullToRefresh* pull_ = nullptr;
  WatchedListModel<NotificationItem>* model_;
  InFeedAdSource* ads_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyText_;
  QPoint pressAt_;
  QSet<QString> keysHeard_;
};

// The app-bar button that deletes every notice of the user, after asking.
class AlertsDeleteAllButton : public QToolButton {
  Q_OBJECT
 public:
  explicit AlertsDeleteAllButton(ProviderContainer& container, QWidget* parent = nullptr);
  void press();

 private:
  static QCoro::Task<> run(QPointer<AlertsDeleteAllButton> self);
  QPointer<ProviderContainer> container_;
};

class NotificationCenterScreen : public Screen {
  Q_OBJECT
 public:
  explicit NotificationCenterScreen(ProviderContainer& container, QWidget* parent = nullptr);
  NotificationCenterBody* body() const { return body_; }
  QPushButton* markAllButton() const { return markAll_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  WalletAppBar* bar_;
  QPushButton* markAll_;
  AlertsDeleteAllButton* deleteAll_;
  NotificationCenterBody* body_;
};

// "/alerts": messages, notices or both as tabs, by the user's two rights.
class AlertsScreen : public Screen {
  Q_OBJECT
 public:
  explicit AlertsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  enum class Form { none, messages, alerts, tabs };
  Form form() const;
  int tab() const { return tab_; }
  void setTab(int tab);
  bool messagesDot() const;
  bool alertsDot() const;
  QString messageText() const;
  QString titleText() const;
  QPushButton* markAllButton() const { return markAll_; }
  QWidget* fab() const { return fab_.fab; }
  // The business whose customers the shown button picks from; empty without one.
  QString fabBusiness() const { return fab_.fab ? fab_.madeFor : QString(); }
  AlertsDeleteAllButton* deleteAllButton() const { return deleteAll_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  int tab_ = 0;
  WalletAppBar* bar_;
  QPushButton* markAll_;
  AlertsDeleteAllButton* deleteAll_;
  QLabel* message_;
  QWidget* tabs_;
  QPushButton* tabMessages_;
  QPushButton* tabAlerts_;
  QWidget* pages_;
  QWidget* inbox_;
  QWidget* centre_;
  MessagingFabSlot fab_;
  QWidget* fabRow_;
};

void registerNotificationScreens(ProviderContainer& container);

}  // namespace qirvane
