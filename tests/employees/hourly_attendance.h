#pragma once
// What the attendance screen tests set up alike: the screen's providers over the wallet
// fixture's database with the rights a test grants, the hourly employee Hamid ("h") they
// mark, and a fixture that holds the open page on a virtual clock and answers its time
// picker as a user would.
#include "wallets/wallet_fixture.h"

#include <QPushButton>
#include <QTimeEdit>

#include <functional>
#include <memory>
#include <optional>

#include "core/auth/permission_providers.h"
#include "core/repos/employee_repo.h"
#include "core/util/clock.h"
#include "features/employees/attendance_screen.h"
#include "support/background_reads.h"
#include "support/event_wait.h"
#include "support/time_zone.h"

namespace qirvane::test {

// A container over `db` in business "biz" whose rights are the ones `granted` grants.
inline std::unique_ptr<ProviderContainer> attendanceContainer(AppDb* db, std::function<bool(const QString&)> granted) {
  auto container = std::make_unique<ProviderContainer>(std::vector<Override>{
      dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db, [](AppDb*) {})),
      hasPermProvider.overrideWith([granted = std::move(granted)](Ref&, const QString& key) {
        return std::make_shared<bool>(granted(key));
      })});
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  return container;
}

// Adds Hamid ("h"), paid Rs 200 an hour, by "u1" with no approval asked.
inline void addHourlyEmployee(EmployeeRepo& repo) {
  NewEmployee e;
  e.name = QStringLiteral("Hamid");
  e.id = QStringLiteral("h");
  e.salaryKind = SalaryKind::hourly;
  e.salaryPaisa = 20000;
  e.queueApproval = false;
  repo.createEmployee("u1", "biz", e);
}

// The visible widget of that name and type, waited for; null when none shows.
template <typename T>
T* shownWidget(const QString& name) {
  T* found = nullptr;
  (void)waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible())
        if (auto* t = qobject_cast<T*>(w)) found = t;
    return found != nullptr;
  }, 60000);
  return found;
}

// Hamid's attendance page on a virtual clock from `now`, in Karachi's time, with the
// rights `granted` grants.
class HourlyAttendance : public WalletFixture {
 public:
  void setUpAt(const QDateTime& now, std::function<bool(const QString&)> granted) {
    WalletFixture::SetUp();
    time_.emplace(now.toMSecsSinceEpoch());
    container = attendanceContainer(db.get(), std::move(granted));
    addHourlyEmployee(repo());
  }
  void TearDown() override {
    page_.reset();
    settle();
    WalletFixture::TearDown();
    time_.reset();
  }
  EmployeeRepo& repo() { return container->read(employeeRepoProvider); }
  AttendanceScreen& open() {
    page_ = std::make_unique<AttendanceScreen>(*container);
    page_->resize(390, 844);
    page_->show();
    EXPECT_TRUE(waitFor([&] { settle(); return page_->shownEmployees().size() == 1 && page_->dayReady(); }, 60000));
    redraw();
    return *page_;
  }
  void redraw() {
    EXPECT_TRUE(settleBackgroundReads());
    settle();
    if (page_) page_->renderNow();
  }
  template <typename T>
  static T* shown(const QString& name) { return shownWidget<T>(name); }
  // Answers the open time picker with h:m; false when no picker shows.
  static bool pick(int h, int m) {
    auto* edit = shown<QTimeEdit>(QStringLiteral("empTimeEdit"));
    if (!edit) return false;
    edit->setTime(QTime(h, m));
    shown<QPushButton>(QStringLiteral("empTimeOk"))->click();
    settle();
    return true;
  }

  std::optional<ScopedVirtualTime> time_;
  ScopedTimeZone zone_{"Asia/Karachi"};
  std::unique_ptr<AttendanceScreen> page_;
};

}  // namespace qirvane::test
