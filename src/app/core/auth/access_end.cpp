/*
 * Recognises the refusal that ends a membership, counts the changes not yet sent and builds the
 * message for the user. The last end met waits in one process-wide slot: noting overwrites it,
 * pendingAccessEnd copies it and takeAccessEnd empties it.
 */
#include "core/auth/access_end.h"

#include "core/l10n/count_text.h"

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"

namespace qirvane {

namespace {
std::optional<AccessEnd>& slot() {
  static std::optional<AccessEnd> end;
  return end;
}
}  // namespace

std::optional<bool> accessEndRemoved(const std::exception& error) {
  const auto* b = dynamic_cast<const BackendError*>(&error);
  if (!b) return std::nullopt;
  // A refused session reads as 401 with the backend's code before its message.
  const QString code = b->code(), message = b->message();
  // Matches the code itself or a message that starts with the code and a colon. The colon keeps a
  // longer code with the same beginning from matching.
  auto names = [&](QLatin1String c) { return code == c || message.startsWith(c + QLatin1Char(':')); };
  if (names(QLatin1String("member_removed"))) return true;
  if (names(QLatin1String("member_deactivated"))) return false;
  return std::nullopt;
}

qint64 unsentChanges(AppDb& db) {
  // Rows without an op_group count singly through their seq: groups a, a, null, null give 3.
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT COUNT(DISTINCT coalesce(op_group, 'row:' || seq)) FROM outbox"));
}

void noteAccessEnd(const AccessEnd& end) { slot() = end; }
std::optional<AccessEnd> pendingAccessEnd() { return slot(); }
std::optional<AccessEnd> takeAccessEnd() { return std::exchange(slot(), std::nullopt); }

QString accessEndText(const AccessEnd& end) {
  const Strings& s = currentStrings();
  QString text = s[Txt::accessTurnedOff];
  if (end.unsent > 0) text += QStringLiteral("\n\n") + countText(s, end.unsent, Txt::accessEndUnsentOne, Txt::accessEndUnsent);
  return text;
}

}  // namespace qirvane
