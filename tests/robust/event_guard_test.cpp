// The program's last guard: a throw out of a clicked slot, delivered the way the
// program's application delivers every event, and a throw out of work spawned for a
// window, end in the error snack; the window stays and the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"

namespace qirvane {
namespace {

QString errorSnackOf(QWidget* window) {
  SnackBarHost* host = SnackBarHost::of(window);
  return host->current() && host->current()->isError() ? host->current()->message() : QString();
}

TEST(EventGuard, AThrowOutOfAClickedSlotEndsInTheErrorSnack) {
  QWidget window;
  window.resize(600, 400);
  auto* save = new QPushButton(QStringLiteral("Save"), &window);
  save->setGeometry(10, 10, 120, 40);
  int clicks = 0;
  QObject::connect(save, &QPushButton::clicked, save, [&clicks] {
    ++clicks;
    throw AppError::withMessage(QStringLiteral("disk full"));
  });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPointF at(20, 20);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, at, save->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    EXPECT_NO_THROW(deliverGuarded(save, [&] { return QApplication::instance()->notify(save, &e); }));
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(errorSnackOf(&window), QStringLiteral("Something went wrong"));
  EXPECT_TRUE(window.isVisible());
  // The next click is delivered as usual.
  SnackBarHost::of(&window)->hideCurrent();
  EXPECT_NO_THROW(deliverGuarded(save, [&] {
    save->click();
    return true;
  }));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(errorSnackOf(&window), QStringLiteral("Something went wrong"));
}

TEST(EventGuard, AFailureOfWorkSpawnedForAWindowShowsThereAndBackgroundWorkStaysInTheLog) {
  showSpawnFailuresAsSnacks();
  QWidget window;
  window.resize(600, 400);
  window.show();
  auto failing = [](QString code) -> QCoro::Task<> {
    if (!code.isEmpty()) throw AppError::withCode(code);
    co_return;
  };
  const struct {
    const char* what;
    QObject* context;
    const char* code;
    bool shown;
  } cases[] = {{"a window's save", &window, "sqlite", true},
               {"a window's work stopped on purpose", &window, "cancelled", false},
               {"background work", nullptr, "sqlite", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SnackBarHost::of(&window)->hideCurrent();
    spawn(failing(QString::fromLatin1(c.code)), c.context, QString::fromLatin1(c.what));
    QApplication::processEvents();
    EXPECT_EQ(errorSnackOf(&window), c.shown ? QStringLiteral("Something went wrong") : QString());
  }
  setSpawnFailureHandler({});
}

}  // namespace
}  // namespace qirvane
