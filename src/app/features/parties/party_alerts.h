#pragma once
// Which push alerts a customer gets: the customer's own choice for a kind, else the
// rules of the customer's groups (one group that switches a kind off wins), else the
// all-customers rule, else on.
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qirvane {

class AppDb;
class Strings;

// The alert kinds, in display order.
QStringList partyAlertKinds();
QString partyAlertLabel(const Strings& s, const QString& kind);

// The customer's own choices (kind -> on), boolean values only; bad text gives none.
QMap<QString, bool> decodePartyAlertPrefs(const std::optional<QString>& text);

struct PartyAlertRules {
  QHash<QString, bool> all;                    // kind -> value
  QHash<QString, QHash<QString, bool>> groups;  // tag id -> kind -> value
  QHash<QString, QSet<QString>> partyGroups;   // party id -> tag ids (filled when a group rule exists)
  bool isEmpty() const { return all.isEmpty() && groups.isEmpty(); }
};
// The business's live alert rules; a failed read gives empty rules.
PartyAlertRules loadPartyAlertRules(AppDb& db, const QString& businessId);

bool inheritedAlert(const PartyAlertRules& rules, const QString& partyId, const QString& kind);
bool effectiveAlert(const PartyAlertRules& rules, const QMap<QString, bool>& own, const QString& partyId,
                    const QString& kind);
// The working copy after a switch: a value equal to the inherited one drops the own choice.
QMap<QString, bool> withAlertChoice(QMap<QString, bool> own, const PartyAlertRules& rules, const QString& partyId,
                                    const QString& kind, bool on);
// The number of kinds the customer switched off themselves.
int ownAlertsOff(const QMap<QString, bool>& own);

}  // namespace qirvane
