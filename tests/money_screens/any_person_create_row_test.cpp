// The any-person picker's "Create new": a row of the list with a plus in a round avatar,
// one button that a click or the keys press, in both themes at both widths.
#include <QLabel>
#include <QPushButton>

#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "features/common/people/any_person_picker.h"
#include "money_screens/loan_shop.h"
#include "support/event_wait.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::LoanShop;

TEST(AnyPersonPicker, CreateNewIsARowWithAPlusAvatar) {
  test::forEachLoanLook([](LoanShop& base, const QString& tail) {
    base.person(QStringLiteral("Asad Mehmood"), QStringLiteral("0300 1234567"));
    AnyPersonPickerOptions o;
    o.createKind = QStringLiteral("guarantor");
    auto started = test::start(showAnyPersonPicker(base.base, *base.container, QStringLiteral("biz"), o));
    AnyPersonPicker* picker = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (picker = base.window->findChild<AnyPersonPicker*>()) != nullptr; }));
    base.settle();
    auto* create = picker->findChild<QPushButton*>(QStringLiteral("anyPersonCreate"));
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->isVisibleTo(picker));
    EXPECT_TRUE(create->text().isEmpty()) << "the words stand beside the avatar, not in the button's own text";
    auto* avatar = create->findChild<QLabel*>(QStringLiteral("anyPersonCreateAvatar"));
    auto* words = create->findChild<QLabel*>(QStringLiteral("anyPersonCreateText"));
    ASSERT_TRUE(avatar && words);
    EXPECT_EQ(avatar->size(), QSize(44, 44));
    EXPECT_LT(avatar->geometry().right(), words->geometry().left()) << "the avatar leads the row";
    EXPECT_GE(create->height(), 64);
    test::savePng(base.window.get(), QStringLiteral("any_person_create_") + tail);
    if (NavStack* nav = NavStack::of(picker)) nav->pop();
    base.settle();
  });
}

}  // namespace
}  // namespace qirvane
