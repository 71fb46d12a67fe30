// Backspace goes back a page unless the keys stand in a text the user can edit: a field
// that only shows a pick (read-only) is no such text, an editable field keeps its
// Backspace.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

class BackKeyFieldsTest : public test::RouteFixture {};

TEST_F(BackKeyFieldsTest, BackspaceInAReadOnlyFieldGoesBackAndInAnEditableOneEdits) {
  struct Case {
    const char* field;
    bool readOnly;
  };
  for (const Case c : {Case{"pfUnit", true}, Case{"pfName", false}}) {
    SCOPED_TRACE(c.field);
    boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
    AppRouter::instance().pushLocation(u"/product/new"_s);
    ASSERT_TRUE(settle());
    QWidget* page = AppRouter::instance().view()->top();
    QWidget* box = page->findChild<QWidget*>(QString::fromLatin1(c.field));
    auto* field = qobject_cast<QLineEdit*>(box);
    if (!field && box) field = box->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    ASSERT_EQ(field->isReadOnly(), c.readOnly);
    field->setFocus();
    ASSERT_TRUE(settle());
    const QString before = field->text();
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(settle());
    if (c.readOnly) {
      EXPECT_EQ(AppRouter::instance().currentLocation(), u"/"_s) << "the untouched form goes back";
    } else {
      EXPECT_EQ(AppRouter::instance().currentLocation(), u"/product/new"_s);
      EXPECT_EQ(field->text(), before.left(before.size() - 1));
    }
  }
}

}  // namespace
}  // namespace qirvane
