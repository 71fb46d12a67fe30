#include "features/common/comms/chat_providers.h"

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"

namespace qirvane {

namespace {
std::shared_ptr<AsyncCell<qint64>> zeroCell() {
  auto cell = std::make_shared<AsyncCell<qint64>>();
  cell->setData(0);
  return cell;
}
// The account's database; none before the boot has set it (the counts then read 0).
AppDb* dbOrNone(Ref& ref) {
  try {
    return &ref.watch(dbProvider);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

const StreamProvider<qint64> unreadMessagesProvider{
    QStringLiteral("unreadMessagesProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<qint64>> {
      ref.watch(authStateProvider);
      const std::optional<QString> biz = ref.watch(activeBusinessIdProvider).value();
      const std::optional<QString> mode = ref.watch(appModeProvider).value();
      const std::optional<QString> user = currentUserId();
      if (!biz || !user) return zeroCell();
      const bool staff = mode == appmode::kShopkeeper || mode == appmode::kEmployee;
      AppDb* db = dbOrNone(ref);
      if (!db) return zeroCell();
      return watchCell(ref, Phase2Queries(*db).watchUnreadMessages(*biz, *user, staff));
    },
    true};

const StreamProvider<qint64> unreadTeamMessagesProvider{
    QStringLiteral("unreadTeamMessagesProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<qint64>> {
      ref.watch(authStateProvider);
      const std::optional<QString> user = currentUserId();
      AppDb* db = dbOrNone(ref);
      if (!user || !db) return zeroCell();
      return watchCell(ref, Phase2Queries(*db).watchUnreadTeamMessages(*user));
    },
    true};

const StreamProvider<qint64> notificationsUnreadProvider{
    QStringLiteral("notificationsUnreadProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<qint64>> {
      ref.watch(authStateProvider);
      const std::optional<QString> user = currentUserId();
      if (!user) return zeroCell();
      AppDb* db = dbOrNone(ref);
      if (!db) return zeroCell();
      return watchCell(ref, Phase2Queries(*db).watchUnreadNotifications(*user));
    },
    true};

const Family<AsyncCell<QSet<QString>>, QString> hiddenVisibilityKeysProvider{
    QStringLiteral("hiddenVisibilityKeysProvider"),
    [](Ref& ref, const QString& businessId) -> std::shared_ptr<AsyncCell<QSet<QString>>> {
      ref.watch(authStateProvider);
      AppDb* db = dbOrNone(ref);
      if (!db) return std::make_shared<AsyncCell<QSet<QString>>>();
      return watchCell(ref, Phase4Queries(*db).watchHiddenVisibilityKeys(businessId, currentUserId()));
    }};

}  // namespace qirvane
