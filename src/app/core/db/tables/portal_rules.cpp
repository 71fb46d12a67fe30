/*
 * Derives ids by joining their parts in a fixed order, and filters JSON that may be malformed or
 * incomplete. Changing the order, separator or prefix would change the ids of existing rows.
 */
#include "core/db/tables/portal_rules.h"

#include <nlohmann/json.hpp>

#include "core/util/uuid.h"

namespace qirvane {

QString conversationIdFor(const QString& businessId, const QString& partyId) {
  return derivedId(QStringLiteral("conv"), businessId + QLatin1Char(':') + partyId);
}

QString visibilitySettingIdFor(const QString& businessId, const QString& scope, const std::optional<QString>& tagId,
                               const std::optional<QString>& partyId, const QString& settingKey) {
  // Only the id that matches the scope enters the key, and a missing id gives the same key as an
  // empty one.
  QString target;
  if (scope == QLatin1String("party")) target = partyId.value_or(QString());
  else if (scope != QLatin1String("all")) target = tagId.value_or(QString());
  return derivedId(QStringLiteral("cvs"), businessId + QLatin1Char(':') + scope + QLatin1Char(':') + target +
                                              QLatin1Char(':') + settingKey);
}

QStringList complaintPhotos(const QString& imagesJson) {
  QStringList out;
  // The last argument turns parse exceptions off, so bad text fails the array test instead of
  // throwing.
  const auto doc = nlohmann::ordered_json::parse(imagesJson.toStdString(), nullptr, false);
  if (!doc.is_array()) return out;
  for (const auto& v : doc)
    if (v.is_string()) out.append(QString::fromStdString(v.get<std::string>()));
  return out;
}

bool keepPulledNotification(const nlohmann::ordered_json& row, const std::optional<QString>& currentUserId) {
  if (!currentUserId) return true;
  auto it = row.find("user_id");
  // A null or numeric user_id counts as missing too.
  if (it == row.end() || !it->is_string()) return false;
  return QString::fromStdString(it->get<std::string>()) == *currentUserId;
}

}  // namespace qirvane
