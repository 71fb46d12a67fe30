/*
 * Checks how an edited amount is found in the edit log and told to the user. amountOfEditJson
 * takes one amount out of logged JSON, findLastAmountChange picks the latest change of a record,
 * MoneyChangedNote words a given change, and MoneyChangedNoteFor looks the change up itself
 * through the provider container. The fixture's edit() writes rows straight into the database
 * behind both lookups, so a row must be in place before the widget that should show it is built or
 * reloaded.
 */
#include <QPalette>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "features/common/money/money_changed_note.h"

namespace qirvane {
namespace {

using test::settle;

// A fraction is cut toward zero, not rounded: 1500.7 gives 1500 and -250.9 gives -250. Only a JSON
// number counts as an amount, so null or the text "300" falls through to total_paisa, and a total
// that is text as well leaves no result. When both are numbers the amount wins, as 700 over 400
// shows.
TEST(AmountOfEditJson, ReadsAmountThenTotal) {
  struct Case {
    std::optional<QString> json;
    std::optional<qint64> want;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {QStringLiteral("  "), std::nullopt},
      {QStringLiteral("not json"), std::nullopt},
      {QStringLiteral("[1500]"), std::nullopt},
      {QStringLiteral("{\"note\":\"x\"}"), std::nullopt},
      {QStringLiteral("{\"amount_paisa\":1500.7}"), 1500},
      {QStringLiteral("{\"amount_paisa\":-250.9}"), -250},
      {QStringLiteral("{\"amount_paisa\":null,\"total_paisa\":200}"), 200},
      {QStringLiteral("{\"amount_paisa\":\"300\",\"total_paisa\":400}"), 400},
      {QStringLiteral("{\"amount_paisa\":\"300\",\"total_paisa\":\"400\"}"), std::nullopt},
      {QStringLiteral("{\"amount_paisa\":700,\"total_paisa\":400}"), 700},
  };
  for (const auto& c : cases) EXPECT_EQ(amountOfEditJson(c.json), c.want) << c.json.value_or(QStringLiteral("<null>")).toStdString();
}

class MoneyChangedNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/moneychanged.sqlite"), QStringLiteral("moneychanged"));
    // The tests of this fixture open the same file name and reuse p1 and e1, so the log is emptied
    // first; a leftover change to p1 would break the checks that expect no change at the start.
    db->connection().run(QStringLiteral("DELETE FROM edit_logs"));
    container = std::make_unique<ProviderContainer>(std::vector<Override>{dbProvider.overrideWithValue(db)});
  }
  // One edit-log row; `minute` orders the rows in time.
  void edit(const QString& id, int minute, const QString& before, const QString& after,
            const QString& table = QStringLiteral("supplier_payments"), const QString& row = QStringLiteral("p1"),
            const QString& action = QStringLiteral("edit")) {
    // Times are stored in whole seconds, so minute 2 becomes base plus 120 seconds. Both time
    // columns get the same value, which keeps the order of the rows the same in either.
    const qint64 at = base.addSecs(minute * 60).toSecsSinceEpoch();
    db->connection().run(QStringLiteral("INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, "
                                        "action, before_json, after_json, at, client_created_at) "
                                        "VALUES (?, 'b1', ?, ?, 'u', ?, ?, ?, ?, ?)"),
                         id, table, row, action, before, after, at, at);
  }
  static QString amount(qint64 paisa) { return QStringLiteral("{\"amount_paisa\":%1,\"note\":\"n\"}").arg(paisa); }

  QDateTime base = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(MoneyChangedNoteTest, FindsTheNewestEditThatChangedTheAmount) {
  EXPECT_FALSE(findLastAmountChange(*db, QStringLiteral("p1"), QStringLiteral("supplier_payments")));
  edit(QStringLiteral("e1"), 1, amount(100000), amount(150000));
  edit(QStringLiteral("e2"), 2, amount(150000), amount(120000));
  // Newer rows that must be passed over: a note-only edit, an unreadable one, another
  // record, another table and a deletion.
  edit(QStringLiteral("e3"), 3, QStringLiteral("{\"amount_paisa\":120000,\"note\":\"a\"}"),
       QStringLiteral("{\"amount_paisa\":120000,\"note\":\"b\"}"));
  // The after side is readable, but with no before amount there is nothing to compare, so the row
  // yields no change. It still uses up a place in the 12-row reach checked below.
  edit(QStringLiteral("e4"), 4, QStringLiteral("{broken"), amount(1));
  edit(QStringLiteral("e5"), 5, amount(1), amount(2), QStringLiteral("supplier_payments"), QStringLiteral("p2"));
  edit(QStringLiteral("e6"), 6, amount(1), amount(2), QStringLiteral("wallet_transactions"));
  // The amounts differ here, 120000 to 5, so only the action keeps this row from being the answer.
  edit(QStringLiteral("e7"), 7, amount(120000), amount(5), QStringLiteral("supplier_payments"), QStringLiteral("p1"),
       QStringLiteral("delete"));
  const auto got = findLastAmountChange(*db, QStringLiteral("p1"), QStringLiteral("supplier_payments"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->wasPaisa, 150000);
  EXPECT_EQ(got->nowPaisa, 120000);
  EXPECT_EQ(got->when, base.addSecs(120));

  // An amount change behind 12 newer edits of the record is out of reach (e3 and e4
  // are two of them already; the deletion does not count).
  for (int i = 0; i < 9; ++i) edit(QStringLiteral("n%1").arg(i), 10 + i, amount(120000), amount(120000));
  EXPECT_TRUE(findLastAmountChange(*db, QStringLiteral("p1"), QStringLiteral("supplier_payments")));
  edit(QStringLiteral("n11"), 30, amount(120000), amount(120000));
  EXPECT_FALSE(findLastAmountChange(*db, QStringLiteral("p1"), QStringLiteral("supplier_payments")));
}

TEST_F(MoneyChangedNoteTest, NoteTellsTheChangeAndTheMovedMoney) {
  // The new amount comes first in this initializer: the text below goes from 150000 to 120000
  // paisa, Rs 1,500 to Rs 1,200. The difference of 30000 is the Rs 300 named in the extra
  // sentence, which the last constructor argument switches on.
  const AmountChange change{120000, 150000, base};
  {
    MoneyChangedNote none(std::nullopt, Strings::english(), QStringLiteral("PKR"), true);
    EXPECT_TRUE(none.isEmpty());
    // The zero maximum keeps a layout from giving an empty note any width or height.
    EXPECT_EQ(none.maximumSize(), QSize(0, 0));
    EXPECT_FALSE(none.findChild<QWidget*>(QStringLiteral("moneyChangedNote")));
  }
  MoneyChangedNote single(change, Strings::english(), QStringLiteral("PKR"), true);
  EXPECT_EQ(single.titleText(), QStringLiteral("Amount changed · ") + formatDate(base));
  EXPECT_EQ(single.diffText(), QStringLiteral("Rs 1,500 → Rs 1,200. Only Rs 300 moved in the account."));
  EXPECT_TRUE(single.findChild<QWidget*>(QStringLiteral("moneyChangedNote")));
  EXPECT_TRUE(single.findChild<QWidget*>(QStringLiteral("moneyChangedDiff")));
  MoneyChangedNote split(change, Strings::english(), QStringLiteral("PKR"), false);
  EXPECT_EQ(split.diffText(), QStringLiteral("Rs 1,500 → Rs 1,200"));

  const std::pair<const char*, const Strings*> languages[] = {
      {"en", &Strings::english()}, {"ur", &Strings::romanUrdu()}, {"hi", &Strings::hinglish()}};
  for (bool dark : {false, true}) {
    // The theme has to be in force before the page is built, because sky().card is copied into the
    // palette once. The loops save six images, three languages in two themes.
    test::ThemeScope theme(dark);
    for (const auto& [name, strings] : languages) {
      QWidget page;
      page.resize(360, 160);
      auto* l = new QVBoxLayout(&page);
      l->addWidget(new MoneyChangedNote(change, *strings, QStringLiteral("PKR"), true));
      l->addStretch();
      QPalette pal = page.palette();
      pal.setColor(QPalette::Window, sky().card);
      page.setPalette(pal);
      page.setAutoFillBackground(true);
      page.show();
      settle();
      test::savePng(&page, QStringLiteral("money_changed_note_%1_%2").arg(QLatin1String(name), dark ? "dark" : "light"));
    }
  }
}

TEST_F(MoneyChangedNoteTest, NoteForReadsTheLogWhenBuilt) {
  MoneyChangedNoteFor empty(*container, QStringLiteral("supplier_payments"), QStringLiteral("p1"), Strings::english(),
                            QStringLiteral("PKR"), true);
  settle();
  EXPECT_FALSE(empty.note()) << "nothing for a record never re-priced";

  edit(QStringLiteral("e1"), 1, amount(100000), amount(150000));
  MoneyChangedNoteFor shown(*container, QStringLiteral("supplier_payments"), QStringLiteral("p1"), Strings::english(),
                            QStringLiteral("PKR"), false);
  settle();
  ASSERT_TRUE(shown.note());
  EXPECT_EQ(shown.note()->diffText(), QStringLiteral("Rs 1,000 → Rs 1,500"));

  // It reads once per build: a later edit shows after the next rebuild.
  edit(QStringLiteral("e2"), 2, amount(150000), amount(90000));
  // Letting pending work run first gives a live update its chance to appear; without this the
  // unchanged text would prove little.
  settle();
  EXPECT_EQ(shown.note()->diffText(), QStringLiteral("Rs 1,000 → Rs 1,500"));
  shown.reload();
  settle();
  ASSERT_TRUE(shown.note());
  EXPECT_EQ(shown.note()->diffText(), QStringLiteral("Rs 1,500 → Rs 900"));
}

}  // namespace
}  // namespace qirvane
