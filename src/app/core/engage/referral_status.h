#pragma once
// The referral programme's status as the "referral-engine" server function reports
// it, read tolerantly (a wrong type gives the member's default), the saved copy shown
// offline, and how long ago that copy was saved.
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/util/payload.h"

namespace qirvane {

enum class ReferralStage { joined, inProgress, completed, notEligible };

struct ReferralPerson {
  QString name;
  ReferralStage stage = ReferralStage::joined;
  std::optional<QDateTime> joinedAt;
};

struct ReferralCash {
  bool enabled = false;
  bool eligible = false;
  qint64 releasedPaisa = 0;
  qint64 clawbackPaisa = 0;
  qint64 balancePaisa = 0;
  qint64 paidPaisa = 0;
  qint64 heldPaisa = 0;
  qint64 heldUnknown = 0;
  qint64 minPayoutPaisa = 0;
};

struct ReferralPayoutAccount {
  QString kind = QStringLiteral("bank");
  std::optional<QString> provider;
  QString name;
  QString numberMasked;
};

struct ReferralStatus {
  bool enabled = false;
  std::optional<QString> code;
  std::optional<QString> link;
  std::optional<QString> shareText;
  bool mayInvite = true;
  QList<ReferralPerson> referrals;
  ReferralCash cash;
  bool showKycDoors = false;
  bool canWithdraw = false;
  QString kycStatus = QStringLiteral("none");
  std::optional<QString> kycRejectReason;
  std::optional<ReferralPayoutAccount> payoutAccount;
  std::optional<qint64> openWithdrawalPaisa;
  std::optional<QDateTime> openWithdrawalAt;

  // None when the answer is missing or its "ok" is not exactly true; the disabled
  // status when "enabled" is not exactly true.
  static std::optional<ReferralStatus> read(const Payload::Json& answer);
  static ReferralStatus disabled() { return {}; }
};

struct ReferralSnapshot {
  ReferralStatus status;
  QDateTime savedAt;
};

namespace referral_read {
qint64 toInt(const Payload::Json& v);
std::optional<QString> toStr(const Payload::Json& v);
std::optional<QDateTime> toDate(const Payload::Json& v);
}  // namespace referral_read

// "just now", "{n} min ago", "{n} hours ago", "{n} days ago" through the caller's
// lookup of keyed texts (key, English fallback).
QString referralAgoText(const QDateTime& from, const QDateTime& to,
                        const std::function<QString(const char* key, const char* fallback)>& lookup);

}  // namespace qirvane
