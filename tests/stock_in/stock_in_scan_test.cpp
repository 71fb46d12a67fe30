// Scanning into the stock-in bill and the item scanner of the other screens, through a
// stand-in scanner page that hands codes to the handler as the real page does; the
// new-product door; the return bill other screens open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/db/queries/phase5_queries.h"
#include "core/repos/variant_repo.h"
#include "core/util/async.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/stock/stock_in_screen.h"
#include "features/stock/stock_item_scanner.h"
#include "features/common/stock/stock_move_hooks.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

using Handler = std::function<QCoro::Task<ScanAck>(QWidget*, QString)>;
using PanelBuilder = std::function<QWidget*(QWidget*)>;

// The scanner page as the bill and the item scanner see it: a page over the stack with
// the caller's panel; codes go to the caller's handler one at a time.
struct FakeScanner {
  // Empty until run has been called, so codes can be sent only after a page has opened the
  // scanner.
  Handler onCode;
  // Both pointers turn null when the page is destroyed, which lets a test keep the scanner object
  // after its page has closed.
  QPointer<QWidget> page;
  QPointer<QWidget> panel;
  std::optional<ScanFeed> feed;
  QStringList notFoundAsked;
  // What the not-found sheet answers with. Empty plays a user who dismisses it.
  std::optional<db::Product> notFoundGives;

  // A static coroutine that gets the scanner as a pointer: feed, handler and builder are held in
  // its own frame, but f has to outlive the page.
  static QCoro::Task<int> run(FakeScanner* f, NavStack* stack, ScanFeed feed, Handler onCode, PanelBuilder builder) {
    f->feed = feed;
    f->onCode = std::move(onCode);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("FakeScanner"));
    auto* l = new QVBoxLayout(page);
    f->panel = builder(page);
    l->addWidget(f->panel);
    f->page = page;
    auto slot = stack->pushPage(page, QStringLiteral("FakeScanner"));
    auto waiting = awaitNavResult(slot);
    // Suspends until the page is popped, as the real call lasts as long as scanning does. A pop
    // without a value counts as 0.
    const NavResult r = co_await waiting;
    co_return r.value ? r.value->toInt() : 0;
  }
  static QCoro::Task<std::optional<db::Product>> notFound(FakeScanner* f, QString code) {
    f->notFoundAsked << code;
    co_return f->notFoundGives;
  }
  // Replaces the container's scanner hooks with the fakes. The lambdas hold this object's address,
  // so it must stay where it is for as long as a page may scan.
  void install(StockShop& shop) {
    StockInHooks& hooks = shop.container->read(stockInHooksProvider);
    NavStack* stack = shop.stack;
    hooks.scanItems = [this, stack](QWidget*, ScanFeed feed, Handler onCode, PanelBuilder builder) {
      return run(this, stack, feed, std::move(onCode), std::move(builder));
    };
    hooks.scanNotFound = [this](QWidget*, QString, QString code) { return notFound(this, std::move(code)); };
  }
  // Sends one code to the handler and waits for its answer, so a test's codes follow one another
  // and each ScanAck can be compared on the spot.
  ScanAck code(StockShop& shop, const QString& code) {
    // Shared with the coroutine instead of kept on the stack, because a handler that answers after
    // the wait has given up would otherwise write into a frame that is gone.
    auto got = std::make_shared<std::optional<ScanAck>>();
    spawn([](Handler h, QPointer<QWidget> at, QString c, std::shared_ptr<std::optional<ScanAck>> out) -> QCoro::Task<> {
      auto answering = h(at, c);
      *out = co_await answering;
    }(onCode, page, code, got), shop.window.get());
    // Settling between the looks lets the handler get on with what it awaits. After 3 seconds the
    // failure is recorded and an empty answer is returned, so the test still runs on.
    EXPECT_TRUE(test::waitFor([&] { shop.settle(); return got->has_value(); }, 3000)) << code.toStdString();
    return got->value_or(ScanAck{});
  }
  void close(StockShop& shop) {
    // The page may already have gone, as it does after a scan for a single item, hence the check.
    if (page) shop.stack->popPage(page, QVariant(0));
    shop.settle();
  }
};

// Sets up a code for each road the tests take: EGG for a packed product, OIL for a plain one, TEE
// for a product with types, and TEE-R and TEE-B for the types themselves. p1 is given no barcode
// here and later plays the product just made.
struct ScanShop : StockShop {
  ScanShop() {
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
        "'Ali Traders', 0, 0)");
    run("UPDATE products SET barcode = 'EGG' WHERE id = 'p2'");
    run("UPDATE products SET barcode = 'OIL' WHERE id = 'p3'");
    product("t1", QStringLiteral("T-shirt"), "piece");
    run("UPDATE products SET barcode = 'TEE' WHERE id = 't1'");
    run("INSERT INTO product_variants (id, business_id, product_id, name, barcode, position, created_at, updated_at) "
        "VALUES ('vr', 'biz', 't1', 'Red', 'TEE-R', 0, 0, 0), ('vb', 'biz', 't1', 'Blue', 'TEE-B', 1, 0, 0)");
    // The fakes are in place before a test opens its first page.
    scanner.install(*this);
  }
  db::Product productRow(const char* id) { return *Phase5Queries(*db).getProduct(QString::fromLatin1(id)); }
  // Goes through the router and looks for the screen inside the page on top. Null means that the
  // location did not bring up a bill.
  StockInScreen* openBill(const QString& location) {
    AppRouter::instance().pushLocation(location);
    settle();
    QWidget* top = stack->top();
    return top ? top->findChild<StockInScreen*>() : nullptr;
  }
  FakeScanner scanner;
};

// Labels without text are left out, so a strip that shows nothing gives an empty list even if a
// blank label stands in it.
QStringList chipsOf(QWidget* panel) {
  QStringList out;
  for (QLabel* l : panel->findChildren<QLabel*>(QStringLiteral("siScanChip")))
    if (!l->text().isEmpty()) out << l->text();
  return out;
}

TEST(StockInScan, CodesAddLinesToTheBillAndTheStripFollows) {
  ScanShop shop;
  StockInScreen* s = shop.openBill("/products/stock-in?bazaar=1");
  ASSERT_TRUE(s);
  auto* door = s->findChild<QPushButton*>("siScanItems");
  ASSERT_TRUE(door->isVisibleTo(s));
  door->click();
  shop.settle();
  ASSERT_TRUE(shop.scanner.page);
  EXPECT_EQ(shop.scanner.feed, ScanFeed::capture);
  EXPECT_TRUE(chipsOf(shop.scanner.panel).isEmpty()) << "no lines, an empty strip";
  // A packed product: each scan brings one whole pack; the answer shows the new quantity.
  EXPECT_EQ(shop.scanner.code(shop, "EGG"), (ScanAck{true, QStringLiteral("Eggs · 12 piece"), 1}));
  // The quantity in the answer is the line's total, 2 packs of 12, while the last figure stays at
  // 1 for the single scan.
  EXPECT_EQ(shop.scanner.code(shop, "EGG"), (ScanAck{true, QStringLiteral("Eggs · 24 piece"), 1}));
  ASSERT_EQ(s->bill().lines.size(), 1);
  EXPECT_EQ(s->bill().lines[0]->packsText, "2");
  // A variant's barcode adds that type; the product's own barcode a line without one.
  EXPECT_TRUE(shop.scanner.code(shop, "TEE-R").hit);
  // The bill does not ask which type is meant: TEE makes a line without a type beside the one for
  // Red. The item scanner tested further down does ask.
  EXPECT_EQ(shop.scanner.code(shop, "TEE").label, QStringLiteral("T-shirt · 1 piece"));
  ASSERT_EQ(s->bill().lines.size(), 3);
  EXPECT_EQ(s->bill().lines[1]->variantId(), QStringLiteral("vr"));
  EXPECT_FALSE(s->bill().lines[2]->variant);
  // Lines flagged for a missing quantity lose the flag with the next scan.
  s->bill().lines[0]->needsQty = true;
  shop.scanner.code(shop, "EGG");
  EXPECT_FALSE(s->bill().lines[0]->needsQty);
  // EGG has been scanned three times by now, and 3 packs of 12 read as 36 pieces.
  EXPECT_EQ(chipsOf(shop.scanner.panel),
            (QStringList{QStringLiteral("Eggs \u00d736"), QStringLiteral("T-shirt · Red \u00d71"), QStringLiteral("T-shirt \u00d71")}));
  // A code that names nothing: the not-found sheet, and the product it made goes on.
  shop.scanner.notFoundGives = shop.productRow("p1");
  EXPECT_EQ(shop.scanner.code(shop, "NEW-1"), (ScanAck{true, QStringLiteral("Basmati rice"), 1}));
  EXPECT_EQ(shop.scanner.notFoundAsked, QStringList{QStringLiteral("NEW-1")});
  shop.scanner.notFoundGives.reset();
  EXPECT_EQ(shop.scanner.code(shop, "NEW-2"), (ScanAck{false, QStringLiteral("Skipped"), 0}));
  EXPECT_EQ(s->bill().lines.size(), 4);
  shop.scanner.close(shop);
  // Compares pointers: the bill under the scanner is the screen the test started with, not one
  // opened anew.
  EXPECT_EQ(shop.stack->top()->findChild<StockInScreen*>(), s);
  EXPECT_TRUE(s->findChild<QFrame*>("siCard-p1"));
  // The scans brought quantities but no rate has been typed, so four lines still come to nothing.
  EXPECT_EQ(s->totalLabel()->text(), "Rs 0");
}

TEST(StockInScan, AReturnTakesOnlyWhatTheSupplierSold) {
  ScanShop shop;
  // This saved purchase of p3 from s1 is what makes the oil returnable. EGG names a product just
  // as real, but one that s1 has not sold to the shop here.
  StockInBill purchase(*shop.container, [] {
    StockInArgs a;
    a.supplierId = QStringLiteral("s1");
    return a;
  }());
  purchase.seedSupplier();
  auto bought = std::make_shared<StockInLine>(shop.productRow("p3"));
  bought->setBase(5);
  bought->rateText = QStringLiteral("400");
  purchase.lines = {bought};
  ASSERT_EQ(purchase.write(QStringLiteral("owner"), true), StockInBill::Outcome::saved);
  StockInScreen* s = shop.openBill("/supplier/s1/return/new");
  ASSERT_TRUE(s);
  spawn(s->scan(), s);
  shop.settle();
  ASSERT_TRUE(shop.scanner.page);
  // EGG is a known product and NOTHING is not, yet a return gives both the same answer.
  EXPECT_EQ(shop.scanner.code(shop, "EGG"), (ScanAck{false, QStringLiteral("Skipped"), 0}));
  EXPECT_EQ(shop.scanner.code(shop, "NOTHING"), (ScanAck{false, QStringLiteral("Skipped"), 0}));
  EXPECT_TRUE(shop.scanner.notFoundAsked.isEmpty()) << "a return offers no new product";
  // A scan returns one bottle, not the 5 that were bought.
  EXPECT_EQ(shop.scanner.code(shop, "OIL"), (ScanAck{true, QStringLiteral("Cooking oil · 1 bottle"), 1}));
  ASSERT_EQ(s->bill().lines.size(), 1);
  shop.scanner.close(shop);
}

TEST(StockInScan, ANewProductGoesOnThroughTheItemForm) {
  ScanShop shop;
  shop.product("c1", QStringLiteral("Candles"), "piece", std::nullopt, 12);  // a pack size without a pack unit
  StockInHooks& hooks = shop.container->read(stockInHooksProvider);
  // Shared with the hook below, so resetting it later makes the same hook act like a product form
  // that was backed out of.
  auto made = std::make_shared<std::optional<db::Product>>(shop.productRow("c1"));
  hooks.newProduct = [made](QWidget*, QString) -> QCoro::Task<std::optional<db::Product>> { co_return *made; };
  StockInScreen* s = shop.openBill("/products/stock-in?bazaar=1");
  ASSERT_TRUE(s);
  auto* door = s->findChild<QPushButton*>("pickNewProduct");
  ASSERT_TRUE(door->isVisibleTo(s));
  door->click();
  shop.settle();
  auto* form = qobject_cast<StockInItemScreen*>(shop.stack->top());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->findChild<QLineEdit*>("siiQty")->text(), "12") << "the pack size, though not packed";
  // The new product reaches the bill only through the item form: the line is counted after the
  // form is done.
  form->done(false);
  shop.settle();
  ASSERT_EQ(s->bill().lines.size(), 1);
  EXPECT_EQ(s->bill().lines[0]->baseQty(), 12);
  // A scan of the same product would start at one.
  auto scanned = std::make_shared<StockInBill>(*shop.container, StockInArgs{});
  // The same product by another road: the item form proposes the pack size of 12, while a scan
  // counts the one piece in hand.
  EXPECT_EQ(scanned->addScanned(shop.productRow("c1"), std::nullopt)->baseQty(), 1);
  // Backed out of the product form: nothing added.
  made->reset();
  door->click();
  shop.settle();
  EXPECT_EQ(s->bill().lines.size(), 1);
  EXPECT_EQ(shop.stack->top()->findChild<StockInScreen*>(), s);
}

// out has two levels. The outer optional is filled when the scanner has closed, and the inner one
// stays empty if it closed without a list, so a test can tell still scanning from nothing chosen.
QCoro::Task<> scanInto(QPointer<QWidget> at, ProviderContainer* c, ItemPickConfig config,
                       std::shared_ptr<std::optional<std::optional<QList<PickedItem>>>> out) {
  auto scanning = openItemScanner(at, *c, config);
  *out = co_await scanning;
}

TEST(ItemScanner, GathersItemsInFirstScanOrder) {
  ScanShop shop;
  QStringList variantAsks;
  // Read by the hook at each question, so the test can change the answer between scans. An empty
  // string plays a picker that was dismissed.
  auto choice = std::make_shared<QString>(QStringLiteral("vb"));
  shop.container->read(stockMoveHooksProvider).pickVariant = [&variantAsks, choice, &shop](QWidget*, db::Product p, bool)
      -> QCoro::Task<std::optional<db::ProductVariant>> {
    // Noting each question lets the test prove that a variant's own barcode asks none.
    variantAsks << p.id();
    if (choice->isEmpty()) co_return std::nullopt;
    co_return VariantRepo(*shop.db).get(*choice);
  };
  auto out = std::make_shared<std::optional<std::optional<QList<PickedItem>>>>();
  ItemPickConfig config;
  config.businessId = QStringLiteral("biz");
  spawn(scanInto(shop.base, shop.container.get(), config, out), shop.base);
  shop.settle();
  ASSERT_TRUE(shop.scanner.page);
  auto* panel = qobject_cast<ItemScanPanel*>(shop.scanner.panel);
  ASSERT_TRUE(panel);
  for (const char* label : {"Eggs \u00d71", "Eggs \u00d72", "Eggs \u00d73"})
    EXPECT_EQ(shop.scanner.code(shop, "EGG"), (ScanAck{true, QString::fromUtf8(label), 1}));
  // Three scans of one product are one item, however high its quantity goes.
  EXPECT_EQ(panel->countLabel()->text(), "1 item") << "items, not pieces";
  // A product with types asks for the type each time; dismissing it answers "Remove".
  EXPECT_EQ(shop.scanner.code(shop, "TEE").label, QStringLiteral("T-shirt · Blue \u00d71"));
  *choice = QStringLiteral("vr");
  EXPECT_EQ(shop.scanner.code(shop, "TEE").label, QStringLiteral("T-shirt · Red \u00d71"));
  choice->clear();
  EXPECT_EQ(shop.scanner.code(shop, "TEE"), (ScanAck{false, QStringLiteral("Remove"), 0}));
  EXPECT_EQ(variantAsks.size(), 3);
  // A variant's barcode goes straight in.
  EXPECT_EQ(shop.scanner.code(shop, "TEE-R").label, QStringLiteral("T-shirt · Red \u00d72"));
  EXPECT_EQ(variantAsks.size(), 3);
  EXPECT_EQ(panel->countLabel()->text(), "3 items");
  // The newest pair first on the panel; the remove buttons carry session indexes.
  auto* removeBlue = panel->findChild<QWidget*>("pickScanRemove_1");
  ASSERT_TRUE(removeBlue);
  // The button was found as a plain QWidget, so its click is called by name.
  QMetaObject::invokeMethod(removeBlue, "click");
  shop.settle();
  EXPECT_EQ(panel->countLabel()->text(), "2 items");
  shop.scanner.close(shop);
  ASSERT_TRUE(out->has_value());
  ASSERT_TRUE(out->value());
  const QList<PickedItem> items = *out->value();
  // Blue is gone, and Eggs still comes before Red as it was scanned first, although the panel
  // shows the newest on top.
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].product.id(), "p2");
  EXPECT_EQ(items[0].qty, 3);
  EXPECT_EQ(items[1].variant->id(), "vr");
  EXPECT_EQ(items[1].qty, 2);
}

TEST(ItemScanner, ALongNameKeepsItsRowToOneLineBesideTheCountAndTheCross) {
  ScanShop shop;
  // Narrow enough that the three long names cannot fit beside the count and the cross.
  shop.window->resize(340, 700);
  const QStringList names{QStringLiteral("Pure cotton embroidered wedding kurta with golden thread work"),
                          QStringLiteral("Khalis soot ka kadhai wala shaadi ka kurta sunehri dhaage ke saath"),
                          QStringLiteral("Pure cotton ka embroidered shaadi wala kurta golden thread ke saath")};
  for (int i = 0; i < names.size(); ++i) {
    shop.product(QStringLiteral("k%1").arg(i).toLatin1().constData(), names[i], "piece");
    shop.run("UPDATE products SET barcode = ? WHERE id = ?", QStringLiteral("K%1").arg(i), QStringLiteral("k%1").arg(i));
  }
  auto out = std::make_shared<std::optional<std::optional<QList<PickedItem>>>>();
  ItemPickConfig config;
  config.businessId = QStringLiteral("biz");
  spawn(scanInto(shop.base, shop.container.get(), config, out), shop.base);
  shop.settle();
  ASSERT_TRUE(shop.scanner.page);
  QWidget* panel = shop.scanner.panel;
  for (int i = 0; i < names.size(); ++i) shop.scanner.code(shop, QStringLiteral("K%1").arg(i));
  // Eggs, at index 3, is the counterpart: a name that fits must have neither an ellipsis nor a
  // tooltip.
  EXPECT_TRUE(shop.scanner.code(shop, "EGG").hit);
  shop.settle();
  for (int i = 0; i <= names.size(); ++i) {
    auto* name = panel->findChild<QLabel*>(QStringLiteral("pickScanName_%1").arg(i));
    ASSERT_TRUE(name) << i;
    const QString full = i < names.size() ? names[i] : QStringLiteral("Eggs");
    const bool cut = i < names.size();
    EXPECT_FALSE(name->text().contains(u'\n')) << i;
    // Measures the text as shown against the label's inner width, so a name clipped at the edge
    // without an ellipsis would fail.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width()) << i;
    EXPECT_EQ(name->text().endsWith(QChar(0x2026)), cut) << name->text().toStdString();
    EXPECT_EQ(name->toolTip(), cut ? full : QString()) << i;
    auto* remove = panel->findChild<QWidget*>(QStringLiteral("pickScanRemove_%1").arg(i));
    ASSERT_TRUE(remove);
    // Takes the right edge of the cross in the panel's own coordinates; a name that pushed it out
    // would put it past the panel's width.
    EXPECT_LE(remove->mapTo(panel, QPoint(remove->width(), 0)).x(), panel->width()) << "the cross stays in view";
  }
  test::savePng(shop.window.get(), QStringLiteral("item_scanner_long_names_340"));
  shop.scanner.close(shop);
}

TEST(ItemScanner, TheTypePickerNotesFinishedTypesAsTheCallerAsks) {
  // The new khata's scanner asks for the note under finished types, the buy list's not.
  for (const bool note : {false, true}) {
    SCOPED_TRACE(note);
    ScanShop shop;
    // Empty until the picker is asked, so the comparison below also fails if the question never
    // came.
    std::optional<bool> asked;
    shop.container->read(stockMoveHooksProvider).pickVariant = [&asked](QWidget*, db::Product, bool outNote)
        -> QCoro::Task<std::optional<db::ProductVariant>> {
      asked = outNote;
      co_return std::nullopt;
    };
    ItemPickConfig config;
    config.businessId = QStringLiteral("biz");
    config.outNote = note;
    auto out = std::make_shared<std::optional<std::optional<QList<PickedItem>>>>();
    spawn(scanInto(shop.base, shop.container.get(), config, out), shop.base);
    shop.settle();
    // The picker gives no type, so the scan is no hit; only the flag passed to it matters here.
    EXPECT_FALSE(shop.scanner.code(shop, "TEE").hit);
    EXPECT_EQ(asked, note);
    shop.scanner.close(shop);
  }
}

TEST(ItemScanner, SingleAllowedAndEmptyRuns) {
  ScanShop shop;
  ItemPickConfig config;
  config.businessId = QStringLiteral("biz");
  // One item only: the first accepted code closes the scanner.
  config.multi = false;
  auto one = std::make_shared<std::optional<std::optional<QList<PickedItem>>>>();
  spawn(scanInto(shop.base, shop.container.get(), config, one), shop.base);
  shop.settle();
  EXPECT_TRUE(shop.scanner.code(shop, "OIL").hit);
  // There is no close here: the accepted code pops the page by itself, and settling lets that
  // finish before the result is read.
  shop.settle();
  ASSERT_TRUE(one->has_value() && one->value());
  ASSERT_EQ(one->value()->size(), 1);
  EXPECT_EQ(one->value()->first().qty, 1);
  EXPECT_EQ(shop.stack->top(), shop.base);
  // Only allowed products: anything else is skipped, without the not-found sheet.
  config.multi = true;
  // EGG is known but not on this list and NOPE is not known at all. Both are skipped, and OIL,
  // which is p3, goes in.
  config.allowedIds = QStringList{QStringLiteral("p3")};
  auto allowed = std::make_shared<std::optional<std::optional<QList<PickedItem>>>>();
  spawn(scanInto(shop.base, shop.container.get(), config, allowed), shop.base);
  shop.settle();
  EXPECT_EQ(shop.scanner.code(shop, "EGG"), (ScanAck{false, QStringLiteral("Skipped"), 0}));
  EXPECT_EQ(shop.scanner.code(shop, "NOPE"), (ScanAck{false, QStringLiteral("Skipped"), 0}));
  EXPECT_TRUE(shop.scanner.notFoundAsked.isEmpty());
  EXPECT_TRUE(shop.scanner.code(shop, "OIL").hit);
  // Everything removed again: no list at all.
  QMetaObject::invokeMethod(shop.scanner.panel->findChild<QWidget*>("pickScanRemove_0"), "click");
  shop.settle();
  shop.scanner.close(shop);
  // The scanner has finished, yet the inner value is empty: the caller gets no list, not a list of
  // no items.
  ASSERT_TRUE(allowed->has_value());
  EXPECT_FALSE(allowed->value());
}

TEST(StockInScan, OtherScreensOpenAReturnBillWithTheItemFormUp) {
  ScanShop shop;
  // The return needs a saved purchase from s1 behind it, as in the return test above.
  StockInBill purchase(*shop.container, [] {
    StockInArgs a;
    a.supplierId = QStringLiteral("s1");
    return a;
  }());
  purchase.seedSupplier();
  auto bought = std::make_shared<StockInLine>(shop.productRow("p3"));
  bought->setBase(5);
  bought->rateText = QStringLiteral("400");
  purchase.lines = {bought};
  ASSERT_EQ(purchase.write(QStringLiteral("owner"), true), StockInBill::Outcome::saved);
  // The tests do not set this hook themselves, so the assertion below checks that the shop comes
  // with it.
  const auto open = shop.container->read(stockMoveHooksProvider).openReturnBill;
  ASSERT_TRUE(open);
  // One call brings up two pages, the return bill and the item form over it, so the form is what
  // stands on top first.
  open(shop.base, QStringLiteral("s1"), shop.productRow("p3"));
  shop.settle();
  auto* form = qobject_cast<StockInItemScreen*>(shop.stack->top());
  ASSERT_TRUE(form);
  // Starts at one bottle, not at the 5 that were bought.
  EXPECT_EQ(form->findChild<QLineEdit*>("siiQty")->text(), "1");
  form->done(false);
  shop.settle();
  StockInScreen* bill = shop.stack->top()->findChild<StockInScreen*>();
  ASSERT_TRUE(bill);
  EXPECT_TRUE(bill->bill().isReturn());
  EXPECT_EQ(bill->bill().supplierId, "s1");
  ASSERT_EQ(bill->bill().lines.size(), 1);
  // Backing out of the form at once takes the bill away with it.
  open(shop.base, QStringLiteral("s1"), shop.productRow("p3"));
  shop.settle();
  auto* second = qobject_cast<StockInItemScreen*>(shop.stack->top());
  ASSERT_TRUE(second);
  // Popped without a value and without done, the way a user goes back.
  shop.stack->popPage(second);
  shop.settle();
  EXPECT_EQ(shop.stack->top()->findChild<StockInScreen*>(), bill);
}

TEST(StockInScan, Pictures) {
  // Each look comes with a plain StockShop rather than a ScanShop, so the barcodes and the fake
  // scanner are set up here.
  test::forEachLook([](StockShop& shop, const QString& tail) {
    shop.run("UPDATE products SET barcode = 'EGG' WHERE id = 'p2'");
    shop.run("UPDATE products SET barcode = 'OIL' WHERE id = 'p3'");
    FakeScanner scanner;
    scanner.install(shop);
    // The item scanner's panel over a dark view.
    auto out = std::make_shared<std::optional<std::optional<QList<PickedItem>>>>();
    ItemPickConfig config;
    config.businessId = QStringLiteral("biz");
    spawn(scanInto(shop.base, shop.container.get(), config, out), shop.base);
    shop.settle();
    ASSERT_TRUE(scanner.page);
    scanner.page->setStyleSheet(QStringLiteral("QWidget#FakeScanner { background: #303030; }"));
    // Asks Qt to paint the background that the style sheet names, so the panel is pictured over
    // something dark.
    scanner.page->setAttribute(Qt::WA_StyledBackground, true);
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_item_scanner_empty_") + tail).isEmpty());
    // EGG twice and OIL once, so the picture has a count above one as well as a single item.
    for (const char* code : {"EGG", "EGG", "OIL"}) scanner.code(shop, QString::fromLatin1(code));
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_item_scanner_") + tail).isEmpty());
    scanner.close(shop);
    // The bill's strip.
    AppRouter::instance().pushLocation(QStringLiteral("/products/stock-in?bazaar=1"));
    shop.settle();
    auto* bill = shop.stack->top()->findChild<StockInScreen*>();
    ASSERT_TRUE(bill);
    spawn(bill->scan(), bill);
    shop.settle();
    // Each opening of the scanner makes a new page, so the dark background has to be set again.
    scanner.page->setStyleSheet(QStringLiteral("QWidget#FakeScanner { background: #303030; }"));
    scanner.page->setAttribute(Qt::WA_StyledBackground, true);
    for (const char* code : {"EGG", "OIL", "OIL"}) scanner.code(shop, QString::fromLatin1(code));
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_in_scan_strip_") + tail).isEmpty());
    // Closed before the local scanner goes out of scope, since run holds a pointer to it.
    scanner.close(shop);
  });
}

}  // namespace
}  // namespace qirvane
