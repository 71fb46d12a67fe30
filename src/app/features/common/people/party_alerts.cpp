/*
 * Names the alert kinds and keeps a customer's own choices as a map from kind to on or off. A kind
 * missing from the map follows the inherited rule, so missing and false mean different things.
 */
#include "features/common/people/party_alerts.h"

#include "core/l10n/strings.h"

namespace qirvane {

QStringList partyAlertKinds() {
  return {QStringLiteral("entry_added"), QStringLiteral("entry_edited"), QStringLiteral("entry_deleted"),
          QStringLiteral("payments"),    QStringLiteral("reminders"),    QStringLiteral("messages")};
}

QString partyAlertLabel(const Strings& s, const QString& kind) {
  if (kind == QLatin1String("entry_added")) return s[Txt::newEntryAlert];
  if (kind == QLatin1String("entry_edited")) return s[Txt::entryChangeAlert];
  if (kind == QLatin1String("entry_deleted")) return s[Txt::entryDeleteAlert];
  if (kind == QLatin1String("payments")) return s[Txt::paymentConfirmAlerts];
  if (kind == QLatin1String("reminders")) return s[Txt::navReminders];
  // Messages, and also a kind not named above.
  return s[Txt::messagesOffers];
}

QMap<QString, bool> withAlertChoice(QMap<QString, bool> own, const PartyAlertRules& rules, const QString& partyId,
                                    const QString& kind, bool on) {
  // With the inherited value on, switching off stores false, and switching on again removes the
  // entry.
  if (on == inheritedAlert(rules, partyId, kind)) own.remove(kind);
  else own.insert(kind, on);
  return own;
}

int ownAlertsOff(const QMap<QString, bool>& own) {
  int n = 0;
  // A kind that is off only by the inherited rule is not counted.
  for (const QString& k : partyAlertKinds())
    if (own.contains(k) && !own.value(k)) ++n;
  return n;
}

}  // namespace qirvane
