#pragma once
// The realtime channel of the active business: rows changed on other devices are
// stored at once (rows with unsent local changes are left alone) and a full pull
// follows 4 s after the last change; a "sync" ping from another device pulls after
// 200 ms. A join again after a drop pulls 4 s later, unless a pull is due already
// (which it never puts off). A "msg" broadcast is only a hint: the message itself arrives through the
// pull of the messages table, never from the broadcast's own row.
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/backend/backend_client.h"
#include "core/util/clock.h"
#include "core/util/payload.h"

namespace qirvane {

class SyncEngine;

class RealtimeService : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kChangePullMs = 4000;
  static constexpr qint64 kPingPullMs = 200;

  RealtimeService(BackendClient& client, SyncEngine& engine, QObject* parent = nullptr);
  ~RealtimeService() override;

  // The 26 tables whose row changes the channel carries, in subscription order.
  static const QStringList& channelTables();

  void subscribe(const QString& businessId);
  void unsubscribe();
  QCoro::Task<> broadcastSyncPing();
  QCoro::Task<> broadcastMessage(Payload row);

  std::optional<QString> businessId() const { return bizId_; }
  bool pullScheduled() const { return pullTimer_ != 0; }

  // Shows a notification that arrived for this user (title, body, kind, data,
  // conversation id, notification id); the desktop build shows none.
  std::function<void(const QString&, const QString&, const QString&, const Payload&, const std::optional<QString>&,
                     const QString&)>
      showArrivedNotification;

  // Entry points of the channel's events (public for the channel and for tests).
  QCoro::Task<> onChange(QString table, QString type, Payload record);
  void onBroadcast(const Payload& payload);
  void onSyncPing(const Payload& payload);

 private:
  void schedulePull(qint64 ms);
  // Joins the channel once the engine no longer holds (see SyncEngine::holdWhile).
  QCoro::Task<> joinWhenFree(RealtimeChannel* ch);
  void log(const QString& message);

  BackendClient& client_;
  SyncEngine& engine_;
  std::unique_ptr<RealtimeChannel> channel_;
  std::optional<QString> bizId_;
  TimerId pullTimer_ = 0;
};

}  // namespace qirvane
