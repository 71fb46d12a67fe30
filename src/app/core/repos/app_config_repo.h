#pragma once
// The program's remote configuration, read from the backend's app_config rows into
// memory: the document footer, support contacts, the desktop update notice, the
// sign-in option, feature switches, referral settings and the Ramadan overrides.
// What the backend sends is outside input: unknown keys are ignored, a value of the
// wrong type counts as absent (its default applies), and nothing here fails.
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "core/util/payload.h"

namespace qirvane {

class BackendClient;

struct QirvaneFooterConfig {
  bool enabled = true;
  QString title;
  QString tagline;
  QString website;
  std::optional<QString> playStoreUrl;
  std::optional<QString> appStoreUrl;
  std::optional<QString> qrData;
  bool showQr = false;
  std::optional<QString> logoUrl;
  std::optional<QString> downloadUrl;

  static QirvaneFooterConfig builtIn();
  static QirvaneFooterConfig fromJson(const Payload::Json& map);
  // The link a user is sent to for installing the app.
  QString appDownloadLink() const;
  friend bool operator==(const QirvaneFooterConfig&, const QirvaneFooterConfig&) = default;
};

// Process-wide switches; each tells its listeners only when its value changes.
struct AppConfigNotifiers {
  ValueNotifier<bool> appleWebEnabled{false};
  ValueNotifier<bool> walletsEnabled{true};
  ValueNotifier<bool> expensesEnabled{true};
  ValueNotifier<bool> khataWalletsEnabled{true};
  ValueNotifier<bool> suppliersEnabled{true};
  ValueNotifier<bool> roznamchaEnabled{true};
  ValueNotifier<bool> referralAndroid{false};
  ValueNotifier<bool> referralCashEnabled{false};
  ValueNotifier<qint64> referralWindowDays{7};
  ValueNotifier<qint64> referralBannerMinDays{4};
  ValueNotifier<qint64> referralBannerRepeatDays{15};
  ValueNotifier<bool> referralInviterCustomer{false};
  ValueNotifier<bool> referralInviterEmployee{false};
  ValueNotifier<bool> desktopUpdate{false};
  ValueNotifier<bool> updateRequired{false};
  ValueNotifier<bool> softUpdate{false};
  ValueNotifier<bool> customerOpenAd{true};
  ValueNotifier<bool> customerLadderAd{true};
  QString desktopDownloadUrl;
  QString desktopMessage;
  // Told after a desktop check that changed the switch, the address or the message.
  NotifierBase desktopNoticeChanged;
};

class AppConfigRepo {
 public:
  static constexpr const char* kProductSite = "qirvane.app";
  static constexpr const char* kSupportEmail = "support@qirvane.app";

  explicit AppConfigRepo(BackendClient* client) : client_(client) {}

  QirvaneFooterConfig footer = QirvaneFooterConfig::builtIn();
  QString supportWhatsapp;
  QString supportEmail = QString::fromLatin1(kSupportEmail);

  static AppConfigNotifiers& notifiers();
  // The document footer last read by any refresh (the built-in one until then).
  static QirvaneFooterConfig& currentFooter();
  // Receives the "zakat" → "ramadan" value (the zakat tool's overrides).
  static void setRamadanOverrideHandler(std::function<void(const Payload::Json&)> handler);
  // The installed application version (the platform's package information).
  static void setInstalledVersion(const QString& version);

  // Reads and applies the configuration rows; never fails.
  QCoro::Task<> refresh();
  // Applies the rows as read (key and value per row), as refresh does.
  void applyRows(const QList<Payload>& rows);

  static void applyReferralConfig(const Payload::Json& map);
  static std::optional<qint64> cfgInt(const Payload::Json& value);
  static bool isNewerVersion(const QString& candidate, const QString& installed);
  void applyDesktopUpdate(const Payload::Json& value);

 private:
  void applyRow(const QString& key, const Payload::Json& value);
  BackendClient* client_;
};

}  // namespace qirvane
