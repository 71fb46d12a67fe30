#pragma once
// A live view of a khata's installment plan: the paid and planned totals, the next
// amount due (red when late, the warning colour within three days), and one line per
// installment with its status, the amount it asks for now and, when a pay action is
// given, a pay button. Without a plan it takes no space. It writes nothing.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/khata/schedule_view_model.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

class InstallmentScheduleView : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString khataId;
    QString currency = QStringLiteral("PKR");
    std::function<void(const khata::ScheduleInstallment&)> onPay;
    std::function<void()> onEdit;
    bool big = false;  // fills a sheet; otherwise a card at most 320 high
  };
  InstallmentScheduleView(ProviderContainer& container, Options options, QWidget* parent = nullptr);
  const khata::ScheduleView& view() const { return view_; }
  void refresh();

 protected:
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void follow(const std::optional<db::InstallmentPlan>& plan);
  void show(const QList<db::Installment>& rows);
  void render();
  // The installment lines from `from` on, up to `count` of them, before the stretch.
  void addLines(int from, int count);
  void buildMoreWhenNearEnd();

  QPointer<ProviderContainer> container_;
  Options opt_;
  std::shared_ptr<Watch<std::optional<db::InstallmentPlan>>> planWatch_;
  std::shared_ptr<Watch<QList<db::Installment>>> rowsWatch_;
  std::optional<QString> planId_;
  bool followed_ = false;
  QList<khata::ScheduleInstallment> rows_;
  khata::ScheduleView view_;
  QLabel* headIcon_;
  QLabel* header_;
  QToolButton* edit_;
  QLabel* nextIcon_;
  QLabel* next_;
  int built_ = 0;  // lines built so far (the big form builds them as they scroll in)
  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
};

}  // namespace qirvane
