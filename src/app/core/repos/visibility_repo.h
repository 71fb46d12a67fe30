#pragma once
// What customers see in the portal and which alerts reach them: one override row per
// rule (scope "all", "tag" or "party", one setting key), under an id every device
// derives alike, so a rule set twice is one row.
#include <QString>

#include <optional>

namespace qirvane {

class AppDb;

class VisibilityRepo {
 public:
  explicit VisibilityRepo(AppDb& db) : db_(db) {}

  void setVisibility(const QString& actorUserId, const QString& businessId, const QString& key, const QString& scope,
                     bool value, const std::optional<QString>& partyId = std::nullopt,
                     const std::optional<QString>& tagId = std::nullopt);
  void clearPartyOverrides(const QString& businessId, const QString& partyId, const QString& actorUserId);
  void clearTagOverrides(const QString& businessId, const QString& tagId, const QString& actorUserId);

  static QString alertKey(const QString& kind) { return QStringLiteral("alert_") + kind; }
  static QString rowId(const QString& businessId, const QString& scope, const std::optional<QString>& target,
                       const QString& key);

 private:
  void clearScope(const QString& businessId, const QString& actorUserId, const QString& scope, const QString& targetId);

  AppDb& db_;
};

}  // namespace qirvane
