#pragma once
// Resuming the last place: the stored forms of the place ("resume_last_place") and of
// an open khata quick view ("resume_quick_view"), which locations may be resumed, and
// the switch that arms the recorder. Both settings live in the account's own database
// and carry the user id, so a former user's place is never resumed.
#include <QString>

#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;

// True while a new-khata form has a draft worth returning to (process-wide).
bool& newKhataDraftFresh();

struct ResumePlace {
  QString uid;
  QString mode;
  QString route;
  int tab = 0;

  QString toJson() const;
  static std::optional<ResumePlace> fromJson(const QString& json);
  bool usableFor(const QString& mode, const std::optional<QString>& userId) const;
};

namespace ResumeSession {
bool canResume(const QString& location);
void save(AppDb& db, const QString& mode, const QString& route, int tab, const QString& userId);
std::optional<ResumePlace> read(AppDb& db);
void clear(AppDb& db);
}  // namespace ResumeSession

// The location with the one-shot query keys ("open", "fk", "fid") removed.
QString withoutOneShotParams(const QString& location);
// Whether the preference value turns resuming on.
inline bool resumeRecorderArmed(const std::optional<QString>& value) { return value == QStringLiteral("1"); }

struct PendingQuickView {
  QString userId;
  QString mode;
  QString khataId;
  bool fromHome = false;
};

namespace QuickViewResume {
void opened(AppDb& db, const QString& khataId, bool fromHome, const QString& mode, bool enabled,
            const std::optional<QString>& userId);
void closed(AppDb& db);
// Moves a stored quick view of this user and mode into the pending record; the stored
// one is deleted whatever it held.
void loadPending(AppDb& db, const QString& mode, const std::optional<QString>& userId);
QString encode(const QString& userId, const QString& mode, const QString& khataId, bool fromHome);
std::optional<PendingQuickView> decode(const QString& text);
// The pending quick view (process-wide), taken by the splash once it landed.
std::optional<PendingQuickView>& pending();
}  // namespace QuickViewResume

// Whether the recorder records; false at the start of every boot, set by the splash
// from the preference "resume_last_screen".
class ResumeEnabledNotifier : public ValueNotifier<bool> {};
extern const Provider<ResumeEnabledNotifier> resumeEnabledProvider;

}  // namespace qirvane
