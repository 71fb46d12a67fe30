/*
 * Keeps the people of a business's loans, the dated lines under each person, and the balance
 * stored on the person's row. Adding, trashing or restoring a line also handles its wallet legs,
 * and afterwards the stored balance is summed again from the live lines. An edit is a trash
 * followed by an add, and a write-off is an added line that may carry a loss expense. Trashing a
 * person marks his live lines with one shared time stamp, and a later restore finds them by that
 * stamp.
 */
#include "core/repos/loan_repo.h"
#include "core/repos/loan_repo_reads.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/derived_set_ids.h"
#include "core/repos/money_db.h"
#include "core/repos/money_record.h"
#include "core/repos/money_directions.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::LoanPeopleCompanion;
using db::LoanPeopleTable;
using db::LoanPerson;
using db::LoanTxn;
using db::LoanTxnsCompanion;
using db::LoanTxnsTable;

namespace {
const QString kLoanTxns = QStringLiteral("loan_txns");
const QString kLoanPeople = QStringLiteral("loan_people");

// Zero is refused for every kind, and a negative amount passes for three kinds only: -500 is
// accepted as "adjust" but refused as "given". The kind itself is not validated here, so an
// unknown kind with a positive amount passes.
bool loanAmountAllowed(const QString& kind, qint64 amount) {
  if (amount == 0) return false;
  return amount > 0 || kind == QLatin1String("opening") || kind == QLatin1String("adjust") ||
         kind == QLatin1String("dead");
}

// A note of blanks counts as no note. For the name "Ali", the note " rent " gives "Ali · rent",
// and an empty one gives just "Ali".
QString loanLegNote(const LoanPerson& p, const std::optional<QString>& note) {
  if (note && !note->trimmed().isEmpty()) return p.name() + QStringLiteral(" \u00B7 ") + note->trimmed();
  return p.name();
}

bool knownLoanKind(const QString& k) { return loanTxnKindOf(k).has_value(); }

Payload loanKindAmount(const QString& kind, qint64 amount) {
  Payload p;
  p.set("kind", kind).set("amount_paisa", amount);
  return p;
}

// Signals a refused step so that the edit or write-off rolls back as a whole.
struct LoanEditRefused {};
}  // namespace

LoanRepo::LoanRepo(AppDb& db) : db_(db), ops_(db), expenses_(db), categories_(db) {}

std::optional<LoanPerson> LoanRepo::getPerson(const QString& id) { return money::rowById<LoanPeopleTable>(db_, id); }
std::optional<LoanTxn> LoanRepo::getTxn(const QString& id) { return money::rowById<LoanTxnsTable>(db_, id); }

QList<LoanTxn> LoanRepo::liveTxnsOf(const QString& personId) {
  // Lines of the same day tie on tx_date, so the id settles their order and repeated reads list
  // them alike.
  return query::queryList<LoanTxnsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM loan_txns WHERE loan_person_id = ? AND deleted_at IS NULL ORDER BY tx_date DESC, id "
                     "DESC"),
      personId);
}

// Includes lines in the trash, unlike liveTxnsOf. deletePerson needs them, because a trashed line
// may still have a loss expense to take along.
QList<LoanTxn> LoanRepo::txnsOf(const QString& personId) {
  return query::queryList<LoanTxnsTable>(db_.connection(),
                                         QStringLiteral("SELECT * FROM loan_txns WHERE loan_person_id = ?"), personId);
}

std::shared_ptr<Watch<QList<LoanTxn>>> LoanRepo::watchTxns(const QString& personId) {
  // The query captures the database pointer and its own copy of the id, not this repository, so
  // the watch may outlive the repository but not the database.
  AppDb* db = &db_;
  return db_.watch<QList<LoanTxn>>([db, personId] {
    return query::queryList<LoanTxnsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM loan_txns WHERE loan_person_id = ? AND deleted_at IS NULL ORDER BY tx_date DESC, "
                       "id DESC"),
        personId);
  });
}

// A person without live lines has no key in the result, so a missing key means an empty list. The
// query sets no order, so callers must not rely on the order of a person's lines.
QHash<QString, QList<LoanTxn>> loanTxnsOn(sqlite::Connection& connection, const QString& businessId) {
  QHash<QString, QList<LoanTxn>> out;
  for (const auto& t : query::queryList<LoanTxnsTable>(
           connection, QStringLiteral("SELECT * FROM loan_txns WHERE business_id = ? AND deleted_at IS NULL"), businessId))
    out[t.loanPersonId()].append(t);
  return out;
}

std::shared_ptr<Watch<QHash<QString, QList<LoanTxn>>>> LoanRepo::watchAllTxns(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QHash<QString, QList<LoanTxn>>>([db, businessId] { return loanTxnsOn(db->connection(), businessId); });
}

// Sums the live lines afresh and ignores the balance stored on the person. The kind goes along
// with each amount because loanBalanceOf works from both.
qint64 LoanRepo::balanceOf(const QString& personId) {
  QList<LoanLine> lines;
  for (const auto& t : liveTxnsOf(personId)) lines.append({t.kind(), t.amountPaisa()});
  return loanBalanceOf(lines);
}

// Must run after the lines have changed, since it reads them back. If the stored balance is 5000
// and the live lines now give 3000, it writes 3000; if both agree it writes nothing, so repeated
// calls cost no extra update.
void LoanRepo::rebuildBalance(const QString& personId) {
  const auto p = getPerson(personId);
  if (!p) return;
  const qint64 balance = balanceOf(personId);
  if (balance == p->balancePaisa()) return;
  db_.transaction([&] {
    LoanPeopleCompanion c;
    c.id = personId;
    c.balancePaisa = balance;
    // The kept balance follows the lines, in the trash too.
    OutboxTx(db_, OutboxTx::Checks::program).update<LoanPeopleTable>(c);
  });
}

void LoanRepo::reopenIfClosed(const QString& personId) {
  const auto p = getPerson(personId);
  if (!p || !p->closedAt()) return;
  db_.transaction([&] {
    LoanPeopleCompanion c;
    c.id = personId;
    // Assigning an empty optional writes a null to the column. Leaving the field unset would keep
    // it out of the update, and the person would stay closed.
    c.closedAt = std::optional<QDateTime>();
    OutboxTx(db_).update<LoanPeopleTable>(c);
  });
}

QString LoanRepo::createPerson(const QString& actorUserId, const QString& businessId, const QString& name,
                               const std::optional<QString>& phone) {
  NewLoanPerson p;
  p.actor = actorUserId;
  p.businessId = businessId;
  p.name = name;
  p.phone = phone;
  return createPerson(p);
}

QString LoanRepo::createPerson(const NewLoanPerson& p) {
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // The log entry carries just the name and phone; the identity, guarantor and photo fields go
    // to the row but not into this payload.
    Payload after;
    after.set("name", p.name).set("phone", p.phone);
    OutboxTx(db_).insert<LoanPeopleTable>(
        LoanPeopleCompanion::insert(id, p.businessId, p.name,
                                    {.createdAt = at,
                                     .createdBy = p.actor,
                                     .updatedAt = at,
                                     .fatherName = p.fatherName,
                                     .phone = p.phone,
                                     .whatsapp = p.whatsapp,
                                     .address = p.address,
                                     .phonesJson = p.phonesJson,
                                     .cnic = p.cnic,
                                     .cnicPhotoUrl = p.cnicPhotoUrl,
                                     .cnicPhotoBackUrl = p.cnicPhotoBackUrl,
                                     .profession = p.profession,
                                     .guarantorsJson = p.guarantorsJson,
                                     .photoUrl = p.photoUrl,
                                     .partyId = p.partyId,
                                     .note = p.note,
                                     .extraJson = p.extraJson}),
        ChangeLog{p.actor, p.businessId, std::nullopt, after});
  });
  return id;
}

std::shared_ptr<Watch<std::optional<LoanPerson>>> LoanRepo::watchPerson(const QString& personId) {
  AppDb* db = &db_;
  return db_.watch<std::optional<LoanPerson>>([db, personId] { return money::rowById<LoanPeopleTable>(*db, personId); });
}

// Orders people by position, then by folded name. Positions 1 "Zara", 0 "bilal" and 0 "Ahmed" come
// out as Ahmed, bilal, Zara. People equal in both keep the order the database gave them, because
// the sort is stable.
QList<LoanPerson> loanPeopleOn(sqlite::Connection& connection, const QString& businessId) {
  auto rows = query::queryList<LoanPeopleTable>(
      connection, QStringLiteral("SELECT * FROM loan_people WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC"),
      businessId);
  // Lower-cased names in Qt's own case folding, so Urdu and Latin names order alike;
  // each name folded once, and the rows moved once into their order.
  struct Key {
    qint64 position;
    QString lower;
  };
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (const auto& p : std::as_const(rows)) keys.push_back({p.position(), p.name().toLower()});
  // Indexes are sorted instead of rows. keys[i] describes rows[i], so rows must stay in place
  // until the sort is done.
  std::vector<int> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (keys[a].position != keys[b].position) return keys[a].position < keys[b].position;
    return keys[a].lower < keys[b].lower;
  });
  QList<LoanPerson> out;
  out.reserve(rows.size());
  // Each index occurs once in order, so no row is read again after it has been moved out.
  for (int i : order) out.append(std::move(rows[i]));
  return out;
}

std::shared_ptr<Watch<QList<LoanPerson>>> LoanRepo::watchPeople(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<LoanPerson>>([db, businessId] { return loanPeopleOn(db->connection(), businessId); });
}

// Writes the fields set in changes to a person who must still be live, which is checked in the
// same transaction as the update. The id and the update time are set after the copy, so values a
// caller put there are overwritten.
void LoanRepo::updatePerson(const QString& actorUserId, const LoanPeopleCompanion& changes, const Payload& logAfter,
                            const LoanPerson& person) {
  db_.transaction([&] {
    OutboxTx(db_).requireLive<LoanPeopleTable>(person.id());
    LoanPeopleCompanion c = changes;
    c.id = person.id();
    c.updatedAt = money::nowSeconds();
    OutboxTx(db_).update<LoanPeopleTable>(
        c, ChangeLog{actorUserId, person.businessId(), std::nullopt, logAfter, std::nullopt, QStringLiteral("update")});
  });
}

void LoanRepo::deletePerson(const LoanPerson& person, const QString& actorUserId) {
  db_.asOneAction([&] {
    const auto all = txnsOf(person.id());
    QDateTime stamp = money::nowSeconds();
    // The stamp must differ from that of any line of this person already in the trash, because
    // restorePerson selects lines by exact stamp. If a line was trashed on its own at second 1000
    // and the person is deleted in that same second, the stamp becomes 1001; with 1000 the restore
    // would bring that line back too.
    while (query::scalar<qint64>(db_.connection(),
                                 QStringLiteral("SELECT 1 FROM loan_txns WHERE loan_person_id = ? AND deleted_at = ? "
                                                "LIMIT 1"),
                                 person.id(), toUnixSeconds(stamp)) == 1)
      stamp = stamp.addSecs(1);
    for (const auto& t : all) {
      if (!t.deletedAt())
        money::trashRecordWithLegs<LoanTxnsTable>(db_, ops_, expenses_, money::recordWithLegs(kLoanTxns, t), actorUserId,
                                                  stamp);
      else if (t.expenseId())  // a loss brought back from the trash on its own goes with the person
        expenses_.trash(*t.expenseId(), actorUserId, false);
    }
    OutboxTx out(db_);
    LoanPeopleCompanion c;
    c.id = person.id();
    c.deletedAt = std::optional<QDateTime>(stamp);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = stamp;
    Payload after;
    // The logged count comes from the full list: three live lines and two trashed earlier are
    // logged as 5.
    after.set("name", person.name()).set("lines", qint64(all.size()));
    out.update<LoanPeopleTable>(c, ChangeLog{actorUserId, person.businessId(), std::nullopt, after, std::nullopt,
                                             QStringLiteral("delete")});
  });
}

bool LoanRepo::restorePerson(const QString& personId, const QString& actorUserId) {
  // One action, its checks read inside it: the person and the lines that went with
  // him come back together or not at all.
  return db_.asOneAction([&] {
    const auto p = getPerson(personId);
    if (!p) return false;  // removed for good meanwhile: nothing comes back
    // A person who is already live counts as success, and none of his trashed lines are touched.
    if (!p->deletedAt()) return true;
    if (money::isTombstoned(db_, p->businessId(), kLoanPeople, personId)) return false;
    const qint64 stamp = toUnixSeconds(*p->deletedAt());
    // The person's row is made live before his lines, since restoring a line can also update that
    // row through reopenIfClosed and rebuildBalance.
    LoanPeopleCompanion c;
    c.id = personId;
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
    OutboxTx(db_).update<LoanPeopleTable>(c);
    bool result = true;
    // Equality with the person's own stamp picks the lines trashed along with him. Lines deleted
    // separately carry another stamp and stay in the trash.
    const auto lines = query::queryList<LoanTxnsTable>(
        db_.connection(), QStringLiteral("SELECT * FROM loan_txns WHERE loan_person_id = ? AND deleted_at = ?"), personId,
        stamp);
    for (const auto& t : lines)
      if (!restoreTxn(t, actorUserId)) result = false;
    Payload after;
    after.set("name", p->name());
    OutboxTx(db_).writeEditLog({QStringLiteral("restore"), actorUserId, p->businessId(), personId, kLoanPeople,
                                std::nullopt, after});
    // Needed even though restoreTxn hands on a rebuild of its own: with no lines to restore, that
    // path does not run.
    rebuildBalance(personId);
    return result;
  });
}

// Writes one line with its wallet legs and log entry, then updates the person, all in one
// transaction. The result is empty when the amount does not fit the kind or the person is no
// longer live; otherwise it is the line's id.
std::optional<QString> LoanRepo::addTxn(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                        const QString& kind, const LoanPerson& person, const QDateTime& dayIn,
                                        const LoanTxnArgs& a) {
  if (!loanAmountAllowed(kind, amountPaisa)) return std::nullopt;
  const QString id = a.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  // Reduces the time to the start of its local day, so 14:30 on 5 March is stored as midnight of 5
  // March and lines of one day compare equal.
  const QDateTime day = localMidnight(dayIn);
  const auto direction = loanWalletDirectionOf(kind);
  // Kinds without a wallet direction move no money, so legs passed for them are dropped. It also
  // guarantees that direction holds a value wherever legs is not empty, which the split below
  // relies on when it dereferences it.
  const QList<WalletLeg> legs = direction ? a.legs : QList<WalletLeg>{};
  std::optional<QString> primary;
  if (!legs.isEmpty()) primary = primaryLegOf(legs).walletId;
  std::optional<QDateTime> due;
  // A due date is kept for "given" and "taken" alone; for other kinds it is ignored without an
  // error.
  if (a.dueDate && (kind == QLatin1String("given") || kind == QLatin1String("taken"))) due = localMidnight(*a.dueDate);
  const bool written = db_.transaction([&] {
    OutboxTx out(db_);
    if (!out.isLive<LoanPeopleTable>(person.id())) return false;  // the person was deleted meanwhile
    ops_.requireWalletsLive(legs);
    out.insert<LoanTxnsTable>(LoanTxnsCompanion::insert(
        id, businessId, person.id(), kind, amountPaisa, day,
        {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .dueDate = due, .walletId = primary,
         .imagesJson = a.imagesJson.value_or(QStringLiteral("[]")), .note = a.note}));
    // The split gets the size of the amount without its sign, because the direction is passed
    // separately: -500 is handed over as 500.
    if (!legs.isEmpty())
      ops_.addSplitInTx({actorUserId, businessId, *direction, legs, loanLegNote(person, a.note), QStringLiteral("loan"),
                         id, amountPaisa < 0 ? -amountPaisa : amountPaisa, day});
    out.writeEditLog({QStringLiteral("create"), actorUserId, businessId, id, kLoanTxns, std::nullopt,
                      loanKindAmount(kind, amountPaisa)});
    // A new line reopens a closed person. The rebuild follows the insert, so the sum already
    // includes the line.
    reopenIfClosed(person.id());
    rebuildBalance(person.id());
    return true;
  });
  if (!written) return std::nullopt;
  return id;
}

// Replaces a line instead of changing it in place. Only the business, and the kind when none is
// given, carry over from the old row; legs, images and due date must be supplied in args again, or
// the replacement has none.
std::optional<QString> LoanRepo::editTxn(const QString& actorUserId, qint64 amountPaisa,
                                         const std::optional<QString>& note, const LoanPerson& person,
                                         const QDateTime& day, const LoanTxn& old, const std::optional<QString>& kind,
                                         const LoanTxnArgs& args) {
  if (!knownLoanKind(old.kind())) return std::nullopt;
  const QString newKind = kind.value_or(old.kind());
  if (!loanAmountAllowed(newKind, amountPaisa)) return std::nullopt;
  // The trash of the old line and the add of its replacement are one transaction: a
  // refused or failed add leaves the old line live and unchanged.
  try {
    return db_.transaction([&]() -> std::optional<QString> {
      // The line is read again inside the transaction, so one trashed since the caller loaded it
      // is not replaced and no second line appears.
      const auto fresh = getTxn(old.id());
      if (!fresh || fresh->deletedAt()) return std::nullopt;
      deleteTxn(*fresh, actorUserId);
      LoanTxnArgs a = args;
      a.note = note;
      // The new id is derived from the old line's id. The callback reports ids already in use,
      // including those of trashed lines, since getTxn does not filter them out.
      a.id = successorId(QStringLiteral("loan-line"), fresh->id(), [&](const QString& id) { return getTxn(id).has_value(); });
      const auto id = addTxn(actorUserId, amountPaisa, fresh->businessId(), newKind, person, day, a);
      // Returning empty here would end the transaction normally and keep the old line in the
      // trash. The exception undoes deleteTxn as well, and the catch below turns it into an empty
      // result.
      if (!id) throw LoanEditRefused{};
      return id;
    });
  } catch (const LoanEditRefused&) {
    return std::nullopt;
  }
}

void LoanRepo::deleteTxn(const LoanTxn& txn, const QString& actorUserId) {
  db_.asOneAction([&] {
    const auto fresh = getTxn(txn.id());
    // Deleting a line that is gone or already trashed does nothing, so its stamp stays as it was
    // and no second log entry is written.
    if (!fresh || fresh->deletedAt()) return;
    money::trashRecordWithLegs<LoanTxnsTable>(db_, ops_, expenses_, money::recordWithLegs(kLoanTxns, *fresh), actorUserId,
                                              money::nowSeconds());
    OutboxTx out(db_);
    out.writeEditLog({QStringLiteral("delete"), actorUserId, fresh->businessId(), fresh->id(), kLoanTxns, std::nullopt,
                      loanKindAmount(fresh->kind(), fresh->amountPaisa())});
    rebuildBalance(fresh->loanPersonId());
  });
}

bool LoanRepo::restoreTxn(const LoanTxn& txn, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto row = getTxn(txn.id());
    if (!row) return false;  // removed for good meanwhile: nothing comes back
    const QString personId = row->loanPersonId();
    // The person's updates go in as a callback: a returning line reopens a closed person and
    // changes the balance. The result is the helper's own, false if the line was refused.
    return money::restoreRecordWithLegs<LoanTxnsTable>(db_, ops_, expenses_, money::recordWithLegs(kLoanTxns, *row),
                                                       actorUserId, loanKindAmount(row->kind(), row->amountPaisa()),
                                                       [&] {
                                                         reopenIfClosed(personId);
                                                         rebuildBalance(personId);
                                                       });
  });
}

// The sign decides whether there is a loss. An amount of -50000 writes a "dead" line and a loss
// expense of 50000 linked to it; +50000 writes the line alone. Zero is refused.
std::optional<QString> LoanRepo::writeOff(const QString& actorUserId, const QString& businessId,
                                          const std::optional<QString>& note, const LoanPerson& person,
                                          qint64 amountPaisa, const QDateTime& day) {
  if (amountPaisa == 0) return std::nullopt;
  // The dead line, its loss expense and the line's link to it are one action: a write-off
  // never stands without the expense that lowers the profit.
  try {
    return db_.asOneAction([&]() -> std::optional<QString> {
      LoanTxnArgs a;
      a.note = note;
      const auto id = addTxn(actorUserId, amountPaisa, businessId, QStringLiteral("dead"), person, day, a);
      // Nothing has been written at this point, so a plain empty return is enough; after the line
      // exists, a failure has to throw to take it back.
      if (!id) return std::nullopt;
      if (amountPaisa > 0) return id;
      const auto category = categories_.ensureLoanLossCategory(businessId, actorUserId);
      const auto expenseId = expenses_.addLoanLoss(actorUserId, -amountPaisa, businessId, category, localMidnight(day),
                                                   loanLegNote(person, note), *id);
      if (!expenseId) throw LoanEditRefused{};
      LoanTxnsCompanion c;
      c.id = *id;
      // The link is what lets later code find the expense from the line, as deletePerson does
      // through expenseId().
      c.expenseId = std::optional<QString>(*expenseId);
      c.updatedAt = money::nowSeconds();
      OutboxTx(db_).update<LoanTxnsTable>(c);
      return id;
    });
  } catch (const LoanEditRefused&) {
    return std::nullopt;
  }
}

// Closing needs a balance of exactly zero, summed from the live lines and not taken from the
// stored figure; with 5000 outstanding it returns false and writes nothing. Reopening has no such
// condition.
bool LoanRepo::setClosed(const LoanPerson& person, const QString& actorUserId, bool closed) {
  if (closed && balanceOf(person.id()) != 0) return false;
  LoanPeopleCompanion c;
  c.closedAt = closed ? std::optional<QDateTime>(money::nowSeconds()) : std::optional<QDateTime>();
  Payload after;
  after.set("closed", closed);
  updatePerson(actorUserId, c, after, person);
  return true;
}

}  // namespace qirvane
