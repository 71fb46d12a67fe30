#pragma once
// The sheet that narrows a party roster: hide settled parties, parties that have not
// bought for some days, parties added by a team member. It edits the roster's
// controller live; "Clear" turns every filter off with a short-lived undo.
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"
#include "db/tables/business_members.h"
#include "features/common/kit/delayed_input.h"

class QLabel;
class QVBoxLayout;

class QPushButton;

namespace qirvane {

class PartyRosterController;
class FilterUndoPill;
class Strings;

struct PartyFilterInputs {
  QString businessId;
  QString kind;
  PartyRosterController* ctl = nullptr;
  QLineEdit* customDays = nullptr;
  QString userId;
  QString search;
  std::optional<QString> assignedTo;
};

struct PartyFilterSnapshot {
  std::optional<QString> createdBy;
  bool hideSettled = false;
  std::optional<qint64> notBoughtDays;
};

bool daysAreCustom(const std::optional<qint64>& days);
QString partyFilterLabel(const Strings& s, const QString& key);

class PartyFilterBody : public QWidget {
  Q_OBJECT
 public:
  PartyFilterBody(ProviderContainer& container, PartyFilterInputs in, QWidget* parent = nullptr);
  ~PartyFilterBody() override;

  void pickDays(std::optional<qint64> days);
  void pickCustom();
  void typedDays(const QString& text);
  void clearAll();
  void undo();
  void hideUndo();

  bool customMode() const { return custom_; }
  const std::optional<PartyFilterSnapshot>& undoSnapshot() const { return snapshot_; }
  const QStringList& changedKeys() const { return changed_; }
  int undoCounter() const { return undoCounter_; }
  // The pill's message and detail while it shows.
  QString undoMessage() const;
  std::optional<QString> undoDetail() const;
  QString nameOf(const std::optional<QString>& userId) const;
  qint64 count() const { return count_; }
  bool countArrived() const { return countArrived_; }

 private:
  void rebuild();
  PartyFilterSnapshot snap() const;
  void applyTypedDays();

  QPointer<ProviderContainer> container_;
  PartyFilterInputs in_;
  std::optional<PartyFilterSnapshot> snapshot_;
  QStringList changed_;
  int undoCounter_ = 0;
  TimerId undoTimer_ = 0;
  bool custom_ = false;
  QList<db::BusinessMember> employees_;
  std::shared_ptr<Watch<QList<db::BusinessMember>>> employeesWatch_;
  std::shared_ptr<Watch<qint64>> countWatch_;
  QPointer<QObject> countCtx_;
  qint64 count_ = 0;
  bool countArrived_ = false;
  QVBoxLayout* tiles_ = nullptr;
  QWidget* tilesHost_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QPushButton* done_ = nullptr;
  FilterUndoPill* pill_ = nullptr;
  bool rebuilding_ = false;
  QPointer<QLineEdit> customField_;
  QPointer<PartyRosterController> ctlAlive_;
  // The typed "not bought" days, in force 300 ms after the last key.
  QString typedText_;
  DelayedInput daysWait_{300, [this] { applyTypedDays(); }};
};

// Opens the sheet; completes when it closes.
QCoro::Task<> showPartyFilterPage(QWidget* context, ProviderContainer& container, PartyFilterInputs in);

}  // namespace qirvane
