#pragma once
// The push layer. This desktop starts no push messaging: no push token is obtained, no
// push message arrives and no tap is held pending by itself (a test hook holds one).
// What works regardless goes to the backend: the device row, its login and presence,
// the revocation check, the release at sign-out and the pushes to other users and to
// the user's own devices ("push-fcm"). Local notices (backup jobs) show in the tray.
// No operation throws; each failure is one console line.
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qirvane {

class BackendClient;
class PluginRegistry;

class PushService {
 public:
  using TapRouter = std::function<void(const QJsonObject& data)>;
  using ForegroundHook = std::function<void(const QString& title, const std::optional<QString>& body, const QString& kind,
                                            const QJsonObject& data)>;

  // Completes at once: push messaging is not started on this desktop.
  static QCoro::Task<> init();
  static QCoro::Task<> registerDevice(QString deviceId);
  static QCoro::Task<> touchPresence();
  static QCoro::Task<> releaseDeviceLogin();
  static QCoro::Task<std::optional<QDateTime>> deviceRevokedAt();
  static QCoro::Task<> pushToUser(QString title, QString body, QJsonObject data, QString businessId, QString toUserId);
  static QCoro::Task<> pushToOwnDevices(QString body, QJsonObject data);
  static QCoro::Task<> requestPermissionSoon();
  static void wireTapRouting(TapRouter router);
  static void flushPendingTap();
  static void flushPendingTapSoon();
  static QCoro::Task<> showJobNotification(int id, QString title, QString body);
  static QCoro::Task<> showArrivedNotification(QString title, QString body, QString kind, QJsonObject data);
  static void setForegroundHook(ForegroundHook hook);
  static void setArrivalHook(std::function<void()> hook);

  // The device description: ("macOS · <os version cut to 40>", "<version>+<build>").
  static std::pair<QString, QString> describeDevice(const QString& osVersion, const QString& appVersion);

  // Tests: the clients and the clock-free state of the process.
  static void setBackend(BackendClient* backend);
  static void setPlugins(PluginRegistry* registry);
  static void holdPendingTap(QJsonObject data);
  static bool hasPendingTap();
  static void resetForTest();

 private:
  static QCoro::Task<> claimDevice(QString deviceId, QString userId);
  static QCoro::Task<> stampDeviceInfo(QString deviceId);
  static QCoro::Task<> touchDeviceLogin(QString deviceId);
  static QCoro::Task<> touchReferralUsage();
  static QCoro::Task<> touchSession(QString userId);
  static QCoro::Task<> showLocal(int id, QString title, QString body, QJsonObject data);
};

}  // namespace qirvane
