// "Choose the type": chips narrow by option value and sum stock over the other kinds'
// picks, the search reads names and barcodes, finished types stay choosable, and the
// opener gets the tapped variant or nothing.
#include <gtest/gtest.h>

#include <QTest>
#include <QPushButton>
#include <QLabel>

#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/stock/variant_picker.h"
#include "products/shop_fixture.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// The fixture gives one product four variants, two colours by two sizes. The figures expected
// below are sums of their stock: Red M 4, Red L 0, Blue M 6, Blue L 2.
class VariantPick : public ::testing::Test, public test::Shop {
 protected:
  void SetUp() override {
    product(QStringLiteral("p1"), QStringLiteral("Kurta"), 20, 150000);
    // Three details are relied on later: v1 alone has a barcode, v2 has no stock and so is the
    // finished one, and v4 alone has its own price.
    variant("v1", "Red · M", R"({"Colour":"Red","Size":"M"})", 4, "2000000000011");
    variant("v2", "Red · L", R"({"Colour":"Red","Size":"L"})", 0, "");
    variant("v3", "Blue · M", R"({"Colour":"Blue","Size":"M"})", 6, "");
    variant("v4", "Blue · L", R"({"Colour":"Blue","Size":"L"})", 2, "", 99000);
  }
  // The row is written with plain SQL. A missing price or an empty barcode is stored as NULL, and
  // a NULL price makes the row show the product's price.
  void variant(const char* id, const char* name, const char* options, double stock, const char* barcode,
               std::optional<qint64> price = std::nullopt) {
    // The counter is static and keeps running from test to test, so the absolute positions differ
    // between tests, but a variant added later always gets a higher one.
    static int position = 0;
    db->connection().run(
        QStringLiteral("INSERT INTO product_variants (id, business_id, product_id, name, options_json, price_paisa, barcode, "
                       "stock_cached, position, created_at, updated_at) VALUES (?, 'biz', 'p1', ?, ?, ?, ?, ?, ?, 0, 0)"),
        QString::fromLatin1(id), QString::fromUtf8(name), QString::fromUtf8(options), price ? QVariant(*price) : QVariant(),
        QString::fromLatin1(barcode).isEmpty() ? QVariant() : QVariant(QString::fromLatin1(barcode)), stock, position++);
    // The SQL goes straight to the connection, so the table has to be announced for an open picker
    // to pick up the change.
    db->announce({QStringLiteral("product_variants")});
  }
  // A new boot over the same database, with the shop active (the one before closes).
  void reboot() {
    // The old container is closed first. Assigning the new one directly would build it while the
    // old one was still alive.
    container.reset();
    // The fixture keeps owning the database. The shared pointer has a deleter that does nothing,
    // so closing a container does not delete it.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  // The product is read anew at each call, so a change made by SQL reaches the next picker opened.
  // The row p1 must exist, as the result is dereferenced unchecked.
  db::Product kurta() { return *Phase5Queries(*db).getProduct(QStringLiteral("p1")); }
  // The variants arrive after the sheet is shown, so the helper waits for all four rows. A test
  // that adds or removes variants must do so after calling it. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  std::unique_ptr<VariantPicker> picker(bool outNote = true) {
    auto p = std::make_unique<VariantPicker>(*container, kurta(), outNote, QString());
    p->resize(390, 700);
    p->show();
    EXPECT_TRUE(test::waitFor([&] { return p->rowIds().size() == 4; }));
    return p;
  }
};

TEST_F(VariantPick, ChipsNarrowAndSumOverTheOtherPicks) {
  auto p = picker();
  ASSERT_EQ(p->logic().axes().size(), 2);
  EXPECT_EQ(p->logic().axes()[0].kind, "Colour");
  // The values follow the order of the variants, not the alphabet, which would put Blue first.
  EXPECT_EQ(p->logic().axes()[0].values, (QStringList{"Red", "Blue"}));
  // Nothing is picked yet, so L sums both colours: 0 + 2.
  EXPECT_EQ(p->chipFigure("Size", "L"), "2");
  p->tapChip("Colour", "Red");
  EXPECT_EQ(p->rowIds(), (QStringList{"v1", "v2"}));
  EXPECT_EQ(p->chipFigure("Size", "M"), "4") << "red ones only";
  // Red L has stock 0, and a sum of zero is shown as a word, not as a number.
  EXPECT_EQ(p->chipFigure("Size", "L"), "Finished");
  // A finished chip: its value muted, "Finished" in the warning colour.
  const auto face = [&]() -> QLabel* {
    auto* chip = p->findChild<QPushButton*>(QStringLiteral("variantChip_Size_L"));
    return chip ? chip->findChild<QLabel*>(QStringLiteral("variantChipFace")) : nullptr;
  };
  ASSERT_TRUE(test::waitFor([&] { return face() != nullptr; }, 2000));
  EXPECT_TRUE(face()->text().contains(QStringLiteral("color:%1\">L<").arg(sky().muted.name())));
  EXPECT_TRUE(face()->text().contains(QStringLiteral("color:%1\">Finished<").arg(sky().warn.name())));
  // Red is still picked, yet Blue shows 6 + 2. If a kind's own pick counted, every other colour
  // would read as finished and nobody would switch.
  EXPECT_EQ(p->chipFigure("Colour", "Blue"), "8") << "a kind's own pick does not narrow its chips";
  p->tapChip("Size", "M");
  EXPECT_EQ(p->rowIds(), (QStringList{"v1"}));
  // Now the size pick M narrows the colours, and of the blue ones only v3 with 6 is left.
  EXPECT_EQ(p->chipFigure("Colour", "Blue"), "6");
  p->tapChip("Colour", "Red");  // the picked chip again: no colour pick
  EXPECT_EQ(p->rowIds(), (QStringList{"v1", "v3"}));
  // This second tap on M clears the last pick, so the search below starts from the full list.
  p->tapChip("Size", "M");

  // The search reads names and barcodes, in any case, and leaves the figures alone.
  p->setSearch(QStringLiteral(" BLUE "));
  EXPECT_EQ(p->rowIds(), (QStringList{"v3", "v4"}));
  // The search leaves only blue rows, but M still sums 4 + 6 over both colours.
  EXPECT_EQ(p->chipFigure("Size", "M"), "10");
  // The digits are the end of v1's barcode, so a part of a barcode is enough to find it.
  p->setSearch(QStringLiteral("0011"));
  EXPECT_EQ(p->rowIds(), (QStringList{"v1"}));
  p->setSearch(QStringLiteral("green"));
  EXPECT_TRUE(p->showsEmptyText());
  // The search is emptied first, or "green" would go on hiding every row in the next step.
  p->setSearch(QString());

  // A picked value that vanishes is dropped and the list widens.
  p->tapChip("Colour", "Blue");
  // Both blue variants are marked as deleted, so no variant carries the picked value any more. If
  // the pick stayed, it would match nothing and the list would be empty instead of showing the red
  // ones.
  db->connection().run(QStringLiteral("UPDATE product_variants SET deleted_at = 5 WHERE id IN ('v3', 'v4')"));
  db->announce({QStringLiteral("product_variants")});
  EXPECT_TRUE(test::waitFor([&] { return p->rowIds() == QStringList{"v1", "v2"}; }));
  EXPECT_EQ(p->logic().pick("Colour"), std::nullopt);
}

TEST_F(VariantPick, RowsShowPriceStockAndTheFinishedNote) {
  auto p = picker();
  // Prices are stored in paisa, 100 to the rupee: 150000 reads Rs 1,500 and v4's own 99000 reads
  // Rs 990.
  EXPECT_EQ(p->rowLine("v1"), "Rs 1,500 \u00B7 4 piece") << "no own price: the product's";
  EXPECT_EQ(p->rowLine("v4"), "Rs 990 \u00B7 2 piece");
  EXPECT_TRUE(p->rowHasOutNote("v2"));
  EXPECT_FALSE(p->rowHasOutNote("v1"));
  // The flag turns off the note alone; the tap on v2 must still give a choice.
  auto quiet = picker(false);
  EXPECT_FALSE(quiet->rowHasOutNote("v2"));
  quiet->tapRow("v2");  // finished, still chosen
  ASSERT_TRUE(quiet->choice());
  EXPECT_EQ(quiet->choice()->id(), "v2");

  // Options that are no object: no axes, every variant listed.
  variant("v5", "Plain", "[1,2]", 1, "");
  EXPECT_TRUE(test::waitFor([&] { return p->rowIds().size() == 5; }));
  // The two axes come from the other four variants. An options text that is an array adds none and
  // does not upset the rest.
  EXPECT_EQ(p->logic().axes().size(), 2);
}

TEST_F(VariantPick, TheOpenerGetsTheTappedVariantOrNothing) {
  NavStack stack;
  stack.resize(390, 844);
  auto* page = new QWidget;
  stack.pushPage(page, QStringLiteral("page"));
  stack.show();
  // The outer optional says whether the picker has answered, the inner one whether a variant was
  // chosen. A single optional could not tell "still open" from "closed without a choice".
  const auto open = [&](std::function<void(VariantPicker*)> act) {
    std::optional<std::optional<db::ProductVariant>> got;
    // The coroutine takes what it needs as parameters, which are kept in its own frame. Captures
    // would live in the lambda object, which is gone once this statement ends.
    spawn([](QWidget* ctx, ProviderContainer* c, db::Product p, std::optional<std::optional<db::ProductVariant>>* out) -> QCoro::Task<> {
      *out = co_await showVariantPicker(ctx, *c, std::move(p));
    }(page, container.get(), kurta(), &got), page);
    VariantPicker* picker = nullptr;
    EXPECT_TRUE(test::waitFor([&] {
      picker = stack.window()->findChild<VariantPicker*>();
      return picker && picker->rowIds().size() == 4;
    }));
    if (picker) act(picker);
    EXPECT_TRUE(test::waitFor([&] { return got.has_value(); }));
    return got.value_or(std::nullopt);
  };
  const auto chosen = open([](VariantPicker* p) { p->tapRow("v3"); });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name(), "Blue · M");
  // Popping the sheet without a tap must still resume the opener, with an empty answer.
  const auto none = open([](VariantPicker* p) { NavStack::of(p)->pop(); });
  EXPECT_FALSE(none);
}

// The world moves while the sheet is open: the boot closes (a sign-out) or another shop
// is made active. The type tapped then, of a product of the shop left behind, is no answer.
TEST_F(VariantPick, AnAnswerAfterTheBootOrTheShopWentGivesNothing) {
  enum class Move { closeBoot, switchShop };
  struct Case {
    const char* name;
    Move move;
  };
  const Case cases[] = {
      {"boot closed", Move::closeBoot},
      {"shop switched", Move::switchShop},
  };
  QWidget window;
  window.resize(390, 844);
  auto* page = new QLabel(QStringLiteral("page"), &window);
  window.show();
  // The sheet is searched for anew at each use, so the lambda gives null once it is gone. It hides
  // the fixture's helper of the same name.
  const auto picker = [&] { return window.findChild<VariantPicker*>(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh boot, because the first one destroys the container and the second
    // changes its active shop.
    reboot();
    // The answer is held by a shared pointer, so the coroutine can still write to it if a failed
    // ASSERT leaves the test early.
    auto got = std::make_shared<std::optional<std::optional<db::ProductVariant>>>();
    spawn([](QWidget* ctx, ProviderContainer* boot, db::Product p,
             std::shared_ptr<std::optional<std::optional<db::ProductVariant>>> out) -> QCoro::Task<> {
      *out = co_await showVariantPicker(ctx, *boot, std::move(p));
    }(page, container.get(), kurta(), got), &window);
    ASSERT_TRUE(test::waitFor([&] { return picker() && picker()->rowIds().size() == 4; }));
    // The change comes while the opener is still waiting and the rows are already loaded, so the
    // tap below lands on a variant of the old boot or shop.
    if (c.move == Move::closeBoot) container.reset();
    else container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));
    settle();
    ASSERT_TRUE(picker());
    picker()->tapRow(QStringLiteral("v3"));
    // The opener has to get its answer, so it is not left waiting, and that answer has to be empty
    // although a row was tapped.
    EXPECT_TRUE(test::waitFor([&] { return got->has_value(); }));
    EXPECT_FALSE(got->value_or(std::nullopt));
    settle();
    // The sheet must be gone, also because the next case would otherwise find this one by the same
    // search.
    EXPECT_FALSE(picker());
  }
}

TEST_F(VariantPick, TheProductsNameKeepsToOneLineCutAtTheSheetsWidth) {
  struct Case {
    const char* name;
    int width;
    bool cut;
  };
  for (const Case& c : {Case{"Pure cotton embroidered wedding kurta with golden thread work and a matching shawl", 320, true},
                        Case{"Khalis soot ka kadhai wala shaadi ka kurta sunehri dhaage aur saath wali chaadar ke saath", 320, true},
                        Case{"Pure cotton ka embroidered shaadi wala kurta golden thread work aur matching shawl ke saath", 320, true},
                        Case{"Kurta", 320, false}}) {
    const QString name = QString::fromUtf8(c.name);
    // No announcement is needed here: picker() reads the product again when it builds the sheet.
    db->connection().run(QStringLiteral("UPDATE products SET name = ? WHERE id = 'p1'"), name);
    auto p = picker();
    // The helper opens the sheet at 390, so it is narrowed here, and the events are run to let the
    // layout and the cut text catch up before measuring.
    p->resize(c.width, 640);
    QCoreApplication::processEvents();
    auto* label = p->findChild<QLabel*>(QStringLiteral("variantPickProduct"));
    ASSERT_TRUE(label) << c.name;
    EXPECT_FALSE(label->text().contains(u'\n')) << c.name;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << c.name;
    // The text must end in an ellipsis exactly when it was cut. The tooltip then holds the full
    // name, and stays empty when the label already shows it all.
    EXPECT_EQ(label->text().endsWith(QChar(0x2026)), c.cut) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), c.cut ? name : QString()) << c.name;
    // A widget cannot be resized below the minimum its layout asks for, so a label that insisted
    // on its full text would keep the sheet wider than 320.
    EXPECT_LE(p->width(), c.width) << "the name does not widen the sheet";
    if (c.cut && name.startsWith(u"Khalis")) test::savePng(p.get(), QStringLiteral("variant_picker_long_product_320"));
  }
}

TEST_F(VariantPick, Looks) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const int width : {1280, 390}) {
        auto p = picker();
        p->resize(width == 1280 ? 460 : 390, 640);
        // With Red picked, one picture shows a picked chip, the narrowed rows and the finished
        // size L together.
        p->tapChip("Colour", "Red");
        QCoreApplication::processEvents();
        test::savePng(p.get(), QStringLiteral("variant_picker_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(width));
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
