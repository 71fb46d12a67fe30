// The product form's item code, barcode buttons and more-info fields, and the rules
// beneath them.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>

#include <algorithm>
#include <utility>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "core/db/query.h"
#include "core/text/auto_text.h"
#include "core/l10n/language_notifier.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/stored_image.h"
#include "support/test_env.h"
#include "support/event_wait.h"
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QToolButton>
#include "core/util/async.h"
#include "db/tables/products.h"
#include "features/common/kit/image_viewer.h"
#include "features/products/product_form_logic.h"
#include "features/products/product_form_screen.h"
#include "features/products/product_note_box.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/product_form_settings.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include <QPainter>
#include "features/products/product_note_box.h"
#include "features/common/people/party_support.h"
#include "products/shop_fixture.h"
#include "features/common/kit/snack_bar.h"
#include <QDialog>

namespace qirvane {
namespace {

using test::Shop;

// What the fixture's thumb() answers with. The defaults, a null widget and an invalid rect, stand
// for no visible tile at that index, so callers check one of them before relying on the other.
struct PhotoThumbView {
  QWidget* widget = nullptr;
  QRect rect;
};

// Reading is all or nothing, while writing drops blank fields one by one.
TEST(ProductFormLogic, MoreInfoJsonRoundTrip) {
  EXPECT_TRUE(decodeProductExtras(QStringLiteral("not json")).isEmpty());
  // The first object would do on its own, but the bare 3 is no object, so the whole list is
  // refused rather than read in part.
  EXPECT_TRUE(decodeProductExtras(QStringLiteral(R"([{"label":"A"}, 3])")).isEmpty()) << "one bad element: no fields at all";
  // Missing parts get defaults: the first object has no type and reads as "text", the second has
  // no label and reads as an empty one. The JSON number 4 becomes the string "4".
  const auto read = decodeProductExtras(QStringLiteral(R"([{"label":"Colour","value":"Red"},{"type":"number","value":4}])"));
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0], (ProdExtra{"Colour", "text", std::nullopt, false, "Red"}));
  EXPECT_EQ(read[1].label, "");
  EXPECT_EQ(read[1].value, "4");
  // The stored form is trimmed, and "Size" drops out because its value is only blanks. Label, type
  // and value are written, but not defId or autoAdd, so a product read back has to regain its link
  // to a saved field by merging.
  const QList<ProdExtra> fields{{"Colour", "text", std::nullopt, false, " Red "}, {"Size", "number", "d1", true, "  "}};
  EXPECT_EQ(encodeProductExtras(fields), R"([{"label":"Colour","type":"text","value":"Red"}])") << "empty fields are left out";
  EXPECT_EQ(encodeProductExtras({}), "[]");
}

TEST(ProductFormLogic, SavedAndCopiedFieldsMerge) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(0);
  // The cases differ in id, label and type, so the other columns get fixed values.
  const auto def = [&](const char* id, const char* label, const char* type) {
    return db::CustomFieldDef(QString::fromLatin1(id), at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", "product",
                              QString::fromLatin1(label), QString::fromLatin1(type), 0, true);
  };
  QList<ProdExtra> fields{{" colour ", "text", std::nullopt, false, "Red"}};
  // " colour " is already there: it takes the id d1 and keeps "Red". "Warranty" is not, so it is
  // appended with an empty value and autoAdd set, which makes two fields.
  mergeAutoFields(fields, {def("d1", "Colour", "text"), def("d2", "Warranty", "number")});
  ASSERT_EQ(fields.size(), 2);
  EXPECT_EQ(fields[0].defId, "d1") << "matched ignoring case and blanks";
  EXPECT_EQ(fields[0].value, "Red");
  EXPECT_EQ(fields[1], (ProdExtra{"Warranty", "number", "d2", true, ""}));

  // Of the three copies, "Warranty" matches exactly and fills the field at index 1, while "Photo"
  // and "colour" are appended, hence four fields. "colour" stays separate because this merge,
  // unlike the one above, neither trims nor ignores case.
  mergeCopiedFields(fields, {{"Warranty", "number", std::nullopt, false, "12"},
                             {"Photo", "photo", std::nullopt, false, "obj/1"},
                             {"colour", "text", std::nullopt, false, "Blue"}});
  ASSERT_EQ(fields.size(), 4);
  EXPECT_EQ(fields[1].value, "12") << "the copy lands in the saved field";
  EXPECT_TRUE(fields[1].autoAdd);
  EXPECT_EQ(fields[2].value, "") << "a copied photo comes without its photo";
  EXPECT_EQ(fields[3].label, "colour") << "the copy merge matches labels exactly";
}

TEST(ProductFormLogic, WhenTheItemCodeIsWritten) {
  // Stands in for the lookup of a series' next free number. An 8 in an expected result therefore
  // shows that the INV series was asked, and not that a number was typed.
  const auto next = [](const std::optional<QString>& prefix) -> qint64 { return prefix == QStringLiteral("INV") ? 8 : 1; };
  // What the edited product already carries: number 12, prefix "A" and suffix "x". The edit cases
  // below are judged against it.
  const ProductNoOriginal own{12, QStringLiteral("A"), QStringLiteral("x")};
  struct Case {
    const char* name;
    const char* typed;
    bool section;
    bool isNew;
    // A default value means the stored number is left alone. A leading true with three empty parts
    // is different: it writes, and clears number, prefix and suffix.
    ProductNoWrite want;
  };
  // A full code is cut around its digits: "A-15/B" gives "A-", 15 and "/B". The 24-digit run does
  // not fit a 64-bit number and counts as cleared. On an edit, "a" and "X" equal the product's own
  // prefix and suffix but for case, so nothing is written and 12 stays.
  const QList<Case> cases{
      {"a full code", "A-15/B", true, true, {true, 15, "A-", "/B"}},
      {"cleared, new", "  ", true, true, {true, std::nullopt, std::nullopt, std::nullopt}},
      {"letters only, new", "INV", true, true, {true, 8, "INV", std::nullopt}},
      {"a digit run too long, new", "123456789012345678901234", true, true, {true, std::nullopt, std::nullopt, std::nullopt}},
      {"section off", "A13", false, true, {}},
      {"cleared, edit", "", true, false, {true, std::nullopt, std::nullopt, std::nullopt}},
      {"its own prefix, any case", "a", true, false, {}},
      {"its own suffix", "X", true, false, {}},
      {"another prefix, edit", "INV", true, false, {true, 8, "INV", std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(decideProductNo(QString::fromLatin1(c.typed), c.section, c.isNew, own, next), c.want) << c.name;
}

TEST(ProductFormLogic, TheUnitAndAlertASaveWrites) {
  struct UnitCase {
    const char* name;
    const char* typed;
    bool isNew;
    bool section;
    const char* want;
  };
  // With the section off, what the unit box holds is ignored for a new product but kept for an
  // edit. A blank unit falls back to "piece", so a product is not saved with an empty one.
  const UnitCase units[] = {
      {"typed, trimmed", " kg ", true, true, "kg"},
      {"blank", "  ", false, true, "piece"},
      {"a new product without the section", "kg", true, false, "piece"},
      {"an edit keeps its unit with the section off", "kg", false, false, "kg"},
  };
  for (const UnitCase& c : units)
    EXPECT_EQ(productFormUnit(QString::fromLatin1(c.typed), c.isNew, c.section), QString::fromLatin1(c.want)) << c.name;

  struct AlertCase {
    const char* typed;
    std::optional<double> want;
  };
  // "0" is a real alert level and must stay distinct from no alert, which is why the result is an
  // optional. Qt's own number parsing accepts "inf" and "nan", so these have to be refused
  // separately.
  const AlertCase alerts[] = {{" 5 ", 5.0}, {"2.5", 2.5}, {"0", 0.0}, {"", std::nullopt}, {"five", std::nullopt}, {"inf", std::nullopt},
                              {"nan", std::nullopt}};
  for (const AlertCase& c : alerts) EXPECT_EQ(productFormAlert(QString::fromLatin1(c.typed)), c.want) << c.typed;
}

// Reads straight from the table, past the form, so a test sees what was really stored. The query
// has no order, so a name should be used once per test; no match gives an empty optional.
std::optional<db::Product> fieldsProductNamed(Shop& shop, const QString& name) {
  const auto rows = query::queryList<db::ProductsTable>(shop.db->connection(), QStringLiteral("SELECT * FROM products WHERE name = ?"), name);
  return rows.isEmpty() ? std::nullopt : std::optional<db::Product>(rows.first());
}

TEST(ProductFormFields, NumbersSuggestedMadeAndKeptUnique) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000);
  // Gives the kettle the code A12, which makes A the series to continue and A13 the next code.
  shop.db->connection().run(QStringLiteral("UPDATE products SET product_no = 12, product_no_prefix = 'A' WHERE id = 'p1'"));
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  EXPECT_EQ(form.productNoField()->text(), "A13") << "the next of the newest numbered product's series";
  form.productNoField()->setText(QStringLiteral("Z"));
  // "Z" is not taken as a prefix to count from: the button goes back to the newest product's
  // series, so the result is A13 and not a first number for Z.
  form.makeProductNo();
  EXPECT_EQ(form.productNoField()->text(), "A13") << "making a number overwrites what was typed";

  form.nameField()->setText(QStringLiteral("Iron"));
  // A code another product holds makes save() return false before any row is written. The form
  // stays usable, and the same one is saved below with another code.
  form.productNoField()->setText(QStringLiteral("A12"));
  EXPECT_FALSE(form.save()) << "A12 is the kettle's";
  EXPECT_FALSE(fieldsProductNamed(shop, QStringLiteral("Iron")));
  // Letters without digits ask for the next number of that prefix. No product has INV yet, so the
  // series starts at 1.
  form.productNoField()->setText(QStringLiteral("INV"));
  ASSERT_TRUE(form.save());
  const auto iron = fieldsProductNamed(shop, QStringLiteral("Iron"));
  ASSERT_TRUE(iron);
  EXPECT_EQ(iron->productNo(), 1);
  EXPECT_EQ(iron->productNoPrefix(), "INV");

  // An edit reduced to its own prefix keeps its number.
  ProductFormScreen edit(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
  edit.show();
  Shop::settle();
  EXPECT_EQ(edit.productNoField()->text(), "A12");
  // "a" is the kettle's own prefix in another case. Treated as a new series request it would give
  // the product another number; here it counts as unchanged.
  edit.productNoField()->setText(QStringLiteral("a"));
  ASSERT_TRUE(edit.save());
  EXPECT_EQ(fieldsProductNamed(shop, QStringLiteral("Kettle"))->productNo(), 12);
}

TEST(ProductFormFields, BarcodeButtonsOnlyWithTheScanningArea) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000);
  shop.db->connection().run(QStringLiteral("UPDATE products SET barcode = '111' WHERE id = 'p1'"));
  {
    // This form is built before the hooks are set below, so neither scanning nor making a barcode
    // is on offer and both buttons stay hidden.
    ProductFormScreen form(*shop.container, {});
    form.show();
    Shop::settle();
    form.renderNow();
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("pfScan"))->isVisible());
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("pfMakeBarcode"))->isVisible());
  }
  QStringList tried;
  auto& hooks = shop.container->read(productHooksProvider);
  // Offers two fixed candidates in turn and lets the form's own check decide. 111 was given to the
  // kettle above, so it is turned down and 222 returned; the list of tried codes shows that both
  // went through the check.
  hooks.generateUniqueEan13 = [&](std::function<bool(const QString&)> isFree) -> std::optional<QString> {
    for (const QString& c : {QStringLiteral("111"), QStringLiteral("222")}) {
      tried << c;
      if (isFree(c)) return c;
    }
    return std::nullopt;
  };
  hooks.scanBarcode = [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("333"); };
  ProductFormScreen form(*shop.container, {});
  form.show();
  Shop::settle();
  form.renderNow();
  EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("pfScan"))->isVisible());
  // Typed text is put in first so that the next check proves makeBarcode() replaces it.
  form.barcodeField()->setText(QStringLiteral("typed"));
  form.makeBarcode();
  EXPECT_EQ(form.barcodeField()->text(), "222") << "111 is the kettle's";
  EXPECT_EQ(tried, (QStringList{"111", "222"}));
  bool done = false;
  // The form and the flag go in as parameters, not captures: a coroutine copies its parameters
  // into its own frame, while the captures live in a lambda object that is gone once this
  // statement ends. The flag is raised after the await, so it tells a finished scan from one still
  // waiting.
  spawn([](ProductFormScreen* f, bool* flag) -> QCoro::Task<> {
    co_await f->scanBarcode();
    *flag = true;
  }(&form, &done), &form);
  Shop::settle();
  EXPECT_TRUE(done);
  EXPECT_EQ(form.barcodeField()->text(), "333") << "a scanned code replaces the made one";
}

// Every text box of the form, the more-info ones too, leads with its icon.
TEST(ProductFormFields, EveryBoxLeadsWithItsIcon) {
  Shop shop;
  ProductFormScreen form(*shop.container, {});
  form.show();
  Shop::settle();
  // This text field becomes row 0 and is shown as a note box, which matters for the names looked
  // up further down.
  ASSERT_TRUE(form.addExtraField(QStringLiteral("Colour"), QStringLiteral("text"), false));
  form.renderNow();
  // The unit box and the customize page's unit row show a ruler, drawn for this set.
  ASSERT_TRUE(IconRegistry::has(QStringLiteral("outlined/ruler")));
  EXPECT_EQ(productFormSectionIcon(QStringLiteral("unit")), "outlined/ruler");
  {
    // The images are compared pixel for pixel, so the reference needs the same size, 20, and the
    // same accent colour that the unit box uses.
    const QImage ruler = IconRegistry::pixmap(QStringLiteral("outlined/ruler"), 20, sky().accent).toImage();
    const auto unitActions = form.unitField()->actions();
    EXPECT_TRUE(std::any_of(unitActions.begin(), unitActions.end(), [&](const QAction* a) {
      return a->objectName() == u"pfIcon" && a->icon().pixmap(20).toImage() == ruler;
    }));
    // The ruler large, to look at beside the set's own outlined marks.
    QLabel sheet;
    // Three cells of 104 pixels, each holding a 96-pixel mark with a margin of 4 around it. The
    // marks are drawn at x = 4, 108 and 212.
    QImage big(3 * 104, 104, QImage::Format_ARGB32);
    big.fill(Qt::white);
    QPainter p(&big);
    int x = 4;
    for (const char* icon : {"outlined/ruler", "outlined/scale", "outlined/description"}) {
      p.drawPixmap(x, 4, IconRegistry::pixmap(QString::fromLatin1(icon), 96, Qt::black));
      x += 104;
    }
    // Painting has to finish before the image is turned into a pixmap, and the painter itself
    // lives on to the end of the block.
    p.end();
    sheet.setPixmap(QPixmap::fromImage(big));
    sheet.resize(big.size());
    EXPECT_FALSE(test::savePng(&sheet, QStringLiteral("icon_ruler_beside_set")).isEmpty());
  }
  // The description is a box of lines: its mark sits inside its frame.
  ProductNoteBox* description = form.descriptionField();
  ASSERT_TRUE(description && description->leadingIcon());
  EXPECT_EQ(description->leadingIcon()->objectName(), "pfIcon");
  EXPECT_FALSE(description->leadingIcon()->pixmap().isNull());
  // The 4 pixels of slack let the icon's box reach slightly over the left edge of the text area.
  EXPECT_GT(description->viewport()->geometry().left(), description->leadingIcon()->geometry().right() - 4) << "text clear of the mark";
  // A number field gets a line edit, here row 1. That is why the list below has pfExtra_1 but no
  // pfExtra_0: row 0 is a note box and is checked through extraNote().
  ASSERT_TRUE(form.addExtraField(QStringLiteral("Warranty"), QStringLiteral("number"), false));
  form.renderNow();
  ASSERT_TRUE(form.extraNote(0) && form.extraNote(0)->leadingIcon()) << "a text field is a note box, led by its mark";
  EXPECT_FALSE(form.extraNote(0)->leadingIcon()->pixmap().isNull());
  // A line edit carries its icon as an action named pfIcon, unlike a note box, whose icon is a
  // label of its own. Both the name and a non-null icon are required, so an action without a
  // picture fails.
  for (const char* key : {"pfName", "pfBuyRate", "pfSaleRate", "pfUnit", "pfProductNo", "pfBarcode", "pfAlert", "pfExtra_1"}) {
    auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(key));
    ASSERT_TRUE(edit) << key;
    const auto actions = edit->actions();
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
                            [](const QAction* a) { return a->objectName() == u"pfIcon" && !a->icon().isNull(); }))
        << key;
  }
}

// The description takes two lines empty, grows line by line to five as text comes,
// wrapped lines included, and scrolls beyond; Enter makes a new line rather than
// saving, Tab moves on; the save keeps the lines.
TEST(ProductFormFields, TheDescriptionGrowsFromTwoToFiveLines) {
  Shop shop;
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  ProductNoteBox* box = form.descriptionField();
  ASSERT_TRUE(box && box->isVisible());
  EXPECT_EQ(box->placeholderText(), "Add note");
  EXPECT_EQ(box->shownLines(), 2) << "empty: two lines";
  // The height of the empty box, the yardstick for the cases below: two lines must come back to
  // exactly this, more lines must exceed it.
  const int twoLines = box->height();
  box->setFocus();
  // Real key presses are sent here because setText() would bypass the handling of Enter.
  QTest::keyClicks(box, QStringLiteral("Steel body"));
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, QStringLiteral("1.7 litre"));
  EXPECT_EQ(box->toPlainText(), "Steel body\n1.7 litre") << "Enter makes a new line";
  EXPECT_FALSE(form.savedId()) << "and saves nothing";
  EXPECT_EQ(box->shownLines(), 2);
  EXPECT_EQ(box->height(), twoLines);
  // The cases share one box and run in order, ending with a short text so that shrinking is tested
  // too. Three line breaks make four lines. The long text is four runs of 60 letters, 244
  // characters with their blanks, which at this width fills the five lines without a single break.
  const struct {
    const char* what;
    QString text;
    int lines;
  } cases[] = {
      {"three lines", "a\nb\nc", 3},
      {"five lines", "a\nb\nc\nd\ne", 5},
      {"more than five stay at five", "a\nb\nc\nd\ne\nf\ng\nh", 5},
      {"blank lines count", "\n\n\n", 4},
      {"one long line wraps", QString(60, u'x').append(u' ').repeated(4), 5},
      {"back to one line", "short", 2},
  };
  // Holds the height of the latest five-line case; while it still equals twoLines there has been
  // none. A later case must not be lower, so eight lines of text stand at least as high as five.
  int last = twoLines;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    box->setText(c.text);
    EXPECT_EQ(box->shownLines(), c.lines);
    if (c.lines > 2) {
      EXPECT_GT(box->height(), twoLines);
    }
    if (c.lines == 2) {
      EXPECT_EQ(box->height(), twoLines);
    }
    if (c.lines == 5) {
      if (last != twoLines) {
        EXPECT_GE(box->height(), last);
      }
      last = box->height();
    }
  }
  box->setText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"));
  // Eight lines in a box of five leave something to scroll. With nothing hidden the maximum would
  // be 0.
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
  EXPECT_GT(box->verticalScrollBar()->maximum(), 0) << "past five lines the box scrolls";
  box->setText(QString());
  box->setFocus();
  // A Qt text edit inserts a tab character by default, so an empty text afterwards shows that the
  // key was used to leave the box.
  QTest::keyClick(box, Qt::Key_Tab);
  EXPECT_TRUE(box->toPlainText().isEmpty()) << "Tab moves on, it types nothing";

  form.nameField()->setText(QStringLiteral("Kettle"));
  // Blanks and line breaks at the two ends are trimmed on save, while the break between the lines
  // stays.
  box->setText(QStringLiteral("  Steel body\n1.7 litre\n"));
  ASSERT_TRUE(form.save());
  const auto rows = query::queryList<db::ProductsTable>(shop.db->connection(), QStringLiteral("SELECT * FROM products WHERE name = 'Kettle'"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().description(), "Steel body\n1.7 litre");
}

TEST(ProductFormFields, MoreInfoFieldsSaveAndSavedOnesComeBack) {
  Shop shop;
  {
    ProductFormScreen form(*shop.container, {});
    form.show();
    Shop::settle();
    form.renderNow();
    // A label of blanks is refused and adds no row.
    EXPECT_FALSE(form.addExtraField(QStringLiteral("  "), QStringLiteral("text"), false));
    // The last argument decides whether the field is also kept as a saved definition for later
    // products. The label is trimmed first, as the stored JSON below shows.
    ASSERT_TRUE(form.addExtraField(QStringLiteral(" Warranty "), QStringLiteral("number"), true));
    ASSERT_TRUE(form.addExtraField(QStringLiteral("Colour"), QStringLiteral("text"), false));
    form.renderNow();
    // Both accessors use the same row index, but each answers null for the other kind of box. Row
    // 0 is the number, row 1 the text.
    ASSERT_TRUE(form.extraField(0) && form.extraNote(1)) << "a number on one line, a text in lines";
    EXPECT_FALSE(form.extraField(1));
    form.extraField(0)->setText(QStringLiteral("12"));
    form.nameField()->setText(QStringLiteral("Fan"));
    ASSERT_TRUE(form.save());
  }
  const auto fan = fieldsProductNamed(shop, QStringLiteral("Fan"));
  ASSERT_TRUE(fan);
  EXPECT_EQ(fan->extraJson(), R"([{"label":"Warranty","type":"number","value":"12"}])") << "the empty colour is left out";
  // One definition, not two: "Colour" was added with false, so it belongs to this product's form
  // and leaves nothing for the next one.
  EXPECT_EQ(query::scalar<qint64>(shop.db->connection(),
                                  QStringLiteral("SELECT COUNT(*) FROM custom_field_defs WHERE scope = 'product' AND auto_add = 1")),
            1);
  // The next new product offers the saved field, empty.
  ProductFormScreen next(*shop.container, {});
  next.show();
  Shop::settle();
  ASSERT_EQ(next.extras().size(), 1);
  EXPECT_EQ(next.extras()[0].label, "Warranty");
  EXPECT_TRUE(next.extras()[0].defId.has_value());
  EXPECT_TRUE(next.extras()[0].value.isEmpty());
  // And the edit shows the stored value in it.
  ProductFormScreen edit(*shop.container, {fan->id(), std::nullopt, std::nullopt, std::nullopt});
  edit.show();
  Shop::settle();
  // The stored value and the saved definition meet in one row; without the merge there would be
  // two. The product's JSON holds no defId, so the id checked below can only come from that merge.
  ASSERT_EQ(edit.extras().size(), 1);
  EXPECT_EQ(edit.extras()[0].value, "12");
  EXPECT_TRUE(edit.extras()[0].defId.has_value());
}

// A saved field the store refuses to make or to stop says so and leaves the form as it
// was; removing an empty saved field asks first, and once agreed new products lose it.
TEST(ProductFormFields, SavedFieldWritesThatFailSaySo) {
  Shop shop;
  ProductFormScreen form(*shop.container, {});
  form.show();
  Shop::settle();
  // The snacks shown since the last call.
  auto snacks = [] {
    // Bars already shown may still exist as widgets, so each one reported is marked with a "seen"
    // property and skipped next time. A call therefore also resets the count for the following
    // check.
    QStringList out;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* bar = qobject_cast<SnackBar*>(w); bar && !bar->property("seen").toBool()) {
        out << bar->message();
        bar->setProperty("seen", true);
      }
    return out;
  };
  auto autoAdd = [&shop] {
    return query::scalar<qint64>(shop.db->connection(),
                                 QStringLiteral("SELECT COUNT(*) FROM custom_field_defs WHERE scope = 'product' AND auto_add = 1"));
  };
  const QString failed = QStringLiteral("Could not save. Please try again.");
  auto& c = shop.db->connection();
  // RAISE(ABORT) makes the insert fail as a store failure would. A TEMP trigger exists only for
  // the connection that made it, so it has to be set on the one the form writes through.
  c.run(QStringLiteral("CREATE TEMP TRIGGER no_defs BEFORE INSERT ON custom_field_defs BEGIN SELECT RAISE(ABORT, 'full'); END"));
  EXPECT_FALSE(form.addExtraField(QStringLiteral("Warranty"), QStringLiteral("text"), true));
  // The row is not kept in the form either: a field that looked saved but has no definition would
  // mislead the user.
  EXPECT_TRUE(form.extras().isEmpty());
  EXPECT_EQ(snacks(), QStringList{failed});
  c.run(QStringLiteral("DROP TRIGGER no_defs"));
  ASSERT_TRUE(form.addExtraField(QStringLiteral("Warranty"), QStringLiteral("text"), true));
  form.renderNow();
  ASSERT_EQ(autoAdd(), 1);

  // Only a visible dialog counts, because one answered in an earlier round may not have been
  // deleted yet.
  auto confirm = []() -> QDialog* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "confirmDialog" && d->isVisible()) return d;
    return nullptr;
  };
  // Stopping a saved field updates its definition rather than deleting it, so this trigger blocks
  // exactly that step. It is set after the add above, which is needed by the cases that follow.
  c.run(QStringLiteral("CREATE TEMP TRIGGER no_stop BEFORE UPDATE ON custom_field_defs BEGIN SELECT RAISE(ABORT, 'full'); END"));
  struct Case {
    const char* what;
    bool yes;
    bool refused;
    qsizetype fieldsAfter;
    qint64 savedAfter;
  };
  // The order matters, as the cases share one form. The first two leave the field in place for the
  // next one to remove, and the last drops the trigger and uses the field up.
  for (const Case& k : {Case{"kept on cancel", false, true, 1, 1}, Case{"refused stop", true, true, 1, 1},
                        Case{"stopped", true, false, 0, 0}}) {
    SCOPED_TRACE(k.what);
    if (!k.refused) c.run(QStringLiteral("DROP TRIGGER IF EXISTS no_stop"));
    // removeExtra() waits for the answer to its question, so it is started as a separate task and
    // the test goes on to find the dialog and click it.
    spawn(form.removeExtra(0), &form, QStringLiteral("remove field"));
    QDialog* question = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (question = confirm()) != nullptr; }, 2000));
    EXPECT_EQ(question->findChild<AutoText*>("confirmMessage")->text(),
              "This field will stop appearing on new products. Products that already filled it keep their value.");
    question->findChild<QPushButton*>(k.yes ? "confirmYes" : "confirmNo")->click();
    Shop::settle();
    EXPECT_EQ(form.extras().size(), k.fieldsAfter);
    EXPECT_EQ(autoAdd(), k.savedAfter);
    // The trigger is still set in the cancel case, so the lack of a message there shows that the
    // store was not asked at all.
    EXPECT_EQ(snacks(), k.yes && k.refused ? QStringList{failed} : QStringList{});
  }
}

// Two fields of one name are two rows: closing one takes that one, with its own text.
TEST(ProductFormFields, ClosingOneOfTwoFieldsOfOneNameClosesThatOne) {
  Shop shop;
  // Both directions are needed. Removal by label would take the same row each time, and closing
  // row 1 would then leave "Blue" instead of "Red".
  for (const auto& [close, kept] : {std::pair{1, "Red"}, std::pair{0, "Blue"}}) {
    SCOPED_TRACE(close);
    ProductFormScreen form(*shop.container, {});
    form.show();
    Shop::settle();
    ASSERT_TRUE(form.addExtraField(QStringLiteral("Colour"), QStringLiteral("text"), false));
    ASSERT_TRUE(form.addExtraField(QStringLiteral("Colour"), QStringLiteral("text"), false));
    form.renderNow();
    ASSERT_TRUE(form.extraNote(0) && form.extraNote(1));
    form.extraNote(0)->setText(QStringLiteral("Red"));
    form.extraNote(1)->setText(QStringLiteral("Blue"));
    // The button's name carries the row's index, the one thing that tells two fields with the same
    // label and type apart.
    form.findChild<QPushButton*>(QStringLiteral("pfExtraRemove_%1").arg(close))->click();
    Shop::settle();
    ASSERT_EQ(form.extras().size(), 1);
    EXPECT_EQ(form.extras()[0].value, kept);
  }
}

// The photos of the form: picked (several at once from the gallery, one through the
// editor first), dropped or pasted, staged as product photos at once; a wrapping,
// centred row whose first photo is the main one; made main, removed, replaced where the
// photo is by then; saved in order.
class ProductFormPhotos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers the file chooser with whatever `chosen` holds at the time of the call, so a test
    // sets it before it starts a pick. An empty list plays a cancelled chooser. The flag passed
    // along is recorded for a later check.
    registry.registrarFor("test")->channel(channels::fileSelector()).onSync("openFiles", [this](const QVariantMap& args) -> QVariant {
      multiple << args.value("multiple").toBool();
      return chosen;
    });
    PluginRegistry::setInstance(&registry);
    // Each picture has its own width, 40 to 45, and its own hue, so their bytes differ and a
    // stored photo can be traced to its file.
    for (int i = 0; i < 6; ++i) {
      files << test::testDir() + QStringLiteral("/pf-photo-%1.png").arg(i);
      QImage img(40 + i, 30, QImage::Format_RGB32);
      img.fill(QColor::fromHsv(i * 50, 200, 220));
      ASSERT_TRUE(img.save(files.last()));
      QFile f(files.last());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      pictures << f.readAll();
    }
  }
  // The registry is a member of this fixture, so the global pointer to it has to be cleared before
  // the fixture is destroyed.
  void TearDown() override { PluginRegistry::setInstance(nullptr); }
  // Staging answers a key at once and keeps the bytes; the editor answers as told.
  void bindMedia() {
    // Kept out of SetUp() so that a test can first open a form with no media bound.
    MediaStageSeam& media = shop.container->read(mediaStageSeamProvider);
    // The number in the key is the count of staged photos so far, the new one included: 1.jpg,
    // 2.jpg and so on. Removing a photo from the form does not lower it, so a key is not used
    // twice.
    media.stage = [this](const QString& business, const QByteArray& bytes, const QString& kind) {
      EXPECT_EQ(business, "biz");
      kinds << kind;
      const QString key = QStringLiteral("biz/biz/%1/%2.jpg").arg(kind).arg(kinds.size());
      stored.insert(key, bytes);
      return key;
    };
    // The "edited:" mark tells an edited photo from one staged as it was. The bytes come in by
    // value because a coroutine may outlive the caller's copy.
    media.editImage = [this](QWidget*, QByteArray bytes) -> QCoro::Task<std::optional<QByteArray>> {
      ++edits;
      // Lets a test change the form while an edit is under way, before the editor's answer comes
      // back.
      if (duringEdit) duringEdit();
      if (cancelEdit) co_return std::nullopt;
      co_return QByteArray("edited:") + bytes.left(8);
    };
    ImageSourceSeam& images = shop.container->read(imageSourceSeamProvider);
    // Edited bytes are not a picture that can be decoded, so for those, and for unknown keys, the
    // first picture is shown instead and the tile still has something to draw.
    images.peekImage = [this](const QString& key, bool) -> std::optional<QByteArray> {
      if (stored.contains(key) && !stored.value(key).startsWith("edited:")) return stored.value(key);
      return pictures.value(0);
    };
    // Unlike the peek above, this gives nothing for a key that is not stored. Taking a key out of
    // `stored` is thus how a test makes a photo unreadable.
    images.imageBytes = [this](QString key) -> QCoro::Task<std::optional<QByteArray>> {
      if (!stored.contains(key)) co_return std::nullopt;
      co_return stored.value(key);
    };
  }
  QStringList keyTails(const QStringList& keys) const {
    QStringList out;
    for (const QString& k : keys) out << k.section(u'/', -1);
    return out;
  }
  // Tiles replaced by a rebuild can still be around under the same name, hence the check for
  // visibility. The rect is relative to the tile's parent, not to the form.
  PhotoThumbView thumb(ProductFormScreen& form, int i) {
    for (auto* w : form.findChildren<QWidget*>(QStringLiteral("pfPhoto_%1").arg(i)))
      if (w->isVisible()) return {w, w->geometry()};
    return {};
  }

  Shop shop;
  PluginRegistry registry;
  QStringList files, chosen;
  QList<QByteArray> pictures;
  QList<bool> multiple;
  QStringList kinds;
  QHash<QString, QByteArray> stored;
  int edits = 0;
  bool cancelEdit = false;
  std::function<void()> duringEdit;
};

TEST_F(ProductFormPhotos, PickedStagedArrangedAndSaved) {
  {
    ProductFormScreen form(*shop.container, {});
    form.show();
    Shop::settle();
    form.renderNow();
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("pfAddPhoto"))->isVisible()) << "nothing can be staged unbound";
  }
  bindMedia();
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  auto* add = form.findChild<QPushButton*>(QStringLiteral("pfAddPhoto"));
  ASSERT_TRUE(add && add->isVisible());
  EXPECT_EQ(add->size(), QSize(96, 96)) << "empty: the larger box";
  EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("pfAddPhotoBadge"))->isVisible());
  auto* hint = form.findChild<QLabel*>(QStringLiteral("pfPhotosHint"));
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->text(), "Add photos — you can add more than one");

  // The cases add up on one form: 5 + 0 + 1 + 0 makes the six photos used below. The number of
  // editor runs tells a pick of several files from a pick of one.
  const struct {
    const char* what;
    QStringList chosen;
    bool cancel;
    int edits;  // editor runs
    int added;
  } picks[] = {
      {"five at once, in the picked order, no editor", files.mid(0, 5), false, 0, 5},
      {"one, whose edit is cancelled, adds nothing", files.mid(5, 1), true, 1, 0},
      {"one goes through the editor", files.mid(5, 1), false, 1, 1},
      {"a cancelled chooser adds nothing", {}, false, 0, 0},
  };
  for (const auto& c : picks) {
    SCOPED_TRACE(c.what);
    chosen = c.chosen;
    cancelEdit = c.cancel;
    edits = 0;
    const int before = int(form.photoKeys().size());
    spawn(form.pickPhotos(), &form);
    Shop::settle();
    EXPECT_EQ(edits, c.edits);
    EXPECT_EQ(form.photoKeys().size(), before + c.added);
    EXPECT_TRUE(multiple.last()) << "the gallery takes several files";
  }
  // Seven files were chosen but six staged: the one whose edit was cancelled never reached the
  // store, so it took no key number either.
  EXPECT_EQ(kinds, QStringList(6, QStringLiteral("product_photo")));
  EXPECT_EQ(keyTails(form.photoKeys()), (QStringList{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg"}));
  EXPECT_EQ(stored.value(form.photoKeys()[0]), pictures[0]) << "the first picked, as it was";
  EXPECT_TRUE(stored.value(form.photoKeys()[5]).startsWith("edited:")) << "the single pick, edited";

  // The row: 72-wide tiles 10 apart, as many to a row as fit, each row centred; the
  // add tile after the photos; no hint.
  form.renderNow();
  Shop::settle();
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(add->size(), QSize(72, 72));
  EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("pfAddPhotoBadge"))->isVisible());
  const int rowWidth = form.findChild<QWidget*>(QStringLiteral("pfPhotoRow"))->width();
  // A row of n tiles takes 72n + 10(n - 1) = 82n - 10 pixels, so n tiles fit as long as 82n is at
  // most the width plus 10. A width of 358, for example, gives 368 / 82 = 4.
  const int perRow = (rowWidth + 10) / 82;
  ASSERT_GE(perRow, 2);
  ASSERT_LT(perRow, 6) << "at 390 wide the six photos take more than one row";
  // a and d are the first and last tiles of the first row, b is next to a, and e starts the second
  // row.
  const QRect a = thumb(form, 0).rect, b = thumb(form, 1).rect, d = thumb(form, perRow - 1).rect, e = thumb(form, perRow).rect;
  ASSERT_TRUE(a.isValid() && e.isValid());
  EXPECT_EQ(a.size(), QSize(72, 72));
  // QRect::right() is the last pixel inside the rect, left + width - 1, so one more is taken off
  // to get the true gap. The same goes for bottom() below.
  EXPECT_EQ(b.left() - a.right() - 1, 10);
  EXPECT_EQ(d.top(), a.top());
  EXPECT_EQ(e.top() - a.bottom() - 1, 10) << "the next one wraps";
  // The space left of the row is compared with the space right of it. An odd remainder cannot be
  // halved evenly, so one pixel of difference is allowed.
  EXPECT_LE(std::abs(a.left() - (rowWidth - 1 - d.right())), 1) << "centred";
  EXPECT_EQ(add->parentWidget()->objectName(), "pfPhotoRow");
  EXPECT_GT(add->y(), a.y()) << "the add tile follows the sixth photo";

  // Make the third the main one: it goes first, the others keep their order; the frame follows.
  const auto mainOf = [this, &form](int i) {
    QWidget* w = thumb(form, i).widget;
    return w && w->property("isMain").toBool();
  };
  // The photo is moved, not swapped: a swap would put 2.jpg ahead of 1.jpg.
  form.makeMainPhoto(2);
  EXPECT_EQ(keyTails(form.photoKeys()), (QStringList{"3.jpg", "1.jpg", "2.jpg", "4.jpg", "5.jpg", "6.jpg"}));
  // The main photo is simply the one at index 0, so removing it needs no new choice: 1.jpg moves
  // up.
  form.removePhoto(0);
  EXPECT_EQ(keyTails(form.photoKeys()), (QStringList{"1.jpg", "2.jpg", "4.jpg", "5.jpg", "6.jpg"})) << "the next is the main one";
  form.renderNow();
  Shop::settle();
  EXPECT_TRUE(mainOf(0));
  EXPECT_FALSE(mainOf(1));
  // A tap on the remove badge takes that photo out at once.
  for (auto* btn : form.findChildren<QToolButton*>(QStringLiteral("pfPhotoRemove_4")))
    if (btn->isVisible()) btn->click();
  // Index 4 was the last of the five, 6.jpg, so the others keep their places.
  EXPECT_EQ(keyTails(form.photoKeys()), (QStringList{"1.jpg", "2.jpg", "4.jpg", "5.jpg"}));

  // Replacing the third while the first is removed meanwhile: the edited photo lands
  // where the third is by then; the gone or the unreadable change nothing.
  const QString third = form.photoKeys()[2];
  // Before the edit the keys end in 1, 2, 4, 5, and the one being replaced is 4. Removing the
  // first meanwhile leaves 2, 4, 5, so the new photo belongs at index 1. Writing to the old index
  // 2 would overwrite 5.jpg.
  duringEdit = [&form] { form.removePhoto(0); };
  std::optional<QByteArray> got;
  spawn([](ProductFormScreen* f, std::optional<QByteArray>* out) -> QCoro::Task<> { *out = co_await f->replacePhoto(2); }(&form, &got), &form);
  Shop::settle();
  // Cleared at once, or the later edits in this test would remove photos too.
  duringEdit = nullptr;
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->startsWith("edited:"));
  ASSERT_EQ(form.photoKeys().size(), 3);
  EXPECT_FALSE(form.photoKeys().contains(third));
  EXPECT_EQ(form.photoKeys()[1], QStringLiteral("biz/biz/product_photo/%1.jpg").arg(kinds.size())) << "at the photo's new place";
  // The key stays in the form but its bytes are gone, so the replacement has nothing to edit and
  // must leave the list as it is.
  stored.remove(form.photoKeys()[0]);
  const QStringList before = form.photoKeys();
  got.reset();
  spawn([](ProductFormScreen* f, std::optional<QByteArray>* out) -> QCoro::Task<> { *out = co_await f->replacePhoto(0); }(&form, &got), &form);
  Shop::settle();
  EXPECT_FALSE(got) << "its bytes cannot be had";
  EXPECT_EQ(form.photoKeys(), before);

  // Dropped or pasted images: no picture is skipped, one is edited first, two are not.
  edits = 0;
  // Bytes that do not decode are dropped before the editor is considered, so neither the list nor
  // the count of edits changes.
  spawn(form.addImageBytes({QByteArray("not a picture")}), &form);
  Shop::settle();
  EXPECT_EQ(form.photoKeys().size(), 3);
  EXPECT_EQ(edits, 0);
  spawn(form.addImageBytes({pictures[1]}), &form);
  Shop::settle();
  EXPECT_EQ(edits, 1);
  spawn(form.addImageBytes({pictures[2], pictures[3]}), &form);
  Shop::settle();
  EXPECT_EQ(edits, 1);
  // Three were left, one came through the editor and two were added as they were. The pair thus
  // sits at indexes 4 and 5, in the order given.
  ASSERT_EQ(form.photoKeys().size(), 6);
  EXPECT_EQ(stored.value(form.photoKeys()[4]), pictures[2]);

  // A tap on a photo opens the gallery there.
  form.renderNow();
  Shop::settle();
  QWidget* second = thumb(form, 1).widget;
  ASSERT_TRUE(second);
  QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 50));
  ImageGallery* gallery = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (gallery = form.window()->findChild<ImageGallery*>()) != nullptr; }));
  EXPECT_EQ(gallery->index(), 1);
  EXPECT_EQ(gallery->count(), 6);
  gallery->close();
  Shop::settle();

  // Two of these places were changed by the replacement and the later additions, so comparing the
  // whole list checks the order as well as the keys.
  const QStringList saved = form.photoKeys();
  form.nameField()->setText(QStringLiteral("Lamp"));
  ASSERT_TRUE(form.save());
  const auto lamp = fieldsProductNamed(shop, QStringLiteral("Lamp"));
  ASSERT_TRUE(lamp);
  ProductFormScreen edit(*shop.container, {lamp->id(), std::nullopt, std::nullopt, std::nullopt});
  edit.show();
  Shop::settle();
  EXPECT_EQ(edit.photoKeys(), saved) << "in order, the first the main one";
}

// Draws the photo row for looking at: two themes, two sizes and two photo counts make eight
// pictures. They are not compared with anything; the test fails if one cannot be saved.
TEST_F(ProductFormPhotos, Pictures) {
  bindMedia();
  setCurrentLanguage(&shop.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
      // Language goes with theme, English with light and Urdu with dark, which covers both without
      // doubling the number of pictures.
      const AppLanguage lang = dark ? AppLanguage::ur : AppLanguage::en;
      shop.container->read(languageProvider).setValue(lang);
      for (const int count : {0, 6}) {
        ProductFormScreen form(*shop.container, {});
        form.resize(size);
        form.show();
        Shop::settle();
        chosen = files.mid(0, count);
        // Six files at once bypass the editor, so the tiles show the pictures as they are.
        if (count) spawn(form.pickPhotos(), &form);
        Shop::settle();
        form.renderNow();
        Shop::settle();
        EXPECT_FALSE(test::savePng(&form, QStringLiteral("product_form_photos%1_%2_%3_%4")
                                              .arg(count)
                                              .arg(size.width())
                                              .arg(dark ? u"dark" : u"light")
                                              .arg(appLanguageName(lang)))
                         .isEmpty());
      }
    }
  }
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  // The current language and the theme are shared by the whole process. The pointer must not
  // outlast this test's container, and later tests expect the light theme.
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

// Photo fields among the more-info fields: a row with a thumbnail, picked through the
// photo seam, changed or deleted from the preview, and saved as their key.
TEST(ProductFormFields, PhotoFieldsPickChangeDeleteAndSave) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Fan"), 1, 100, {}, {}, QStringLiteral("biz"),
               QStringLiteral(R"([{"label":"Warranty card","type":"photo","value":"biz/biz/product/old.jpg"},)"
                              R"({"label":"Colour","type":"text","value":"White"}])"));
  int picks = 0;
  // Each pick gives a new key, new1.jpg and then new2.jpg, so the saved value shows which pick
  // won.
  shop.container->read(partyImageSeamProvider).pick = [&](QWidget*, QString, QString) -> QCoro::Task<std::optional<PartyImagePick>> {
    ++picks;
    co_return PartyImagePick{QByteArray("jpeg"), QStringLiteral("biz/biz/product/new%1.jpg").arg(picks)};
  };
  ProductFormScreen form(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  Shop::settle();
  ASSERT_TRUE(form.loaded());
  // Rows are rebuilt on change; the old ones may linger hidden until deleted.
  auto row = [&form](int i) -> QPushButton* {
    // Looked up afresh on each call, since a rebuild leaves earlier pointers stale. A null answer
    // means the field at that index is not shown as a photo row.
    for (auto* b : form.findChildren<QPushButton*>(QStringLiteral("pfExtraPhoto_%1").arg(i)))
      if (b->isVisible()) return b;
    return nullptr;
  };
  // The placeholder is a label that is visible while the field has no photo, so finding none means
  // a photo is shown.
  auto placeholder = [&form](int i) {
    for (auto* l : form.findChildren<QLabel*>(QStringLiteral("pfExtraPhotoThumb_%1").arg(i)))
      if (l->isVisible()) return true;
    return false;
  };
  ASSERT_TRUE(row(0));
  EXPECT_FALSE(row(1)) << "a text field stays a text box";
  EXPECT_FALSE(placeholder(0)) << "a stored photo shows, not the placeholder";

  // A new, empty photo field: a tap on its row picks the photo.
  ASSERT_TRUE(form.addExtraField(QStringLiteral("Bill"), QStringLiteral("photo"), false));
  form.renderNow();
  Shop::settle();
  ASSERT_TRUE(row(2));
  EXPECT_TRUE(placeholder(2)) << "empty: the add-photo placeholder";
  {
    // A long label takes two lines at most, the second cut short.
    ProductFormScreen other(*shop.container, {});
    other.resize(390, 844);
    other.show();
    Shop::settle();
    ASSERT_TRUE(other.addExtraField(QString(QStringLiteral("Warranty card with the shop stamp ")).repeated(4), QStringLiteral("photo"), false));
    other.renderNow();
    Shop::settle();
    AutoText* label = nullptr;
    for (auto* l : other.findChildren<AutoText*>(QStringLiteral("pfExtraPhoto_0_label")))
      if (l->isVisible()) label = l;
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->item().isElided());
    EXPECT_EQ(label->item().lineCount(), 2);
  }
  // Index 2, as the product already had two fields. The field is empty, so the tap goes straight
  // to the picker without a preview.
  row(2)->click();
  Shop::settle();
  form.renderNow();
  Shop::settle();
  EXPECT_EQ(picks, 1);
  EXPECT_FALSE(placeholder(2));

  // A filled field opens the preview: delete leaves it without a value.
  row(0)->click();
  Shop::settle();
  auto* preview = form.window()->findChild<ImagePreview*>();
  ASSERT_TRUE(preview);
  preview->action(QStringLiteral("viewerDelete"))->trigger();
  Shop::settle();
  form.renderNow();
  Shop::settle();
  // Deleting the photo empties the field but leaves its row, so another photo can be picked. The
  // field itself disappears only when the product is saved.
  EXPECT_TRUE(placeholder(0));
  // Change picks another photo.
  row(2)->click();
  Shop::settle();
  // The preview closed after the delete may still be a child of the window, so the visible one is
  // sought this time.
  preview = nullptr;
  for (auto* p : form.window()->findChildren<ImagePreview*>())
    if (p->isVisible()) preview = p;
  ASSERT_TRUE(preview);
  preview->action(QStringLiteral("viewerChange"))->trigger();
  Shop::settle();
  EXPECT_EQ(picks, 2);

  ASSERT_TRUE(form.save());
  const auto fan = fieldsProductNamed(shop, QStringLiteral("Fan"));
  ASSERT_TRUE(fan);
  const QList<ProdExtra> saved = decodeProductExtras(fan->extraJson());
  // The form held three fields. The one emptied above is dropped on encoding, which moves "Colour"
  // to index 0 and "Bill" to 1.
  ASSERT_EQ(saved.size(), 2) << "the deleted photo's field is left out";
  EXPECT_EQ(saved[0].label, "Colour");
  EXPECT_EQ(saved[1].label, "Bill");
  EXPECT_EQ(saved[1].type, "photo");
  // The key from the second pick: changing the photo replaced new1.jpg rather than adding a field.
  EXPECT_EQ(saved[1].value, "biz/biz/product/new2.jpg");
}

}  // namespace
}  // namespace qirvane
