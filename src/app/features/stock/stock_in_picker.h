#pragma once
// The item picker every screen picks catalogue products with: a page of the business's
// products with a search, each tap adding one to a product's quantity, "Done" handing
// the picks back. Searching reads off the UI thread.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/stock/stock_in_bill.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

struct ItemPickConfig {
  QString businessId;
  bool multi = true;
  bool editQty = true;
  bool selling = false;
  bool inStockOnly = false;
  std::optional<QStringList> allowedIds;  // none: every product
  bool outNote = false;
};

// The picks, in the order first tapped; none when the page was backed out.
QCoro::Task<std::optional<QList<PickedItem>>> openItemPicker(QWidget* context, ProviderContainer& container,
                                                              ItemPickConfig config);

}  // namespace qirvane
