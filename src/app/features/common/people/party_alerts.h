#pragma once
// The customer page's alert switches: their labels and the working copy of a
// customer's own choices (the rules themselves are core/engage/alert_gate).
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/engage/alert_gate.h"

namespace qirvane {

class AppDb;
class Strings;

// The alert kinds, in display order.
QStringList partyAlertKinds();
QString partyAlertLabel(const Strings& s, const QString& kind);

// The working copy after a switch: a value equal to the inherited one drops the own choice.
QMap<QString, bool> withAlertChoice(QMap<QString, bool> own, const PartyAlertRules& rules, const QString& partyId,
                                    const QString& kind, bool on);
// The number of kinds the customer switched off themselves.
int ownAlertsOff(const QMap<QString, bool>& own);

}  // namespace qirvane
