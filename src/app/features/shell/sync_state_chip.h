#pragma once
// The shell's word on changes that have not reached the backend: "Offline" while the
// network is away, and how many changes wait to upload. Hidden while everything is
// sent and the network is there, and how many changes the backend refused while any
// wait to be looked at. A click starts a sync run at once, or opens the refused changes.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/db/watch.h"

class QLabel;

namespace qirvane {

class ProviderContainer;

class SyncStateChip : public QWidget {
  Q_OBJECT
 public:
  explicit SyncStateChip(ProviderContainer& container, QWidget* parent = nullptr);
  QString text() const;
  bool offline() const { return offline_; }
  qint64 waiting() const { return waiting_; }
  qint64 refused() const { return refused_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void refresh();

  QPointer<ProviderContainer> container_;
  QLabel* label_;
  std::shared_ptr<Watch<qint64>> countWatch_;
  std::shared_ptr<Watch<qint64>> refusedWatch_;
  qint64 waiting_ = 0;
  qint64 refused_ = 0;
  bool offline_ = false;
  bool networkDown_ = false;  // the last run found no network
};

// Starts a sync run of the boot's engine now, with the busy pointer while it runs and
// a snack of how it went ("Synced just now", "Sync failed. Will retry.") on `context`.
void syncNowFromShell(ProviderContainer& container, QWidget* context);

}  // namespace qirvane
