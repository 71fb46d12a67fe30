#pragma once
// "/customer-pay": what the customer still owes the active shop, a button that opens
// the pay form with a suggested amount, and the customer's earlier payment reports
// with the shop's answer to each.
#include <QPointer>
#include <QSet>

#include <optional>

#include "core/db/queries/customer_home_queries.h"
#include "core/nav/screen.h"
#include "db/tables/payment_submissions.h"
#include "features/portal/pay_customer.h"

class QLabel;
class QListView;
class QPushButton;
class QWidget;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
template <typename Row>
class WatchedListModel;

// The suggested amount and its caption: late first, then the next due amount, then
// the balance; none when nothing is owed.
struct PaySuggestion {
  std::optional<qint64> paisa;
  std::optional<QString> label;
  friend bool operator==(const PaySuggestion&, const PaySuggestion&) = default;
};
PaySuggestion paySuggestion(const CustomerHomeSummary& summary, const QString& dueLabel, const QString& fullLabel);
// The pay form's value when opened from this screen: no khata, the suggestion, the late amount.
CustomerPayFormArgs payFormArgsFromSummary(const db::Business& business, const db::Party& party,
                                           const CustomerHomeSummary& summary, const QString& dueLabel,
                                           const QString& fullLabel);
// A submission row's subtitle: the status text, and for a rejected one with a reason
// " — " and the trimmed reason.
QString paySubmissionSubtitle(const db::PaymentSubmission& submission, const QString& confirmed,
                              const QString& notConfirmed, const QString& waiting);

class PayScreen : public Screen {
  Q_OBJECT
 public:
  explicit PayScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The figures shown: the party's balance until the first summary arrives.
  CustomerHomeSummary summary() const;
  bool summaryArrived() const { return summary_.has_value(); }
  // Opens the pay form, or with no shop known only starts a sync run.
  void makePayment();
  QPushButton* payButton() const { return pay_; }
  QListView* list() const { return list_; }
  int submissionCount() const;
  QString captionText() const;
  QString amountText() const;
  bool showsPills() const;

 protected:
  void render() override;

 private:
  void followParty();
  void watchSummary();
  void servePayNow();

  QPointer<ProviderContainer> container_;
  std::optional<db::Party> party_;
  std::optional<db::Business> business_;
  bool partyLoading_ = true;
  std::optional<bool> hideSettled_;
  std::optional<CustomerHomeSummary> summary_;
  QObject* summaryLife_ = nullptr;
  QString watchedPartyId_;
  bool payNowServed_ = false;
  bool hasSubmissions_ = false;

  WalletAppBar* bar_;
  QWidget* loading_;
  QLabel* message_;
  QWidget* body_;
  QWidget* card_;
  QLabel* caption_;
  QLabel* amount_;
  QWidget* pills_;
  QLabel* paidPill_;
  QLabel* latePill_;
  QPushButton* pay_;
  QLabel* heading_;
  QLabel* empty_;
  QListView* list_;
  WatchedListModel<db::PaymentSubmission>* model_ = nullptr;
};

}  // namespace qirvane
