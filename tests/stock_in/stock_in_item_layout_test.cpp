// The item page's section layout (stored text, order, switches), the sections it gives
// on the page, the stock alert written at completion, extra fields and the customise page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <string>

#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"
#include "core/util/async.h"
#include "features/common/stock/customize_frame.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/people/party_support.h"
#include "features/stock/stock_in_item_layout.h"
#include "features/stock/stock_in_item_logic.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/common/stock/stock_in_bill.h"
#include "core/repos/variant_repo.h"
#include "features/common/stock/stock_labels.h"
#include "stock_screens/stock_shop.h"
#include "support/test_env.h"
#include "support/keyboard.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// Turns a layout into one line of text, with "(off)" after a hidden section, so that order and
// switches are compared together and a failure prints something readable.
QString idsOf(const StockInItemLayout& l) {
  QStringList out;
  for (const auto& e : l) out << e.id + (e.on ? QString() : QStringLiteral("(off)"));
  return out.join(QLatin1Char(','));
}

TEST(StockInItemLayout, StoredTextReadsBackAsAFullLayout) {
  // The default order, and the answer for text that is missing, blank, not JSON or not a list.
  const QString all = QStringLiteral("variations,saleRate,condition,status,stockAlert,moreInfo");
  // Sections named in the text fill the places those same sections hold by default, in the stored
  // order; the others do not move. With moreInfo and condition stored, places 2 and 5 are theirs,
  // so moreInfo goes to 2 and condition to 5.
  const struct {
    std::optional<QString> text;
    QString want;
  } cases[] = {
      {std::nullopt, all},
      {QStringLiteral("  "), all},
      {QStringLiteral("not json"), all},
      {QStringLiteral("{\"id\": \"status\"}"), all},
      {QStringLiteral("[{\"id\": \"moreInfo\", \"on\": false}, {\"id\": \"condition\"}]"),
       QStringLiteral("variations,saleRate,moreInfo(off),status,stockAlert,condition")},
      {QStringLiteral("[{\"id\": \"status\", \"on\": \"false\"}, {\"id\": \"status\", \"on\": false}, 7, {\"on\": false}, "
                      "{\"id\": \"photos\", \"on\": false}]"),
       QStringLiteral("variations,saleRate,condition,status,stockAlert,moreInfo")},
      {QStringLiteral("[{\"id\": \"stockAlert\", \"on\": false}, {\"id\": \"saleRate\", \"on\": null}]"),
       QStringLiteral("variations,stockAlert(off),condition,status,saleRate,moreInfo")},
  };
  // A switch counts as off only for a real JSON false: the string "false" and null leave it on.
  // The first entry for an id wins, and a number, an entry without an id or an unknown id is
  // passed over.
  for (const auto& c : cases) EXPECT_EQ(idsOf(parseStockInItemLayout(c.text)).toStdString(), c.want.toStdString()) << c.text.value_or("none").toStdString();
  StockInItemLayout moved = defaultStockInItemLayout();
  // variations goes to the end, which makes status the entry at index 2 that is switched off next.
  // A changed order and a changed switch must both survive the round trip.
  moved.move(0, 5);
  moved[2].on = false;
  EXPECT_EQ(parseStockInItemLayout(encodeStockInItemLayout(moved)), moved);
  // Encoding writes just the entries it is given and adds no missing sections; filling up to the
  // full layout is the parser's part.
  EXPECT_EQ(encodeStockInItemLayout({{QStringLiteral("status"), false}}), "[{\"id\":\"status\",\"on\":false}]");
  EXPECT_EQ(stockInItemLayoutKey("biz"), "stockin.item.layout:biz");
}

struct FormShop : StockShop {
  using StockShop::StockShop;
  db::Product productRow(const char* id) { return *Phase5Queries(*db).getProduct(QString::fromLatin1(id)); }
  // Stores the text as it is, without the encoder, so that tests can use partial or empty layouts.
  // The key carries the business id and has to match the businessId that open() passes.
  void setLayout(const char* json) {
    container->read(userPrefsProvider).set(stockInItemLayoutKey("biz"), QString::fromUtf8(json));
  }
  // Opens the item page for one new line of the product; the result lands in `result`.
  StockInItemScreen* open(const char* product, bool isReturn = false, QList<QVariantMap> extras = {},
                          std::optional<db::ProductVariant> variant = std::nullopt) {
    auto line = std::make_shared<StockInLine>(productRow(product), variant);
    // Two base units, so that done() is not held back by a missing quantity. In a product with
    // packs these are two loose units, which the packs case of EveryNumberBoxKeepsEachKeyTyped
    // counts on.
    line->setBase(2);
    line->extras = extras;
    lines = {line};
    StockInItemArgs a;
    a.businessId = QStringLiteral("biz");
    a.isReturn = isReturn;
    a.lines = lines;
    a.seeded = true;
    // The coroutine gets its values as parameters, not captures: parameters are kept in the
    // coroutine's frame, whereas the lambda object is gone after this statement and captures would
    // go with it.
    spawn([](QWidget* at, ProviderContainer* c, StockInItemArgs a, FormShop* shop) -> QCoro::Task<> {
      auto opening = openStockInItem(at, *c, a);
      shop->result = co_await opening;
      shop->closed = true;
    }(base, container.get(), a, this), base);
    settle();
    // Gives null when something other than the item page is on top, so callers assert the pointer
    // before they use it. settle() comes first to let the page open.
    return qobject_cast<StockInItemScreen*>(stack->top());
  }
  QList<StockInLinePtr> lines;
  // open() does not clear this. After a second open() it still holds the earlier result until the
  // new page hands one back, so a test that relies on it being empty needs a new shop.
  std::optional<StockInItemResult> result;
  bool closed = false;
};

TEST(StockInItemLayout, TheLayoutPlacesThePageSections) {
  // Neighbouring condition and status are reported as one section, "condition+status"; parted or
  // with one switched off they stand alone. variations and saleRate are not in the list, so the
  // sale rate is checked by its field. A return shows no status and no sale rate.
  const struct {
    const char* layout;
    bool isReturn;
    const char* want;
    bool sale;
  } cases[] = {
      {"", false, "condition+status,stockAlert,moreInfo", true},
      {"[{\"id\":\"condition\"},{\"id\":\"stockAlert\"},{\"id\":\"status\"}]", false, "condition,stockAlert,status,moreInfo", true},
      {"[{\"id\":\"status\",\"on\":false},{\"id\":\"saleRate\",\"on\":false}]", false, "condition,stockAlert,moreInfo", false},
      {"[{\"id\":\"moreInfo\"},{\"id\":\"variations\"},{\"id\":\"saleRate\"}]", false, "moreInfo,condition+status,stockAlert", true},
      {"", true, "condition,stockAlert,moreInfo", false},
  };
  for (const auto& c : cases) {
    FormShop shop;
    shop.setLayout(c.layout);
    StockInItemScreen* form = shop.open("p1", c.isReturn);
    ASSERT_TRUE(form) << c.layout;
    form->renderNow();
    EXPECT_EQ(form->shownSections().join(','), QString::fromLatin1(c.want)) << c.layout << " return " << c.isReturn;
    // isVisibleTo() asks whether the field would show if the form did, so the answer does not
    // depend on the window being on screen.
    EXPECT_EQ(form->saleField()->isVisibleTo(form), c.sale) << c.layout;
  }
  // An open page follows a layout stored meanwhile (another device, the customise page)
  // without a render of its own.
  {
    FormShop shop;
    StockInItemScreen* form = shop.open("p1", false);
    ASSERT_TRUE(form);
    form->renderNow();
    ASSERT_EQ(form->shownSections().join(','), "condition+status,stockAlert,moreInfo");
    // moreInfo and status share places 3 and 5, so moreInfo moves up in front of stockAlert and
    // status goes last, switched off. That gives "condition,moreInfo,stockAlert".
    shop.setLayout("[{\"id\":\"moreInfo\"},{\"id\":\"status\",\"on\":false}]");
    // renderNow() is left out here, because calling it would hide a page that fails to follow the
    // stored layout by itself.
    EXPECT_TRUE(test::waitFor([&] { return form->shownSections().join(',') == u"condition,moreInfo,stockAlert"; }, 2000))
        << form->shownSections().join(',').toStdString();
  }
  // Without the right to edit products: no stock alert and no sale rate.
  FormShop clerk(QSet<QString>{QStringLiteral("manage_stock")});
  StockInItemScreen* form = clerk.open("p1");
  ASSERT_TRUE(form);
  form->renderNow();
  EXPECT_EQ(form->shownSections().join(','), "condition+status,moreInfo");
  EXPECT_FALSE(form->saleField()->isVisibleTo(form));
}

// Condition directly followed by status: one wrap, its lines centred, of the label
// "Condition", the two chips, the label "Status" and the status chips; the switch and the
// note stand under it. Apart, each section has its own caption and chips again.
TEST(StockInItemLayout, MergedConditionAndStatusAreOneCentredWrap) {
  FormShop shop;
  StockInItemScreen* form = shop.open("p1");
  ASSERT_TRUE(form);
  // A fixed size is given before showing because the checks below measure positions. The width has
  // to hold the whole wrap in one row, or the union of the items would span several lines.
  form->resize(600, 900);
  form->show();
  form->renderNow();
  ASSERT_EQ(form->shownSections().value(0), "condition+status");
  // Chips are drawn anew on a change; the ones let go stay hidden until deleted.
  auto shown = [&](const char* name) -> QWidget* {
    for (QWidget* w : form->findChildren<QWidget*>(QString::fromLatin1(name)))
      if (w->isVisibleTo(form)) return w;
    return nullptr;
  };
  auto* wrap = form->findChild<QWidget*>("siiCondStatusChips");
  ASSERT_TRUE(wrap && wrap->isVisibleTo(form));
  QStringList order;
  // Children come in the order they were added, which here stands for the order on the page. A
  // label is named by its text; a chip is a widget round its button, so the button inside gives
  // the name.
  for (QObject* o : wrap->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
      order << (qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text() : w->findChild<QPushButton*>()->objectName());
  EXPECT_EQ(order.join(',').toStdString(), "Condition,siiCondNew,siiCondOld,Status,siiStatus-received,siiStatus-pending");
  // One line here: its items sit as far from the left edge as from the right.
  QRect line;
  for (QObject* o : wrap->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden()) line |= w->geometry();
  EXPECT_GT(line.left(), 0);
  // QRect::right() is the last pixel inside, hence the extra 1. In a wrap 500 wide, items from 50
  // to 449 leave 50 on the left and 500 - 449 - 1 = 50 on the right. One pixel of difference is
  // allowed for an odd remainder.
  EXPECT_LE(std::abs(line.left() - (wrap->width() - line.right() - 1)), 1) << line.left() << " " << wrap->width();
  // Held: the switch under the wrap, and the separate sections' own chips unused.
  ASSERT_TRUE(qobject_cast<QPushButton*>(shown("siiStatus-pending")));
  qobject_cast<QPushButton*>(shown("siiStatus-pending"))->click();
  form->renderNow();
  auto* shelf = form->findChild<QCheckBox*>("siiShelfAnyway");
  ASSERT_TRUE(shelf && shelf->isVisibleTo(form));
  // The switch stands in its bordered box with the stock sign.
  auto* shelfBox = form->findChild<QFrame*>("siiShelfBox");
  ASSERT_TRUE(shelfBox && shelfBox->isAncestorOf(shelf));
  EXPECT_TRUE(shelfBox->styleSheet().contains("border:1px solid"));
  EXPECT_TRUE(wrap->isAncestorOf(shown("siiStatus-pending")));
  // The switch and the wrap need not share a parent, so both positions are mapped to the form
  // before they are compared. The switch must start at or below the wrap's bottom edge.
  EXPECT_GT(shelf->mapTo(form, QPoint()).y(), wrap->mapTo(form, QPoint()).y() + wrap->height() - 1);
  EXPECT_FALSE(form->findChild<QWidget*>("siiStatusChips")->isVisibleTo(form));
  EXPECT_FALSE(test::savePng(form, QStringLiteral("stock_in_item_condition_status")).isEmpty());
  // Parted by the stock alert, each section holds its own chips again, the choice kept.
  shop.setLayout("[{\"id\":\"condition\"},{\"id\":\"stockAlert\"},{\"id\":\"status\"}]");
  // Putting stockAlert between the two sections ends the merge. The chips then belong to other
  // containers, so they are fetched anew below, while shelf is the same widget as before.
  ASSERT_TRUE(test::waitFor([&] { return form->shownSections().join(',') == u"condition,stockAlert,status,moreInfo"; }, 2000));
  form->renderNow();
  auto* statusChips = form->findChild<QWidget*>("siiStatusChips");
  auto* pending = shown("siiStatus-pending");
  ASSERT_TRUE(statusChips && pending);
  EXPECT_TRUE(statusChips->isVisibleTo(form));
  EXPECT_TRUE(statusChips->isAncestorOf(pending));
  EXPECT_TRUE(form->findChild<QWidget*>("siiCondChips")->isAncestorOf(shown("siiCondNew")));
  EXPECT_FALSE(wrap->isVisibleTo(form));
  EXPECT_TRUE(shelf->isVisibleTo(form)) << "the pending status kept";
  EXPECT_TRUE(qobject_cast<QPushButton*>(pending)->isChecked());
}

// The page's captions, built once with it, take the language chosen while it is open.
TEST(StockInItemLayout, TheCaptionsFollowALanguageChosenWhileOpen) {
  FormShop shop;
  // Parts condition from status so that each shows its own caption. With the default layout they
  // would be merged into one wrap, and the captions of the separate sections would not be tested.
  shop.setLayout("[{\"id\":\"condition\"},{\"id\":\"stockAlert\"},{\"id\":\"status\"}]");
  // Makes this shop's notifier the current language source. The notifier belongs to the shop, so
  // the last line of the test takes it out again before the shop is destroyed.
  setCurrentLanguage(&shop.language.notifier());
  StockInItemScreen* form = shop.open("p1");
  ASSERT_TRUE(form);
  form->renderNow();
  const std::pair<const char*, const char*> captions[] = {{"moveCostRate", "Buying rate"}, {"saleRate", "Sale rate"},
                                                          {"siiCondition", "Condition"},   {"siiStatus", "Status"},
                                                          {"stockAlertAt", "Stock alert at"}, {"formMore", "More info"}};
  // Only labels that would show with the form count. A hidden label that holds the right text must
  // not satisfy the check.
  const auto shows = [&](const QString& text) {
    for (QLabel* l : form->findChildren<QLabel*>())
      if (l->isVisibleTo(form) && l->text() == text) return true;
    return false;
  };
  // The English pass shows that each caption is on the page at all, so that a failure after the
  // switch can only mean a caption that did not change.
  for (const auto& [key, fallback] : captions) EXPECT_TRUE(shows(keyedText(stringsFor(AppLanguage::en), key, fallback))) << key;
  shop.language.notifier().setValue(AppLanguage::ur);
  for (const auto& [key, fallback] : captions) {
    const QString urdu = keyedText(stringsFor(AppLanguage::ur), key, fallback);
    EXPECT_TRUE(test::waitFor([&] { return shows(urdu); }, 2000)) << key << " " << urdu.toStdString();
  }
  // A tooltip is not a label, so shows() cannot find it and it is read from the button itself.
  EXPECT_EQ(form->findChild<QToolButton*>("siiCustomize")->toolTip(),
            keyedText(stringsFor(AppLanguage::ur), "formCustomize", "Customize this page"));
  setCurrentLanguage(nullptr);
}

TEST(StockInItemRules, LastBuyingRateAndStatusView) {
  const CostFacts facts{.avgCostPaisa = 990, .lastCostPaisa = 1050};
  const CostFacts avgOnly{.avgCostPaisa = 990};
  const struct {
    std::optional<CostFacts> facts;
    std::optional<qint64> buyRate;
    bool mayViewBuy;
    // The last cost wins over the average, and both win over the buying rate on the product. That
    // rate is used only with no facts and with the right to see it. For a packed product the unit
    // cost is multiplied: 1050 * 12 = 12600. A cost of 0 counts as unknown.
    bool packed;
    std::optional<qint64> want;
  } rates[] = {
      {facts, 700, true, false, 1050},        {facts, 700, true, true, 12600}, {avgOnly, {}, false, false, 990},
      {std::nullopt, 700, true, false, 700},  {std::nullopt, 700, false, false, std::nullopt},
      {CostFacts{.lastCostPaisa = 0}, {}, true, false, std::nullopt},
  };
  for (const auto& r : rates) EXPECT_EQ(stockInLastBuyingRate(r.facts, r.buyRate, r.mayViewBuy, r.packed, 12), r.want);

  // The parsed list holds the two built-in statuses besides the encoded one, three in all. That is
  // why removing "ordered" leaves 2, while asking to remove the built-in "pending" leaves 3.
  const QList<StockInStatus> statuses = parseStockInStatuses(
      encodeStockInStatuses({{QStringLiteral("ordered"), QStringLiteral("Ordered"), false}}));
  using Note = StockInStatusView::Note;
  // "pending" kept off the shelf gets its own note, and a status that does not shelve but is put
  // on the shelf gets the other. A key not in the list is marked as unknown and has no note. On a
  // return the same "pending" gives no note.
  const struct {
    const char* status;
    bool statusOnShelf;
    bool toShelf;
    bool isReturn;
    StockInStatusView want;
  } views[] = {
      {"received", true, true, false, {true, true, false, Note::none}},
      {"pending", false, false, false, {true, false, true, Note::pending}},
      {"ordered", false, true, false, {true, false, true, Note::shelvedAnyway}},
      {"gone", true, true, false, {false, true, true, Note::none}},
      {"pending", false, false, true, {true, false, false, Note::none}},
  };
  for (const auto& v : views)
    EXPECT_EQ(stockInStatusView(statuses, QString::fromLatin1(v.status), v.statusOnShelf, v.toShelf, v.isReturn), v.want) << v.status;
  EXPECT_EQ(withoutStockInStatus(statuses, QStringLiteral("ordered")).size(), 2);
  EXPECT_EQ(withoutStockInStatus(statuses, QStringLiteral("pending")).size(), 3);
}

// The header names the product as stored now with its stock; with the right to edit
// products a tap opens its form, without it the header takes no tap.
TEST(StockInItemLayout, TheHeaderFollowsTheProductAndOpensItsForm) {
  for (const bool mayEdit : {true, false}) {
    SCOPED_TRACE(mayEdit);
    std::optional<QSet<QString>> rights;
    // This set has the rights for viewing and stock but none to edit products, which is the one
    // thing that should change the header here.
    if (!mayEdit) rights = QSet<QString>{"view_products", "manage_stock", "record_purchase"};
    FormShop shop(rights);
    shop.run("UPDATE products SET stock_cached = 0 WHERE id = 'p2'");
    StockInItemScreen* form = shop.open("p2");
    ASSERT_TRUE(form);
    form->renderNow();
    auto* name = form->findChild<AutoText*>("siiProductName");
    auto* stock = form->findChild<QLabel*>("siiHeaderStock");
    auto* edit = form->findChild<QToolButton*>("siiHeaderEdit");
    ASSERT_TRUE(name && stock && edit);
    EXPECT_EQ(name->content().text, "Eggs");
    EXPECT_EQ(name->content().maxLines.value_or(0), 2) << "the name takes at most two lines";
    EXPECT_EQ(stock->text(), "Nothing in stock yet");
    // Renamed and restocked elsewhere: the header follows.
    shop.run("UPDATE products SET name = 'Desi eggs', stock_cached = 30 WHERE id = 'p2'");
    // The UPDATE goes straight to the database, so nothing that watches the table learns of it by
    // itself. Announcing the table is what makes the open page read the product again.
    shop.db->announce({QStringLiteral("products")});
    ASSERT_TRUE(test::waitFor([&] {
      shop.settle();
      return name->content().text == u"Desi eggs";
    }));
    EXPECT_TRUE(stock->text().startsWith(QStringLiteral("In stock: "))) << stock->text().toStdString();
    // The expected label is built from the row as stored now, so it uses the same pack wording as
    // the header and need not be spelled out here.
    EXPECT_EQ(stock->text(), QStringLiteral("In stock: ") + packQtyLabel(shop.productRow("p2"), 30));
    EXPECT_EQ(edit->isVisibleTo(form), mayEdit);
    form->findChild<QPushButton*>("siiHeader")->click();
    shop.settle();
    // Compares two truth values: the product's form must be reached with the right and must not be
    // reached without it, so one line serves both passes.
    EXPECT_EQ(AppRouter::instance().currentLocation() == u"/product/p2/edit", mayEdit);
  }
}

TEST(StockInItemLayout, StatusChipsAndTheLastBuyingRate) {
  FormShop shop;
  // Stored before the page opens, so that the own status is among the chips from the first render.
  shop.container->read(userPrefsProvider)
      .set(stockInStatusesKey("biz"), encodeStockInStatuses({{QStringLiteral("ordered"), QStringLiteral("Ordered"), false}}));
  StockInItemScreen* form = shop.open("p1");
  ASSERT_TRUE(form);
  form->renderNow();
  // Looks the button up by name on each use, because chips are drawn anew after a change and a
  // kept pointer could refer to an old one.
  auto chip = [&](const char* key) { return form->findChild<QPushButton*>(QString::fromLatin1(key)); };
  auto* shelf = form->findChild<QCheckBox*>("siiShelfAnyway");
  auto* note = form->findChild<QLabel*>("siiStatusNote");
  ASSERT_TRUE(chip("siiStatus-received") && chip("siiStatus-pending") && chip("siiStatus-ordered"));
  EXPECT_TRUE(chip("siiStatus-received")->isChecked());
  EXPECT_FALSE(form->findChild<QToolButton*>("siiStatusRemove-pending"));  // the built-ins stay
  EXPECT_FALSE(shelf->isVisibleTo(form));
  // A status that does not shelve: the switch shows, off, with its note; on, the other note.
  chip("siiStatus-pending")->click();
  form->renderNow();
  EXPECT_EQ(form->status(), "pending");
  EXPECT_TRUE(shelf->isVisibleTo(form));
  EXPECT_FALSE(shelf->isChecked());
  EXPECT_EQ(note->text(), "Stock not added yet.");
  EXPECT_EQ(note->parentWidget()->objectName(), "siiPendingNote") << "the note with its info sign";
  shelf->click();
  form->renderNow();
  EXPECT_TRUE(form->toShelf());
  EXPECT_EQ(note->text(), "Stock will be added now.");
  EXPECT_EQ(note->parentWidget()->objectName(), "siiShelfAnywayNote") << "the note with its check sign";
  // Removing the own status that is chosen falls back to "received". A status another
  // device added while the form was open stays in the stored list.
  chip("siiStatus-ordered")->click();
  form->renderNow();
  // Stands for another device: the stored list now holds a status that was not there when the form
  // opened. Removing "ordered" must work on this list, since writing back the one from the start
  // would lose "on_way".
  shop.container->read(userPrefsProvider)
      .set(stockInStatusesKey("biz"), encodeStockInStatuses({{QStringLiteral("ordered"), QStringLiteral("Ordered"), false},
                                                             {QStringLiteral("on_way"), QStringLiteral("On the way"), false}}));
  shop.settle();
  ASSERT_TRUE(chip("siiStatus-on_way"));  // shown as soon as it is stored
  EXPECT_EQ(chip("siiStatus-on_way")->text(), "On the way");
  form->findChild<QToolButton*>("siiStatusRemove-ordered")->click();
  shop.settle();
  // The removed status was the chosen one, so the line needs another. "received" shelves the
  // goods, and toShelf has to follow it.
  EXPECT_EQ(form->status(), "received");
  EXPECT_TRUE(form->toShelf());
  EXPECT_FALSE(chip("siiStatus-ordered"));
  QStringList keptKeys;
  for (const auto& st : parseStockInStatuses(shop.container->read(userPrefsProvider).get(stockInStatusesKey("biz"))))
    keptKeys << st.key;
  EXPECT_EQ(keptKeys, (QStringList{QStringLiteral("received"), QStringLiteral("pending"), QStringLiteral("on_way")}));
  // The condition chips: "New" to start, a tap on "Old" chooses it and the line carries it.
  ASSERT_TRUE(chip("siiCondNew") && chip("siiCondOld"));
  EXPECT_TRUE(chip("siiCondNew")->isChecked());
  EXPECT_FALSE(chip("siiCondOld")->isChecked());
  chip("siiCondOld")->click();
  form->renderNow();
  shop.settle();  // the chips of the last choice go
  EXPECT_TRUE(chip("siiCondOld")->isChecked());
  EXPECT_FALSE(chip("siiCondNew")->isChecked());
  // Done hands the line back, and the condition is read from the result below, because a chip that
  // looks checked does not prove that the line took the choice.
  form->done(false);
  shop.settle();
  ASSERT_TRUE(shop.result);
  EXPECT_EQ(shop.result->lines.first()->condition, "old");

  // A stored status no longer listed shows as its own chip, with the switch.
  auto gone = std::make_shared<StockInLine>(shop.productRow("p3"));
  // A status key in neither the built-in list nor the stored one, as on a line whose status was
  // removed later. It gets the chip "siiStatus-unknown" and stays chosen instead of turning into
  // "received".
  gone->status = QStringLiteral("lost-status");
  gone->setBase(1);
  StockInItemArgs a;
  a.businessId = QStringLiteral("biz");
  a.lines = {gone};
  spawn([](QWidget* at, ProviderContainer* c, StockInItemArgs a) -> QCoro::Task<> { co_await openStockInItem(at, *c, a); }(
            shop.base, shop.container.get(), a),
        shop.base);
  shop.settle();
  auto* stored = qobject_cast<StockInItemScreen*>(shop.stack->top());
  ASSERT_TRUE(stored);
  stored->renderNow();
  ASSERT_TRUE(stored->findChild<QPushButton*>("siiStatus-unknown"));
  EXPECT_TRUE(stored->findChild<QPushButton*>("siiStatus-unknown")->isChecked());
  EXPECT_TRUE(stored->findChild<QCheckBox*>("siiShelfAnyway")->isVisibleTo(stored));
  EXPECT_FALSE(stored->findChild<QLabel*>("siiLastCost")->isVisibleTo(stored));  // never bought
  stored->done(false);
  shop.settle();

  // Eggs last bought at Rs 10.50 each: a dozen's rate under the box, and the blank box takes it.
  shop.move("p2", 24, "restock", 1050);
  StockInItemScreen* eggs = shop.open("p2");
  ASSERT_TRUE(eggs);
  // The last cost arrives after the page has opened, so the loop lets events run until its label
  // shows. Reading the rate box before that could find it still blank.
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return eggs->findChild<QLabel*>("siiLastCost")->isVisibleTo(eggs);
  }));
  EXPECT_EQ(eggs->findChild<QLabel*>("siiLastCost")->text(), "Last buying rate Rs 126");
  EXPECT_EQ(eggs->rateField()->text(), "126");
  eggs->done(false);
  shop.settle();

  // A rate already on the line, or one the user cleared, is left as it is.
  auto typed = std::make_shared<StockInLine>(shop.productRow("p2"));
  typed->rateText = QStringLiteral("130");
  typed->setBase(12);
  StockInItemArgs b;
  b.businessId = QStringLiteral("biz");
  b.lines = {typed};
  spawn([](QWidget* at, ProviderContainer* c, StockInItemArgs a) -> QCoro::Task<> { co_await openStockInItem(at, *c, a); }(
            shop.base, shop.container.get(), b),
        shop.base);
  shop.settle();
  auto* kept = qobject_cast<StockInItemScreen*>(shop.stack->top());
  ASSERT_TRUE(kept);
  // Waiting for the label matters here too: once it shows, the last cost is known and would have
  // been filled in, so the "130" read next has really been left alone.
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return kept->findChild<QLabel*>("siiLastCost")->isVisibleTo(kept);
  }));
  EXPECT_EQ(kept->rateField()->text(), "130");
  kept->rateField()->selectAll();
  // A real key press is used, since a change made by the program need not look like the user's
  // typing. The render after it gives the page its chance to put 126 back, which it must not do.
  QTest::keyClick(kept->rateField(), Qt::Key_Backspace);
  kept->renderNow();
  EXPECT_TRUE(kept->rateField()->text().isEmpty());
}

TEST(StockInItemLayout, TheStockAlertIsStoredWhenDone) {
  FormShop shop;
  shop.run("UPDATE products SET low_stock_threshold = 4 WHERE id = 'p1'");
  StockInItemScreen* form = shop.open("p1");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->alertField()->text(), "4");
  form->alertField()->setText(QStringLiteral("12.5"));
  form->done(false);
  shop.settle();
  ASSERT_TRUE(shop.result);
  // Multiplied by 10 so that the fraction survives a count in whole numbers: 12.5 becomes 125.
  EXPECT_EQ(shop.count("SELECT low_stock_threshold * 10 FROM products WHERE id = 'p1'"), 125);
  // Text that is no number is left alone and the page still closes.
  form = shop.open("p1");
  // done() must neither store this text nor clear the threshold, so the 12.5 from before has to
  // stand.
  form->alertField()->setText(QStringLiteral("a dozen"));
  form->done(false);
  shop.settle();
  EXPECT_EQ(shop.stack->top(), shop.base);
  EXPECT_EQ(shop.count("SELECT low_stock_threshold * 10 FROM products WHERE id = 'p1'"), 125);
  // Emptied: no alert.
  form = shop.open("p1");
  form->alertField()->clear();
  form->done(false);
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM products WHERE id = 'p1' AND low_stock_threshold IS NULL"), 1);
  // The section switched off: nothing written.
  shop.setLayout("[{\"id\":\"stockAlert\",\"on\":false}]");
  // The field still exists and can be filled while its section is off, so done() has to go by the
  // layout and not by the text. The threshold was emptied in the step before and must remain NULL.
  form = shop.open("p1");
  form->alertField()->setText(QStringLiteral("9"));
  form->done(false);
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM products WHERE id = 'p1' AND low_stock_threshold IS NULL"), 1);
}

TEST(StockInItemLayout, AnAlertThatCannotBeWrittenDoesNotHoldTheItemBack) {
  FormShop shop;
  // Refuses each UPDATE on products, so the alert cannot be stored. The item must come back and
  // the page must close even so: a failed alert must not cost the user the line.
  shop.run("CREATE TRIGGER refuse_alert BEFORE UPDATE ON products BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  StockInItemScreen* form = shop.open("p1");
  ASSERT_TRUE(form);
  form->alertField()->setText(QStringLiteral("7"));
  form->done(false);
  shop.settle();
  ASSERT_TRUE(shop.result);
  EXPECT_EQ(shop.result->lines.size(), 1);
  EXPECT_EQ(shop.stack->top(), shop.base);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM products WHERE id = 'p1' AND low_stock_threshold IS NULL"), 1);
}

TEST(StockInItemLayout, ExtraFieldsComeBackOnTheLinesAndCanBeKeptForEveryItem) {
  FormShop shop;
  StockInItemScreen* form =
      shop.open("p1", false, {QVariantMap{{"label", "Batch"}, {"type", "text"}, {"value", "B-7"}}});
  ASSERT_TRUE(form);
  ASSERT_EQ(form->extras().size(), 1);
  // The number in the box's name is the field's place in the list, so the field added below
  // becomes "siiExtra-1".
  EXPECT_EQ(form->findChild<QLineEdit*>("siiExtra-0")->text(), "B-7");
  // A field for every item: the dialog with its box ticked makes a definition.
  form->findChild<QPushButton*>("siiAddField")->click();
  shop.settle();
  auto* dialog = shop.window->findChild<QDialog*>("siiAddFieldDialog");
  if (!dialog)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "siiAddFieldDialog") dialog = qobject_cast<QDialog*>(w);
  ASSERT_TRUE(dialog);
  // Typed with blanks round it; the label must come out as "Expiry" on the form, in the stored
  // definition and on the line.
  QTest::keyClicks(dialog->findChild<QLineEdit*>("siiFieldLabel"), "  Expiry ");
  auto* types = dialog->findChild<FieldTypeRow*>("siiFieldType");
  ASSERT_TRUE(types) << "the shared type picker of every add-field dialog";
  // The chips are tapped by position, through the rectangle the row reports for index 1. The next
  // line makes sure that this index is "number", so a new order of types fails there with a clear
  // cause.
  QTest::mouseClick(types, Qt::LeftButton, {}, types->chipRect(1).center().toPoint());
  EXPECT_EQ(types->selected(), "number");
  dialog->findChild<QCheckBox*>("siiSaveField")->setChecked(true);
  dialog->findChild<QPushButton*>("siiFieldSave")->click();
  shop.settle();
  ASSERT_EQ(form->extras().size(), 2);
  EXPECT_EQ(form->extras()[1].label, "Expiry");
  EXPECT_EQ(form->extras()[1].type, "number");
  // The definition is written as soon as the dialog is saved, before the item itself is done, with
  // auto_add set so that later items bring the field.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM custom_field_defs WHERE scope = 'purchase_item' AND auto_add = 1 AND label = 'Expiry'"), 1);
  QTest::keyClicks(form->findChild<QLineEdit*>("siiExtra-1"), "2027");
  form->done(false);
  shop.settle();
  ASSERT_TRUE(shop.result);
  const QList<QVariantMap> extras = shop.result->lines.first()->extras;
  ASSERT_EQ(extras.size(), 2);
  EXPECT_EQ(extras[0].value("value").toString(), "B-7");
  EXPECT_EQ(extras[1].value("label").toString(), "Expiry");
  EXPECT_EQ(extras[1].value("value").toString(), "2027");
  // The next item brings the field by itself; removing it empty asks, then stops it.
  form = shop.open("p3");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->extras().size(), 1);
  EXPECT_TRUE(form->extras()[0].autoAdd);
  form->findChild<QToolButton*>("siiExtraDel-0")->click();
  shop.settle();
  ASSERT_EQ(StockShop::dialogText("confirmTitle"), "Stop showing this field on every item?");
  StockShop::openConfirm()->accept();
  shop.settle();
  EXPECT_TRUE(form->extras().isEmpty());
  // Agreeing to stop the field clears auto_add but keeps the definition: no row adds itself any
  // more, while the row labelled "Expiry" is still there.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM custom_field_defs WHERE auto_add = 1"), 0);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Expiry'"), 1);
}

TEST(StockInItemLayout, TypingInAnyBoxTakesTheQuantityWarningAway) {
  FormShop shop;
  StockInItemScreen* form =
      shop.open("p1", false, {QVariantMap{{"label", "Batch"}, {"type", "text"}, {"value", ""}}});
  ASSERT_TRUE(form);
  auto* qty = form->findChild<QLineEdit*>("siiQty");
  ASSERT_TRUE(qty);
  // Empties the quantity that open() put on the line, so that done() has something to warn about.
  qty->selectAll();
  QTest::keyClick(qty, Qt::Key_Backspace);
  auto warned = [&] {
    shop.settle();
    auto* warn = form->findChild<QLabel*>("siiNeedQty");
    return warn && warn->isVisibleTo(form);
  };
  for (const char* box : {"siiExtra-0", "siiRate", "siiSaleRate", "siiStockAlert", "siiQty"}) {
    SCOPED_TRACE(box);
    // With no quantity done() warns and keeps the page open. The warning is raised again for each
    // box, as typing in the box before took it away.
    form->done(false);
    ASSERT_TRUE(warned()) << "Done with no quantity warns";
    auto* field = form->findChild<QLineEdit*>(box);
    ASSERT_TRUE(field);
    // One key in the box is enough, even "0" in the quantity box, which is still no quantity. The
    // box is then emptied so that the next pass starts without a quantity again.
    QTest::keyClicks(field, "0");
    EXPECT_FALSE(warned());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
  }
  EXPECT_FALSE(shop.result) << "nothing was counted";
}

// Every number box of the item page keeps each key typed into it, typed one key at a
// time into whatever holds the keyboard with the page rendering between the keys as it
// does for a user; the keyboard then moves on, Done hands the line back and the bill
// stores what was typed, read back from the stored rows.
TEST(StockInItemLayout, EveryNumberBoxKeepsEachKeyTyped) {
  // Rates are typed in rupees and stored in paisa, so 1234 becomes 123400. For packs the line's
  // two loose eggs stay: 1234 * 12 + 2 = 14810. In the loose box 1234 takes the place of the 2.
  const struct {
    const char* product;
    const char* box;  // a type's row: the box's name before the type's id
    bool typeRow;
    const char* stored;
    double want;
  } cases[] = {
      {"p1", "siiQty", false, "SELECT qty FROM stock_movements WHERE product_id = 'p1'", 1234},
      {"p1", "siiRate", false, "SELECT rate_paisa FROM purchase_items", 123400},
      {"p1", "siiSaleRate", false, "SELECT price_paisa FROM products WHERE id = 'p1'", 123400},
      {"p1", "siiStockAlert", false, "SELECT low_stock_threshold FROM products WHERE id = 'p1'", 1234},
      {"p1", "siiExtra-0", false, "SELECT COUNT(*) FROM purchase_items WHERE extra_json LIKE '%\"1234\"%'", 1},
      {"p2", "siiPacks", false, "SELECT qty FROM stock_movements WHERE product_id = 'p2'", 1234 * 12 + 2},
      {"p2", "siiLoose", false, "SELECT qty FROM stock_movements WHERE product_id = 'p2'", 1234},
      {"p3", "siiVarQty-", true, "SELECT qty FROM stock_movements WHERE variant_id IS NOT NULL", 1234},
      {"p3", "siiRowRate-", true, "SELECT rate_paisa FROM purchase_items WHERE variant_id IS NOT NULL", 123400},
      {"p3", "siiRowSale-", true, "SELECT price_paisa FROM product_variants", 123400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    FormShop shop;
    // A widget gets the keyboard only while its window is active, so without this wait the focus
    // checks below could fail for a reason that has nothing to do with the page.
    shop.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shop.window.get()));
    std::optional<db::ProductVariant> type;
    QString name = QString::fromLatin1(c.box);
    if (c.typeRow) {
      VariantRepo repo(*shop.db);
      // Rows of a product type are named by the type's id, which is known only once the type
      // exists. The id is therefore added to the box's name here.
      const QString red = *repo.create("owner", std::nullopt, "Red", {{"Colour", "Red"}}, std::nullopt, "p3");
      shop.db->announce({"product_variants"});
      type = repo.get(red);
      name += red;
    }
    StockInItemScreen* form =
        shop.open(c.product, false, {QVariantMap{{"label", "Weight"}, {"type", "number"}, {"value", ""}}}, type);
    ASSERT_TRUE(form);
    form->renderNow();
    QLineEdit* field = nullptr;
    // More than one box may carry the name, so the one that would show on the form is taken.
    for (auto* e : form->findChildren<QLineEdit*>(name))
      if (e->isVisibleTo(form)) field = e;
    ASSERT_TRUE(field);
    field->setFocus();
    // Selecting first makes the first key replace what the box holds; otherwise 1234 would be
    // added to a quantity already there.
    field->selectAll();
    test::typeAsKeyboard(field, QStringLiteral("1234"));
    EXPECT_EQ(field->text(), "1234");
    EXPECT_EQ(QApplication::focusWidget(), field) << "the keys went elsewhere";
    // Tab leaves the box as a user would, which is when a box may rewrite its text. The value is
    // read again after that and before done().
    QTest::keyClick(field, Qt::Key_Tab);
    shop.settle();
    EXPECT_NE(QApplication::focusWidget(), field) << "the keyboard moved on";
    EXPECT_EQ(field->text(), "1234") << "leaving the box keeps what was typed";
    form->done(false);
    shop.settle();
    ASSERT_TRUE(shop.result);
    StockInArgs a;
    // A bazaar bill needs no supplier, and nothing is paid, so neither a party nor a wallet has to
    // be set up for the save.
    a.bazaar = true;
    StockInBill bill(*shop.container, a);
    bill.seedSupplier();
    bill.lines = shop.result->lines;
    ASSERT_EQ(bill.write(QStringLiteral("owner"), true), StockInBill::Outcome::saved);
    // Read after the bill is written, because stock movements and purchase items do not exist
    // before that. This follows the typed number through page, result, bill and database.
    EXPECT_DOUBLE_EQ(query::scalar<double>(shop.db->connection(), QString::fromLatin1(c.stored)), c.want);
  }
}

TEST(StockInItemLayout, ClosingOneOfTwoFieldsOfOneNameClosesThatOne) {
  // Both fields have the same label and type, so the place alone tells them apart: closing 1 must
  // leave "one", closing 0 must leave "two".
  const struct {
    int close;
    const char* kept;
  } cases[] = {{1, "one"}, {0, "two"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.close);
    FormShop shop;
    StockInItemScreen* form = shop.open("p1");
    ASSERT_TRUE(form);
    form->addExtra(QStringLiteral("Batch"), QStringLiteral("text"), false);
    form->addExtra(QStringLiteral("Batch"), QStringLiteral("text"), false);
    shop.settle();
    QTest::keyClicks(form->findChild<QLineEdit*>("siiExtra-0"), "one");
    QTest::keyClicks(form->findChild<QLineEdit*>("siiExtra-1"), "two");
    form->findChild<QToolButton*>(QStringLiteral("siiExtraDel-%1").arg(c.close))->click();
    shop.settle();
    ASSERT_EQ(form->extras().size(), 1);
    EXPECT_EQ(form->extras()[0].value, c.kept);
    // The field that is left is now at place 0, whichever was closed, so its box has the name
    // "siiExtra-0" and must show its own text and not that of the closed one.
    EXPECT_EQ(form->findChild<QLineEdit*>("siiExtra-0")->text(), c.kept);
  }
}

TEST(StockInItemLayout, APhotoFieldPicksItsPhotoAndCanLoseItAgain) {
  FormShop shop;
  int picks = 0;
  QString kind;
  // Replaces the picker, so no file dialog opens. It counts its calls and numbers the value it
  // returns, which lets the end of the test tell the second photo from the first.
  shop.container->read(partyImageSeamProvider).pick = [&picks, &kind](QWidget*, QString, QString uploadKind)
      -> QCoro::Task<std::optional<PartyImagePick>> {
    ++picks;
    kind = uploadKind;
    co_return PartyImagePick{QByteArray("png"), QStringLiteral("local://bill-%1").arg(picks)};
  };
  StockInItemScreen* form = shop.open("p1");
  ASSERT_TRUE(form);
  form->addExtra(QStringLiteral("Bill photo"), QStringLiteral("photo"), false);
  shop.settle();
  // Fetches the button afresh each time, as the row may be drawn anew when its photo changes.
  auto row = [&] { return form->findChild<QPushButton*>("siiExtra-0"); };
  ASSERT_TRUE(row());
  ASSERT_TRUE(form->findChild<QWidget*>("siiExtraThumb-0"));
  EXPECT_EQ(form->findChild<QWidget*>("siiExtraThumb-0")->size(), QSize(44, 44)) << "the item page's photo square";
  row()->click();
  shop.settle();
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(kind, "product_photo") << "stored with the product photos";
  EXPECT_EQ(form->extras()[0].value, "local://bill-1");
  // A filled field opens the preview; its delete leaves the field empty.
  row()->click();
  shop.settle();
  ImagePreview* preview = nullptr;
  // The preview is searched among all widgets because it need not be a child of the form, and it
  // must be visible so that one closed earlier is not taken for it.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* p = qobject_cast<ImagePreview*>(w); p && p->isVisible()) preview = p;
  ASSERT_TRUE(preview) << "the preview opens, nothing is picked";
  EXPECT_EQ(picks, 1);
  preview->action(QStringLiteral("viewerDelete"))->trigger();
  shop.settle();
  EXPECT_FALSE(form->extras()[0].hasValue());
  // The field is empty again, so this tap picks a photo instead of opening the preview. It is the
  // second pick, hence "bill-2" in the result.
  row()->click();
  shop.settle();
  form->done(false);
  shop.settle();
  ASSERT_TRUE(shop.result);
  const QList<QVariantMap> extras = shop.result->lines.first()->extras;
  ASSERT_EQ(extras.size(), 1);
  EXPECT_EQ(extras[0].value("type").toString(), "photo");
  EXPECT_EQ(extras[0].value("value").toString(), "local://bill-2");
}

TEST(StockInItemLayout, TheCustomizePageStoresEveryChangeAtOnce) {
  FormShop shop;
  StockInItemScreen* form = shop.open("p1");
  ASSERT_TRUE(form);
  form->findChild<QToolButton*>("siiCustomize")->click();
  shop.settle();
  QWidget* page = shop.stack->top();
  ASSERT_EQ(page->objectName(), "StockInItemCustomizePage");
  auto* list = page->findChild<CustomizeList*>("siiCustomizeList");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->count(), 6);
  // Lets the list lay out its rows, since the handle check below works with positions and would
  // otherwise measure rows that have no place yet.
  QCoreApplication::processEvents();
  EXPECT_EQ(page->findChild<QLabel*>("siiSecName_status")->text(), "Status");
  {
    // A row moves only from its handle, not from its name.
    auto* row = page->findChild<QWidget*>("siiSecRow_status");
    ASSERT_TRUE(row);
    auto* handle = row->findChild<QWidget*>("siiSecHandle");
    auto* name = row->findChild<QWidget*>("siiSecName_status");
    ASSERT_TRUE(handle && name);
    // onHandle() expects a point in the list's viewport, so the centres of the handle and the name
    // are both mapped there first.
    EXPECT_TRUE(list->onHandle(handle->mapTo(list->viewport(), handle->rect().center())));
    EXPECT_FALSE(list->onHandle(name->mapTo(list->viewport(), name->rect().center())));
  }
  auto* statusSwitch = page->findChild<QCheckBox*>("siiSec_status");
  ASSERT_TRUE(statusSwitch);
  EXPECT_TRUE(statusSwitch->isChecked());
  statusSwitch->click();
  shop.settle();
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::savePng(page, QStringLiteral("stock_in_item_customize")).isEmpty());
  // Reads the stored layout again on each call. The page has no save step in this test, so each
  // change must be found in the preferences right after it is made.
  auto stored = [&] { return idsOf(stockInItemLayoutOf(*shop.container, "biz")); };
  EXPECT_EQ(stored(), "variations,saleRate,condition,status(off),stockAlert,moreInfo");
  // The first row dropped below the third lands at index 2.
  list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3);
  shop.settle();
  EXPECT_EQ(stored(), "saleRate,condition,variations,status(off),stockAlert,moreInfo");
  shop.stack->popPage(page);
  shop.settle();
  form->renderNow();
  // The item page below takes over the change once it is uncovered. status is off, so condition
  // stands alone, and the moved variations does not show because shownSections() leaves it out.
  EXPECT_EQ(form->shownSections().join(','), "condition,stockAlert,moreInfo");
  form->findChild<QToolButton*>("siiCustomize")->click();
  shop.settle();
  shop.stack->top()->findChild<QPushButton*>("siiCustomizeReset")->click();
  shop.settle();
  // Reset puts back the default order and turns status on again, undoing both changes made above.
  EXPECT_EQ(stored(), "variations,saleRate,condition,status,stockAlert,moreInfo");
}

}  // namespace
}  // namespace qirvane
