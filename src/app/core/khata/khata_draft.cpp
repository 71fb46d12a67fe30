/*
 * Stores an unfinished khata form as one JSON text in the settings and reads it back. toJson and
 * fromJson mirror each other through short keys, so a key must change on both sides, and drafts
 * already stored still use the former one. Reading is lenient: a missing or wrongly typed field
 * takes a default, while a missing save time means there is no draft. The store has a single key,
 * so it holds one draft at a time. read hands it out only if it is fresh, has content and belongs
 * to the asking user, and otherwise tries to delete it.
 */
#include "core/khata/khata_draft.h"

#include "core/db/app_db.h"
#include "core/util/log.h"

namespace qirvane::khata {

namespace {

using Json = Payload::Json;

// Reads milliseconds since the epoch. A missing or non-integer value is simply no date, but an
// integer that makes no valid time throws, which KhataDraftStore::read turns into "no draft".
std::optional<QDateTime> date(const Json* v) {
  if (!v || !v->is_number_integer()) return std::nullopt;
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(v->get<qint64>());
  if (!t.isValid()) throw std::runtime_error("bad time");
  return t;
}
qint64 integer(const Json* v) {
  if (!v || !v->is_number()) return 0;
  if (v->is_number_integer()) return v->get<qint64>();
  // A fractional number is cut towards zero, 12.9 to 12.
  return qint64(v->get<double>());
}
// Keeps "not given" apart from 0, which integer cannot do.
std::optional<qint64> integerOrNull(const Json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  return integer(v);
}
double real(const Json* v) { return v && v->is_number() ? v->get<double>() : 0.0; }
// Only a JSON true counts; 1 or "true" reads as false.
bool flag(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }
QString text(const Json* v) { return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString(); }
// An empty string reads as absent, so an optional text that was set but empty comes back as none.
std::optional<QString> textOrNull(const Json* v) {
  const QString t = text(v);
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
QStringList texts(const Json* v) {
  QStringList out;
  if (v && v->is_array())
    for (const auto& e : *v)
      if (e.is_string()) out << QString::fromStdString(e.get<std::string>());
  return out;
}
// The pointer refers into m, so m must outlive it. A missing key gives nullptr, which the readers
// above accept; a key holding null gives a pointer to that null, which their type tests turn into
// the default.
const Json* at(const Json& m, const char* key) {
  if (!m.is_object()) return nullptr;
  const auto it = m.find(key);
  return it == m.end() ? nullptr : &*it;
}
// toStdString yields UTF-8, the encoding the JSON library expects.
Json str(const QString& s) { return Json(s.toStdString()); }
Json strOrNull(const std::optional<QString>& s) { return s ? str(*s) : Json(nullptr); }
Json stamp(const std::optional<QDateTime>& t) { return t ? Json(t->toMSecsSinceEpoch()) : Json(nullptr); }
Json intOrNull(const std::optional<qint64>& v) { return v ? Json(*v) : Json(nullptr); }

Json legsJson(const QList<DraftLeg>& legs) {
  Json a = Json::array();
  for (const auto& l : legs) {
    Json o = Json::object();
    o["w"] = strOrNull(l.walletId);
    o["a"] = l.amountPaisa;
    a.push_back(o);
  }
  return a;
}
// Takes nullptr as well. Entries that are not objects are skipped, so damaged legs shorten the
// list instead of losing the draft.
QList<DraftLeg> legsFrom(const Json* v) {
  QList<DraftLeg> out;
  if (v && v->is_array())
    for (const auto& e : *v)
      if (e.is_object()) out << DraftLeg{textOrNull(at(e, "w")), integer(at(e, "a"))};
  return out;
}

Json planJson(const InstallmentDraft& p) {
  Json o = Json::object();
  o["c"] = p.count;
  o["f"] = str(p.frequency);
  o["dd"] = p.dueDay ? Json(*p.dueDay) : Json(nullptr);
  o["pp"] = p.profitPct;
  o["kd"] = stamp(p.khataDate);
  o["st"] = p.totalPaisa;
  o["sa"] = p.downPaymentPaisa;
  o["mk"] = p.markupPaisa;
  Json rows = Json::array();
  for (const auto& r : p.rows) {
    Json row = Json::object();
    row["s"] = r.seq;
    row["d"] = r.dueDate.toMSecsSinceEpoch();
    row["a"] = r.amountPaisa;
    row["p"] = r.paidPaisa;
    rows.push_back(row);
  }
  o["rows"] = rows;
  // No split is written as null and an empty split as an empty array, so that planFrom can restore
  // the difference.
  o["legs"] = p.split ? legsJson(*p.split) : Json(nullptr);
  return o;
}

// The figures are taken as stored; totals, markup and rows are not recalculated here.
InstallmentDraft planFrom(const Json& o) {
  InstallmentDraft p;
  p.count = int(integer(at(o, "c")));
  const QString f = text(at(o, "f"));
  p.frequency = f.isEmpty() ? kMonthly : f;
  if (const auto dd = integerOrNull(at(o, "dd"))) p.dueDay = int(*dd);
  p.profitPct = real(at(o, "pp"));
  p.khataDate = date(at(o, "kd"));
  p.totalPaisa = integer(at(o, "st"));
  p.downPaymentPaisa = integer(at(o, "sa"));
  p.markupPaisa = integer(at(o, "mk"));
  if (const Json* rows = at(o, "rows"); rows && rows->is_array())
    for (const auto& r : *rows) {
      if (!r.is_object()) continue;
      const auto d = date(at(r, "d"));
      // A row without a date is dropped, since there is no sensible default for when it falls due.
      if (!d) continue;
      p.rows << ScheduleRow{integer(at(r, "s")), *d, integer(at(r, "a")), integer(at(r, "p"))};
    }
  if (const Json* legs = at(o, "legs"); legs && legs->is_array()) p.split = legsFrom(legs);
  return p;
}

}  // namespace

Payload KhataDraft::toJson() const {
  Payload p;
  // o refers to the payload's own JSON, so filling o fills the p that is returned.
  Json& o = p.json();
  o = Json::object();
  o["at"] = savedAt.toMSecsSinceEpoch();
  o["uid"] = strOrNull(userId);
  o["biz"] = strOrNull(businessId);
  o["type"] = type;
  o["preset"] = strOrNull(presetPartyId);
  o["party"] = strOrNull(partyId);
  Json g = Json::array();
  for (const auto& id : guarantorIds) g.push_back(str(id));
  o["guar"] = g;
  o["name"] = str(name);
  o["desc"] = str(description);
  o["note"] = str(privateNote);
  o["no"] = str(khataNoText);
  o["total"] = str(totalText);
  // The advance text goes under "rem"; fromJson reads it back from the same key.
  o["rem"] = str(advanceText);
  o["bd"] = str(discountAllText);
  o["bdp"] = discountAllPct;
  o["bo"] = discountAllOpen;
  o["open"] = openedOn.toMSecsSinceEpoch();
  o["due"] = stamp(dueDate);
  Json ls = Json::array();
  // Quantities, rates, costs and discounts are kept as the typed text, so half-finished input
  // returns unchanged. Only the hidden cost and the minimum price are numbers, with null for none.
  for (const auto& l : lines) {
    Json j = Json::object();
    j["p"] = strOrNull(l.productId);
    j["v"] = strOrNull(l.variantId);
    j["n"] = str(l.nameText);
    j["q"] = str(l.qtyText);
    j["r"] = str(l.rateText);
    j["k"] = str(l.costText);
    j["ko"] = l.costOpen;
    j["d"] = str(l.discountText);
    j["dk"] = str(l.discountKind);
    j["do"] = l.discountOpen;
    j["tu"] = l.trackUnits;
    Json lots = Json::array();
    for (const auto& id : l.lotIds) lots.push_back(str(id));
    j["lots"] = lots;
    j["hc"] = intOrNull(l.hiddenCostPaisa);
    j["mp"] = intOrNull(l.minPricePaisa);
    ls.push_back(j);
  }
  o["lines"] = ls;
  Json xs = Json::array();
  for (const auto& x : extras) {
    Json j = Json::object();
    j["l"] = str(x.label);
    j["t"] = str(x.type);
    j["def"] = strOrNull(x.defId);
    j["auto"] = x.autoAdd;
    j["v"] = str(x.valueText);
    j["ph"] = strOrNull(x.photoKey);
    xs.push_back(j);
  }
  o["extras"] = xs;
  o["legs"] = legsJson(legs);
  o["plan"] = plan ? planJson(*plan) : Json(nullptr);
  return p;
}

// The save time is the one required field, because freshness is judged by it. May throw on a time
// that is out of range, so callers need a handler, as KhataDraftStore::read has.
std::optional<KhataDraft> KhataDraft::fromJson(const Json& m) {
  const Json* savedAtValue = at(m, "at");
  if (!savedAtValue || !savedAtValue->is_number_integer()) return std::nullopt;
  KhataDraft d;
  // The dereference relies on the integer test above: for an integer, date returns a value or
  // throws.
  d.savedAt = *date(savedAtValue);
  d.userId = textOrNull(at(m, "uid"));
  d.businessId = textOrNull(at(m, "biz"));
  d.type = int(integer(at(m, "type")));
  d.presetPartyId = textOrNull(at(m, "preset"));
  d.partyId = textOrNull(at(m, "party"));
  d.guarantorIds = texts(at(m, "guar"));
  d.name = text(at(m, "name"));
  d.description = text(at(m, "desc"));
  d.privateNote = text(at(m, "note"));
  d.khataNoText = text(at(m, "no"));
  d.totalText = text(at(m, "total"));
  d.advanceText = text(at(m, "rem"));
  d.discountAllText = text(at(m, "bd"));
  const Json* bdp = at(m, "bdp");
  // A missing or null value means percent, unlike the other flags, which default to false.
  d.discountAllPct = !bdp || bdp->is_null() ? true : flag(bdp);
  d.discountAllOpen = flag(at(m, "bo"));
  // Without an opening time the form falls back to the moment the draft was saved.
  d.openedOn = date(at(m, "open")).value_or(d.savedAt);
  d.dueDate = date(at(m, "due"));
  if (const Json* ls = at(m, "lines"); ls && ls->is_array())
    for (const auto& j : *ls) {
      if (!j.is_object()) continue;
      KhataDraftLine l;
      l.productId = textOrNull(at(j, "p"));
      l.variantId = textOrNull(at(j, "v"));
      l.nameText = text(at(j, "n"));
      l.qtyText = text(at(j, "q"));
      l.rateText = text(at(j, "r"));
      l.costText = text(at(j, "k"));
      l.costOpen = flag(at(j, "ko"));
      l.discountText = text(at(j, "d"));
      const QString kind = text(at(j, "dk"));
      // The same text as kDiscountAmount, so a line without a kind is read as a rupee discount.
      l.discountKind = kind.isEmpty() ? QStringLiteral("amt") : kind;
      l.discountOpen = flag(at(j, "do"));
      l.trackUnits = flag(at(j, "tu"));
      l.lotIds = texts(at(j, "lots"));
      l.hiddenCostPaisa = integerOrNull(at(j, "hc"));
      l.minPricePaisa = integerOrNull(at(j, "mp"));
      d.lines << l;
    }
  if (const Json* xs = at(m, "extras"); xs && xs->is_array())
    for (const auto& j : *xs) {
      if (!j.is_object()) continue;
      KhataDraftExtra x;
      x.label = text(at(j, "l"));
      const QString t = text(at(j, "t"));
      // An extra without a type is treated as plain text.
      x.type = t.isEmpty() ? QStringLiteral("text") : t;
      x.defId = textOrNull(at(j, "def"));
      x.autoAdd = flag(at(j, "auto"));
      x.valueText = text(at(j, "v"));
      x.photoKey = textOrNull(at(j, "ph"));
      d.extras << x;
    }
  d.legs = legsFrom(at(m, "legs"));
  if (const Json* plan = at(m, "plan"); plan && plan->is_object()) d.plan = planFrom(*plan);
  return d;
}

// The limit is 24 hours in milliseconds; a draft exactly that old is no longer fresh.
bool KhataDraft::isFresh(const QDateTime& now) const { return now.toMSecsSinceEpoch() - savedAt.toMSecsSinceEpoch() < 86400000; }

// Decides whether a draft is worth offering. A chosen party, a plan, or text in the total,
// advance, description or note is enough. A line needs a product or a name, so a rate or quantity
// alone does not count, and an extra needs a value or a photo. The preset party, the name and the
// dates are not considered.
bool KhataDraft::hasContent() const {
  if (partyId) return true;
  for (const QString* t : {&totalText, &advanceText, &description, &privateNote})
    if (!t->trimmed().isEmpty()) return true;
  if (plan) return true;
  for (const auto& l : lines)
    if (l.productId || !l.nameText.trimmed().isEmpty()) return true;
  for (const auto& x : extras)
    if (!x.valueText.trimmed().isEmpty() || x.photoKey) return true;
  return false;
}

void KhataDraftStore::write(AppDb& db, const KhataDraft& draft) {
  db.setSetting(kKhataDraftKey, QString::fromStdString(draft.toJson().json().dump()));
}

void KhataDraftStore::clear(AppDb& db) { db.deleteSetting(kKhataDraftKey); }

std::optional<KhataDraft> KhataDraftStore::read(AppDb& db, const std::optional<QString>& userId, const QDateTime& now) {
  const auto stored = db.getSetting(kKhataDraftKey);
  // Nothing stored returns early, so no delete is issued.
  if (!stored || stored->isEmpty()) return std::nullopt;
  std::optional<KhataDraft> draft;
  try {
    const Json j = Json::parse(stored->toStdString());
    if (j.is_object()) draft = KhataDraft::fromJson(j);
  } catch (const std::exception&) {
    draft.reset();
  }
  // The user must match exactly, and two absent ids match. A draft of another user fails this test
  // and is deleted too, not kept for its owner.
  if (draft && draft->isFresh(now) && draft->hasContent() && draft->userId == userId) return draft;
  // Dropping the stale draft is tidying: refused, the reading still answers "none" and
  // the next reading drops it.
  try {
    clear(db);
  } catch (const std::exception& e) {
    logLine("[khata] ", QStringLiteral("stale draft not dropped: ") + QString::fromUtf8(e.what()));
  }
  return std::nullopt;
}

// Goes through read, so merely asking can delete a stored draft that does not qualify.
bool KhataDraftStore::hasFresh(AppDb& db, const std::optional<QString>& userId, const QDateTime& now) {
  return read(db, userId, now).has_value();
}

}  // namespace qirvane::khata
