#pragma once
// Entries flagged as possible duplicates after a sync, grouped by khata, amount and
// day: keep one entry of a group (the others go to the trash, the customer is not
// told) or keep them all (the flags are cleared for good).
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/entries.h"

class QLabel;
class QVBoxLayout;

class QPushButton;

namespace qirvane {

class ProviderContainer;

// The flagged entries in groups of one khata, amount and entry date, in the order of
// each group's first entry; entries keep their order inside a group.
QList<QList<db::Entry>> duplicateGroups(const QList<db::Entry>& flagged);

class DuplicatesScreen : public Screen {
  Q_OBJECT
 public:
  DuplicatesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  int groupCount() const { return int(groups_.size()); }
  void keepOne(int group, const QString& entryId);
  void keepAll(int group);

 protected:
  void render() override;

 private:
  void writeFailed(const std::exception& e);
  void watchBusiness();
  QPointer<ProviderContainer> container_;
  std::optional<QString> businessId_;
  std::shared_ptr<BackgroundWatch<QList<db::Entry>>> watch_;
  QList<QList<db::Entry>> groups_;
  bool loaded_ = false;  // the flagged entries are read off the UI thread: nothing is said before they arrive
  QPushButton* back_;
  QLabel* title_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
};

}  // namespace qirvane
