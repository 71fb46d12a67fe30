/*
 * Turns a ReferralStatus, a reason code or a bind outcome into the texts and switches the referral
 * pages show, and decides when the banner and the code entry appear. The functions keep no state:
 * the current time, the app mode and the stored banner text come in as arguments. Texts are mostly
 * returned as a key with an English fallback, for the caller to look up. Codes that are not
 * recognised fall to a general wording, so a new server code still gives a usable line.
 */
#include "core/engage/referral_view.h"

#include <nlohmann/json.hpp>

#include "core/account/app_mode.h"
#include "core/util/time_util.h"

namespace qirvane {

std::optional<QString> referralInviteLink(const ReferralStatus& s) {
  if (s.link) return s.link;
  if (s.code) return ReferralService::inviteLinkBase() + *s.code;
  return std::nullopt;
}

QString referralShareText(const ReferralStatus& s, const ReferralLookup& lookup) {
  if (s.shareText) return *s.shareText;
  QString text = lookup("refShareMsgShop",
                        "Qirvane is a khata app for shops — credit sales, installments and stock in one place. Join with my code {code}: {link}");
  // The placeholders are filled after the lookup, so a translation can place them in any order. A
  // missing code or link becomes empty text.
  text.replace(QStringLiteral("{code}"), s.code.value_or(QString()));
  return text.replace(QStringLiteral("{link}"), referralInviteLink(s).value_or(QString()));
}

QString payoutKindLabel(const QString& kind) {
  if (kind == u"easypaisa") return QStringLiteral("EasyPaisa");
  if (kind == u"jazzcash") return QStringLiteral("JazzCash");
  return QStringLiteral("Bank");
}

QString payoutAccountLine(const ReferralPayoutAccount& a, bool withName) {
  QStringList parts;
  parts << (a.provider && !a.provider->isEmpty() ? *a.provider : payoutKindLabel(a.kind));
  if (withName) parts << a.name;
  parts << a.numberMasked;
  // Empty parts go before the join, so a missing name or number leaves no doubled separator.
  parts.removeAll(QString());
  return parts.join(QStringLiteral(" · "));
}

ReferralText payoutReasonText(const QString& reason) {
  if (reason == u"try_again" || reason == u"server_error") return {"refCodeBusy", "Not working right now. Try again later."};
  if (reason == u"kyc_required") return {"refKycTitle", "Verify who you are"};
  return {"refAccountWrong", "Please check these details."};
}

ReferralText withdrawNoticeText(const std::optional<QString>& reason) {
  if (!reason) return {"refWithdrawRequested", "Requested. We will check it and send your money."};
  if (*reason == u"already_requested") return {"refWithdrawWaiting", "A request is already waiting."};
  return {"refCodeBusy", "Not working right now. Try again later."};
}

// An open withdrawal wins over the other tests, even with an amount of 0. The minimum note needs
// hidden doors and a positive minimum; otherwise the doors are shown.
EarningsTail earningsTail(const ReferralStatus& s) {
  if (s.openWithdrawalPaisa) return EarningsTail::waiting;
  if (!s.showKycDoors && s.cash.minPayoutPaisa > 0) return EarningsTail::minimumNote;
  return EarningsTail::doors;
}

bool topWithdrawEnabled(const ReferralStatus& s, bool busy) { return s.canWithdraw && s.showKycDoors && !busy; }
bool cardWithdrawEnabled(const ReferralStatus& s, bool busy) { return s.canWithdraw && !busy; }

// An unknown status, like "none", offers the start, so the user is not left without a way in.
KycLine kycLineFor(const QString& kycStatus) {
  if (kycStatus == u"approved") return {{"refKycApproved", "Verified"}, false};
  if (kycStatus == u"pending") return {{"refKycPending", "We are checking your ID"}, false};
  if (kycStatus == u"rejected") return {{"refKycRejected", "Not accepted"}, true};
  return {{"refKycTitle", "Verify who you are"}, true};
}

CodeOutcomeLine codeOutcomeLine(BindOutcome outcome) {
  switch (outcome) {
    case BindOutcome::ok:
    // A refused bind shows the same success line as an accepted one.
    case BindOutcome::refused: return {{"refCodeApplied", "Code applied"}, true};
    case BindOutcome::alreadyBound: return {{"refCodeAlready", "A code is already added."}, false};
    case BindOutcome::tooLate: return {{"refCodeLate", "Codes only work on new accounts."}, false};
    case BindOutcome::ownCode: return {{"refCodeOwn", "This is your own code."}, false};
    case BindOutcome::badCode: return {{"refCodeWrong", "This code is not right."}, false};
    // Covers noReferralYet, notEligible and retry.
    default: return {{"refCodeBusy", "Not working right now. Try again later."}, false};
  }
}

ReferralBannerState ReferralBannerState::parse(const std::optional<QString>& text) {
  ReferralBannerState out;
  if (!text || text->isEmpty()) return out;
  // With exceptions turned off, broken JSON gives a discarded value, which fails the object test
  // and leaves the default state.
  const nlohmann::json j = nlohmann::json::parse(text->toStdString(), nullptr, false);
  if (!j.is_object()) return out;
  const auto asText = [&](const char* k) -> QString {
    if (!j.contains(k) || j[k].is_null()) return {};
    // Values that are not text are written out as JSON, so 3 and "3" both read as the number 3.
    return j[k].is_string() ? QString::fromStdString(j[k].get<std::string>()) : QString::fromStdString(j[k].dump());
  };
  bool ok = false;
  const double n = asText("n").toDouble(&ok);
  // Fractions are cut, so 2.9 becomes 2; negative or unreadable counts become 0.
  out.n = ok && std::isfinite(n) && n > 0 ? qint64(n) : 0;
  const std::optional<QDateTime> at = parseIsoLenient(asText("at"));
  if (at && at->isValid()) out.at = at->toLocalTime();
  return out;
}

QString ReferralBannerState::encode() const {
  nlohmann::json j = nlohmann::json::object();
  j["at"] = at ? nlohmann::json(at->toString(Qt::ISODateWithMs).toStdString()) : nlohmann::json(nullptr);
  j["n"] = n;
  return QString::fromStdString(j.dump());
}

// Counts spans of 24 hours, not calendar dates: 47 hours give 1. A time up to a day ahead gives 0,
// so callers that must rule out the future compare the dates themselves.
qint64 referralWholeDays(const QDateTime& from, const QDateTime& to) { return from.msecsTo(to) / (24LL * 3600 * 1000); }

// Both limits are inclusive: with minDays 3, an account 71 hours old counts 2 days and waits,
// while at 72 hours it is due. An unknown creation time gives no banner, and a hide dated in the
// future holds it back until that time has passed and repeatDays have followed.
bool referralBannerDue(const std::optional<QDateTime>& createdAt, const std::optional<QDateTime>& lastHiddenAt, qint64 minDays,
                       const QDateTime& now, qint64 repeatDays) {
  if (!createdAt) return false;
  if (now < *createdAt || referralWholeDays(*createdAt, now) < minDays) return false;
  if (lastHiddenAt && (*lastHiddenAt > now || referralWholeDays(*lastHiddenAt, now) < repeatDays)) return false;
  return true;
}

bool referralPromoAllowed(bool enabled, const QString& appMode, bool businessLoaded) {
  return enabled && appMode == appmode::kShopkeeper && businessLoaded;
}

// The order matters: a signed-out user sees the entry before mode, age or done are looked at. With
// windowDays 7, an account of 7 days and 23 hours still counts 7 and passes; at 8 full days the
// entry closes.
bool referralEntryVisible(bool enabled, bool signedIn, const QString& appMode, const std::optional<QDateTime>& createdAt,
                          const QDateTime& now, qint64 windowDays, bool done) {
  if (!enabled) return false;
  if (!signedIn) return true;
  if (appMode == appmode::kCustomer) return false;
  if (createdAt && referralWholeDays(*createdAt, now) > windowDays) return false;
  return !done;
}

}  // namespace qirvane
