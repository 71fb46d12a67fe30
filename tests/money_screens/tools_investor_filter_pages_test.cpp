// The investor filter sheets: amounts as typed, the chips, reset, the answers of the
// two openers, and the investors list narrowed, sorted and switched to a window.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/repos/investor_repo.h"
#include "core/util/async.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/filter_kit.h"
#include "features/tools/investor_filter_pages.h"
#include "features/tools/investors_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Finds a chip by its visible label, so the caller has to pass the text in the language being
// shown. A miss is recorded as a test failure here and null goes back, which tap() then stops on.
FilterChip* fpChip(QWidget* root, const QString& label) {
  for (FilterChip* c : root->findChildren<FilterChip*>())
    if (c->label() == label) return c;
  ADD_FAILURE() << "no chip " << label.toStdString();
  return nullptr;
}

// Looks a tile up by object name, which does not depend on the language. Unlike fpChip, a miss
// gives null without recording a failure.
FilterTile* fpTile(QWidget* root, const QString& name) {
  for (FilterTile* t : root->findChildren<FilterTile*>())
    if (t->objectName() == name) return t;
  return nullptr;
}

class InvestorFilterPages : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    stack_ = std::make_unique<NavStack>();
    // The stack receives a bare pointer to the container and does not own it through this call.
    setProviderContainer(stack_.get(), container.get());
    base_ = new QWidget;
    stack_->pushPage(base_, QStringLiteral("base"));
    stack_->resize(390, 844);
    stack_->show();
  }
  void TearDown() override {
    // The stack goes before the base fixture is torn down, because it was handed a raw pointer to
    // that fixture's container.
    stack_.reset();
    WalletFixture::TearDown();
  }
  // Replaces the whole text as if the user had typed it. QLineEdit::setText does not emit
  // textEdited, so the signal is sent by hand; without it a listener for user edits would hear
  // nothing.
  static void type(QLineEdit* e, const QString& text) {
    e->setText(text);
    emit e->textEdited(text);
  }
  // Clicks the middle of the widget and lets pending work settle before the caller checks
  // anything. The assertion leaves only this helper, so after a null widget the calling test
  // carries on.
  static void tap(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  std::unique_ptr<NavStack> stack_;
  QWidget* base_ = nullptr;
};

// Drives the sheet's body directly, without an opener. The callback overwrites `seen` with each
// filter reported, so the checks read the latest one.
TEST_F(InvestorFilterPages, LineAmountsAsTypedChipsAndReset) {
  InvestorTxnFilter seen;
  InvestorTxnFilterBody body("PKR", {}, [&](const InvestorTxnFilter& f) { seen = f; }, std::nullopt);
  body.show();
  {
    // The first bound typed on a fresh page brings the frame's "Clear" and count at
    // once; the field being typed in stays with its text and focus.
    QLineEdit* from = body.minField();
    from->setFocus();
    type(from, "500");
    settle();
    ASSERT_TRUE(body.shell()->resetButton());
    EXPECT_EQ(body.shell()->countText(), "1 filter");
    // The same pointer as before shows that the field was not rebuilt when the frame gained its
    // button and count.
    EXPECT_EQ(body.minField(), from);
    EXPECT_EQ(from->text(), "500");
    EXPECT_TRUE(from->isVisibleTo(&body));
    // the last bound erased takes them away again
    type(from, "");
    settle();
    EXPECT_FALSE(body.shell()->resetButton());
    EXPECT_TRUE(body.shell()->countText().isEmpty());
  }
  // Amounts are typed in rupees and reported in paisa: "12.5" becomes 1250 and reads back as "Rs
  // 12.50". Bounds typed in the wrong order are swapped, so 500 and 200 give 20000 to 50000. Zero
  // counts as no bound, and a single bound keeps the dash with its other side empty.
  const struct {
    const char* from;
    const char* to;
    std::optional<qint64> min, max;
    const char* badge;
  } cases[] = {{"500", "200", 20000, 50000, "Rs 200 \u2013 Rs 500"},
               {"500", "", 50000, std::nullopt, "Rs 500 \u2013 "},
               {"0", "", std::nullopt, std::nullopt, ""},
               {"", "12.5", std::nullopt, 1250, " \u2013 Rs 12.50"}};
  // One body serves all the cases, so both fields are retyped each time, empty strings included,
  // to wipe what the previous case left. The checks wait until both are in, since the filter
  // passes through a mixed state after the first.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "/" + c.to);
    type(body.minField(), c.from);
    type(body.maxField(), c.to);
    EXPECT_EQ(seen.minPaisa, c.min);
    EXPECT_EQ(seen.maxPaisa, c.max);
    EXPECT_EQ(body.minField()->text(), c.from);  // a swap leaves the fields as typed
    FilterTile* amount = fpTile(body.shell(), "invTxnTile_amount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->state().summary, QString::fromUtf8(c.badge));
    EXPECT_EQ(amount->isActive(), c.min || c.max);
  }
  // only the order: active, one filter, "Clear" shown
  type(body.maxField(), "");
  tap(fpChip(body.shell(), "Oldest first"));
  EXPECT_EQ(seen.sort, "oldest");
  EXPECT_TRUE(seen.active());
  EXPECT_EQ(body.shell()->countText(), "1 filter");
  ASSERT_TRUE(body.shell()->resetButton());
  tap(fpChip(body.shell(), "Profit"));
  EXPECT_EQ(seen.group, InvestorKindGroup::profit);
  type(body.minField(), "300");
  // Order, kind group and lower bound are all set by now, so comparing with a default filter shows
  // that one press clears the three together.
  body.shell()->resetButton()->click();
  settle();
  EXPECT_EQ(seen, InvestorTxnFilter{});
  EXPECT_TRUE(body.minField()->text().isEmpty());
}

TEST_F(InvestorFilterPages, ListChipsToggleThePartnerKind) {
  InvestorListFilter seen;
  InvestorListFilterBody body({}, [&](const InvestorListFilter& f) { seen = f; }, std::nullopt);
  body.show();
  // The taps build on each other and must stay in this order: a second tap on a chosen chip
  // releases it, another kind replaces it, and "All" clears it. No value means both kinds, true
  // the shopkeeper, false the sleeping partner.
  const struct {
    const char* chip;
    std::optional<bool> working;
  } taps[] = {{"Shopkeeper", true}, {"Shopkeeper", std::nullopt}, {"Shopkeeper", true},
              {"Sleeping partner", false}, {"All", std::nullopt}};
  for (const auto& t : taps) {
    SCOPED_TRACE(t.chip);
    tap(fpChip(body.shell(), t.chip));
    EXPECT_EQ(seen.workingOnly, t.working);
  }
  tap(fpChip(body.shell(), "Money in shop"));
  tap(fpChip(body.shell(), "Most investment"));
  EXPECT_EQ(seen.status, InvestorListStatus::hasMoney);
  EXPECT_EQ(seen.sort, "capital");
  // The count is two, for status and order, because the last tap above left the partner kind
  // unset.
  EXPECT_EQ(seen.activeCount(), 2);
  EXPECT_EQ(fpTile(body.shell(), "invListTile_sort")->state().summary, "Most investment");
}

// The opener's awaited answer is true only when a button label was passed and that button was
// pressed. Plain "Done" and the back arrow both give false, so a caller learns of changes through
// the callback and not from the answer.
TEST_F(InvestorFilterPages, OpenersAnswerYesOnlyForAConfirmedStatement) {
  const Strings& s = stringsFor(AppLanguage::en);
  EXPECT_EQ(investorDateSummary(s, std::nullopt, QDateTime(QDate(2025, 3, 5), QTime(9, 0))), "To 5 Mar");
  EXPECT_EQ(investorDateSummary(s, QDateTime(QDate(2025, 3, 1), {}), QDateTime(QDate(2025, 3, 5), {})), "1 Mar \u2192 5 Mar");
  const struct {
    const char* what;
    std::optional<QString> label;
    const char* button;
    bool answer;
  } cases[] = {{"Done", std::nullopt, "invTxnFilterDone", false},
               {"Statement", QString("Statement"), "invTxnFilterDone", true},
               {"back arrow", QString("Statement"), "filterBack", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Shared ownership lets the coroutine write its results even if a failed assertion ends the
    // test first. The optional stays empty until the sheet has answered, which keeps "no answer
    // yet" apart from false.
    auto answer = std::make_shared<std::optional<bool>>();
    auto applied = std::make_shared<InvestorTxnFilter>();
    // Everything is passed as a parameter and nothing captured: a coroutine keeps its parameters
    // in its own frame, while captures would die with this temporary lambda at the end of the
    // statement.
    spawn([](QPointer<QWidget> base, std::optional<QString> label, std::shared_ptr<std::optional<bool>> out,
             std::shared_ptr<InvestorTxnFilter> applied) -> QCoro::Task<> {
      auto shown = showInvestorTxnFilterPage(base, "PKR", {}, [applied](const InvestorTxnFilter& f) { *applied = f; },
                                             label);
      *out = co_await shown;
    }(base_, c.label, answer, applied), base_, "t");
    // The opener does not hand back its body, so it is searched for among all widgets of the
    // application. The visibility check skips a hidden one, such as a leftover from an earlier
    // case.
    InvestorTxnFilterBody* body = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<InvestorTxnFilterBody*>(w); b && b->isVisible()) body = b;
      return body != nullptr;
    }));
    settle();
    EXPECT_EQ(body->shell()->applyButton()->text(), c.label.value_or("Done"));
    // by key: a click on a chip scrolled below the sheet's card would land beside the sheet
    QTest::keyClick(fpChip(body->shell(), "Biggest amount first"), Qt::Key_Space);
    settle();
    QPushButton* button = nullptr;
    // Searches below the body first, then below each parent in turn, since a button may sit
    // outside the body. The nearest match wins.
    for (QWidget* w = body; w && !button; w = w->parentWidget()) button = w->findChild<QPushButton*>(c.button);
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(test::waitFor([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, c.answer);
    EXPECT_EQ(applied->sort, "biggest");  // the change stays applied either way
  }
}

// The sort words and the kind of partner read as this page has them in
// each language; "Sleeping partner" stays the same in all three.
TEST_F(InvestorFilterPages, SortAndPartnerWordsInEachLanguage) {
  struct Case {
    AppLanguage lang;
    QStringList lineSorts;
    QStringList listSorts;
  };
  const std::vector<Case> cases{
      {AppLanguage::en, {"Newest first", "Oldest first", "Biggest amount first"}, {"Name", "Most profit to pay"}},
      {AppLanguage::ur, {"Nayi pehle", "Purani pehle", "Bari rakam pehle"}, {"Naam", "Sab se zyada munafa dena hai"}},
      {AppLanguage::hi, {"Nayi pehle", "Purani pehle", "Badi rakam pehle"}, {"Naam", "Sabse zyada profit dena hai"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lang));
    // Declared before the two bodies, so they are built under this language and destroyed before
    // the scope ends.
    Language scope(*container, c.lang);
    // The callback is left empty because nothing is tapped here; only labels are read.
    InvestorTxnFilterBody lines("PKR", {}, {}, std::nullopt);
    lines.show();
    settle();
    for (const QString& label : c.lineSorts) EXPECT_TRUE(fpChip(lines.shell(), label)) << label.toStdString();
    InvestorListFilterBody list({}, {}, std::nullopt);
    list.show();
    settle();
    for (const QString& label : c.listSorts) EXPECT_TRUE(fpChip(list.shell(), label)) << label.toStdString();
    EXPECT_TRUE(fpChip(list.shell(), "Sleeping partner"));
  }
}

// Renders both sheets with filters already set, in each look, and saves the pictures. Nothing is
// compared with a stored image: a missing or empty file is what fails, as QFileInfo gives size 0
// for both.
TEST_F(InvestorFilterPages, Looks) {
  InvestorTxnFilter lines;
  lines.group = InvestorKindGroup::moneyOut;
  lines.minPaisa = 500'000;
  lines.from = QDateTime(QDate(2025, 3, 1), {});
  InvestorListFilter list;
  list.workingOnly = true;
  list.sort = "due";
  eachLook([&](const QString& suffix, QSize size) {
    // Wide looks are narrowed to 560 and keep their height; a width of 390 stays as it is.
    const QSize at(size.width() > 1000 ? 560 : size.width(), size.height());
    InvestorTxnFilterBody a("PKR", lines, {}, QString("Statement"));
    a.resize(at);
    a.show();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&a, "tools_investor_line_filter" + suffix)).size(), 0);
    InvestorListFilterBody b(list, {}, std::nullopt);
    b.resize(at);
    b.show();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&b, "tools_investor_list_filter" + suffix)).size(), 0);
  });
}

class InvestorsFiltered : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  QString make(const QString& name, qint64 opening, InvestorKind kind = InvestorKind::sleeping) {
    InvestorDetails d;
    d.name = name;
    d.amountPaisa = opening;
    d.kind = kind;
    return inv().createInvestor("u1", "biz", d);
  }
  // Names come in display order, so one comparison checks both which rows are shown and how they
  // are sorted.
  static QStringList names(const InvestorsScreen& s) {
    QStringList out;
    for (const auto& r : s.shownRows()) out << r.name;
    return out;
  }
};

TEST_F(InvestorsFiltered, TheFilterNarrowsSortsAndSwitchesToTheWindow) {
  // The mixed case is deliberate: a plain character sort would put "Bilal" before "asad", while
  // the list is expected to ignore case.
  make("asad", 30000);
  const QString b = make("Bilal", 10000, InvestorKind::working);
  make("chand", 0);
  const QDateTime march(QDate(2025, 3, 10), QTime(12, 0));
  // Bilal ends with 60000 put in and 7000 of profit added a day later. The two dates let the
  // window further down take one entry and leave the other.
  inv().addTxn("u1", 50000, "biz", *inv().getInvestor(b), InvestorTxnKind::investIn, march);
  inv().addTxn("u1", 7000, "biz", *inv().getInvestor(b), InvestorTxnKind::profitAdd, march.addDays(1));
  auto screen = std::make_unique<InvestorsScreen>(*container);
  screen->resize(390, 844);
  screen->show();
  ASSERT_TRUE(test::waitFor([&] { return screen->loaded(); }));
  screen->renderNow();
  EXPECT_EQ(names(*screen), (QStringList{"asad", "Bilal", "chand"}));
  EXPECT_FALSE(screen->clearButton()->isVisible());
  const InvestorListFilter none;
  // "Owed" follows profit still to pay and not capital, so asad with 30000 invested is neither
  // owed nor settled. Each filter starts from the empty one, so nothing carries over between
  // cases.
  const struct {
    const char* what;
    InvestorListFilter f;
    QStringList names;
  } cases[] = {
      {"owed", none.copyWith({.status = InvestorListStatus::owed}), {"Bilal"}},
      {"settled", none.copyWith({.status = InvestorListStatus::settled}), {"chand"}},
      {"sleeping, most investment", none.copyWith({.workingOnly = std::optional<bool>(false), .sort = "capital"}),
       {"asad", "chand"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen->setFilter(c.f);
    screen->renderNow();
    EXPECT_EQ(names(*screen), c.names);
    EXPECT_TRUE(screen->clearButton()->isVisible());
    // the totals never narrow
    EXPECT_EQ(screen->totalsCard()->options().amountPaisa, 30000 + 10000 + 50000);
  }
  // a window: every investor stays, the figures are what moved in it
  screen->setFilter(none.copyWith({.from = QDateTime(QDate(2025, 3, 11), {}), .to = QDateTime(QDate(2025, 3, 12), {})}));
  screen->renderNow();
  EXPECT_EQ(names(*screen), (QStringList{"asad", "Bilal", "chand"}));
  EXPECT_EQ(screen->totalsCard()->options().title, "Money in");
  EXPECT_EQ(screen->totalsCard()->options().amountPaisa, 0);
  EXPECT_EQ(screen->totalsCard()->options().stats.at(0).amountPaisa, 7000);
  EXPECT_TRUE(screen->totalsCard()->options().footText.contains("11 Mar \u2192 12 Mar"));
  // The count line reads in full when there is room and is cut again when the width shrinks.
  settle();
  EXPECT_EQ(screen->countLine()->text(), "3 investors \u00b7 11 Mar \u2192 12 Mar");
  screen->resize(140, 844);
  settle();
  EXPECT_TRUE(screen->countLine()->text().endsWith(QChar(0x2026))) << screen->countLine()->text().toStdString();
  // Widening must restore the whole line, which shows that the cut is made from the full text and
  // not from the shortened one.
  screen->resize(390, 844);
  settle();
  EXPECT_EQ(screen->countLine()->text(), "3 investors \u00b7 11 Mar \u2192 12 Mar");
  const Strings& s = stringsFor(AppLanguage::en);
  // Row 1 is Bilal by the name order checked above. He has a single line for the window, the
  // profit, while asad had no movement in it and gets none.
  const auto bilal = screen->shownRows().at(1);
  ASSERT_EQ(InvestorRowDelegate::periodLines(s, bilal).size(), 1);
  EXPECT_EQ(InvestorRowDelegate::periodLines(s, bilal).at(0).amountPaisa, 7000);
  EXPECT_TRUE(InvestorRowDelegate::periodLines(s, screen->shownRows().at(0)).isEmpty());  // "—"
  EXPECT_EQ(test::savePng(screen.get(), "tools_investors_window").isEmpty(), false);
  // The same button drops a date window too, back to the default filter.
  screen->clearButton()->click();
  EXPECT_EQ(screen->filter(), InvestorListFilter{});
}

}  // namespace
}  // namespace qirvane
