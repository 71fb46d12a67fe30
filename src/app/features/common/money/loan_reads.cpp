/*
 * Turns a person's stored loan lines into the values the loan screens show and filter by. The
 * small helpers at the top reduce lines to the shapes the ledger functions take, and the ledger's
 * balance then decides which past-due lines count as late. The board goes in stages: lines or
 * grouped sums become figures, figures are paired with people as rows, and the rows are narrowed
 * and sorted without touching the lines again. The rest encodes and decodes the JSON text kept for
 * phones, guarantors and photos, where unreadable text gives an empty list. Nothing here reads the
 * clock: late checks use the caller's now.
 */
#include "features/common/money/loan_reads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/l10n/language_notifier.h"
#include "core/format/khata_phone.h"

namespace qirvane {

using db::LoanPerson;
using db::LoanTxn;

namespace {
// Returns a reference, not a copy: either into the map or to one shared empty list. It holds only
// while the map lives unchanged, so don't keep it past the call or pass a temporary map.
const QList<LoanTxn>& loanLinesOf(const LoanTxnMap& lines, const QString& personId) {
  static const QList<LoanTxn> none;
  const auto it = lines.constFind(personId);
  return it == lines.constEnd() ? none : *it;
}
bool loanIsClosed(const LoanPerson& p) { return p.closedAt().has_value(); }
// Both ends are inclusive and compare calendar days in the machine's local time zone, so a time
// stored in UTC can fall on the neighbouring day. An absent end leaves that side open.
bool loanWithinDays(const QDateTime& t, const std::optional<QDate>& from, const std::optional<QDate>& to) {
  const QDate d = t.toLocalTime().date();
  if (from && d < *from) return false;
  if (to && d > *to) return false;
  return true;
}
QString loanLowerName(const LoanPerson& p) { return p.name().toLower(); }
// Lets an id or name stored as a JSON number or boolean still be read as text. Whole numbers go
// through qint64 because QString::number on a double keeps six significant digits: 1234567 would
// come out as "1.23457e+06". Null, arrays and objects give an empty string.
QString loanJsonText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) {
    const double d = v.toDouble();
    if (d == double(qint64(d))) return QString::number(qint64(d));
    return QString::number(d);
  }
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}
// Blank text, malformed JSON and valid JSON that is not an array all give nullopt, so the decoders
// have a single failure case to handle.
std::optional<QJsonArray> loanArrayOf(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  return doc.array();
}
QString loanCompact(const QJsonArray& a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); }
}  // namespace

// Shares its name with the map lookup above; the argument list picks between them, and
// loanBalanceFor nests one inside the other.
QList<LoanLine> loanLinesOf(const QList<LoanTxn>& txns) {
  QList<LoanLine> out;
  out.reserve(txns.size());
  for (const auto& t : txns) out.append({t.kind(), t.amountPaisa()});
  return out;
}

QList<LoanDueLine> loanDueLinesOf(const QList<LoanTxn>& txns) {
  QList<LoanDueLine> out;
  out.reserve(txns.size());
  for (const auto& t : txns) out.append({t.id(), t.kind(), t.amountPaisa(), t.dueDate()});
  return out;
}

qint64 loanBalanceFor(const LoanTxnMap& lines, const QString& personId) {
  return loanBalanceOf(loanLinesOf(loanLinesOf(lines, personId)));
}

// The balance is worked out from the same lines and handed to the ledger along with them, since
// lateness depends on which way the person's balance leans.
QList<LoanDueLine> loanOverdueFor(const LoanTxnMap& lines, const QString& personId, const QDateTime& now) {
  const auto& mine = loanLinesOf(lines, personId);
  return loanOverdueLines(loanDueLinesOf(mine), now, loanBalanceOf(loanLinesOf(mine)));
}

qint64 loanDeadTotalFor(const LoanTxnMap& lines, const QString& personId) {
  qint64 sum = 0;
  for (const auto& t : loanLinesOf(lines, personId))
    if (t.kind() == u"dead") sum += t.amountPaisa();
  return sum;
}

// Closed and trashed people are skipped even if they have late lines. Each remaining person counts
// once in people, while loans adds all their late lines: two people with 3 and 1 late lines give
// people 2, loans 4.
LoanOverdueSummary loanOverdueCountOf(const QList<LoanPerson>& people, const LoanTxnMap& lines, const QDateTime& now) {
  LoanOverdueSummary s;
  for (const auto& p : people) {
    if (p.closedAt() || p.deletedAt()) continue;
    const int n = int(loanOverdueFor(lines, p.id(), now).size());
    if (n > 0) {
      s.people += 1;
      s.loans += n;
    }
  }
  return s;
}

// Reads back what loanWhoText writes. Absent, empty or unknown text means all, so a new choice
// must be added to both functions or it will read back as all.
LoanWho loanWhoOf(const std::optional<QString>& text) {
  if (!text) return LoanWho::all;
  if (*text == u"get") return LoanWho::willGet;
  if (*text == u"give") return LoanWho::willGive;
  if (*text == u"overdue") return LoanWho::overdue;
  if (*text == u"closed") return LoanWho::closed;
  if (*text == u"dead") return LoanWho::dead;
  return LoanWho::all;
}

QString loanWhoText(LoanWho who) {
  switch (who) {
    case LoanWho::all: return {};
    case LoanWho::willGet: return QStringLiteral("get");
    case LoanWho::willGive: return QStringLiteral("give");
    case LoanWho::overdue: return QStringLiteral("overdue");
    case LoanWho::closed: return QStringLiteral("closed");
    case LoanWho::dead: return QStringLiteral("dead");
  }
  return {};
}

// Must stay in step with the switch in the row version of applyLoanFilter, which applies the same
// choices to ready-made figures. Here the balance or late lines are worked out per person, and
// only for the choices that need them. Input order is kept.
QList<LoanPerson> applyLoanWho(const QList<LoanPerson>& people, LoanWho who, const QDateTime& now,
                               const LoanTxnMap& lines) {
  QList<LoanPerson> out;
  for (const auto& p : people) {
    bool keep = false;
    switch (who) {
      case LoanWho::all: keep = !loanIsClosed(p); break;
      case LoanWho::willGet: keep = !loanIsClosed(p) && loanBalanceFor(lines, p.id()) > 0; break;
      case LoanWho::willGive: keep = !loanIsClosed(p) && loanBalanceFor(lines, p.id()) < 0; break;
      case LoanWho::overdue: keep = !loanIsClosed(p) && !loanOverdueFor(lines, p.id(), now).isEmpty(); break;
      case LoanWho::closed: keep = loanIsClosed(p); break;
      // The closed state is not checked here, so a closed person with a written-off line is listed
      // under both closed and dead.
      case LoanWho::dead: {
        const auto& mine = loanLinesOf(lines, p.id());
        keep = std::any_of(mine.begin(), mine.end(), [](const LoanTxn& t) { return t.kind() == u"dead"; });
        break;
      }
    }
    if (keep) out.append(p);
  }
  return out;
}

QList<LoanPerson> filterLoanPeople(const QList<LoanPerson>& people, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return people;
  // An empty string is contained in every string, so when normalising leaves nothing of the query
  // the phone tests must be skipped, or every person would match.
  const QString qPhone = normPhone(q);
  QList<LoanPerson> out;
  for (const auto& p : people) {
    const bool hit = p.name().toLower().contains(q) || p.address().value_or(QString()).toLower().contains(q) ||
                     (!qPhone.isEmpty() && (normPhone(p.phone().value_or(QString())).contains(qPhone) ||
                                            normPhone(p.whatsapp().value_or(QString())).contains(qPhone)));
    if (hit) out.append(p);
  }
  return out;
}

// ---- Filters ---------------------------------------------------------------------------

LoanFilter LoanFilter::copyWith(const Changes& c) const {
  // In Changes an absent value means "leave as it is", so it cannot unset a bound; the clear flags
  // do that. They run last and win over a new bound given in the same call.
  LoanFilter f = *this;
  if (c.who) f.who = *c.who;
  if (c.hideSettled) f.hideSettled = *c.hideSettled;
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  if (c.minPaisa) f.minPaisa = c.minPaisa;
  if (c.maxPaisa) f.maxPaisa = c.maxPaisa;
  if (c.sort) f.sort = *c.sort;
  if (c.clearDates) f.from = f.to = std::nullopt;
  if (c.clearAmounts) f.minPaisa = f.maxPaisa = std::nullopt;
  return f;
}

// Counts groups rather than fields: the two dates are one, the two amounts are one. With
// hideSettled on, both dates set and sort "name" the result is 3. The default sort adds nothing,
// so a default filter gives 0 and active() is false.
int LoanFilter::activeCount() const {
  return int(who != LoanWho::all) + int(hideSettled) + int(from || to) + int(minPaisa || maxPaisa) +
         int(sort != u"amount");
}

// Covers the same fields as operator==, so equal filters hash alike. An absent amount hashes as
// -1, which may collide with a real -1; equality still tells them apart. A field added to the
// filter should be added here too.
size_t qHash(const LoanFilter& f, size_t seed) {
  return qHashMulti(seed, int(f.who), f.hideSettled, f.from.value_or(QDate()), f.to.value_or(QDate()),
                    f.minPaisa.value_or(-1), f.maxPaisa.value_or(-1), f.sort);
}

LoanEntryFilter LoanEntryFilter::copyWith(const Changes& c) const {
  // As with LoanFilter, the clear flags are applied after the new values and override them.
  LoanEntryFilter f = *this;
  if (c.side) f.side = c.side;
  if (c.withPhoto) f.withPhoto = *c.withPhoto;
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  if (c.sort) f.sort = *c.sort;
  if (c.clearSide) f.side = std::nullopt;
  if (c.clearDates) f.from = f.to = std::nullopt;
  return f;
}

int LoanEntryFilter::activeCount() const {
  return int(withPhoto) + int(side.has_value()) + int(from || to) + int(sort != u"recent");
}

size_t qHash(const LoanEntryFilter& f, size_t seed) {
  // The side's presence is hashed beside its text, so an absent side and an empty one feed
  // different values to the hash.
  return qHashMulti(seed, f.side.value_or(QString()), f.side.has_value(), f.withPhoto, f.from.value_or(QDate()),
                    f.to.value_or(QDate()), f.sort);
}

QList<LoanPerson> applyLoanFilter(const QList<LoanPerson>& people, const LoanFilter& filter, const QDateTime& now,
                                  const LoanTxnMap& lines) {
  QList<LoanPerson> out;
  // Figures are built for every person in the map first, then the row version does the narrowing
  // and sorting, so both overloads follow one set of rules.
  for (const auto& r : applyLoanFilter(loanBoardRowsOf(people, loanBoardFiguresOf(lines, now)), filter)) out.append(r.person);
  return out;
}

// ---- The board's figures -----------------------------------------------------------------

LoanBoardFigures loanBoardFiguresOf(const QList<LoanTxn>& mine, const QDateTime& now) {
  // The balance has to be complete before the late check at the end, which takes it as an
  // argument. The dead flag is kept apart from the total because written-off amounts can add up to
  // zero.
  LoanBoardFigures f;
  f.balance = loanBalanceOf(loanLinesOf(mine));
  for (const auto& t : mine) {
    if (t.kind() == u"dead") {
      f.anyDead = true;
      f.deadTotal += t.amountPaisa();
    }
    if (!f.last || t.txDate() > *f.last) f.last = t.txDate();
  }
  f.late = !loanOverdueLines(loanDueLinesOf(mine), now, f.balance).isEmpty();
  return f;
}

LoanFiguresMap loanBoardFiguresOf(const LoanTxnMap& lines, const QDateTime& now) {
  LoanFiguresMap out;
  out.reserve(lines.size());
  for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) out.insert(it.key(), loanBoardFiguresOf(*it, now));
  return out;
}

// Reaches the figures from per-kind sums, without the single lines. It takes two passes: the side
// of the balance is known only after every group has been added.
LoanBoardFigures loanFiguresOfGroups(const QList<LoanKindGroup>& groups) {
  const auto signOf = [](qint64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  LoanBoardFigures f;
  for (const auto& g : groups) {
    f.balance += loanEffectOf(g.kind, g.amountPaisa);
    if (g.kind == u"dead") {
      f.anyDead = true;
      f.deadTotal += g.amountPaisa;
    }
    // A group without a date leaves the latest date alone, so the result stays absent only if no
    // group has one.
    if (g.last && (!f.last || *g.last > *f.last)) f.last = g.last;
  }
  // A past-due line counts when its own effect leans the balance's way.
  const int side = signOf(f.balance);
  // Only the sign of a line's effect matters here, so amounts of 1 and -1 stand in for the late
  // lines above and below zero. Say the balance is 500 and a kind has lateBelow 2: the person is
  // late only if an amount of -1 in that kind has a positive effect. A zero balance has no side
  // and is never late.
  for (const auto& g : groups) {
    if (side == 0 || f.late) break;
    f.late = (g.lateAbove > 0 && signOf(loanEffectOf(g.kind, 1)) == side) ||
             (g.lateBelow > 0 && signOf(loanEffectOf(g.kind, -1)) == side);
  }
  return f;
}

QList<LoanBoardRow> loanBoardRowsOf(const QList<LoanPerson>& people, const LoanFiguresMap& figures) {
  QList<LoanBoardRow> out;
  out.reserve(people.size());
  // value() gives default figures for a person without an entry: zero balance, not late, no last
  // date. They keep their row on the board.
  for (const auto& p : people) out.append({p, figures.value(p.id())});
  return out;
}

// Works on row indexes, so rows are copied only once, into the result, after filtering and
// sorting.
QList<LoanBoardRow> applyLoanFilter(const QList<LoanBoardRow>& rows, const LoanFilter& filter) {
  // Amount bounds, hideSettled and the amount sort look at the size of the balance, whichever way
  // it leans: -500 passes a minimum of 300 and sorts ahead of 400.
  const auto size = [](const LoanBoardFigures& f) { return f.balance < 0 ? -f.balance : f.balance; };
  QList<int> kept;
  const bool dated = filter.from || filter.to;
  for (int i = 0; i < rows.size(); ++i) {
    const LoanPerson& p = rows[i].person;
    const LoanBoardFigures& f = rows[i].figures;
    const bool closed = loanIsClosed(p);
    bool keep = false;
    switch (filter.who) {
      case LoanWho::all: keep = !closed; break;
      case LoanWho::willGet: keep = !closed && f.balance > 0; break;
      case LoanWho::willGive: keep = !closed && f.balance < 0; break;
      case LoanWho::overdue: keep = !closed && f.late; break;
      case LoanWho::closed: keep = closed; break;
      case LoanWho::dead: keep = f.anyDead; break;
    }
    if (!keep) continue;
    if (filter.hideSettled && size(f) == 0) continue;
    if (filter.minPaisa && size(f) < *filter.minPaisa) continue;
    if (filter.maxPaisa && size(f) > *filter.maxPaisa) continue;
    // Once either date is set, a person with no lines has no date to test and is dropped.
    if (dated && (!f.last || !loanWithinDays(*f.last, filter.from, filter.to))) continue;
    kept.append(i);
  }
  // The lower-cased names once, not per comparison.
  QList<QString> lower(rows.size());
  for (int i : kept) lower[i] = loanLowerName(rows[i].person);
  const auto byName = [&](int a, int b) { return lower[a] < lower[b]; };
  if (filter.sort == u"name") {
    std::stable_sort(kept.begin(), kept.end(), byName);
  } else if (filter.sort == u"recent") {
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
      const auto& la = rows[a].figures.last;
      const auto& lb = rows[b].figures.last;
      // People with no date go after all dated ones. This test must come first, because the next
      // one reads both dates. Equal dates fall back to the name.
      if (la.has_value() != lb.has_value()) return la.has_value();
      if (la && *la != *lb) return *la > *lb;
      return byName(a, b);
    });
  } else {
    // Any sort text other than "name" or "recent" lands here, largest balance first. Equal sizes
    // are ordered by name, and equal names keep their input order.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
      const qint64 sa = size(rows[a].figures), sb = size(rows[b].figures);
      if (sa != sb) return sa > sb;
      return byName(a, b);
    });
  }
  QList<LoanBoardRow> out;
  out.reserve(kept.size());
  for (int i : kept) out.append(rows[i]);
  return out;
}

QList<LoanTxn> applyLoanEntryFilter(const QList<LoanTxn>& lines, const LoanEntryFilter& filter) {
  QList<LoanTxn> kept;
  for (const auto& t : lines) {
    // The side is judged by the line's effect on the balance, not by its kind or the raw sign of
    // its amount. A line with no effect is dropped under either side, and an unknown side text
    // filters nothing.
    const qint64 e = loanEffectOf(t.kind(), t.amountPaisa());
    if (filter.side == u"gave" && !(e > 0)) continue;
    if (filter.side == u"received" && !(e < 0)) continue;
    // An empty JSON array "[]" is two characters once trimmed, so anything shorter than three
    // holds no photo. The text is not parsed.
    if (filter.withPhoto && t.imagesJson().trimmed().size() < 3) continue;
    if (!loanWithinDays(t.txDate(), filter.from, filter.to)) continue;
    kept.append(t);
  }
  // All three orders break ties by id, so lines sharing a date or amount keep a steady order
  // between reads. "oldest" puts lower ids first; the other two put higher ids first.
  if (filter.sort == u"oldest") {
    std::stable_sort(kept.begin(), kept.end(), [](const LoanTxn& a, const LoanTxn& b) {
      return a.txDate() != b.txDate() ? a.txDate() < b.txDate() : a.id() < b.id();
    });
  } else if (filter.sort == u"amount") {
    std::stable_sort(kept.begin(), kept.end(), [](const LoanTxn& a, const LoanTxn& b) {
      const qint64 sa = a.amountPaisa() < 0 ? -a.amountPaisa() : a.amountPaisa();
      const qint64 sb = b.amountPaisa() < 0 ? -b.amountPaisa() : b.amountPaisa();
      return sa != sb ? sa > sb : a.id() > b.id();
    });
  } else {
    std::stable_sort(kept.begin(), kept.end(), [](const LoanTxn& a, const LoanTxn& b) {
      return a.txDate() != b.txDate() ? a.txDate() > b.txDate() : a.id() > b.id();
    });
  }
  return kept;
}

// ---- Stored lists ----------------------------------------------------------------------

QString encodeLoanPhones(const QStringList& numbers) {
  QJsonArray a;
  QSet<QString> seen;
  for (const auto& n : numbers) {
    const QString t = n.trimmed();
    if (t.isEmpty() || seen.contains(t)) continue;
    seen.insert(t);
    a.append(t);
  }
  return loanCompact(a);
}

// Items that are not strings, or are blank, are skipped rather than failing the whole list.
// Duplicates already in the text are kept.
QStringList decodeLoanPhones(const QString& text) {
  QStringList out;
  const auto a = loanArrayOf(text);
  if (!a) return out;
  for (const auto& v : *a) {
    if (!v.isString()) continue;
    const QString t = v.toString().trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

QString encodeLoanGuarantors(const QList<LoanGuarantor>& guarantors) {
  // Keys in a fixed order: "party_id", then "name".
  QStringList parts;
  // The first guarantor with a given id wins, and a blank id is dropped.
  QSet<QString> seen;
  for (const auto& g : guarantors) {
    if (g.id.trimmed().isEmpty() || seen.contains(g.id)) continue;
    seen.insert(g.id);
    // Wrapping the text in a one-item array lets Qt do the quoting and escaping; cutting off the
    // brackets leaves a finished JSON string. The object is put together by hand because
    // QJsonObject writes its keys sorted, which would put "name" first.
    const QString id = loanCompact(QJsonArray{g.id}).mid(1).chopped(1);
    const QString name = loanCompact(QJsonArray{g.name}).mid(1).chopped(1);
    // Both values go into one arg() call, which replaces them in a single pass. Chained calls
    // would also replace a "%2" that happened to be part of the id.
    parts << QStringLiteral("{\"party_id\":%1,\"name\":%2}").arg(id, name);
  }
  return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QList<LoanGuarantor> decodeLoanGuarantors(const QString& text) {
  QList<LoanGuarantor> out;
  const auto a = loanArrayOf(text);
  if (!a) return out;
  for (const auto& v : *a) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    // The id may have been stored as a number, so 42 is read as "42". An item without a usable id
    // is skipped, while a missing name only gives an empty one.
    const QString id = loanJsonText(o.value(QStringLiteral("party_id"))).trimmed();
    if (id.isEmpty()) continue;
    out.append({id, loanJsonText(o.value(QStringLiteral("name"))).trimmed()});
  }
  return out;
}

// The ids a guarantor picker should leave out: those already chosen, the person being edited,
// their linked party and the twin ids passed in. As a set, it takes overlaps between these without
// trouble.
QSet<QString> loanGuarantorExcludeIds(const QList<LoanGuarantor>& guarantors, const std::optional<QString>& linkedPartyId,
                                      const std::optional<QString>& editedPersonId, const QSet<QString>& twinPartyIds) {
  QSet<QString> out = twinPartyIds;
  for (const auto& g : guarantors) out.insert(g.id);
  if (editedPersonId) out.insert(*editedPersonId);
  if (linkedPartyId) out.insert(*linkedPartyId);
  return out;
}

// Paths are returned exactly as stored, neither trimmed nor checked for blanks, unlike phones.
QStringList decodeLoanPhotos(const std::optional<QString>& text) {
  QStringList out;
  if (!text) return out;
  const auto a = loanArrayOf(*text);
  if (!a) return out;
  for (const auto& v : *a)
    if (v.isString()) out << v.toString();
  return out;
}

}  // namespace qirvane
