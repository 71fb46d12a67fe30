/*
 * Keeps the wallets of a business and the moves users make on them: creating, editing, ordering,
 * trashing, restoring, manual entries and transfers. A write typically runs in one transaction
 * that reads the row afresh, checks it, changes it, queues the new row and adds an edit log entry;
 * manual moves and transfers are also offered for approval. Most leg writes go through WalletOps,
 * but the two edit methods for moves update the rows themselves and then call pushCache(). Trash
 * and restore hang on the deletion second: a cascade gives the wallet and its legs the same one,
 * and restoreWallet() finds the legs by it.
 */
#include "core/repos/wallet_repo.h"

#include <QHash>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/employees/employee_ledger.h"
#include "core/format/money_format.h"
#include "core/repos/member_rights.h"
#include "core/repos/money_db.h"
#include "core/repos/money_directions.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ids.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::Wallet;
using db::WalletsTable;
using db::WalletTransaction;
using db::WalletTransactionsTable;

namespace {
const QString kWallets = QStringLiteral("wallets");
const QString kWalletTx = QStringLiteral("wallet_transactions");
const QString kSep = QStringLiteral(" \u00B7 ");
const QString kArrow = QStringLiteral(" -> ");

// Moves made on the wallet itself. Legs of other sources follow their record, so the edit, delete
// and restore methods for single moves refuse them. The same three words stand in addInTx() and in
// the query of watchTrashedTransactions().
bool editableSource(const QString& s) {
  return s == QLatin1String("manual") || s == QLatin1String("adjust") || s == QLatin1String("transfer");
}


Payload::Json idList(const QStringList& ids) {
  auto a = Payload::Json::array();
  for (const auto& id : ids) a.push_back(toStd(id));
  return a;
}

// What an approval needs to take the move back. undoOf({a, b}, true) gives both ids and
// "undo_restore": true, for a deletion whose undo is a restore; without the flag the key is left
// out.
Payload undoOf(const QStringList& ids, bool undoRestore = false) {
  Payload p;
  p.json()["tx_ids"] = idList(ids);
  if (undoRestore) p.set("undo_restore", true);
  return p;
}

// Cuts the time of day off, so opening dates are stored as local midnight.
std::optional<QDateTime> dayOrNull(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return localMidnight(*t);
}

// Starts with a space because it is appended to a WHERE clause. createWallet() inserts at position
// 0, so wallets not yet ordered by hand tie there and fall back to their names.
const QString kWalletOrder = QStringLiteral(" ORDER BY position ASC, lower(name) ASC");

// One field of a form's edit: left as loaded, it keeps what stands now; changed here, it
// is written, unless it was changed elsewhere too, to another value.
template <typename T>
T editedField(const T& loaded, const T& now, const T& wanted, bool& clash) {
  // Loaded "A", now "B": wanting "A" keeps "B", wanting "B" is no clash, wanting "C" sets it. The
  // flag is never reset here, so one flag can gather the result of many fields.
  if (wanted == loaded) return now;
  if (!(now == loaded) && !(now == wanted)) clash = true;
  return wanted;
}

// An empty text and none are the same to a form.
std::optional<QString> editedText(const std::optional<QString>& loaded, const std::optional<QString>& now,
                                  const std::optional<QString>& wanted, bool& clash) {
  const QString picked = editedField(loaded.value_or(QString()), now.value_or(QString()), wanted.value_or(QString()), clash);
  // Returns the optional as it stands now when the texts are equal, so a column holding none is
  // not turned into an empty text just because the form sent one.
  if (picked == now.value_or(QString())) return now;
  if (picked == wanted.value_or(QString())) return wanted;
  return picked;
}

// Compares opening dates by their local day, so a differing time of day does not pass for an edit.
std::optional<qint64> daySeconds(const std::optional<QDateTime>& t) { return money::secondsOrNull(dayOrNull(t)); }

// The edit a form asked for, laid onto the row as it stands now.
WalletUpdate editedOnto(const Wallet& loaded, const Wallet& now, const WalletUpdate& u) {
  bool clash = false;
  // Begins as a copy of the request, which carries over what is not merged below, such as the
  // wallet and the acting user.
  WalletUpdate m = u;
  m.kind = editedField(loaded.kind(), now.kind(), u.kind, clash);
  m.name = editedField(loaded.name(), now.name(), u.name, clash);
  m.providerName = editedText(loaded.providerName(), now.providerName(), u.providerName, clash);
  m.accountTitle = editedText(loaded.accountTitle(), now.accountTitle(), u.accountTitle, clash);
  // The last four digits belong to the number. If the form left the number alone, they are taken
  // from the current row too, since the number may have been changed elsewhere.
  const bool numberLeft = loaded.accountNo().value_or(QString()) == u.accountNo.value_or(QString());
  m.accountNo = editedText(loaded.accountNo(), now.accountNo(), u.accountNo, clash);
  if (numberLeft) m.accountNoLast4 = now.accountNoLast4();
  m.iban = editedText(loaded.iban(), now.iban(), u.iban, clash);
  m.branchCode = editedText(loaded.branchCode(), now.branchCode(), u.branchCode, clash);
  m.branchName = editedText(loaded.branchName(), now.branchName(), u.branchName, clash);
  // All three lists go through the same encoder before they are compared, so a stored text that is
  // merely written differently does not count as a change.
  const QString fields = editedField(encodeWalletFields(decodeWalletFields(loaded.customFieldsJson())),
                                     encodeWalletFields(decodeWalletFields(now.customFieldsJson())),
                                     encodeWalletFields(u.customFields), clash);
  m.customFields = decodeWalletFields(fields);
  m.openingPaisa = editedField(loaded.openingPaisa(), now.openingPaisa(), u.openingPaisa, clash);
  // The day is compared in seconds but stored as a date and time, so the merge helper is called
  // just for its clash check and the value is picked separately.
  const bool dayLeft = daySeconds(loaded.openingAsOf()) == daySeconds(u.openingAsOf);
  (void)editedField(daySeconds(loaded.openingAsOf()), daySeconds(now.openingAsOf()), daySeconds(u.openingAsOf), clash);
  m.openingAsOf = dayLeft ? now.openingAsOf() : u.openingAsOf;
  // Thrown after all fields were compared and before updateWallet() writes anything, so a clash in
  // one field refuses the whole edit.
  if (clash) throw ChangedMeanwhile(kWallets, now.id());
  return m;
}
}  // namespace

// ---- pure helpers ----

std::optional<WalletHeal> composeWalletHeals(const QList<std::optional<WalletHeal>>& heals) {
  // Empty entries are dropped: none left gives none, and a single one is returned without a
  // wrapper.
  QList<WalletHeal> present;
  for (const auto& h : heals)
    if (h) present.append(*h);
  if (present.isEmpty()) return std::nullopt;
  if (present.size() == 1) return present.first();
  // The list is captured by value, so the returned function does not depend on the caller's list.
  // The heals run in list order.
  return WalletHeal([present](const QString& walletId, const QString& actor) {
    for (const auto& h : present) h(walletId, actor);
  });
}

// The drawer is known by its id, which is derived from the business, and not by a flag on the row.
bool isDrawerWallet(const Wallet& wallet) { return wallet.id() == drawerWalletIdFor(wallet.businessId()); }

// Same choice as defaultCashWalletId(), made from a list already loaded. The cash wallet's id is
// returned even when the list holds no such wallet.
QString cashChipIdFor(const QString& businessId, const QList<Wallet>& wallets) {
  for (const auto& w : wallets)
    if (!w.deletedAt() && isDrawerWallet(w)) return drawerWalletIdFor(businessId);
  return cashWalletIdFor(businessId);
}

// Any balance other than zero blocks, a negative one included.
bool drawerDeleteBlocked(const Wallet& wallet) { return isDrawerWallet(wallet) && wallet.balancePaisa() != 0; }

// Only "return" pays money out; any other word counts as money in.
QString WalletRepo::counterSaleLegDirection(const QString& kind) {
  return kind == QLatin1String("return") ? QStringLiteral("out") : QStringLiteral("in");
}
// Here the fallback is the other way round: whatever is not "in" counts as money out.
QString WalletRepo::supplierLegDirection(const QString& direction) {
  return direction == QLatin1String("in") ? QStringLiteral("in") : QStringLiteral("out");
}

// ---- records ----

WalletRepo::WalletRepo(AppDb& db, ApprovalQueue* approvals) : db_(db), ops_(db), approvals_(approvals) {}

std::optional<Wallet> WalletRepo::getWallet(const QString& walletId) { return money::rowById<WalletsTable>(db_, walletId); }

std::shared_ptr<Watch<std::optional<Wallet>>> WalletRepo::watchWallet(const QString& walletId) {
  // The query captures the database and not the repository, so a watch can outlive the repository
  // that made it but not the database.
  AppDb* db = &db_;
  return db_.watch<std::optional<Wallet>>([db, walletId] { return money::rowById<WalletsTable>(*db, walletId); });
}

QList<Wallet> WalletRepo::listWallets(const QString& businessId) {
  return query::queryList<WalletsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM wallets WHERE business_id = ? AND deleted_at IS NULL") + kWalletOrder,
      businessId);
}

std::shared_ptr<Watch<QList<Wallet>>> WalletRepo::watchWallets(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<Wallet>>([db, businessId] {
    return query::queryList<WalletsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM wallets WHERE business_id = ? AND deleted_at IS NULL") + kWalletOrder, businessId);
  });
}

void WalletRepo::queueWallet(const QString& walletId, const QDateTime& at) {
  // The row is read again so that the queued text holds what was just written. The balance is sent
  // as stored, so a change that affects it needs rebuildWalletCache() first.
  if (const auto w = getWallet(walletId)) OutboxTx(db_).queueOutbox(kWallets, walletId, WalletOps::walletPayloadText(*w, at));
}

// Makes a wallet and returns its id. With a fixed id the call can be repeated: a row already there
// is kept as it is, and its stored state is what gets queued.
QString WalletRepo::createWallet(const NewWallet& w) {
  const QString id = w.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // The shop's cash account a member's first cash needs is his actions' own; any other
    // account is made under the right to manage accounts.
    if (!(w.isCashDefault && id == cashWalletIdFor(w.businessId)) &&
        !memberMayWrite(db_, w.businessId, w.actorUserId, QStringLiteral("manage_wallets")))
      throw NoAccess(kWallets);
    // A new wallet has no legs, so its balance starts at the opening amount, which is why
    // openingPaisa is bound twice.
    db_.connection().run(
        QStringLiteral("INSERT OR IGNORE INTO wallets (id, business_id, kind, name, provider_name, account_no, "
                       "account_no_last4, account_title, iban, branch_code, branch_name, custom_fields_json, opening_paisa, "
                       "opening_as_of, balance_paisa, is_cash_default, position, created_by, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
        id, w.businessId, w.kind, w.name, w.providerName, w.accountNo, last4Of(w.accountNo, std::nullopt),
        w.accountTitle, w.iban, w.branchCode, w.branchName, encodeWalletFields(w.customFields), w.openingPaisa,
        money::secondsOrNull(dayOrNull(w.openingAsOf)), w.openingPaisa, w.isCashDefault, w.actorUserId,
        toUnixSeconds(at), toUnixSeconds(at));
    queueWallet(id, at);
    // The default cash account leaves no entry in the edit log.
    if (!w.isCashDefault) {
      Payload after;
      after.set("name", w.name).set("kind", w.kind);
      if (w.providerName) after.set("provider_name", *w.providerName);
      after.set("opening_paisa", w.openingPaisa);
      // Unlike the other log entries written here, this one is given an id made from the table and
      // the wallet id.
      OutboxTx(db_).writeEditLog(
          {QStringLiteral("create"), w.actorUserId, w.businessId, id, kWallets, std::nullopt, after, std::nullopt, madeLogIdFor(kWallets, id)});
    }
  });
  return id;
}

// False means the wallet is missing or in the trash. A missing right and a clash with another edit
// are thrown instead, which leaves the row as it was.
bool WalletRepo::updateWallet(const WalletUpdate& u) {
  const QDateTime at = money::nowSeconds();
  bool written = false;
  db_.transaction([&] {
    // Read inside the write: a wallet removed or trashed meanwhile (another device, another
    // screen) is not written back to life under the user's typing.
    const auto old = getWallet(u.walletId);
    if (!old || old->deletedAt()) return;
    if (!memberMayWrite(db_, old->businessId(), u.actorUserId, QStringLiteral("manage_wallets"))) throw NoAccess(kWallets);
    // With the loaded row at hand the edit is merged field by field; without it the request is
    // written as it came. The reference binds to a temporary, whose life it extends to the end of
    // the block.
    const WalletUpdate& e = u.asLoaded ? editedOnto(*u.asLoaded, *old, u) : u;
    written = true;
    db_.connection().run(
        QStringLiteral("UPDATE wallets SET kind = ?, name = ?, provider_name = ?, account_no = ?, account_no_last4 = ?, "
                       "account_title = ?, iban = ?, branch_code = ?, branch_name = ?, custom_fields_json = ?, "
                       "opening_paisa = ?, opening_as_of = ?, updated_at = ? WHERE id = ?"),
        e.kind, e.name, e.providerName, e.accountNo, last4Of(e.accountNo, e.accountNoLast4), e.accountTitle, e.iban,
        e.branchCode, e.branchName, encodeWalletFields(e.customFields), e.openingPaisa,
        money::secondsOrNull(dayOrNull(e.openingAsOf)), toUnixSeconds(at), u.walletId);
    // The opening amount is part of the balance, so the cache is rebuilt before the row is queued.
    money::rebuildWalletCache(db_, u.walletId);
    queueWallet(u.walletId, at);
    // The log takes its old values from the row read before the update, and holds just these four
    // fields: changes to the account number or IBAN do not show in it.
    Payload before;
    before.set("name", old->name())
        .set("provider_name", old->providerName())
        .set("account_title", old->accountTitle())
        .set("opening_paisa", old->openingPaisa());
    Payload after;
    after.set("name", e.name)
        .set("provider_name", e.providerName)
        .set("account_title", e.accountTitle)
        .set("opening_paisa", e.openingPaisa);
    OutboxTx(db_).writeEditLog({QStringLiteral("edit"), u.actorUserId, old->businessId(), u.walletId, kWallets, before, after});
  });
  return written;
}

void WalletRepo::saveOrder(const QList<Wallet>& wallets) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // The order is the user's over the accounts he saw: one that went meanwhile refuses
    // it whole, and the list reads again.
    for (const Wallet& w : wallets)
      if (!ops_.walletUsable(w.id())) throw RowGone(QStringLiteral("wallets"), w.id());
    // The index becomes the position. For wallets passed in with positions 0, 2, 1 the first is
    // skipped and the other two are written as 1 and 2, so unmoved rows cause no traffic.
    for (qsizetype i = 0; i < wallets.size(); ++i) {
      if (wallets[i].position() == i) continue;
      db_.connection().run(QStringLiteral("UPDATE wallets SET position = ?, updated_at = ? WHERE id = ?"), qint64(i),
                           toUnixSeconds(at), wallets[i].id());
      queueWallet(wallets[i].id(), at);
    }
  });
}

// ---- built-in cash wallets ----

QString WalletRepo::defaultCashWalletId(const QString& businessId) {
  // Only names the wallet and creates nothing: the cash id may have no row yet.
  // ensureDefaultCashWallet() makes the same choice and also sees to the row.
  const auto drawer = getWallet(drawerWalletIdFor(businessId));
  if (drawer && !drawer->deletedAt()) return drawer->id();
  return cashWalletIdFor(businessId);
}

// Returns the id of a live cash wallet, making or restoring it as needed. Callers must handle an
// empty result.
std::optional<QString> WalletRepo::ensureCashWallet(const QString& businessId, const QString& actorUserId,
                                                    const std::optional<WalletHeal>& heal) {
  const QString id = cashWalletIdFor(businessId);
  const auto row = getWallet(id);
  if (!row) {
    // With no cursor for the wallets table the absence of a local row is not taken as proof that
    // there is none, so nothing is made.
    if (!db_.cursorFor(kWallets)) return std::nullopt;
    NewWallet w;
    w.actorUserId = actorUserId;
    w.businessId = businessId;
    w.kind = QStringLiteral("cash");
    w.name = QStringLiteral("Cash");
    w.id = id;
    // Together with the fixed id this lets createWallet() pass over the right to manage accounts,
    // so any member's first cash move can make the wallet.
    w.isCashDefault = true;
    return createWallet(w);
  }
  if (row->deletedAt()) restoreWallet(id, actorUserId, heal);
  return id;
}

// The opening amount and date count only when the row is first made. A drawer that exists, live or
// trashed, keeps its own.
QString WalletRepo::ensureDrawerWallet(const QString& businessId, const QString& actorUserId,
                                       const std::optional<WalletHeal>& heal, std::optional<QDateTime> openingAsOf,
                                       qint64 openingPaisa) {
  const QString id = drawerWalletIdFor(businessId);
  const auto row = getWallet(id);
  if (!row) {
    NewWallet w;
    w.actorUserId = actorUserId;
    w.businessId = businessId;
    w.kind = QStringLiteral("cash");
    w.name = QStringLiteral("Cash in drawer");
    w.id = id;
    w.openingPaisa = openingPaisa;
    w.openingAsOf = openingAsOf;
    return createWallet(w);
  }
  if (row->deletedAt()) restoreWallet(id, actorUserId, heal);
  return id;
}

std::optional<QString> WalletRepo::ensureDefaultCashWallet(const QString& businessId, const QString& actorUserId,
                                                           const std::optional<WalletHeal>& heal) {
  // A live drawer wins. A trashed one is not brought back here; the cash wallet is used instead.
  const auto drawer = getWallet(drawerWalletIdFor(businessId));
  if (drawer && !drawer->deletedAt()) return drawer->id();
  return ensureCashWallet(businessId, actorUserId, heal);
}

// ---- trash and restore ----

qint64 WalletRepo::countLiveTransactions(const QString& walletId) {
  return query::scalar<qint64>(
      db_.connection(), QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE wallet_id = ? AND deleted_at IS NULL"),
      walletId);
}

// For wallets without live legs; deleteWalletCascade() is the one that takes legs along. False
// covers each refusal: live legs, a missing or trashed wallet, the default cash account, or a
// drawer that still holds a balance.
bool WalletRepo::trashWallet(const QString& walletId, const QString& actorUserId) {
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&] {
    if (countLiveTransactions(walletId) >= 1) return false;
    const auto w = getWallet(walletId);
    // Already in the trash (a pull of another device's delete): its stamp stays, which
    // its restore brings its lines back by.
    if (!w || w->deletedAt() || w->isCashDefault() || drawerDeleteBlocked(*w)) return false;
    db_.connection().run(QStringLiteral("UPDATE wallets SET deleted_at = ?, deleted_by = ?, updated_at = ? WHERE id = ?"),
                         toUnixSeconds(at), actorUserId, toUnixSeconds(at), walletId);
    // Queued after the update, so the text carries the deletion stamp.
    queueWallet(walletId, at);
    Payload before;
    before.set("name", w->name()).set("kind", w->kind());
    OutboxTx(db_).writeEditLog({QStringLiteral("delete"), actorUserId, w->businessId(), walletId, kWallets, before, std::nullopt});
    return true;
  });
}

// Trashes a wallet together with its live legs under one shared second. Legs trashed earlier keep
// their own stamps and so stay in the trash when the wallet is restored.
bool WalletRepo::deleteWalletCascade(const QString& walletId, const QString& actorUserId) {
  return db_.transaction([&] {
    const auto w = getWallet(walletId);
    if (!w || w->deletedAt() || w->isCashDefault() || drawerDeleteBlocked(*w)) return false;
    QDateTime stamp = money::nowSeconds();
    // The second must be one that no trashed leg of this wallet has. If a leg was deleted by hand
    // at 12:00:05 and the wallet goes in that same second, the stamp moves to 12:00:06; otherwise
    // the restore would bring the hand-deleted leg back too.
    while (query::scalar<qint64>(db_.connection(),
                                 QStringLiteral("SELECT 1 FROM wallet_transactions WHERE wallet_id = ? AND deleted_at = ? "
                                                "LIMIT 1"),
                                 walletId, toUnixSeconds(stamp)) == 1)
      stamp = stamp.addSecs(1);
    const auto legs = query::queryList<WalletTransactionsTable>(
        db_.connection(), QStringLiteral("SELECT * FROM wallet_transactions WHERE wallet_id = ? AND deleted_at IS NULL"),
        walletId);
    // Legs go first, while the wallet row is still live. This also rebuilds its balance, so the
    // row queued below has both the new balance and the deletion.
    ops_.setDeleted(legs, actorUserId, false, stamp);
    db_.connection().run(QStringLiteral("UPDATE wallets SET deleted_at = ?, deleted_by = ?, updated_at = ? WHERE id = ?"),
                         toUnixSeconds(stamp), actorUserId, toUnixSeconds(stamp), walletId);
    queueWallet(walletId, stamp);
    Payload before;
    before.set("name", w->name()).set("kind", w->kind()).set("entries", qint64(legs.size()));
    OutboxTx(db_).writeEditLog({QStringLiteral("delete"), actorUserId, w->businessId(), walletId, kWallets, before, std::nullopt});
    return true;
  });
}

bool WalletRepo::hasLiveLegForWallet(const QString& source, const QString& sourceId, const QString& walletId) {
  return query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT 1 FROM wallet_transactions WHERE source = ? AND source_id = ? AND "
                                              "wallet_id = ? AND deleted_at IS NULL LIMIT 1"),
                               source, sourceId, walletId) == 1;
}

// Tells what a record says its legs should be: amount, day, direction and the wallet in its own
// column. None means it should have no leg now, because it or its owner is gone or trashed, its
// kind moves no wallet money, or the source is not known here.
std::optional<SourceLegFacts> WalletRepo::sourceLegFacts(const QString& source, const QString& sourceId) {
  auto& c = db_.connection();
  // Runs one of the queries below, which must all select the same four columns in the same order.
  // The direction field holds the record's own word at first, and the branches turn it into "in"
  // or "out".
  auto one = [&](const QString& sql) -> std::optional<SourceLegFacts> {
    auto rows = query::queryMapped<std::optional<SourceLegFacts>>(
        c, sql,
        [](const sqlite::Statement& s) -> std::optional<SourceLegFacts> {
          // Columns: amount, day, kind word, scalar wallet.
          SourceLegFacts f;
          f.amountPaisa = s.i64(0);
          f.day = fromUnixSeconds(s.i64(1));
          f.direction = s.text(2);
          f.scalar = s.optText(3);
          return f;
        },
        sourceId);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
  };
  // An expense that is still due, or names no wallet, has moved no money. The direction is a
  // constant in the query, so it needs no mapping.
  if (source == QLatin1String("expense")) {
    auto f = one(QStringLiteral("SELECT amount_paisa, expense_date, 'out', wallet_id FROM expenses WHERE id = ? AND "
                                "deleted_at IS NULL AND (status IS NULL OR status != 'due') AND wallet_id IS NOT NULL"));
    return f;
  }
  // The khata and the party above an entry must be live as well, as trashing either takes the
  // entry out of the books without stamping the entry itself.
  if (source == QLatin1String("entry")) {
    auto f = one(QStringLiteral(
        "SELECT e.amount_paisa, e.entry_date, e.type, e.account_id FROM entries e JOIN khatas k ON k.id = e.khata_id "
        "AND k.deleted_at IS NULL JOIN parties p ON p.id = k.party_id AND p.deleted_at IS NULL WHERE e.id = ? AND "
        "e.deleted_at IS NULL AND e.type IN ('received', 'gave')"));
    if (f) f->direction = f->direction == QLatin1String("received") ? QStringLiteral("in") : QStringLiteral("out");
    return f;
  }
  // A payment without a supplier is accepted, but one that names a supplier needs that party to be
  // live.
  if (source == QLatin1String("supplier_payment")) {
    auto f = one(QStringLiteral(
        "SELECT sp.amount_paisa, sp.payment_date, sp.direction, sp.wallet_id FROM supplier_payments sp WHERE sp.id = ? "
        "AND sp.deleted_at IS NULL AND (sp.supplier_party_id IS NULL OR EXISTS (SELECT 1 FROM parties p WHERE "
        "p.id = sp.supplier_party_id AND p.deleted_at IS NULL))"));
    if (f) f->direction = supplierLegDirection(f->direction);
    return f;
  }
  if (source == QLatin1String("counter_sale")) {
    auto f = one(QStringLiteral("SELECT total_paisa, sale_date, kind, wallet_id FROM counter_sales WHERE id = ? AND "
                                "deleted_at IS NULL"));
    if (f) f->direction = counterSaleLegDirection(f->direction);
    return f;
  }
  struct Owner {
    const char* source;
    const char* sql;
    std::optional<QString> (*direction)(const QString&);
  };
  // These three tables have the same shape, so only the query and the mapping differ. The amount
  // is taken without its sign, since the direction comes from the kind.
  static const Owner owners[] = {
      {"loan",
       "SELECT abs(t.amount_paisa), t.tx_date, t.kind, t.wallet_id FROM loan_txns t JOIN loan_people o ON "
       "o.id = t.loan_person_id AND o.deleted_at IS NULL WHERE t.id = ? AND t.deleted_at IS NULL",
       &loanWalletDirectionOf},
      {"employee",
       "SELECT abs(t.amount_paisa), t.tx_date, t.kind, t.wallet_id FROM employee_txns t JOIN employees o ON "
       "o.id = t.employee_id AND o.deleted_at IS NULL WHERE t.id = ? AND t.deleted_at IS NULL",
       &employeeWalletDirectionOf},
      {"investor",
       "SELECT abs(t.amount_paisa), t.tx_date, t.kind, t.wallet_id FROM investor_txns t JOIN investors o ON "
       "o.id = t.investor_id AND o.deleted_at IS NULL WHERE t.id = ? AND t.deleted_at IS NULL",
       &investorWalletDirectionOf},
  };
  for (const auto& o : owners) {
    if (source != QLatin1String(o.source)) continue;
    auto f = one(QString::fromLatin1(o.sql));
    if (!f) return std::nullopt;
    const auto dir = o.direction(f->direction);
    // Some kinds have no wallet direction, and a record of such a kind has no legs to bring back.
    if (!dir) return std::nullopt;
    f->direction = *dir;
    return f;
  }
  return std::nullopt;
}

// Brings a wallet back with the legs that went with it, as far as they still fit. A wallet that is
// not in the trash revives no legs, yet the heal, the queueing and the log still run. False means
// there is no such row.
bool WalletRepo::restoreWallet(const QString& walletId, const QString& actorUserId,
                               const std::optional<WalletHeal>& heal) {
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&] {
    const auto before = getWallet(walletId);
    if (!before) return false;
    // Kept before the update clears it: it is the only link to the legs trashed with the wallet.
    const std::optional<QDateTime> stamp = before ? before->deletedAt() : std::nullopt;
    // The wallet must be live before the heal runs, as healRecordLegsForWallet() does nothing for
    // a trashed one.
    db_.connection().run(
        QStringLiteral("UPDATE wallets SET deleted_at = NULL, deleted_by = NULL, updated_at = ? WHERE id = ?"),
        toUnixSeconds(at), walletId);
    if (stamp) {
      const auto stamped = query::queryList<WalletTransactionsTable>(
          db_.connection(), QStringLiteral("SELECT * FROM wallet_transactions WHERE wallet_id = ? AND deleted_at = ?"),
          walletId, toUnixSeconds(*stamp));
      QList<WalletTransaction> back;
      QSet<QString> backIds;
      // Collected before the loop, so that a transfer half can see whether its twin is coming back
      // in this same restore.
      for (const auto& r : stamped) backIds.insert(r.id());
      // A transfer half comes back only with its other half: the twin must be live,
      // coming back now, or trashed on a wallet that is live (then it comes back too).
      QList<WalletTransaction> twins;
      QList<std::pair<QString, QString>> groups;
      QHash<QString, QList<WalletTransaction>> bySource;
      for (const auto& r : stamped) {
        const QString& src = r.source();
        // Nothing else depends on these moves, so they come back without further checks.
        if (src == QLatin1String("manual") || src == QLatin1String("adjust")) {
          back.append(r);
        } else if (src == QLatin1String("transfer")) {
          if (!r.transferPairId()) continue;
          const auto others = query::queryList<WalletTransactionsTable>(
              db_.connection(),
              QStringLiteral("SELECT t.* FROM wallet_transactions t WHERE t.transfer_pair_id = ? AND t.id != ?"),
              *r.transferPairId(), r.id());
          // A half with no other row of its pair stays in the trash.
          if (others.isEmpty()) continue;
          bool whole = true;
          QList<WalletTransaction> revive;
          for (const auto& o : others) {
            if (!o.deletedAt() || backIds.contains(o.id())) continue;
            // Say A was trashed, then B, and B is restored first: the transfer half on B stays, as
            // A is still gone. When A is restored, its half returns and the half on B is revived
            // with it.
            if (o.walletId() != walletId && ops_.walletUsable(o.walletId())) revive.append(o);
            else whole = false;
          }
          if (!whole) continue;
          back.append(r);
          twins.append(revive);
        } else if (r.sourceId() && !r.sourceId()->isEmpty()) {
          // The separator keeps source and id apart in the key. The hash is for lookup, while the
          // groups list keeps the order in which the records were first met.
          const QString key = src + QLatin1Char('\x1f') + *r.sourceId();
          if (!bySource.contains(key)) groups.append({src, *r.sourceId()});
          bySource[key].append(r);
        }
      }
      for (const auto& [src, sid] : groups) {
        const auto& group = bySource[src + QLatin1Char('\x1f') + sid];
        const auto facts = sourceLegFacts(src, sid);
        if (!facts) continue;
        // A live leg already on this wallet means the record was written again meanwhile; the old
        // leg would count its money twice.
        bool fits = !hasLiveLegForWallet(src, sid, walletId);
        const QDate factDay = facts->day.toLocalTime().date();
        // A leg of another day or direction dates from before an edit of the record. One such leg
        // keeps the whole group in the trash.
        for (const auto& r : group)
          if (r.direction() != facts->direction || r.txDate().toLocalTime().date() != factDay) fits = false;
        if (!fits) continue;
        const auto live = ops_.liveLegsFor(src, sid);
        qint64 sum = 0;
        QList<WalletLeg> split = legsOfRows(live);
        for (const auto& r : live) sum += r.amountPaisa();
        for (const auto& r : group) {
          sum += r.amountPaisa();
          split.append({r.walletId(), r.amountPaisa()});
        }
        // For an expense of 1000 with 400 live on B and 600 coming back on A the sum is 1000, so
        // the leg returns. Had the expense been moved wholly to B meanwhile, the sum would be 1600
        // and the old leg stays out.
        if (sum != facts->amountPaisa) continue;
        // The record's own wallet column must agree with the main leg of the split as it would
        // stand after the restore.
        if (!facts->scalar || primaryLegOf(split).walletId != *facts->scalar) continue;
        back.append(group);
      }
      // Guards against a leg listed twice, as setDeleted() looks at the state read earlier and
      // would write it twice.
      QSet<QString> seen;
      QList<WalletTransaction> all;
      for (const auto& r : back + twins)
        if (!seen.contains(r.id())) {
          seen.insert(r.id());
          all.append(r);
        }
      // Caches are pushed for all wallets touched, so the other side of a revived transfer is
      // updated too.
      ops_.setDeleted(all, actorUserId, true);
    }
    // Runs after the old legs are back, so a heal that works through deriveLegsInTx() adds only
    // what is still missing.
    if (heal) (*heal)(walletId, actorUserId);
    // Read again, because the legs and the heal may have changed the balance since the first read.
    if (const auto w = getWallet(walletId)) {
      OutboxTx(db_).queueOutbox(kWallets, walletId, WalletOps::walletPayloadText(*w, at));
      if (!w->isCashDefault()) {
        Payload after;
        after.set("name", w->name()).set("kind", w->kind());
        OutboxTx(db_).writeEditLog({QStringLiteral("restore"), actorUserId, w->businessId(), walletId, kWallets,
                                    std::nullopt, after});
      }
    }
    return true;
  });
}

// Writes the missing legs of loan, employee, investor and counter sale records tied to this
// wallet. Expenses, entries and supplier payments are not looked up here. Running it again adds
// nothing to a record whose legs are all live.
void WalletRepo::healRecordLegsForWallet(const QString& walletId, const QString& actorUserId) {
  const auto wallet = getWallet(walletId);
  if (!wallet || wallet->deletedAt()) return;
  // The records that name the wallet in their own column or have a leg on it, live or
  // trashed; their source facts say whether they (and their owners) are live.
  const QList<std::pair<QString, QString>> records = query::queryMapped<std::pair<QString, QString>>(
      db_.connection(),
      QStringLiteral("SELECT source, source_id FROM (SELECT source, source_id, MIN(rowid) AS o FROM wallet_transactions "
                     "WHERE wallet_id = ?1 AND source IN ('loan', 'employee', 'investor', 'counter_sale') AND source_id "
                     "IS NOT NULL GROUP BY source, source_id UNION ALL SELECT 'loan', id, NULL FROM loan_txns WHERE "
                     "wallet_id = ?1 AND deleted_at IS NULL UNION ALL SELECT 'employee', id, NULL FROM employee_txns WHERE "
                     "wallet_id = ?1 AND deleted_at IS NULL UNION ALL SELECT 'investor', id, NULL FROM investor_txns WHERE "
                     "wallet_id = ?1 AND deleted_at IS NULL UNION ALL SELECT 'counter_sale', id, NULL FROM counter_sales "
                     "WHERE wallet_id = ?1 AND deleted_at IS NULL) GROUP BY source, source_id ORDER BY MIN(o IS NULL), "
                     "MIN(o), source, source_id"),
      [](const sqlite::Statement& s) { return std::pair<QString, QString>{s.text(0), s.text(1)}; }, walletId);
  // Records with leg rows come first, by their earliest row; those found only through their own
  // wallet column follow, by source and id.
  for (const auto& [src, sid] : records) {
    const auto facts = sourceLegFacts(src, sid);
    if (!facts) continue;
    // None when the split cannot be told, for instance while a leg still waits on another trashed
    // wallet. The record is then passed over.
    const auto split = ops_.splitToRevive(src, sid, facts->amountPaisa, facts->scalar);
    if (!split) continue;
    // The source facts carry no note, so it is taken from the legs on file: a live one first, else
    // the one trashed last.
    const auto note = query::scalarOpt<QString>(
        db_.connection(),
        QStringLiteral("SELECT note FROM wallet_transactions WHERE source = ? AND source_id = ? ORDER BY "
                       "deleted_at IS NULL DESC, deleted_at DESC, rowid DESC LIMIT 1"),
        src, sid);
    // A throw is caught for each record on its own, so one odd split does not stop the rest. A
    // false result, such as for a wallet that is not usable, is passed over too.
    try {
      ops_.deriveLegsInTx({actorUserId, wallet->businessId(), facts->direction, *split, note, src, sid,
                           facts->amountPaisa, facts->day});
    } catch (const ArgumentError&) {
      // A split that no longer adds up stays as it is until the record is written again.
    }
  }
}

std::shared_ptr<Watch<QList<Wallet>>> WalletRepo::watchTrashedWallets(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<Wallet>>([db, businessId] {
    return query::queryList<WalletsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM wallets WHERE business_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC"),
        businessId);
  });
}

// ---- manual moves and transfers ----

QString WalletRepo::walletName(const QString& walletId) {
  // Gives an empty text for a missing wallet, but a trashed one still has its name.
  const auto w = getWallet(walletId);
  return w ? w->name() : QString();
}

void WalletRepo::offer(const ApprovalOffer& o) {
  // The approval queue is optional: without one, nothing is offered and the move simply stands.
  if (approvals_) approvals_->maybeQueueApproval(o);
}

// Adds one move made by hand and returns its id. A missing or trashed account is thrown with a
// message meant for the user.
QString WalletRepo::addManual(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                              const QString& direction, const std::optional<QString>& note, const QDateTime& day,
                              const QString& walletId) {
  return db_.transaction([&] {
    const auto w = getWallet(walletId);
    if (!w || w->deletedAt()) throw AppError::withMessage(QStringLiteral("This account no longer exists"));
    const QString id = ops_.addInTx({actorUserId, amountPaisa, businessId, direction, note, QStringLiteral("manual"),
                                     day, walletId});
    const QString name = walletName(walletId);
    const bool in = direction == QLatin1String("in");
    // Offered after the leg is written, because the offer names its id both as subject and as what
    // to undo.
    offer({actorUserId, businessId, QStringLiteral("wallet_txn"), kWalletTx, id,
           (in ? QStringLiteral("Money in ") : QStringLiteral("Money out ")) + formatPaisa(amountPaisa) + kSep + name,
           undoOf({id})});
    Payload after;
    after.set("direction", direction).set("amount_paisa", amountPaisa).set("source", "manual").set("name", name);
    if (note) after.set("note", *note);
    OutboxTx(db_).writeEditLog({QStringLiteral("create"), actorUserId, businessId, id, kWalletTx, std::nullopt, after});
    return id;
  });
}

// Changes a move made on the wallet itself. For a transfer, amount, day and note go to both live
// halves while the wallets stay; updateTransfer() is the one that can change those.
bool WalletRepo::updateTransaction(const QString& actorUserId, qint64 amountPaisa, const QString& direction,
                                   const std::optional<QString>& note, const QDateTime& day, const QString& txId) {
  return db_.transaction([&] {
    const auto row = getTransaction(txId);
    if (!row || row->deletedAt() || !editableSource(row->source())) return false;
    const auto w = getWallet(row->walletId());
    if (!w || w->deletedAt()) throw AppError::withMessage(QStringLiteral("This account no longer exists"));
    const QDateTime at = money::nowSeconds();
    const QDateTime newDay = localMidnight(day);
    QList<WalletTransaction> rows{*row};
    if (row->transferPairId())
      rows = query::queryList<WalletTransactionsTable>(
          db_.connection(), QStringLiteral("SELECT * FROM wallet_transactions WHERE transfer_pair_id = ?"),
          *row->transferPairId());
    QStringList wallets;
    QStringList ids;
    OutboxTx out(db_);
    for (const auto& r : rows) {
      // A new direction is taken only for a move that stands alone. Transfer halves keep theirs,
      // or both could end up pointing the same way.
      const bool own = r.id() == txId && !r.transferPairId();
      const QString dir = own ? direction : r.direction();
      if (r.deletedAt()) continue;  // a half in the trash stays there untouched
      db_.connection().run(
          QStringLiteral("UPDATE wallet_transactions SET amount_paisa = ?, tx_date = ?, note = ?, direction = ?, "
                         "updated_at = ? WHERE id = ?"),
          amountPaisa, toUnixSeconds(newDay), note, dir, toUnixSeconds(at), r.id());
      // The queued row is built from a copy with the same values as the update above. A column
      // added to one has to be added to the other, or the queued row would differ from the stored
      // one.
      const auto changed = r.copyWith(
          {.updatedAt = at, .direction = dir, .amountPaisa = amountPaisa, .txDate = newDay, .note = note});
      out.queueOutbox(kWalletTx, r.id(), WalletOps::legPayload(changed));
      money::appendOnce(wallets, r.walletId());
      ids.append(r.id());
    }
    // Pushed after all rows are changed, so each balance is worked out from the final amounts.
    for (const auto& wid : wallets) ops_.pushCache(wid, at);
    offer({actorUserId, row->businessId(), QStringLiteral("wallet_edit"), kWalletTx, txId,
           QStringLiteral("Edited ") + formatPaisa(row->amountPaisa()) + kArrow + formatPaisa(amountPaisa) + kSep +
               w->name(),
           undoOf(ids)});
    Payload before;
    before.set("amount_paisa", row->amountPaisa())
        .set("direction", row->direction())
        .set("date", dateOnly(row->txDate()))
        .set("note", row->note());
    Payload after;
    after.set("amount_paisa", amountPaisa).set("direction", direction).set("date", dateOnly(newDay)).set("note", note);
    out.writeEditLog({QStringLiteral("edit"), actorUserId, row->businessId(), txId, kWalletTx, before, after});
    return true;
  });
}

// Trashes a move and, for a transfer, its other half. False means there was nothing to delete, or
// that the leg belongs to a record.
bool WalletRepo::deleteTransaction(const QString& txId, const QString& actorUserId) {
  return db_.transaction([&] {
    const auto row = getTransaction(txId);
    if (!row || row->deletedAt() || !editableSource(row->source())) return false;
    QStringList ids{txId};
    if (row->transferPairId()) {
      // These ids are for the undo offer, which must name both halves. The deletion below gets one
      // id and finds the twin itself.
      ids = query::queryMapped<QString>(
          db_.connection(),
          QStringLiteral("SELECT id FROM wallet_transactions WHERE id = ? OR transfer_pair_id = ?"),
          [](const sqlite::Statement& s) { return s.text(0); }, txId, *row->transferPairId());
    }
    ops_.setTransactionsDeleted({txId}, actorUserId, false);
    // Has to follow the deletion, since it copies the stamp that was just written.
    if (row->transferPairId()) claimTrashedTwins(txId, *row->transferPairId(), actorUserId);
    const QString name = walletName(row->walletId());
    const bool in = row->direction() == QLatin1String("in");
    offer({actorUserId, row->businessId(), QStringLiteral("wallet_delete"), kWalletTx, txId,
           QStringLiteral("Deleted ") + (in ? QStringLiteral("money in") : QStringLiteral("money out")) +
               QLatin1Char(' ') + formatPaisa(row->amountPaisa()) + kSep + name,
           undoOf(ids, true)});
    Payload before;
    before.set("direction", row->direction())
        .set("amount_paisa", row->amountPaisa())
        .set("source", row->source())
        .set("name", name)
        .set("note", row->note());
    OutboxTx(db_).writeEditLog({QStringLiteral("delete"), actorUserId, row->businessId(), txId, kWalletTx, before, std::nullopt});
    return true;
  });
}

// A transfer deleted on purpose while one half is already in the trash (it went with
// its wallet): that half now belongs to this deletion and takes its stamp, so a later
// restore of its wallet leaves it in the trash with its twin instead of bringing the
// twin back (the other wallet's balance must not move when nobody acted on it).
void WalletRepo::claimTrashedTwins(const QString& txId, const QString& pairId, const QString& actorUserId) {
  const auto deleted = getTransaction(txId);
  if (!deleted || !deleted->deletedAt()) return;
  // A half trashed in this same call already has the stamp and is left out. No balance is pushed,
  // as the rows found were in the trash before and stay there.
  const auto halves = query::queryList<WalletTransactionsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM wallet_transactions WHERE transfer_pair_id = ? AND id != ? AND deleted_at IS NOT NULL "
                     "AND deleted_at != ?"),
      pairId, txId, toUnixSeconds(*deleted->deletedAt()));
  // The twin is in the trash already: it only takes this deletion's stamp.
  OutboxTx out(db_, OutboxTx::Checks::program);
  for (const auto& r : halves) {
    db::WalletTransactionsCompanion changes;
    changes.id = r.id();
    changes.deletedAt = deleted->deletedAt();
    changes.deletedBy = std::optional<QString>(actorUserId);
    changes.updatedAt = deleted->deletedAt().value();
    out.update<WalletTransactionsTable>(changes);
  }
}

// Brings a move back, for a transfer both halves. A wallet that is missing or in the trash makes
// it return false, since the money would land on an account no list shows.
bool WalletRepo::restoreTransaction(const QString& txId, const QString& actorUserId) {
  return db_.transaction([&] {
    const auto row = getTransaction(txId);
    if (!row || !editableSource(row->source())) return false;
    if (!ops_.walletUsable(row->walletId())) return false;
    if (row->transferPairId()) {
      // Counts the halves whose wallet is trashed or has no row at all, which the left join keeps
      // in the result. One is enough to refuse, so a transfer never comes back half.
      const qint64 unusable = query::scalar<qint64>(
          db_.connection(),
          QStringLiteral("SELECT COUNT(*) FROM wallet_transactions t LEFT JOIN wallets w ON w.id = t.wallet_id WHERE "
                         "t.transfer_pair_id = ? AND (w.id IS NULL OR w.deleted_at IS NOT NULL)"),
          *row->transferPairId());
      if (unusable > 0) return false;
    }
    ops_.setTransactionsDeleted({txId}, actorUserId, true);
    // Read again so that the log shows the row as it stands after the restore. The row was found
    // above in the same transaction, so it is there.
    const auto now = getTransaction(txId);
    Payload after;
    after.set("direction", now->direction())
        .set("amount_paisa", now->amountPaisa())
        .set("source", now->source())
        .set("note", now->note());
    OutboxTx(db_).writeEditLog({QStringLiteral("restore"), actorUserId, row->businessId(), txId, kWalletTx, std::nullopt, after});
    return true;
  });
}

void WalletRepo::transferBetween(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                 const QString& fromWalletId, const std::optional<QString>& note,
                                 const QString& toWalletId, const QDateTime& day) {
  db_.transaction([&] {
    // Checked inside the transaction and before the first leg, as transfer() itself does not look
    // at the wallets.
    if (!ops_.walletUsable(fromWalletId) || !ops_.walletUsable(toWalletId))
      throw AppError::withMessage(QStringLiteral("That account is no longer available"));
    const auto ids = ops_.transfer({actorUserId, amountPaisa, businessId, fromWalletId, note, toWalletId, day});
    const QString names = walletName(fromWalletId) + kArrow + walletName(toWalletId);
    // The offer and the log go under the out half's id, while the undo list names both halves.
    offer({actorUserId, businessId, QStringLiteral("wallet_txn"), kWalletTx, ids.outId,
           QStringLiteral("Transfer ") + formatPaisa(amountPaisa) + kSep + names, undoOf({ids.outId, ids.inId})});
    Payload after;
    after.set("source", "transfer").set("amount_paisa", amountPaisa).set("name", names);
    if (note) after.set("note", *note);
    OutboxTx(db_).writeEditLog({QStringLiteral("create"), actorUserId, businessId, ids.outId, kWalletTx, std::nullopt, after});
  });
}

// Edits a transfer, wallets included; txId may be either half. False means the two wallets are the
// same or the pair is not a whole, live transfer.
bool WalletRepo::updateTransfer(const QString& actorUserId, qint64 amountPaisa, const QString& fromWalletId,
                                const std::optional<QString>& note, const QString& toWalletId, const QDateTime& day,
                                const QString& txId) {
  if (fromWalletId == toWalletId) return false;
  return db_.transaction([&] {
    const auto row = getTransaction(txId);
    if (!row || row->deletedAt() || row->source() != QLatin1String("transfer") || !row->transferPairId()) return false;
    const auto halves = query::queryList<WalletTransactionsTable>(
        db_.connection(), QStringLiteral("SELECT * FROM wallet_transactions WHERE transfer_pair_id = ?"),
        *row->transferPairId());
    if (halves.size() != 2) return false;
    int outs = 0;
    for (const auto& h : halves) {
      if (h.deletedAt()) return false;
      if (h.direction() == QLatin1String("out")) ++outs;
    }
    // With two live halves and exactly one "out", the direction alone can tell below which half
    // belongs to which wallet.
    if (outs != 1) return false;
    if (!ops_.walletUsable(fromWalletId) || !ops_.walletUsable(toWalletId))
      throw AppError::withMessage(QStringLiteral("That account is no longer available"));
    const QDateTime at = money::nowSeconds();
    const QDateTime newDay = localMidnight(day);
    QStringList wallets;
    OutboxTx out(db_);
    for (const auto& h : halves) {
      // The halves keep their ids and directions, and it is the wallet under them that changes.
      const QString target = h.direction() == QLatin1String("out") ? fromWalletId : toWalletId;
      db_.connection().run(
          QStringLiteral("UPDATE wallet_transactions SET wallet_id = ?, amount_paisa = ?, tx_date = ?, note = ?, "
                         "updated_at = ? WHERE id = ?"),
          target, amountPaisa, toUnixSeconds(newDay), note, toUnixSeconds(at), h.id());
      out.queueOutbox(kWalletTx, h.id(),
                      WalletOps::legPayload(h.copyWith({.updatedAt = at, .walletId = target, .amountPaisa = amountPaisa,
                                                        .txDate = newDay, .note = note})));
      // Both the old and the new wallet need a fresh balance. Changing A to B into A to C collects
      // A, B and C, with A listed once.
      money::appendOnce(wallets, h.walletId());
      money::appendOnce(wallets, target);
    }
    for (const auto& wid : wallets) ops_.pushCache(wid, at);
    const QString names = walletName(fromWalletId) + kArrow + walletName(toWalletId);
    offer({actorUserId, row->businessId(), QStringLiteral("wallet_edit"), kWalletTx, txId,
           QStringLiteral("Edited transfer ") + formatPaisa(amountPaisa) + kSep + names,
           undoOf({halves[0].id(), halves[1].id()})});
    Payload before;
    before.set("source", "transfer")
        .set("amount_paisa", row->amountPaisa())
        .set("date", dateOnly(row->txDate()))
        .set("note", row->note());
    Payload after;
    after.set("source", "transfer")
        .set("amount_paisa", amountPaisa)
        .set("date", dateOnly(newDay))
        .set("name", names)
        .set("note", note);
    out.writeEditLog({QStringLiteral("edit"), actorUserId, row->businessId(), txId, kWalletTx, before, after});
    return true;
  });
}

std::optional<WalletTransaction> WalletRepo::getTransaction(const QString& txId) {
  return money::rowById<WalletTransactionsTable>(db_, txId);
}

std::shared_ptr<Watch<QList<WalletTransaction>>> WalletRepo::watchLegsOf(const QString& source, const QString& sourceId) {
  AppDb* db = &db_;
  return db_.watch<QList<WalletTransaction>>([db, source, sourceId] {
    // A record not saved yet has an empty id; it gets an empty list without a query.
    if (sourceId.isEmpty()) return QList<WalletTransaction>{};
    // WalletOps holds just the database, so one is made for each run and the watch need not keep
    // the repository.
    return WalletOps(*db).liveLegsFor(source, sourceId);
  });
}

std::shared_ptr<Watch<QList<WalletTransaction>>> WalletRepo::watchTrashedTransactions(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<WalletTransaction>>([db, businessId] {
    // Lists only moves whose wallet is live, as restoreTransaction() refuses the others. Legs of
    // records are left out because they come back through their record.
    return query::queryList<WalletTransactionsTable>(
        db->connection(),
        QStringLiteral("SELECT t.* FROM wallet_transactions t JOIN wallets w ON w.id = t.wallet_id AND w.deleted_at IS "
                       "NULL WHERE t.business_id = ? AND t.deleted_at IS NOT NULL AND t.source IN ('manual', 'adjust', "
                       "'transfer') ORDER BY t.deleted_at DESC"),
        businessId);
  });
}

}  // namespace qirvane
