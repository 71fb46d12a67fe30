#pragma once
// Prefilled expenses: saved form values (name, amount, category, account, note) that
// fill the expense form in one tap. Each business's list is one per-user preference
// holding a JSON array; the older device-wide list is adopted once.
#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

namespace qirvane {

class AppDb;
class UserPrefs;

struct ExpenseTemplate {
  QString id;
  QString name;
  qint64 amountPaisa = 0;
  std::optional<QString> categoryId;
  std::optional<QString> walletId;
  std::optional<QString> note;

  nlohmann::ordered_json toJson() const;
  // Throws on a value of the wrong type; a missing or null "id" reads as empty.
  static ExpenseTemplate fromJson(const nlohmann::ordered_json& json);
  friend bool operator==(const ExpenseTemplate&, const ExpenseTemplate&) = default;
};

QString expenseTemplatesKey(const QString& businessId);
// The business's templates; stored ones without an id are given one, once, and the
// list is written back with it.
QList<ExpenseTemplate> loadExpenseTemplates(AppDb& db, UserPrefs& prefs, const std::optional<QString>& businessId);
void saveExpenseTemplates(UserPrefs& prefs, const std::optional<QString>& businessId,
                          const QList<ExpenseTemplate>& templates);

}  // namespace qirvane
