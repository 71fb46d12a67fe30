/*
 * Runs the khata picker against a real database file and a provider container, and checks which
 * rows it lists, what it lets the user see and what its opener gets back. The fixture seeds a shop
 * with one customer and one supplier, and each test adds its khatas before opening the sheet. The
 * picker reads the database away from the UI thread, so a test must settle or wait before it looks
 * at new rows. Several tests change the world under the open sheet: the rights, the currency, the
 * language, the active shop, or the container itself.
 */
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/util/clock.h"
#include "controls/controls_test_util.h"
#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/db/app_db.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "features/common/account/control_seams.h"
#include "features/common/khata/khata_picker.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/kit/stored_image.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::settle;

// Where the picker's answer is kept. done tells a sheet that is still open from one that was
// dismissed, since item is empty in both.
struct Chosen {
  bool done = false;
  std::optional<KhataBoardItem> item;
};
// Waits for the sheet and stores its answer. Both parameters are taken by value, so they live in
// the coroutine's own frame, and the shared record outlasts the function that opened the sheet.
QCoro::Task<> keepKhata(QCoro::Task<std::optional<KhataBoardItem>> t, std::shared_ptr<Chosen> out) {
  out->item = co_await t;
  out->done = true;
}

// Members are destroyed from the last to the first: the window with any open picker goes before
// the container, the container before the database, and the rights it looks up go after them. Keep
// that order when adding members.
class KhataPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/khatapicker.sqlite"), QStringLiteral("khatapicker"));
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b1', 'u', 'Shop', 'PKR', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('c1', 'b1', 'customer', 'Zahid Khan', 0, 0)"));
    // The supplier is there so that a test can show its khatas being left out of the list.
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'b1', 'supplier', 'Chaudhry Supplies', 0, 0)"));
    boot();
    window.resize(390, 800);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    anchor = new QLabel(QStringLiteral("screen"));
    l->addWidget(anchor);
    window.show();
    settle();
  }
  // A new boot over the same database, with the shop active (the one before, if any, closes).
  void boot() {
    // The old container must be gone before the new one is built. Assigning the new one alone
    // would build it first, and for a moment two boots would share the database.
    container.reset();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{dbProvider.overrideWithValue(db)});
    // The check looks in perms each time it is asked, so a test can change the rights by assigning
    // the set, with no new boot.
    container->read(controlAccessSeamProvider).hasPerm = [this](const QString& p) { return perms.contains(p); };
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  }
  // Adds one khata to the shop. The opening time is also used as the creation time, and the list's
  // order follows it; the balance is in paisa and may be negative.
  void khata(const QString& id, const QString& party, qint64 no, qint64 balance, qint64 opened) {
    db->connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, balance_paisa, opened_at, khata_no, "
                                        "created_at, updated_at) VALUES (?, 'b1', ?, ?, ?, ?, ?, ?, 0)"),
                         id, party, QStringLiteral("Khata ") + QString::number(no), balance, opened, no, opened);
  }
  KhataPicker* picker() { return window.findChild<KhataPicker*>(QStringLiteral("khataPicker")); }
  // Opens the sheet and returns the record that its answer will fill. The local task ends with
  // this function, but the coroutine behind it runs on until the sheet closes.
  std::shared_ptr<Chosen> open() {
    auto got = std::make_shared<Chosen>();
    auto r = keepKhata(showKhataPicker(anchor, *container, QStringLiteral("b1")), got);
    settle();
    return got;
  }
  QSet<QString> perms{QStringLiteral("view_balances")};
  ScopedVirtualTime time;
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  QWidget window;
  QLabel* anchor = nullptr;
};

TEST_F(KhataPickerTest, PagesGrowOnceAtTheEndOfFiftyKhatas) {
  // The opening times rise with the number, so k50 is the newest and must come first.
  for (int i = 1; i <= 50; ++i) khata(QStringLiteral("k%1").arg(i), QStringLiteral("c1"), i, 0, 1000 + i);
  // The supplier's khata is opened later than all the others. If it were not filtered out it would
  // head the list, so both checks below would catch it.
  khata(QStringLiteral("ks"), QStringLiteral("s1"), 99, 500, 5000);
  auto got = open();
  ASSERT_TRUE(picker());
  EXPECT_EQ(picker()->shownIds().size(), 50);
  EXPECT_FALSE(picker()->shownIds().contains(QStringLiteral("ks"))) << "no supplier khatas";
  EXPECT_EQ(picker()->shownIds().first(), QStringLiteral("k50")) << "newest opened first";
  // The argument acts as the distance left to the end of the list: at 1000 the page stays as it
  // is, at 100 it grows by another 50.
  picker()->scrolledTo(1000);
  EXPECT_EQ(picker()->pageSize(), 50);
  picker()->scrolledTo(100);
  settle();
  EXPECT_EQ(picker()->pageSize(), 100);
  EXPECT_EQ(picker()->shownIds().size(), 50);
  // The larger page still brought only 50 rows, which shows that there are no more. Without that
  // stop, every scroll at the end would enlarge the page and read again.
  picker()->scrolledTo(0);
  settle();
  EXPECT_EQ(picker()->pageSize(), 100) << "fewer rows than the page: the end";
}

TEST_F(KhataPickerTest, SearchChoosesAndDismisses) {
  khata(QStringLiteral("k1"), QStringLiteral("c1"), 7, 150000, 1000);
  khata(QStringLiteral("k2"), QStringLiteral("c1"), 12, 0, 2000);
  khata(QStringLiteral("k3"), QStringLiteral("c1"), 3, -2500, 3000);
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    // The light run uses a phone's width and the dark run a wide window, so one loop covers both
    // sizes and both themes.
    window.resize(dark ? 1200 : 390, 800);
    settle();
    auto got = open();
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->shownIds(), (QStringList{"k3", "k2", "k1"}));
    test::savePng(&window, dark ? QStringLiteral("khata_picker_1200_dark") : QStringLiteral("khata_picker_390_light"));
    auto* field = picker()->findChild<QLineEdit*>(QStringLiteral("khataPickerSearch"));
    // A search of spaces counts as no search, so all rows stay.
    field->setText(QStringLiteral("  "));
    settle();
    EXPECT_EQ(picker()->shownIds(), (QStringList{"k3", "k2", "k1"}));
    field->setText(QStringLiteral("nobody"));
    // The read runs off the UI thread: the rows stay, with no empty text, until it
    // answers on a later turn (never inside the change that started it).
    EXPECT_FALSE(picker()->showsEmptyText());
    EXPECT_EQ(picker()->shownIds(), (QStringList{"k3", "k2", "k1"}));
    settle();
    EXPECT_TRUE(picker()->showsEmptyText());
    EXPECT_TRUE(picker()->shownIds().isEmpty());
    // A search typed in Urdu script is right-aligned, and a Latin one goes back to the start.
    field->setText(QStringLiteral("\u0632\u0627\u06C1\u062F"));
    // The alignment changes within setText itself, so there is no settle() before it is checked;
    // only the rows wait for a read.
    EXPECT_TRUE(field->alignment() & Qt::AlignRight);
    field->setText(QStringLiteral("Zahid"));
    EXPECT_FALSE(field->alignment() & Qt::AlignRight);
    // Emptying the search brings the rows back, so k2 is listed again when it is chosen.
    field->clear();
    settle();
    // One run ends with a choice and the other with a dismissal. Both finish the task, and only
    // the first carries an item.
    if (!dark) {
      picker()->choose(QStringLiteral("k2"));
      settle();
      ASSERT_TRUE(got->done);
      ASSERT_TRUE(got->item);
      EXPECT_EQ(got->item->khata.id(), QStringLiteral("k2"));
      EXPECT_EQ(got->item->party.name(), QStringLiteral("Zahid Khan"));
    } else {
      NavStack::of(picker())->pop();
      settle();
      ASSERT_TRUE(got->done);
      EXPECT_FALSE(got->item);
    }
  }
}

// The balances follow "view_balances" and the balances switch, as on the board.
TEST_F(KhataPickerTest, BalancesShowOnlyToThoseWhoMaySeeThem) {
  khata(QStringLiteral("k1"), QStringLiteral("c1"), 7, 150000, 1000);
  struct Case {
    // plain says whether the real figure may be read. It needs both the right and the switch:
    // lacking the right masks the amount even when the balances are not hidden.
    const char* who;
    bool viewBalances, hidden, plain;
  } const cases[] = {
      {"may see", true, false, true},
      {"may see, balances hidden", true, true, false},
      {"without view_balances", false, false, false},
  };
  for (const Case& c : cases) {
    perms = c.viewBalances ? QSet<QString>{QStringLiteral("view_balances")} : QSet<QString>{};
    container->read(balancesHiddenProvider).set(c.hidden);
    auto got = open();
    ASSERT_TRUE(picker()) << c.who;
    const QStringList amounts = picker()->shownAmounts();
    // A masked row still has an amount text, so a missing entry is a failure and not another way
    // of hiding.
    ASSERT_EQ(amounts.size(), 1) << c.who;
    // 150000 paisa reads 1,500 when it is shown.
    EXPECT_EQ(amounts.first().contains(QStringLiteral("1,500")), c.plain) << c.who << ": " << amounts.first().toStdString();
    NavStack::of(picker())->pop();
    settle();
  }
}

// The right to see balances and the member filter, changed while the sheet is open,
// show at once: the amounts mask and unmask, a member's filter narrows the rows.
TEST_F(KhataPickerTest, RightsAndTheMemberFilterChangedWhileOpenShowAtOnce) {
  khata(QStringLiteral("k1"), QStringLiteral("c1"), 7, 150000, 1000);
  bool mayView = true;
  std::optional<QString> member;
  // The rights and the member filter come from these locals, not from the fixture's perms. Every
  // other right is refused, as only "view_balances" can answer true.
  container = std::make_unique<ProviderContainer>(std::vector<Override>{
      dbProvider.overrideWithValue(db),
      hasPermProvider.overrideWith([&mayView](Ref&, const QString& key) {
        return std::make_shared<bool>(key == QStringLiteral("view_balances") && mayView);
      }),
      assignedFilterUserIdProvider.overrideWith([&member](Ref&) { return std::make_shared<std::optional<QString>>(member); })});
  // boot() fills the access seam by hand, but this container was built without it. The seam has to
  // be tied to the container's providers for their changes to reach the picker.
  bindControlAccessSeam(*container);
  auto got = open();
  ASSERT_TRUE(picker());
  // value(0) gives an empty string when there are no rows, so the lambda can be called at any
  // moment without an index out of range.
  const auto amount = [&] { return picker()->shownAmounts().value(0); };
  EXPECT_TRUE(amount().contains(QStringLiteral("1,500")));
  mayView = false;
  // A provider keeps its answer and cannot notice that a captured variable changed. Invalidating
  // it makes it compute again, and the picker has to follow that without being reopened.
  container->invalidate(hasPermProvider(QStringLiteral("view_balances")));
  settle();
  EXPECT_FALSE(amount().contains(QStringLiteral("1,500"))) << amount().toStdString();
  mayView = true;
  container->invalidate(hasPermProvider(QStringLiteral("view_balances")));
  settle();
  EXPECT_TRUE(amount().contains(QStringLiteral("1,500")));
  // A member with no customers of his own sees none of the shop's khatas.
  member = QStringLiteral("m1");
  container->invalidate(assignedFilterUserIdProvider.ref());
  settle();
  EXPECT_TRUE(picker()->shownIds().isEmpty());
  member.reset();
  container->invalidate(assignedFilterUserIdProvider.ref());
  settle();
  // Lifting the filter brings the row back, which shows that it was hidden by the filter and not
  // lost from the sheet.
  EXPECT_EQ(picker()->shownIds(), QStringList{QStringLiteral("k1")});
  NavStack::of(picker())->pop();
  settle();
}

// The shop's currency changed on another device while the sheet is open: the balances follow.
TEST_F(KhataPickerTest, ACurrencyChangedWhileOpenShowsOnTheBalances) {
  khata(QStringLiteral("k1"), QStringLiteral("c1"), 7, 150000, 1000);
  auto got = open();
  ASSERT_TRUE(picker());
  EXPECT_EQ(picker()->shownAmounts(), QStringList{QStringLiteral("Rs 1,500")});
  db->transaction([&] { db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'INR' WHERE id = 'b1'")); });
  // The figure is relabelled, not converted: 1,500 stays and only the symbol changes. The change
  // reaches the sheet some turns later, so the test waits for the text instead of settling once.
  EXPECT_TRUE(test::waitFor([&] { return picker()->shownAmounts() == QStringList{QStringLiteral("\u20B9 1,500")}; }))
      << picker()->shownAmounts().value(0).toStdString();
  NavStack::of(picker())->pop();
  settle();
}

// The language changed while the sheet is open: its own texts follow.
TEST_F(KhataPickerTest, ALanguageChangedWhileOpenShowsInItsTexts) {
  // Makes the container's notifier the current language for this test and clears the pointer at
  // the end. The scope is a local of the test, so it ends before the fixture destroys the
  // container that owns the notifier.
  struct LanguageScope {
    explicit LanguageScope(LanguageNotifier& n) { setCurrentLanguage(&n); }
    ~LanguageScope() { setCurrentLanguage(nullptr); }
  } language(container->read(languageProvider));
  auto got = open();
  ASSERT_TRUE(picker());
  // The same label is kept throughout, so its text must change in place; a sheet rebuilt with new
  // labels would not pass.
  auto* title = picker()->findChild<QLabel*>(QStringLiteral("khataPickerTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("Add to which account?"));
  container->read(languageProvider).setValue(AppLanguage::ur);
  EXPECT_TRUE(test::waitFor([&] { return title->text() == QStringLiteral("Kis account mein shamil karein?"); }))
      << title->text().toStdString();
  container->read(languageProvider).setValue(AppLanguage::en);
  NavStack::of(picker())->pop();
  settle();
}

// The world moves while the sheet is open: the boot closes (a sign-out) or another shop
// is made active. Whatever is chosen then (a row as shown, or one found by a search
// typed after the move), the opener gets nothing, and nothing reads the closed boot.
TEST_F(KhataPickerTest, AnAnswerAfterTheBootOrTheShopWentGivesNothing) {
  khata(QStringLiteral("k1"), QStringLiteral("c1"), 7, 150000, 1000);
  enum class Move { closeBoot, switchShop };
  struct Case {
    const char* name;
    Move move;
    bool searchFirst;
  };
  const Case cases[] = {
      {"boot closed, a row chosen", Move::closeBoot, false},
      {"boot closed, a row found by a search", Move::closeBoot, true},
      {"shop switched, a row chosen", Move::switchShop, false},
      {"shop switched, a row found by a search", Move::switchShop, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh boot, because the one before may have closed the container or left
    // another shop active.
    boot();
    auto got = open();
    ASSERT_TRUE(picker());
    ASSERT_EQ(picker()->shownIds(), QStringList{QStringLiteral("k1")});
    if (c.move == Move::closeBoot) container.reset();
    else container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b2"));
    settle();
    // The move alone does not close the sheet. It stays up, and the choice that follows is what
    // must come to nothing.
    ASSERT_TRUE(picker());
    if (c.searchFirst) {
      picker()->setSearch(QStringLiteral("Zahid"));
      settle();
    }
    picker()->choose(QStringLiteral("k1"));
    settle();
    // The choice may already have closed the sheet, so it is popped only if it is still there.
    if (picker()) NavStack::of(picker())->pop();
    settle();
    // The task must finish all the same: an opener left waiting for ever would be as wrong as one
    // given a khata of the old shop.
    EXPECT_TRUE(got->done);
    EXPECT_FALSE(got->item);
    EXPECT_FALSE(picker());
  }
}

// An image answer that is ready at once, in the form the image seam expects of a fetch.
QCoro::Task<std::optional<QByteArray>> photoAnswer(std::optional<QByteArray> b) { co_return b; }

// Each row's avatar is the party's: its stored photo cut to the circle once fetched,
// else its initial (also for a name that starts with a space, or in Urdu script).
TEST_F(KhataPickerTest, RowsShowThePartysPhotoOrItsInitial) {
  // One flat colour in a lossless format, so a pixel of the drawn photo can be compared exactly.
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  auto& images = container->read(imageSourceSeamProvider);
  // Nothing can be had without a fetch, so the photo has to arrive through the asynchronous path.
  // Only the first party's reference has bytes.
  images.peekImage = [](const QString&, bool) -> std::optional<QByteArray> { return std::nullopt; };
  images.thumbBytes = [png](QString ref) {
    return photoAnswer(ref == QStringLiteral("biz/b1/party/p1.jpg") ? std::optional(png) : std::nullopt);
  };
  // Both sizes give the same picture, so the test does not depend on which one a row asks for.
  images.imageBytes = images.thumbBytes;
  auto& c = db->connection();
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, photo_url, created_at, updated_at) "
                       "VALUES ('p1', 'b1', 'customer', 'Photo Wala', 'biz/b1/party/p1.jpg', 0, 0)"));
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
                       "VALUES ('p2', 'b1', 'customer', ' ali', 0, 0)"));
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
                       "VALUES ('p3', 'b1', 'customer', '\u0639\u0644\u06CC', 0, 0)"));
  // The falling opening times put k1, k2 and k3 in rows 0, 1 and 2, which the avatar lookups below
  // count on.
  khata(QStringLiteral("k1"), QStringLiteral("p1"), 1, 0, 3000);
  khata(QStringLiteral("k2"), QStringLiteral("p2"), 2, 0, 2000);
  khata(QStringLiteral("k3"), QStringLiteral("p3"), 3, 0, 1000);
  auto got = open();
  // open() has settled once for the rows; this gives the fetched photo its turns to arrive and be
  // painted.
  settle();
  ASSERT_TRUE(picker());
  ASSERT_EQ(picker()->shownIds(), (QStringList{"k1", "k2", "k3"}));
  auto* list = picker()->findChild<QListView*>(QStringLiteral("khataPickerList"));
  ASSERT_TRUE(list);
  const QImage shot = list->viewport()->grab().toImage();
  const qreal dpr = shot.devicePixelRatio();
  const QColor primary = sky().primary;
  const auto avatarOf = [&](int row) {
    const QRect r = list->visualRect(list->model()->index(row, 0));
    // The avatar's box: 40 by 40, 12 in from the row's start and centred on its height. It repeats
    // the row's layout, so it has to change along with it.
    return QRect(r.left() + 12, r.center().y() - 19, 40, 40);
  };
  // Counts the pixels close to the primary colour, which the initial is drawn in. The outer 6 of
  // the box are skipped to leave out the circle's edge. Close means that the three channel
  // differences add up to less than 90: 29 in each makes 87 and counts, 30 in each does not.
  const auto inkIn = [&](const QRect& box) {
    int ink = 0;
    for (int y = box.top() + 6; y < box.bottom() - 6; ++y)
      for (int x = box.left() + 6; x < box.right() - 6; ++x) {
        const QColor px = shot.pixelColor(int(x * dpr), int(y * dpr));
        if (std::abs(px.red() - primary.red()) + std::abs(px.green() - primary.green()) +
                std::abs(px.blue() - primary.blue()) < 90)
          ++ink;
      }
    return ink;
  };
  const QRect withPhoto = avatarOf(0);
  // Positions are in logical units, so they are multiplied by the ratio to reach the grab's device
  // pixels.
  EXPECT_EQ(shot.pixelColor(int(withPhoto.center().x() * dpr), int(withPhoto.center().y() * dpr)), QColor(Qt::red));
  // The photo is cut to the circle: the box's corner is not the photo.
  EXPECT_NE(shot.pixelColor(int((withPhoto.left() + 1) * dpr), int((withPhoto.top() + 1) * dpr)), QColor(Qt::red));
  // An initial taken without trimming would be a space and leave no ink. Ten pixels is a low bar,
  // enough to tell a drawn letter from stray edge pixels.
  EXPECT_GT(inkIn(avatarOf(1)), 10) << "the initial of \" ali\" is A, not a blank";
  EXPECT_GT(inkIn(avatarOf(2)), 10) << "an Urdu initial is drawn";
  test::savePng(list->viewport(), QStringLiteral("khata_picker_avatars"));
}

}  // namespace
}  // namespace qirvane
