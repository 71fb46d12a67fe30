// The groups page without a group yet: its empty state, and the floating "Add group"
// that the right to manage groups keeps over it, in both themes at both widths.
#include <QPushButton>

#include "comms/broadcast_shop.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::CommsShop;

TEST(TagsManager, TheFloatingAddGroupStaysOverTheEmptyState) {
  test::forEachCommsLook([](CommsShop& shop, const QString& tail) {
    QWidget* page = shop.open(QStringLiteral("/tags"));
    ASSERT_TRUE(page);
    shop.settle();
    auto* fab = page->findChild<QPushButton*>(QStringLiteral("tagsAdd"));
    auto* inEmpty = page->findChild<QPushButton*>(QStringLiteral("tagsEmptyAdd"));
    ASSERT_TRUE(fab && inEmpty);
    EXPECT_TRUE(inEmpty->isVisibleTo(page));
    EXPECT_TRUE(fab->isVisibleTo(page));
    test::savePng(shop.window.get(), QStringLiteral("comms_tags_empty_") + tail);
  });
}

}  // namespace
}  // namespace qirvane
