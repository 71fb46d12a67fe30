/*
 * Works out which alerts a customer gets from stored rules and the customer's own choices. The
 * rules are loaded once per business into a PartyAlertRules value, and the remaining functions
 * compute on that value and a map of own choices without touching the database.
 */
#include "features/parties/party_alerts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/db/app_db.h"
#include "core/db/query.h"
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
  // Any kind not named above gets this label, so a new kind needs its own line before it.
  return s[Txt::messagesOffers];
}

// Values that are not JSON booleans are skipped, so {"payments": false, "reminders": 1} yields
// payments alone and reminders stays inherited.
QMap<QString, bool> decodePartyAlertPrefs(const std::optional<QString>& text) {
  QMap<QString, bool> out;
  if (!text || text->trimmed().isEmpty()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return out;
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it)
    if (it.value().isBool()) out.insert(it.key(), it.value().toBool());
  return out;
}

PartyAlertRules loadPartyAlertRules(AppDb& db, const QString& businessId) {
  PartyAlertRules rules;
  try {
    struct Rule {
      QString scope, tag, key;
      bool value;
    };
    // In LIKE a bare underscore matches any character; the escape makes it literal, so only keys
    // that truly begin with "alert_" are read.
    const QList<Rule> rows = query::queryMapped<Rule>(
        db.connection(),
        QStringLiteral("SELECT scope, tag_id, setting_key, value FROM customer_visibility_settings "
                       "WHERE business_id = ? AND deleted_at IS NULL AND setting_key LIKE 'alert\\_%' ESCAPE '\\'"),
        [](const sqlite::Statement& s) { return Rule{s.text(0), s.text(1), s.text(2), s.i64(3) != 0}; }, businessId);
    for (const Rule& r : rows) {
      // Drops the six characters of "alert_": alert_payments becomes payments, the form used by
      // partyAlertKinds().
      const QString kind = r.key.mid(6);
      if (r.scope == QLatin1String("all")) rules.all.insert(kind, r.value);
      else if (r.scope == QLatin1String("tag") && !r.tag.isEmpty()) rules.groups[r.tag].insert(kind, r.value);
    }
    // Memberships matter only to group rules, so the second query is skipped when there are none.
    if (!rules.groups.isEmpty()) {
      struct Member {
        QString party, tag;
      };
      const QList<Member> members = query::queryMapped<Member>(
          db.connection(),
          QStringLiteral("SELECT party_id, tag_id FROM party_tags WHERE business_id = ? AND deleted_at IS NULL"),
          [](const sqlite::Statement& s) { return Member{s.text(0), s.text(1)}; }, businessId);
      for (const Member& m : members) rules.partyGroups[m.party].insert(m.tag);
    }
  } catch (const std::exception&) {
    // Returns a fresh value instead of the half-filled one, so rules without their memberships are
    // never applied.
    return {};
  }
  return rules;
}

// A group with no rule for this kind has no say. With payments on in one group and off in another
// the result is off, even if the all-customers rule says on.
bool inheritedAlert(const PartyAlertRules& rules, const QString& partyId, const QString& kind) {
  if (rules.isEmpty()) return true;
  bool noted = false;
  bool anyOff = false;
  for (const QString& tag : rules.partyGroups.value(partyId)) {
    const auto g = rules.groups.constFind(tag);
    if (g == rules.groups.constEnd()) continue;
    const auto v = g->constFind(kind);
    if (v == g->constEnd()) continue;
    noted = true;
    if (!*v) anyOff = true;
  }
  if (noted) return !anyOff;
  const auto a = rules.all.constFind(kind);
  if (a != rules.all.constEnd()) return *a;
  return true;
}

bool effectiveAlert(const PartyAlertRules& rules, const QMap<QString, bool>& own, const QString& partyId,
                    const QString& kind) {
  const auto it = own.constFind(kind);
  if (it != own.constEnd()) return *it;
  return inheritedAlert(rules, partyId, kind);
}

// Dropping an equal choice lets the customer follow later rule changes. If payments is inherited
// as on, switching it off stores false, and switching it on again removes the key.
QMap<QString, bool> withAlertChoice(QMap<QString, bool> own, const PartyAlertRules& rules, const QString& partyId,
                                    const QString& kind, bool on) {
  if (on == inheritedAlert(rules, partyId, kind)) own.remove(kind);
  else own.insert(kind, on);
  return own;
}

// Counts known kinds only; other keys in the stored map are ignored.
int ownAlertsOff(const QMap<QString, bool>& own) {
  int n = 0;
  for (const QString& k : partyAlertKinds())
    if (own.contains(k) && !own.value(k)) ++n;
  return n;
}

}  // namespace qirvane
