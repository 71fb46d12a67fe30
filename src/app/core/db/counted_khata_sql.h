#pragma once
// Trigger text that the board's kept totals (core/db/board_totals.h) and the
// parties due (core/db/attention_parties.h) share: which khatas count, and which
// changes of a party, a membership or a group can change that.
#include <QLatin1String>
#include <QString>

namespace qirvane::counted_khata_sql {

// The khata tk counts: live, its party tp live and no supplier, in no live hidden group.
inline constexpr const char* kCounts =
    "tk.deleted_at IS NULL AND tp.deleted_at IS NULL AND tp.kind <> 'supplier' AND NOT EXISTS (SELECT 1 FROM khata_group_members th "
    "JOIN khata_groups tg ON tg.id = th.group_id WHERE th.khata_id = tk.id AND th.deleted_at IS NULL AND tg.deleted_at IS NULL "
    "AND tg.hidden = 1)";

inline constexpr const char* kPartyChanged = "OLD.id IS NOT NEW.id OR OLD.deleted_at IS NOT NEW.deleted_at OR OLD.kind IS NOT NEW.kind";
inline constexpr const char* kMemberChanged =
    "OLD.khata_id IS NOT NEW.khata_id OR OLD.group_id IS NOT NEW.group_id OR OLD.deleted_at IS NOT NEW.deleted_at";
inline constexpr const char* kGroupChanged = "OLD.id IS NOT NEW.id OR OLD.hidden IS NOT NEW.hidden OR OLD.deleted_at IS NOT NEW.deleted_at";

// A trigger's event with its WHEN condition.
inline QString when(const char* event, const char* condition) {
  return QLatin1String(event) + QStringLiteral(" WHEN ") + QLatin1String(condition);
}

}  // namespace qirvane::counted_khata_sql
