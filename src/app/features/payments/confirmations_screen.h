#pragma once
// "/confirmations": the payments customers reported and the shop has not answered yet.
// Each card shows who paid, how much, with which method, the reference, the note and
// the screenshot, and the answers "Reject" and "Confirm". Confirm opens the entry form
// for one of the customer's open khatas; its save records the entry and marks the
// report confirmed as one action (PaymentRepo::confirmWithEntry).
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <optional>

#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/payment_submissions.h"
#include "features/common/comms/business_list_page.h"

namespace qirvane {

class ProviderContainer;
namespace sqlite {
class Connection;
}

struct PendingSubmissionRow {
  db::PaymentSubmission submission;
  std::optional<db::Party> party;      // none until the party row reaches the device
  std::optional<QString> methodLabel;  // the method's label, a deleted method's too
  QString key() const { return submission.id(); }
};

// The business's pending reports, newest first, each with its party and method.
QList<PendingSubmissionRow> readPendingSubmissions(sqlite::Connection& c, const QString& businessId);

// Where a confirmation goes among the party's khatas (most recently updated first).
struct ConfirmKhataChoice {
  enum class Kind { noKhata, allClosed, direct, pick } kind = Kind::noKhata;
  QString khataId;            // direct
  QList<db::Khata> open;      // pick: the open khatas in list order
};
ConfirmKhataChoice chooseConfirmKhata(const QList<db::Khata>& partyKhatas, const std::optional<QString>& named);
// A khata's row title in the picker: "Khata #7", or "#7 · Shop" for a named one.
QString confirmKhataTitle(const db::Khata& khata);

enum class SubmissionAnswer { reject, confirm };

class SubmissionCardDelegate : public ListCardDelegate<PendingSubmissionRow> {
  Q_OBJECT
 public:
  using ListCardDelegate::ListCardDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The lines under the name: method, reference and note, as shown.
  QStringList detailLines(const PendingSubmissionRow& row) const;
  QList<std::pair<SubmissionAnswer, QRectF>> buttons(const QRect& rect) const;
  QRectF screenshotRect(const PendingSubmissionRow& row, const QRect& rect) const;

 private:
  qreal detailsHeight(const PendingSubmissionRow& row, qreal width) const;
};

class ConfirmationsScreen : public BusinessRowsPage<PendingSubmissionRow, SubmissionCardDelegate> {
  Q_OBJECT
 public:
  explicit ConfirmationsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  QStringList detailLines(int row) const;
  QString currency() const { return currency_; }

  // The answers of a card. Confirm reads the report again and goes on only while it
  // is still pending; one report has at most one entry form open.
  void confirm(const QString& submissionId);
  void askReject(const QString& submissionId);
  void rejectWith(const QString& submissionId, const QString& reason);
  bool answering(const QString& submissionId) const { return answering_.contains(submissionId); }

 protected:
  Query query(const QString& business) const override;

 private:
  std::optional<PendingSubmissionRow> rowOf(const QString& submissionId) const;

  QSet<QString> answering_;
};

void registerConfirmationsScreen(ProviderContainer& container);

}  // namespace qirvane
