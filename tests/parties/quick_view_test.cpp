/*
 * Opens the customer quick view and the party filter sheet in a shown window and checks their
 * text, colours and sizes. SheetTest sets up a page stack over a fixture database; the quick view
 * tests write parties and khatas there and read the party back before opening a sheet on the top
 * page. Opening is a coroutine, so test::startVoid starts it and settle() runs before widgets are
 * looked up by object name or type. Several tests also save pictures, in the light and the dark
 * theme.
 */
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/people/customer_quick_view.h"
#include "features/parties/party_filter_page.h"
#include "features/parties/party_roster.h"
#include "parties/parties_fixture.h"
#include "support/memory_language.h"

namespace qirvane {
namespace {

using test::settle;

// The balance's sign picks the label, and the amount is written without a minus: -50000 paisa
// gives "To pay", "Rs 500" and sign -1. With balances false, the same 150000 as in the first case
// gives a dash and sign 0, so neither the size nor the side of the balance shows.
TEST(QuickView, HeaderAndMoneyText) {
  struct Case {
    qint64 visible;
    bool balances;
    QString label, amount;
    int sign;
  };
  const QList<Case> cases = {
      {150000, true, "To receive", "Rs 1,500", 1},
      {-50000, true, "To pay", "Rs 500", -1},
      {0, true, "Settled", "Rs 0", 0},
      {150000, false, "Balance", "\u2014", 0},
  };
  for (const Case& c : cases) {
    const QuickViewHeader h = quickViewHeader(c.visible, "PKR", c.balances);
    EXPECT_EQ(h.label, c.label);
    EXPECT_EQ(h.amount, c.amount);
    EXPECT_EQ(h.sign, c.sign);
  }
  // Here too the minus is dropped, so the colour alone tells which side -1250 paisa is on.
  MoneyText m(-1250, "PKR");
  EXPECT_EQ(m.text(), "Rs 12.50");
  EXPECT_EQ(m.color(), money().negative);
}

// Shows a wide window holding a NavStack with one plain page, which gives the sheets a top page to
// open from. Tests that need a narrow layout resize the window before opening anything.
class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(1280, 800);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(&window);
    l->addWidget(stack);
    setProviderContainer(&window, f.container.get());
    stack->replaceAll(new QLabel("list"), "list");
    window.show();
    settle();
  }
  // Members are destroyed in reverse order: the window and its pages go before the fixture whose
  // container they use, and the virtual clock, set up first, goes last.
  ScopedVirtualTime time;
  test::PartiesFixture f;
  QWidget window;
  NavStack* stack = nullptr;
};

TEST_F(SheetTest, QuickViewActionsFollowContactRightsAndNumbers) {
  PartyFields pf;
  pf.name = "Wasim";
  // Only the WhatsApp field is filled. The party gets no phone rows, so the call button has
  // nothing to dial and is left out.
  pf.whatsapp = "03001112222";
  pf.rating = 3;
  const QString id = f.container->read(partyRepoProvider).createParty("u1", "b1", "customer", pf);
  const db::Party p = *Phase1Queries(*f.db).getParty(id);
  // Used twice, so the same party can be opened before and after a right is taken away.
  auto open = [&] {
    auto r = test::startVoid(showCustomerQuickView(stack->top(), *f.container, p, "PKR"));
    settle(10);
    return r;
  };
  auto r1 = open();
  QWidget* sheet = window.findChild<QWidget*>("customerQuickView");
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->findChild<QToolButton*>("qvCall"));  // no phone rows
  EXPECT_TRUE(sheet->findChild<QToolButton*>("qvWhatsApp"));
  EXPECT_TRUE(sheet->findChild<QToolButton*>("qvDetails"));
  // A rating of 3 lights the stars up to the third; the fourth is the first one off.
  EXPECT_TRUE(sheet->findChild<QLabel*>("qvStar3on"));
  EXPECT_TRUE(sheet->findChild<QLabel*>("qvStar4off"));
  ASSERT_TRUE(sheet->findChild<QLabel*>("qvNoKhatas"));
  EXPECT_EQ(sheet->findChild<QLabel*>("qvNoKhatas")->palette().color(QPalette::WindowText), sky().muted) << "the muted line";
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    test::savePng(&window, QStringLiteral("customer_quick_view_%1").arg(dark ? "dark" : "light"));
  }
  stack->pop();
  settle(10);
  // Taken away between the two openings, so the second sheet has to read the rights afresh.
  f.perms.remove("view_customer_contact");
  auto r2 = open();
  sheet = nullptr;
  // The popped sheet may still be a child of the window under the same name, and findChild could
  // return it. Only the visible one is the sheet just opened.
  for (QWidget* w : window.findChildren<QWidget*>("customerQuickView"))
    if (w->isVisible()) sheet = w;
  ASSERT_TRUE(sheet);
  // The number is still stored, so the missing button is due to the right alone. Details does not
  // depend on it.
  EXPECT_FALSE(sheet->findChild<QToolButton*>("qvWhatsApp"));
  EXPECT_TRUE(sheet->findChild<QToolButton*>("qvDetails"));
}

// Each open khata with money on it is a card whose balance takes the colour of its
// side; settled and closed khatas are left out, and a tap opens the ledger.
TEST_F(SheetTest, QuickViewKhataCardsColourTheirBalance) {
  const QString id = f.party("Wasim", "customer", {"03001234567"});
  const struct {
    const char* khata;
    qint64 balance;
    const char* status;
  } rows[] = {{"kOwes", 50000, "active"}, {"kAdvance", -20000, "active"}, {"kSettled", 0, "active"}, {"kClosed", 9000, "closed"}};
  int no = 1;
  for (const auto& r : rows)
    f.db->connection().run("INSERT INTO khatas (id, business_id, party_id, khata_no, balance_paisa, status, opened_at, created_at, updated_at) "
                           "VALUES (?, 'b1', ?, ?, ?, ?, 0, 0, 0)",
                           QString::fromLatin1(r.khata), id, no++, r.balance, QString::fromLatin1(r.status));
  const db::Party p = *Phase1Queries(*f.db).getParty(id);
  auto opened = test::startVoid(showCustomerQuickView(stack->top(), *f.container, p, "PKR"));
  settle(10);
  QWidget* sheet = window.findChild<QWidget*>("customerQuickView");
  ASSERT_TRUE(sheet);
  const struct {
    const char* khata;
    const char* amount;
    QColor colour;
  } cards[] = {{"kOwes", "Rs 500", money().positive}, {"kAdvance", "Rs 200", money().negative}};
  for (const auto& c : cards) {
    SCOPED_TRACE(c.khata);
    auto* card = sheet->findChild<QPushButton*>(QStringLiteral("qvKhata_") + c.khata);
    ASSERT_TRUE(card);
    // The amounts are paisa shown without a sign: 50000 reads "Rs 500" and -20000 reads "Rs 200".
    // Only the colour separates what is owed from an advance.
    auto* amount = card->findChild<MoneyText*>();
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), QString::fromLatin1(c.amount));
    EXPECT_EQ(amount->color(), c.colour);
  }
  EXPECT_FALSE(sheet->findChild<QPushButton*>("qvKhata_kSettled"));
  EXPECT_FALSE(sheet->findChild<QPushButton*>("qvKhata_kClosed"));
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    test::savePng(&window, QStringLiteral("customer_quick_view_khatas_%1").arg(dark ? "dark" : "light"));
  }
}

// A khata card's line under its number (here the description, no items sold) stays on
// one line at the card's width and ends in an ellipsis; the balance beside it stays whole.
TEST_F(SheetTest, AKhataCardsLongDescriptionEndsInAnEllipsis) {
  // Done before the sheet opens, so the cards are laid out at the narrow width from the start.
  window.resize(360, 800);
  settle();
  const QString id = f.party("Wasim", "customer", {"03001234567"});
  // Three long texts, the second in a right-to-left script, because cutting and placing the line
  // must hold in both directions.
  const QString descriptions[] = {
      QStringLiteral("Two bags of rice, one tin of ghee and the winter stock of tea for the hotel"),
      QStringLiteral("\u062f\u0648 \u0628\u0648\u0631\u06cc \u0686\u0627\u0648\u0644\u060c \u0627\u06cc\u06a9 "
                     "\u0688\u0628\u06c1 \u06af\u06be\u06cc \u0627\u0648\u0631 \u06c1\u0648\u0679\u0644 \u06a9\u06cc "
                     "\u0633\u0631\u062f\u06cc\u0648\u06ba \u06a9\u06cc \u0686\u0627\u0626\u06d2"),
      QStringLiteral("Do bori chawal, ek dabba ghee aur hotel ke liye sardi ki chai ka poora stock")};
  int no = 1;
  for (const QString& d : descriptions) {
    const QString khata = QStringLiteral("kd%1").arg(no);
    // The balance of 123456789 paisa, 1234567.89 rupees, makes a wide amount that leaves little
    // room for the line beside it.
    f.db->connection().run("INSERT INTO khatas (id, business_id, party_id, khata_no, balance_paisa, status, description, opened_at, "
                           "created_at, updated_at) VALUES (?, 'b1', ?, ?, 123456789, 'active', ?, 0, 0, 0)",
                           khata, id, no++, d);
  }
  const db::Party p = *Phase1Queries(*f.db).getParty(id);
  auto opened = test::startVoid(showCustomerQuickView(stack->top(), *f.container, p, "PKR"));
  settle(10);
  QWidget* sheet = window.findChild<QWidget*>("customerQuickView");
  ASSERT_TRUE(sheet);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    auto* card = sheet->findChild<QPushButton*>(QStringLiteral("qvKhata_kd%1").arg(i));
    ASSERT_TRUE(card);
    auto* line = card->findChild<AutoText*>(QStringLiteral("qvKhataItems"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->item().lineCount(), 1);
    // One line alone would also be true of a text that fits; being elided shows that this one was
    // too long and was cut.
    EXPECT_TRUE(line->item().isElided());
    auto* amount = card->findChild<MoneyText*>();
    ASSERT_TRUE(amount);
    // The line has to end before the amount begins, and the amount has to end inside the card, so
    // the description gives way and not the balance.
    EXPECT_LE(line->geometry().right(), amount->geometry().left());
    EXPECT_LE(amount->geometry().right(), card->width());
    EXPECT_LE(line->geometry().bottom(), card->height()) << "the line stands inside its card";
  }
  test::savePng(&window, QStringLiteral("customer_quick_view_long_description_360"));
}

// On a narrow window the quick view opens at 62 % of the window's height and the
// filter sheet stops at 86 %, however much or little they hold.
TEST_F(SheetTest, NarrowSheetsStopAtTheirHeightShare) {
  const QString id = f.party("Wasim", "customer", {"03001234567"});
  // Far more cards than a low window can show, set against a party with none below: both must give
  // the same height, so content cannot be what sets it.
  for (int no = 1; no <= 24; ++no)
    f.db->connection().run("INSERT INTO khatas (id, business_id, party_id, khata_no, balance_paisa, status, opened_at, created_at, updated_at) "
                           "VALUES (?, 'b1', ?, ?, 1000, 'active', 0, 0, 0)",
                           QStringLiteral("k%1").arg(no), id, no);
  const db::Party p = *Phase1Queries(*f.db).getParty(id);
  const db::Party bare = *Phase1Queries(*f.db).getParty(f.party("Nadia", "customer", {}));
  PartyRosterController ctl;
  QLineEdit days;
  struct Case {
    const char* name;
    double share;
    // Kept as a function so that nothing opens while the table is built; each sheet starts inside
    // the loop, after the window has been made narrow.
    std::function<QCoro::Task<>()> open;
  };
  const Case cases[] = {
      {"quick view", 0.62, [&] { return showCustomerQuickView(stack->top(), *f.container, p, "PKR"); }},
      {"quick view with no khatas", 0.62, [&] { return showCustomerQuickView(stack->top(), *f.container, bare, "PKR"); }},
      {"filter", 0.86,
       [&] { return showPartyFilterPage(stack->top(), *f.container, PartyFilterInputs{"b1", "customer", &ctl, &days, "u1", {}, std::nullopt}); }},
  };
  window.resize(390, 480);
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = test::startVoid(c.open());
    settle(10);
    QWidget* sheet = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>(QStringLiteral("bottomSheet")))
      if (w->isVisible()) sheet = w;
    ASSERT_TRUE(sheet);
    auto* card = sheet->findChild<QWidget*>(QStringLiteral("panelCard"));
    ASSERT_TRUE(card);
    // The share is cut down to whole pixels: a sheet 480 high gives a card of 297 at 0.62 (297.6)
    // and 412 at 0.86 (412.8).
    EXPECT_EQ(card->height(), int(sheet->height() * c.share));
    // Removed before the next case, whose search by the shared name would otherwise meet two
    // visible sheets.
    delete sheet;
    settle(10);
  }
}

// Pulled down past its top on a narrow window, the filter sheet closes.
TEST_F(SheetTest, TheFilterSheetClosesWhenPulledDown) {
  PartyRosterController ctl;
  QLineEdit days;
  window.resize(390, 640);
  settle();
  auto opened = test::startVoid(
      showPartyFilterPage(stack->top(), *f.container, PartyFilterInputs{"b1", "customer", &ctl, &days, "u1", {}, std::nullopt}));
  settle(10);
  auto* pull = window.findChild<SheetPullToClose*>();
  ASSERT_TRUE(pull);
  pull->scrollStarted();
  // A negative position lies above the top of the content. One pixel beyond kCloseDistance is
  // enough to count as a pull that closes.
  pull->scrolledTo(-(SheetPullToClose::kCloseDistance + 1), true);
  settle(20);
  // Checks the coroutine and not the widget: the sheet has closed only when the caller waiting on
  // it can go on.
  EXPECT_TRUE(opened->done);
}

// Builds the filter's body directly, without stack or sheet, once for each mix of two themes,
// three languages and two sizes: twelve pictures. The theme and language objects live in their
// loop's scope, so each pass starts with its own.
TEST_F(SheetTest, FilterSheetPictures) {
  PartyRosterController ctl;
  QLineEdit days;
  days.setText("45");
  ctl.setNotBoughtDays(45);
  ctl.setHideSettled(true);
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const QSize size : {QSize(460, 800), QSize(390, 700)}) {
        PartyFilterBody sheet(*f.container, PartyFilterInputs{"b1", "customer", &ctl, &days, "u1", {}, std::nullopt});
        sheet.resize(size);
        sheet.show();
        settle();
        // Every selected chip shows its accent fill inside its tile.
        const QImage shot = sheet.grab().toImage();
        int selected = 0;
        for (FilterChip* chip : sheet.findChildren<FilterChip*>()) {
          // A hidden chip is not in the picture, so sampling its place would read the colour of
          // something else.
          if (!chip->isSelected() || !chip->isVisible()) continue;
          ++selected;
          // The point lies 6 pixels in from the chip's left edge at mid height, to meet the fill
          // and not the label. The grabbed image is in device pixels, hence the scaling: at a
          // ratio of 2, the point (10, 20) is read at (20, 40).
          const QColor got = shot.pixelColor(chip->mapTo(&sheet, QPoint(6, chip->height() / 2)) * shot.devicePixelRatio());
          EXPECT_EQ(got.name().toStdString(), sky().brand.name().toStdString()) << chip->label().toStdString();
        }
        EXPECT_EQ(selected, 2) << "hide settled, and everyone under added by";
        for (QScrollArea* area : sheet.findChildren<QScrollArea*>()) {
          EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "nothing scrolls sideways at " << size.width();
        }
        // The two-argument arg fills %1 and %2 together, and the second call fills %3 with the
        // width, so the pictures get separate names.
        test::savePng(&sheet, QStringLiteral("party_filter_%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width()));
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
