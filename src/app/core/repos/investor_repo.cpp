/*
 * Keeps investor records, their ledger lines, the wallet moves behind those lines and the capital
 * stored on the record in step with one another. Adding or editing a line runs in one transaction:
 * the investor is checked to be live, an opening line is supplied if needed, the line is written,
 * its wallet moves are posted, and capital is recomputed from the live lines. The line's id is the
 * source id of its wallet moves, which is how a later edit or delete finds them to reverse.
 * Deletes stamp rows with a time and a user, and the ledger queries skip stamped rows.
 */
#include "core/repos/investor_repo.h"

#include <array>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/money_directions.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ops.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::Investor;
using db::InvestorsCompanion;
using db::InvestorsTable;
using db::InvestorTxn;
using db::InvestorTxnsCompanion;
using db::InvestorTxnsTable;

namespace {
// The texts stored in a line's kind column, in the same order as InvestorTxnKind: both conversions
// below go by position. Reordering one without the other would give stored lines another meaning,
// and a new enum value needs its text here or the lookup reads past the array.
constexpr std::array<const char*, 7> kInvestorKinds{"opening",    "invest_in",        "invest_out", "profit_add",
                                                     "profit_pay", "profit_to_invest", "adjust"};

// The note shown on wallet moves: the investor's name, then a middle dot and the trimmed note. A
// missing or blank note leaves the name alone, with no trailing dot.
QString investorLegNote(const Investor& i, const std::optional<QString>& note) {
  if (note && !note->trimmed().isEmpty()) return i.name() + QStringLiteral(" \u00B7 ") + note->trimmed();
  return i.name();
}

// Strings come back without their JSON quotes; other values come back as their JSON text, so the
// number 12 reads as "12".
QString investorJsonText(const Payload::Json& v) {
  if (v.is_string()) return fromStd(v.get<std::string>());
  return fromStd(v.dump());
}

const QString kInvestorTxnSql = QStringLiteral("SELECT * FROM investor_txns WHERE investor_id = ? AND deleted_at IS NULL");
}  // namespace

// Text other than "working", the empty string included, reads as sleeping, so an unknown kind
// never fails here.
InvestorKind investorKindOf(const QString& text) {
  return text == QLatin1String("working") ? InvestorKind::working : InvestorKind::sleeping;
}
QString investorKindText(InvestorKind kind) {
  return kind == InvestorKind::working ? QStringLiteral("working") : QStringLiteral("sleeping");
}
QString workShareKindText(WorkShareKind kind) {
  switch (kind) {
    case WorkShareKind::amount: return QStringLiteral("amount");
    case WorkShareKind::percent: return QStringLiteral("percent");
    case WorkShareKind::none: break;
  }
  return QStringLiteral("none");
}
QString investorTxnKindText(InvestorTxnKind kind) { return QString::fromLatin1(kInvestorKinds[size_t(kind)]); }
// Unknown text gives nullopt instead of a default kind: investorTotals then leaves the line out of
// the sums, and updateTxn refuses to edit it.
std::optional<InvestorTxnKind> investorTxnKindOf(const QString& text) {
  for (size_t i = 0; i < kInvestorKinds.size(); ++i)
    if (text == QLatin1String(kInvestorKinds[i])) return InvestorTxnKind(i);
  return std::nullopt;
}
// A name-based UUID: the same investor id gives the same line id on every device, so two devices
// that supply the opening line apart write one row and do not double the capital.
QString investorOpeningIdFor(const QString& investorId) {
  return uuidV5Url(QStringLiteral("qirvane:invopen:") + investorId);
}

// Sums lines by kind. Example: opening 1000, profit_add 300, profit_to_invest 200 and invest_out
// 100 give capital 1100 (1000 + 200 - 100), profit added 300 and profit moved to capital 200.
InvestorTotals investorTotals(const QList<InvestorLine>& lines) {
  InvestorTotals t;
  for (const auto& l : lines) {
    ++t.lines;
    const auto k = investorTxnKindOf(l.kind);
    // A line of unknown kind is already counted in lines but moves no sum.
    if (!k) continue;
    switch (*k) {
      case InvestorTxnKind::opening:
      case InvestorTxnKind::investIn:
      // An adjust line is added with its own sign, so a negative amount lowers capital.
      case InvestorTxnKind::adjust: t.capitalPaisa += l.amountPaisa; break;
      case InvestorTxnKind::profitToInvest:
        // Profit turned into capital counts twice on purpose: it raises capital, and it is tallied
        // apart because profitAddedPaisa and profitPaidPaisa do not show it.
        t.capitalPaisa += l.amountPaisa;
        t.profitToCapitalPaisa += l.amountPaisa;
        break;
      case InvestorTxnKind::investOut: t.capitalPaisa -= l.amountPaisa; break;
      case InvestorTxnKind::profitAdd: t.profitAddedPaisa += l.amountPaisa; break;
      case InvestorTxnKind::profitPay: t.profitPaidPaisa += l.amountPaisa; break;
    }
  }
  return t;
}

// Label and value are stored trimmed, and a field with either one blank is dropped, so it does not
// come back from decodeInvestorFields. With no fields left the text is "[]".
QString encodeInvestorFields(const QList<InvestorField>& fields) {
  auto list = Payload::Json::array();
  for (const auto& f : fields) {
    const QString label = f.label.trimmed();
    const QString value = f.value.trimmed();
    if (label.isEmpty() || value.isEmpty()) continue;
    Payload::Json o = Payload::Json::object();
    o["label"] = toStd(label);
    o["type"] = toStd(f.type);
    o["value"] = toStd(value);
    list.push_back(std::move(o));
  }
  return fromStd(list.dump());
}

// Never throws on bad text: empty input, broken JSON, a root that is not an array or a single
// element that is not an object gives an empty list, not a partial one.
QList<InvestorField> decodeInvestorFields(const QString& text) {
  if (text.isEmpty()) return {};
  try {
    const auto j = Payload::Json::parse(toStd(text));
    if (!j.is_array()) return {};
    QList<InvestorField> out;
    for (const auto& e : j) {
      if (!e.is_object()) return {};
      // A missing or null key takes the fallback, so an entry stored without a type reads as
      // "text".
      auto field = [&e](const char* key, const QString& fallback) {
        const auto it = e.find(key);
        return it == e.end() || it->is_null() ? fallback : investorJsonText(*it);
      };
      out.append({field("label", QString()), field("type", QStringLiteral("text")), field("value", QString())});
    }
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

InvestorCapitalNegative::InvestorCapitalNegative(qint64 availablePaisa)
    : std::runtime_error("InvestorCapitalNegative(" + std::to_string(availablePaisa) + ")"), available_(availablePaisa) {}

QString InvestorCapitalNegative::text() const {
  return QStringLiteral("InvestorCapitalNegative(") + QString::number(available_) + QLatin1Char(')');
}

// Finds the row by id alone, so a trashed investor can come back too; callers that need a live one
// check deletedAt or use requireLive.
std::optional<Investor> InvestorRepo::getInvestor(const QString& id) { return money::rowById<InvestorsTable>(db_, id); }

std::shared_ptr<Watch<std::optional<Investor>>> InvestorRepo::watchInvestor(const QString& id) {
  // The query holds the AppDb pointer, not this repo, so a watch may outlive the InvestorRepo that
  // made it but not the AppDb.
  AppDb* db = &db_;
  return db_.watch<std::optional<Investor>>([db, id] { return money::rowById<InvestorsTable>(*db, id); });
}

std::shared_ptr<Watch<QList<Investor>>> InvestorRepo::watchInvestors(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<Investor>>([db, businessId] {
    return query::queryList<InvestorsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM investors WHERE business_id = ? AND deleted_at IS NULL ORDER BY position, "
                       "lower(name)"),
        businessId);
  });
}

QString InvestorRepo::createInvestor(const QString& actorUserId, const QString& businessId, const InvestorDetails& d) {
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx out(db_);
    out.insert<InvestorsTable>(InvestorsCompanion::insert(
        id, businessId, d.name,
        {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .phone = d.phone, .whatsapp = d.whatsapp,
         .shopName = d.shopName, .kind = investorKindText(d.kind), .workShareKind = workShareKindText(d.workShareKind),
         .workShareValue = d.workShareValue, .amountPaisa = d.amountPaisa, .note = d.note,
         .extraJson = encodeInvestorFields(d.fields)}));
    // The opening line carries the same amount as the record, so stored capital and ledger agree
    // from the start without a rebuild. A zero amount writes no line.
    if (d.amountPaisa != 0)
      out.insert<InvestorTxnsTable>(InvestorTxnsCompanion::insert(
          uuidV7(), businessId, id, QStringLiteral("opening"), d.amountPaisa, localMidnight(at),
          {.createdAt = at, .createdBy = actorUserId, .updatedAt = at}));
  });
  return id;
}

void InvestorRepo::updateInvestor(const Investor& investor, const InvestorDetails& d) {
  db_.transaction([&] {
    OutboxTx out(db_);
    out.requireLive<InvestorsTable>(investor.id());
    InvestorsCompanion c;
    c.id = investor.id();
    c.name = d.name;
    c.phone = d.phone;
    c.whatsapp = d.whatsapp;
    c.shopName = d.shopName;
    c.kind = investorKindText(d.kind);
    c.workShareKind = workShareKindText(d.workShareKind);
    c.workShareValue = d.workShareValue;
    c.note = d.note;
    c.extraJson = encodeInvestorFields(d.fields);
    c.updatedAt = money::nowSeconds();
    out.update<InvestorsTable>(c);
  });
}

void InvestorRepo::deleteInvestor(const Investor& investor, const QString& actorUserId) {
  const QDateTime stamp = money::nowSeconds();
  db_.transaction([&] {
    // An investor trashed meanwhile (on another page, or by a pull of another device's
    // delete) or removed for good is refused as gone: his trash stamp, his khata and
    // his wallet moves stay as that delete left them.
    OutboxTx out(db_);
    out.requireLive<InvestorsTable>(investor.id());
    WalletOps ops(db_);
    // The lines go to the trash along with the investor, under the same stamp, and the wallet
    // moves of each are reversed first. Capital is not rebuilt, so the record keeps its last
    // stored figure.
    for (const auto& t : txnsOf(investor.id())) {
      ops.reverseSourceTransactions(t.id(), actorUserId, false);
      InvestorTxnsCompanion c;
      c.id = t.id();
      c.deletedAt = std::optional<QDateTime>(stamp);
      c.deletedBy = std::optional<QString>(actorUserId);
      c.updatedAt = stamp;
      out.update<InvestorTxnsTable>(c);
    }
    InvestorsCompanion c;
    c.id = investor.id();
    c.deletedAt = std::optional<QDateTime>(stamp);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = stamp;
    out.update<InvestorsTable>(c);
  });
}

QList<InvestorTxn> InvestorRepo::txnsOf(const QString& investorId) {
  return query::queryList<InvestorTxnsTable>(db_.connection(), kInvestorTxnSql, investorId);
}

std::shared_ptr<Watch<QList<InvestorTxn>>> InvestorRepo::watchTxns(const QString& investorId) {
  AppDb* db = &db_;
  return db_.watch<QList<InvestorTxn>>([db, investorId] {
    return query::queryList<InvestorTxnsTable>(db->connection(), kInvestorTxnSql + QStringLiteral(" ORDER BY tx_date "
                                                                                                  "DESC, id DESC"),
                                               investorId);
  });
}

// Groups the live lines by investor id. An investor without lines has no key, and the query sets
// no order within a list.
std::shared_ptr<Watch<QHash<QString, QList<InvestorTxn>>>> InvestorRepo::watchAllTxns(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QHash<QString, QList<InvestorTxn>>>([db, businessId] {
    QHash<QString, QList<InvestorTxn>> out;
    for (const auto& t : query::queryList<InvestorTxnsTable>(
             db->connection(), QStringLiteral("SELECT * FROM investor_txns WHERE business_id = ? AND deleted_at IS NULL"),
             businessId))
      out[t.investorId()].append(t);
    return out;
  });
}

// Recomputes capital from the live lines and stores it. Call it inside the transaction of the
// change and after the line is written, so that the exception abandons the whole change.
// aboutTxnId names the line being added or edited.
void InvestorRepo::rebuildCapital(const Investor& investor, const std::optional<QString>& aboutTxnId) {
  // Read afresh, because the caller's copy may hold an older amount and the comparison below would
  // then skip or repeat a write.
  const Investor row = getInvestor(investor.id()).value_or(investor);
  QList<InvestorLine> lines, without;
  for (const auto& t : txnsOf(row.id())) {
    lines.append({t.kind(), t.amountPaisa()});
    if (!aboutTxnId || t.id() != *aboutTxnId) without.append({t.kind(), t.amountPaisa()});
  }
  const qint64 capital = investorTotals(lines).capitalPaisa;
  // The exception reports what was there without the changed line. Example: opening 1000,
  // invest_in 500 and a new invest_out of 2000 give -500, so it carries 1500. After a delete no
  // line is named, both sums are the same negative figure, and it carries 0.
  if (capital < 0) throw InvestorCapitalNegative(std::max<qint64>(0, investorTotals(without).capitalPaisa));
  // Unchanged capital, as after a profit_add line, writes nothing and leaves updatedAt alone.
  if (capital == row.amountPaisa()) return;
  InvestorsCompanion c;
  c.id = row.id();
  c.amountPaisa = capital;
  c.updatedAt = money::nowSeconds();
  OutboxTx(db_).update<InvestorsTable>(c);
}

// Turns capital that stands only on the record into a ledger line. Example: a record with 1000 and
// no lines gets an opening line of 1000, so adding invest_in 500 rebuilds to 1500; without it the
// rebuild would give 500 and lose the 1000.
void InvestorRepo::ensureOpeningLine(const Investor& investor, const QString& actorUserId) {
  const Investor row = getInvestor(investor.id()).value_or(investor);
  if (row.amountPaisa() == 0 || !txnsOf(row.id()).isEmpty()) return;
  const QString id = investorOpeningIdFor(row.id());
  // If a row already has the derived id, even a trashed one, or a tombstone records its removal,
  // the opening line is not written again.
  if (money::rowById<InvestorTxnsTable>(db_, id)) return;
  if (money::isTombstoned(db_, row.businessId(), QStringLiteral("investor_txns"), id)) return;
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx(db_).insert<InvestorTxnsTable>(InvestorTxnsCompanion::insert(
        id, row.businessId(), row.id(), QStringLiteral("opening"), row.amountPaisa(), localMidnight(row.createdAt()),
        {.createdAt = at, .createdBy = actorUserId, .updatedAt = at}));
  });
}

// Writes one ledger line with its wallet moves and returns its id. A caller may pass txnId to fix
// the id, as the posting of a split share does so that devices agree on it; otherwise a new one is
// made.
QString InvestorRepo::addTxn(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                             const Investor& investor, InvestorTxnKind kind, const QDateTime& txDate,
                             const QList<WalletLeg>& legsIn, const std::optional<QString>& note,
                             const std::optional<QString>& splitShareId, const std::optional<QString>& txnId) {
  const QString id = txnId.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  const QString kindText = investorTxnKindText(kind);
  const auto direction = investorWalletDirectionOf(kindText);
  // Legs are dropped for a kind that has no wallet direction, so such a line never touches a
  // wallet even if legs were passed.
  const QList<WalletLeg> legs = direction ? legsIn : QList<WalletLeg>{};
  const QDateTime day = localMidnight(txDate);
  db_.transaction([&] {
    // A line for an investor trashed meanwhile would move money no list shows.
    OutboxTx(db_).requireLive<InvestorsTable>(investor.id());
    WalletOps(db_).requireWalletsLive(legs);
    // Must come before the insert: it acts only while the investor has no live lines, and the new
    // line would stop it.
    ensureOpeningLine(investor, actorUserId);
    std::optional<QString> primary;
    // The line itself stores just the primary leg's wallet; the full division over wallets is in
    // the moves posted below.
    if (!legs.isEmpty()) primary = primaryLegOf(legs).walletId;
    OutboxTx(db_).insert<InvestorTxnsTable>(InvestorTxnsCompanion::insert(
        id, businessId, investor.id(), kindText, amountPaisa, day,
        {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .walletId = primary, .splitShareId = splitShareId,
         .note = note}));
    // The split gets the amount without its sign, so a line of -500 is posted as 500; the
    // direction comes from the kind alone.
    if (!legs.isEmpty())
      WalletOps(db_).addSplitInTx({actorUserId, businessId, *direction, legs, investorLegNote(investor, note),
                                   QStringLiteral("investor"), id, amountPaisa < 0 ? -amountPaisa : amountPaisa, day});
    rebuildCapital(investor, id);
  });
  return id;
}

// Rewrites a line and its wallet moves. Returns false, where the deletes throw, when the investor
// or the line has gone meanwhile or the stored kind is unknown. The link to a split share is not
// among the fields set, so an edited posting still counts as posted.
bool InvestorRepo::updateTxn(const QString& actorUserId, qint64 amountPaisa, const Investor& investor,
                             InvestorTxnKind kind, const QList<WalletLeg>& legsIn, const std::optional<QString>& note,
                             const QDateTime& txDate, const InvestorTxn& txn) {
  if (!investorTxnKindOf(txn.kind())) return false;
  const QDateTime at = money::nowSeconds();
  const QString kindText = investorTxnKindText(kind);
  const auto direction = investorWalletDirectionOf(kindText);
  const QList<WalletLeg> legs = direction ? legsIn : QList<WalletLeg>{};
  const QDateTime day = localMidnight(txDate);
  return db_.transaction([&] {
    if (!OutboxTx(db_).isLive<InvestorsTable>(investor.id())) return false;
    ensureOpeningLine(investor, actorUserId);
    // The stored row decides, not the caller's copy, which may predate a delete.
    const auto row = money::rowById<InvestorTxnsTable>(db_, txn.id());
    if (!row || row->deletedAt()) return false;
    WalletOps ops(db_);
    ops.requireWalletsLive(legs);
    // The old moves are reversed before new ones are posted under the same source id; in the other
    // order the reversal would meet the new moves as well.
    ops.reverseSourceTransactions(row->id(), actorUserId, false);
    InvestorTxnsCompanion c;
    c.id = row->id();
    c.kind = kindText;
    c.amountPaisa = amountPaisa;
    c.txDate = day;
    // An edit that leaves no legs clears the stored wallet, so the line does not go on naming one
    // its money no longer touches.
    c.walletId = legs.isEmpty() ? std::optional<QString>() : std::optional<QString>(primaryLegOf(legs).walletId);
    c.note = note;
    c.updatedAt = at;
    OutboxTx(db_).update<InvestorTxnsTable>(c);
    if (!legs.isEmpty())
      ops.addSplitInTx({actorUserId, row->businessId(), *direction, legs, investorLegNote(investor, note),
                        QStringLiteral("investor"), row->id(), amountPaisa < 0 ? -amountPaisa : amountPaisa, day});
    rebuildCapital(investor, row->id());
    return true;
  });
}

void InvestorRepo::deleteTxn(const InvestorTxn& txn, const Investor& investor, const QString& actorUserId) {
  const QDateTime stamp = money::nowSeconds();
  db_.transaction([&] {
    // A line trashed meanwhile, or one of an investor who went, is refused as gone: its
    // wallet moves are not reversed twice nor its stamp moved.
    OutboxTx out(db_);
    out.requireLive<InvestorTxnsTable>(txn.id());
    out.requireLive<InvestorsTable>(investor.id());
    WalletOps(db_).reverseSourceTransactions(txn.id(), actorUserId, false);
    InvestorTxnsCompanion c;
    c.id = txn.id();
    c.deletedAt = std::optional<QDateTime>(stamp);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = stamp;
    out.update<InvestorTxnsTable>(c);
    // The line is already stamped, so the sum leaves it out. Deleting an invest_in of 1000 while
    // an invest_out of 800 stands would give -800 and is refused.
    rebuildCapital(investor);
  });
}

}  // namespace qirvane
