#pragma once
// The expense categories of a business: fourteen built-in seeds and the suggested and
// loss categories under ids every device derives, custom categories two levels deep,
// hiding in place of deleting, order, restore, usage counts and two one-time repairs.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/expense_categories.h"

namespace qirvane {

class AppDb;
class UserPrefs;

struct ExpCatSeed {
  const char* key;
  const char* icon;
  const char* parentKey;
  bool personal;
};

const QList<ExpCatSeed>& expCatSeeds();
const QStringList& droppedExpCatKeys();
QString droppedExpCatIcon(const QString& key);  // "category" for a key not in the list
QString expCatIdFor(const QString& businessId, const QString& key);

class ExpenseCategoryRepo {
 public:
  explicit ExpenseCategoryRepo(AppDb& db) : db_(db) {}

  std::optional<db::ExpenseCategory> get(const QString& id);
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> watchCategories(const QString& businessId);
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> watchTrashedCategories(const QString& businessId);
  int ensureSeeded(const QString& businessId, const QString& actorUserId);
  std::optional<QString> addSuggested(const QString& businessId, const QString& actorUserId, const QString& icon,
                                      const QString& key);
  std::optional<QString> create(const QString& actorUserId, const QString& businessId,
                                const std::optional<QString>& color, const std::optional<QString>& icon,
                                const QString& name, const std::optional<QString>& parentId = std::nullopt);
  bool edit(const QString& id, const QString& actorUserId, bool clearColor, bool topLevel,
            const std::optional<QString>& color, const std::optional<QString>& icon, const QString& name,
            const std::optional<QString>& parentId);
  // logId, given: the history line's own id (a step the program runs alike on every device).
  bool setHidden(const QString& id, bool hidden, const QString& actorUserId, const std::optional<QString>& logId = std::nullopt);
  bool restore(const QString& id, const QString& actorUserId);
  void reorder(const QStringList& ids);
  qint64 countUsers(const QString& id);
  QHash<QString, qint64> categoryUsage(const QString& businessId, bool includePersonal, const QDateTime& since);
  std::optional<QString> ensureStockLossCategory(const QString& businessId, const QString& actorUserId);
  std::optional<QString> ensureKhataLossCategory(const QString& businessId, const QString& actorUserId);
  std::optional<QString> ensureLoanLossCategory(const QString& businessId, const QString& actorUserId);
  // One-time repairs per business, for its owner: hide former seeds nothing uses, and
  // give the "tea_food" seed its new icon. Each marks itself done in the user's prefs.
  int retireDroppedSeeds(const QString& businessId, const QString& actorUserId, UserPrefs& prefs);
  int refreshTeaFoodIcon(const QString& businessId, const QString& actorUserId, UserPrefs& prefs);

 private:
  std::optional<QString> ensureSeededKey(const QString& businessId, const QString& actorUserId, const QString& key);
  qint64 nextPosition(const QString& businessId);
  bool neverPulled();

  AppDb& db_;
};

}  // namespace qirvane
