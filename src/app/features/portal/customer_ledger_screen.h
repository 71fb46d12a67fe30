#pragma once
// The customer's read-only view of one khata: balance, plan, items, details,
// guarantors, payments and the pay button. Entries load 50 at a time as the page nears
// its end.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "db/tables/entries.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AutoText;
class CustomerEntryList;
class CustomerFiguresRow;
class WalletAppBar;

class CustomerLedgerScreen : public Screen {
  Q_OBJECT
 public:
  static constexpr int kPage = 50;
  CustomerLedgerScreen(ProviderContainer& container, QString khataId, QWidget* parent = nullptr);

  int entryLimit() const { return limit_; }
  // Raises the limit by one page when the page's end is within 400 px.
  void maybeGrow();
  // True while the placeholder (spinner and Refresh) stands for the khata.
  bool showsPlaceholder() const;
  QString titleText() const;
  QString payLabel() const;
  QSet<QString> hiddenKeys() const;
  CustomerEntryList* itemsList() const { return items_; }
  CustomerEntryList* paymentsList() const { return payments_; }
  QPushButton* payButton() const { return pay_; }
  QToolButton* statementPdfButton() const { return statementPdf_; }
  QToolButton* statementPngButton() const { return statementPng_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The pay button's action; answers once the form was asked for.
  void pressPay();

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void followKhata(const std::optional<db::Khata>& khata);
  void followParty(const QString& partyId);
  void followEntries();
  void followPlan();
  void renderBalance(const db::Khata& k, const QString& currency);
  void renderEntries(const QString& currency, bool hideEntries);
  void renderPlan(const QString& currency, bool hidePlan);
  void renderDetails(const db::Khata& k, const QString& currency, const QSet<QString>& hidden);
  void openPlanSheet();

  QPointer<ProviderContainer> container_;
  QString khataId_;
  int limit_ = kPage;
  int watchedLimit_ = -1;

  std::shared_ptr<Watch<std::optional<db::Khata>>> khataWatch_;
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::Entry>>> entryWatch_;
  std::shared_ptr<Watch<KhataTotals>> totalsWatch_;
  std::shared_ptr<Watch<std::optional<db::InstallmentPlan>>> planWatch_;
  std::shared_ptr<Watch<QList<db::Installment>>> installmentWatch_;
  std::shared_ptr<Watch<QList<KhataFieldEntry>>> fieldsWatch_;
  std::shared_ptr<Watch<QStringList>> guarantorsWatch_;
  QString watchedPartyId_;
  QString watchedPlanId_;
  QString watchedHiddenBiz_;

  // The late amount and the principal's photo: read once per change of the khata, its
  // totals or its plan (not on every page of entries).
  void dropFacts();
  std::optional<qint64> overdue_;
  std::optional<QString> principalPhoto_;
  QString detailsKey_;
  // The answer the two entry lists were last filled from.
  QList<db::Entry> listedFrom_;
  QString listedCurrency_;
  int listedCount_ = 0;

  struct State {
    bool khataAnswered = false;
    std::optional<db::Khata> khata;
    bool partyAnswered = false;
    std::optional<db::Party> party;
    bool entriesAnswered = false;
    QList<db::Entry> entries;
    KhataTotals totals;
    bool planAnswered = false;
    std::optional<db::InstallmentPlan> plan;
    QList<db::Installment> installments;
    QList<KhataFieldEntry> fields;
    QStringList guarantors;
    std::optional<qint64> openingAdvance;
  } state_;

  WalletAppBar* bar_;
  QToolButton* statementPdf_;
  QToolButton* statementPng_;
  QWidget* placeholder_;
  QScrollArea* scroll_;
  QWidget* column_;
  QFrame* closed_;
  QLabel* closedText_;
  QFrame* balance_;
  QLabel* balanceWord_;
  QLabel* balanceAmount_;
  CustomerFiguresRow* figures_;
  QWidget* dueRow_;
  QLabel* dueIcon_;
  QLabel* dueText_;
  QFrame* planFacts_;
  QVBoxLayout* planFactsBody_;
  QWidget* itemsSection_;
  QLabel* itemsHeading_;
  QLabel* itemsEmpty_;
  CustomerEntryList* items_;
  QFrame* details_;
  QVBoxLayout* detailsBody_;
  QFrame* guarantorsCard_;
  QLabel* guarantorsTitle_;
  QLabel* guarantorsNames_;
  QFrame* planDoor_;
  AutoText* planDoorText_;
  QPushButton* pay_;
  QWidget* paymentsSection_;
  QLabel* paymentsHeading_;
  CustomerEntryList* payments_;
  QPushButton* refresh_;
};

void registerCustomerLedgerScreen(ProviderContainer& container);

}  // namespace qirvane
