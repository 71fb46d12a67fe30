// The program's last guard: a throw out of an event handler, delivered the way the
// program's application delivers every event, and a throw out of work spawned for a
// window, end in the error snack; the window stays and the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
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

// An object on the window whose own event handler throws, as a slot behind a click
// does. The throw is made in a handler of ours rather than behind a real button: Qt's
// own frames between a button's event and its slot skip their destructors when a throw
// passes through them (a few bytes each time), which the leak check would count. The
// forms catch their own writes; this is what stays when one does not.
struct ThrowingHandler : QObject {
  int delivered = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (++delivered == 1) throw AppError::withMessage(QStringLiteral("disk full"));
    return true;
  }
};

TEST(EventGuard, AThrowOutOfAnEventHandlerEndsInTheErrorSnack) {
  QWidget window;
  window.resize(600, 400);
  auto* save = new QPushButton(QStringLiteral("Save"), &window);
  save->setGeometry(10, 10, 120, 40);
  ThrowingHandler handler;
  handler.setParent(save);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QEvent first(QEvent::User);
  bool handled = true;
  EXPECT_NO_THROW(handled = deliverGuarded(&handler, [&] { return QApplication::instance()->notify(&handler, &first); }));
  EXPECT_FALSE(handled);
  EXPECT_EQ(handler.delivered, 1);
  EXPECT_EQ(errorSnackOf(&window), QStringLiteral("Something went wrong"));
  EXPECT_TRUE(window.isVisible());
  // The next event is delivered as usual.
  SnackBarHost::of(&window)->hideCurrent();
  QEvent second(QEvent::User);
  EXPECT_TRUE(deliverGuarded(&handler, [&] { return QApplication::instance()->notify(&handler, &second); }));
  EXPECT_EQ(handler.delivered, 2);
  EXPECT_TRUE(errorSnackOf(&window).isEmpty());
  handler.setParent(nullptr);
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
    const char* shown;
  } cases[] = {{"a window's save", &window, "sqlite", "Something went wrong"},
               {"a window's work stopped on purpose", &window, "cancelled", ""},
               {"background work", nullptr, "sqlite", ""},
               // Refused by the write layer because the world moved during the task's wait.
               {"a row trashed meanwhile", &window, "row_gone", "This was deleted. You can find it in Trash."},
               {"a field changed meanwhile", &window, "changed_meanwhile",
                "Not saved — this was changed elsewhere meanwhile. It now shows as it stands; make your change again."},
               {"a right taken away meanwhile", &window, "no_access", "You don't have access to this"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SnackBarHost::of(&window)->hideCurrent();
    spawn(failing(QString::fromLatin1(c.code)), c.context, QString::fromLatin1(c.what));
    QApplication::processEvents();
    EXPECT_EQ(errorSnackOf(&window), QString::fromUtf8(c.shown));
  }
  setSpawnFailureHandler({});
}

}  // namespace
}  // namespace qirvane
