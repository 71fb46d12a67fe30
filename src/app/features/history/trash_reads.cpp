/*
 * Collects the deleted records of one business, with the balances, names and currency that go with
 * them, into one TrashSources value. The constructor registers a background read for each slot;
 * whenever a read answers, its slot is replaced and changed is emitted. expected_ counts the
 * registered reads and delivered_ those that have answered at least once, so the slots are all
 * filled only when the two are equal. Until then a listener to changed sees a partly filled value.
 */
#include "features/history/trash_reads.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/query.h"
#include "core/db/queries/trash_queries.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

namespace {

// Meant for plain ASCII literals, since the bytes are read as Latin-1.
QString trq(const char* s) { return QString::fromLatin1(s); }

// Rows of one table with one extra joined text column.
template <typename Table, typename R, typename Make>
QList<R> trashJoinedRead(sqlite::Connection& c, const QString& sql, const QString& businessId, Make make) {
  // The SQL must have exactly one placeholder, for the business id, and select all columns of the
  // table plus the extra ones under an alias. make is called while the statement still stands on
  // the row, so it can read those extras by name beside the typed record.
  QList<R> out;
  auto st = c.prepare(sql);
  st->bind(1, businessId);
  const typename Table::Reader reader(*st);
  while (st->step()) out.append(make(reader.read(), static_cast<const sqlite::Statement&>(*st)));
  return out;
}

// Not yet purged by the server: a row with a tombstone can no longer come back.
QString trashNoTombstone(const char* alias, const char* table) {
  // The text starts with AND, so it must follow an existing condition, and the alias must be the
  // one the outer query uses. With p and parties it looks for a deleted_rows entry of the same
  // business whose table_name is parties and whose row_id is p.id. Both names are pasted into the
  // SQL, not bound, so pass only fixed literals.
  return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM deleted_rows d WHERE d.business_id = %1.business_id AND "
                        "d.table_name = '%2' AND d.row_id = %1.id)")
      .arg(QLatin1String(alias), QLatin1String(table));
}

// One query serves customers and suppliers; the condition for the kind is pasted into the text,
// and only the business id is bound. Parties with an empty name are left out.
QList<db::Party> trashPartiesRead(sqlite::Connection& c, const QString& businessId, const QString& kind) {
  return query::queryList<db::PartiesTable>(
      c,
      trq("SELECT p.* FROM parties p WHERE p.business_id = ? AND p.deleted_at IS NOT NULL AND ") + trashPeopleKindCondition(kind) +
          trq(" AND p.name <> ''") + trashNoTombstone("p", "parties") + trq(" ORDER BY p.deleted_at DESC"),
      businessId);
}

}  // namespace

// Registers one read and the slot it fills. The business id is copied into the read so that the
// background work does not touch this object.
template <typename T, typename Read>
void TrashSourceFeed::add(AppDb& db, T TrashSources::*slot, Read read) {
  ++expected_;
  const QString biz = businessId_;
  auto watch = db.watchInBackground<T>([biz, read](sqlite::Connection& c) { return read(c, biz); });
  // Shared, because the listener has to change the flag and any copy of it must see the same one.
  // Only the first answer raises delivered_: if the entries refresh three times before the wallets
  // answer, they still count once.
  auto first = std::make_shared<bool>(true);
  watch->listen(this, [this, slot, first](const T& value) {
    sources_.*slot = value;
    if (*first) {
      *first = false;
      ++delivered_;
    }
    // Emitted after the slot and the count are updated, so a listener sees both in their new
    // state.
    emit changed();
  });
  watches_.push_back(watch);
}

// Works as add does, but the slot is optional: unset means that the read has not answered yet,
// while an empty list means that it found nothing.
template <typename T, typename Read>
void TrashSourceFeed::addOptional(AppDb& db, std::optional<T> TrashSources::*slot, Read read) {
  ++expected_;
  const QString biz = businessId_;
  auto watch = db.watchInBackground<T>([biz, read](sqlite::Connection& c) { return read(c, biz); });
  auto first = std::make_shared<bool>(true);
  watch->listen(this, [this, slot, first](const T& value) {
    sources_.*slot = value;
    if (*first) {
      *first = false;
      ++delivered_;
    }
    emit changed();
  });
  watches_.push_back(watch);
}

TrashSourceFeed::~TrashSourceFeed() = default;

TrashSourceFeed::TrashSourceFeed(AppDb& db, QString businessId, QObject* parent)
    : QObject(parent), businessId_(std::move(businessId)) {
  using C = sqlite::Connection;
  add(db, &TrashSources::customers, [](C& c, const QString& b) { return trashPartiesRead(c, b, trq("customer")); });
  add(db, &TrashSources::suppliers, [](C& c, const QString& b) { return trashPartiesRead(c, b, trq("supplier")); });
  // Sums the khata balances of each deleted party, whether or not the khatas themselves are
  // deleted. A party without khatas has no entry in the map, so a lookup has to allow for a miss.
  add(db, &TrashSources::partyBalances, [](C& c, const QString& b) {
    QHash<QString, qint64> out;
    auto s = c.prepare(trq("SELECT k.party_id, COALESCE(SUM(k.balance_paisa), 0) FROM khatas k JOIN parties p ON p.id = k.party_id "
                           "WHERE p.business_id = ? AND p.deleted_at IS NOT NULL GROUP BY k.party_id"));
    s->bind(1, b);
    while (s->step()) out.insert(s->text(0), s->i64(1));
    return out;
  });
  add(db, &TrashSources::khatas, [](C& c, const QString& b) {
    return query::queryList<db::KhatasTable>(c,
                                             trq("SELECT k.* FROM khatas k WHERE k.business_id = ? AND k.deleted_at IS NOT NULL "
                                                 "AND k.name <> ''") + trashNoTombstone("k", "khatas") +
                                                 trq(" ORDER BY k.deleted_at DESC"),
                                             b);
  });
  // An entry without a settlement is always listed. A discount is listed only while its khata
  // exists and is not closed; with no such khata the inner select gives null, which does not equal
  // 1. Entries with any other settlement are left out. The left joins keep an entry whose khata or
  // party is missing, so both names are optional.
  add(db, &TrashSources::entries, [](C& c, const QString& b) {
    return trashJoinedRead<db::EntriesTable, TrashedEntry>(
        c,
        trq("SELECT e.*, k.name AS trash_khata_name, pa.name AS trash_party_name FROM entries e "
            "LEFT JOIN khatas k ON k.id = e.khata_id LEFT JOIN parties pa ON pa.id = k.party_id "
            "WHERE e.business_id = ? AND e.deleted_at IS NOT NULL AND (e.settlement IS NULL OR (e.settlement = 'discount' AND "
            "(SELECT 1 FROM khatas trash_k WHERE trash_k.id = e.khata_id AND trash_k.status <> 'closed' LIMIT 1) = 1)) "
            "ORDER BY e.deleted_at DESC"),
        b, [](db::Entry e, const sqlite::Statement& s) {
          return TrashedEntry{std::move(e), s.optText(trq("trash_khata_name")), s.optText(trq("trash_party_name"))};
        });
  });
  // Only the 500 most recently deleted are read; older ones do not appear. The variants below have
  // the same limit.
  add(db, &TrashSources::products, [](C& c, const QString& b) {
    return query::queryList<db::ProductsTable>(c,
                                               trq("SELECT p.* FROM products p WHERE p.business_id = ? AND p.deleted_at IS NOT "
                                                   "NULL AND p.name <> ''") + trashNoTombstone("p", "products") +
                                                   trq(" ORDER BY p.deleted_at DESC LIMIT 500"),
                                               b);
  });
  // The join takes deleted products too, and product_live tells the two cases apart: 1 when the
  // parent product is still there, 0 when it is deleted as well.
  add(db, &TrashSources::variants, [](C& c, const QString& b) {
    return trashJoinedRead<db::ProductVariantsTable, TrashedVariant>(
        c,
        trq("SELECT v.*, p.deleted_at IS NULL AS product_live, p.name AS product_name FROM product_variants v "
            "JOIN products p ON p.id = v.product_id WHERE v.business_id = ? AND v.deleted_at IS NOT NULL AND v.name <> ''") +
            trashNoTombstone("v", "product_variants") + trq(" ORDER BY v.deleted_at DESC LIMIT 500"),
        b, [](db::ProductVariant v, const sqlite::Statement& s) {
          return TrashedVariant{s.i64(trq("product_live")) != 0, s.text(trq("product_name")), std::move(v)};
        });
  });
  add(db, &TrashSources::wallets, [](C& c, const QString& b) {
    return query::queryList<db::WalletsTable>(
        c, trq("SELECT * FROM wallets WHERE business_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC"), b);
  });
  // Lists a transaction only while its wallet is live; those of a deleted wallet are left out. Of
  // the sources, only manual, adjust and transfer qualify.
  add(db, &TrashSources::walletTx, [](C& c, const QString& b) {
    return query::queryList<db::WalletTransactionsTable>(
        c,
        trq("SELECT t.* FROM wallet_transactions t JOIN wallets w ON w.id = t.wallet_id AND w.deleted_at IS NULL "
            "WHERE t.business_id = ? AND t.deleted_at IS NOT NULL AND t.source IN ('manual', 'adjust', 'transfer') "
            "ORDER BY t.deleted_at DESC"),
        b);
  });
  add(db, &TrashSources::expenses, [](C& c, const QString& b) {
    return query::queryList<db::ExpensesTable>(
        c, trq("SELECT * FROM expenses WHERE business_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC"), b);
  });
  // Unlike the record lists around it, this reads the categories that are not deleted.
  addOptional(db, &TrashSources::categories, [](C& c, const QString& b) {
    return query::queryList<db::ExpenseCategoriesTable>(
        c, trq("SELECT * FROM expense_categories WHERE business_id = ? AND deleted_at IS NULL"), b);
  });
  add(db, &TrashSources::loanPeople, [](C& c, const QString& b) {
    return query::queryList<db::LoanPeopleTable>(
        c, trq("SELECT * FROM loan_people WHERE business_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC"), b);
  });
  // Lines are listed only under a person who is still live. If the person is deleted too, the
  // person appears in loanPeople and the lines do not appear here.
  add(db, &TrashSources::loanLines, [](C& c, const QString& b) {
    return trashJoinedRead<db::LoanTxnsTable, TrashLoanLine>(
        c,
        trq("SELECT t.*, p.name AS trash_person_name FROM loan_txns t JOIN loan_people p ON p.id = t.loan_person_id "
            "AND p.deleted_at IS NULL WHERE t.business_id = ? AND t.deleted_at IS NOT NULL ORDER BY t.deleted_at DESC"),
        b, [](db::LoanTxn t, const sqlite::Statement& s) { return TrashLoanLine{s.text(trq("trash_person_name")), std::move(t)}; });
  });
  // A purchase without a supplier is kept, which is why the join is a left one. If it names a
  // supplier, that party must exist and not be deleted, so a deleted supplier's purchases stay out
  // of the list.
  add(db, &TrashSources::purchases, [](C& c, const QString& b) {
    return trashJoinedRead<db::SupplierPurchasesTable, SupplierRepo::NamedPurchase>(
        c,
        trq("SELECT sp.*, p.name AS supplier_name FROM supplier_purchases sp LEFT JOIN parties p ON p.id = sp.supplier_party_id "
            "WHERE sp.business_id = ? AND sp.deleted_at IS NOT NULL "
            "AND (sp.supplier_party_id IS NULL OR (p.id IS NOT NULL AND p.deleted_at IS NULL)) ORDER BY sp.deleted_at DESC"),
        b, [](db::SupplierPurchase r, const sqlite::Statement& s) {
          return SupplierRepo::NamedPurchase{std::move(r), s.optText(trq("supplier_name"))};
        });
  });
  // Follows the same supplier rule as the purchases; change the two together.
  add(db, &TrashSources::payments, [](C& c, const QString& b) {
    return trashJoinedRead<db::SupplierPaymentsTable, SupplierRepo::NamedPayment>(
        c,
        trq("SELECT sp.*, p.name AS supplier_name FROM supplier_payments sp LEFT JOIN parties p ON p.id = sp.supplier_party_id "
            "WHERE sp.business_id = ? AND sp.deleted_at IS NOT NULL "
            "AND (sp.supplier_party_id IS NULL OR (p.id IS NOT NULL AND p.deleted_at IS NULL)) ORDER BY sp.deleted_at DESC"),
        b, [](db::SupplierPayment r, const sqlite::Statement& s) {
          return SupplierRepo::NamedPayment{std::move(r), s.optText(trq("supplier_name"))};
        });
  });
  // Maps user ids to the names found in the members' permissions text, for current employees only.
  // A blank name is left out, so a missing key covers both an unnamed member and one who is no
  // longer an employee.
  add(db, &TrashSources::memberNames, [](C& c, const QString& b) {
    QHash<QString, QString> out;
    auto s = c.prepare(trq("SELECT user_id, permissions_json FROM business_members WHERE business_id = ? AND role = 'employee' "
                           "AND deleted_at IS NULL"));
    s->bind(1, b);
    while (s->step()) {
      const QString name = walletEmployeeName(s->text(1)).value_or(QString()).trimmed();
      if (!name.isEmpty()) out.insert(s->text(0), name);
    }
    return out;
  });
  // The placeholder is matched against the business's own id here, not a business_id column.
  add(db, &TrashSources::currency, [](C& c, const QString& b) {
    return query::scalar<QString>(c, trq("SELECT currency FROM businesses WHERE id = ?"), b);
  });
}

}  // namespace qirvane
