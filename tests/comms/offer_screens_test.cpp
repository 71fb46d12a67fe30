// The offers list and the offer form: subtitles, notifying from the list, saving new
// and edited offers (the end day kept through its last second), the notification's
// audience, an offer that is gone, and the right both need to change anything.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "comms/broadcast_shop.h"
#include "core/db/queries/phase5_queries.h"
#include "features/common/comms/comms_kit.h"
#include "features/comms/offer_screens.h"

namespace qirvane {
namespace {

using test::CommsShop;

// Stores offers by SQL instead of through the form, so a test picks the id, state and times
// itself, and can do so without the right to manage offers. The inherited constructors let a test
// pass its own set of rights, an empty set for a user with none.
struct OfferFixture : CommsShop {
  using CommsShop::CommsShop;
  // Both times are optional and a missing one is stored as NULL, an offer open at that end.
  // createdAt fills updated_at too, and the list test relies on it for the order.
  void offer(const char* id, const char* title, std::optional<QString> discount, bool active, qint64 createdAt,
             std::optional<QDateTime> starts = std::nullopt, std::optional<QDateTime> ends = std::nullopt) {
    // The business is a literal, so nine columns take eight bound values; a new column needs its
    // value at the same place in the list below.
    run("INSERT INTO offers (id, business_id, title, discount, is_active, starts_at, ends_at, created_at, updated_at) "
        "VALUES (?, 'biz', ?, ?, ?, ?, ?, ?, ?)",
        QString::fromLatin1(id), QString::fromLatin1(title), discount, active ? 1 : 0,
        starts ? std::optional<qint64>(starts->toSecsSinceEpoch()) : std::nullopt,
        ends ? std::optional<qint64>(ends->toSecsSinceEpoch()) : std::nullopt, createdAt, createdAt);
  }
  // Reads through the app's own query class, so tests check the offer as the screens get it. The
  // tests dereference the result unchecked: pass only the id of a stored offer.
  std::optional<db::Offer> row(const QString& id) { return Phase5Queries(*db).getOffer(id); }
  // Null when the location opened some other screen, which is why each caller asserts the pointer
  // before using it.
  OfferFormScreen* form(const QString& location) {
    auto* f = qobject_cast<OfferFormScreen*>(open(location));
    return f;
  }
};

TEST(OfferRules, SubtitlesAndTheDayEnds) {
  OfferFixture shop;
  // Both moments are local time, and the subtitle prints local days, so an end at 23:59:59 on 10
  // March still reads 10/03/2024.
  shop.offer("o1", "Eid sale", QString("20% off"), true, 10, QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
             QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59)));
  // A discount of three blanks counts as none: the subtitle is the inactive mark alone, with no
  // stray separator before it.
  shop.offer("o2", "Old", QString("   "), false, 5);
  // With no start day, the arrow stands first and only the end day follows.
  shop.offer("o3", "Ends only", std::nullopt, true, 1, std::nullopt, QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
  const Strings& s = Strings::english();
  EXPECT_EQ(offerSubtitle(s, *shop.row("o1")), QStringLiteral("20% off · 01/03/2024 → 10/03/2024"));
  EXPECT_EQ(offerSubtitle(s, *shop.row("o2")), QStringLiteral("(Inactive)"));
  EXPECT_EQ(offerSubtitle(s, *shop.row("o3")), QStringLiteral("→ 02/04/2024"));
  // The end is the last second of the chosen day, not the next midnight, which would print as
  // 21/03/2024.
  EXPECT_EQ(offerDayEnd(QDate(2024, 3, 20)), QDateTime(QDate(2024, 3, 20), QTime(23, 59, 59)));
  EXPECT_EQ(offerDayStart(QDate(2024, 3, 20)), QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
}

TEST(OffersList, NewestFirstAndNotifyingFromTheList) {
  OfferFixture shop;
  shop.customer("ali", "Ali", QString("u-ali"));
  shop.customer("bano", "Bano", QString("u-bano"));
  shop.offer("o1", "Eid sale", QString("20% off"), true, 10);
  // Created at 20 against 10, so Winter comes first; being inactive does not keep an offer off
  // this list.
  shop.offer("o2", "Winter", std::nullopt, false, 20);
  auto* s = qobject_cast<OffersScreen*>(shop.open("/offers"));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->shownOffers().size(), 2);
  EXPECT_EQ(s->shownOffers()[0].title(), QStringLiteral("Winter"));
  EXPECT_TRUE(s->addButton()->isVisible());
  // notify() asks first, with the offer's title as the message; the question must be up before it
  // can be read or answered, hence settle() in between.
  s->notify("o1");
  shop.settle();
  EXPECT_EQ(CommsShop::dialogText("confirmMessage"), QStringLiteral("Eid sale"));
  ASSERT_TRUE(shop.answer(true));
  EXPECT_EQ(shop.snack(), QStringLiteral("Customers notified (2)"));
  // One notification for each of the two customers, the same number the snack reports.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM notifications WHERE kind = 'new_offer'"), 2);

  // The right is taken away while the list is open. The same screen has to hide its button,
  // without being opened again.
  shop.regrant(QSet<QString>{});
  EXPECT_FALSE(s->addButton()->isVisible());
  // Called directly, past whatever the row shows or hides, to prove that the screen itself
  // refuses: no question opens.
  s->notify("o1");
  shop.settle();
  EXPECT_FALSE(CommsShop::openConfirm());
}

// The trailing campaign mark names itself, and only for those who manage offers.
TEST(OffersList, TheCampaignMarkSaysNotifyCustomers) {
  // A row 390 wide and 68 high: x = 380 lies 10 from the right edge, on the mark, and y = 34 is
  // half the height.
  const QRect row(0, 0, 390, 68);
  EXPECT_EQ(offerRowTip(row, {380, 34}, true), "Notify customers");
  EXPECT_EQ(offerRowTip(row, {380, 34}, false), QString());
  EXPECT_EQ(offerRowTip(row, {200, 34}, true), QString());  // the title, not the mark
}

TEST(OffersList, EmptyShowsNoOffersYet) {
  CommsShop shop;
  auto* s = qobject_cast<OffersScreen*>(shop.open("/offers"));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->emptyLabel()->isVisible());
  EXPECT_EQ(s->emptyLabel()->text(), QStringLiteral("No offers yet"));
}

TEST(OfferForm, NewOfferEndsAtTheLastSecondOfItsDayAndStaysInTheShowcaseThatDay) {
  OfferFixture shop;
  OfferFormScreen* f = shop.form("/offer/new");
  ASSERT_TRUE(f);
  // Saving with an empty title stores nothing, and the snack names the field that is missing.
  f->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Offer title"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM offers"), 0);

  // Blanks around the title are cut off before it is stored; a discount of blanks alone ends up as
  // no discount at all.
  f->titleField()->setText("  Eid sale ");
  f->discountField()->setText("   ");
  // The day is taken in local time because the form's day bounds are local; the UTC date can
  // differ from it around midnight.
  const QDate today = now().toLocalTime().date();
  f->setStartDay(today);
  f->setEndDay(today);
  f->activeSwitch()->setChecked(false);
  shop.settle();
  f->save();
  shop.settle();
  // Asserted before the id is read: the query for it has no WHERE and needs exactly one row to be
  // clear.
  ASSERT_EQ(shop.count("SELECT COUNT(*) FROM offers"), 1);
  const QString id = shop.text("SELECT id FROM offers");
  const db::Offer o = *shop.row(id);
  EXPECT_EQ(o.title(), QStringLiteral("Eid sale"));
  EXPECT_FALSE(o.discount()) << "a discount of blanks is none";
  // Choosing the same day twice is a valid span: it runs from 00:00:00 to 23:59:59, not zero
  // seconds.
  EXPECT_EQ(o.startsAt()->toLocalTime(), QDateTime(today, QTime(0, 0)));
  EXPECT_EQ(o.endsAt()->toLocalTime(), QDateTime(today, QTime(23, 59, 59)));
  EXPECT_FALSE(o.isActive()) << "written active, then switched off";
  EXPECT_EQ(shop.snack(), QStringLiteral("Offer saved"));
  // A successful save closes the form and leaves the screen below it on top.
  EXPECT_EQ(shop.stack->top(), shop.base);

  // Switched on again through the edit form, it runs in the showcase through today.
  OfferFormScreen* e = shop.form("/offer/" + id + "/edit");
  ASSERT_TRUE(e);
  // The fields can be compared only once the stored offer has been read into the form.
  ASSERT_TRUE(e->loaded());
  EXPECT_EQ(e->titleField()->text(), QStringLiteral("Eid sale"));
  // The stored last second comes back as the same day, so saving the form again does not move the
  // end.
  EXPECT_EQ(e->endDay(), today);
  EXPECT_FALSE(e->activeSwitch()->isChecked());
  e->activeSwitch()->setChecked(true);
  e->save();
  shop.settle();
  // Rows reach the listener through the event loop, so settle() must run before the check. Until
  // then the list is empty and the size check would fail.
  auto running = Phase5Queries(*shop.db).watchActiveOffers("biz");
  QList<db::Offer> got;
  running->listen(shop.window.get(), [&](const QList<db::Offer>& rows) { got = rows; });
  shop.settle();
  ASSERT_EQ(got.size(), 1) << "an offer ending today still runs today";
}

TEST(OfferForm, NotifiesAllOrChosenGroupsAndProductLink) {
  OfferFixture shop;
  shop.customer("ali", "Ali", QString("u-ali"));
  shop.customer("bano", "Bano", QString("u-bano"));
  // Only Ali is in the group while the shop has two customers, so one notification below proves
  // that the group was used and not everybody.
  shop.tag("t1", "Wholesale");
  shop.member("t1", "ali");
  shop.run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('fan', 'biz', 'Ceiling fan', 0, 0)");
  OfferFormScreen* f = shop.form("/offer/new");
  ASSERT_TRUE(f);
  f->titleField()->setText("Fans");
  // The form takes the id and the name together: the button shows the name, the offer stores the
  // id.
  f->setProduct(QString("fan"), QString("Ceiling fan"));
  f->notifySwitch()->setChecked(true);
  f->setAllCustomers(false);
  f->toggleGroup("t1");
  shop.settle();
  EXPECT_EQ(f->productButton()->text(), QStringLiteral("Ceiling fan"));
  EXPECT_TRUE(f->clearProductButton()->isVisible());
  f->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Customers notified"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM notifications WHERE kind = 'new_offer'"), 1);
  EXPECT_EQ(shop.text("SELECT product_id FROM offers"), QStringLiteral("fan"));

  // A linked product that is gone reads "All products"; clearing removes the link.
  shop.run("DELETE FROM products WHERE id = 'fan'");
  const QString id = shop.text("SELECT id FROM offers");
  OfferFormScreen* e = shop.form("/offer/" + id + "/edit");
  ASSERT_TRUE(e);
  // The choice to notify is not kept with the offer, so editing it does not send the notice a
  // second time by itself.
  EXPECT_FALSE(e->notifySwitch()->isChecked()) << "notifying again is a new choice";
  EXPECT_EQ(e->productButton()->text(), QStringLiteral("All products"));
  // The button to clear stays although the product is gone, because the link is still there to be
  // removed.
  EXPECT_TRUE(e->clearProductButton()->isVisible());
  e->clearProductButton()->click();
  e->save();
  shop.settle();
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM offers WHERE product_id IS NULL"), 1);
}

// A notification the database refuses after the offer was stored: the error, the form
// open with its input, and a second Save updates that offer instead of adding another.
TEST(OfferForm, ARefusedNotificationKeepsTheFormAndTheRetryAddsNoSecondOffer) {
  OfferFixture shop;
  shop.customer("ali", "Ali", QString("u-ali"));
  OfferFormScreen* f = shop.form("/offer/new");
  ASSERT_TRUE(f);
  f->titleField()->setText("Fans");
  f->notifySwitch()->setChecked(true);
  // Only inserts into notifications fail, so the offer itself is still written. A temporary
  // trigger lives on its own database connection and leaves the schema on disk alone.
  shop.run("CREATE TEMP TRIGGER refuse_notice BEFORE INSERT ON notifications BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  f->save();
  shop.settle();
  // The user sees the general text, not the database's own message.
  EXPECT_EQ(shop.snack(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(shop.stack->top(), f) << "the form stays open";
  EXPECT_EQ(f->titleField()->text(), QStringLiteral("Fans"));
  // The offer stays stored when its notification fails; the two are not undone together. The retry
  // must therefore know the id of that offer.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM offers"), 1);
  shop.run("DROP TRIGGER refuse_notice");
  // A different title tells an update from a save that did nothing: the count stays at one and the
  // stored title changes.
  f->titleField()->setText("Fans and coolers");
  f->save();
  shop.settle();
  EXPECT_EQ(shop.snack(), QStringLiteral("Customers notified"));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM offers"), 1);
  EXPECT_EQ(shop.text("SELECT title FROM offers"), QStringLiteral("Fans and coolers"));
  // One in total: the refused attempt left no row behind, and the retry sent its notice once.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM notifications WHERE kind = 'new_offer'"), 1);
}

TEST(OfferForm, AGoneOfferShowsNoResultsAndNoRightShowsNoAccess) {
  {
    OfferFixture shop;
    OfferFormScreen* f = shop.form("/offer/nope/edit");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->missing());
    EXPECT_TRUE(f->stateLabel()->isVisible());
    EXPECT_EQ(f->stateLabel()->text(), QStringLiteral("No results"));
    EXPECT_FALSE(f->saveButton()->isVisible());
  }
  {
    // An empty set of rights. The offer goes in by SQL, so it exists and the refusal below is due
    // to the right alone.
    OfferFixture shop(QSet<QString>{});
    shop.offer("o1", "Eid sale", std::nullopt, true, 10);
    OfferFormScreen* f = shop.form("/offer/o1/edit");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->findChild<QLabel*>("offerFormDenied")->isVisible());
    EXPECT_FALSE(f->saveButton()->isVisible());
    // save() is called past the hidden button, so this checks the form's own refusal; the title in
    // the database must not change.
    f->titleField()->setText("Changed");
    f->save();
    shop.settle();
    EXPECT_EQ(shop.text("SELECT title FROM offers"), QStringLiteral("Eid sale"));
  }
}

// Compares nothing with a stored picture: it saves the list and the form for each look, with the
// look's tail in the name so that they do not overwrite each other.
TEST(OfferScreens, Pictures) {
  test::forEachCommsLook([](CommsShop& shop, const QString& tail) {
    // The two times are 863999 seconds apart, ten days less one second, in keeping with an end at
    // the last second of a day.
    shop.run("INSERT INTO offers (id, business_id, title, discount, is_active, starts_at, ends_at, created_at, updated_at) "
             "VALUES ('o1', 'biz', 'Eid sale on all fans', '20% off', 1, 1709233200, 1710097199, 10, 10)");
    shop.run("INSERT INTO offers (id, business_id, title, is_active, created_at, updated_at) VALUES ('o2', 'biz', 'Winter', 0, 5, 5)");
    shop.tag("t1", "Wholesale");
    shop.open("/offers");
    test::savePng(shop.window.get(), QStringLiteral("comms_offers_") + tail);
    auto* f = qobject_cast<OfferFormScreen*>(shop.open("/offer/o1/edit"));
    // A failed assertion here returns from the lambda only, not from the test around it.
    ASSERT_TRUE(f);
    // Puts the form in its longer state, notifying chosen groups, before the picture is taken.
    f->notifySwitch()->setChecked(true);
    f->setAllCustomers(false);
    shop.settle();
    test::savePng(shop.window.get(), QStringLiteral("comms_offer_form_") + tail);
  });
}

}  // namespace
}  // namespace qirvane
