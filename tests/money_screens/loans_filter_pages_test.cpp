// The loan filter pages: the board's "Who to show" chips (Closed only where it can
// match, the chosen chip again back to everybody), hide settled, the sorts and the
// balance bounds; one person's line page with its side, photo and sort chips. Every
// tap is reported at once.
#include <QLineEdit>
#include <QTest>

#include "features/common/kit/filter_kit.h"
#include "features/common/filters/loan_filter_pages.h"
#include "money_screens/loan_shop.h"

namespace qirvane {
namespace {

// A page shown on its own, with the last filter it reported.
template <typename Body, typename Filter>
struct LoanFilterPageHost {
  template <typename... A>
  explicit LoanFilterPageHost(A&&... a) {
    body = new Body(std::forward<A>(a)..., [this](const Filter& f) { reported = f; });
    body->resize(460, 900);
    body->show();
  }
  ~LoanFilterPageHost() { delete body; }
  FilterChip* chip(const QString& key) {
    // A change rebuilds the page: the old tiles go at the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (FilterChip* c : body->template findChildren<FilterChip*>())
      if (c->objectName() == key && c->isVisible()) return c;
    return nullptr;
  }
  void tap(const QString& key) {
    FilterChip* c = chip(key);
    if (!c) {
      ADD_FAILURE() << "no chip " << key.toStdString();
      return;
    }
    QTest::mouseClick(c, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  Body* body;
  Filter reported;
};
using BoardPage = LoanFilterPageHost<LoanFilterBody, LoanFilter>;
using LinePage = LoanFilterPageHost<LoanEntryFilterBody, LoanEntryFilter>;

TEST(LoanFilterPages, TheClosedChipOnlyWhereItCanMatch) {
  test::LoanShop shop;
  struct Case {
    bool anyClosed;
    LoanWho who;
    bool closedChip;
  };
  const Case cases[] = {
      {false, LoanWho::all, false},
      {true, LoanWho::all, true},
      {false, LoanWho::closed, true},  // chosen before the last closed person reopened
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who) * 2 + c.anyClosed);
    LoanFilter start;
    start.who = c.who;
    BoardPage page(QStringLiteral("PKR"), start, c.anyClosed);
    EXPECT_EQ(page.chip(QStringLiteral("loanWho_closed")) != nullptr, c.closedChip);
    for (const char* key : {"loanWho_all", "loanWho_get", "loanWho_give", "loanWho_overdue", "loanWho_dead"})
      EXPECT_TRUE(page.chip(QString::fromLatin1(key))) << key;
  }
}

TEST(LoanFilterPages, EveryTapOnTheBoardPageIsReported) {
  test::LoanShop shop;
  struct Step {
    const char* chip;
    LoanWho who;
    bool hideSettled;
    const char* sort;
  };
  const Step steps[] = {
      {"loanWho_give", LoanWho::willGive, false, "amount"},
      {"loanWho_overdue", LoanWho::overdue, false, "amount"},
      {"loanWho_overdue", LoanWho::all, false, "amount"},  // the chosen chip again: everybody
      {"loanHideSettledChip", LoanWho::all, true, "amount"},
      {"loanSort_name", LoanWho::all, true, "name"},
      {"loanSort_recent", LoanWho::all, true, "recent"},
      {"loanHideSettledChip", LoanWho::all, false, "recent"},
  };
  BoardPage page(QStringLiteral("PKR"), LoanFilter{}, true);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.chip);
    page.tap(QString::fromLatin1(s.chip));
    EXPECT_EQ(page.reported.who, s.who);
    EXPECT_EQ(page.reported.hideSettled, s.hideSettled);
    EXPECT_EQ(page.reported.sort, QString::fromLatin1(s.sort));
  }
  // Bounds typed the wrong way round are swapped; more than 12 characters are not taken.
  page.body->minField()->clear();
  QTest::keyClicks(page.body->minField(), QStringLiteral("900"));
  page.body->maxField()->clear();
  QTest::keyClicks(page.body->maxField(), QStringLiteral("300"));
  EXPECT_EQ(page.reported.minPaisa, 30000);
  EXPECT_EQ(page.reported.maxPaisa, 90000);
  page.body->maxField()->clear();
  QTest::keyClicks(page.body->maxField(), QStringLiteral("1234567890123456"));
  EXPECT_LE(page.body->maxField()->text().size(), 12);
}

TEST(LoanFilterPages, EveryTapOnTheLinePageIsReported) {
  test::LoanShop shop;
  struct Step {
    const char* chip;
    std::optional<QString> side;
    bool withPhoto;
    const char* sort;
  };
  const Step steps[] = {
      {"loanSide_gave", QStringLiteral("gave"), false, "recent"},
      {"loanSide_received", QStringLiteral("received"), false, "recent"},
      {"loanSide_received", std::nullopt, false, "recent"},  // the chosen side again: both
      {"loanWithPhotoChip", std::nullopt, true, "recent"},
      {"loanEntrySort_oldest", std::nullopt, true, "oldest"},
      {"loanEntrySort_amount", std::nullopt, true, "amount"},
      {"loanSide_gave", QStringLiteral("gave"), true, "amount"},
      {"loanSide_all", std::nullopt, true, "amount"},
  };
  LinePage page(LoanEntryFilter{});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.chip);
    page.tap(QString::fromLatin1(s.chip));
    EXPECT_EQ(page.reported.side, s.side);
    EXPECT_EQ(page.reported.withPhoto, s.withPhoto);
    EXPECT_EQ(page.reported.sort, QString::fromLatin1(s.sort));
  }
}

}  // namespace
}  // namespace qirvane
