#pragma once
// The expense lists' filter page: an ExpenseFilter edited section by section (dates,
// categories, paying account, who paid, who added, amount range, sort, the personal
// switch). Every edit goes to the caller at once, so the list behind the sheet follows
// while it is open; "Done" and the back arrow only close it. The page reads nothing
// itself: the caller hands it what it offers.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/repos/expense_filter.h"
#include "db/tables/business_members.h"
#include "db/tables/expense_categories.h"
#include "db/tables/wallets.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {
class FilterTile;
}

namespace qirvane {

class Strings;

struct ExpenseFilterInputs {
  // The categories the user may filter by (personal ones left out for those who may not see them).
  QList<db::ExpenseCategory> categories;
  QString currency = QStringLiteral("PKR");
  std::optional<QString> currentUserId;
  // The business's staff; none when it has none, which hides both people sections.
  std::optional<QList<db::BusinessMember>> members;
  // The staff as they change: while the page is open the people sections follow it
  // (shown while it holds anyone), in place of the list above.
  std::shared_ptr<Watch<QList<db::BusinessMember>>> membersWatch;
  ExpenseFilter filter;
  std::function<void(const ExpenseFilter&)> onChange;
  bool maySeePersonal = false;
  // Categories with live expenses since 2015.
  QSet<QString> usedCategoryIds;
  // The user's wallets that are not archived.
  QList<db::Wallet> wallets;
};

// "From 5 Mar", "To 9 Mar", "5 Mar → 9 Mar", or empty without dates.
QString expenseDateSummary(const Strings& strings, const std::optional<QDateTime>& from,
                           const std::optional<QDateTime>& to);
// One label, two joined by ", ", or "{n} selected" of the top picks; empty for none.
QString expenseCategorySummary(const Strings& strings, const QStringList& ids,
                               const QHash<QString, db::ExpenseCategory>& byId);
// The category, and for a main category every category under it.
QSet<QString> expenseCategoryFamily(const db::ExpenseCategory& category, const QList<db::ExpenseCategory>& all);
// The offered categories in order: used ones and the ones already chosen.
QList<db::ExpenseCategory> expenseOfferedCategories(const QList<db::ExpenseCategory>& categories,
                                                    const QSet<QString>& used, const QStringList& chosen);
// The filter with the typed bounds (empty, zero or no number: no bound; swapped when
// the upper one is below the lower one).
ExpenseFilter expenseFilterWithAmounts(const ExpenseFilter& filter, const QString& minText, const QString& maxText);
// A person's value chip: empty for none, "Me", the member's name, or "—".
QString expensePersonLabel(const Strings& strings, const std::optional<QString>& userId,
                           const std::optional<QString>& currentUserId, const QList<db::BusinessMember>& members);

class ExpenseFilterPage : public QWidget {
  Q_OBJECT
 public:
  ExpenseFilterPage(ExpenseFilterInputs inputs, QWidget* parent = nullptr);

  const ExpenseFilter& filter() const { return in_.filter; }
  // The sections shown, by key ("date", "category", "wallet", "paidBy", "createdBy",
  // "amount", "sort", "personal"), in order.
  QStringList sectionKeys() const { return keys_; }
  QString footerText() const;
  bool clearShown() const;
  QLineEdit* minField() const { return min_; }
  QLineEdit* maxField() const { return max_; }

  // One change: store, redraw, tell the caller.
  void set(const ExpenseFilter& f);
  void clear();
  // The multi picker's answer: every change of the selection.
  void pickedCategories(const QSet<QString>& ids);
  void chooseWallet(const std::optional<QString>& id);
  void pickPaidBy(const std::optional<QString>& id);
  void pickCreatedBy(const std::optional<QString>& id);
  QCoro::Task<> chooseDates();
  QCoro::Task<> chooseCategories();

 private:
  void rebuild();
  void applyAmounts();

  ExpenseFilterInputs in_;
  QStringList keys_;
  QWidget* tilesHost_ = nullptr;
  QVBoxLayout* tiles_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* footer_ = nullptr;
  QLineEdit* min_ = nullptr;
  QLineEdit* max_ = nullptr;
  FilterTile* amountTile_ = nullptr;
};

// Opens the page as a sheet; completes with false once it has closed.
QCoro::Task<bool> showExpenseFilterPage(QWidget* context, ExpenseFilterInputs inputs);
// Opens it without waiting for it to close.
void openExpenseFilterPage(QWidget* context, ExpenseFilterInputs inputs);

}  // namespace qirvane
