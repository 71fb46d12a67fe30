#pragma once
// Whether the signed-in user is shown ads at all: seven days without ads from a start
// kept once per user in the synchronised preference "ad_grace_start" (a brand-new
// account counts from its first sign-in on this run, an older one from its creation),
// and the last notification tap, after which no ad comes for a while.
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;

inline constexpr qint64 kAdGraceSeconds = 7 * 24 * 3600;
inline constexpr const char* kAdGraceStartPref = "ad_grace_start";

// True without a start; else whether now is before start plus seven days.
bool inAdGrace(const std::optional<QDateTime>& start, const QDateTime& now);

// The grace start of the process, for one user at a time.
class AdGrace {
 public:
  static constexpr qint64 kRetryMs = 10000;
  // Finds the signed-in user's start, or chooses and stores one. Nothing without a
  // user, while another run is busy, when the start is known, or within 10 s of the
  // last lookup. A device that has never pulled the user's settings stores nothing and
  // looks again every 10 s (through `revision`). Database errors pass to the caller.
  static void ensure(AppDb& db);
  // Forgets the start for a change of user (a login note of `userId` itself stays).
  static void reset(const std::optional<QString>& userId);
  // This user signed in now.
  static void noteLogin(const QString& userId);
  // A start is known for the signed-in user.
  static bool known();
  static std::optional<QDateTime> start();
  // Raised after every change of the start or its owner, and when a lookup is due again.
  static ValueNotifier<int>& revision();
};

// Notes a notification tap now and answers its time.
QDateTime noteNotificationTap();
// The app was opened from a notification less than 20 s before `now`.
inline constexpr qint64 kAfterNotificationMs = 20000;
bool openedByNotification(const QDateTime& now);

// The user is in the grace period; unknown yet counts as in grace (and starts a lookup).
extern const Provider<bool> adGraceProvider;
// The customer portal's app-open ad and ladder ads, switched remotely (on by default).
extern const Provider<bool> customerOpenAdProvider;
extern const Provider<bool> customerLadderAdProvider;

}  // namespace qirvane
