// Open pages follow what they are built on, through the program's own root, router and
// container: every route opened over the home follows a switch of the shop (a page of
// the shop's rows is built anew on the new shop, a page opened on one of the old shop's
// rows closes back to the page beneath) and a change of the member's rights (the page
// is built anew in the same turn that delivers the change; a form with typed input is
// kept).
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/auth/permission_providers.h"
#include "core/auth/permissions.h"
#include "core/nav/open_pages.h"
#include "core/nav/screen.h"
#include "features/common/home/home_calls.h"
#include "features/home/home_balances.h"
#include "features/home/home_screen.h"
#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::isUnbuilt;
using test::settle;
using test::visibleTexts;

const QString kOtherShop = u"biz-2"_s;
const QString kStaff = u"staff-1"_s;

// The routes of a shop's own pages: neither the start screens, the customer's portal
// nor the shells themselves.
bool isShopRoute(const RouteDef& r) {
  if (r.area == RouteArea::start || r.area == RouteArea::customerPortal) return false;
  if (r.path == u"/" || r.path == u"/customer") return false;
  return !isUnbuilt(r.screenId);
}

// How often the screens of a page have rendered.
int rendersOf(QWidget* page) {
  int n = 0;
  QList<Screen*> screens = page->findChildren<Screen*>();
  if (auto* s = qobject_cast<Screen*>(page)) screens << s;
  for (Screen* s : screens) n += s->renderCount();
  return n;
}

bool namesARow(const RouteDef& r) {
  for (const RouteParam& p : r.params)
    if (p.kind == ParamKind::path) return true;
  return false;
}

class OpenPagesFollow : public test::RouteFixture {
 protected:
  void SetUp() override {
    RouteFixture::SetUp();
    run(u"INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
        "VALUES ('%1', 'owner', 'Second Shop', 'AED', 0, 0)"_s.arg(kOtherShop));
    // What only the first shop has: its people, products and the named rows of the fixture.
    for (const char* table : {"parties", "products"})
      oldNames << query::queryMapped<QString>(
          db->connection(), u"SELECT name FROM %1 WHERE business_id = ?"_s.arg(QLatin1String(table)),
          [](const sqlite::Statement& st) { return st.text(0); }, biz.businessId);
    oldWords = {u"Rent"_s, u"Shop rent"_s, u"Hamid"_s, u"Kashif"_s, u"Tariq"_s, u"Wholesale"_s, u"Eid sale"_s, u"Fans"_s,
                u"Call the bank"_s, u"The fan is noisy"_s};
  }

  // The first shop's rows the page shows, by their words.
  QStringList oldRowsShown(QWidget* page) {
    QStringList out;
    for (const QString& text : visibleTexts(page)) {
      const QString t = text.trimmed();
      if (oldWords.contains(t)) out << t;
      for (const QString& n : oldNames)
        if (t.contains(n)) out << n;
    }
    return out;
  }

  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }

  // The staff member's row in the first shop, holding every right or only `keys`.
  void grant(const std::optional<QStringList>& keys) {
    QJsonObject perms{{u"view_customers"_s, u"all"_s}};
    for (const QString& k : keys.value_or(kAllPermKeys())) perms.insert(k, u"true"_s);
    const QString json = QString::fromUtf8(QJsonDocument(perms).toJson(QJsonDocument::Compact));
    if (count(u"SELECT COUNT(*) FROM business_members WHERE id = 'bm-staff'"_s) == 0)
      db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                           "created_at, updated_at) VALUES ('bm-staff', ?, ?, 'employee', ?, 1, 0, 0)"_s,
                           biz.businessId, kStaff, json);
    else
      db->connection().run(u"UPDATE business_members SET permissions_json = ?, updated_at = updated_at + 1 WHERE id = 'bm-staff'"_s,
                           json);
    db->announce({u"business_members"_s});
  }

  void backToHome() {
    while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
    if (AppRouter::instance().currentLocation() != u"/"_s) AppRouter::instance().go(u"/"_s);
    settle();
  }

  // What the home shows of a shop: the name in its bar and the currency each of its
  // money cards is built for ("the name|currencies").
  static QString homeShows(QWidget* page) {
    QStringList out;
    for (HomeScreen* home : page->findChildren<HomeScreen*>()) {
      if (!home->isVisibleTo(page)) continue;
      for (QLabel* l : home->findChildren<QLabel*>(u"homeBusinessName"_s))
        if (l->isVisibleTo(page)) out << l->text();
      for (HomeBalancesBlock* b : home->findChildren<HomeBalancesBlock*>())
        if (b->isVisibleTo(page)) out << b->currency();
      for (HomeCallsSection* c : home->findChildren<HomeCallsSection*>())
        if (c->isVisibleTo(page)) out << c->currency();
    }
    out.removeDuplicates();
    return out.join(u'|');
  }

  QStringList oldNames, oldWords;
};

// The home follows a switch of the shop and back, all of it: the name in its bar and
// every money card (sales, received, remaining, the calling list) are the shop's now
// active, with none of the other shop's rows.
TEST_F(OpenPagesFollow, TheHomeAndItsCardsFollowASwitchOfTheShop) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  NavStack* stack = AppRouter::instance().view();
  ASSERT_TRUE(stack);
  const QString first = homeShows(stack->top());
  ASSERT_TRUE(first.startsWith(u"Bench Traders|"_s)) << first.toStdString();
  ASSERT_FALSE(first.contains(u"AED"_s));
  struct Step {
    QString shop;
    QString shows;
  };
  for (const Step& step : {Step{kOtherShop, u"Second Shop|AED"_s}, Step{biz.businessId, first},
                           Step{kOtherShop, u"Second Shop|AED"_s}}) {
    SCOPED_TRACE(step.shop.toStdString());
    container->read(activeBusinessIdProvider).setBusiness(step.shop);
    ASSERT_TRUE(settle());
    EXPECT_EQ(homeShows(stack->top()), step.shows);
    if (step.shop == kOtherShop) {
      EXPECT_EQ(oldRowsShown(stack->top()), QStringList()) << "shows the old shop's rows";
    }
  }
}

// Every page of the shop follows a switch of the shop: at once it is built anew (or,
// opened on one of the old shop's rows, closed back to the home), and once its reads
// are in it shows none of the old shop's rows.
TEST_F(OpenPagesFollow, EveryRouteFollowsASwitchOfTheShop) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  NavStack* stack = AppRouter::instance().view();
  ASSERT_TRUE(stack);
  QSet<QString> seen;
  int followed = 0;
  for (const RouteDef& r : routeTable()) {
    if (!isShopRoute(r)) continue;
    const QString location = locationOf(r);
    SCOPED_TRACE(r.path.toStdString());
    ASSERT_FALSE(location.isEmpty()) << "no fixture id for a parameter of " << r.path.toStdString();
    if (seen.contains(location)) continue;
    seen.insert(location);
    AppRouter::instance().pushLocation(location);
    ASSERT_TRUE(settle());
    ASSERT_EQ(AppRouter::instance().locations(), (QStringList{u"/"_s, location}));
    QPointer<QWidget> before = stack->top();

    container->read(activeBusinessIdProvider).setBusiness(kOtherShop);
    // In the same turn: nothing of the old shop stands.
    if (namesARow(r)) {
      EXPECT_EQ(AppRouter::instance().locations(), QStringList{u"/"_s}) << "a page of the old shop's row stays open";
    } else {
      EXPECT_EQ(AppRouter::instance().locations(), (QStringList{u"/"_s, location}));
      EXPECT_NE(stack->top(), before.data()) << "the page was not built anew";
    }
    ASSERT_TRUE(settle());
    if (!namesARow(r)) {
      EXPECT_EQ(oldRowsShown(stack->top()), QStringList()) << "shows the old shop's rows";
    }
    ++followed;

    backToHome();
    container->read(activeBusinessIdProvider).setBusiness(biz.businessId);
    ASSERT_TRUE(settle());
  }
  EXPECT_GT(followed, 100);
}

// What the page writes after the switch lands in the new shop: the ready-made chip of
// the expense categories page opened before the switch adds to the new shop; the old
// shop's rows stay as they were.
TEST_F(OpenPagesFollow, AWriteAfterTheSwitchLandsInTheNewShop) {
  run(u"INSERT INTO expense_categories (id, business_id, name, created_at, updated_at) VALUES ('ecat-2', '%1', 'Lights', 0, 0)"_s
          .arg(kOtherShop));
  // The shop's categories have come down once: the page may write them.
  db->setCursor(u"expense_categories"_s, QDateTime::fromSecsSinceEpoch(1'700'000'000));
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  AppRouter::instance().pushLocation(u"/expenses/categories"_s);
  ASSERT_TRUE(settle());
  // A shop's categories as they stand: which there are, shown or hidden, and when each last changed.
  const auto categoriesOf = [this](const QString& shop) {
    return first(u"SELECT group_concat(id || ':' || hidden || ':' || IFNULL(deleted_at, '') || ':' || updated_at, ',') "
                 "FROM (SELECT * FROM expense_categories WHERE business_id = '%1' ORDER BY id)"_s.arg(shop));
  };
  container->read(activeBusinessIdProvider).setBusiness(kOtherShop);
  ASSERT_TRUE(settle());
  const QString oldShop = categoriesOf(biz.businessId);
  const QString newShop = categoriesOf(kOtherShop);
  QWidget* page = AppRouter::instance().view()->top();
  QPushButton* chip = nullptr;
  for (auto* b : page->findChildren<QPushButton*>())
    if (!chip && b->objectName().startsWith(u"readyChip-"_s)) chip = b;
  ASSERT_TRUE(chip) << "no ready-made category offered to the new shop";
  chip->click();
  ASSERT_TRUE(settle());
  EXPECT_NE(categoriesOf(kOtherShop), newShop) << "the chip wrote nothing into the new shop";
  EXPECT_EQ(categoriesOf(biz.businessId), oldShop) << "the chip wrote into the old shop";
}

// Today's calls list on the home is the member's only while he holds its right, wide and
// narrow, and follows the right taken away and given back.
TEST_F(OpenPagesFollow, TheHomesCallingListFollowsItsRight) {
  QStringList allBut = kAllPermKeys();
  allBut.removeAll(u"view_calls"_s);
  allBut.removeAll(u"log_calls"_s);  // it needs the list
  for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
    SCOPED_TRACE(size.width());
    grant(std::nullopt);
    boot(size, kStaff, appmode::kEmployee, u"/"_s);
    const auto listShown = [] {
      QWidget* page = AppRouter::instance().view()->top();
      for (HomeCallsSection* c : page->findChildren<HomeCallsSection*>())
        if (c->isVisibleTo(page)) return true;
      return false;
    };
    for (const bool granted : {true, false, true}) {
      SCOPED_TRACE(granted);
      grant(granted ? std::nullopt : std::optional<QStringList>(allBut));
      ASSERT_TRUE(settle());
      EXPECT_EQ(listShown(), granted);
    }
  }
}

// Every page of the shop, opened by a team member holding every right, follows the rights
// taken away and given back: the page is built anew in the very turn the change arrives.
TEST_F(OpenPagesFollow, EveryRouteFollowsTheRightsOfItsMember) {
  grant(std::nullopt);
  boot(QSize(1280, 800), kStaff, appmode::kEmployee, u"/"_s);
  NavStack* stack = AppRouter::instance().view();
  ASSERT_TRUE(stack);
  // A probe after the router's follower: what stands when the change is delivered.
  QObject probe;
  QPointer<QWidget> before;
  int rendersBefore = 0;
  bool replacedInTurn = false;
  // A page holding what the member typed stays, rendered again at once.
  container->listen(accessKeyProvider, &probe, [&](QString&) {
    QWidget* top = stack->top();
    replacedInTurn = top != before.data() || (pageHoldsTypedInput(top) && rendersOf(top) > rendersBefore);
  });
  QSet<QString> seen;
  int followed = 0;
  for (const RouteDef& r : routeTable()) {
    if (!isShopRoute(r)) continue;
    const QString location = locationOf(r);
    SCOPED_TRACE(r.path.toStdString());
    if (location.isEmpty() || seen.contains(location)) continue;
    seen.insert(location);
    AppRouter::instance().pushLocation(location);
    ASSERT_TRUE(settle());
    if (AppRouter::instance().locations() != QStringList{u"/"_s, location}) {
      backToHome();  // the page sent the member elsewhere
      continue;
    }
    for (const bool granted : {false, true}) {
      SCOPED_TRACE(granted ? "given back" : "taken away");
      before = stack->top();
      rendersBefore = rendersOf(before);
      replacedInTurn = false;
      grant(granted ? std::nullopt : std::optional<QStringList>(QStringList{}));
      ASSERT_TRUE(settle());
      EXPECT_TRUE(replacedInTurn) << "the page did not follow in the turn the rights arrived";
      // A page the member may no longer see may send him back.
      if (AppRouter::instance().locations() != QStringList{u"/"_s, location}) break;
    }
    ++followed;
    backToHome();
  }
  EXPECT_GT(followed, 100);
}

// What the rights gate shows follows them on an open page: the khata's private note on
// the ledger's details card, with "view_private_notes" and without it.
TEST_F(OpenPagesFollow, TheLedgersPrivateNoteFollowsItsRight) {
  db->connection().run(u"INSERT INTO khata_private_notes (id, business_id, khata_id, note, created_at, updated_at) "
                       "VALUES ('pn-1', ?, 'khata-000000', 'Keeps the gold chain as surety', 0, 0)"_s,
                       biz.businessId);
  grant(std::nullopt);
  boot(QSize(1280, 800), kStaff, appmode::kEmployee, u"/"_s);
  AppRouter::instance().pushLocation(u"/ledger/khata-000000"_s);
  ASSERT_TRUE(settle());
  const auto noteShown = [] {
    QWidget* page = AppRouter::instance().view()->top();
    for (const QString& t : visibleTexts(page))
      if (t.contains(u"gold chain"_s)) return true;
    return false;
  };
  QStringList allBut = kAllPermKeys();
  allBut.removeAll(u"view_private_notes"_s);
  for (const bool granted : {true, false, true}) {
    SCOPED_TRACE(granted);
    grant(granted ? std::nullopt : std::optional<QStringList>(allBut));
    ASSERT_TRUE(settle());
    EXPECT_EQ(noteShown(), granted);
  }
}

// A form the member is typing in keeps what was typed through a change of another right;
// the same form untouched is built anew.
TEST_F(OpenPagesFollow, AFormWithTypedInputKeepsItThroughAChangeOfRights) {
  grant(std::nullopt);
  boot(QSize(1280, 800), kStaff, appmode::kEmployee, u"/"_s);
  NavStack* stack = AppRouter::instance().view();
  AppRouter::instance().pushLocation(u"/party/new"_s);
  ASSERT_TRUE(settle());
  QPointer<QWidget> form = stack->top();
  QLineEdit* field = nullptr;
  for (auto* e : form->findChildren<QLineEdit*>())
    if (e->isEnabled() && !e->isReadOnly() && !field) field = e;
  ASSERT_TRUE(field);
  EXPECT_FALSE(pageHoldsTypedInput(form));
  field->setFocus();
  QTest::keyClicks(field, u"Pay the rent"_s);
  const QString typed = field->text();
  EXPECT_TRUE(pageHoldsTypedInput(form));
  QStringList fewer = kAllPermKeys();
  fewer.removeAll(u"view_cost"_s);
  grant(fewer);
  ASSERT_TRUE(settle());
  EXPECT_EQ(stack->top(), form.data());
  EXPECT_EQ(field->text(), typed);

  field->clear();
  field->setModified(false);
  grant(std::nullopt);
  ASSERT_TRUE(settle());
  EXPECT_NE(stack->top(), form.data());
}

}  // namespace
}  // namespace qirvane
