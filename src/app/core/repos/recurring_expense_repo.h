#pragma once
// Templates of expenses that repeat every day, week, month or year, and the booking
// of each due period as a paid expense with its wallet leg. A booked expense and its
// leg have ids derived from the template and the period, so two devices booking the
// same period write the same rows.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/util/payload.h"
#include "db/tables/recurring_expenses.h"

namespace qirvane {

class AppDb;

struct BookedExpense {
  qint64 amountPaisa = 0;
  QString expenseId;
  QString label;
};

struct MaterializeResult {
  QList<BookedExpense> created;
  QStringList skippedLabels;
};

struct RecurringTemplate {
  qint64 amountPaisa = 0;
  std::optional<QString> categoryId;
  int dayOfMonth = 1;
  std::optional<QString> frequency;
  QString label;
  std::optional<int> monthOfYear;
  std::optional<QString> note;
  std::optional<QString> walletId;
  std::optional<int> weekday;
};

QString recurringExpenseIdFor(const QString& templateId, const QString& periodKey);

class RecurringExpenseRepo {
 public:
  // Whether the remote expenses switch is on; true when none is given.
  explicit RecurringExpenseRepo(AppDb& db, std::function<bool()> expensesEnabled = {});

  std::optional<QString> create(const QString& actorUserId, const QString& businessId, const RecurringTemplate& t);
  bool edit(const QString& id, const QString& actorUserId, const RecurringTemplate& t,
            std::optional<bool> active = std::nullopt);
  bool setActive(const QString& id, bool active, const QString& actorUserId);
  bool trash(const QString& id, const QString& actorUserId);
  std::optional<db::RecurringExpense> get(const QString& id);
  std::shared_ptr<Watch<QList<db::RecurringExpense>>> watchTemplates(const QString& businessId);
  MaterializeResult materialize(const QString& businessId, const QString& actorUserId);

  static QDate firstDue(int dayOfMonth, const std::optional<QString>& frequency, const QDateTime& now,
                        std::optional<int> monthOfYear, std::optional<int> weekday);
  static QDate dueDateFor(int year, int month, int day);
  static QDate step(const db::RecurringExpense& t, const QDate& date);
  static QString periodOf(const std::optional<QString>& frequency, const QDate& date);

 private:
  bool canMaterialize(const QString& businessId, const QString& userId);

  AppDb& db_;
  std::function<bool()> expensesEnabled_;
};

}  // namespace qirvane
