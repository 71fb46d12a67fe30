// A form's first field takes the focus once its page has arrived: at once without a
// slide, after the slide of a panel page, never on a page taken away while sliding in.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "core/nav/nav_stack.h"
#include "core/nav/page_in_focus.h"
#include "core/util/animation_speed.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

struct SlidingStack {
  SlidingStack() {
    AnimationSpeed::setInstant(false);
    window.resize(1000, 700);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(&window);
    l->addWidget(stack);
    stack->pushPage(new QWidget, QStringLiteral("base"));
    window.show();
  }
  ~SlidingStack() { AnimationSpeed::setInstant(true); }
  // A page holding one field, pushed as a panel (it slides in) or a full page (it does not).
  QLineEdit* push(bool panel) {
    auto* page = new QWidget;
    auto* field = new QLineEdit(page);
    stack->pushPage(page, QStringLiteral("form"), panel ? 420 : 0);
    return field;
  }
  QWidget window;
  NavStack* stack = nullptr;
};

TEST(PageInFocus, TheFieldWaitsForItsPageToArrive) {
  const struct {
    const char* name;
    bool panel;
    bool popMidway;
    bool focused;
  } cases[] = {
      {"a full page does not slide: at once", false, false, true},
      {"a panel page: once it has slid in", true, false, true},
      {"a panel page taken away while sliding in: never", true, true, false},
  };
  for (const auto& c : cases) {
    SlidingStack s;
    s.stack->style().openMs = 150;
    QPointer<QLineEdit> field = s.push(c.panel);
    focusWhenPageIn(field);
    EXPECT_NE(s.window.focusWidget(), field.data()) << c.name << ": not before the end of this turn";
    QCoreApplication::processEvents();
    if (c.panel) {
      EXPECT_NE(s.window.focusWidget(), field.data()) << c.name << ": not while sliding";
    }
    if (c.popMidway) {
      QPointer<QWidget> page = field->parentWidget();
      s.stack->popPage(page);
      // The page slides out for longer than it would have taken to arrive.
      bool gotFocus = false;
      EXPECT_TRUE(test::waitFor([&] {
        if (field && s.window.focusWidget() == field.data()) gotFocus = true;
        return !page;
      }, 3000)) << c.name;
      EXPECT_FALSE(gotFocus) << c.name;
      continue;
    }
    EXPECT_TRUE(test::waitFor([&] { return field && s.window.focusWidget() == field.data(); }, 2000)) << c.name;
  }
}

TEST(PageInFocus, AFieldGoneBeforeTheEndOfTheTurnTakesNothing) {
  SlidingStack s;
  QLineEdit* field = s.push(false);
  focusWhenPageIn(field);
  delete field;
  QCoreApplication::processEvents();
  EXPECT_NE(static_cast<void*>(s.window.focusWidget()), static_cast<void*>(field));
}

}  // namespace
}  // namespace qirvane
