#pragma once
// "What this customer sees": one customer's overrides of the shop's visibility rules
// and the customer's own alert choices. A key is decided by the customer's override,
// then the customer's groups (one that hides wins), then the all-customers rule;
// with no rule it is shown.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "db/tables/customer_visibility_settings.h"
#include "db/tables/parties.h"

class QWidget;

namespace qirvane {

QStringList customerVisibilityKeys();
QString customerVisibilityLabel(const QString& key);

bool visibleFor(const QList<db::CustomerVisibilitySetting>& rows, const QString& partyId, const QSet<QString>& groups,
                const QString& key);
bool hasPartyOverride(const QList<db::CustomerVisibilitySetting>& rows, const QString& partyId, const QString& key);
// "Custom for this customer", "Following group <name>" or "Following All customers".
QString visibilitySource(const QList<db::CustomerVisibilitySetting>& rows, const QString& partyId,
                         const QSet<QString>& groups, const QHash<QString, QString>& groupNames, const QString& key);

QCoro::Task<> openCustomerVisibilitySheet(QWidget* context, ProviderContainer& container, db::Party party);

}  // namespace qirvane
