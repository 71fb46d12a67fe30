#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"

class QWidget;

namespace qirvane {

// Before a document is made: true when it may be made now. A staff member whose
// documents of this kind need the owner's approval gets a request sent instead (or
// is told one is already waiting), and false. A signed-in user who is neither the
// business's owner nor one of its members on this device is not allowed.
QCoro::Task<bool> docGenApprovalOk(QWidget* context, ProviderContainer& container, QString kind, QString summary,
                                   QString targetId);

// Before several selected rows go to the trash: up to 5 a plain confirmation, more
// a code e-mailed to the owner; staff may not delete more than 5 at a time.
// `noun` is the rows' plural in lower case in the current language.
QCoro::Task<bool> confirmBulkDelete(QWidget* context, ProviderContainer& container, int count, QString noun);

// The number of rows that can be deleted with a plain confirmation, and the most
// staff may delete at once.
inline constexpr int kBulkDeleteLimit = 5;

}  // namespace qirvane
