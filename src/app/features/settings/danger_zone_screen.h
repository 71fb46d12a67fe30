#pragma once
// "/danger-zone": the owner's three irreversible operations (delete a business, empty
// the active business, delete the account), each confirmed by a yes/no dialog and then
// a code mailed to the owner. The server deletes first; the device then removes the
// same data. When the server succeeded but the device's removal failed, the operation
// still counts as done: the screen says the data was removed online and the device
// finishes its removal at the next start.
#include <QList>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/businesses.h"
#include "features/settings/settings_page.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// The snack after a success whose local removal is left for the next start.
QString dangerRemovedOnlineText();

class DangerZoneScreen : public Screen {
  Q_OBJECT
 public:
  explicit DangerZoneScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool ownerGate() const;
  QStringList businessNames() const;
  SettingsRow* resetRow() const { return resetRow_; }
  SettingsRow* accountRow() const { return accountRow_; }

  QCoro::Task<> deleteBusiness(QString businessId, QString name);
  QCoro::Task<> deleteAllData();
  QCoro::Task<> deleteAccount();

 protected:
  void render() override;

 private:
  // Runs the two confirmations with the operation; true when it ended as done.
  // localPending is set when the device's removal was left for the next start.
  QCoro::Task<bool> confirmAndRun(QString title, QString message, QString purpose, QString codeMessage, QString label,
                                  std::function<QCoro::Task<>(QString code)> operation, std::shared_ptr<bool> localPending);
  void readActive();
  void rebuildBusinessRows();

  QPointer<ProviderContainer> container_;
  SettingsPageParts page_;
  std::optional<QString> userId_;
  std::optional<db::Business> active_;
  QList<db::Business> owned_;
  std::shared_ptr<Watch<QList<db::Business>>> ownedWatch_;
  QLabel* gate_;
  QLabel* warning_;
  QList<QLabel*> headings_;
  QVBoxLayout* businessRows_;
  QLabel* noBusinesses_;
  SettingsRow* resetRow_;
  SettingsRow* accountRow_;
};

void registerDangerZoneScreen(ProviderContainer& container);

}  // namespace qirvane
