// The showcase preview (running offers over the visible products, photo keys and the
// count label) and the reported products (each action's own text, hiding the product,
// the title of a product gone for good, the right both need).
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "comms/broadcast_shop.h"
#include "core/db/queries/phase5_queries.h"
#include "features/common/comms/comms_kit.h"
#include "features/comms/showcase_screens.h"
#include "features/common/kit/image_viewer.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::CommsShop;

// Writes products, offers and reports by SQL under the one business, so a test can set up states
// such as a report whose product has no row.
struct ShowcaseFixture : CommsShop {
  using CommsShop::CommsShop;
  // By default a product has an empty image list and no photo, so its card has nothing to open in
  // the gallery.
  void product(const char* id, const char* name, bool visible, const char* images = "[]", std::optional<QString> photo = std::nullopt) {
    run("INSERT INTO products (id, business_id, name, price_paisa, is_visible_in_showcase, images_json, photo_url, created_at, updated_at) "
        "VALUES (?, 'biz', ?, 25000, ?, ?, ?, 0, 0)",
        QString::fromLatin1(id), QString::fromLatin1(name), visible ? 1 : 0, QString::fromLatin1(images), photo);
  }
  // These offers are all active and discounted; whether one shows depends on its two times alone,
  // where a missing one is NULL.
  void offer(const char* id, const char* title, std::optional<QDateTime> starts, std::optional<QDateTime> ends) {
    run("INSERT INTO offers (id, business_id, title, discount, is_active, starts_at, ends_at, created_at, updated_at) "
        "VALUES (?, 'biz', ?, '10% off', 1, ?, ?, 0, 0)",
        QString::fromLatin1(id), QString::fromLatin1(title),
        starts ? std::optional<qint64>(starts->toSecsSinceEpoch()) : std::nullopt,
        ends ? std::optional<qint64>(ends->toSecsSinceEpoch()) : std::nullopt);
  }
  // The product id is not looked up here. The given time fills both time columns and decides the
  // report's place in the list.
  void report(const char* id, const char* productId, const char* status, qint64 at) {
    run("INSERT INTO product_reports (id, business_id, product_id, reason, status, reporter_user_id, created_at, updated_at) "
        "VALUES (?, 'biz', ?, 'Wrong price', ?, 'u-ali', ?, ?)",
        QString::fromLatin1(id), QString::fromLatin1(productId), QString::fromLatin1(status), at, at);
  }
};

TEST(ShowcaseRules, ImageKeysAndReportTexts) {
  ShowcaseFixture shop;
  // The image list wins when it is an array of strings. One entry of another type drops the whole
  // list: ["a",3] gives the photo "p", not "a". An object, an empty array or text that is not JSON
  // also falls back to the photo, and an empty or missing photo gives no keys.
  const struct {
    const char* images;
    std::optional<QString> photo;
    QStringList want;
  } cases[] = {{R"(["a","b","c"])", QString("p"), {"a", "b", "c"}},
               {"[]", QString("p"), {"p"}},
               {R"(["a",3])", QString("p"), {"p"}},
               {R"({"a":1})", QString("p"), {"p"}},
               {"not json", std::nullopt, {}},
               {"[]", QString(""), {}}};
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own product, p1 to p6, so that no id is stored twice. The bytes are kept
    // in a named variable because product() takes a bare pointer into them.
    const QByteArray id = "p" + QByteArray::number(++n);
    shop.product(id.constData(), "X", true, c.images, c.photo);
    EXPECT_EQ(showcaseImageKeys(*Phase5Queries(*shop.db).getProduct(QString::fromLatin1(id))), c.want) << c.images;
  }
  const Strings& s = Strings::english();
  // These texts serve twice: the snack after an action is the same text.
  EXPECT_EQ(reportActionText(s, "reviewed"), QStringLiteral("Mark reviewed"));
  EXPECT_EQ(reportActionText(s, "removed"), QStringLiteral("Remove from showcase"));
  EXPECT_EQ(reportActionText(s, "dismissed"), QStringLiteral("Dismiss"));
}

TEST(ShowcasePreview, OffersRunningTodayOverTheVisibleProducts) {
  ShowcaseFixture shop;
  const QDate today = now().toLocalTime().date();
  // Three edges of "running": one began at today's first second, one lasts through today's last
  // second, and one ended a second before today began. Only the first two count.
  shop.offer("started", "Starts today", QDateTime(today, QTime(0, 0)), std::nullopt);
  shop.offer("ending", "Ends today", std::nullopt, QDateTime(today, QTime(23, 59, 59)));
  shop.offer("over", "Ended yesterday", std::nullopt, QDateTime(today.addDays(-1), QTime(23, 59, 59)));
  auto* p = qobject_cast<ShowcasePreviewScreen*>(shop.open("/showcase-preview"));
  // The inner showcase is null for a user without the right, so both pointers are tested before
  // use.
  ASSERT_TRUE(p && p->showcase());
  ShowcaseScreen* s = p->showcase();
  EXPECT_EQ(s->offers().size(), 2);
  EXPECT_TRUE(s->offersStrip()) << "offers show above an empty grid";
  EXPECT_TRUE(s->cards().isEmpty());

  // Added while the preview is open: the cards have to follow the database without the screen
  // being opened again.
  shop.product("one", "Kettle", true, R"(["k1"])");
  shop.product("three", "Lamp", true, R"(["l1","l2","l3"])");
  shop.product("hidden", "Secret", false);
  shop.product("bare", "Bare", true);
  // Cards arrive through the event loop, so this polls, for two seconds at most. Four products
  // were added and three cards are expected, as the hidden one gets none.
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->cards().size() == 3; }, 2000));
  for (ShowcaseProductCard* c : s->cards()) {
    // Cards are told apart by the end of their object name, so the test does not depend on their
    // order.
    if (c->objectName().endsWith("three")) {
      EXPECT_TRUE(c->showsCount());
      // The gallery names the product and its photos under them, and "Close" shuts it.
      ASSERT_TRUE(c->openGallery());
      ImageGallery* gallery = nullptr;
      // The assignment inside the condition is meant: each poll searches again, and the pointer is
      // set once the gallery exists. The search starts at the window, not at the card.
      ASSERT_TRUE(test::waitFor([&] { return (gallery = c->window()->findChild<ImageGallery*>()) != nullptr; }, 2000));
      auto* caption = gallery->findChild<QLabel*>(QStringLiteral("galleryCaption"));
      ASSERT_TRUE(caption);
      EXPECT_EQ(caption->text(), QStringLiteral("Lamp \u00B7 3 photo(s)"));
      auto* close = gallery->findChild<QPushButton*>(QStringLiteral("galleryClose"));
      ASSERT_TRUE(close);
      EXPECT_EQ(close->text(), QStringLiteral("Close"));
      // Closing may delete the gallery, and a plain pointer would then dangle. QPointer turns null
      // instead, so both a deleted and a merely hidden gallery count as closed.
      QPointer<ImageGallery> open = gallery;
      close->click();
      EXPECT_TRUE(test::waitFor([&] { return !open || !open->isVisible(); }, 2000));
    }
    if (c->objectName().endsWith("one")) {
      // A single photo needs no count label; three photos do.
      EXPECT_FALSE(c->showsCount());
    }
    if (c->objectName().endsWith("bare")) {
      EXPECT_FALSE(c->openGallery()) << "no photo, no gallery";
    }
  }
}

TEST(ShowcaseRules, TheGridSharesTheWidthInCellsOfAtMost200) {
  // The fewest columns whose cells stay within 200, with gaps of 12. At 412, two columns give (412
  // - 12) / 2 = 200, just allowed. At 413 they would pass 200, so there are three: (413 - 24) / 3
  // = 129, rounded down. At 1248, five would give 240, so six give (1248 - 60) / 6 = 198.
  const struct {
    int room, cols, cell;
  } cases[] = {{358, 2, 173}, {412, 2, 200}, {413, 3, 129}, {1248, 6, 198}, {120, 1, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    const auto [cols, cell] = showcaseGridOf(c.room);
    EXPECT_EQ(cols, c.cols);
    EXPECT_EQ(cell, c.cell);
    EXPECT_LE(cell, 200);
    // Rounding down loses less than one pixel per column. For 413: 3 * 129 + 2 * 12 = 411, and the
    // least allowed is 410.
    EXPECT_GE(cols * cell + (cols - 1) * 12, c.room - cols);  // no strip left over
  }
}

// The prices follow the business's currency while the preview is open.
TEST(ShowcasePreview, PricesFollowTheBusinessCurrency) {
  ShowcaseFixture shop;
  shop.product("one", "Kettle", true);
  auto* p = qobject_cast<ShowcasePreviewScreen*>(shop.open("/showcase-preview"));
  ASSERT_TRUE(p && p->showcase());
  ShowcaseScreen* s = p->showcase();
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->cards().size() == 1; }, 2000));
  // Without this check the test could pass with no change at all, if the shop already used AED.
  ASSERT_NE(s->cards().first()->currency(), QStringLiteral("AED"));
  shop.run("UPDATE businesses SET currency = 'AED', updated_at = updated_at + 1 WHERE id = 'biz'");
  // The card is fetched anew in each poll, as a change may replace the cards, and the size is
  // tested before first(), which must not be called on an empty list.
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    return s->cards().size() == 1 && s->cards().first()->currency() == QStringLiteral("AED");
  }, 3000));
}

TEST(ShowcasePreview, EmptyAndWithoutTheRight) {
  {
    // Neither products nor offers: the empty text shows only what a user with the right would see.
    ShowcaseFixture shop;
    auto* p = qobject_cast<ShowcasePreviewScreen*>(shop.open("/showcase-preview"));
    ASSERT_TRUE(p && p->showcase());
    EXPECT_TRUE(p->showcase()->emptyLabel()->isVisible());
    EXPECT_EQ(p->showcase()->emptyLabel()->text(), QStringLiteral("Nothing in the showcase yet"));
  }
  {
    // Without the right the screen still opens, but it builds no showcase and shows the refusal
    // instead.
    ShowcaseFixture shop(QSet<QString>{});
    auto* p = qobject_cast<ShowcasePreviewScreen*>(shop.open("/showcase-preview"));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->showcase());
    EXPECT_TRUE(p->findChild<QLabel*>("showcasePreviewDenied")->isVisible());
  }
}

TEST(ReportedProducts, EachActionWritesItsStatusAndSaysItsOwnText) {
  ShowcaseFixture shop;
  shop.product("fan", "Ceiling fan", true);
  shop.product("pot", "Pot", true);
  // The times fall from 30 to 5, so the newest comes first and the order is r1 to r4; the indexes
  // below rely on it. The report already reviewed is listed as well.
  shop.report("r1", "fan", "open", 30);
  shop.report("r2", "pot", "open", 20);
  shop.report("r3", "gone", "open", 10);
  shop.report("r4", "pot", "reviewed", 5);
  auto* s = qobject_cast<ReportedProductsScreen*>(shop.open("/reported-products"));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->shownReports().size(), 4);
  EXPECT_EQ(s->shownReports()[0].id(), QStringLiteral("r1"));
  EXPECT_EQ(s->titleOf(s->shownReports()[0]), QStringLiteral("Ceiling fan"));
  // The third report names a product with no row, so a dash stands in for the title.
  EXPECT_EQ(s->titleOf(s->shownReports()[2]), QStringLiteral("—"));

  // The product cannot leave the showcase: the report stays open as well, with the error.
  shop.run("CREATE TEMP TRIGGER refuse_hide BEFORE UPDATE ON products BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  s->act("r1", "removed");
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Something went wrong"));
  // Hiding the product and closing the report succeed or fail together. A report marked "removed"
  // while its product still shows would hide the problem from the user.
  EXPECT_EQ(shop.text("SELECT status FROM product_reports WHERE id = 'r1'"), QStringLiteral("open"));
  shop.run("DROP TRIGGER refuse_hide");
  s->act("r1", "removed");
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Remove from showcase"));
  EXPECT_EQ(shop.text("SELECT status FROM product_reports WHERE id = 'r1'"), QStringLiteral("removed"));
  // The query returns the flag itself, not a number of rows: 0 means hidden.
  EXPECT_EQ(shop.count("SELECT is_visible_in_showcase FROM products WHERE id = 'fan'"), 0);

  s->act("r2", "dismissed");
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Dismiss"));
  // Dismissing closes the report and leaves the product in the showcase.
  EXPECT_EQ(shop.count("SELECT is_visible_in_showcase FROM products WHERE id = 'pot'"), 1);

  // A report of a product gone for good still closes; only its status changes.
  s->act("r3", "removed");
  shop.settle();
  EXPECT_EQ(shop.text("SELECT status FROM product_reports WHERE id = 'r3'"), QStringLiteral("removed"));
  // A closed report takes no more actions.
  s->act("r4", "dismissed");
  shop.settle();
  EXPECT_EQ(shop.text("SELECT status FROM product_reports WHERE id = 'r4'"), QStringLiteral("reviewed"));
}

TEST(ReportedProducts, EmptyAndWithoutTheRight) {
  {
    ShowcaseFixture shop;
    auto* s = qobject_cast<ReportedProductsScreen*>(shop.open("/reported-products"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->emptyLabel()->text(), QStringLiteral("No data"));
    EXPECT_TRUE(s->emptyLabel()->isVisible());
  }
  {
    // The report is there and open, so if it stays open below, that is due to the missing right
    // and not to missing data.
    ShowcaseFixture shop(QSet<QString>{});
    shop.product("fan", "Ceiling fan", true);
    shop.report("r1", "fan", "open", 30);
    auto* s = qobject_cast<ReportedProductsScreen*>(shop.open("/reported-products"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->findChild<QLabel*>("reportsDenied")->isVisible());
    // Called directly, since a refusal label alone would not prove that the action is refused too.
    s->act("r1", "dismissed");
    shop.settle();
    EXPECT_EQ(shop.text("SELECT status FROM product_reports WHERE id = 'r1'"), QStringLiteral("open"));
  }
}

// Saves pictures for each look and compares nothing; the only failures to expect come from the
// setup or the screens themselves.
TEST(ShowcaseScreens, Pictures) {
  test::forEachCommsLook([](CommsShop& shop, const QString& tail) {
    // Three image keys, against none for the second product, so the picture covers a card with the
    // count label and one without.
    shop.run("INSERT INTO products (id, business_id, name, price_paisa, is_visible_in_showcase, images_json, created_at, updated_at) "
             "VALUES ('fan', 'biz', 'Ceiling fan with remote', 450000, 1, '[\"k1\",\"k2\",\"k3\"]', 0, 0)");
    shop.run("INSERT INTO products (id, business_id, name, price_paisa, is_visible_in_showcase, created_at, updated_at) "
             "VALUES ('pot', 'biz', 'Pot', 25000, 1, 0, 0)");
    // No start and no end, so the offer does not depend on the day the pictures are taken.
    shop.run("INSERT INTO offers (id, business_id, title, discount, is_active, created_at, updated_at) "
             "VALUES ('o1', 'biz', 'Eid sale on all fans', '20% off', 1, 0, 0)");
    // One open and one closed report, with fixed times, so that both states are in the picture and
    // the open one, being newer, comes first.
    shop.run("INSERT INTO product_reports (id, business_id, product_id, reason, status, reporter_user_id, created_at, updated_at) "
             "VALUES ('r1', 'biz', 'fan', 'Wrong price shown', 'open', 'u', 1710000000, 1710000000)");
    shop.run("INSERT INTO product_reports (id, business_id, product_id, reason, status, reporter_user_id, created_at, updated_at) "
             "VALUES ('r2', 'biz', 'pot', 'Photo is blurry', 'reviewed', 'u', 1700000000, 1700000000)");
    shop.open("/showcase-preview");
    test::savePng(shop.window.get(), QStringLiteral("comms_showcase_") + tail);
    shop.open("/reported-products");
    test::savePng(shop.window.get(), QStringLiteral("comms_reports_") + tail);
  });
}

}  // namespace
}  // namespace qirvane
