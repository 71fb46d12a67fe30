// The list sheets a row is picked from, by keys alone: the sheet opens with a current row
// drawn, Down moves it, Enter picks it; a search typed starts on its first match and
// Enter in the search picks that.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/util/async.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/business_switcher.h"
#include "features/common/khata/khata_picker.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/people/any_person_picker.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/settings/doc_catalogue.h"
#include "features/settings/doc_picker.h"
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;

// What a sheet answered: "" while it has not, else the picked row's key.
using Answer = std::shared_ptr<QString>;

struct Sheet {
  const char* name;
  std::function<Answer(StockShop&)> open;  // opens the sheet over the shop's page
  std::function<QWidget*()> shown;         // the open sheet
  std::function<ListSheetKeys*(QWidget*)> keys;
  std::function<QStringList(QWidget*)> rows;  // the keys of the rows shown, in order
  const char* search;    // typed into the sheet's search (none: the sheet has none)
  const char* searched;  // the key Enter in that search picks
};

template <typename T>
T* shownSheet() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

QList<Sheet> sheets() {
  return {
      {"supplier picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           const auto got = co_await showStockSupplierPicker(at, *c);
           *a = got ? got->partyId.value_or(QStringLiteral("market")) : QStringLiteral("none");
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<StockSupplierPicker>()); },
       [](QWidget* w) { return static_cast<StockSupplierPicker*>(w)->keys(); },
       [](QWidget*) { return QStringList{QStringLiteral("market"), QStringLiteral("s2"), QStringLiteral("s1")}; },
       "mill",
       "s1"},
      {"khata picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           const auto got = co_await showKhataPicker(at, *c, QStringLiteral("biz"));
           *a = got ? got->khata.id() : QStringLiteral("none");
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<KhataPicker>()); },
       [](QWidget* w) { return static_cast<KhataPicker*>(w)->keys(); },
       [](QWidget* w) { return static_cast<KhataPicker*>(w)->shownIds(); },
       "bilal",
       "k2"},
      {"anybody picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           const auto got = co_await showAnyPersonPicker(at, *c, QStringLiteral("biz"), {});
           *a = got ? got->id : QStringLiteral("none");
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<AnyPersonPicker>()); },
       [](QWidget* w) { return static_cast<AnyPersonPicker*>(w)->keys(); },
       [](QWidget* w) {
         QStringList ids;
         for (const AnyPersonRow& r : static_cast<AnyPersonPicker*>(w)->rows()) ids << r.pick.id;
         return ids;
       },
       "zahid",
       "c1"},
      {"business switcher",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           co_await showBusinessSwitcher(at, *c);
           *a = c->read(activeBusinessIdProvider).value().value_or(QStringLiteral("none"));
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<BusinessSwitcherSheet>()); },
       [](QWidget* w) { return static_cast<BusinessSwitcherSheet*>(w)->keys(); },
       [](QWidget* w) {
         QStringList ids;
         for (const QPushButton* b : static_cast<BusinessSwitcherSheet*>(w)->rows())
           ids << b->objectName().remove(QStringLiteral("bizRow_"));
         return ids;
       },
       nullptr,
       nullptr},
      {"document sheet",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, Answer a) -> QCoro::Task<> {
           const auto got = co_await showDocPaperSheet(at, QString());
           *a = got.value_or(QStringLiteral("none"));
         }(shop.base, out), shop.base);
         return out;
       },
       [] {
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("DocPaperSheet") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget*) {
         QStringList ids;
         for (const DocPaperGroup& g : docPaperCatalogue())
           for (const DocPaper& p : g.papers) ids << p.id;
         return ids;
       },
       nullptr,
       nullptr},
  };
}

void seed(StockShop& shop) {
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
           "('s1', 'biz', 'supplier', 'Mill', 0, 0), ('s2', 'biz', 'supplier', 'Dairy', 0, 0), "
           "('c1', 'biz', 'customer', 'Zahid Khan', 0, 0), ('c2', 'biz', 'customer', 'Bilal Ahmed', 0, 0)");
  shop.run("INSERT INTO khatas (id, business_id, party_id, name, balance_paisa, opened_at, khata_no, created_at, updated_at) "
           "VALUES ('k1', 'biz', 'c1', 'Khata 1', 0, 1000, 1, 1000, 0), ('k2', 'biz', 'c2', 'Khata 2', 0, 2000, 2, 2000, 0), "
           "('k3', 'biz', 'c1', 'Khata 3', 0, 3000, 3, 3000, 0)");
  shop.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES "
           "('biz2', 'owner', 'Sadar shop', 'PKR', 5000, 0), ('biz3', 'owner', 'Saddar mill', 'PKR', 6000, 0)");
}

TEST(ListSheetKeys, EverySheetPicksByKeys) {
  // The sheet's search typed first, then a pause or none.
  enum Typed { none, paused, atOnce };
  const struct {
    const char* name;
    QList<Qt::Key> keys;
    Typed typed;
    int row;  // of the rows shown; -1: the searched one
  } cases[] = {{"enter", {Qt::Key_Return}, none, 0},
               {"down, enter", {Qt::Key_Down, Qt::Key_Enter}, none, 1},
               {"down, down, up, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, none, 1},
               {"search, enter", {Qt::Key_Return}, paused, -1},
               // Enter before the search's pause ends (and before its rows are read).
               {"search, enter at once", {Qt::Key_Return}, atOnce, -1}};
  for (const Sheet& sheet : sheets())
    for (const auto& c : cases) {
      if (!sheet.search && c.typed != none) continue;
      SCOPED_TRACE(std::string(sheet.name) + ": " + c.name);
      StockShop shop;
      seed(shop);
      shop.window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(shop.window.get()));
      const Answer answer = sheet.open(shop);
      shop.settle();
      QWidget* open = sheet.shown();
      ASSERT_TRUE(open);
      ListSheetKeys* keys = sheet.keys(open);
      ASSERT_TRUE(keys);
      EXPECT_EQ(keys->current(), 0);
      const QStringList rows = sheet.rows(open);
      ASSERT_GE(rows.size(), 3);
      QWidget* ring = open->findChild<QWidget*>(QStringLiteral("listSheetCurrent"));
      EXPECT_TRUE(ring && ring->isVisible()) << "no current row shown";
      auto* search = open->findChild<QLineEdit*>();
      ASSERT_TRUE(search || !sheet.search);
      if (c.typed != none) {
        search->setFocus();
        QTest::keyClicks(search, QString::fromLatin1(sheet.search));
      }
      if (c.typed == paused) {
        shop.clock.advance(1000);
        shop.settle();
      }
      QWidget* typedInto = QApplication::focusWidget();
      ASSERT_TRUE(typedInto && (typedInto == open || open->isAncestorOf(typedInto))) << "the keys do not reach the sheet";
      for (const Qt::Key key : c.keys) {
        QTest::keyClick(QApplication::focusWidget(), key);
        shop.settle();
      }
      EXPECT_EQ(answer->toStdString(), c.row < 0 ? std::string(sheet.searched) : rows.value(c.row).toStdString());
      EXPECT_FALSE(sheet.shown()) << "the sheet stayed open";
    }
}

}  // namespace
}  // namespace qirvane
