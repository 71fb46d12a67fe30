// The variation stage (combinations, removals, typed texts, the 200 cap), writing it to
// a product, the automatic variant barcodes and the variant providers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "core/db/query.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/variant_repo.h"
#include "core/stock/label_codes.h"
#include "core/util/log.h"
#include "features/common/stock/product_form_settings.h"
#include "features/common/stock/variant_providers.h"
#include "features/common/stock/variation_stage.h"
#include "products/shop_fixture.h"
#include "support/log_lines.h"

namespace qirvane {
namespace {

// Checks the stage's rules in memory first, then what it writes to a product, reading the rows
// back through the repos or plain SQL. The rule tests need no database: stageKind makes up library
// rows with fixed ids, and the helpers read combinations by name, as removing and picking changes
// their positions. The writing tests start from a product without variants and switch the create
// form's barcode section off or on in the saved preferences, which decides whether codes are made
// automatically.
db::VariationType stageKind(const QString& id, const QString& name) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::VariationType(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"),
                           std::nullopt, name, false, 0);
}

QStringList stagedNames(const VariationStage& s) {
  QStringList out;
  for (const StagedVariant* v : s.staged()) out << v->name();
  return out;
}

// Gives null for a name that is not staged, which tests use to show that a combination is gone.
// The object belongs to the stage, so it is looked up again after each change of picked values.
StagedVariant* stagedNamed(const VariationStage& s, const QString& name) {
  for (StagedVariant* v : s.staged())
    if (v->name() == name) return v;
  return nullptr;
}

// Colour (Red, Blue) and Size (S, M).
void colourAndSize(VariationStage& s) {
  // Kinds keep the order they are added in, so Colour is axes()[0] and Size is axes()[1], and
  // names read Red · S rather than S · Red.
  s.addType("Colour", stageKind("k1", "Colour"));
  s.addType("Size", stageKind("k2", "Size"));
  s.toggleValue(s.axes()[0], "Red");
  s.toggleValue(s.axes()[0], "Blue");
  s.toggleValue(s.axes()[1], "S");
  s.toggleValue(s.axes()[1], "M");
}

TEST(VariationStageRules, CombinationsKindsAndRefusals) {
  VariationStage s;
  colourAndSize(s);
  EXPECT_EQ(stagedNames(s), (QStringList{"Red · S", "Red · M", "Blue · S", "Blue · M"}));
  QSignalSpy spy(&s, &VariationStage::changed);
  struct Case {
    const char* what;
    QString label;
    db::VariationType type;
  };
  // Each row breaks one rule only: a new id with a label in use, a new label with an id in use,
  // and a new id with nothing but spaces. The first also shows that labels are trimmed before they
  // are compared.
  const Case refused[] = {{"a label already staged, ignoring case", " colour ", stageKind("k9", "x")},
                          {"a library row already staged", "Shade", stageKind("k1", "Shade")},
                          {"a blank label", "  ", stageKind("k8", "y")}};
  for (const Case& c : refused) {
    s.addType(c.label, c.type);
    EXPECT_EQ(s.axes().size(), 2) << c.what;
  }
  s.addType("Fit", stageKind("k3", "Fit"));
  s.addType("Sleeve", stageKind("k4", "Sleeve"));
  EXPECT_EQ(s.axes().size(), 3) << "a fourth kind is ignored";
  // Changes that do nothing say nothing.
  StagedAxis* gone = s.axes()[2];
  // From here on the kind is no longer in axes(), and the calls that still name it must be
  // ignored.
  s.removeType(gone);
  // Adding and removing kinds above was allowed to signal, so the count starts again from zero for
  // the calls that must stay silent.
  spy.clear();
  s.toggleValue(s.axes()[0], "  ");
  s.addCustomValue(s.axes()[0], "");
  s.toggleValue(gone, "Slim");
  s.addCustomValue(gone, "Slim");
  EXPECT_EQ(spy.count(), 0);
  // Still 2 x 2 = 4: neither the removed kind nor the ignored values changed the combinations.
  EXPECT_EQ(s.staged().size(), 4);
}

TEST(VariationStageRules, TheMatrixStopsAt200) {
  VariationStage s;
  // Three kinds of ten values would give 10 x 10 x 10 = 1000 combinations, of which the stage
  // keeps 200.
  for (int k = 0; k < 3; ++k) {
    s.addType(QStringLiteral("K%1").arg(k), stageKind(QStringLiteral("k%1").arg(k), QString()));
    for (int v = 0; v < 10; ++v) s.toggleValue(s.axes()[k], QStringLiteral("v%1").arg(v));
  }
  EXPECT_EQ(s.staged().size(), 200);
  EXPECT_TRUE(s.capped());
  s.removeStaged(s.staged()[5]);
  // Removing one does not pull the next combination in from beyond the limit, so 199 remain.
  // capped() looks at the matrix, where far more than 200 are still possible.
  EXPECT_EQ(s.staged().size(), 199);
  EXPECT_TRUE(s.capped()) << "the matrix still reaches the limit";
}

TEST(VariationStageRules, TypedTextsComeBackWithTheirCombination) {
  VariationStage s;
  colourAndSize(s);
  StagedVariant* redM = stagedNamed(s, "Red · M");
  // Each of the four fields gets a different text, so a value that came back in the wrong field
  // would show.
  redM->setText(StagedVariant::Field::rate, "120");
  redM->setText(StagedVariant::Field::qty, "4");
  redM->setText(StagedVariant::Field::buyRate, "90");
  redM->setText(StagedVariant::Field::barcode, "555");
  // Unpicking and picking a value again finds the same typing.
  s.toggleValue(s.axes()[1], "M");
  EXPECT_FALSE(stagedNamed(s, "Red · M"));
  s.toggleValue(s.axes()[1], "M");
  ASSERT_TRUE(stagedNamed(s, "Red · M"));
  EXPECT_EQ(stagedNamed(s, "Red · M")->rateText(), "120");
  EXPECT_EQ(stagedNamed(s, "Red · M")->barcodeText(), "555");

  // A kind removed and added back turns the names round: the rates and the quantity
  // come along, the code does not.
  s.removeType(s.axes()[0]);
  // Added back, Colour goes behind Size, so axes()[1] is now Colour and the combination is called
  // M · Red. Its rates and quantity are found although the name differs.
  s.addType("Colour", stageKind("k1", "Colour"));
  s.toggleValue(s.axes()[1], "Red");
  StagedVariant* mRed = stagedNamed(s, "M · Red");
  ASSERT_TRUE(mRed);
  EXPECT_EQ(mRed->rateText(), "120");
  EXPECT_EQ(mRed->qtyText(), "4");
  EXPECT_EQ(mRed->buyRateText(), "90");
  EXPECT_EQ(mRed->barcodeText(), "");
}

TEST(VariationStageRules, RemovingCombinationsUnpicksTheirValueAtTheLast) {
  VariationStage s;
  colourAndSize(s);
  // Blue · M is still staged, so Blue stays picked.
  s.removeStaged(stagedNamed(s, "Blue · S"));
  EXPECT_EQ(stagedNames(s), (QStringList{"Red · S", "Red · M", "Blue · M"}));
  EXPECT_TRUE(s.axes()[0]->values.contains("Blue"));
  s.removeStaged(stagedNamed(s, "Blue · M"));
  EXPECT_FALSE(s.axes()[0]->values.contains("Blue")) << "the last one of Blue unpicks it";
  s.toggleValue(s.axes()[0], "Blue");
  // Once Blue has been unpicked, its earlier single removals no longer count, and the order
  // follows the matrix again rather than the order of picking.
  EXPECT_EQ(stagedNames(s), (QStringList{"Red · S", "Red · M", "Blue · S", "Blue · M"}))
      << "picking it again brings all of its combinations back";

  // A typed value keeps its first spelling.
  s.addCustomValue(s.axes()[1], "xl");
  s.toggleValue(s.axes()[1], "xl");
  // XL differs from xl only in case, so no second entry is added and the picked value keeps the
  // name xl. One value cannot end up as two combinations.
  s.addCustomValue(s.axes()[1], "XL");
  EXPECT_EQ(s.axes()[1]->extraValues, QStringList{"xl"});
  EXPECT_TRUE(s.axes()[1]->values.contains("xl"));
}

TEST(VariationStageRules, TotalQtyAndClearing) {
  VariationStage s;
  colourAndSize(s);
  // Empty and unreadable texts count as 0 and spaces are ignored, so the sum is 2 + 0 + 0 + 1.5 =
  // 3.5.
  const char* texts[] = {"2", "", "abc", " 1.5 "};
  for (int i = 0; i < 4; ++i) s.staged()[i]->setText(StagedVariant::Field::qty, texts[i]);
  EXPECT_DOUBLE_EQ(s.totalQty(), 3.5);
  QSignalSpy spy(&s, &VariationStage::changed);
  // Clearing sends no changed signal, so a listener can call it while handling that signal without
  // being called again.
  s.clearQtys();
  EXPECT_DOUBLE_EQ(s.totalQty(), 0);
  EXPECT_EQ(spy.count(), 0);
}

class VariationWrites : public ::testing::Test, public test::Shop {
 protected:
  // The product starts with no stock and no variants, so every variant found later was written by
  // the test itself.
  void SetUp() override { product("p1", "Shirt", 0, 150000); }
  db::Product shirt() { return *query::queryOne<db::ProductsTable>(db->connection(), "SELECT * FROM products WHERE id = 'p1'"); }
  QList<db::ProductVariant> variants() { return VariantRepo(*db).liveVariants("p1"); }
  QStringList names() {
    QStringList out;
    for (const auto& v : variants()) out << v.name();
    return out;
  }
  // Saves the default create form layout for the business with only the barcode entry switched.
  // The rest is written out unchanged, as the preference holds the whole list as JSON.
  void barcodeSection(bool on) {
    ProductFormLayout layout = defaultProductFormCreateLayout();
    for (auto& e : layout)
      if (e.id == u"barcode") e.on = on;
    QJsonArray a;
    for (const auto& e : layout) {
      QJsonObject o;
      o.insert("id", e.id);
      o.insert("on", e.on);
      a.append(o);
    }
    UserPrefs(*db).set(productFormCreateLayoutKey("biz"), QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
  }
};

TEST_F(VariationWrites, CommitWritesVariantsAndOpeningStockAtTheirCost) {
  VariationStage empty;
  empty.commit("owner-1", "biz", true, "p1", *container, 1250);
  EXPECT_TRUE(variants().isEmpty()) << "nothing staged, nothing written";

  VariationStage s;
  s.addType("Colour", stageKind("k1", "Colour"));
  for (const char* v : {"Red", "Blue", "Green"}) s.toggleValue(s.axes()[0], v);
  // Three kinds of quantity: a whole number, a fraction and an unreadable text. Green still
  // becomes a variant but gets no opening stock.
  stagedNamed(s, "Red")->setText(StagedVariant::Field::qty, "3");
  stagedNamed(s, "Red")->setText(StagedVariant::Field::rate, "120");
  stagedNamed(s, "Blue")->setText(StagedVariant::Field::qty, "0.5");
  stagedNamed(s, "Green")->setText(StagedVariant::Field::qty, "abc");
  barcodeSection(false);
  // The true asks for opening stock, and 1250 is the cost of one unit in paisa.
  s.commit("owner-1", "biz", true, "p1", *container, 1250);
  EXPECT_EQ(names(), (QStringList{"Red", "Blue", "Green"}));
  EXPECT_EQ(variants()[0].pricePaisa(), 12000);
  // No typed rate is stored as no price at all, not as 0.
  EXPECT_EQ(variants()[1].pricePaisa(), std::nullopt);
  struct Move {
    QString variant;
    double qty;
    qint64 cost;
  };
  QList<Move> moves;
  // Sorted by quantity from the largest, so moves[0] is Red with 3 and moves[1] is Blue with 0.5.
  // A missing cost reads as -1 and cannot pass for a real one.
  for (const auto& row : query::queryList<db::StockMovementsTable>(
           db->connection(), "SELECT * FROM stock_movements WHERE reason = 'opening' ORDER BY qty DESC"))
    moves << Move{row.variantId().value_or(QString()), row.qty(), row.costValuePaisa().value_or(-1)};
  ASSERT_EQ(moves.size(), 2);
  EXPECT_EQ(moves[0].variant, variants()[0].id());
  // The movement holds the cost of the whole quantity, 3 x 1,250 = 3,750, not that of one unit.
  EXPECT_EQ(moves[0].cost, 3750);
  EXPECT_EQ(moves[1].cost, 625) << "0.5 x 1,250";

  // Half a piece at 3 paisa rounds half away from zero; without opening stock none is written.
  product("p2", "Cap", 0, 100);
  VariationStage cap;
  cap.addType("Size", stageKind("k2", "Size"));
  cap.toggleValue(cap.axes()[0], "One");
  cap.staged()[0]->setText(StagedVariant::Field::qty, "0.5");
  cap.commit("owner-1", "biz", true, "p2", *container, 3);
  // 0.5 x 3 = 1.5 paisa, stored as 2.
  EXPECT_EQ(query::scalar<qint64>(db->connection(), "SELECT cost_value_paisa FROM stock_movements WHERE product_id = 'p2'"), 2);
  product("p3", "Belt", 0, 100);
  // Committing does not use the stage up: the same one is written to another product, this time
  // with opening stock refused. The variant is created and its quantity of 0.5 is left out.
  cap.commit("owner-1", "biz", false, "p3", *container, 3);
  EXPECT_EQ(VariantRepo(*db).liveVariants("p3").size(), 1);
  EXPECT_EQ(query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM stock_movements WHERE product_id = 'p3'"), 0);
}

TEST_F(VariationWrites, AddingSkipsWhatTheProductHas) {
  VariantRepo repo(*db);
  repo.create("owner-1", std::nullopt, "Red · S", {{"Colour", "Red"}, {"Size", "S"}}, std::nullopt, "p1");
  repo.create("owner-1", std::nullopt, "Red · M", {{"Colour", "Red"}, {"Size", "M"}}, std::nullopt, "p1");
  barcodeSection(false);
  VariationStage s;
  // Stages all four combinations although the product has the two Reds, so only the two Blues may
  // be written.
  colourAndSize(s);
  stagedNamed(s, "Blue · S")->setText(StagedVariant::Field::rate, "120");
  stagedNamed(s, "Blue · M")->setText(StagedVariant::Field::barcode, " 777 ");
  // With no known user the rows are still written, with offline in created_by. The id is kept
  // outside the fixture, so it is set again afterwards.
  forgetLastKnownUserId();
  EXPECT_TRUE(commitStagedVariations(*container, "biz", shirt(), s));
  EXPECT_EQ(names(), (QStringList{"Red · S", "Red · M", "Blue · S", "Blue · M"}));
  const auto all = variants();
  EXPECT_EQ(all[2].pricePaisa(), 12000);
  // The barcode is stored without the spaces typed around it.
  EXPECT_EQ(all[3].barcode(), "777");
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT created_by FROM product_variants WHERE name = 'Blue · S'"), "offline");
  EXPECT_TRUE(commitStagedVariations(*container, "biz", shirt(), s)) << "confirming again writes nothing";
  EXPECT_EQ(variants().size(), 4);
  setLastKnownUserId("owner-1");

  // An older variant named by hand blocks a one-kind combination of that name only.
  product("p2", "Cap", 0, 100);
  // This variant has a name but no options, so only its name can be compared, and red matches Red
  // ignoring case.
  repo.create("owner-1", std::nullopt, "red", {}, std::nullopt, "p2");
  VariationStage one;
  one.addType("Colour", stageKind("k1", "Colour"));
  one.toggleValue(one.axes()[0], "Red");
  const auto cap = *query::queryOne<db::ProductsTable>(db->connection(), "SELECT * FROM products WHERE id = 'p2'");
  EXPECT_TRUE(newStagedDrafts(one.staged(), repo.liveVariants("p2")).isEmpty());
  // With a second kind the staged name becomes Red · S, which the old variant's name no longer
  // equals, so one draft is left to create.
  one.addType("Size", stageKind("k2", "Size"));
  one.toggleValue(one.axes()[1], "S");
  EXPECT_EQ(newStagedDrafts(one.staged(), repo.liveVariants("p2")).size(), 1) << "Red · S is new";

  // A product gone meanwhile: nothing can be created and the caller hears it.
  db->connection().run("UPDATE products SET deleted_at = 1 WHERE id = 'p2'");
  // cap was read before the product was deleted and still looks alive, so the false answer comes
  // from the state of the database, not from the row passed in.
  EXPECT_FALSE(commitStagedVariations(*container, "biz", cap, one));
}

TEST_F(VariationWrites, AutomaticBarcodes) {
  // One draft has a typed code, one has none and one has only spaces. The last counts as having
  // none and gets a code too.
  const QList<VariantDraft> drafts{{"Red", {{"Colour", "Red"}}, std::nullopt, QStringLiteral(" 12 ")},
                                   {"Blue", {{"Colour", "Blue"}}, std::nullopt, std::nullopt},
                                   {"Green", {{"Colour", "Green"}}, std::nullopt, QStringLiteral("  ")}};
  barcodeSection(false);
  const auto off = withAutoVariantBarcodes(*container, "biz", drafts);
  EXPECT_EQ(off[1].barcode, std::nullopt) << "the create form makes no codes";

  barcodeSection(true);
  const auto on = withAutoVariantBarcodes(*container, "biz", drafts);
  ASSERT_EQ(on.size(), 3);
  EXPECT_EQ(on[0].barcode, QStringLiteral(" 12 ")) << "a typed code is kept exactly";
  for (int i : {1, 2}) {
    const QString code = on[i].barcode.value_or(QString());
    EXPECT_EQ(code.size(), 13);
    EXPECT_TRUE(code.startsWith("20"));
    // The thirteenth digit is the EAN-13 check digit of the first twelve, so made codes can be
    // scanned as ordinary barcodes.
    EXPECT_EQ(code.right(1), ean13CheckDigit(code.left(12)));
  }

  // Every candidate taken: the draft comes back without a code.
  const QString taken = "200000000000" + ean13CheckDigit("200000000000");
  db->connection().run("UPDATE products SET barcode = ? WHERE id = 'p1'", taken);
  // The generator returns 0 each time, so every attempt meets the same taken code. The search has
  // to end and give up rather than go on for ever.
  const auto full = withAutoVariantBarcodes(*container, "biz", {drafts[1]}, [] { return 0; });
  EXPECT_EQ(full[0].barcode, std::nullopt);

  // A failed preference read leaves every draft as given and says so.
  std::optional<test::LogLines> log;
  log.emplace();
  // Without the table the preference cannot be read. The section was switched on before, so a
  // missing code now comes from the failure and not from the setting.
  db->connection().run("DROP TABLE user_settings");
  const auto failed = withAutoVariantBarcodes(*container, "biz", drafts);
  const QStringList lines = log->lines();
  // Capturing ends here, after the lines were copied, so the checks below run with normal logging.
  log.reset();
  EXPECT_EQ(failed[1].barcode, std::nullopt);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.join('\n').contains("variant auto-barcode failed: "));
}

TEST_F(VariationWrites, Providers) {
  VariantRepo repo(*db);
  const QString red = *repo.create("owner-1", std::nullopt, "Red", {{"Colour", "Red"}}, std::nullopt, "p1");
  // The product's cached stock is 2 while its variant holds 5, so the loose stock would be 2 - 5 =
  // -3 and has to be raised to 0.
  db->connection().run("UPDATE products SET stock_cached = 2 WHERE id = 'p1'");
  db->connection().run("UPDATE product_variants SET stock_cached = 5 WHERE id = ?", red);
  db->announce({"products", "product_variants"});
  OptionLibraryRepo lib(*db);
  const QString shown = *lib.createType("owner-1", "biz", "Colour");
  const QString hidden = *lib.createType("owner-1", "biz", "Fit");
  // The hidden kind drops out of variationTypesProvider but stays in allVariationTypesProvider,
  // which is how the two lists differ below.
  lib.setTypeHidden(hidden, true, "owner-1");

  // The listeners do nothing themselves. They put the providers to work, and settle() gives the
  // values time to arrive before they are read.
  container->listen(productLooseStockProvider("p1"), container.get(), [](AsyncCell<double>&) {});
  container->listen(variationTypesProvider("biz"), container.get(), [](AsyncCell<QList<db::VariationType>>&) {});
  container->listen(allVariationTypesProvider("biz"), container.get(), [](AsyncCell<QList<db::VariationType>>&) {});
  container->listen(productVariantsProvider("p1"), container.get(), [](AsyncCell<QList<db::ProductVariant>>&) {});
  settle();
  // The fallback of -1 tells a value that never arrived from a real 0.
  EXPECT_EQ(container->read(productLooseStockProvider("p1")).value().valueOr(-1), 0.0) << "never below 0";
  auto ids = [](const QList<db::VariationType>& t) {
    QStringList out;
    for (const auto& r : t) out << r.id();
    return out;
  };
  EXPECT_EQ(ids(container->read(variationTypesProvider("biz")).value().valueOr({})), QStringList{shown});
  EXPECT_EQ(ids(container->read(allVariationTypesProvider("biz")).value().valueOr({})), (QStringList{shown, hidden}));
  EXPECT_EQ(container->read(productVariantsProvider("p1")).value().valueOr({}).size(), 1);
  // Empty keys answer at once.
  EXPECT_TRUE(container->read(productRateProvider(ProductRateKey{})).value().hasValue());
  // The answer is present but holds no rate, which is different from still loading. No listener or
  // settle() is needed for an empty key.
  EXPECT_EQ(container->read(productRateProvider(ProductRateKey{})).value().value(), std::nullopt);
  EXPECT_EQ(container->read(productLooseStockProvider("")).value().valueOr(-1), 0.0);
  // The options come back from the stored variant as the same kind and value pairs it was created
  // with.
  EXPECT_EQ(variantOptions(repo.liveVariants("p1")[0]), (OptionMap{{"Colour", "Red"}}));
}

}  // namespace
}  // namespace qirvane
