// The profit split calculator: ticking, calculating, a result hidden when its inputs
// change, saving once and adding the shares to the khatas once; and looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/nav/nav_stack.h"
#include "core/repos/investor_repo.h"
#include "core/util/async.h"
#include "core/text/auto_text.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/tools/investor_profit_screen.h"
#include "support/keyboard.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class ProfitScreenTest : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  QString make(const QString& name, qint64 opening, InvestorKind kind = InvestorKind::sleeping,
               WorkShareKind wk = WorkShareKind::none, qint64 wv = 0) {
    InvestorDetails d;
    d.name = name;
    d.amountPaisa = opening;
    d.kind = kind;
    d.workShareKind = wk;
    d.workShareValue = wv;
    return inv().createInvestor("u1", "biz", d);
  }
  std::unique_ptr<InvestorProfitScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<InvestorProfitScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    s->renderNow();
    return s;
  }
};

TEST(ProfitInput, SignAndDigits) {
  EXPECT_EQ(profitInputPaisa("-1,500"), -150000);
  EXPECT_EQ(profitInputPaisa(" 12.5 "), 1250);
  EXPECT_EQ(profitInputPaisa("-0"), 0);
}

// The bar's two icon buttons carry their names.
TEST_F(ProfitScreenTest, TheBarsIconButtonsAreNamed) {
  auto screen = open();
  const std::pair<const char*, const char*> buttons[] = {{"profitInvestors", "Investors"},
                                                         {"profitPastCalcs", "Past calculations"}};
  for (const auto& [key, name] : buttons) {
    auto* b = screen->findChild<QToolButton*>(QString::fromLatin1(key));
    ASSERT_TRUE(b) << key;
    EXPECT_EQ(b->toolTip(), QString::fromLatin1(name));
  }
}

// Each investor's row carries his avatar; the section label counts the ticked ones in
// the calculator's own word for "selected".
TEST_F(ProfitScreenTest, RowsShowAvatarsAndTheTickedCountInEachLanguage) {
  const QString a = make("Asad", 1'000'000);
  make("Bilal", 500'000);
  const std::pair<AppLanguage, const char*> cases[] = {
      {AppLanguage::en, "INVESTORS · 1 SELECTED"}, {AppLanguage::ur, "INVESTORS · 1 CHUNE GAYE"}, {AppLanguage::hi, "INVESTORS · 1 CHUNE GAYE"}};
  for (const auto& [lang, heading] : cases) {
    Language scope(*container, lang);
    auto screen = open();
    screen->toggle(a);
    screen->renderNow();
    settle();  // the rows drawn before are deleted later
    QStringList avatars;
    for (auto* av : screen->findChildren<AvatarCircle*>())
      if (av->isVisibleTo(screen.get())) avatars << av->initial();
    EXPECT_EQ(avatars, (QStringList{"A", "B"}));
    bool found = false;
    for (auto* l : screen->findChildren<AutoText*>())
      if (l->isVisibleTo(screen.get()) && l->text().contains(QStringLiteral(" · "))) {
        found = true;
        EXPECT_EQ(l->text().toUpper().toStdString(), std::string(heading));
      }
    EXPECT_TRUE(found) << appLanguageName(lang).toStdString();
  }
}

TEST_F(ProfitScreenTest, RowPillsAndTheFloatingAdd) {
  {
    auto empty = open();
    EXPECT_FALSE(empty->addButton()->isVisible());  // the empty page offers its own door
  }
  const QString a = make("Asad", 1'000'000, InvestorKind::working, WorkShareKind::amount, 200'000);
  const QString b = make("Bilal", 500'000);
  inv().addTxn("u1", 30000, "biz", *inv().getInvestor(b), InvestorTxnKind::profitAdd, QDateTime::currentDateTime());
  auto screen = open();
  EXPECT_TRUE(screen->addButton()->isVisible());
  const auto labels = [&](const QString& id) {
    QStringList out;
    // the rows drawn last (those drawn before are deleted later)
    const auto all = screen->findChildren<QWidget*>("profitPills_" + id);
    if (all.isEmpty()) return out;
    QWidget* pills = all.last();
    for (auto* w : pills->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      out << QString::fromLatin1(w->metaObject()->className()).section("::", -1);
    return out;
  };
  // Asad: his investment and the shopkeeper chip; Bilal: his investment and the profit owed
  EXPECT_EQ(labels(a), (QStringList{"CalcPill", "CalcChip"}));
  EXPECT_EQ(labels(b), (QStringList{"CalcPill", "CalcPill"}));
  // tapping the investment pill does not tick the row
  auto* pill = screen->findChild<QWidget*>("profitAddMoney_" + a);
  ASSERT_TRUE(pill);
  QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
  settle();
  EXPECT_TRUE(screen->ticked().isEmpty());
  // with a result, his work share shows as a pill too
  screen->toggle(a);
  screen->profitField()->setText("10,000");
  ASSERT_TRUE(screen->calculate().isEmpty());
  screen->renderNow();
  EXPECT_EQ(labels(a), (QStringList{"CalcPill", "CalcChip", "CalcPill"}));
}

// Each key re-renders the screen; the field keeps the focus, so every key lands.
TEST_F(ProfitScreenTest, TypingAWholeNumberKeepsEveryKey) {
  const QString a = make("Asad", 1'000'000);
  auto screen = open();
  screen->toggle(a);
  screen->renderNow();
  test::clickThroughWindow(screen->profitField());
  ASSERT_TRUE(screen->profitField()->hasFocus());
  test::typeAsKeyboard(screen.get(), QStringLiteral("9000"));
  EXPECT_EQ(screen->profitField()->text(), QStringLiteral("9,000"));
  // The sign turns the hero into the loss one: the field comes along with its focus.
  screen->profitField()->home(false);
  test::typeAsKeyboard(screen.get(), QStringLiteral("-"));
  test::typeAsKeyboard(screen.get(), QStringLiteral("5"));
  EXPECT_EQ(profitInputPaisa(screen->profitField()->text()), -5'900'000) << screen->profitField()->text().toStdString();
  EXPECT_TRUE(screen->calculate().isEmpty());
}

TEST_F(ProfitScreenTest, CalculateHideSaveAndPostOnce) {
  const QString a = make("Asad", 1'000'000);
  const QString b = make("Bilal", 0, InvestorKind::working, WorkShareKind::percent, 2500);
  make("Chand", 500'000);
  auto screen = open();
  EXPECT_FALSE(screen->calculate().isEmpty());  // nobody ticked
  screen->toggle(a);
  screen->toggle(b);
  EXPECT_EQ(screen->calculate(), "Type the profit first");
  screen->profitField()->setText("10,000");
  EXPECT_TRUE(screen->calculate().isEmpty());
  auto shown = screen->shownResult();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->shares.size(), 2);
  EXPECT_EQ(shown->shares.at(0).sharePaisa, 750'000);  // Asad: the pool by capital
  EXPECT_EQ(shown->shares.at(1).sharePaisa, 250'000);  // Bilal: his 25 % work share
  // money added to a ticked investor elsewhere hides the result
  inv().addTxn("u1", 100, "biz", *inv().getInvestor(a), InvestorTxnKind::investIn, QDateTime::currentDateTime());
  ASSERT_TRUE(test::waitFor([&] { return !screen->shownResult(); }));
  EXPECT_TRUE(screen->calculate().isEmpty());
  const auto id = screen->save();
  ASSERT_TRUE(id);
  EXPECT_EQ(screen->save(), id);  // saved once
  // The post button opens the sheet; its button adds both shares, after which the
  // button reads as done and a second press finds nothing left to add.
  const auto postButton = [&] {
    screen->renderNow();
    // the button drawn last (those drawn before are deleted later)
    const auto all = screen->findChildren<QPushButton*>("invPostProfitBtn");
    return all.isEmpty() ? nullptr : all.last();
  };
  const auto visibleSheet = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "postProfitSheet" && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  ASSERT_TRUE(postButton());
  EXPECT_EQ(postButton()->text(), "Add profit to 2 khatas");
  postButton()->click();
  ASSERT_TRUE(test::waitFor([&] { return visibleSheet() != nullptr; }));
  visibleSheet()->findChild<QPushButton*>("postProfitButton")->click();
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy(); }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add' AND deleted_at IS NULL"), 2);
  EXPECT_EQ(postButton()->text(), "Profit added to khatas");
  postButton()->click();
  const auto snackText = [] {
    QString text;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* snack = qobject_cast<SnackBar*>(w); snack && snack->isVisible()) text = snack->message();
    return text;
  };
  ASSERT_TRUE(test::waitFor([&] { return snackText() == "Nothing left to add"; })) << snackText().toStdString();
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy(); }));
  EXPECT_EQ(visibleSheet(), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add' AND deleted_at IS NULL"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM profit_splits"), 1);
  // typing again hides the result
  screen->profitField()->setText("-500");
  EXPECT_FALSE(screen->shownResult());
  screen->selectAllOrClear();
  EXPECT_EQ(screen->ticked().size(), 3);
  screen->selectAllOrClear();
  EXPECT_TRUE(screen->ticked().isEmpty());
}

TEST_F(ProfitScreenTest, SavingAsksTheNameOnceAndADismissedSheetSavesNothing) {
  const QString a = make("Asad", 1'000'000);
  auto screen = open();
  screen->toggle(a);
  screen->profitField()->setText("5,000");
  ASSERT_TRUE(screen->calculate().isEmpty());
  auto nameSheet = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "splitNameSheet" && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  // dismissed: nothing saved, not busy
  spawn(screen->saveFlow(), screen.get());
  ASSERT_TRUE(test::waitFor([&] { return nameSheet() != nullptr; }));
  NavStack::of(nameSheet())->pop();
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy(); }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM profit_splits"), 0);
  // named and saved; a second save asks nothing and saves nothing new
  spawn(screen->saveFlow(), screen.get());
  ASSERT_TRUE(test::waitFor([&] { return nameSheet() != nullptr; }));
  auto* field = nameSheet()->findChild<QLineEdit*>("splitNameField");
  field->setText("  July profit ");
  QMetaObject::invokeMethod(field, "returnPressed");
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy() && screen->savedId().has_value(); }));
  EXPECT_EQ(text("SELECT note FROM profit_splits"), "July profit");
  const auto savedOnce = screen->savedId();
  for (int again = 0; again < 2; ++again) {
    spawn(screen->saveFlow(), screen.get());
    settle();
    EXPECT_EQ(nameSheet(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return !screen->busy(); }));
    EXPECT_EQ(screen->savedId(), savedOnce);  // the saved split stays the screen's, press after press
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM profit_splits"), 1);
  // a new result starts with an empty name
  screen->profitField()->setText("6,000");
  ASSERT_TRUE(screen->calculate().isEmpty());
  EXPECT_TRUE(screen->name().isEmpty());
  EXPECT_FALSE(screen->savedId());
}

// A split that cannot be written says so as an error; the result stays on screen, unsaved.
TEST_F(ProfitScreenTest, ASaveThatCannotBeWrittenShowsTheErrorAndKeepsTheResult) {
  const QString a = make("Asad", 1'000'000);
  auto screen = open();
  screen->toggle(a);
  screen->profitField()->setText("5,000");
  ASSERT_TRUE(screen->calculate().isEmpty());
  db->connection().exec("CREATE TEMP TRIGGER boom BEFORE INSERT ON profit_splits BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_FALSE(screen->save());
  auto* snack = SnackBarHost::of(screen.get())->current();
  ASSERT_TRUE(snack);
  EXPECT_TRUE(snack->isError());
  EXPECT_EQ(snack->message(), "Something went wrong") << "the database's words go to the log only";
  EXPECT_TRUE(screen->shownResult());
  EXPECT_EQ(screen->profitField()->text(), "5,000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM profit_splits"), 0);
}

// The stakes are read again in the save's own write: a stake another device changed,
// which this page's copy has not caught up with yet, refuses the save as changed
// meanwhile and leaves the result to be calculated again; a name changed is saved as it
// stands; an investor gone is said to be gone.
TEST_F(ProfitScreenTest, TheSaveReadsTheStakesInItsOwnWrite) {
  struct Case {
    const char* name;
    const char* sql;  // on the first investor `?`, not told to the page
    bool saved;
    const char* said;
    const char* savedName;
  };
  const Case cases[] = {
      {"his capital line changed", "UPDATE investor_txns SET amount_paisa = 400000 WHERE investor_id = ?", false,
       "Not saved — this was changed elsewhere meanwhile. It now shows as it stands; make your change again.", nullptr},
      {"he was made a working partner", "UPDATE investors SET kind = 'working', work_share_kind = 'percent', work_share_value = 1000 WHERE id = ?",
       false, "Not saved — this was changed elsewhere meanwhile. It now shows as it stands; make your change again.", nullptr},
      {"he was put in the trash", "UPDATE investors SET deleted_at = 1718460000, deleted_by = 'other' WHERE id = ?", false,
       "This was deleted. You can find it in Trash.", nullptr},
      {"he was renamed", "UPDATE investors SET name = 'Asad Ali' WHERE id = ?", true, nullptr, "Asad Ali"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db->connection().exec("DELETE FROM profit_split_shares; DELETE FROM profit_splits");
    const QString a = make("Asad", 1'000'000);
    const QString b = make("Bilal", 500'000);
    auto screen = open();
    screen->toggle(a);
    screen->toggle(b);
    screen->profitField()->setText("9,000");
    ASSERT_TRUE(screen->calculate().isEmpty());
    db->connection().run(QString::fromUtf8(c.sql), a);
    ASSERT_TRUE(screen->shownResult()) << "the page's copy has not caught up";
    const auto id = screen->save();
    EXPECT_EQ(id.has_value(), c.saved);
    EXPECT_EQ(count("SELECT COUNT(*) FROM profit_splits"), c.saved ? 1 : 0);
    if (c.said) {
      auto* snack = SnackBarHost::of(screen.get())->current();
      ASSERT_TRUE(snack);
      EXPECT_EQ(snack->message(), QString::fromUtf8(c.said));
    }
    if (c.savedName) {
      EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT investor_name FROM profit_split_shares WHERE investor_id = ?"), a),
                QString::fromUtf8(c.savedName));
    }
    if (!c.saved && !c.savedName && QString::fromUtf8(c.said).startsWith(u"Not saved")) {
      EXPECT_FALSE(screen->shownResult()) << "the result is to be calculated again";
    }
    db->connection().exec("UPDATE investors SET deleted_at = 1 WHERE deleted_at IS NULL");
  }
}

// More than 4 investors bring the search: it narrows the rows by name, shop or phone,
// while ticks of hidden investors stay and "Select all" ticks everyone. 4 bring none.
TEST_F(ProfitScreenTest, SearchOverMoreThanFourInvestors) {
  const auto named = [&](const QString& name, std::optional<QString> shop, std::optional<QString> phone) {
    InvestorDetails d;
    d.name = name;
    d.shopName = std::move(shop);
    d.phone = std::move(phone);
    d.amountPaisa = 100'000;
    return inv().createInvestor("u1", "biz", d);
  };
  const QString asad = named("Asad", QString("Madina Store"), QString("0300 1234567"));
  named("Bilal", std::nullopt, QString("0321 7654321"));
  named("Chaudhry", std::nullopt, std::nullopt);
  const QString dani = named("Dani", std::nullopt, std::nullopt);
  const auto names = [](const InvestorProfitScreen& s) {
    QStringList out;
    for (const auto& i : s.shownInvestors()) out << i.name();
    return out;
  };
  {
    auto four = open();
    EXPECT_FALSE(four->searchField()->isVisibleTo(four.get()));
  }
  named("Ehsan", std::nullopt, std::nullopt);
  auto screen = open();
  ASSERT_TRUE(screen->searchField()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->searchField()->placeholderText(), "Search name, phone, bill no…");
  screen->toggle(dani);
  const struct {
    const char* typed;
    QStringList want;
  } cases[] = {{"  ", {"Asad", "Bilal", "Chaudhry", "Dani", "Ehsan"}},
               {"madina", {"Asad"}},
               {"0300-123", {"Asad"}},
               {"7654", {"Bilal"}},
               {"CH", {"Chaudhry"}},
               {"zzz", {}}};
  for (const auto& c : cases) {
    screen->searchField()->setText(QString::fromUtf8(c.typed));
    settle();
    screen->renderNow();
    EXPECT_EQ(names(*screen), c.want) << c.typed;
  }
  // The search shows Asad only; the tick of Dani stays and counts.
  screen->searchField()->setText("madina");
  screen->renderNow();
  EXPECT_EQ(names(*screen), QStringList{"Asad"});
  EXPECT_EQ(screen->ticked(), QSet<QString>{dani});
  screen->selectAllOrClear();
  EXPECT_EQ(screen->ticked().size(), 5);
  EXPECT_TRUE(screen->ticked().contains(asad));
}

TEST_F(ProfitScreenTest, Looks) {
  const QString a = make("Asad Mehmood", 3'000'000);
  const QString b = make("Bilal", 1'000'000, InvestorKind::working, WorkShareKind::amount, 500'000);
  make("Chaudhry Nadeem", 250'000);
  make("Dilawar Khan", 400'000);
  make("Ehsan Ullah", 150'000);  // more than 4: the search box shows
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size.width() > 1000 ? QSize(1280, 800) : size);
    screen->toggle(a);
    screen->toggle(b);
    screen->profitField()->setText("45000");
    screen->calculate();
    screen->renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "tools_profit" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
