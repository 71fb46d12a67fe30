// The command palette: one at a time, the debounced search with the newest text,
// customers before khatas, keys that clamp, and the dimmed background.
#include "wallets/wallet_fixture.h"

#include <QKeyEvent>
#include <QFileInfo>
#include <QLineEdit>

#include "core/account/app_mode.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/util/clock.h"
#include "features/more/palette_overlay.h"

namespace qirvane {
namespace {

class MorePaletteTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    container->read(appModeProvider).set(appmode::kShopkeeper);
    TimerSource::setCurrent(&clock);
    for (const char* name : {"Akram Ali", "Akbar Khan", "Bilal"}) {
      PartyFields f;
      f.name = QString::fromLatin1(name);
      container->read(partyRepoProvider).createParty("u1", "biz", "customer", f);
    }
    PartyFields supplier;
    supplier.name = QStringLiteral("Akhtar Traders");
    container->read(partyRepoProvider).createParty("u1", "biz", "supplier", supplier);
    window.resize(1280, 800);
    window.show();
  }
  void TearDown() override {
    settle();
    TimerSource::setCurrent(nullptr);
    WalletFixture::TearDown();
  }
  void type(CommandPalette* p, const QString& text) { p->field()->setText(text); }
  void key(CommandPalette* p, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(p->field(), &press);
  }
  VirtualTime clock;
  QWidget window;
};

TEST_F(MorePaletteTest, OneAtATimeDebouncedAndNewestTextWins) {
  CommandPalette* p = CommandPalette::open(&window, *container);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parentWidget(), &window);  // drawn over the window, not a window of its own
  EXPECT_EQ(CommandPalette::open(&window, *container), nullptr);
  type(p, QStringLiteral("A"));
  clock.advance(100);
  type(p, QStringLiteral("Ak"));
  EXPECT_EQ(p->emptyText(), "No results");  // before the search has run
  clock.advance(139);
  EXPECT_EQ(p->searches(), 0);
  clock.advance(1);
  EXPECT_EQ(p->searches(), 1);  // one search, for the whole text
  QStringList titles;
  for (const PaletteHit& h : p->hits()) titles << h.title;
  EXPECT_EQ(titles.size(), 2);  // the supplier is not a customer hit
  EXPECT_FALSE(titles.contains("Akhtar Traders"));
  EXPECT_TRUE(p->hits().value(0).route.startsWith("/customer/"));
  EXPECT_EQ(p->hits().value(0).subtitle, "0 khatas");

  key(p, Qt::Key_Up);
  EXPECT_EQ(p->selected(), 0);
  key(p, Qt::Key_Down);
  key(p, Qt::Key_Down);
  EXPECT_EQ(p->selected(), 1);  // no wrapping past the last hit

  QPointer<CommandPalette> alive(p);
  QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(5, 5));  // the dimmed background
  EXPECT_TRUE(alive && alive->isVisible());
  key(p, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(alive.isNull());
  EXPECT_FALSE(CommandPalette::isOpen());
  EXPECT_NE(CommandPalette::open(&window, *container), nullptr);
}

TEST_F(MorePaletteTest, EmptyTextOrNoBusinessFindsNothing) {
  CommandPalette* p = CommandPalette::open(&window, *container);
  type(p, QStringLiteral("   "));
  clock.advance(140);
  EXPECT_TRUE(p->hits().isEmpty());
  EXPECT_EQ(p->emptyText(), "Search name, phone, bill no…");
  container->read(activeBusinessIdProvider).clear();
  type(p, QStringLiteral("Ak"));
  clock.advance(140);
  EXPECT_TRUE(p->hits().isEmpty());
  p->close();
  settle();
}

TEST_F(MorePaletteTest, Looks) {
  CommandPalette* p = CommandPalette::open(&window, *container);
  type(p, QStringLiteral("Ak"));
  clock.advance(140);
  settle();
  EXPECT_GT(QFileInfo(test::savePng(&window, "more_palette_en_light_1280")).size(), 0);
  p->close();
}

}  // namespace
}  // namespace qirvane
