// A group's page (members with balances, the total, search, adding and removing
// members, renaming, deleting, the pulse a link asks for) and the groups and sections
// lists (counts, menus by right, the name prompt, a section's members).
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QHelpEvent>
#include <QToolTip>
#include <QVariantAnimation>

#include <functional>

#include <QBuffer>
#include <QImage>

#include "comms/broadcast_shop.h"
#include "core/engage/ads_pacing.h"
#include "core/format/money_format.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/stored_image.h"
#include "features/common/comms/comms_kit.h"
#include "features/comms/group_detail_screen.h"
#include "features/comms/sections_manager_screen.h"
#include "features/comms/tags_manager_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::CommsShop;

// These tests run the group page and the group and section lists inside a seeded shop, acting
// through the screens' own methods and prompts and reading the result from the widgets or straight
// from the tables. Most start from seed(), whose balances and memberships are the source of the
// expected totals and counts. Screens refresh some time after a write, so checks on them often
// poll with waitFor and settle. Where a row is changed behind an open screen's back, the test
// announces the table so that the screen reloads. Other tests cover ad slots, photos, long names
// and saved pictures.
QStringList names(const QList<db::Party>& rows) {
  QStringList out;
  for (const auto& p : rows) out << p.name();
  return out;
}

struct GroupFixture : CommsShop {
  using CommsShop::CommsShop;
  // Group t1 gets balances of 500, -200 and 0, so its total is 300 and one of its three members
  // owes. Durdana is kept out of t1 so that later tests can add her.
  void seed() {
    customer("ali", "Ali", QString("u-ali"), 500);
    customer("bano", "Bano", std::nullopt, -200);
    customer("chand", "Chand", std::nullopt, 0);
    customer("dur", "Durdana");
    tag("t1", "Wholesale");
    tag("t2", "Retail", 1);
    member("t1", "ali");
    member("t1", "bano");
    member("t1", "chand");
    member("t2", "dur");
    settle();
  }
  GroupDetailScreen* openGroup(const QString& location = QStringLiteral("/group/t1")) {
    auto* s = qobject_cast<GroupDetailScreen*>(open(location));
    if (s) {
      // Either members or an empty text ends the wait, since a group that does not exist never
      // gets members.
      EXPECT_TRUE(test::waitFor([&] { settle(); return !s->members().isEmpty() || !s->emptyText().isEmpty(); }, 2000));
    }
    return s;
  }
  // Reads live memberships from the table, sorted by customer id so that they compare with a fixed
  // list whatever order they were written in.
  QStringList membership(const char* tagId) {
    QStringList out;
    auto st = db->connection().prepareUncached(
        QStringLiteral("SELECT party_id FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL ORDER BY party_id"));
    st.bind(1, QString::fromLatin1(tagId));
    while (st.step()) out << st.text(0);
    return out;
  }
};

TEST(GroupRules, SectionMovesKeepTheirOrder) {
  // From a and b to c, a and d: c and d join in the order picked, then b is set free; a is in both
  // lists and makes no move.
  EXPECT_EQ(sectionMoves("s", {"a", "b"}, {"c", "a", "d"}),
            (QList<SectionMove>{{"c", QString("s")}, {"d", QString("s")}, {"b", std::nullopt}}));
  EXPECT_TRUE(sectionMoves("s", {"a"}, {"a"}).isEmpty());
}

TEST(GroupDetail, MembersTotalsSearchAndTheirRights) {
  GroupFixture shop;
  shop.seed();
  GroupDetailScreen* s = shop.openGroup();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->title(), QStringLiteral("Wholesale"));
  EXPECT_EQ(names(s->shownMembers()), (QStringList{"Ali", "Bano", "Chand"}));
  EXPECT_EQ(s->findChild<QLabel*>("groupCount")->text(), QStringLiteral("3 customers"));
  EXPECT_TRUE(s->totalsCard()->isVisible());
  // 500 - 200 + 0 = 300, above zero and so in the positive colour.
  EXPECT_EQ(s->totalLabel()->text(), formatPaisa(300));
  EXPECT_EQ(s->totalLabel()->palette().color(QPalette::WindowText), money().positive);
  // The shop's currency changed while the group is open shows on its total.
  shop.run("UPDATE businesses SET currency = 'INR' WHERE id = 'biz'");
  shop.db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { shop.settle(); return s->totalLabel()->text() == formatPaisa(300, u"INR"); }, 2000))
      << s->totalLabel()->text().toStdString();
  // The currency goes back to PKR, and the total must again match formatPaisa called without a
  // currency.
  shop.run("UPDATE businesses SET currency = 'PKR' WHERE id = 'biz'");
  shop.db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { shop.settle(); return s->totalLabel()->text() == formatPaisa(300); }, 2000));
  EXPECT_EQ(s->oweLabel()->text(), QStringLiteral("1 of 3 members owe"));
  EXPECT_TRUE(s->addButton()->isVisible());
  EXPECT_FALSE(s->sendButton()->isVisible()) << "the message sheet is not bound here";
  // The row's painted buttons name themselves under the pointer: the red mark, then the eye.
  auto* list = s->findChild<QListView*>("groupMembers");
  ASSERT_TRUE(list);
  // The buttons are painted, not widgets, so the test works out points inside the first row and
  // sends the tooltip event to the viewport.
  const QRect row = list->visualRect(list->model()->index(0, 0));
  // The points lie 20 and 8 + 44 + 20 = 72 pixels in from the row's right edge. A change to the
  // painted layout has to be followed here.
  for (const auto& [x, tip] : {std::pair{row.right() - 20, QStringLiteral("Remove")},
                               std::pair{row.right() - 8 - 44 - 20, QStringLiteral("Details")}}) {
    const QPoint at(x, row.center().y());
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), tip);
  }

  // The spaces around the text are dropped and case is ignored, so " ban " finds Bano.
  s->searchField()->setText(QStringLiteral(" ban "));
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return names(s->shownMembers()) == QStringList{"Bano"}; }, 2000));
  s->searchField()->setText(QStringLiteral("zzz"));
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->emptyText() == QStringLiteral("No results"); }, 2000));
  s->searchField()->clear();
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->shownMembers().size() == 3; }, 2000));

  // Without the balance right no amount and no totals; without manage_tags no add or menu.
  shop.regrant(QSet<QString>{"chat_customers"});
  // The page is already open when the rights change, so it has to hide these parts without being
  // opened again.
  EXPECT_FALSE(s->totalsCard()->isVisible());
  EXPECT_FALSE(s->addButton()->isVisible());
  EXPECT_FALSE(s->menuButton()->isVisible());
}

TEST(GroupDetail, AddRemoveRenameAndDelete) {
  GroupFixture shop;
  shop.seed();
  GroupDetailScreen* s = shop.openGroup();
  ASSERT_TRUE(s);
  // The picker's set becomes the membership: Chand leaves, Durdana joins.
  s->addMembers();
  shop.settle();
  // The picker returns the full wanted set, not a list of additions. Leaving Chand out is what
  // removes him.
  ASSERT_TRUE(shop.pickOnly({"ali", "bano", "dur"}));
  EXPECT_EQ(shop.membership("t1"), (QStringList{"ali", "bano", "dur"}));
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return names(s->shownMembers()) == QStringList({"Ali", "Bano", "Durdana"}); }, 2000));

  // Removing one while a search is in force removes only that one.
  s->searchField()->setText("Ali");
  shop.settle();
  // The filter shows Ali alone. If removal saved the shown rows as the new membership, Bano and
  // Durdana would be lost too.
  s->removeMember("ali");
  shop.settle();
  EXPECT_EQ(CommsShop::dialogText("confirmMessage"), QStringLiteral("Ali"));
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.membership("t1"), (QStringList{"bano", "dur"}));

  s->rename();
  shop.settle();
  // The name is stored without the spaces around it.
  ASSERT_TRUE(shop.typeName("  Big buyers "));
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->title() == QStringLiteral("Big buyers"); }, 2000));

  // Deleting from a pushed page goes back.
  s->deleteGroup();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  // The group's row stays and is marked deleted; its memberships are no longer live either.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM tags WHERE id = 't1' AND deleted_at IS NOT NULL"), 1);
  EXPECT_TRUE(shop.membership("t1").isEmpty());
  EXPECT_EQ(shop.stack->top(), shop.base);
}

TEST(GroupDetail, AGoneGroupAndTheFocusPulse) {
  GroupFixture shop;
  shop.seed();
  GroupDetailScreen* gone = shop.openGroup("/group/nope");
  ASSERT_TRUE(gone);
  // An unknown id still opens a page, with the general title, no menu and the empty text.
  EXPECT_EQ(gone->title(), QStringLiteral("Groups"));
  EXPECT_FALSE(gone->menuButton()->isVisible());
  EXPECT_EQ(gone->emptyText(), QStringLiteral("No members yet"));

  // The link needs both the kind and the id to start a pulse; the last check of this test leaves
  // the kind out.
  GroupDetailScreen* s = shop.openGroup("/group/t1?fk=party&fid=bano");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pulsingId(), QStringLiteral("bano"));
  // The highlight is the shared one, over Bano's card, and it plays once: the list
  // refreshed by a search typed and cleared, or by a member added elsewhere, does not
  // play it again.
  const auto running = [&] {
    // Counts running animations anywhere on the page, so a replay is noticed whichever object
    // starts it.
    int n = 0;
    for (auto* a : s->findChildren<QVariantAnimation*>()) n += a->state() == QAbstractAnimation::Running;
    return n;
  };
  // The first pulse has to finish here, or it would be taken for a replay below.
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return running() == 0; }, 5000));
  // Each refresh changes the list and ends with Bano still in it. A failed ASSERT in one of these
  // leaves just that lambda, so the checks after it still run.
  const std::function<void()> refreshes[] = {
      [&] {
        s->searchField()->setText(QStringLiteral("Ba"));
        ASSERT_TRUE(test::waitFor([&] { shop.settle(); return names(s->shownMembers()) == QStringList{"Bano"}; }, 2000));
        s->searchField()->clear();
        ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->shownMembers().size() == 3; }, 2000));
      },
      [&] {
        // Written past the page and then announced, as a change made elsewhere would arrive.
        shop.member("t1", "dur");
        shop.db->announce({QStringLiteral("party_tags")});
        ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->shownMembers().size() == 4; }, 2000));
      },
  };
  for (const auto& refresh : refreshes) {
    refresh();
    shop.settle();
    EXPECT_EQ(running(), 0) << "the highlight played again";
    auto* pulse = s->findChild<HighlightPulse*>(QStringLiteral("groupFocusPulse"));
    ASSERT_TRUE(pulse);
    EXPECT_TRUE(pulse->isDone());
    EXPECT_FALSE(pulse->markLayer()->isVisible());
    // Bano's row is looked up again after each refresh, since a new member may shift it.
    int row = -1;  // ads are off here: one row per member
    for (int i = 0; i < s->shownMembers().size(); ++i)
      if (s->shownMembers()[i].id() == u"bano") row = i;
    ASSERT_GE(row, 0);
    // The finished pulse still follows Bano's row, inset by 4 pixels at the sides and 2 at top and
    // bottom.
    EXPECT_EQ(pulse->geometry(), s->list()->visualRect(s->list()->model()->index(row, 0)).adjusted(4, 2, -4, -2));
  }
  GroupDetailScreen* half = shop.openGroup("/group/t1?fid=bano");
  ASSERT_TRUE(half);
  EXPECT_TRUE(half->pulsingId().isEmpty());
}

// With ads on an ad slot follows every ninth member and none ends the list; the rows
// hold no member. Ads off (as in this build), members one to one.
TEST(GroupDetail, AdSlotsAmongTheMembers) {
  struct Case {
    int members;
    bool ads;
    QList<int> adsAt;
  };
  // With 9 or 18 members the last slot would end the list, so it is left out. With 20, rows 0 to 8
  // are members, 9 is an ad, 10 to 18 are members, 19 is an ad and two members follow: 22 rows.
  const Case cases[] = {{9, true, {}}, {10, true, {9}}, {18, true, {9}}, {20, true, {9, 19}}, {20, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.members << (c.ads ? " with ads" : " without"));
    // Grace is held false in every case, so the ads flag alone decides whether slots appear.
    GroupFixture shop(std::nullopt, QSize(1000, 760), true,
                      {rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(c.ads)),
                       adGraceProvider.overrideWithValue(std::make_shared<bool>(false))});
    shop.tag("t1", "Wholesale");
    for (int i = 0; i < c.members; ++i) {
      // Two digits with a leading zero make text order match number order: M02 sorts before M10,
      // while M2 would not.
      const QString id = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
      shop.customer(id, QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
      shop.member("t1", id);
    }
    shop.settle();
    GroupDetailScreen* s = shop.openGroup();
    ASSERT_TRUE(s);
    ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->shownMembers().size() == c.members; }, 2000));
    EXPECT_EQ(s->adPositions(), c.adsAt);
    EXPECT_EQ(s->list()->model()->rowCount(), c.members + c.adsAt.size());
    QStringList order;
    for (const auto& m : s->shownMembers()) order << m.name();
    // The members keep their name order with the slots between them.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    if (c.adsAt.isEmpty()) continue;
    // The house banner has loaded: the slot takes the banner's height and a click on it opens nothing.
    const QModelIndex slot = s->list()->model()->index(c.adsAt.first(), 0);
    // The row reaches 250 + 12 = 262 pixels once the banner is in, so the height is waited for.
    EXPECT_TRUE(test::waitFor([&] { return s->list()->visualRect(slot).height() == 250 + 12; }, 2000));
    // The page count is taken before the click; an equal count afterwards shows that no page was
    // pushed.
    const int pages = shop.stack->count();
    emit s->list()->clicked(slot);
    shop.settle();
    EXPECT_EQ(shop.stack->count(), pages);
  }
}

// A member's photo shows from the memory cache at once, or after one fetch of its
// thumbnail; bytes that are no picture leave the initial, and are not fetched again.
TEST(GroupDetail, MemberPhotosFromTheCacheOrOneFetch) {
  GroupFixture shop;
  shop.seed();
  shop.run("UPDATE parties SET photo_url = 'biz/biz/party/ali.jpg' WHERE id = 'ali'");
  shop.run("UPDATE parties SET photo_url = 'biz/biz/party/bano.jpg' WHERE id = 'bano'");
  shop.run("UPDATE parties SET photo_url = 'biz/biz/party/chand.jpg' WHERE id = 'chand'");
  // Static, so the callbacks below reach them without captures; one of them is a coroutine, and
  // captures would have to outlive its suspension. The counter is reset because statics survive a
  // repeated run of the test.
  static QByteArray png;
  static int fetches = 0;
  fetches = 0;
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  ImageSourceSeam& seam = shop.container->read(imageSourceSeamProvider);
  // Ali's photo is the one found in the cache. An empty answer for the others sends them to the
  // fetch.
  seam.peekImage = [](const QString& ref, bool) -> std::optional<QByteArray> {
    if (ref.endsWith(QStringLiteral("ali.jpg"))) return png;
    return std::nullopt;
  };
  // Counts each fetch, then gives Bano a real picture and Chand bytes that cannot be decoded.
  seam.thumbBytes = [](QString ref) -> QCoro::Task<std::optional<QByteArray>> {
    ++fetches;
    if (ref.endsWith(QStringLiteral("bano.jpg"))) co_return png;
    co_return QByteArray("not a picture");
  };
  GroupDetailScreen* s = shop.openGroup();
  ASSERT_TRUE(s);
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->shownMembers().size() == 3; }, 2000));
  const QList<db::Party> rows = s->shownMembers();
  // No wait here: a cached photo has to come back from the first call.
  EXPECT_FALSE(s->memberPhoto(rows[0]).isNull()) << "from the cache";
  // Polling asks for the same photo again and again, so the final count also shows that a fetch
  // under way is not started twice.
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return !s->memberPhoto(rows[1]).isNull(); }, 2000));
  EXPECT_TRUE(s->memberPhoto(rows[2]).isNull());
  // Asks again after the failed decode; a failure that was not remembered would raise the count.
  for (int i = 0; i < 3; ++i) s->memberPhoto(rows[2]);
  shop.settle();
  EXPECT_TRUE(s->memberPhoto(rows[2]).isNull());
  // One for Bano and one for Chand; Ali needed none.
  EXPECT_EQ(fetches, 2) << "each missing photo fetched once";
}

TEST(TagsManager, CountsMenusByRightAndTheNamePrompt) {
  GroupFixture shop(std::nullopt, QSize(390, 844));
  shop.seed();
  shop.customer("eve", "Eve");
  shop.member("t2", "eve");
  // Only the customer's row is marked deleted. Eve's membership in t2 stays live and makes the
  // count 2 with Durdana.
  shop.run("UPDATE parties SET deleted_at = 5 WHERE id = 'eve'");
  auto* s = qobject_cast<TagsManagerScreen*>(shop.open("/tags"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->groups().size(), 2);
  EXPECT_EQ(s->countOf("t1"), 3);
  EXPECT_EQ(s->countOf("t2"), 2) << "a trashed customer keeps the membership row";
  EXPECT_TRUE(s->addButton()->isVisible());
  EXPECT_EQ(s->menuLabels(), (QStringList{"Rename", "Delete"}));

  s->addGroup();
  shop.settle();
  ASSERT_TRUE(shop.typeName("  VIP "));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM tags WHERE name = 'VIP' AND deleted_at IS NULL"), 1);
  // Counted after the new group was queued, so any growth comes from the rename alone.
  const qint64 before = shop.outbox("tags");
  s->renameGroup("t2");
  shop.settle();
  ASSERT_TRUE(shop.typeName("Retail"));
  EXPECT_GT(shop.outbox("tags"), before) << "the same name is written again";
  s->deleteGroup("t2");
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  // Deleting the group also ends its memberships, including the trashed customer's.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM party_tags WHERE tag_id = 't2' AND deleted_at IS NULL"), 0);

  // An empty set takes every right away while the list is open.
  shop.regrant(QSet<QString>{});
  EXPECT_TRUE(s->menuLabels().isEmpty());
  EXPECT_FALSE(s->addButton()->isVisible());
  // The menu buttons must be gone from the cards, not merely hidden, since findChild finds hidden
  // widgets too.
  EXPECT_FALSE(s->findChild<QToolButton*>("tagMenu"));
}

// A long group name keeps to one line of its own card or tile and ends in an ellipsis,
// whole in its tooltip: on a phone's list of cards and in a wide window's narrow tiles.
TEST(TagsManager, ALongGroupNameKeepsToOneLine) {
  const struct {
    QSize window;
    const char* name;
  } cases[] = {
      {{320, 760}, "Wholesale customers of the old grain market and the cloth bazaar"},
      {{640, 800}, "Thok ke gahak purani ghalla mandi aur kapra bazaar walay"},
      {{640, 800}, "Thok ke grahak purani anaaj mandi aur kapda bazaar wale"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GroupFixture shop(std::nullopt, c.window);
    shop.seed();
    // The name is passed as a bound value, and replaces the short one from seed() before the
    // screen opens.
    shop.run("UPDATE tags SET name = ? WHERE id = 't1'", QString::fromUtf8(c.name));
    auto* s = qobject_cast<TagsManagerScreen*>(shop.open("/tags"));
    ASSERT_TRUE(s);
    shop.settle();
    QLabel* name = nullptr;
    // The label is found by its tooltip, which holds the whole name; the text is cut short and the
    // other group's label has the same object name.
    for (QLabel* l : s->findChildren<QLabel*>("tagName"))
      if (l->toolTip() == QString::fromUtf8(c.name)) name = l;
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().endsWith(u'\u2026')) << name->text().toStdString();
    // The shortened text, ellipsis included, has to fit inside the label.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
    // The label's right edge must also stay within the screen, or a label wider than its card
    // would pass the check above.
    EXPECT_LE(name->mapTo(s, QPoint(name->width(), 0)).x(), s->width());
  }
}

TEST(TagsManager, EmptyStateShowsAddOnlyWithTheRight) {
  // No set at all leaves the shop its rights, while an empty set means none; the add button must
  // follow that.
  for (const bool manage : {true, false}) {
    CommsShop shop(manage ? std::nullopt : std::optional<QSet<QString>>(QSet<QString>{}));
    auto* s = qobject_cast<TagsManagerScreen*>(shop.open("/tags"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->emptyState()->isVisible());
    EXPECT_EQ(s->emptyAddButton()->isVisible(), manage);
  }
}

TEST(SectionsManager, MembersMoveBetweenSectionsAndDeletingFreesThem) {
  GroupFixture shop;
  shop.seed();
  shop.run("INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('s1', 'biz', 'Market', 0, 0)");
  shop.run("INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('s2', 'biz', 'Village', 0, 0)");
  // Bano starts in the other section and Chand in this one, so a single pick below covers joining,
  // moving and leaving.
  shop.run("UPDATE parties SET section_id = 's2' WHERE id = 'bano'");
  shop.run("UPDATE parties SET section_id = 's1' WHERE id = 'chand'");
  auto* s = qobject_cast<SectionsManagerScreen*>(shop.open("/sections"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->sections().size(), 2);
  s->editMembers("s1");
  shop.settle();
  // Ali joins from no section, Bano moves over from s2, and Chand, left unpicked, ends with no
  // section.
  ASSERT_TRUE(shop.pickOnly({"ali", "bano"}));
  EXPECT_EQ(shop.text("SELECT section_id FROM parties WHERE id = 'ali'"), QStringLiteral("s1"));
  EXPECT_EQ(shop.text("SELECT section_id FROM parties WHERE id = 'bano'"), QStringLiteral("s1")) << "moved from the other section";
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM parties WHERE id = 'chand' AND section_id IS NULL"), 1);

  s->deleteSection("s1");
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  // No customer may keep pointing at the deleted section; s2 is the one that stays listed.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM parties WHERE section_id = 's1'"), 0);
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return s->sections().size() == 1; }, 2000));

  // Read-only without the right: no button, rows do nothing.
  shop.regrant(QSet<QString>{});
  EXPECT_FALSE(s->addButton()->isVisible());
  // Called directly, as a tap on the row would be, so the missing right has to stop the method
  // itself and not just hide a button.
  s->editMembers("s2");
  shop.settle();
  EXPECT_FALSE(shop.picker());
}

TEST(GroupScreens, Pictures) {
  test::forEachCommsLook([](CommsShop& shop, const QString& tail) {
    shop.customer("ali", "Ali Raza", QString("u-ali"), 150000);
    // One balance above zero, one below and one customer without a given balance put the different
    // amount styles into the picture.
    shop.customer("bano", "Bano Bibi", std::nullopt, -42000);
    shop.customer("chand", "Chand Khan");
    shop.tag("t1", "Wholesale buyers");
    shop.tag("t2", "Retail", 1);
    shop.member("t1", "ali");
    shop.member("t1", "bano");
    shop.member("t1", "chand");
    shop.run("INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('s1', 'biz', 'Main market', 0, 0)");
    auto* g = qobject_cast<GroupDetailScreen*>(shop.open("/group/t1"));
    ASSERT_TRUE(g);
    // The picture is taken after all three members are listed, so it does not catch a half-filled
    // page.
    EXPECT_TRUE(test::waitFor([&] { shop.settle(); return g->shownMembers().size() == 3; }, 2000));
    test::savePng(shop.window.get(), QStringLiteral("comms_group_") + tail);
    // The lists open in the same shop and window, so they show the data seeded above.
    shop.open("/tags");
    test::savePng(shop.window.get(), QStringLiteral("comms_tags_") + tail);
    shop.open("/sections");
    test::savePng(shop.window.get(), QStringLiteral("comms_sections_") + tail);
  });
}

}  // namespace
}  // namespace qirvane
