// The command palette: one at a time, the debounced search with the newest text,
// customers before khatas, keys that clamp, the dimmed background, and a long list of
// hits that scrolls and opens a row on a click.
#include "wallets/wallet_fixture.h"

#include <QKeyEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVariantAnimation>

#include "core/account/app_mode.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/more/palette_overlay.h"
#include "support/live_animations.h"
#include "support/event_wait.h"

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

// The customer's line counts its khatas in the word of each language.
TEST_F(MorePaletteTest, TheCustomerLineCountsKhatasInEachLanguagesWord) {
  const struct {
    AppLanguage lang;
    const char* line;
  } cases[] = {{AppLanguage::en, "0 khatas"}, {AppLanguage::ur, "0 khatay"}, {AppLanguage::hi, "0 khaate"}};
  LanguageNotifier& language = container->read(languageProvider);
  for (const auto& c : cases) {
    SCOPED_TRACE(appLanguageName(c.lang).toStdString());
    language.setValue(c.lang);
    setCurrentLanguage(&language);
    CommandPalette* p = CommandPalette::open(&window, *container);
    ASSERT_NE(p, nullptr);
    type(p, QStringLiteral("Bilal"));
    clock.advance(140);
    ASSERT_EQ(p->hits().size(), 1);
    EXPECT_EQ(p->hits().value(0).subtitle, QString::fromUtf8(c.line));
    key(p, Qt::Key_Escape);
    settle();
  }
  setCurrentLanguage(nullptr);
  language.setValue(AppLanguage::en);
}

// The hit rows on screen, in the order of the hits.
QList<QFrame*> paletteRows(CommandPalette* p) {
  QList<QFrame*> rows;
  for (QFrame* row : p->findChildren<QFrame*>(QStringLiteral("paletteHit")))
    if (row->isVisibleTo(p)) rows << row;
  return rows;
}

// The whole row can be seen inside the palette (not cut off, not squeezed away).
bool paletteRowShown(QFrame* row) {
  return row->height() >= row->sizeHint().height() && row->visibleRegion() == QRegion(row->rect());
}

TEST_F(MorePaletteTest, SixteenHitsScrollToTheSelectionAndAClickOpensTheRow) {
  // Eight more customers, each with a khata whose number holds "1": eight customer hits
  // and eight khata hits for the text "1".
  const qint64 numbers[] = {1, 10, 11, 12, 13, 14, 15, 16};
  for (int i = 0; i < 8; ++i) {
    PartyFields f;
    f.name = QStringLiteral("Shop 1%1").arg(QChar(u'A' + i));
    CreateKhataArgs a;
    a.actorUserId = QStringLiteral("u1");
    a.businessId = QStringLiteral("biz");
    a.khataNo = numbers[i];
    a.partyId = container->read(partyRepoProvider).createParty("u1", "biz", "customer", f);
    a.openedAt = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    ASSERT_TRUE(container->read(khataRepoProvider).createKhata(OwnerPermissions(), a).id);
  }
  auto* stack = new NavStack(&window);
  stack->setGeometry(window.rect());
  stack->pushPage(new QWidget(stack), QStringLiteral("base"));
  AppRouter::instance().setView(stack);
  stack->show();

  CommandPalette* p = CommandPalette::open(&window, *container);
  type(p, QStringLiteral("1"));
  clock.advance(140);
  settle();
  ASSERT_EQ(p->hits().size(), 16);
  QList<QFrame*> rows = paletteRows(p);
  ASSERT_EQ(rows.size(), 16);
  EXPECT_TRUE(paletteRowShown(rows.first()));
  EXPECT_FALSE(paletteRowShown(rows.last()));  // more hits than the panel holds

  // Customers show their initial, khatas their icon on a round badge.
  for (int i = 0; i < 16; ++i) {
    const bool customer = p->hits().value(i).route.startsWith("/customer/");
    SCOPED_TRACE(p->hits().value(i).title.toStdString());
    EXPECT_EQ(rows.value(i)->findChild<AvatarCircle*>(QStringLiteral("paletteHitAvatar")) != nullptr, customer);
    EXPECT_EQ(rows.value(i)->findChild<QLabel*>(QStringLiteral("paletteHitIcon")) != nullptr, !customer);
  }
  EXPECT_EQ(rows.first()->findChild<AvatarCircle*>(QStringLiteral("paletteHitAvatar"))->initial(), "S");

  for (int i = 0; i < 15; ++i) key(p, Qt::Key_Down);
  settle();
  EXPECT_EQ(p->selected(), 15);
  rows = paletteRows(p);
  EXPECT_TRUE(paletteRowShown(rows.last()));  // the list followed the selection
  EXPECT_FALSE(paletteRowShown(rows.first()));

  // A click on a row opens that row's hit, whichever row the keys had selected.
  QPointer<CommandPalette> alive(p);
  const QString route = p->hits().value(14).route;
  ASSERT_TRUE(paletteRowShown(rows.value(14)));
  QTest::mouseClick(rows.value(14), Qt::LeftButton, {}, rows.value(14)->rect().center());
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(AppRouter::instance().currentLocation(), route);
  EXPECT_TRUE(route.startsWith("/ledger/"));
  AppRouter::instance().setView(nullptr);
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

// A name longer than the row is cut with an ellipsis on its one line; the palette fades
// in and then stands whole, without the fading effect.
TEST_F(MorePaletteTest, LongNamesAreCutAndThePaletteFadesIn) {
  test::LiveAnimations live;
  PartyFields f;
  f.name = QStringLiteral("Akram ") + QString(QStringLiteral("Wholesale General Store ")).repeated(8).trimmed();
  container->read(partyRepoProvider).createParty("u1", "biz", "customer", f);
  CommandPalette* p = CommandPalette::open(&window, *container);
  EXPECT_TRUE(p->graphicsEffect());
  // Its fade: 140 ms along the kit's ease-out curve.
  const QVariantAnimation* fade = nullptr;
  for (const QVariantAnimation* a : p->findChildren<QVariantAnimation*>())
    if (a->state() == QAbstractAnimation::Running) fade = a;
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->duration(), 140);
  for (double t : {0.2, 0.5, 0.8}) EXPECT_NEAR(fade->easingCurve().valueForProgress(t), controls::easeOut().valueForProgress(t), 1e-9) << t;
  type(p, f.name.left(12));
  clock.advance(140);
  settle();
  ASSERT_EQ(p->hits().size(), 1);
  const QList<QFrame*> rows = paletteRows(p);
  ASSERT_EQ(rows.size(), 1);
  auto* title = rows.first()->findChild<QLabel*>(QStringLiteral("paletteHitTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), f.name);
  EXPECT_LE(rows.first()->width(), p->findChild<QFrame*>(QStringLiteral("commandPalettePanel"))->width());
  const QString shown = title->fontMetrics().elidedText(f.name, Qt::ElideRight, title->contentsRect().width());
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(f.name));
  EXPECT_TRUE(test::waitFor([&] { return p->graphicsEffect() == nullptr; }, 3000));
  p->close();
}

TEST_F(MorePaletteTest, Looks) {
  CommandPalette* p = CommandPalette::open(&window, *container);
  type(p, QStringLiteral("Ak"));
  clock.advance(140);
  settle();
  ASSERT_TRUE(test::waitFor([&] { return p->graphicsEffect() == nullptr; }, 3000));  // faded in whole
  EXPECT_GT(QFileInfo(test::savePng(&window, "more_palette_en_light_1280")).size(), 0);
  p->close();
}

}  // namespace
}  // namespace qirvane
