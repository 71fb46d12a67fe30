#pragma once
// Loans per person: the people with their cached balance, and the ledger lines with
// the wallet legs that show where the money went, write-offs with their loss expense,
// closing and reopening at zero balance.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/loans/loan_ledger.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_ops.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"

namespace qirvane {

class AppDb;

// Every column the person form fills; the lists are their JSON texts.
struct NewLoanPerson {
  QString actor;
  QString businessId;
  QString name;
  std::optional<QString> address, cnic, cnicPhotoBackUrl, cnicPhotoUrl, fatherName, note, partyId, phone, photoUrl,
      profession, whatsapp;
  QString extraJson = QStringLiteral("[]");
  QString guarantorsJson = QStringLiteral("[]");
  QString phonesJson = QStringLiteral("[]");
};

struct LoanTxnArgs {
  std::optional<QDateTime> dueDate;
  std::optional<QString> imagesJson;
  QList<WalletLeg> legs;
  std::optional<QString> note;
  // The line's id; none: a fresh one. An edit's replacement takes the one every device
  // derives from the line it replaces, so two devices' edits of one line meet on one row.
  std::optional<QString> id;
};

class LoanRepo {
 public:
  explicit LoanRepo(AppDb& db);

  // People.
  QString createPerson(const QString& actorUserId, const QString& businessId, const QString& name,
                       const std::optional<QString>& phone = std::nullopt);
  QString createPerson(const NewLoanPerson& person);
  void updatePerson(const QString& actorUserId, const db::LoanPeopleCompanion& changes, const Payload& logAfter,
                    const db::LoanPerson& person);
  void deletePerson(const db::LoanPerson& person, const QString& actorUserId);
  bool restorePerson(const QString& personId, const QString& actorUserId);
  std::optional<db::LoanPerson> getPerson(const QString& id);
  // The row by id, trashed or not, or none.
  std::shared_ptr<Watch<std::optional<db::LoanPerson>>> watchPerson(const QString& personId);
  // The business's live people by position, then lower-cased name.
  std::shared_ptr<Watch<QList<db::LoanPerson>>> watchPeople(const QString& businessId);
  qint64 balanceOf(const QString& personId);

  // Lines.
  std::optional<QString> addTxn(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                const QString& kind, const db::LoanPerson& person, const QDateTime& day,
                                const LoanTxnArgs& args = {});
  std::optional<QString> editTxn(const QString& actorUserId, qint64 amountPaisa, const std::optional<QString>& note,
                                 const db::LoanPerson& person, const QDateTime& day, const db::LoanTxn& old,
                                 const std::optional<QString>& kind = std::nullopt, const LoanTxnArgs& args = {});
  void deleteTxn(const db::LoanTxn& txn, const QString& actorUserId);
  bool restoreTxn(const db::LoanTxn& txn, const QString& actorUserId);
  std::optional<QString> writeOff(const QString& actorUserId, const QString& businessId,
                                  const std::optional<QString>& note, const db::LoanPerson& person, qint64 amountPaisa,
                                  const QDateTime& day);
  bool setClosed(const db::LoanPerson& person, const QString& actorUserId, bool closed);
  std::optional<db::LoanTxn> getTxn(const QString& id);
  QList<db::LoanTxn> liveTxnsOf(const QString& personId);
  QList<db::LoanTxn> txnsOf(const QString& personId);
  std::shared_ptr<Watch<QList<db::LoanTxn>>> watchTxns(const QString& personId);
  std::shared_ptr<Watch<QHash<QString, QList<db::LoanTxn>>>> watchAllTxns(const QString& businessId);

  ExpenseRepo& expenses() { return expenses_; }

 private:
  void reopenIfClosed(const QString& personId);
  void rebuildBalance(const QString& personId);

  AppDb& db_;
  WalletOps ops_;
  ExpenseRepo expenses_;
  ExpenseCategoryRepo categories_;
};

}  // namespace qirvane
