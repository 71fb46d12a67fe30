// The variant edit and distribute sheets: what they write, and that a refused or empty
// write keeps the sheet open and says so.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/db/query.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/variant_repo.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/variant_sheets.h"
#include "features/common/money/wallet_controls.h"
#include "products/shop_fixture.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Drives the edit and distribute sheets on the fixture's database and reads the stored rows back,
// so a save is judged by what reached the tables. SetUp adds product p1 with two types and keeps
// their ids in red and blue for the tests to share. The free functions applyVariantEdit,
// distributeTypedTotal and distributeMoves are checked directly, then the sheets through their
// fields and save(). Two tests change the database behind an open sheet, so that its save meets a
// row it did not expect.
class VariantSheets : public ::testing::Test, public test::Shop {
 protected:
  void SetUp() override {
    product("p1", "Shirt", 5, 150000);
    VariantRepo repo(*db);
    // Red starts with a barcode and a price of its own, so clearing them is a visible change. Blue
    // has neither, which gives the edit sheet an empty rate field.
    red = *repo.create("owner-1", QStringLiteral("111"), "Red", {{"colour", "Red"}}, 160000, "p1");
    blue = *repo.create("owner-1", std::nullopt, "Blue", {{"colour", "Blue"}}, std::nullopt, "p1");
  }
  db::Product shirt() { return *query::queryOne<db::ProductsTable>(db->connection(), "SELECT * FROM products WHERE id = 'p1'"); }
  // Reads the row afresh at each call and does not filter on deleted_at, so a trashed type can
  // still be inspected.
  db::ProductVariant variant(const QString& id) {
    return *query::queryOne<db::ProductVariantsTable>(db->connection(), "SELECT * FROM product_variants WHERE id = ?", id);
  }
  QList<db::ProductVariant> both() { return {variant(red), variant(blue)}; }
  // With no host or no current message this gives an empty string, so a missing message fails the
  // text comparison instead of dereferencing null.
  static QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  QString red, blue;
};

TEST_F(VariantSheets, EditWritesRateAndBarcodeAndKeepsTheSheetOnARefusal) {
  VariantRepo repo(*db);
  struct Case {
    const char* what;
    const char* rate;
    const char* barcode;
    std::optional<qint64> price;
    std::optional<QString> code;
  };
  // The cases run in order on the same row. The first removes the price and barcode from SetUp,
  // the second tells a price of 0 from no price, and the third drops the comma and multiplies by
  // 100: 1,250.5 becomes 125050.
  const Case cases[] = {
      {"a blank rate clears the own price, a blank barcode clears it", " ", "", std::nullopt, std::nullopt},
      {"0 is a price", "0", "222", 0, QStringLiteral("222")},
      {"rupees to paisa", "1,250.5", " 333 ", 125050, QStringLiteral("333")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(applyVariantEdit(repo, red, "owner-1", " Maroon ", c.rate, c.barcode), VariantEditOutcome::saved) << c.what;
    const auto v = variant(red);
    EXPECT_EQ(v.name(), "Maroon");
    EXPECT_EQ(v.pricePaisa(), c.price) << c.what;
    EXPECT_EQ(v.barcode(), c.code) << c.what;
  }
  // A name of spaces counts as empty and is refused even though the rate is valid.
  EXPECT_EQ(applyVariantEdit(repo, red, "owner-1", "  ", "1", ""), VariantEditOutcome::nameRequired);

  // The sheet: an empty name is refused in place; a type trashed meanwhile is refused
  // by the repository and the sheet stays with the typing kept.
  VariantEditSheet sheet(*container, shirt(), variant(blue));
  sheet.show();
  EXPECT_EQ(sheet.rate()->text(), "") << "no own price";
  sheet.name()->setText(" ");
  sheet.save();
  EXPECT_EQ(sheet.nameError()->text(), "Please write the product name");
  sheet.name()->setText("Navy");
  // The sheet was built while blue was live, so its save now reaches a trashed row and must come
  // back as a refusal.
  ASSERT_TRUE(repo.trash(blue, "owner-1"));
  sheet.save();
  EXPECT_EQ(snack(&sheet), "Could not save. Please try again.");
  EXPECT_EQ(sheet.name()->text(), "Navy");
  EXPECT_NE(variant(blue).name(), "Navy");
}

TEST_F(VariantSheets, DistributeFollowsTheTypingAndSaysWhenNothingMoved) {
  // "inf" reads as a number to the parser, yet is no quantity: it counts as nothing.
  EXPECT_DOUBLE_EQ(distributeTypedTotal({"3", " 2 ", "-4", "abc", "", "inf", "-inf", "nan"}), 5);
  // Typed texts pair with types by position. Red comes first in both(), so "0" or "inf" gives red
  // no move and 2.5 becomes blue's.
  for (const QStringList& typed : {QStringList{"0", "2.5"}, QStringList{"inf", "2.5"}}) {
    const auto moves = distributeMoves(both(), typed);
    ASSERT_EQ(moves.size(), 1) << typed.join(", ").toStdString();
    EXPECT_EQ(moves[0].variantId, blue);
  }

  VariantDistributeSheet sheet(*container, shirt(), both(), 5);
  sheet.show();
  EXPECT_FALSE(sheet.canSave()) << "nothing typed";
  sheet.fields()[0]->setText("3");
  sheet.fields()[1]->setText("3");
  // 3 + 3 is one more than the 5 on offer, hence -1 and no saving; changing the second field to 2
  // brings the rest to exactly 0, which is allowed.
  EXPECT_EQ(sheet.remaining()->text(), "-1 piece");
  EXPECT_EQ(sheet.remaining()->palette().color(QPalette::WindowText), sky().warn) << "too much typed";
  EXPECT_FALSE(sheet.canSave());
  sheet.fields()[1]->setText("2");
  EXPECT_EQ(sheet.remaining()->text(), "0 piece");
  EXPECT_EQ(sheet.remaining()->palette().color(QPalette::WindowText), sky().muted);
  EXPECT_TRUE(sheet.canSave());

  // The product trashed meanwhile: nothing moves, and the sheet does not claim it did.
  db->connection().run(QStringLiteral("UPDATE products SET deleted_at = 1 WHERE id = 'p1'"));
  sheet.save();
  EXPECT_EQ(snack(&sheet), "Nothing was moved. Check the product and the types.");
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM stock_movements")), 0);
  EXPECT_TRUE(sheet.canSave()) << "the typing stays for another try";
}

TEST_F(VariantSheets, DistributeRowsKeepALongTypeNameToOneLineBesideItsField) {
  VariantRepo repo(*db);
  const QStringList names{QStringLiteral("Deep maroon with golden border and hand embroidery, extra large"),
                          QStringLiteral("Gehra lal sunehri kinaare aur haath ki kadhai wala, bohat bara"),
                          QStringLiteral("Deep maroon golden border aur hand embroidery wala, extra large")};
  QList<db::ProductVariant> variants{variant(red)};
  for (const QString& n : names) variants << variant(*repo.create("owner-1", std::nullopt, n, {{"colour", n}}, std::nullopt, "p1"));
  VariantDistributeSheet sheet(*container, shirt(), variants, 5);
  sheet.resize(340, 600);
  sheet.show();
  // Lets the pending layout run, so the label widths measured below are the final ones.
  QCoreApplication::processEvents();
  for (const auto& v : variants) {
    auto* label = sheet.findChild<QLabel*>(QStringLiteral("typeDistributeName_") + v.id());
    ASSERT_TRUE(label) << v.name().toStdString();
    // Red is the short control: it must appear whole and without a tooltip, while the three long
    // names must be cut and carry the full name there.
    const bool cut = v.name() != "Red";
    EXPECT_FALSE(label->text().contains(u'\n'));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->text().endsWith(QChar(0x2026)), cut) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), cut ? v.name() : QString());
  }
  for (QLineEdit* f : sheet.fields()) EXPECT_EQ(f->width(), 96) << "every row keeps its number field whole";
  EXPECT_LE(sheet.width(), 340);
  test::savePng(&sheet, QStringLiteral("variant_distribute_long_names_340"));
}

TEST_F(VariantSheets, DistributeMovesLooseStockIntoTheTypes) {
  VariantDistributeSheet sheet(*container, shirt(), both(), 5);
  sheet.show();
  // Typing 3 of 5 and leaving blue blank is a valid save: the total may stay below the loose
  // stock.
  sheet.fields()[0]->setText("3");
  sheet.save();
  EXPECT_DOUBLE_EQ(variant(red).stockCached(), 3);
  EXPECT_DOUBLE_EQ(variant(blue).stockCached(), 0) << "only typed types receive stock";
}

// Many types on a narrow window: the opened sheet stops at 80 % of the window's height
// and its rows scroll, the Save button still in view.
TEST_F(VariantSheets, TheOpenedDistributeSheetStopsAtEightyPercent) {
  NavStack stack;
  stack.resize(390, 844);
  auto* page = new QWidget;
  stack.pushPage(page, QStringLiteral("page"));
  stack.show();
  QList<db::ProductVariant> many;
  // Row count is what matters for the height, so two types repeated to 40 rows are enough.
  for (int i = 0; i < 40; ++i) many << variant(i % 2 ? red : blue);
  // The coroutine takes its data as parameters because those are kept in its frame; captures would
  // die with the temporary lambda while the sheet is still open.
  spawn([](QWidget* ctx, ProviderContainer* c, db::Product p, QList<db::ProductVariant> vs) -> QCoro::Task<> {
    co_await showVariantDistributeSheet(ctx, *c, std::move(p), std::move(vs), 5);
  }(page, container.get(), shirt(), many), page);
  VariantDistributeSheet* sheet = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (sheet = stack.window()->findChild<VariantDistributeSheet*>()) != nullptr; }));
  QTest::qWait(50);
  auto* card = stack.window()->findChild<QWidget*>(QStringLiteral("panelCard"));
  ASSERT_NE(card, nullptr);
  // 844 * 0.8 is 675.2, so the limit is 675 pixels.
  EXPECT_LE(card->height(), int(844 * 0.8));
  auto* save = sheet->findChild<QWidget*>(QStringLiteral("typeDistributeSave"));
  ASSERT_NE(save, nullptr);
  // Maps the button's bottom edge into the card's coordinates; a value beyond the card's height
  // would mean it is cut off.
  EXPECT_LE(save->mapTo(card, QPoint(0, save->height())).y(), card->height()) << "Save stays in view";
}

}  // namespace
}  // namespace qirvane
