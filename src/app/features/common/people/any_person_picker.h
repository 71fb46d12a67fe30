#pragma once
// The sheet that picks anybody the business knows: a party of any kind (customer,
// supplier, guarantor) or a loan person who is not already a party, with a search and,
// when asked, "Create new" for a party of a given kind.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/db/queries/phase1_queries.h"
#include "db/tables/loan_people.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class ListSheetKeys;

struct AnyPersonPickerOptions {
  std::optional<QString> createKind;  // none: no "Create new"
  QSet<QString> excludeIds;           // party ids and loan person ids never listed
  bool includeLoanPeople = true;
  std::optional<QString> title;       // "Pick anybody" when none
};

struct AnyPersonPick {
  QString id;
  QString kind;      // the party's stored kind, or "loan"
  QString kindWord;  // "Customer", "Supplier", "Guarantor" or "Loan person"
  QString name;
  std::optional<QString> phone;
  friend bool operator==(const AnyPersonPick&, const AnyPersonPick&) = default;
};

// One row of the list (a party or a loan person), sorted by lower-cased name.
struct AnyPersonRow {
  AnyPersonPick pick;
  QString sortKey;
  std::optional<PartyListItem> party;  // the party's list item, for its tile
  std::optional<db::LoanPerson> loan;  // the loan person, for his row
};

// The rows of the sheet: the delivered parties (none before the first delivery), then
// the searched loan people, leaving out the excluded ids and every loan person linked
// to a live party (all linked ones while the live set is not known yet).
QList<AnyPersonRow> anyPersonRows(const std::optional<QList<PartyListItem>>& parties,
                                  const QList<db::LoanPerson>& loanPeople, const std::optional<QSet<QString>>& liveTwins,
                                  const QSet<QString>& excludeIds, const QString& search);
// "Supplier", "Guarantor", or "Customer" for any other kind.
QString anyPersonKindWord(const QString& kind);

class AnyPersonPicker : public QWidget {
  Q_OBJECT
 public:
  AnyPersonPicker(ProviderContainer& container, QString businessId, AnyPersonPickerOptions options,
                  QWidget* parent = nullptr);
  QSize sizeHint() const override;
  void setSearch(const QString& text);
  const QList<AnyPersonRow>& rows() const { return rows_; }
  bool showsCreateRow() const;
  bool showsNoResults() const;
  void choose(int index);
  void createNew();
  // The row widgets as shown: a party tile or a loan person's row, in list order.
  QList<QWidget*> rowWidgets() const;
  // The current row the keys move and pick.
  ListSheetKeys* keys() const { return keys_; }
  // A party's quick view, over the sheet (the eye and a long press of its tile).
  void viewParty(const db::Party& party);
  // A loan person's details, above the sheet (the eye of his row).
  void viewLoanPerson(const QString& id);

 private:
  void requery();
  void rebuild();
  // The business's currency, "PKR" when it has none.
  QString anyPersonCurrency() const;
  QPointer<ProviderContainer> container_;
  QString businessId_;
  AnyPersonPickerOptions options_;
  QString search_;
  std::optional<QList<PartyListItem>> parties_;
  QList<db::LoanPerson> loanPeople_;
  std::optional<QSet<QString>> liveTwins_;
  QString twinKey_;
  QList<AnyPersonRow> rows_;
  std::shared_ptr<void> partyWatch_;
  QLabel* title_;
  QLineEdit* field_;
  QPushButton* create_;
  QScrollArea* list_;
  QWidget* rowsBox_;
  QVBoxLayout* rowsLayout_;
  QLabel* empty_;
  ListSheetKeys* keys_ = nullptr;
};

QCoro::Task<std::optional<AnyPersonPick>> showAnyPersonPicker(QWidget* context, ProviderContainer& container,
                                                              QString businessId, AnyPersonPickerOptions options = {});

}  // namespace qirvane
