#pragma once
// Plain records the khata documents are built from, and the small loaders that fill them
// from the account database. The loaders are the documents' own reads; they can be
// pointed at the shared ledger queries once those exist.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qirvane::sqlite {
class Connection;
}
namespace qirvane::db {
class Entry;
}

namespace qirvane::pdf {

struct DocEntry {
  QString id;
  QString khataId;
  QString type;  // "gave", "received", "opening", ...
  qint64 amountPaisa = 0;
  QDateTime entryDate;
  QString note;
  QString paymentType;  // "cash", "online", "card" or empty
  QString settlement;   // empty, or "discount", "loss", "markup"
};

// The document's copy of a stored entry.
DocEntry docEntryOf(const db::Entry& entry);

struct DocKhata {
  QString id;
  QString label;  // khata number label
  qint64 number = 0;
  QString status;
  QDateTime closedAt;  // invalid when open
  qint64 balancePaisa = 0;
  QString closeReason;
};

struct DocParty {
  QString id;
  QString name;
  QString address;
  QString cnic;
  QStringList phones;  // position order
};

struct DocPlan {
  qint64 downPaymentPaisa = 0;
  QString frequency = QStringLiteral("monthly");
  QString status = QStringLiteral("active");
};

struct DocInstallment {
  QString id;
  int seq = 0;
  QDateTime dueDate;
  qint64 amountPaisa = 0;
  qint64 paidPaisa = 0;
};

struct DocItemSource {
  QString name;
  double qty = 0;
  qint64 weightPaisa = 0;
};

// One khata with everything its documents read.
struct KhataDocData {
  std::optional<DocKhata> khata;
  QList<DocEntry> entries;  // live, statement order (entry date, then creation)
  std::optional<DocEntry> principal;  // first live "gave" not noted "Installment profit"
  qint64 markupPaisa = 0;             // the installment profit still standing (profit less book-backs)
  // What is late: with an active plan the unpaid parts of installments due before
  // today; without one the khata's positive balance once its due date has passed.
  qint64 overduePaisa = 0;
  std::optional<DocPlan> plan;         // the newest plan that is not cancelled
  QList<DocInstallment> installments;  // seq order
  QStringList items;                   // item names of the khata, one per name
  QList<DocItemSource> itemSources;    // sale items of the principal sale
  std::optional<DocParty> party;       // the khata's customer, with phones, address and CNIC
};

// The customer a document names: the khata's own customer as read with its details
// when it is the one asked for (a caller may know only the id and name), else the given.
DocParty docPartyFor(const DocParty& given, const KhataDocData& d);

inline const QString kInstallmentProfitNote = QStringLiteral("Installment profit");

// Late means due before the start of today (local calendar) and not fully paid.
bool installmentLate(const DocInstallment& i, const QDateTime& now);
qint64 overdueOf(const QList<DocInstallment>& installments, const QDateTime& now);

KhataDocData loadKhataDocData(sqlite::Connection& c, const QString& khataId, const QDateTime& now);
std::optional<DocParty> loadDocParty(sqlite::Connection& c, const QString& partyId);
// The party's live khatas outside hidden groups, as (id) in no particular order.
QStringList loadPartyKhataIds(sqlite::Connection& c, const QString& partyId);

}  // namespace qirvane::pdf
