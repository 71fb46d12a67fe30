#pragma once
// Which notifications a customer gets. Choices stand at three levels, the most specific
// first: the customer's own (the party's "alert_prefs"), the rules of the customer's tags
// (one tag that switches a group off wins over any that switch it on), and the rule for
// all customers; where none speaks, the notification goes out. Choices are made per
// group ("entry_added", "entry_edited", "entry_deleted", "payments", "reminders",
// "messages"); a notification kind outside the groups is always allowed.
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/repos/ledger_seams.h"

namespace qirvane {

class AppDb;

// The customer's own choices (group -> on), boolean values only; bad text gives none.
QMap<QString, bool> decodePartyAlertPrefs(const std::optional<QString>& text);

struct PartyAlertRules {
  QHash<QString, bool> all;                    // group -> value
  QHash<QString, QHash<QString, bool>> groups;  // tag id -> group -> value
  QHash<QString, QSet<QString>> partyGroups;   // party id -> tag ids (filled when a tag rule exists)
  bool isEmpty() const { return all.isEmpty() && groups.isEmpty(); }
};
// The business's live alert rules; a failed read gives empty rules.
PartyAlertRules loadPartyAlertRules(AppDb& db, const QString& businessId);

// The value a customer gets without a choice of their own.
bool inheritedAlert(const PartyAlertRules& rules, const QString& partyId, const QString& group);
bool effectiveAlert(const PartyAlertRules& rules, const QMap<QString, bool>& own, const QString& partyId,
                    const QString& group);

// The group a notification kind belongs to; none for kinds that are always allowed.
std::optional<QString> alertGroupOfKind(const QString& kind);
// The one decision every notifying operation asks, per party (an empty party id skips
// the tag level).
bool partyAlertAllowedFor(const PartyAlertRules& rules, const QString& partyId, const std::optional<QString>& prefsText,
                          const QString& kind);

// The repositories' gate over the rules. A business's rules are read once and kept
// until a commit touches the alert rules or the tags, so a reminder to many customers
// reads them once.
class PartyRulesAlertGate final : public CustomerAlertGate {
 public:
  explicit PartyRulesAlertGate(AppDb& db);
  ~PartyRulesAlertGate() override;
  bool allowed(const QString& businessId, const db::Party& party, const QString& kind) override;
  // Rule reads so far (tests).
  int loads() const { return loads_; }

 private:
  AppDb& db_;
  std::unique_ptr<QObject> context_;
  QHash<QString, PartyAlertRules> cache_;
  int loads_ = 0;
};

}  // namespace qirvane
