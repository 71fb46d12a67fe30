#pragma once
// "/group/:id": one customer group with its members and their balances, the group's
// total, a search over the members and the actions to message the group, add and
// remove members, rename it and delete it.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/route_table.h"
#include "core/nav/screen.h"
#include "db/tables/parties.h"
#include "db/tables/tags.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/watched_list_model.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace qirvane {

class HighlightPulse;
class InFeedAdSource;
class ProviderContainer;

// One position of the member list: a member, or the n-th ad slot.
struct GroupRow {
  std::optional<db::Party> member;
  int ad = -1;
  QString key() const { return member ? member->id() : QStringLiteral("ad:") + QString::number(ad); }
  friend bool operator==(const GroupRow&, const GroupRow&) = default;
};

// The business's live customers in the group, by name; with a query only those it
// matches (name, phone and the party's other texts). Reads on the given connection.
QList<db::Party> groupMembersOn(sqlite::Connection& c, const QString& businessId, const QString& tagId,
                                const QString& query);

class GroupDetailScreen : public Screen {
  Q_OBJECT
 public:
  GroupDetailScreen(ProviderContainer& container, QString groupId, std::optional<FocusTarget> focus,
                    QWidget* parent = nullptr);

  const std::optional<db::Tag>& group() const { return group_; }
  const QList<db::Party>& members() const { return members_; }
  QList<db::Party> shownMembers() const;
  // The list's positions that hold an ad slot.
  QList<int> adPositions() const;
  // The member's photo as the list draws it: none until its bytes are at hand.
  QImage memberPhoto(const db::Party& member);
  QString title() const;
  QString emptyText() const;  // the list area's line, empty while rows show
  QString pulsingId() const;
  QLineEdit* searchField() const { return search_; }
  QFrame* totalsCard() const { return totals_; }
  QLabel* totalLabel() const { return totalAmount_; }
  QLabel* oweLabel() const { return owe_; }
  QPushButton* sendButton() const { return sendMsg_; }
  QPushButton* addButton() const { return add_; }
  QToolButton* menuButton() const { return menu_; }
  QListView* list() const { return list_; }

  void setQuery(const QString& text);
  void addMembers();
  void removeMember(const QString& partyId);
  void openDetails(const QString& partyId);
  void rename();
  void deleteGroup();
  void openMenu();

 protected:
  void render() override;

 private:
  static QCoro::Task<> addTask(QPointer<GroupDetailScreen> self);
  static QCoro::Task<> removeTask(QPointer<GroupDetailScreen> self, db::Party member);
  static QCoro::Task<> renameTask(QPointer<GroupDetailScreen> self);
  static QCoro::Task<> deleteTask(QPointer<GroupDetailScreen> self);
  void watchSearch();
  void refreshRows();
  static QCoro::Task<> fetchPhoto(QPointer<GroupDetailScreen> self, QString key);
  bool perm(const char* key) const;

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<FocusTarget> focus_;
  std::optional<QString> biz_;
  std::optional<db::Tag> group_;
  QString currency_ = QStringLiteral("PKR");
  QString query_;
  QList<db::Party> members_;
  QList<db::Party> found_;
  bool membersLoaded_ = false;
  bool foundLoaded_ = false;
  QPoint pressAt_;
  QHash<QString, QImage> photos_;
  QSet<QString> photosAsked_;
  std::shared_ptr<Watch<QList<db::Tag>>> tagWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::Party>>> memberWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::Party>>> searchWatch_;

  CommsPage page_;
  QWidget* body_;
  QToolButton* menu_;
  QLabel* headIcon_;
  QLabel* count_;
  QFrame* totals_;
  QLabel* remaining_;
  QLabel* totalAmount_;
  QLabel* owe_;
  QPushButton* sendMsg_;
  QPushButton* add_;
  QWidget* searchRow_;
  QLineEdit* search_;
  QLabel* empty_;
  QListView* list_;
  WatchedListModel<GroupRow>* model_;
  InFeedAdSource* ads_;
  // Laid over the linked member's row once it has come; it plays once and then stays
  // inert, whatever the list does afterwards.
  HighlightPulse* pulseView_ = nullptr;
  void placePulse();
  friend class GroupMemberDelegate;
};

void registerGroupDetailScreen(ProviderContainer& container);

}  // namespace qirvane
