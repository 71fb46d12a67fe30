// Repeating expenses: the row texts, what staff see (personal schedules hidden, a
// trashed personal category included), the menu, pause and start again, delete, and the
// form's checks, stored choices, prefill and rights; then how both screens look.
#include "wallets/wallet_fixture.h"

#include <cmath>

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QListView>

#include "core/repos/expense_category_repo.h"
#include "core/repos/recurring_expense_repo.h"
#include "features/expenses/expense_controls.h"
#include "features/expenses/expense_plain_form.h"
#include "features/expenses/expense_recurring_screens.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/kit/snack_bar.h"
#include "support/live_animations.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Builds a schedule in memory without touching the database, for the rules that only need a
// record. Only the id, category, frequency, due date and active flag vary; the business, the label
// "Rent", the day 5 and the timestamps are fixed, so the results don't depend on the clock.
db::RecurringExpense row(const QString& id, std::optional<QString> category, std::optional<QString> frequency = {},
                         QDate due = QDate(2026, 2, 5), bool active = true) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::RecurringExpense(id, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", "Rent", 1000,
                              std::move(category), std::nullopt, 5, std::move(frequency), std::nullopt, std::nullopt,
                              active, QDateTime(due, QTime(0, 0)), std::nullopt);
}

TEST(ExpenseRecurringRules, TextsAndVisibility) {
  const Strings& s = stringsFor(AppLanguage::en);
  // The last two cases hold the fallback: a schedule with no frequency, or with a word the app
  // doesn't know such as "fortnightly", reads as monthly rather than blank.
  struct Case {
    std::optional<QString> frequency;
    const char* text;
  } cases[] = {{"daily", "Every day"}, {"weekly", "Every week"}, {"monthly", "Every month"},
               {"yearly", "Every year"}, {std::nullopt, "Every month"}, {"fortnightly", "Every month"}};
  for (const Case& c : cases) EXPECT_EQ(recurringFrequencyText(s, c.frequency), c.text);
  // The due date comes from row()'s default, 5 February 2026, and prints day first, so 05/02 is
  // not 2 May.
  EXPECT_EQ(recurringRowSubtitle(s, row("r", std::nullopt, "monthly")), "Every month \u00B7 Next: 05/02/2026");

  // One row in an ordinary category, one with no category and one in the category that the second
  // check hides.
  const QList<db::RecurringExpense> rows{row("a", "home"), row("b", std::nullopt), row("c", "gym")};
  const auto ids = [](const QList<db::RecurringExpense>& list) {
    QStringList out;
    for (const auto& r : list) out << r.id();
    return out;
  };
  EXPECT_EQ(ids(visibleTemplates(rows, {})), (QStringList{"a", "b", "c"}));
  // The second argument holds the category ids to hide. "c" sits in gym and drops out; "b" has no
  // category to match, so it stays, and the order of the rest is kept.
  EXPECT_EQ(ids(visibleTemplates(rows, {"gym"})), (QStringList{"a", "b"}));

  // Month names stay English; weekday names follow the language.
  EXPECT_EQ(recurringMonthName(1), "January");
  EXPECT_EQ(recurringMonthName(12), "December");
  EXPECT_EQ(recurringWeekdayName(s, 1), "Monday");
  EXPECT_EQ(recurringWeekdayName(s, 7), "Sunday");
  const Strings& ur = stringsFor(AppLanguage::ur);
  // Weekdays count from 1 for Monday as in Qt, while the split list counts from 0, so day 3 is
  // entry 2. Both sides are trimmed names, so a space after a comma in the translated list doesn't
  // matter.
  EXPECT_EQ(recurringWeekdayName(ur, 3), ur[Txt::weekdayNames].split(',')[2].trimmed());
}

// Shared ground for the screen tests: a business "biz" with its seeded categories and one bank
// account "wb". Schedules are written through the real repo and the screens read them back, so a
// test has to wait for rows to arrive before it looks at them.
class ExpenseRecurringTest : public test::WalletFixture {
 protected:
  // The base set-up runs first because the lines after it use its database and container. Seeding
  // comes before any test body, since cat() hands out ids that need their category rows to exist.
  void SetUp() override {
    WalletFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    db->setCursor("wallets", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
    bank("wb", "Meezan", 100'000'000);
  }
  // Gives the id of a seeded category from its key, so it relies on ensureSeeded having written
  // that category under the same id for "biz".
  QString cat(const char* key) { return expCatIdFor("biz", key); }
  RecurringExpenseRepo& rec() { return container->read(recurringExpenseRepoProvider); }
  // Writes a schedule through the repo and returns its id. The fixed values come back in the edit
  // test: 500000 paisa shows as 5000.00, the day is 10 and the account is "wb". A refused create
  // marks the test failed but doesn't stop it; the caller then gets an empty id.
  QString make(const QString& label, const std::optional<QString>& category, const QString& frequency = "monthly") {
    RecurringTemplate t;
    t.label = label;
    t.amountPaisa = 500000;
    t.categoryId = category;
    t.frequency = frequency;
    t.dayOfMonth = 10;
    t.walletId = "wb";
    const auto id = rec().create("u1", "biz", t);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  // Opens the list at phone size and draws it once. The rows may come in later from a background
  // read, so callers wait on shown(). The caller owns the screen, and as a local of the test it is
  // destroyed before the fixture is torn down.
  std::unique_ptr<ExpenseRecurringScreen> list() {
    auto s = std::make_unique<ExpenseRecurringScreen>(*container);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  // Opens the form: no id gives a new schedule, an id opens that one for editing. A stored row may
  // load after this returns, so edit tests keep drawing until formShown() is true.
  std::unique_ptr<ExpenseRecurringFormScreen> form(std::optional<QString> id) {
    auto s = std::make_unique<ExpenseRecurringFormScreen>(*container, id);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  static QStringList ids(const QList<db::RecurringExpense>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.id();
    return out;
  }
};

TEST_F(ExpenseRecurringTest, StaffNeverSeePersonalSchedules) {
  auto& cats = container->read(expenseCategoryRepoProvider);
  // Gym is made as a child of the personal category, so its schedule must be hidden because of the
  // parent and not because of its own id.
  const QString gym = *cats.create("u1", "biz", std::nullopt, std::nullopt, "Gym", cat("personal"));
  const QString rent = make("Rent", cat("rent"));
  const QString own = make("Gym fee", gym);
  const QString plain = make("Misc", std::nullopt);
  auto owner = list();
  ASSERT_TRUE(test::waitFor([&] { return owner->shown().size() == 3; }));

  // These rights leave out view_personal_expenses, so of the three schedules the owner sees, staff
  // get two: rent and the one with no category.
  asStaff({{"view_expenses", "true"}});
  auto staff = list();
  ASSERT_TRUE(test::waitFor([&] { return staff->shown().size() == 2; }));
  EXPECT_FALSE(ids(staff->shown()).contains(own));
  // Trashing the personal parent keeps its child's schedule hidden.
  db->connection().exec(QStringLiteral("UPDATE expense_categories SET deleted_at = 1700000000 WHERE id IN ('%1', '%2')")
                            .arg(gym, cat("personal")));
  // The update above went straight to the database, past the repo, so the change has to be
  // announced by hand for the screens to read the categories again.
  db->announce({QStringLiteral("expense_categories")});
  settle();
  // Waiting for a count would prove nothing here: it is 2 before and after the change, so such a
  // wait would pass on the old rows. Waiting until no background read is pending makes the next
  // draw use the new ones.
  ASSERT_TRUE(test::waitFor([&] { return BackgroundWatchBase::runsPending() == 0; }));
  staff->renderNow();
  const QStringList left = ids(staff->shown());
  // Compared as sets, since the order of the rows is not what is being checked.
  EXPECT_EQ(QSet<QString>(left.begin(), left.end()), (QSet<QString>{rent, plain}));
  // The form closes on it too.
  asStaff({{"view_expenses", "true"}, {"manage_recurring_expenses", "true"}});
  // The manage right is granted just above, so the refusal can only come from the personal
  // category and not from a missing right to edit.
  auto f = form(own);
  ASSERT_TRUE(test::waitFor([&] {
    f->renderNow();
    return f->message()->text() == "You don't have access to this";
  }));
  EXPECT_FALSE(f->formShown());
  // The row exists, so the title stays that of an edit although the fields are closed. An id that
  // matches no row gets the title of a new schedule instead, as the edit test shows.
  EXPECT_EQ(f->title(), "Edit repeating expense");
}

TEST_F(ExpenseRecurringTest, MenuPauseStartAgainDeleteAndRights) {
  const QString id = make("Rent", cat("rent"));
  auto l = list();
  ASSERT_TRUE(test::waitFor([&] { return l->shown().size() == 1; }));
  EXPECT_TRUE(l->addButton()->isVisibleTo(l.get()));
  EXPECT_EQ(l->menuLabels(l->shown()[0]), (QStringList{"Edit repeating expense", "Pause", "Delete"}));
  // The switch is written to the database and the list learns of it through its own read, so the
  // new state is waited for and not read at once. The menu's middle entry follows the active flag.
  l->setActive(l->shown()[0], false);
  ASSERT_TRUE(test::waitFor([&] { return l->shown().size() == 1 && !l->shown()[0].active(); }));
  EXPECT_EQ(l->menuLabels(l->shown()[0]), (QStringList{"Edit repeating expense", "Start again", "Delete"}));
  l->setActive(l->shown()[0], true);
  ASSERT_TRUE(test::waitFor([&] { return l->shown()[0].active(); }));

  // This only opens the question; the row is trashed after the answer yes.
  l->deleteTemplate(l->shown()[0]);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Delete this repeating expense?");
  EXPECT_EQ(dialogText("confirmMessage"), "Expenses already written will stay. Only the repeating stops.");
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return l->shown().isEmpty(); }));
  // A delete here is a trashing: the row leaves the list, but the repo can still find it by id,
  // with its deletion time set.
  EXPECT_TRUE(rec().get(id)->deletedAt());
  l->renderNow();
  // The empty list: a repeat mark over its words, the smaller line under them.
  EXPECT_EQ(l->message()->text(), "No repeating expenses yet");
  EXPECT_EQ(l->findChild<QLabel*>("expenseRecurringEmptySub")->text(), "Rent, salary \u2014 written by itself every month");
  EXPECT_FALSE(l->findChild<QLabel*>("expenseRecurringEmptyIcon")->pixmap().isNull());

  // Seeing without managing: no add button, a tap opens nothing.
  make("Salary", cat("salary"));
  // Both viewing rights but not manage_recurring_expenses, with a fresh schedule in the list so
  // that there is a row to tap.
  asStaff({{"view_expenses", "true"}, {"view_personal_expenses", "true"}});
  ASSERT_TRUE(test::waitFor([&] {
    l->renderNow();
    return l->shown().size() == 1;
  }));
  EXPECT_FALSE(l->canManage());
  EXPECT_FALSE(l->addButton()->isVisibleTo(l.get()));
  l->tapRow(0);
  settle();
  EXPECT_TRUE(dialogText("confirmTitle").isEmpty());
  // With view_expenses gone as well, the list that is already open closes at its next draw.
  asStaff({});
  l->renderNow();
  EXPECT_EQ(l->message()->text(), "You don't have access to this");
}

// A schedule that went while its delete question stood (trashed by a pull, or removed for
// good) writes nothing and says it went, instead of saying nothing.
TEST_F(ExpenseRecurringTest, ADeleteOfAScheduleThatWentMeanwhileSaysSo) {
  // Two ways for the row to go: trashed by another user, where it stays with deleted_by set to u2,
  // or removed, where no row is left. Both must end in the same message.
  for (const char* went : {"UPDATE recurring_expenses SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?",
                           "DELETE FROM recurring_expenses WHERE id = ?"}) {
    SCOPED_TRACE(went);
    const QString id = make("Rent", cat("rent"));
    auto l = list();
    ASSERT_TRUE(test::waitFor([&] { return !l->shown().isEmpty(); }));
    l->deleteTemplate(l->shown()[0]);
    ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
    // The order matters: the question has to be open before the row goes, so that the yes acts on
    // a schedule the screen still believed in.
    db->connection().run(QString::fromLatin1(went), id);
    // Counted after the row went and just before the answer, so any entry added to the outbox
    // afterwards comes from the delete itself.
    const qint64 queued = query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM outbox");
    ASSERT_TRUE(answer(true));
    auto* host = SnackBarHost::of(l.get());
    ASSERT_TRUE(test::waitFor([&] { return host && host->current(); }));
    EXPECT_EQ(host->current()->message(), "This was deleted. You can find it in Trash.");
    EXPECT_TRUE(host->current()->isError());
    EXPECT_EQ(query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM outbox"), queued) << "nothing written";
    // IS NOT also counts a row whose deleted_by is null, which <> would pass over. A trashed row
    // left alone still says u2 and a removed one isn't there, so both give 0; a second trashing
    // under another user would give 1.
    EXPECT_EQ(query::scalar<qint64>(db->connection(),
                                    "SELECT COUNT(*) FROM recurring_expenses WHERE id = ? AND deleted_by IS NOT 'u2'", id),
              0)
        << "the row stays as it went";
  }
}

// The right to manage repeating expenses taken away while the delete question stands:
// the answer yes deletes nothing and says so.
TEST_F(ExpenseRecurringTest, ADeleteAfterTheRightWentDeletesNothing) {
  const QString id = make("Rent", cat("rent"));
  auto l = list();
  ASSERT_TRUE(test::waitFor([&] { return !l->shown().isEmpty(); }));
  l->deleteTemplate(l->shown()[0]);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  // The right goes only after the question is open, so a check made when the menu or the question
  // opened is not enough: it must be made again when the answer comes.
  asStaff({{"view_expenses", "true"}, {"view_personal_expenses", "true"}});
  ASSERT_TRUE(answer(true));
  auto* host = SnackBarHost::of(l.get());
  ASSERT_TRUE(test::waitFor([&] { return host && host->current(); }));
  EXPECT_EQ(host->current()->message(), "You don't have access to this");
  EXPECT_FALSE(rec().get(id)->deletedAt()) << "nothing deleted";
}

// Enter in the name goes on to the amount, as Tab would.
TEST_F(ExpenseRecurringTest, EnterInTheNameGoesOnToTheAmount) {
  auto f = form(std::nullopt);
  // A field can only take the keyboard focus in an active window, and the last check depends on
  // focus.
  f->activateWindow();
  QLineEdit* name = f->form()->name()->edit();
  name->setFocus();
  QTest::keyClicks(name, "Rent");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_TRUE(test::waitFor([&] { return f->form()->amount()->edit()->hasFocus(); }, 2000));
  EXPECT_EQ(name->text(), "Rent");
}

TEST_F(ExpenseRecurringTest, FormChecksAndStoredChoices) {
  auto f = form(std::nullopt);
  EXPECT_EQ(f->title(), "New repeating expense");
  EXPECT_EQ(f->frequency(), "monthly");
  // A new form starts on today's weekday and month, so the expected values are read from the clock
  // too.
  EXPECT_EQ(f->weekday(), QDate::currentDate().dayOfWeek());
  EXPECT_EQ(f->month(), QDate::currentDate().month());
  // The name's framed box: its border and icon turn to the error colour while the error
  // is shown, and back when it clears.
  WalletTextBox* name = f->form()->name();
  ASSERT_TRUE(name->framed());
  EXPECT_EQ(name->icon(), "outlined/label");
  // Samples one pixel near the left edge at half height, where the straight part of the frame
  // runs, clear of the corners.
  const auto borderAt = [name] {
    const QImage img = name->grab().toImage();
    return img.pixelColor(1, img.height() / 2);
  };
  // Red must lead both green and blue by more than 60 of 255, so a grey or faintly tinted border
  // doesn't count as the error colour.
  const auto reddish = [](const QColor& c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; };
  EXPECT_FALSE(reddish(borderAt()));
  EXPECT_EQ(name->iconColor(), sky().muted);
  // Saving stops at the first thing missing. With everything empty only the name complains, and
  // the amount's error stays unset until the name is filled in.
  f->save();
  EXPECT_EQ(f->form()->name()->error(), "Write a name");
  EXPECT_EQ(f->form()->name()->icon(), "outlined/label");
  f->renderNow();
  EXPECT_TRUE(reddish(borderAt()));
  EXPECT_EQ(name->iconColor(), sky().bad);
  EXPECT_FALSE(f->form()->amountErrorText);
  // The spaces at both ends are there to be trimmed: the query further down looks for 'Shop rent'
  // exactly.
  f->form()->name()->edit()->setText(" Shop rent ");
  f->save();
  // The amount's error sits on its own line, not in the name field.
  EXPECT_FALSE(f->form()->name()->error());
  f->renderNow();
  EXPECT_FALSE(reddish(borderAt()));
  EXPECT_EQ(name->iconColor(), sky().muted);
  EXPECT_EQ(f->form()->amountErrorText, "Write the amount");
  EXPECT_TRUE(f->form()->amountError()->isVisibleTo(f.get()));
  f->form()->amount()->setText("25000");
  // An empty split takes away any account, so the save gets past the name and the amount and stops
  // at the account.
  f->form()->setSplit(PaymentSplit{});
  f->save();
  EXPECT_EQ(f->form()->accountError, "Choose where it was paid from");
  // The leg names the account with an amount of 0. The stored sum comes from the amount field:
  // 25000 becomes 2500000 paisa.
  f->form()->setSplit(PaymentSplit{{PaymentLeg{repo().getWallet("wb"), 0}}});
  f->setFrequency("weekly");
  f->renderNow();
  EXPECT_TRUE(f->weekdayTile()->isVisibleTo(f.get()));
  EXPECT_FALSE(f->dayTile()->isVisibleTo(f.get()));
  f->setWeekday(1);
  // A month is set on a weekly schedule on purpose. Weekly has no use for it, so month_of_year
  // must be stored as null while the weekday 1 is kept.
  f->setMonth(3);
  f->save();
  ASSERT_TRUE(f->saved());
  const auto weekly = count("SELECT COUNT(*) FROM recurring_expenses WHERE label = 'Shop rent' AND frequency = 'weekly' "
                            "AND weekday = 1 AND month_of_year IS NULL AND wallet_id = 'wb' AND amount_paisa = 2500000");
  EXPECT_EQ(weekly, 1);

  // Monthly on the 31st keeps neither the weekday nor the month.
  auto g = form(std::nullopt);
  g->form()->name()->edit()->setText("Salary");
  g->form()->amount()->setText("100");
  g->setDayOfMonth(31);
  // The detour through yearly brings up the month tile with its month. Going back to monthly must
  // then drop that month on saving, along with the weekday the form started with.
  g->setFrequency("yearly");
  g->renderNow();
  EXPECT_TRUE(g->monthTile()->isVisibleTo(g.get()));
  EXPECT_EQ(g->monthTile()->value(), recurringMonthName(g->month()));
  g->setFrequency("monthly");
  g->save();
  ASSERT_TRUE(g->saved());
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_expenses WHERE label = 'Salary' AND day_of_month = 31 AND "
                  "weekday IS NULL AND month_of_year IS NULL"),
            1);
}

TEST_F(ExpenseRecurringTest, EditShowsStoredAccountAndKeepsIt) {
  const QString id = make("Rent", cat("rent"), "yearly");
  auto f = form(id);
  ASSERT_TRUE(test::waitFor([&] {
    f->renderNow();
    return f->formShown();
  }));
  EXPECT_EQ(f->title(), "Edit repeating expense");
  EXPECT_EQ(f->form()->name()->edit()->text(), "Rent");
  // The stored 500000 paisa come back as whole units with two decimals.
  EXPECT_EQ(f->form()->amount()->text(), "5000.00");
  EXPECT_EQ(f->frequency(), "yearly");
  EXPECT_EQ(f->dayOfMonth(), 10);
  // The count is asserted before first() is used, because taking the first leg of an empty list is
  // not allowed.
  ASSERT_EQ(f->form()->split().legs.size(), 1);
  ASSERT_TRUE(f->form()->split().legs.first().account);
  EXPECT_EQ(f->form()->split().legs.first().account->id(), "wb");
  // Saved with nothing touched, so this shows that a plain open and save doesn't lose the account.
  f->save();
  ASSERT_TRUE(f->saved());
  EXPECT_EQ(rec().get(id)->walletId(), "wb");

  // A missing row keeps the wait on screen.
  auto g = form(QStringLiteral("nope"));
  EXPECT_FALSE(g->formShown());
  auto* ring = g->findChild<QWidget*>("expenseRecurringFormMessageLoading");
  ASSERT_TRUE(ring) << "a turning ring, not a text, while the row is awaited";
  EXPECT_TRUE(ring->isVisibleTo(g.get()));
  EXPECT_TRUE(g->message()->text().isEmpty());
  // Without the manage right the form is closed.
  asStaff({{"view_expenses", "true"}});
  // The rights are looked at on each draw and win over the wait: the ring gives way to the refusal
  // although the row never came.
  g->renderNow();
  EXPECT_EQ(g->message()->text(), "You don't have access to this");
  EXPECT_FALSE(ring->isVisibleTo(g.get()));
  EXPECT_EQ(g->title(), "New repeating expense");
}

// A schedule trashed while its form is open is refused: the form says it was deleted as an
// error, stays open with what was typed, and nothing comes back.
TEST_F(ExpenseRecurringTest, ASaveOfATrashedScheduleSaysSoAndKeepsTheForm) {
  const QString id = make("Rent", cat("rent"));
  auto f = form(id);
  ASSERT_TRUE(test::waitFor([&] {
    f->renderNow();
    return f->formShown();
  }));
  f->form()->name()->edit()->setText("Shop rent");
  // Trashed through the repo behind the open form's back, after the new name was typed but before
  // it is saved.
  ASSERT_TRUE(rec().trash(id, "u1"));
  f->save();
  EXPECT_FALSE(f->saved());
  auto* host = SnackBarHost::of(f.get());
  // No wait is needed: the message is expected to be up as soon as save() returns.
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), "This expense was deleted");
  EXPECT_TRUE(host->current()->isError());
  EXPECT_EQ(f->form()->name()->edit()->text(), "Shop rent");
  EXPECT_TRUE(rec().get(id)->deletedAt());
  // The typed name stays in the field only. The stored label is still the old one, so the refused
  // save wrote nothing to the row.
  EXPECT_EQ(rec().get(id)->label(), "Rent");
}

// WCAG contrast ratio of two colours.
double contrastOf(QColor a, QColor b) {
  const auto lum = [](QColor c) {
    // Undoes the sRGB curve of one channel, given from 0 to 1, since the weights below apply to
    // linear light.
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double la = lum(a), lb = lum(b);
  // The lighter colour goes on top, so the order of the arguments doesn't matter and the result is
  // at least 1. White on black gives (1 + 0.05) / (0 + 0.05) = 21, the highest possible.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pills not chosen are outlined; their words read on the page in both themes.
TEST_F(ExpenseRecurringTest, PillsNotChosenReadInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Set before the form is built, so the form is made under the theme it is checked in.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    auto f = form(std::nullopt);
    f->setFrequency("monthly");
    f->renderNow();
    settle();
    // The whole page is grabbed and not the pill alone, because an outlined pill lets the page
    // show through and the contrast has to be taken against that.
    const QImage page = f->grab().toImage();
    for (const char* freq : {"daily", "weekly", "yearly"}) {
      SCOPED_TRACE(freq);
      auto* pill = f->findChild<QWidget*>(QStringLiteral("recurringFreq-") + QLatin1String(freq));
      ASSERT_TRUE(pill);
      // Widget positions are in logical pixels and the image in device pixels. At a ratio of 2, a
      // pill at (20, 100) is found at (40, 200) in the image.
      const QRect box(pill->mapTo(f.get(), QPoint(0, 0)) * page.devicePixelRatio(), pill->size() * page.devicePixelRatio());
      const QColor ground = page.pixelColor(box.center().x(), box.top() + 3);  // inside the outline, above the icon
      // Smoothed edges blend into the ground and read weaker than the real colour, so the
      // strongest pixel counts and not the average. The scan stays 4 pixels inside the box to
      // leave out the outline.
      double best = 0;
      for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
        for (int x = box.left() + 4; x < box.right() - 4; ++x) best = std::max(best, contrastOf(page.pixelColor(x, y), ground));
      // 4.5 is the WCAG AA minimum for text of normal size.
      EXPECT_GE(best, 4.5);
    }
  }
  // The theme is held by one shared controller, so it is put back for the tests that run after
  // this one.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

// A new choice of frequency fades in over 220 ms while the old one fades out.
TEST_F(ExpenseRecurringTest, TheChosenPillFadesInAndTheOldOneOut) {
  auto f = form(std::nullopt);
  auto* weekly = f->findChild<QWidget*>(QStringLiteral("recurringFreq-weekly"));
  auto* monthly = f->findChild<QWidget*>(QStringLiteral("recurringFreq-monthly"));
  ASSERT_TRUE(weekly && monthly);
  // The name is written with its alpha first, so this matches only the brand colour at full
  // strength and not a step of the fade.
  const QString full = QStringLiteral("background:") + sky().brand.name(QColor::HexArgb);
  EXPECT_TRUE(monthly->styleSheet().contains(full));
  f->setFrequency("yearly");
  f->renderNow();
  EXPECT_TRUE(f->findChild<QWidget*>(QStringLiteral("recurringFreq-yearly"))->styleSheet().contains(full))
      << "at once (reduced motion) the new pill is full";
  // Back to monthly while changes still happen at once, so the fade below starts from a full
  // monthly pill and an empty weekly one.
  f->setFrequency("monthly");
  f->renderNow();
  // From here on the fades really run; before this line a choice takes its full colour in one
  // draw.
  test::LiveAnimations live;
  f->setFrequency("weekly");
  f->renderNow();
  EXPECT_FALSE(weekly->styleSheet().contains(full)) << "the new pill starts to fill";
  // The limit of 1000 ms leaves room beyond the 220 ms fade for a slow machine.
  EXPECT_TRUE(test::waitFor([&] { return weekly->styleSheet().contains(full); }, 1000));
  EXPECT_FALSE(monthly->styleSheet().contains(full)) << "the old pill has emptied";
  // The two digits after # are the alpha, so #00 means fully clear, whatever colour follows.
  EXPECT_TRUE(monthly->styleSheet().contains(QStringLiteral("background:#00"))) << monthly->styleSheet().toStdString();
}

TEST_F(ExpenseRecurringTest, Looks) {
  // The rows are chosen to differ: a label long enough to strain a narrow width, a paused weekly
  // schedule, and a daily one with no category.
  make("Shop rent for the main bazaar branch", cat("rent"));
  const QString p = make("Salary", cat("salary"), "weekly");
  make("Chai", std::nullopt, "daily");
  rec().setActive(p, false, "u1");
  auto l = list();
  ASSERT_TRUE(test::waitFor([&] { return l->shown().size() == 3; }));
  auto f = form(std::nullopt);
  f->form()->name()->edit()->setText("Generator fuel");
  f->form()->amount()->setText("3500");
  // Yearly, so that the pictures include the month tile.
  f->setFrequency("yearly");
  eachLook([&](QString suffix, QSize size) {
    suffix.replace(QStringLiteral("_1100"), QStringLiteral("_1280"));
    // The wide look is taken at 1280 by 800 in place of the 1100 width, and the suffix is changed
    // to match so that the file name tells the real size.
    const QSize at = size.width() == 1100 ? QSize(1280, 800) : size;
    for (Screen* s : {static_cast<Screen*>(l.get()), static_cast<Screen*>(f.get())}) {
      s->resize(at);
      settle();
      s->scheduleRender();
      s->renderNow();
      settle();
      // Widgets replaced by the redraw go now, as the running app's loop would do.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Only checks that a picture was written and isn't empty; what it shows is not compared with
    // anything.
    EXPECT_GT(QFileInfo(test::savePng(l.get(), "expense_recurring" + suffix)).size(), 0);
    EXPECT_GT(QFileInfo(test::savePng(f.get(), "expense_recurring_form" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
