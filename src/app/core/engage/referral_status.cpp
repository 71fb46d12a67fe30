/*
 * Turns the server's JSON answer into a ReferralStatus, and the time since a given moment into
 * words. ReferralStatus::read fetches its fields through member(), which yields JSON null for a
 * missing key, and passes them to tolerant converters, so a wrong type in one field leaves the
 * others readable. Switches need a real JSON true, apart from mayInvite, which only an explicit
 * false turns off. The lookup helpers return references into the answer or to static values, so
 * the answer must outlive their use.
 */
#include "core/engage/referral_status.h"
#include "core/l10n/count_text.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/util/time_util.h"

namespace qirvane {

using Json = Payload::Json;

namespace referral_read {

namespace {
// Rounds down, so -0.5 becomes -1. NaN and infinities give 0, and values outside the range are
// clamped first, because casting them to qint64 would be undefined.
qint64 floorToInt(double d) {
  if (!std::isfinite(d)) return 0;
  const double f = std::floor(d);
  // The test is >= because the largest qint64 has no exact double: it converts to 2^63, which is
  // already one too large to cast.
  if (f >= double(std::numeric_limits<qint64>::max())) return std::numeric_limits<qint64>::max();
  if (f <= double(std::numeric_limits<qint64>::min())) return std::numeric_limits<qint64>::min();
  return qint64(f);
}
}  // namespace

// Numbers sent as text are accepted too: "12.7" fails as an integer, parses as a double and gives
// 12. Booleans, null, arrays, objects and unreadable text give 0.
qint64 toInt(const Json& v) {
  // The cap is applied while the value is still unsigned; a larger one would turn negative in the
  // cast.
  if (v.is_number_integer()) return v.is_number_unsigned() ? qint64(std::min<quint64>(v.get<quint64>(), quint64(std::numeric_limits<qint64>::max()))) : v.get<qint64>();
  if (v.is_number_float()) return floorToInt(v.get<double>());
  if (v.is_string()) {
    const QString t = QString::fromStdString(v.get<std::string>()).trimmed();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok) return i;
    const double d = t.toDouble(&ok);
    return ok ? floorToInt(d) : 0;
  }
  return 0;
}

// Blank text counts as none, so callers can supply their default with value_or.
std::optional<QString> toStr(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  const QString t = QString::fromStdString(v.get<std::string>()).trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

std::optional<QDateTime> toDate(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::optional<QDateTime> t = parseIsoLenient(QString::fromStdString(v.get<std::string>()));
  if (!t || !t->isValid()) return std::nullopt;
  return t->toLocalTime();
}

}  // namespace referral_read

namespace {

const Json& member(const Json& obj, const char* key) {
  static const Json none;
  if (!obj.is_object()) return none;
  const auto it = obj.find(key);
  return it == obj.end() ? none : *it;
}
bool exactlyTrue(const Json& v) { return v.is_boolean() && v.get<bool>(); }
const Json& objectOrEmpty(const Json& v) {
  static const Json empty = Json::object();
  return v.is_object() ? v : empty;
}

}  // namespace

std::optional<ReferralStatus> ReferralStatus::read(const Json& answer) {
  using namespace referral_read;
  if (!answer.is_object() || !exactlyTrue(member(answer, "ok"))) return std::nullopt;
  if (!exactlyTrue(member(answer, "enabled"))) return disabled();
  ReferralStatus s;
  s.enabled = true;
  s.code = toStr(member(answer, "code"));
  s.link = toStr(member(answer, "link"));
  s.shareText = toStr(member(answer, "shareText"));
  const Json& may = member(answer, "mayInvite");
  s.mayInvite = !(may.is_boolean() && !may.get<bool>());
  const Json& people = member(answer, "referrals");
  if (people.is_array())
    for (const Json& p : people) {
      if (!p.is_object()) continue;
      ReferralPerson person;
      person.name = toStr(member(p, "name")).value_or(QString());
      const Json& stage = member(p, "stage");
      const QString st = stage.is_string() ? QString::fromStdString(stage.get<std::string>()) : QString();
      // An unknown, missing or non-text stage reads as joined, so the person still appears in the
      // list.
      person.stage = st == u"in_progress"    ? ReferralStage::inProgress
                     : st == u"completed"    ? ReferralStage::completed
                     : st == u"not_eligible" ? ReferralStage::notEligible
                                             : ReferralStage::joined;
      person.joinedAt = toDate(member(p, "joinedAt"));
      s.referrals << person;
    }
  const Json& cash = objectOrEmpty(member(answer, "cash"));
  s.cash.enabled = exactlyTrue(member(cash, "enabled"));
  s.cash.eligible = exactlyTrue(member(cash, "eligible"));
  s.cash.releasedPaisa = toInt(member(cash, "releasedPaisa"));
  s.cash.clawbackPaisa = toInt(member(cash, "clawbackPaisa"));
  s.cash.balancePaisa = toInt(member(cash, "balancePaisa"));
  s.cash.paidPaisa = toInt(member(cash, "paidPaisa"));
  s.cash.heldPaisa = toInt(member(cash, "heldPaisa"));
  s.cash.heldUnknown = toInt(member(cash, "heldUnknown"));
  s.cash.minPayoutPaisa = toInt(member(cash, "minPayoutPaisa"));
  s.showKycDoors = exactlyTrue(member(answer, "showKycDoors"));
  s.canWithdraw = exactlyTrue(member(answer, "canWithdraw"));
  const Json& kyc = objectOrEmpty(member(answer, "kyc"));
  s.kycStatus = toStr(member(kyc, "status")).value_or(QStringLiteral("none"));
  s.kycRejectReason = toStr(member(kyc, "rejectReason"));
  const Json& account = objectOrEmpty(member(answer, "payoutAccount"));
  // An empty or non-object account leaves payoutAccount unset; a single key is enough to make a
  // record, with defaults for the rest.
  if (!account.empty()) {
    ReferralPayoutAccount a;
    a.kind = toStr(member(account, "kind")).value_or(QStringLiteral("bank"));
    a.provider = toStr(member(account, "provider"));
    a.name = toStr(member(account, "name")).value_or(QString());
    a.numberMasked = toStr(member(account, "numberMasked")).value_or(QString());
    s.payoutAccount = a;
  }
  const Json& open = objectOrEmpty(member(answer, "openWithdrawal"));
  // The presence of the key marks a withdrawal as open, whatever its value. The test must come
  // first, since [] on a const JSON object requires an existing key.
  if (open.contains("amountPaisa")) s.openWithdrawalPaisa = toInt(open["amountPaisa"]);
  s.openWithdrawalAt = toDate(member(open, "requestedAt"));
  return s;
}

// Units are cut, not rounded: 3599 seconds give 59 minutes, 3600 give 1 hour, 86399 give 23 hours
// and 86400 give 1 day. When from is later than to, the difference is negative and the result is
// "just now".
QString referralAgoText(const QDateTime& from, const QDateTime& to,
                        const std::function<QString(const char*, const char*)>& lookup) {
  const qint64 secs = from.secsTo(to);
  const qint64 m = secs / 60;
  if (m < 1) return lookup("refAgoNow", "just now");
  if (m < 60) return countText(m, lookup("refAgoMin", "{n} min ago"), lookup("refAgoMin", "{n} min ago"));
  if (secs / 3600 < 24)
    return countText(secs / 3600, lookup("refAgoHourOne", "{n} hour ago"), lookup("refAgoHour", "{n} hours ago"));
  return countText(secs / 86400, lookup("refAgoDayOne", "{n} day ago"), lookup("refAgoDay", "{n} days ago"));
}

}  // namespace qirvane
