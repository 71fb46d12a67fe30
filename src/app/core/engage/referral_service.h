#pragma once
#include <memory>
// The client side of the referral programme: the wire to the "referral-engine"
// server function, the invite-code rule, the reading of a bind answer, and the
// service that keeps a code for the next bind and serves the inviter's status (with
// a saved copy), the identity-check link, withdrawals and the payout account.
// Switched off (as on this desktop), the service sends nothing and every operation
// gives its "off" result.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/engage/referral_status.h"
#include "core/util/payload.h"

namespace qirvane {

class AppDb;
class BackendClient;

enum class BindOutcome { ok, refused, alreadyBound, tooLate, badCode, ownCode, noReferralYet, notEligible, retry };

struct BindResult {
  BindOutcome outcome = BindOutcome::retry;
  bool counts = false;
  bool pending = false;
};

// Letters and digits upper-cased, 4 to 12 of them; "" when there is no valid code.
QString normalizeReferralCode(const std::optional<QString>& text);

class ReferralClient {
 public:
  static constexpr const char* kFunction = "referral-engine";
  explicit ReferralClient(BackendClient* backend) : backend_(backend) {}
  // The answer object, or none when no answer came (no network, a 5xx status, a body
  // that is not an object). A 4xx answer with an object body is returned as it came.
  QCoro::Task<std::optional<Payload>> post(QString action, Payload body);
  static BindResult readBind(const std::optional<Payload>& answer);
  // The device facts sent with a bind: only the install id and "other" here.
  static Payload devicePayload(const QString& installId);

 private:
  BackendClient* backend_;
};

class ReferralService {
 public:
  ReferralService(AppDb& db, BackendClient* backend, bool enabled) : db_(db), backend_(backend), client_(backend), enabled_(enabled) {}
  ~ReferralService() { *alive_ = false; }
  ReferralService(const ReferralService&) = delete;
  ReferralService& operator=(const ReferralService&) = delete;
  bool enabled() const { return enabled_; }

  static QString doneKey(const QString& uid) { return QStringLiteral("referral_done:") + uid; }
  static QString boundKey(const QString& uid) { return QStringLiteral("referral_bound:") + uid; }
  static QString noDeviceKey(const QString& uid) { return QStringLiteral("referral_nodev:") + uid; }
  static QString triesKey(const QString& uid) { return QStringLiteral("referral_tries:") + uid; }
  static QString lastTryKey(const QString& uid) { return QStringLiteral("referral_last_try:") + uid; }
  static QString statusCacheKey(const QString& uid) { return QStringLiteral("referral_status:") + uid; }
  // Counted tries of one user before the service stops trying by itself, and the
  // least time between two tries.
  static constexpr int kMaxTries = 10;
  static constexpr qint64 kTrySpacingSeconds = 6 * 3600;
  // Start-ups that look for an install referrer before giving up.
  static constexpr int kReferrerLooks = 5;

  // Keeps a code for the next bind; source: "play_referrer", "manual_login" or "manual_settings".
  void savePendingCode(const QString& code, const QString& source);
  // At every start (after the remote settings are read): the install referrer, then
  // the bind below. Switched off: nothing. Never throws.
  QCoro::Task<> runAtStartup();
  // The invite code found by the install (none: not readable yet); this build's has
  // no store behind it and finds an empty code.
  void captureInstallReferrer();
  std::function<std::optional<QString>()> installReferrerCode = [] { return std::optional<QString>(QString()); };
  // For the signed-in user: binds the code saved before sign-in (a code saved for
  // another user is dropped), else runs the device step, at most once every 6 hours and
  // 10 counted tries. One run at a time in the process; switched off: nothing.
  QCoro::Task<> runAfterAuth();
  QCoro::Task<BindResult> applyCodeNow(QString code);
  bool isBound(const QString& uid);
  bool isDone(const QString& uid);
  QCoro::Task<std::optional<ReferralStatus>> status(QString lang);
  std::optional<ReferralSnapshot> cachedStatus();
  QCoro::Task<std::optional<QString>> kycLink();
  // None on success, else a reason code ("try_again" or the server's own).
  QCoro::Task<std::optional<QString>> requestWithdrawal();
  QCoro::Task<std::optional<QString>> setPayoutAccount(QString kind, std::optional<QString> provider, QString accountName,
                                                       QString accountNumber);
  // The identity-check pages the service accepts: the programme's site followed by "/kyc.html?t=".
  static QString kycPrefix() { return QStringLiteral("https://qirvane.app/kyc.html?t="); }
  // The invite link of a code: this base followed by the code.
  static QString inviteLinkBase() { return QStringLiteral("https://qirvane.app/r/"); }
  // The programme's rules page.
  static QString termsUrl() { return QStringLiteral("https://qirvane.app/referral-terms.html"); }

 private:
  std::optional<QString> uid() const;
  std::optional<QString> token() const;
  QCoro::Task<std::optional<QString>> simpleAction(QString action, Payload body);
  void cacheStatus(const QString& uid, const Payload& answer);
  QString installId();
  bool mayAttempt(const QString& uid);
  void noteAttempt(const QString& uid, bool counts);
  void clearPending();
  void clearDeviceLatch(const QString& uid);
  void markBound(const QString& uid);
  void markDone(const QString& uid);
  QCoro::Task<BindResult> bind(QString code, QString source);
  QCoro::Task<> completeDevice(QString uid);
  QCoro::Task<> runAfterAuthFor(QString uid);
  AppDb& db_;
  BackendClient* backend_;
  ReferralClient client_;
  bool enabled_;
  // False once the service is gone: a call answered after that stores nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qirvane
