// The board's view settings: who may open them, which sections a phone and a wide
// window show, the writes of every control, and the preview's layout and pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QLabel>
#include <QMouseEvent>

#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/snack_bar.h"
#include "features/products/product_view_providers.h"
#include "features/products/products_view_settings_screen.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;

// Delivers the press and the release directly to the widget's centre, so both are handled before
// this returns. The assertion leaves only this helper: on a null widget the test is marked failed,
// but the caller runs on.
void tap(QWidget* w) {
  ASSERT_TRUE(w);
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The second button argument is what is still held down, so it is empty on release, while the
  // first names the button that changed.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
}

std::optional<QString> stored(Shop& shop, const QString& key) { return shop.container->read(userPrefsProvider).get(key); }

// Drives one open screen through its controls and checks two things after each step: the text that
// was stored, and what the screen then shows. Shop::settle() and renderNow() come before the
// checks so that they read the state after the write.
TEST(ProductsViewSettings, PhoneSectionsAndWrites) {
  Shop shop;
  ProductsViewSettingsScreen screen(*shop.container);
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  ASSERT_TRUE(screen.hasAccess());
  // The order of the sections is compared too. The columns section shows that the screen starts in
  // the grid view, with nothing stored yet.
  EXPECT_EQ(screen.sectionKeys(), (QStringList{"viewPreviewTitle", "viewShapeTitle", "viewColsTitle", "viewShowTitle", "viewOrderTitle"}));

  tap(screen.findChild<QWidget*>(QStringLiteral("viewPickList")));
  Shop::settle();
  screen.renderNow();
  EXPECT_EQ(stored(shop, productsViewKey("biz")), "list");
  EXPECT_EQ(screen.sectionKeys(), (QStringList{"viewPreviewTitle", "viewShapeTitle", "viewListSizeTitle", "viewShowTitle", "viewOrderTitle"}))
      << "the list view asks for its size instead of the columns";
  // Two choices are made with no turn between them, so both writes must land and neither may undo
  // the other.
  tap(screen.findChild<QWidget*>(QStringLiteral("viewPickSizel")));
  tap(screen.findChild<QWidget*>(QStringLiteral("viewOrder_mixed")));
  Shop::settle();
  screen.renderNow();
  EXPECT_EQ(stored(shop, productsListSizeKey("biz")), "l");
  EXPECT_EQ(stored(shop, productsOrderKey("biz")), "mixed");
  EXPECT_EQ(screen.look().listSize, "l");
  EXPECT_EQ(screen.look().order, ProductsBoardOrder::mixed);

  // The object name holds the whole preference key, business id included, so a box can only be
  // found for the business it writes to.
  auto* barcode = screen.findChild<QCheckBox*>(QStringLiteral("viewShow_") + productsShowBarcodeKey("biz"));
  ASSERT_TRUE(barcode);
  EXPECT_FALSE(barcode->isChecked()) << "the barcode is off until turned on";
  // A click flips the box, so the barcode goes from off to on and stores "1", while the stock
  // below goes from on to off and stores "0".
  barcode->click();
  auto* stock = screen.findChild<QCheckBox*>(QStringLiteral("viewShow_") + productsShowStockKey("biz"));
  ASSERT_TRUE(stock);
  EXPECT_TRUE(stock->isChecked());
  stock->click();
  Shop::settle();
  EXPECT_EQ(stored(shop, productsShowBarcodeKey("biz")), "1");
  EXPECT_EQ(stored(shop, productsShowStockKey("biz")), "0");
  // The stored texts must also reach the look; the barcode preference arrives there as showCode.
  EXPECT_TRUE(screen.look().showCode);
  EXPECT_FALSE(screen.look().showStock);

  // A wide window: the note, what entries show and what comes first.
  screen.resize(1280, 800);
  // The same screen is widened, not a new one made, so its sections have to change while it is
  // open.
  Shop::settle();
  screen.renderNow();
  EXPECT_EQ(screen.sectionKeys(), (QStringList{"viewShowTitle", "viewOrderTitle"}));
  // The preview must be absent from the widget tree, not just hidden, as findChild also finds
  // hidden children.
  EXPECT_FALSE(screen.findChild<ProductsViewPreview*>());
  auto* note = screen.findChild<QWidget*>(QStringLiteral("viewSettingsNote"));
  EXPECT_TRUE(note && note->isVisible());
}

// Each view preference as a watched, typed value of a business: the default before
// anything is stored and for an empty business id, then what the stored text says,
// following every change.
TEST(ProductsViewProviders, FollowTheStoredTextsOfTheirBusiness) {
  Shop shop;
  UserPrefs& prefs = shop.container->read(userPrefsProvider);
  ProviderContainer& c = *shop.container;
  // The key is a plain function and the reader gives text, so one loop can check switches, a
  // number, a size and an order alike.
  struct Case {
    const char* name;
    QString (*key)(const QString&);
    QString stored;
    std::function<QString(const QString& biz)> read;  // the provider's value as text
    QString fallback, value;
  };
  const auto text = [](bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); };
  const auto boolOf = [&](const Family<AsyncCell<bool>, QString>& f) {
    // The family is captured by reference, so boolOf must be given an object that outlives the
    // cases, never a temporary.
    return [&c, &f, text](const QString& biz) { return text(c.read(f(biz)).value().valueOr(!true)); };
  };
  // The column count is stored as " 4 " to show that outer spaces are ignored. Its reader answers
  // 0, and the list size's reader "?", when the cell has no value; neither is an expected result,
  // so a cell still loading fails the check.
  const QList<Case> cases{
      {"grid", productsViewKey, "list", boolOf(productsGridProvider), "on", "off"},
      {"columns", productsColsKey, " 4 ",
       [&](const QString& biz) { return QString::number(c.read(productsPhoneColsProvider(biz)).value().valueOr(0)); }, "3", "4"},
      {"list size", productsListSizeKey, "l", [&](const QString& biz) { return c.read(productsListSizeProvider(biz)).value().valueOr("?"); },
       "s", "l"},
      {"order", productsOrderKey, "mixed",
       [&](const QString& biz) { return productsOrderText(c.read(productsBoardOrderProvider(biz)).value().valueOr(ProductsBoardOrder::productsFirst)); },
       "folders", "mixed"},
      {"buying rate", productsShowBuyKey, "0", boolOf(productsShowBuyProvider), "on", "off"},
      {"sale rate", productsShowSaleKey, "0", boolOf(productsShowSaleProvider), "on", "off"},
      {"stock", productsShowStockKey, "0", boolOf(productsShowStockProvider), "on", "off"},
      {"barcode", productsShowBarcodeKey, "1", boolOf(productsShowBarcodeProvider), "off", "on"},
      {"folder totals", productsShowWorthKey, "0", boolOf(productsShowWorthProvider), "on", "off"},
      {"folder stock", productsShowFolderStockKey, "0", boolOf(productsShowFolderStockProvider), "on", "off"},
      {"items count", productsShowFolderCountKey, "0", boolOf(productsShowFolderCountProvider), "on", "off"},
  };
  for (const Case& k : cases) {
    // A value stored under the bare prefix is never read for an empty business id.
    prefs.set(k.key(QString()), k.stored);
    Shop::settle();
    EXPECT_EQ(k.read(QString()), k.fallback) << k.name << ": an empty business id";
    // The three reads come before anything is written for this business, so they must show the
    // default. Each case has its own key, so what earlier cases left behind does not matter.
    EXPECT_EQ(k.read(QStringLiteral("biz")), k.fallback) << k.name << ": nothing stored";
    prefs.set(k.key(QStringLiteral("biz")), k.stored);
    Shop::settle();
    EXPECT_EQ(k.read(QStringLiteral("biz")), k.value) << k.name;
    EXPECT_EQ(k.read(QStringLiteral("biz2")), k.fallback) << k.name << ": another business keeps its own";
    // An unreadable text falls back to the default and not to the last good value: the barcode
    // goes from "on" back to "off", the buying rate from "off" back to "on".
    prefs.set(k.key(QStringLiteral("biz")), QStringLiteral("nonsense"));
    Shop::settle();
    EXPECT_EQ(k.read(QStringLiteral("biz")), k.fallback) << k.name << ": an unknown text gives the default";
  }

  // The eleven together, told after every change.
  QObject scope;
  // The second business is used here because the loop stored nothing for it, so the first value
  // told must equal a default-made ProductsViewPrefs.
  QList<ProductsViewPrefs> told;
  watchProductsViewPrefs(c, QStringLiteral("biz2"), &scope, [&](const ProductsViewPrefs& v) { told << v; });
  Shop::settle();
  ASSERT_FALSE(told.isEmpty());
  EXPECT_EQ(told.last(), ProductsViewPrefs{});
  // Both changes are made before the turn. Only the last value told is compared, so it does not
  // matter how many came in between.
  prefs.set(productsShowBarcodeKey(QStringLiteral("biz2")), QStringLiteral("1"));
  prefs.set(productsOrderKey(QStringLiteral("biz2")), QStringLiteral("products"));
  Shop::settle();
  // Starts from the defaults and changes just the two stored fields, so a change that leaks into
  // another field breaks the equality.
  ProductsViewPrefs want;
  want.showBarcode = true;
  want.order = ProductsBoardOrder::productsFirst;
  EXPECT_EQ(told.last(), want);
}

// A write that fails says nothing and leaves the stored choice showing.
TEST(ProductsViewSettings, AFailedWriteLeavesTheStoredChoice) {
  Shop shop;
  ProductsViewSettingsScreen screen(*shop.container);
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  // The triggers make inserts into either settings table fail, whichever one the preference is
  // written to. They are added after the screen has opened, so its loading is not disturbed.
  shop.db->connection().run(QStringLiteral("CREATE TRIGGER no_prefs BEFORE INSERT ON user_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  shop.db->connection().run(QStringLiteral("CREATE TRIGGER no_prefs_here BEFORE INSERT ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  auto* stock = screen.findChild<QCheckBox*>(QStringLiteral("viewShow_") + productsShowStockKey("biz"));
  ASSERT_TRUE(stock);
  stock->click();  // must not throw out of the click
  Shop::settle();
  screen.renderNow();
  // Widgets let go with deleteLater are really removed here. Otherwise the lookup by name could
  // return the old check box instead of the one now on screen, which is also why the pointer is
  // fetched again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  stock = screen.findChild<QCheckBox*>(QStringLiteral("viewShow_") + productsShowStockKey("biz"));
  ASSERT_TRUE(stock);
  // A check box flips itself when clicked, so it is ticked here only if the screen put the stored
  // value back.
  EXPECT_TRUE(stock->isChecked()) << "the stored value, not the tap";
  EXPECT_TRUE(screen.look().showStock);
  bool errorShown = false;
  // The bar is searched for in the whole application, since it need not be a child of the screen.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* bar = qobject_cast<SnackBar*>(w); bar && bar->isError()) errorShown = true;
  EXPECT_TRUE(errorShown) << "the refusal is said, in the error kind";
}

// A right taken while the screen is open shows at once: the buying-rate row goes.
TEST(ProductsViewSettings, RightsTakenWhileOpenShowAtOnce) {
  Shop shop;
  shop.asMember(QStringLiteral(R"({"manage_offers":"true","view_buy_rate":"true"})"));
  ProductsViewSettingsScreen screen(*shop.container);
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  // Looks the row up afresh on each call, because a redraw may replace it. A missing row and a
  // hidden one both count as gone.
  const auto buyRow = [&] {
    auto* row = screen.findChild<QCheckBox*>(QStringLiteral("viewShow_") + productsShowBuyKey("biz"));
    return row && row->isVisible();
  };
  ASSERT_TRUE(buyRow());
  shop.asMember(QStringLiteral(R"({"manage_offers":"true"})"));
  // Calling renderNow() here would hide a screen that does not listen for changed rights, so the
  // test only waits, for up to two seconds.
  EXPECT_TRUE(test::waitFor([&] { return !buyRow(); }, 2000)) << "no redraw asked for by the test";
}

TEST(ProductsViewSettings, RightsDecideAccessAndTheBuyingRate) {
  Shop shop;
  // Replaces the membership with an employee holding just these rights. The old rows go first, so
  // the fixed id can be inserted again. Plain SQL tells nobody, so the table is announced by hand
  // once both statements are done.
  const auto employee = [&](const char* perms) {
    shop.db->connection().run(QStringLiteral("DELETE FROM business_members"));
    shop.db->connection().run(
        QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) "
                       "VALUES ('m1', 'biz', 'owner-1', 'employee', ?, 0, 0)"),
        QString::fromLatin1(perms));
    shop.db->announce({QStringLiteral("business_members")});
    shop.container->read(appModeProvider).set(QStringLiteral("employee"));
    Shop::settle();
  };
  employee(R"({"manage_offers":"true","view_cost":"true"})");
  {
    ProductsViewSettingsScreen screen(*shop.container);
    screen.resize(390, 844);
    screen.show();
    Shop::settle();
    screen.renderNow();
    EXPECT_TRUE(screen.hasAccess()) << "any one product right opens the settings";
    EXPECT_FALSE(screen.findChild<QCheckBox*>(QStringLiteral("viewShow_") + productsShowBuyKey("biz")))
        << "the buying rate needs view_buy_rate, not view_cost";
    EXPECT_FALSE(screen.look().showBuy) << "nor does the preview show buying rates";
  }
  // A right outside products, on its own, must not open the settings.
  employee(R"({"view_customers":"true"})");
  {
    ProductsViewSettingsScreen screen(*shop.container);
    screen.resize(390, 844);
    screen.show();
    Shop::settle();
    screen.renderNow();
    EXPECT_FALSE(screen.hasAccess());
    auto* locked = screen.findChild<QLabel*>(QStringLiteral("viewSettingsLocked"));
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->text(), "You do not have access to products");
    auto* lock = screen.findChild<QLabel*>(QStringLiteral("viewSettingsLockIcon"));
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->isVisible() && !lock->pixmap().isNull()) << "a lock stands over the message";
    // The lock must end above the text, not above the label: the label's top margin is added
    // because the text starts below it. With a label top of 400 and a margin of 60, the lock's
    // bottom may be 460 at most.
    EXPECT_LT(lock->geometry().bottom(), locked->geometry().top() + locked->contentsMargins().top() + 1);
    EXPECT_FALSE(test::savePng(&screen, QStringLiteral("products_view_locked_390")).isEmpty());
  }
  // Back to the shopkeeper first, so that the lock seen next comes from the missing business and
  // not from the employee's rights.
  shop.container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
  shop.container->read(activeBusinessIdProvider).setBusiness(QString());
  Shop::settle();
  {
    ProductsViewSettingsScreen screen(*shop.container);
    screen.resize(390, 844);
    screen.show();
    Shop::settle();
    screen.renderNow();
    EXPECT_FALSE(screen.hasAccess()) << "no active business: the lock view";
  }
}

TEST(ProductsViewSettings, PreviewPlacesItsSamples) {
  ProductsViewPreview preview;
  // Counts the rows of a look as the number of different top edges among the samples placed at a
  // width of 360. The layout is asked for directly, so the preview never has to be shown.
  const auto rows = [&](const ProductsViewLook& look) {
    preview.setLook(look);
    QList<int> tops;
    for (const auto& [name, r] : preview.placed(360))
      if (!tops.contains(r.top())) tops << r.top();
    return tops.size();
  };
  EXPECT_EQ(rows({.grid = true, .columns = 4, .order = ProductsBoardOrder::mixed}), 1) << "four cells in one row";
  EXPECT_EQ(rows({.grid = true, .columns = 3, .order = ProductsBoardOrder::mixed}), 2) << "three and one";
  // Without the mixed order, folders and products form separate blocks. There are two samples of
  // each, so three columns give 2 and 2 in two rows, where the mixed order above gives 3 and 1.
  EXPECT_EQ(rows({.grid = true, .columns = 3}), 2) << "two blocks of one row each";
  EXPECT_EQ(rows({.grid = false}), 4);

  // Products come first here, so the two products lead and the two folders follow; the list gives
  // one name per row, in drawing order.
  preview.setLook({.grid = false, .order = ProductsBoardOrder::productsFirst});
  QStringList order;
  for (const auto& [name, r] : preview.placed(360)) order << name;
  EXPECT_EQ(order, (QStringList{"Chawal", "Cheeni", "Kiryana", "Masala"}));

  preview.setLook({.grid = false, .listSize = QStringLiteral("s")});
  const int small = preview.placed(360).value(0).second.height();
  preview.setLook({.grid = false, .listSize = QStringLiteral("l")});
  EXPECT_GT(preview.placed(360).value(0).second.height(), small) << "large rows are taller";
  // Still the large list: the height asked for must reach past the last sample, or that row would
  // be cut off.
  EXPECT_GT(preview.heightForWidth(360), preview.placed(360).last().second.bottom());
}

// Saves 18 pictures: the grid in 2 themes, 3 languages and 2 sizes makes 12, and the list, phone
// size only, makes 6.
TEST(ProductsViewSettings, Pictures) {
  Shop shop;
  auto& prefs = shop.container->read(userPrefsProvider);
  // The current language points at this shop's notifier, so the one setValue call in the loop
  // changes both the provider's language and the global one.
  setCurrentLanguage(&shop.container->read(languageProvider));
  for (const bool grid : {true, false}) {
    prefs.set(productsViewKey("biz"), grid ? QStringLiteral("grid") : QStringLiteral("list"));
    // The barcode is on in the grid pictures and off in the list ones, so both states get drawn.
    prefs.set(productsShowBarcodeKey("biz"), grid ? QStringLiteral("1") : QStringLiteral("0"));
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        shop.container->read(languageProvider).setValue(lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
          if (!grid && size.width() > 600) continue;  // a wide window shows no preview
          ProductsViewSettingsScreen screen(*shop.container);
          screen.resize(size);
          screen.show();
          Shop::settle();
          screen.renderNow();
          // A second turn lets events posted by the drawing run before the picture is taken.
          Shop::settle();
          const QString name = QStringLiteral("products_view_%1_%2_%3_%4")
                                   .arg(grid ? u"grid" : u"list")
                                   .arg(size.width())
                                   .arg(dark ? u"dark" : u"light")
                                   .arg(appLanguageName(lang));
          EXPECT_FALSE(test::savePng(&screen, name).isEmpty());
        }
      }
    }
  }
  // Language and theme are global and would carry over into later tests. The language pointer must
  // be cleared while shop, which owns the notifier, is still alive.
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
