#pragma once
// The documents a customer takes from the portal: the statement of all their khatas at a
// shop, of one khata, and one entry's receipt or invoice. Each is the customer's view
// (their words for the two sides) and carries no signature block.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "db/tables/entries.h"
#include "db/tables/parties.h"

namespace qirvane {

class ProviderContainer;

// The khatas of the party a customer's statement lists: live, not hidden from the
// customer, in no hidden group.
QStringList customerStatementKhataIds(ProviderContainer& container, const QString& partyId);

// All the party's khatas behind the progress dialog titled `title`; false when there
// was nothing to show (nothing presented).
QCoro::Task<bool> shareCustomerPartyStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, db::Party party,
                                              QString currency, bool asPng, QString title);
// One khata's statement, titled "Statement".
QCoro::Task<> shareCustomerKhataStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString khataId,
                                          db::Party party, QString currency, bool asPng);
// The entry's receipt (a payment) or invoice (a purchase); nothing when its khata or the
// khata's party is not on this device.
QCoro::Task<> shareCustomerEntryDocument(QPointer<QWidget> screen, QPointer<ProviderContainer> container, db::Entry entry,
                                         QString currency, bool asPng);

}  // namespace qirvane
