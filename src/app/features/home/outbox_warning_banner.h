#pragma once
// The home's warning about changes that have waited long to upload, and the plain
// words for why the oldest waiting change failed.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/util/clock.h"

class QLabel;

namespace qirvane {

class ProviderContainer;

// The explanation for a row's last error, or none (no error, or a refused row).
std::optional<QString> syncWhyText(const std::optional<QString>& error, const Strings& s);
// "45 min", "1 hour", "3 hours": fixed English in every language.
QString outboxAgeText(qint64 waitedMs);
// The banner shows once something has waited at least 30 minutes.
bool outboxBannerDue(qint64 pending, const std::optional<QDateTime>& oldest, const QDateTime& now);

// One muted line under the banner's text: why the head (or the first given-up) row failed.
class SyncWhyLine : public QWidget {
 public:
  SyncWhyLine(ProviderContainer& container, bool stuck, QWidget* parent = nullptr);
  QString text() const;

 private:
  QPointer<ProviderContainer> container_;
  QLabel* label_;
  std::shared_ptr<Watch<std::optional<QString>>> watch_;
};

class OutboxWarningBanner : public QWidget {
  Q_OBJECT
 public:
  explicit OutboxWarningBanner(ProviderContainer& container, QWidget* parent = nullptr);
  ~OutboxWarningBanner() override;
  bool showing() const { return shown_; }
  bool busy() const { return busy_; }
  bool timerRunning() const { return timer_ != 0; }
  QString titleText() const;
  QString ageText() const;
  // Runs the upload as a tap does (a tap while refused changes wait opens their list).
  void uploadNow();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void rebuild();
  QCoro::Task<> upload();

  QPointer<ProviderContainer> container_;
  std::shared_ptr<Watch<qint64>> countWatch_;
  std::shared_ptr<Watch<std::optional<QDateTime>>> oldestWatch_;
  std::shared_ptr<Watch<qint64>> refusedWatch_;
  qint64 pending_ = 0;
  qint64 refused_ = 0;  // changes the backend refused, not looked at yet
  std::optional<QDateTime> oldest_;
  bool shown_ = false;
  bool busy_ = false;
  TimerId timer_ = 0;
  QLabel* title_;
  QLabel* age_;
  SyncWhyLine* why_;
};

}  // namespace qirvane
