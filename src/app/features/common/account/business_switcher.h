#pragma once
// The sheet that lists the user's businesses and makes one of them the active
// business: the owned ones (oldest first) or, in employee mode, those where the
// user is an active employee. Outside employee mode it also leads to a new business.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/providers/provider_container.h"
#include "db/tables/businesses.h"

class QPushButton;

namespace qirvane {

class ListSheetKeys;

// The businesses the switcher offers for the signed-in user (none signed in: none).
QList<db::Business> switcherBusinesses(ProviderContainer& container);

// The sheet's content: the title, one row per business with the active one checked,
// and "Add business" unless the user is an employee. Choosing closes the sheet.
class BusinessSwitcherSheet : public QWidget {
  Q_OBJECT
 public:
  BusinessSwitcherSheet(ProviderContainer& container, QList<db::Business> businesses, std::optional<QString> activeId,
                        bool employee, QWidget* parent = nullptr);
  // Makes the business active, then closes the sheet when it is still open.
  void choose(const QString& businessId);
  void addBusiness();
  // The current row the keys move and pick (the businesses, then "Add business").
  ListSheetKeys* keys() const { return keys_; }
  // The rows, in order.
  const QList<QPushButton*>& rows() const { return rows_; }

 private:
  QPointer<ProviderContainer> container_;
  QList<QPushButton*> rows_;
  ListSheetKeys* keys_ = nullptr;
};

// Opens the sheet; completes when it has closed.
QCoro::Task<> showBusinessSwitcher(QWidget* context, ProviderContainer& container);

}  // namespace qirvane
