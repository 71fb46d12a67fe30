/*
 * Holds the decisions behind the wallet screens as plain functions: stored wallets, transactions
 * and typed values go in, and labels, icons, lists, flags or save requests come out. The account
 * form starts from walletFormInputOf, is checked by walletFormDirty, gets its name or error from
 * walletFormName, and is saved through walletFormNew or walletFormUpdate with that name. An
 * account's list takes rows newest first, and walletGroupRows, walletRunningBalances and
 * walletTxRankNewest rely on one shared order. Amounts are whole paisa, and a transaction's sign
 * comes from its direction. No state is kept between calls.
 */
#include "features/common/money/wallet_screen_logic.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"

namespace qirvane {

using db::Wallet;
using db::WalletTransaction;

QString walletSourceLabel(const Strings& s, const QString& source) {
  const auto keyed = [&](const char* key, const char* fallback) {
    return textOr(s.extraTexts(), QString::fromLatin1(key), QString::fromLatin1(fallback));
  };
  if (source == u"manual") return s[Txt::byHand];
  if (source == u"adjust") return QStringLiteral("Balance set");
  if (source == u"transfer") return QStringLiteral("Transfer");
  if (source == u"expense") return s[Txt::cbExpense];
  if (source == u"drawing") return s[Txt::tookHome];
  if (source == u"capital") return s[Txt::investorMoney];
  if (source == u"investor") return keyed("walletSrcInvestor", "Investor");
  if (source == u"entry") return QStringLiteral("Khata entry");
  if (source == u"supplier_payment") return s[Txt::supplierPayment];
  if (source == u"counter_sale") return QStringLiteral("Counter sale");
  if (source == u"employee") return keyed("walletSrcEmployee", "Employee");
  if (source == u"loan") return keyed("walletSrcLoan", "Loan");
  return source;
}

QString walletIconName(const Wallet& w) {
  // The drawer is tested before the kinds because its kind is "cash" too, and it would otherwise
  // get the "payments" icon.
  if (isDrawerWallet(w)) return QStringLiteral("point_of_sale");
  if (w.kind() == u"cash") return QStringLiteral("payments");
  if (w.kind() == u"bank") return QStringLiteral("account_balance");
  if (w.kind() == u"mobile_wallet") return QStringLiteral("smartphone");
  return QStringLiteral("wallet");
}

QString walletKindIcon(const QString& kind) {
  if (kind == u"cash") return QStringLiteral("outlined/payments");
  if (kind == u"bank") return QStringLiteral("outlined/account_balance");
  if (kind == u"mobile_wallet") return QStringLiteral("outlined/smartphone");
  return QStringLiteral("outlined/wallet");
}

QString walletIconPath(const Wallet& w) {
  const QString named = QStringLiteral("outlined/") + walletIconName(w);
  return IconRegistry::has(named) ? named : QStringLiteral("outlined/wallet");
}

bool walletMatchesQuery(const Strings& s, const Wallet& w, const QString& query) {
  if (query.isEmpty()) return true;
  // Only the stored text is lowered here, not the query. A query of "cash" finds "Cash box", while
  // "Cash" would find nothing.
  const auto has = [&](const QString& t) { return t.toLower().contains(query); };
  // A column without a value counts as no match.
  const auto hasOpt = [&](const std::optional<QString>& t) { return t && has(*t); };
  if (has(walletDisplayName(s, w)) || hasOpt(w.providerName()) || hasOpt(w.accountTitle()) || hasOpt(w.accountNo()) ||
      hasOpt(w.accountNoLast4()) || hasOpt(w.iban()) || hasOpt(w.branchCode()) || hasOpt(w.branchName()))
    return true;
  for (const WalletField& f : decodeWalletFields(w.customFieldsJson())) {
    if (has(f.label)) return true;
    // A photo's value is a stored reference and not something a user would read, so a photo field
    // is found by its label alone.
    if (f.type != u"photo" && has(f.value)) return true;
  }
  return false;
}

bool walletTotalCardShown(const QList<Wallet>& wallets, const QString& businessId, const WalletGroupPerms& perms,
                          bool canSeeTotal) {
  if (!canSeeTotal) return false;
  if (wallets.isEmpty()) return true;
  // Counts the wallets whose balance this viewer may see. With three wallets and two shown, the
  // total would give away the third by subtraction, so a partly hidden list gets no card.
  int shown = 0;
  for (const Wallet& w : wallets)
    if (walletGroupAllowed(w, businessId, perms.drawer, perms.hand, perms.other)) ++shown;
  if (shown == wallets.size()) return true;
  // A single hidden wallet is refused because the total would be exactly its balance. With two or
  // more, all hidden, the sum does not tell any one of them.
  return wallets.size() >= 2 && shown == 0;
}

// Adds every wallet given, whatever the viewer may see; the right to show the sum is decided
// separately by walletTotalCardShown. An empty list gives 0.
qint64 walletTotalBalance(const QList<Wallet>& wallets) {
  qint64 sum = 0;
  for (const Wallet& w : wallets) sum += w.balancePaisa();
  return sum;
}

QList<Wallet> walletReorder(QList<Wallet> wallets, int oldIndex, int newIndex) {
  // newIndex may equal the list's size, which means a drop after the last item, but oldIndex must
  // name an existing item. Indexes out of range return the list unchanged.
  if (oldIndex < 0 || oldIndex >= wallets.size() || newIndex < 0 || newIndex > wallets.size()) return wallets;
  const Wallet moved = wallets.takeAt(oldIndex);
  // Taking the item out moves everything behind it up by one. In A B C D, moving 0 to 3 leaves B C
  // D and inserts at 2, giving B C A D; moving 3 to 1 inserts at 1, giving A D B C.
  wallets.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, moved);
  return wallets;
}

// The id settles rows with equal times, so different rows always have a fixed order and a row is
// never newer than itself, as a sort needs. The SQL in walletTxRankNewest spells out the same
// three keys, so the two must change together.
bool walletTxNewerFirst(const WalletTransaction& a, const WalletTransaction& b) {
  if (a.txDate() != b.txDate()) return a.txDate() > b.txDate();
  if (a.createdAt() != b.createdAt()) return a.createdAt() > b.createdAt();
  return a.id() > b.id();
}

// ---- Account form ----------------------------------------------------------------------

bool walletKindHasBranch(const QString& kind) { return kind == u"bank" || kind == u"other"; }

WalletFormName walletFormName(const WalletFormInput& in, bool fixedCash, const std::optional<Wallet>& stored) {
  // The fixed cash account ignores whatever was typed and keeps its stored name; the built-in name
  // serves only when there is no stored wallet.
  if (fixedCash) return {stored ? stored->name() : QStringLiteral("Cash in drawer"), WalletNameError::none};
  if (in.kind == u"other") {
    const QString n = in.name.trimmed();
    if (n.isEmpty()) return {{}, WalletNameError::accountName};
    return {n, WalletNameError::none};
  }
  // Kinds other than "other" take their name from the provider and holder and do not read in.name.
  // Provider "Bank A" with holder "Shop" is saved as "Shop", and with a blank holder as "Bank A";
  // a blank provider is an error even when a holder is typed.
  const QString provider = in.provider.trimmed();
  if (provider.isEmpty()) return {{}, WalletNameError::provider};
  const QString holder = in.holder.trimmed();
  return {holder.isEmpty() ? provider : holder, WalletNameError::none};
}

QList<WalletField> walletFormFields(const QList<WalletFormRow>& rows) {
  QList<WalletField> out;
  for (const WalletFormRow& r : rows) {
    // A photo's reference is kept exactly as stored, and only typed text is trimmed.
    const QString value = r.type == u"photo" ? r.value : r.value.trimmed();
    if (value.isEmpty()) continue;
    // WalletField takes value before type, while WalletFormRow takes type before value. All are
    // strings, so the compiler would not notice a swap.
    out.append(WalletField{r.label.trimmed(), value, r.type});
  }
  return out;
}

WalletFormInput walletFormInputOf(const Wallet& w) {
  WalletFormInput in;
  in.kind = w.kind();
  in.name = w.name();
  in.provider = w.providerName().value_or(QString());
  in.holder = w.accountTitle().value_or(QString());
  in.accountNo = w.accountNo().value_or(QString());
  in.iban = w.iban().value_or(QString());
  in.branchCode = w.branchCode().value_or(QString());
  in.branchName = w.branchName().value_or(QString());
  // A zero opening balance is shown as an empty field rather than as a zero. walletFormDirty
  // compares the opening as paisa and not as text.
  in.opening = w.openingPaisa() == 0 ? QString() : rupeesFromPaisa(w.openingPaisa());
  in.openingAsOf = w.openingAsOf();
  for (const WalletField& f : decodeWalletFields(w.customFieldsJson()))
    in.rows.append(WalletFormRow{f.label, f.type, f.value, std::nullopt});
  return in;
}

bool walletFormDirty(const WalletFormInput& in, const std::optional<Wallet>& stored, bool editing, bool saving) {
  // While a save runs the form never counts as changed, whatever it holds.
  if (saving) return false;
  if (!editing) {
    for (const QString* t : {&in.name, &in.provider, &in.holder, &in.accountNo, &in.iban, &in.branchCode,
                             &in.branchName, &in.opening})
      if (!t->trimmed().isEmpty()) return true;
    // A row with only a label does not count as typed work, in line with walletFormFields, which
    // would drop it anyway.
    for (const WalletFormRow& r : in.rows)
      if (!r.value.trimmed().isEmpty()) return true;
    // The values here are the defaults of WalletFormInput. Picking another kind or setting an
    // opening date makes a new form dirty even when no text was typed, so these must change along
    // with the struct's defaults.
    return !(in.kind == u"bank" && !in.openingAsOf);
  }
  // The stored wallet is not there to compare with, so nothing can be called changed.
  if (!stored) return false;
  // A column without a value equals an empty field, so opening and closing the form of a wallet
  // without an IBAN is no change.
  const auto same = [](const QString& typed, const std::optional<QString>& col) {
    return typed.trimmed() == col.value_or(QString());
  };
  // The custom fields are compared after both sides pass through the same encoder. The spacing of
  // the stored JSON therefore makes no difference, and neither does a new row that has no value
  // yet.
  const bool unchanged =
      in.name.trimmed() == stored->name() && same(in.provider, stored->providerName()) &&
      same(in.holder, stored->accountTitle()) && same(in.accountNo, stored->accountNo()) &&
      same(in.iban, stored->iban()) && same(in.branchCode, stored->branchCode()) &&
      same(in.branchName, stored->branchName()) && paisaFromText(in.opening) == stored->openingPaisa() &&
      in.openingAsOf == stored->openingAsOf() && in.kind == stored->kind() &&
      encodeWalletFields(walletFormFields(in.rows)) ==
          encodeWalletFields(decodeWalletFields(stored->customFieldsJson()));
  return !unchanged;
}

namespace {
// Blank text becomes no value at all, so a cleared field is passed on as missing and not as an
// empty string.
std::optional<QString> optText(const QString& t) {
  const QString v = t.trimmed();
  if (v.isEmpty()) return std::nullopt;
  return v;
}
}  // namespace

// Uses the name it is given and does not look at in.name or check anything. Call walletFormName
// first and go on only when its error is none.
NewWallet walletFormNew(const WalletFormInput& in, const QString& name, const QString& actor,
                        const QString& businessId) {
  NewWallet w;
  w.actorUserId = actor;
  w.businessId = businessId;
  w.kind = in.kind;
  w.name = name;
  w.providerName = optText(in.provider);
  w.accountTitle = optText(in.holder);
  w.accountNo = optText(in.accountNo);
  w.iban = optText(in.iban);
  // Branch text typed before the kind was switched, say from "bank" to "mobile_wallet", is still
  // in the form; this test keeps it out of the saved wallet.
  if (walletKindHasBranch(in.kind)) {
    w.branchCode = optText(in.branchCode);
    w.branchName = optText(in.branchName);
  }
  w.customFields = walletFormFields(in.rows);
  w.openingPaisa = paisaFromText(in.opening);
  w.openingAsOf = in.openingAsOf;
  return w;
}

WalletUpdate walletFormUpdate(const WalletFormInput& in, const QString& name, const QString& actor,
                              const Wallet& stored, bool fixedCash) {
  WalletUpdate u;
  u.walletId = stored.id();
  u.actorUserId = actor;
  // The fixed cash account keeps its stored kind whatever the form holds. The branch test further
  // down reads u.kind for this reason, so that it follows the kind being saved.
  u.kind = fixedCash ? stored.kind() : in.kind;
  u.name = name;
  u.providerName = optText(in.provider);
  u.accountTitle = optText(in.holder);
  u.accountNo = optText(in.accountNo);
  // A wallet may know only the last four digits. With no full number typed or stored, those digits
  // are carried over, or saving any other change would lose them. When a stored full number is
  // cleared in the form, they are left out along with it.
  if (!u.accountNo && stored.accountNo().value_or(QString()).isEmpty()) u.accountNoLast4 = stored.accountNoLast4();
  u.iban = optText(in.iban);
  if (walletKindHasBranch(u.kind)) {
    u.branchCode = optText(in.branchCode);
    u.branchName = optText(in.branchName);
  }
  u.customFields = walletFormFields(in.rows);
  u.openingPaisa = paisaFromText(in.opening);
  u.openingAsOf = in.openingAsOf;
  return u;
}

// ---- Money moves ----------------------------------------------------------------------

bool walletSameDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }

std::optional<qint64> walletBelowZero(qint64 available, qint64 typedPaisa, bool goingOut) {
  // Incoming money and amounts under 1 paisa cannot take the balance below zero.
  if (!goingOut || typedPaisa < 1) return std::nullopt;
  const qint64 result = available - typedPaisa;
  // Exactly zero is still fine: from 500, typing 500 gives no warning, and typing 700 returns
  // -200.
  if (result >= 0) return std::nullopt;
  return result;
}

QString walletBelowZeroText(const Strings& s, qint64 result, bool balanceAllowed, const QString& currency) {
  QString text = s[Txt::takesBalanceBelowZero];
  // The resulting figure gives the balance away, since -200 after typing 700 means 500 was there.
  // It is added only for a viewer who may see balances.
  if (balanceAllowed) text += QStringLiteral(" (") + formatPaisa(result, currency) + QLatin1Char(')');
  return text;
}

qint64 walletAvailableForEdit(qint64 balance, const std::optional<WalletTransaction>& edited) {
  if (!edited) return balance;
  // Takes the edited record back out of the balance. With a balance of 1000, an "in" of 300 leaves
  // 700 and an outgoing 300 gives 1300; every direction other than "in" counts as outgoing.
  return edited->direction() == u"in" ? balance - edited->amountPaisa() : balance + edited->amountPaisa();
}

bool walletMoveDirty(const WalletMoveForm& f, const std::optional<WalletTransaction>& loaded, bool editing,
                     bool saving) {
  if (saving) return false;
  // In a new move only the amount and the note count; a changed direction or date alone does not
  // make it dirty.
  if (!editing) return !f.amount.trimmed().isEmpty() || !f.note.trimmed().isEmpty();
  if (!loaded) return false;
  // The amount is compared as paisa, not as text, and the date by its day alone, so a different
  // time on the same day is no change.
  return paisaFromText(f.amount) != loaded->amountPaisa() ||
         f.note.trimmed() != loaded->note().value_or(QString()) || f.dir != loaded->direction() ||
         !walletSameDay(f.date, loaded->txDate());
}

bool walletEntryRestricted(const WalletTransaction& tx, const std::optional<QString>& assignedUser,
                           const std::optional<QSet<QString>>& assignedIds) {
  // Only khata entries can be restricted, and only for a viewer who has an assigned-user filter.
  if (tx.source() != u"entry" || !assignedUser) return false;
  // Errs towards hiding: while the assigned ids are not loaded, or when the row has no source id,
  // the entry counts as restricted.
  return !(assignedIds && tx.sourceId() && assignedIds->contains(*tx.sourceId()));
}

QString walletEntryTitle(const Strings& s, const WalletTransaction& tx, ZaatiMask mask, bool restricted) {
  // The personal mask is tested first, so it wins over a restriction and over any note.
  if (mask == ZaatiMask::personal) return s[Txt::personalExpense];
  const QString note = tx.note().value_or(QString()).trimmed();
  // The note is shown only when the mask is known and the entry may be read; otherwise the source
  // label stands in for it.
  if (mask == ZaatiMask::unknown || restricted || note.isEmpty()) return walletSourceLabel(s, tx.source());
  return note;
}

QList<WalletListItem> walletGroupRows(const QList<WalletTransaction>& rows, bool byDay,
                                      const std::optional<QDate>& openingDay) {
  QList<WalletListItem> out;
  std::optional<QDate> lastHeader;
  // Without an opening day there is nothing to place, so it counts as placed from the start.
  bool placed = !openingDay;
  // Adds the opening row under its day's header, reusing the header when that day was the last one
  // written. With the opening on the 5th and rows on the 7th, 5th and 3rd, by day, the list is
  // header 7, row, header 5, row, opening, header 3, row.
  const auto emitOpening = [&] {
    placed = true;
    if (!(lastHeader && *lastHeader == *openingDay)) {
      out.append({WalletListItem::Kind::header, *openingDay, -1});
      lastHeader = *openingDay;
    }
    out.append({WalletListItem::Kind::opening, *openingDay, -1});
  };
  for (int i = 0; i < rows.size(); ++i) {
    // Days are local days, as in walletOpeningDay; the two must agree or the opening would land
    // beside the wrong rows.
    const QDate day = rows[i].txDate().toLocalTime().date();
    // Checked before the row's own header is written, so the opening closes the later day and does
    // not fall under the earlier one.
    if (!placed && day < *openingDay) emitOpening();
    if (byDay && !(lastHeader && *lastHeader == day)) {
      out.append({WalletListItem::Kind::header, day, -1});
      lastHeader = day;
    }
    // The item holds an index and not the transaction, so it is good only for the same rows in the
    // same order.
    out.append({WalletListItem::Kind::row, day, i});
  }
  // Reached when no row is older than the opening day, which includes an empty list: that one
  // shows just a header and the opening.
  if (!placed) emitOpening();
  return out;
}

QString walletDayLabel(const Strings& s, const QDate& day, const QDateTime& now) {
  // The day passed in must be a local day too, as walletGroupRows makes them.
  const QDateTime local = now.toLocalTime();
  if (day == local.date()) return s[Txt::ledToday];
  if (day == local.addSecs(-86400).date()) return s[Txt::ledYesterday];
  return day.toString(QStringLiteral("dd/MM/yyyy"));
}

// Works backwards from the cached balance, so the rows must start at the wallet's newest one and
// have no gaps.
QHash<QString, qint64> walletRunningBalances(const QList<WalletTransaction>& rows, qint64 cached) {
  QHash<QString, qint64> out;
  qint64 after = cached;
  for (const WalletTransaction& tx : rows) {
    out.insert(tx.id(), after);
    // Undoes the row to get the balance before it. From 1000 with an "in" of 300 and then an
    // outgoing 200, the first row shows 1000, the second 700, and 900 is left for the next.
    after -= tx.direction() == u"in" ? tx.amountPaisa() : -tx.amountPaisa();
  }
  return out;
}

// A wallet without an opening date opens on the day it was created.
QDate walletOpeningDay(const Wallet& w) {
  return (w.openingAsOf() ? *w.openingAsOf() : w.createdAt()).toLocalTime().date();
}

std::optional<int> walletTxRankNewest(AppDb& db, const QString& walletId, const QString& txId) {
  const auto tx = query::queryOne<db::WalletTransactionsTable>(
      db.connection(), QStringLiteral("SELECT * FROM wallet_transactions WHERE id = ? LIMIT 1"), txId);
  if (!tx || tx->deletedAt() || tx->walletId() != walletId) return std::nullopt;
  const qint64 day = tx->txDate().toSecsSinceEpoch();
  const qint64 created = tx->createdAt().toSecsSinceEpoch();
  // Counts the rows that sort strictly before this one, so the newest has rank 0 and the result is
  // its index in the full list. The day and the created time are each bound twice, in the order of
  // the placeholders.
  return int(query::scalar<qint64>(
      db.connection(),
      QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE wallet_id = ? AND deleted_at IS NULL AND "
                     "(tx_date > ? OR (tx_date = ? AND (created_at > ? OR (created_at = ? AND id > ?))))"),
      walletId, day, day, created, created, txId));
}

bool walletTxDeletable(const QString& source) {
  return source == u"manual" || source == u"adjust" || source == u"transfer";
}

QString walletAddedByLabel(AppDb& db, const Strings& s, const std::optional<QString>& businessId,
                           const QString& userId) {
  // Comes before the business is needed, so the user's own entries are labelled even without one.
  if (currentUserId() == userId) return s[Txt::me];
  if (!businessId) return QStringLiteral("\u2014");
  // Only a live employee membership gives a name, and the oldest one is used if there are several.
  // The name is read from the permissions JSON.
  const auto perms = query::scalarOpt<QString>(
      db.connection(),
      QStringLiteral("SELECT permissions_json FROM business_members WHERE business_id = ? AND user_id = ? AND role = "
                     "'employee' AND deleted_at IS NULL ORDER BY created_at LIMIT 1"),
      *businessId, userId);
  if (!perms) return QStringLiteral("\u2014");
  return walletEmployeeName(*perms).value_or(QStringLiteral("\u2014"));
}

QString walletCurrencyOf(AppDb& db, const std::optional<QString>& businessId) {
  if (!businessId) return QStringLiteral("PKR");
  const QString c = query::scalar<QString>(db.connection(),
                                           QStringLiteral("SELECT currency FROM businesses WHERE id = ? LIMIT 1"),
                                           *businessId);
  // A blank currency counts as none.
  return c.trimmed().isEmpty() ? QStringLiteral("PKR") : c;
}

}  // namespace qirvane
