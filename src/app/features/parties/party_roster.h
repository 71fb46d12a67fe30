#pragma once
// The list of a business's people of one kind: search, sort, filters, selection and
// the bulk actions (trash, add to a group). A host page may own the controller and
// drive it from its own bar through the hooks; otherwise the roster owns one.
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/queries/phase1_queries.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"
#include "db/tables/business_members.h"
#include "db/tables/businesses.h"
#include "features/common/kit/delayed_input.h"

class QAction;
class QMouseEvent;
class QLabel;
class QListView;
class QTimer;
class QToolButton;

class QPushButton;

namespace qirvane {

class Strings;
class AutoText;
class PartyRepo;
template <typename Row>
class WatchedListModel;

class PartyRosterController : public QObject {
  Q_OBJECT
 public:
  using Hook = std::function<void()>;
  explicit PartyRosterController(QObject* parent = nullptr) : QObject(parent) {}

  QString sort = QStringLiteral("az");
  bool hideSettled = false;
  std::optional<QString> createdBy;
  std::optional<qint64> notBoughtDays;
  bool selecting = false;
  QStringList selected;

  Hook onPickSort, onPickFilter, onSelectAll, onAddToGroup, onDeleteSelected;

  void setSort(const QString& s) { sort = s; emit changed(); }
  void setHideSettled(bool on) { hideSettled = on; emit changed(); }
  void setCreatedBy(std::optional<QString> id) { createdBy = std::move(id); emit changed(); }
  void setNotBoughtDays(std::optional<qint64> days) { notBoughtDays = days; emit changed(); }
  void startSelect() { selecting = true; emit changed(); }
  void exitSelect() {
    selecting = false;
    selected.clear();
    emit changed();
  }
  void toggle(const QString& id) {
    if (selected.contains(id)) {
      selected.removeAll(id);
    } else {
      selected.append(id);
    }
    emit changed();
  }
  void replaceSelection(const QStringList& ids) {
    selected.clear();
    for (const QString& id : ids)
      if (!selected.contains(id)) selected.append(id);
    emit changed();
  }
  bool anyFilter() const { return hideSettled || createdBy.has_value() || notBoughtDays.has_value(); }
  // Calls a hook when it is installed; nothing otherwise.
  static void call(const Hook& h) {
    if (h) h();
  }

 signals:
  void changed();
};

QString partySortLabel(const QString& sort, const Strings& s);
// A team member's display name from their permissions text: "_name", else "_phone".
std::optional<QString> employeeName(const db::BusinessMember& member);
// The lower-cased plural of a roster's kind ("guarantors" or "customers").
QString partyKindPlural(const Strings& s, const QString& kind);
// The kind's word for n parties ("customer" for one, "customers" otherwise), and
// the count with it ("1 customer", "3 customers").
QString partyKindWord(const Strings& s, const QString& kind, qint64 n);
QString partyKindCount(const Strings& s, const QString& kind, qint64 n);

// What one bulk trash did: the parties that failed stay live; those already in the
// trash (another device trashed them while the question stood) were not moved again.
struct BulkTrashResult {
  int ok = 0;
  int failed = 0;
  int gone = 0;
};
// Moves each party to the trash as its own action; a failure is counted and the rest go on.
BulkTrashResult trashParties(PartyRepo& repo, const QStringList& ids, const QString& actor);
// The snack bar after a bulk trash.
QString bulkTrashMessage(const Strings& s, const BulkTrashResult& r);

class PartyRosterBody : public Screen {
  Q_OBJECT
 public:
  PartyRosterBody(ProviderContainer& container, db::Business business, QString kind, PartyRosterController* host,
                  int bottomPadding, QWidget* parent = nullptr);
  ~PartyRosterBody() override;

  PartyRosterController& controller() const { return *ctl_; }
  const QString& search() const { return search_; }
  bool canSeeBalances() const;
  // The shop's currency code as it stands now.
  QString currency() const { return business_.currency(); }
  bool canSeeContacts() const;
  int rowLimit() const { return limit_; }
  QLineEdit* customDays() const { return customDays_; }
  QListView* list() const { return list_; }
  // The room kept under the last row for the host's floating buttons.
  void setBottomPadding(int px);
  int bottomPadding() const { return bottomPadding_; }
  const QList<PartyListItem>& rows() const;
  bool canDelete() const;
  bool canGroup() const;
  bool canSelect() const { return canDelete() || canGroup(); }
  HomeListOptions options() const;

  void onSearch(const QString& text);
  void openRow(int row);
  QCoro::Task<> selectAllFiltered();
  QCoro::Task<> deleteSelected();
  QCoro::Task<> addSelectedToGroup();
  QCoro::Task<> pickSort();
  QCoro::Task<> pickFilter();
  QCoro::Task<> quickView(int row);

 protected:
  void render() override;
  // A press that no control takes puts the keyboard away (the search field lets go).
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void requery();
  void applySearch();
  void maybeGrow();
  static QCoro::Task<> runDelete(QPointer<PartyRosterBody> self);
  static QCoro::Task<> runGroup(QPointer<PartyRosterBody> self);

  QPointer<ProviderContainer> container_;
  db::Business business_;
  QString kind_;
  QPointer<PartyRosterController> ctl_;  // a screen's controller may go first
  bool ownsController_;
  int bottomPadding_;
  QString search_;
  QString pendingSearch_;
  int limit_ = 200;
  QLineEdit* customDays_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QWidget* searchClear_ = nullptr;
  QAction* searchIcon_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* sortChip_ = nullptr;
  QToolButton* checklist_ = nullptr;
  QToolButton* filterButton_ = nullptr;
  QWidget* selectionBar_ = nullptr;
  QLabel* selectionCount_ = nullptr;
  QToolButton* selCancel_ = nullptr;
  QToolButton* selAll_ = nullptr;
  QToolButton* selGroup_ = nullptr;
  QToolButton* selDelete_ = nullptr;
  QListView* list_ = nullptr;
  QWidget* empty_ = nullptr;
  AutoText* emptyText_ = nullptr;
  QPushButton* emptyButton_ = nullptr;
  WatchedListModel<PartyListItem>* model_ = nullptr;
  std::shared_ptr<Watch<QList<PartyListItem>>> watch_;
  std::shared_ptr<Watch<qint64>> countWatch_;
  QPointer<QObject> listenCtx_;
  bool delivered_ = false;
  qint64 countValue_ = 0;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

}  // namespace qirvane
