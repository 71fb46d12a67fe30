// The owner's approval queue in the language chosen while it is open: the cards'
// contexts (an expense's category by its built-in name) are worked out again in it.
#include "history/history_fixture.h"

#include "core/l10n/language_notifier.h"
#include "features/history/approvals_screen.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

class ApprovalLanguageTest : public test::HistoryFixture {
 protected:
  // The container belongs to the base fixture, so English is put back before the base TearDown
  // runs.
  void TearDown() override {
    container->read(languageProvider).setValue(AppLanguage::en);
    HistoryFixture::TearDown();
  }
  // A card without a name adds an empty string, so the list has one item per card, in the cards'
  // order.
  QStringList contexts(const ApprovalsScreen& s) {
    QStringList out;
    for (const ApprovalCardItem& c : s.cards()) out << c.ctx.name.value_or(QString());
    return out;
  }
};

TEST_F(ApprovalLanguageTest, AnExpensesCategoryFollowsTheLanguage) {
  staff(u"s1"_s, u"Bilal"_s);
  // The category gets a key and no name, so the word on the card has to come from the strings of
  // the current language.
  db->connection().run(u"INSERT INTO expense_categories (id, business_id, key, created_at, updated_at) "
                       "VALUES ('cat-rent', 'biz', 'rent', 0, 0)"_s);
  db->connection().run(u"INSERT INTO expenses (id, business_id, amount_paisa, category_id, expense_date, created_at, updated_at) "
                       "VALUES ('x1', 'biz', 5000, 'cat-rent', 0, 0, 0)"_s);
  const qint64 when = at(11, 9).toSecsSinceEpoch();
  // The stored summary is also "Rent"; the later change to "Kiraya" is what proves the card does
  // not simply repeat it.
  db->connection().run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, "
                       "summary, status, created_at, updated_at) VALUES "
                       "('a1', 'biz', 's1', 'expense_add', 'expenses', 'x1', 'Rent', 'pending', ?, ?)"_s,
                       when, when);
  db->announce({u"action_approvals"_s, u"expenses"_s, u"expense_categories"_s});
  ApprovalsScreen screen(*container, false);
  screen.resize(390, 844);
  screen.show();
  waitReads();
  EXPECT_EQ(contexts(screen), QStringList{u"Rent"_s});

  // Nothing is written or announced between the two steps, so the language change alone must renew
  // the cards. Going back to English shows that it works in both directions.
  for (const auto& [lang, name] : {std::pair{AppLanguage::ur, u"Kiraya"_s}, std::pair{AppLanguage::en, u"Rent"_s}}) {
    container->read(languageProvider).setValue(lang);
    waitReads();
    EXPECT_EQ(contexts(screen), QStringList{name}) << appLanguageName(lang).toStdString();
  }
}

}  // namespace
}  // namespace qirvane
