/*
 * Decides whether a customer is notified of an event. The notification kind is mapped to a group,
 * then the customer's own choice, the tag rules and the rule for all are asked in that order, and
 * silence at every level means yes. The gate keeps each business's loaded rules in memory and
 * drops them when a commit touches the tables they come from. The customer's own choices are not
 * cached but decoded from the party on each call.
 */
#include "core/engage/alert_gate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/db/app_db.h"
#include "core/db/change_bus.h"
#include "core/db/query.h"
#include "db/tables/parties.h"

namespace qirvane {

QMap<QString, bool> decodePartyAlertPrefs(const std::optional<QString>& text) {
  QMap<QString, bool> out;
  if (!text || text->trimmed().isEmpty()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return out;
  const QJsonObject o = doc.object();
  // Values of other types are skipped, not converted: {"payments": false, "reminders": "no"}
  // yields only payments, and reminders is left to the rules.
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
    // In LIKE a bare underscore matches any character, hence the escape: only keys that really
    // begin with "alert_" are read, which the cut by length below relies on.
    const QList<Rule> rows = query::queryMapped<Rule>(
        db.connection(),
        QStringLiteral("SELECT scope, tag_id, setting_key, value FROM customer_visibility_settings "
                       "WHERE business_id = ? AND deleted_at IS NULL AND setting_key LIKE 'alert\\_%' ESCAPE '\\'"),
        [](const sqlite::Statement& s) { return Rule{s.text(0), s.text(1), s.text(2), s.i64(3) != 0}; }, businessId);
    for (const Rule& r : rows) {
      // Drops the six characters of "alert_", so "alert_payments" becomes "payments", the name
      // used by the groups and by the customer's own choices.
      const QString group = r.key.mid(6);
      if (r.scope == QLatin1String("all")) rules.all.insert(group, r.value);
      else if (r.scope == QLatin1String("tag") && !r.tag.isEmpty()) rules.groups[r.tag].insert(group, r.value);
    }
    // Tag membership matters only for tag rules, so the second query is spared when there are
    // none.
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
    // Answers a fresh, empty set rather than a half-filled one, for instance when the tag rules
    // were read but the memberships failed. Empty rules let notifications through.
    return {};
  }
  return rules;
}

// With tag A switching payments on and tag B switching them off, a customer in both gets none. If
// only A speaks, the answer is yes even where the rule for all says no.
bool inheritedAlert(const PartyAlertRules& rules, const QString& partyId, const QString& group) {
  if (rules.isEmpty()) return true;
  bool noted = false;
  bool anyOff = false;
  if (!partyId.isEmpty()) {
    for (const QString& tag : rules.partyGroups.value(partyId)) {
      const auto g = rules.groups.constFind(tag);
      if (g == rules.groups.constEnd()) continue;
      const auto v = g->constFind(group);
      // A tag with rules for other groups only is silent here and must not count as noted, or it
      // would hide the rule for all.
      if (v == g->constEnd()) continue;
      noted = true;
      if (!*v) anyOff = true;
    }
  }
  if (noted) return !anyOff;
  const auto a = rules.all.constFind(group);
  if (a != rules.all.constEnd()) return *a;
  return true;
}

bool effectiveAlert(const PartyAlertRules& rules, const QMap<QString, bool>& own, const QString& partyId,
                    const QString& group) {
  const auto it = own.constFind(group);
  // An own choice settles it either way, so an explicit yes beats a tag that says no.
  if (it != own.constEnd()) return *it;
  return inheritedAlert(rules, partyId, group);
}

// Several kinds can share one switch: both payment kinds follow "payments", so a customer cannot
// choose between them. A new kind that is not listed here cannot be switched off.
std::optional<QString> alertGroupOfKind(const QString& kind) {
  static const QHash<QString, QString> groups{
      {QStringLiteral("entry_added"), QStringLiteral("entry_added")},
      {QStringLiteral("entry_edited"), QStringLiteral("entry_edited")},
      {QStringLiteral("entry_deleted"), QStringLiteral("entry_deleted")},
      {QStringLiteral("payment_confirmed"), QStringLiteral("payments")},
      {QStringLiteral("payment_rejected"), QStringLiteral("payments")},
      {QStringLiteral("reminder"), QStringLiteral("reminders")},
      {QStringLiteral("installment_due"), QStringLiteral("reminders")},
      {QStringLiteral("installment_overdue"), QStringLiteral("reminders")},
      {QStringLiteral("broadcast"), QStringLiteral("messages")},
      {QStringLiteral("new_offer"), QStringLiteral("messages")},
  };
  const auto it = groups.constFind(kind);
  if (it == groups.constEnd()) return std::nullopt;
  return *it;
}

bool partyAlertAllowedFor(const PartyAlertRules& rules, const QString& partyId, const std::optional<QString>& prefsText,
                          const QString& kind) {
  const std::optional<QString> group = alertGroupOfKind(kind);
  if (!group) return true;
  return effectiveAlert(rules, decodePartyAlertPrefs(prefsText), partyId, *group);
}

// The connections hang on context_, which the gate owns, so they end with the gate and the
// captured this is not called afterwards.
PartyRulesAlertGate::PartyRulesAlertGate(AppDb& db) : db_(db), context_(std::make_unique<QObject>()) {
  ChangeBus& bus = db.changes();
  QObject::connect(&bus, &ChangeBus::committed, context_.get(), [this](const QSet<QString>& tables) {
    // The signal names tables, not businesses, so the rules of all businesses are dropped and each
    // is read again when next asked for.
    if (tables.contains(QStringLiteral("customer_visibility_settings")) || tables.contains(QStringLiteral("party_tags")))
      cache_.clear();
  });
  QObject::connect(&bus, &ChangeBus::closing, context_.get(), [this] { cache_.clear(); });
}

PartyRulesAlertGate::~PartyRulesAlertGate() = default;

bool PartyRulesAlertGate::allowed(const QString& businessId, const db::Party& party, const QString& kind) {
  // Asked before the cache, so kinds without a group cause no rule read and do not raise loads_.
  if (!alertGroupOfKind(kind)) return true;
  auto it = cache_.constFind(businessId);
  if (it == cache_.constEnd()) {
    ++loads_;
    it = cache_.insert(businessId, loadPartyAlertRules(db_, businessId));
  }
  return partyAlertAllowedFor(*it, party.id(), party.alertPrefs(), kind);
}

}  // namespace qirvane
