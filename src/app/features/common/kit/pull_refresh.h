#pragma once
// Pulling a list down past its top refreshes it: a mouse drag down while the list is
// at the top, or the wheel turned upwards there, 72 px in all. While the refresh runs
// further pulls are ignored; the list keeps what it shows until new rows arrive.
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace qirvane {

class ProviderContainer;

class PullToRefresh : public QObject {
  Q_OBJECT
 public:
  using Run = std::function<QCoro::Task<>()>;
  static constexpr double kDistance = 72;
  PullToRefresh(QAbstractScrollArea* area, Run run);

  bool refreshing() const { return refreshing_; }
  int runs() const { return runs_; }
  // As if the list had been pulled far enough.
  void pull();

 signals:
  void refreshingChanged(bool refreshing);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  static QCoro::Task<> runOnce(QPointer<PullToRefresh> self);
  void pulledBy(double amount);
  QPointer<QAbstractScrollArea> area_;
  Run run_;
  bool refreshing_ = false;
  int runs_ = 0;
  double pulled_ = 0;
  std::optional<double> dragY_;
};

// A pull of the area that runs one sync of the container (through its sync-now seam)
// and ends when that run ends, however it ends.
PullToRefresh* pullToSync(QAbstractScrollArea* area, ProviderContainer& container);

}  // namespace qirvane
