// The icon picker: its search words cover the catalogue, the match rule (key with "_"
// read as a space, or the words), the groups it shows, the highlighted cell and the
// preview colour, the result of a tap, rights, and how it looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_icon_picker_screen.h"

namespace qirvane {
namespace {

TEST(ExpenseIconWords, CoverTheCatalogueInOrder) {
  QStringList expected = expIconKeys();
  expected.removeAll(QStringLiteral("broken_image"));
  expected.removeAll(QStringLiteral("money_off"));
  QStringList keys;
  for (const auto& [k, w] : expIconSearchWords()) {
    keys << k;
    EXPECT_EQ(w, w.toLower()) << k.toStdString();
    EXPECT_FALSE(w.contains(QStringLiteral("  "))) << k.toStdString();
  }
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(keys.size(), 147);
}

TEST(ExpenseIconWords, MatchRule) {
  struct Case {
    const char* query;
    QStringList hits;  // every icon the query finds, catalogue order
  } cases[] = {
      {"two wheeler", {"two_wheeler"}},                                      // the key, "_" as a space
      {"bijli", {"bolt", "power", "electrical_services", "solar_power"}},  // the words
      {"money_off", {}},  // an icon without words is found only by its key with spaces
      {"money off", {"money_off"}},
      {"broken", {"broken_image"}},
      {"zzz", {}},
  };
  for (const Case& c : cases) {
    QStringList hits;
    for (const QString& k : expIconKeys())
      if (expIconHit(k, QString::fromUtf8(c.query))) hits << k;
    EXPECT_EQ(hits, c.hits) << c.query;
  }
  // "bij" finds what "bijli" finds.
  int n = 0;
  for (const QString& k : expIconKeys()) n += expIconHit(k, QStringLiteral("bij"));
  EXPECT_EQ(n, 4);
  for (const QString& k : expIconKeys()) EXPECT_TRUE(expIconHit(k, QString()));
}

TEST(ExpenseIconWords, Groups) {
  const Strings& s = stringsFor(AppLanguage::en);
  const auto all = expIconPickerGroups(s, QString());
  QStringList keys;
  int icons = 0;
  for (const auto& g : all) {
    keys << g.key;
    icons += int(g.icons.size());
  }
  QStringList themed;
  for (const auto& g : expIconGroups()) themed << g.key;
  EXPECT_EQ(keys, themed + QStringList{"__other__"});
  EXPECT_EQ(all.last().label, "Other");
  EXPECT_EQ(icons, expIconKeys().size());  // every icon once
  // A query keeps only the groups that still hold an icon.
  const auto rent = expIconPickerGroups(s, QStringLiteral("kiraya"));
  QStringList found;
  for (const auto& g : rent) found += g.icons;
  EXPECT_TRUE(found.contains("home_work"));
  EXPECT_TRUE(found.contains("local_taxi"));
  for (const auto& g : rent) EXPECT_FALSE(g.icons.isEmpty());
  EXPECT_TRUE(expIconPickerGroups(s, QStringLiteral("qqqq")).isEmpty());
}

class ExpenseIconPickerTest : public test::WalletFixture {
 protected:
  std::unique_ptr<ExpenseIconPickerScreen> open(std::optional<QString> icon, std::optional<QString> color) {
    auto s = std::make_unique<ExpenseIconPickerScreen>(*container, icon, color);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
};

TEST_F(ExpenseIconPickerTest, SearchHighlightAndTap) {
  auto screen = open(QStringLiteral("bolt"), QStringLiteral("10B981"));
  EXPECT_EQ(screen->title(), "Choose icon");
  EXPECT_EQ(screen->previewColor(), QColor(0x10, 0xB9, 0x81));
  EXPECT_FALSE(screen->clearButton()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->groups().size(), expIconGroups().size() + 1);
  EXPECT_FALSE(screen->grid()->cellRect("bolt").isEmpty());

  screen->searchField()->setText("  BIJLI ");
  screen->renderNow();
  EXPECT_EQ(screen->query(), "bijli");
  EXPECT_TRUE(screen->clearButton()->isVisibleTo(screen.get()));
  EXPECT_TRUE(screen->grid()->cellRect("home_work").isEmpty());
  EXPECT_FALSE(screen->grid()->cellRect("solar_power").isEmpty());

  screen->searchField()->setText("nothing like it");
  screen->renderNow();
  EXPECT_TRUE(screen->message()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->message()->text(), "No icon found");
  screen->clearButton()->click();
  screen->renderNow();
  EXPECT_EQ(screen->query(), "");
  EXPECT_TRUE(screen->searchField()->text().isEmpty());
  EXPECT_FALSE(screen->message()->isVisibleTo(screen.get()));

  // A tap on the highlighted cell still answers its key.
  const QRect cell = screen->grid()->cellRect("bolt");
  QTest::mouseClick(screen->grid(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(screen->chosen(), "bolt");
}

TEST_F(ExpenseIconPickerTest, NoIconBadColourAndRights) {
  auto screen = open(std::nullopt, QStringLiteral("not a colour"));
  EXPECT_EQ(screen->previewColor(), sky().primary);
  EXPECT_FALSE(screen->currentIcon());
  asStaff({{"view_expenses", "true"}});
  screen->renderNow();
  EXPECT_TRUE(screen->groups().isEmpty());
  EXPECT_EQ(screen->message()->text(), "You don't have access to this");
  EXPECT_TRUE(screen->findChild<QLabel*>("expenseIconMessageLock")->isVisibleTo(screen.get()));
  EXPECT_FALSE(screen->searchField()->isVisibleTo(screen.get()));
}

TEST_F(ExpenseIconPickerTest, Looks) {
  auto screen = open(QStringLiteral("local_cafe"), QStringLiteral("F59E0B"));
  eachLook([&](QString suffix, QSize size) {
    suffix.replace(QStringLiteral("_1100"), QStringLiteral("_1280"));
    screen->resize(size.width() == 1100 ? QSize(1280, 800) : size);
    settle();
    screen->scheduleRender();
    screen->renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "expense_icon_picker" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
