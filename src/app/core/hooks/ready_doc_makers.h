#pragma once
#include <QHash>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "db/tables/action_approvals.h"

class QWidget;

namespace qirvane {

// Makers of the documents whose screens live in other areas, by kind ("expense_report",
// "stock_report", "buy_list"). Each builds and presents the document for the request
// and answers whether a document was made. A kind without a maker is refused.
using ReadyDocMaker = std::function<QCoro::Task<bool>(QWidget* context, ProviderContainer& container, db::ActionApproval request)>;
struct ReadyDocMakers {
  QHash<QString, ReadyDocMaker> byKind;
};
extern const Provider<ReadyDocMakers> readyDocMakersProvider;

}  // namespace qirvane
