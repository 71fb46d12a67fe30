#pragma once
// The counters on which a store-rating request would be decided: the day the app
// was first opened on this database and the number of opens. The check itself ends
// without asking: this system never shows a rating request.
#include <QDateTime>

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"

namespace qirvane {

// The local date as year * 10000 + month * 100 + day.
// noteAppOpenForRating records one app open: "rate_install_day" once (or when damaged),
// "rate_open_count" + 1. maybeAskForRating reads the counters and stops: nothing is
// shown or written.
inline int rateDayStamp(const QDateTime& t) {
  const QDate d = t.toLocalTime().date();
  return d.year() * 10000 + d.month() * 100 + d.day();
}

inline void noteAppOpenForRating(AppDb& db) {
  const int stamp = rateDayStamp(now());
  bool ok = false;
  const std::optional<QString> install = db.getSetting(QStringLiteral("rate_install_day"));
  if (install) install->toInt(&ok);
  if (!ok) db.setSetting(QStringLiteral("rate_install_day"), QString::number(stamp));
  ok = false;
  const std::optional<QString> count = db.getSetting(QStringLiteral("rate_open_count"));
  const qint64 n = count ? count->toLongLong(&ok) : 0;
  db.setSetting(QStringLiteral("rate_open_count"), QString::number((ok ? n : 0) + 1));
}

inline void maybeAskForRating(ProviderContainer& container) {
  // The counters are read as the decision would read them; this system asks nothing.
  AppDb& db = container.read(dbProvider);
  (void)db.getSetting(QStringLiteral("rate_install_day"));
  (void)db.getSetting(QStringLiteral("rate_open_count"));
  UserPrefs& prefs = container.read(userPrefsProvider);
  (void)prefs.get(QStringLiteral("rate_done"));
  (void)prefs.get(QStringLiteral("rate_next_ask_day"));
}

}  // namespace qirvane
