#pragma once
// The pending-goods filter page: one supplier or the open market, and a range of bill
// dates. Every change goes to the caller at once; closing changes nothing more.
#include <QStringList>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/stock/pending_filter.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class PendingFilterPage : public QWidget {
  Q_OBJECT
 public:
  PendingFilterPage(PendingFilter filter, bool hasBazaar, std::function<void(const PendingFilter&)> onChange, QStringList supplierNames,
                    QWidget* parent = nullptr);
  const PendingFilter& filter() const { return filter_; }
  QString footerText() const;
  void set(const PendingFilter& f);
  QCoro::Task<> chooseDates();

 private:
  void rebuild();
  PendingFilter filter_;
  bool hasBazaar_;
  std::function<void(const PendingFilter&)> onChange_;
  QStringList names_;
  QWidget* tilesHost_ = nullptr;
  QVBoxLayout* tiles_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* footer_ = nullptr;
};

// Opens the page as a sheet; completes when it has closed.
QCoro::Task<> showPendingFilterPage(QWidget* context, PendingFilter filter, bool hasBazaar,
                                    std::function<void(const PendingFilter&)> onChange, QStringList supplierNames);

}  // namespace qirvane
