#pragma once
// Khata groups: the list of the business's groups with their member counts, and
// one group's screen (its khatas, their remaining total, hiding the group from the
// Khatas tab and from customers, renaming, deleting, taking khatas out).
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>
#include <QStringList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/util/clock.h"
#include "core/nav/route_table.h"
#include "core/nav/screen.h"
#include "db/tables/khata_groups.h"
#include "features/khatas/khata_row_delegate.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;

namespace qirvane {

class BalancesCard;
class HighlightPulse;
class ProviderContainer;

class KhataGroupsScreen : public Screen {
  Q_OBJECT
 public:
  KhataGroupsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  int rowCount() const { return int(rows_.size()); }
  QCoro::Task<> createGroup();

 protected:
  void render() override;

 private:
  void watchGroups();

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  std::optional<QString> assigned_;
  std::shared_ptr<Watch<QList<std::pair<db::KhataGroup, qint64>>>> watch_;
  QPointer<QObject> scope_;
  QList<std::pair<db::KhataGroup, qint64>> rows_;
  bool loaded_ = false;
  QPushButton* back_;
  QLabel* title_;
  QPushButton* add_;
  QWidget* body_;
  QVBoxLayout* list_;
};

class KhataGroupDetailScreen : public Screen {
  Q_OBJECT
 public:
  KhataGroupDetailScreen(ProviderContainer& container, QString groupId, QWidget* parent = nullptr,
                         std::optional<FocusTarget> focus = std::nullopt);
  KhataBoardModel* model() const { return model_; }
  // The khata a link pointed at (its row glows once it has come), or empty.
  QString pulsingId() const;
  bool pulseStarted() const { return pulseStarted_; }
  const KhataRowDelegate* rowDelegate() const { return delegate_; }
  int limit() const { return limit_; }
  const std::optional<db::KhataGroup>& group() const { return group_; }
  void setSearch(const QString& text);
  void setHidden(bool hidden);
  void toggleHideFromCustomers();
  // The actions on every member at once: the review of reminders to their customers,
  // and a message to those of them with an app login.
  QCoro::Task<> remindGroup();
  QCoro::Task<> messageGroup();

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void restart();
  // Every member row at once, without search or limit.
  QList<KhataBoardItem> memberRows() const;
  void checkPaging();
  QCoro::Task<> openMenu();
  QCoro::Task<> rename();
  QCoro::Task<> remove();
  QCoro::Task<> removeKhata(QString khataId, QString label);
  QCoro::Task<> changeMembers(bool adding);

  // Starts the focused row's glow once its row is in the list.
  void startPulse();
  void cancelHold();

  QPointer<ProviderContainer> container_;
  QString groupId_;
  std::optional<FocusTarget> focus_;
  // Laid over the linked khata's row once it has come; it plays once.
  HighlightPulse* pulseView_ = nullptr;
  void placePulse();
  bool pulseStarted_ = false;
  // A press held on a row opens its quick view, as on the board.
  static constexpr int kHoldMs = 500;
  TimerId holdTimer_ = 0;
  QPoint holdAt_;
  bool holdFired_ = false;
  std::optional<QString> biz_;
  QString search_;
  int limit_ = 200;
  int received_ = -1;  // rows of the last answer; -1 before the first
  QString currency_ = QStringLiteral("PKR");
  std::optional<db::KhataGroup> group_;
  std::optional<qint64> total_, count_;
  std::shared_ptr<Watch<std::optional<db::KhataGroup>>> groupWatch_;
  std::shared_ptr<BackgroundWatch<QList<KhataBoardItem>>> rowsWatch_;
  std::shared_ptr<BackgroundWatch<KhataBoardSummary>> sumWatch_;
  QPointer<QObject> scope_;
  QLabel* title_;
  QPushButton* menu_;
  QWidget* notice_;
  QLabel* noticeText_;
  QPushButton* hideCustomers_;
  QWidget* totals_;
  QLabel* totalLabel_;
  QLabel* totalAmount_;
  QLabel* totalCount_;
  QLineEdit* field_;
  QListView* list_;
  KhataBoardModel* model_;
  KhataRowDelegate* delegate_;
  QLabel* empty_;
  QPushButton* remind_;
  QPushButton* message_;
  QPushButton* addKhatas_;
};

// Ticks many khatas to add to a group (every visible khata not in it yet) or to take
// out of it (its members); the ticked ids, or nothing when dismissed.
class KhataMemberPicker : public QWidget {
  Q_OBJECT
 public:
  KhataMemberPicker(ProviderContainer& container, QString businessId, QString groupId, bool adding,
                    QWidget* parent = nullptr);
  KhataBoardModel* model() const { return model_; }
  const KhataRowDelegate* rowDelegate() const { return delegate_; }
  const QSet<QString>& ticked() const { return ticked_; }
  // The ticked ids in the order they were ticked.
  const QStringList& tickedInOrder() const { return tickOrder_; }
  // The turning ring standing in for the list while the add sheet looks further.
  bool searchingFurther() const;
  void toggle(const QString& khataId);
  void setSearch(const QString& text);
  // The sheet opens at 85 % of the window's height.
  QSize sizeHint() const override;

 private:
  void restart();
  void refresh();
  QPointer<ProviderContainer> container_;
  QString biz_, groupId_;
  bool adding_;
  QSet<QString> members_;
  QSet<QString> ticked_;
  QStringList tickOrder_;
  QString search_;
  int limit_;
  int received_ = 0;
  std::shared_ptr<BackgroundWatch<QList<KhataBoardItem>>> watch_;
  QPointer<QObject> scope_;
  QListView* list_;
  KhataBoardModel* model_;
  KhataRowDelegate* delegate_;
  QWidget* ring_ = nullptr;
  QPushButton* action_;
};

QCoro::Task<std::optional<QStringList>> pickGroupMembers(QWidget* context, ProviderContainer& container,
                                                         QString businessId, QString groupId, bool adding);

void registerKhataGroupScreens(ProviderContainer& container);

}  // namespace qirvane
