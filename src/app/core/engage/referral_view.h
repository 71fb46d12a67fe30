#pragma once
// What the referral pages decide from a status, without widgets: the invite link and
// the invitation text, the payout account's lines, the earnings card's closing part,
// the identity-check line, the wording of reasons and bind outcomes, and the home
// banner's stored state and timing.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "core/engage/referral_service.h"
#include "core/engage/referral_status.h"

namespace qirvane {

// A keyed text of the user's language, or the English fallback.
using ReferralLookup = std::function<QString(const char* key, const char* fallback)>;

// A keyed text with its English fallback.
struct ReferralText {
  const char* key;
  const char* english;
  QString in(const ReferralLookup& lookup) const { return lookup(key, english); }
  friend bool operator==(const ReferralText& a, const ReferralText& b) { return QByteArray(a.key) == QByteArray(b.key); }
};

// The status's link, else the invite-link base followed by the code, else none.
std::optional<QString> referralInviteLink(const ReferralStatus& s);
// The ready share text as it is, else the default invitation with the code and link.
QString referralShareText(const ReferralStatus& s, const ReferralLookup& lookup);

// "EasyPaisa", "JazzCash", else "Bank" (fixed, not translated).
QString payoutKindLabel(const QString& kind);
// The provider (or the kind label), the name when withName, and the masked number;
// empty parts left out, the rest joined with " · ".
QString payoutAccountLine(const ReferralPayoutAccount& a, bool withName);

// The payout sheet's error for a reason code.
ReferralText payoutReasonText(const QString& reason);
// The notice after a withdrawal request (none: taken).
ReferralText withdrawNoticeText(const std::optional<QString>& reason);

// What closes the earnings card, in this order of tests.
enum class EarningsTail { waiting, minimumNote, doors };
EarningsTail earningsTail(const ReferralStatus& s);
// The ready row's and the card's withdraw buttons.
bool topWithdrawEnabled(const ReferralStatus& s, bool busy);
bool cardWithdrawEnabled(const ReferralStatus& s, bool busy);

struct KycLine {
  ReferralText text;
  bool start = false;  // offers the "Start" button
};
KycLine kycLineFor(const QString& kycStatus);

// The invite-code entry's line for a bind outcome; success only for ok and refused.
struct CodeOutcomeLine {
  ReferralText text;
  bool success = false;
};
CodeOutcomeLine codeOutcomeLine(BindOutcome outcome);

// The home banner's record of the user's hides, kept per user as JSON.
struct ReferralBannerState {
  std::optional<QDateTime> at;
  qint64 n = 0;
  static ReferralBannerState parse(const std::optional<QString>& text);
  QString encode() const;
};
inline QString referralBannerKey(const QString& uid) { return QStringLiteral("referral_banner_") + uid; }
bool referralBannerDue(const std::optional<QDateTime>& createdAt, const std::optional<QDateTime>& lastHiddenAt, qint64 minDays,
                       const QDateTime& now, qint64 repeatDays);
// The programme is on, the user works as a shopkeeper and the business has loaded.
bool referralPromoAllowed(bool enabled, const QString& appMode, bool businessLoaded);

// The invite-code entry is offered: always to a signed-out user; never in customer
// mode; otherwise inside the code window (day windowDays itself still counts; an
// unknown creation time does not close it) until the referral is settled.
bool referralEntryVisible(bool enabled, bool signedIn, const QString& appMode, const std::optional<QDateTime>& createdAt,
                          const QDateTime& now, qint64 windowDays, bool done);

// Whole days from one time to another, truncated toward zero.
qint64 referralWholeDays(const QDateTime& from, const QDateTime& to);

}  // namespace qirvane
