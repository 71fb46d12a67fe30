#pragma once
// The delete of one line of an investor's khata, as the investor's page and the line's
// own page run it.
#include <QString>

#include "db/tables/investor_txns.h"
#include "db/tables/investors.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

// Deletes the line in one write and asks for a sync. A refusal (the line would take his
// money in the shop below zero, the line or the investor went meanwhile) or a failure is
// shown on `context` as its error snack, and its words are answered; nothing when the
// line went.
QString deleteInvestorLine(QWidget* context, ProviderContainer& container, const db::InvestorTxn& line,
                           const db::Investor& investor);

}  // namespace qirvane
