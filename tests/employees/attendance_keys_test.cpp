// The attendance cards by keys alone: each part a tap presses is reached by Tab, card
// after card, and Enter, keypad Enter and Space press it as the tap does; the walk leaves
// the list after the last card's last part.
#include <QFrame>
#include <QListView>
#include <QTest>

#include "features/common/kit/keyboard_rules.h"
#include "hourly_attendance.h"

namespace qirvane {
namespace {

class AttendanceKeys : public test::HourlyAttendance {
 protected:
  void SetUp() override {
    setUpAt(QDateTime(QDate(2026, 3, 10), QTime(11, 0)), [](const QString&) { return true; });
    NewEmployee e;
    e.name = QStringLiteral("Ali");
    e.id = QStringLiteral("a");
    e.queueApproval = false;
    repo().createEmployee("u1", "biz", e);
    installKeyboardRules();
  }
  AttendanceScreen& openBoth() {
    page_ = std::make_unique<AttendanceScreen>(*container);
    page_->resize(390, 844);
    page_->show();
    page_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(page_.get()));
    EXPECT_TRUE(test::waitFor([&] { settle(); return page_->shownEmployees().size() == 2 && page_->dayReady(); }, 60000));
    redraw();
    return *page_;
  }
  // Where the ring that marks the part with the keys stands; none while it is hidden.
  std::optional<QRect> ringAt() const {
    auto* ring = page_->list()->viewport()->findChild<QFrame*>(QStringLiteral("attPartFocus"));
    return ring && ring->isVisible() ? std::optional(ring->geometry()) : std::nullopt;
  }
};

TEST_F(AttendanceKeys, EveryPartIsReachedByTabAndPressedByEnterOrSpace) {
  const struct {
    const char* employee;
    AttPart part;
    const char* status;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* marked;  // the day's status after the press
  } cases[] = {{"a", AttPart::chip, "absent", Qt::Key_Return, {}, "absent"},
               {"a", AttPart::chip, "half", Qt::Key_Enter, Qt::KeypadModifier, "half"},
               {"a", AttPart::chip, "leave", Qt::Key_Space, {}, "leave"},
               {"h", AttPart::chip, "absent", Qt::Key_Space, {}, "absent"},
               {"h", AttPart::punch, "", Qt::Key_Return, {}, "present"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.employee) + " " + c.status + " " + QKeySequence(c.key).toString().toStdString());
    AttendanceScreen& page = openBoth();
    const QString id = QString::fromLatin1(c.employee);
    if (page.rowOf(id)) {
      ASSERT_TRUE(page.clearMark(id));
      ASSERT_TRUE(test::waitFor([&] { settle(); return !page.rowOf(id); }, 60000));
      redraw();
    }
    QListView* list = page.list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
      const auto target = page.partRect(id, c.part, QString::fromLatin1(c.status));
      ASSERT_TRUE(target);
      reached = ringAt() == target->adjusted(-3, -3, 3, 3);
      if (reached) break;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      settle();
      ASSERT_EQ(QApplication::focusWidget(), list) << "Tab left the cards before the part";
    }
    ASSERT_TRUE(reached) << "Tab never reached the part";
    QTest::keyClick(list, c.key, c.mods);
    ASSERT_TRUE(test::waitFor([&] { settle(); return page.rowOf(id).has_value(); }, 60000));
    EXPECT_EQ(page.rowOf(id)->status(), QString::fromLatin1(c.marked));
    page_.reset();
    settle();
  }
  // Past the last card's last part the walk goes on out of the list.
  AttendanceScreen& page = openBoth();
  page.list()->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 60 && QApplication::focusWidget() == page.list(); ++i) QTest::keyClick(page.list(), Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), page.list()) << "Tab stayed in the cards";
}

}  // namespace
}  // namespace qirvane
