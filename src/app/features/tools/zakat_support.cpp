/*
 * Keeps the active business's own zakat worth and reminder switch in the user preferences and
 * brings its stored reminders in step with that switch. The setters and the sync first resolve the
 * active business, and the reminder ones also the signed-in user, and do nothing without them. The
 * keeper reacts to changes of business and app mode and runs the sync through the same path as a
 * direct call. A sync reads the stored switch, so that must be written before the sync can follow
 * it.
 */
#include "features/tools/zakat_support.h"

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/zakat/zakat_reminders.h"
#include "features/common/home/insight_providers.h"

namespace qirvane {

namespace {
// A business id that is absent and one that is empty both count as no business, so no preference
// key is built without an id behind it.
std::optional<QString> zakatActiveBusiness(ProviderContainer& c) {
  const auto biz = c.read(activeBusinessIdProvider).value();
  if (!biz || biz->isEmpty()) return std::nullopt;
  return biz;
}
std::optional<QString> zakatSignedInUser() {
  const auto user = currentUserId();
  if (!user || user->isEmpty()) return std::nullopt;
  return user;
}
}  // namespace

QString zakatWorthPrefKey(const QString& businessId) { return QStringLiteral("zakat_worth:") + businessId; }

InsightRange zakatTodayRange() {
  const QDate today = insightToday();
  return InsightRange(today, QStringLiteral("worth"), today);
}

std::optional<ZakatReminderSlot> nextZakatReminder(const QDateTime& now) {
  // Asks for two Ramadans so that once the last time of the nearer one has passed, the following
  // one still supplies an answer.
  const auto coming = upcomingZakatReminders(now, 2);
  if (coming.isEmpty()) return std::nullopt;
  return coming.first();
}

QString zakatWish(const Strings& s, int day) {
  return fill(keyedText(s, "zkWish", "zkWish"), {{QStringLiteral("{n}"), QString::number(day)}});
}

void setZakatCustomWorth(ProviderContainer& c, const std::optional<qint64>& worthPaisa) {
  const auto biz = zakatActiveBusiness(c);
  if (!biz) return;
  // The worth is kept as whole paisa in decimal text: 25,000.00 is stored as 2500000.
  c.read(userPrefsProvider).set(zakatWorthPrefKey(*biz), worthPaisa ? QString::number(*worthPaisa) : QString());
}

void setZakatRemindersOn(ProviderContainer& c, bool on, const std::function<QString(int)>& labelFor) {
  const auto biz = zakatActiveBusiness(c);
  const auto user = zakatSignedInUser();
  if (!biz || !user) return;
  // The switch and its reminders are one action: a refused write leaves both as they were.
  AppDb& db = c.read(dbProvider);
  db.asOneAction([&] {
    c.read(userPrefsProvider).set(zakatRemindersPrefKey(*biz), on ? QStringLiteral("1") : QStringLiteral("0"));
    ensureZakatReminders(*user, *biz, db, labelFor, on, c.read(reminderRepoProvider));
  });
}

bool syncZakatReminders(ProviderContainer& c, const std::function<QString(int)>& labelFor) {
  const auto biz = zakatActiveBusiness(c);
  const auto user = zakatSignedInUser();
  if (!biz || !user) return false;
  const bool on = zakatRemindersOnFrom(c.read(userPrefsProvider).get(zakatRemindersPrefKey(*biz)));
  ensureZakatReminders(*user, *biz, c.read(dbProvider), labelFor, on, c.read(reminderRepoProvider));
  return true;
}

ZakatReminderKeeper::ZakatReminderKeeper(ProviderContainer& container) : QObject(&container), container_(&container) {
  setObjectName(QStringLiteral("zakatReminderKeeper"));
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { check(); });
  container.listen(appModeProvider, this, [this](AppModeNotifier&) { check(); });
  // The listeners report changes; this call covers a business that is already active when the
  // keeper is made.
  check();
}

void ZakatReminderKeeper::check() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const auto biz = zakatActiveBusiness(c);
  // Leaving here does not touch last_, so a business seen before sign-in is tried again at the
  // next check.
  if (!biz || biz == last_ || !zakatSignedInUser()) return;
  AppDb& db = c.read(dbProvider);
  std::optional<QString> mode = c.read(appModeProvider).value();
  // While the mode notifier has no value yet, the stored setting decides; with neither, the
  // comparison below fails and nothing runs.
  if (!mode) mode = db.getSetting(QStringLiteral("app_mode"));
  if (mode != appmode::kShopkeeper) return;
  last_ = *biz;  // before the attempt: a failure is not repeated for it
  const Strings* s = &*c.read(stringsProvider);
  try {
    syncZakatReminders(c, [s](int day) { return zakatWish(*s, day); });
  } catch (const std::exception&) {
    // The next run compares against what is stored and completes the work.
  }
}

ZakatReminderKeeper* startZakatReminders(ProviderContainer& container) {
  // The name set in the constructor is the key of this search, so both must stay equal or a second
  // keeper would be started.
  if (auto* running =
          container.findChild<ZakatReminderKeeper*>(QStringLiteral("zakatReminderKeeper"), Qt::FindDirectChildrenOnly))
    return running;
  return new ZakatReminderKeeper(container);
}

}  // namespace qirvane
