#pragma once
// Rules of the customer portal and messaging tables beyond their columns: the ids every
// device derives alike, the reading of complaint photos and which pulled notifications
// belong to the signed-in user.

#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace qirvane {

// One conversation per business and customer, the same id on every device and on the
// server.
QString conversationIdFor(const QString& businessId, const QString& partyId);

// One visibility row per business, scope, target and switch. The target is the party
// for scope "party", the tag for scope "tag" (empty when there is none) and empty for
// scope "all", whatever ids the caller holds.
QString visibilitySettingIdFor(const QString& businessId, const QString& scope, const std::optional<QString>& tagId,
                               const std::optional<QString>& partyId, const QString& settingKey);

// The photo keys of a complaint or complaint update: empty text, or anything that is
// not a JSON array, is no photos; items that are not texts are skipped.
QStringList complaintPhotos(const QString& imagesJson);

// A pulled notification is stored only for the signed-in user: while a user id is
// known, a row whose user_id is missing or another user's is dropped (no error). With
// no user id known every row is kept.
bool keepPulledNotification(const nlohmann::ordered_json& row, const std::optional<QString>& currentUserId);

}  // namespace qirvane
