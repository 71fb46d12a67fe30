#pragma once
// The active business's investors and their ledger lines as watched streams, for
// readers that follow them through a Ref (the business worth's investor band).
#include <QList>

#include "core/providers/async_provider.h"
#include "core/tools/investor_math.h"

namespace qirvane {

// The live investors of the active business; an empty list without one.
extern const StreamProvider<QList<db::Investor>> investorsProvider;
// The live ledger lines of the active business's investors, by investor id.
extern const StreamProvider<InvestorLinesById> investorTxnsProvider;

}  // namespace qirvane
