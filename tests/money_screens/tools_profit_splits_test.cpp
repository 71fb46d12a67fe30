// Saved profit splits: the search, the percent and file name, the text receipt, the
// roll document, the list and its search box, the detail's picture drawn once per
// signature or the on-screen receipt, deleting with the posted lines, the sheet that
// adds shares to the khatas once, and looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_png.h"
#include "core/repos/investor_repo.h"
#include "core/tools/investor_math.h"
#include "features/common/kit/snack_bar.h"
#include "features/tools/profit_post_sheet.h"
#include "features/tools/profit_split_doc.h"
#include "features/tools/profit_split_screens.h"
#include "support/printed_texts.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Tests saved profit splits on two levels. The plain tests build rows by hand with psShare() and
// psSplit() and feed them to the search, the text receipt and the roll document, with no database.
// The fixture tests save splits through the repository and drive the list, the detail page and the
// post sheet, reading the tables afterwards. Whether pages can be turned into pictures is a switch
// shared by the whole process, so the fixture puts it off before and after each test and a test
// that wants the picture turns it on itself.
db::ProfitSplitShare psShare(const QString& id, const QString& name, qint64 share, qint64 bp, qint64 capital = 0,
                             qint64 work = 0, const QString& kind = QStringLiteral("sleeping"),
                             std::optional<QString> shop = std::nullopt, std::optional<QString> investor = QStringLiteral("i")) {
  const QDateTime t = QDateTime(QDate(2025, 3, 5), QTime(12, 0));
  return db::ProfitSplitShare(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "sp", investor, name,
                              shop, kind, capital, share, work, bp);
}
// One noon timestamp fills each of the date columns that is set. Noon keeps the day the same even
// where a reader shifts the time by a few hours.
db::ProfitSplit psSplit(const QString& id, std::optional<QString> note, qint64 profit, qint64 work, QDate day) {
  const QDateTime t(day, QTime(12, 0));
  return db::ProfitSplit(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", note, profit, work, 0, t);
}

TEST(ProfitSplitDoc, SearchPercentAndFileName) {
  const QList<db::ProfitSplit> splits{psSplit("a", "Eid season", 100, 0, QDate(2025, 3, 15)),
                                      psSplit("b", std::nullopt, 200, 0, QDate(2024, 3, 15)),
                                      psSplit("c", "July", 300, 0, QDate(2025, 7, 1))};
  // Only split c has an entry here, so the search also has to cope with splits whose id is not in
  // the hash. Names and shop names are found through these shares, notes and dates through the
  // split.
  const QHash<QString, QList<db::ProfitSplitShare>> shares{
      {"c", {psShare("s1", "Bilal Ahmed", 300, 10000, 0, 0, "working", QStringLiteral("Ahmed Traders"))}}};
  auto ids = [&](const QString& q) {
    QStringList out;
    for (const auto& sp : filterSplits(splits, shares, q)) out << sp.id();
    return out.join(',');
  };
  // A query of nothing but spaces counts as no query and gives back the full list in its order.
  EXPECT_EQ(ids("  "), "a,b,c");
  EXPECT_EQ(ids("EID"), "a");
  EXPECT_EQ(ids("15/03"), "a,b");  // the date as dd/MM/yyyy, any year
  EXPECT_EQ(ids("bilal"), "c");
  EXPECT_EQ(ids("traders"), "c");
  EXPECT_EQ(ids("zz"), "");
  // Shares are in hundredths of a percent. A whole percent drops its decimals, anything else shows
  // both of them: 2500 is "25%", but 1250 is "12.50%" and not "12.5%".
  for (const auto& [bp, text] : {std::pair{2500, "25%"}, {3333, "33.33%"}, {1250, "12.50%"}, {0, "0%"}})
    EXPECT_EQ(splitSharePercent(bp), text);
  EXPECT_EQ(profitSplitFilename(psSplit("x", std::nullopt, 1, 0, QDate(2025, 3, 5))), "profit-split-05-03-2025.pdf");
  // Going from 8 to 9 halves the resolution, 367.5 to 183.75. The split between two people in the
  // detail test is drawn at the full 367.5.
  EXPECT_EQ(profitSplitPreviewDpi(8), 367.5);
  EXPECT_EQ(profitSplitPreviewDpi(9), 183.75);
  // what the post sheet adds: not added yet, with an investor, not 0
  const QList<db::ProfitSplitShare> post{psShare("p1", "A", 100, 0), psShare("p2", "B", 0, 0), psShare("p3", "C", -50, 0),
                                         psShare("p4", "D", 70, 0, 0, 0, "sleeping", std::nullopt, std::nullopt)};
  QStringList left;
  // p1 is already added, p2 is 0 and p4 has no investor to add it to. p3 stays although it is -50:
  // a loss goes to the khata as well.
  for (const auto& sh : sharesToPost(post, {"p1"})) left << sh.id();
  EXPECT_EQ(left.join(','), "p3");
}

TEST(ProfitSplitDoc, TextReceipt) {
  const Strings& s = stringsFor(AppLanguage::en);
  const auto split = psSplit("x", QStringLiteral("  Eid  "), 800000, 200000, QDate(2025, 3, 5));
  // Of 800000 the work share takes 200000, leaving 600000. Bilal's 500000 is his 200000 for work
  // plus 300000 from the rest. The 30% on the receipt is the stored 3000 printed as it is, not
  // worked out again from the amounts.
  const QList<db::ProfitSplitShare> shares{psShare("1", "Bilal", 500000, 3000, 100000, 200000, "working", "Shop"),
                                           psShare("2", "Asad", 300000, 3000, 100000)};
  const QString text = receiptText("PKR", s, shares, "  Noor Store ", split, "qirvane.app");
  const QStringList lines = text.split('\n');
  ASSERT_GE(lines.size(), 13);
  EXPECT_EQ(lines[0], "\U0001F3EA Noor Store");
  EXPECT_EQ(lines[1], "Investor Profit · 05/03/2025");
  EXPECT_EQ(lines[2], "Eid");
  EXPECT_EQ(lines[4], "Profit to divide: Rs 8,000");
  EXPECT_EQ(lines[5], "Work share: Rs 2,000");
  EXPECT_EQ(lines[6], "Left to divide: Rs 6,000");
  EXPECT_EQ(lines[8], "1. Bilal (Shop)");
  EXPECT_EQ(lines[9], "   Rs 5,000  (Work share Rs 2,000 + 30%)");
  EXPECT_EQ(lines[11], "   Rs 3,000  (30%)");
  EXPECT_EQ(lines[13], "Total: Rs 8,000");
  EXPECT_FALSE(text.endsWith('\n'));
  // a loss, no business name, no note
  const QString loss = receiptText("PKR", s, {psShare("1", "Asad", -5000, 10000, 100)}, "",
                                   psSplit("y", "   ", -5000, 0, QDate(2025, 3, 5)), "qirvane.app");
  // With no business name and a note of only spaces, neither leaves an empty line behind: the text
  // starts at the title and the rule follows at once.
  EXPECT_TRUE(loss.startsWith("Investor Profit · 05/03/2025\n- - -"));
  EXPECT_TRUE(loss.contains("Loss to divide: \u2212Rs 50"));
}

TEST(ProfitSplitDoc, RollDocument) {
  const auto split = psSplit("x", QStringLiteral("Eid"), 800000, 200000, QDate(2025, 3, 5));
  QList<db::ProfitSplitShare> shares;
  for (int i = 0; i < 9; ++i) shares << psShare(QString::number(i), "Investor " + QString::number(i), 80000, 1000, 10000);
  const QByteArray bytes = buildProfitSplitPdfBytes({}, "PKR", stringsFor(AppLanguage::en), shares, split);
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(pdf::pdfPageCount(bytes), 1);  // one roll, as long as its content
  // At 72 dots per inch one pixel is one point, so the width can be checked in millimetres: 80 /
  // 25.4 x 72 = 226.8, which rounds to 227.
  const QImage page = QImage::fromData(pdf::rasterFirstPageWhitePng(bytes, 72));
  EXPECT_NEAR(page.width(), 227, 1);  // 80 mm
  EXPECT_GT(page.height(), 400);      // nine people make a long roll
}

// The roll as printed: the title block, the note, the figure to divide, each person's
// name, share and percentage, and the parts under a share.
TEST(ProfitSplitDoc, TextsPrintAtTheirSizes) {
  // There is no work share, so each share comes from capital alone: 500000 of 800000 is 62.50%.
  // His 50000 of capital is the "Rs 500" among the parts.
  const auto split = psSplit("x", QStringLiteral("Eid"), 800000, 0, QDate(2025, 3, 5));
  const QList<db::ProfitSplitShare> shares{psShare("1", "Asad Khan", 500000, 6250, 50000, 0, "sleeping", QStringLiteral("Khan Store")),
                                           psShare("2", "Bilal", 300000, 3750, 30000)};
  test::expectPrinted(buildProfitSplitPdfBytes({}, "PKR", stringsFor(AppLanguage::en), shares, split),
                      {{"PROFIT", 11, true},
                       {"05/03/2025", 7.5, false},
                       {"Eid", 8, false},
                       {"Rs 8,000", 17, true},
                       {"Asad Khan", 8.5, true},
                       {"Khan Store", 6.8, false},
                       {"Rs 5,000", 10, true},
                       {"62.50%", 6.8, false},
                       {"Investment amount", 6.8, false},
                       {"Rs 500", 6.8, true}},
                      "profit split");
}

class ProfitSplitsTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    pdf::DocPngSupport::instance().set(false);
  }
  void TearDown() override {
    pdf::DocPngSupport::instance().set(false);
    WalletFixture::TearDown();
  }
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  QString investor(const QString& name, qint64 capital) {
    InvestorDetails d;
    d.name = name;
    d.amountPaisa = capital;
    return inv().createInvestor("u1", "biz", d);
  }
  // Takes the road of a real calculation: stakes from the investors' capital at this moment,
  // splitInvestorProfit() for the shares, then the repository. The ids must belong to existing
  // investors; a negative profit saves a loss.
  QString saveSplit(const QStringList& ids, qint64 profit, std::optional<QString> note = std::nullopt) {
    QList<InvestorStake> stakes;
    for (const QString& id : ids) {
      const auto i = inv().getInvestor(id);
      stakes << InvestorStake{id, i->name(), std::nullopt, i->amountPaisa()};
    }
    return inv().saveSplit("u1", "biz", note, splitInvestorProfit(stakes, profit));
  }
  // The size comes first so that all remaining arguments can be forwarded to the screen's
  // constructor after the container. It returns only after the screen has loaded and been drawn.
  template <typename S, typename... A>
  std::unique_ptr<S> open(QSize size, A&&... args) {
    auto s = std::make_unique<S>(*container, std::forward<A>(args)...);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    s->renderNow();
    settle();
    return s;
  }
  // Searches all widgets of the application instead of the screen's children. Null means no sheet
  // is visible, so tests poll it both for the sheet to open and for it to close.
  static PostProfitSheet* postSheet() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<PostProfitSheet*>(w); p && p->isVisible()) return p;
    return nullptr;
  }
  // No host and no current message both give an empty string, so this can be polled from before
  // the first message appears.
  static QString snackOf(QWidget* w) {
    auto* host = SnackBarHost::of(w->window());
    return host && host->current() ? host->current()->message() : QString();
  }
};

TEST_F(ProfitSplitsTest, ListTotalAndSearch) {
  const QString a = investor("Asad", 1'000'000), b = investor("Bilal", 3'000'000);
  for (int i = 0; i < 4; ++i) saveSplit({a, b}, 100'000, QStringLiteral("Month %1").arg(i));
  auto screen = open<ProfitSplitsScreen>({390, 844});
  EXPECT_EQ(screen->totalDivided(), 400'000);
  EXPECT_FALSE(screen->search()->isVisibleTo(screen.get()));  // four: no search box
  // The fifth split brings the search box. Being a loss, it also lowers the total: 400000 - 50000
  // = 350000.
  saveSplit({a}, -50'000, QStringLiteral("Eid loss"));
  ASSERT_TRUE(test::waitFor([&] { return screen->shownSplits().size() == 5; }));
  screen->renderNow();
  EXPECT_TRUE(screen->search()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->totalDivided(), 350'000);
  screen->search()->setText("eid");
  ASSERT_EQ(screen->shownSplits().size(), 1);
  EXPECT_EQ(screen->shownSplits().first().profitPaisa(), -50'000);
  screen->search()->setText("nobody");
  screen->renderNow();
  settle();
  EXPECT_TRUE(screen->shownSplits().isEmpty());
  EXPECT_NE(screen->findChild<QWidget*>("psNoResults"), nullptr);
  EXPECT_EQ(screen->totalDivided(), 350'000);  // the total stays
}

TEST_F(ProfitSplitsTest, DetailPictureReceiptAndDelete) {
  const QString a = investor("Asad", 1'000'000), b = investor("Bilal", 3'000'000);
  const QString id = saveSplit({a, b}, 100'000, QStringLiteral("March"));
  // without page pictures: the on-screen receipt, no document built
  auto plain = open<ProfitSplitDetailScreen>({390, 844}, id);
  ASSERT_TRUE(test::waitFor([&] { return plain->preview() && plain->preview()->fallback(); }));
  // Without pictures nobody would see the document, so it must not be built at all.
  EXPECT_EQ(plain->preview()->builds(), 0);
  plain.reset();
  // with them: drawn once per signature
  pdf::DocPngSupport::instance().set(true);
  auto screen = open<ProfitSplitDetailScreen>({390, 844}, id);
  ASSERT_TRUE(test::waitFor([&] { return screen->preview() && screen->preview()->picture().has_value(); }));
  EXPECT_EQ(screen->preview()->builds(), 1);
  EXPECT_EQ(screen->preview()->lastDpi(), 367.5);
  // Drawing twice more with nothing changed must leave the count at 1; otherwise every redraw
  // would build the document and turn it into a picture again.
  screen->renderNow();
  screen->renderNow();
  EXPECT_EQ(screen->preview()->builds(), 1);
  // posted lines go with the split
  const auto split = inv().getSplit(id);
  inv().postSplitToProfiles("u1", "biz", inv().sharesOf(id), *split);
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE split_share_id IS NOT NULL AND deleted_at IS NULL"), 2);
  screen->deleteSplit();
  // answer() is tried until the question is up. After "no" the page must be back at rest, neither
  // deleting nor gone, so that the second deleteSplit() can ask again.
  ASSERT_TRUE(test::waitFor([&] { return answer(false); }));
  EXPECT_FALSE(screen->deleting());
  EXPECT_FALSE(screen->gone());
  screen->deleteSplit();
  ASSERT_TRUE(test::waitFor([&] { return answer(true); }));
  ASSERT_TRUE(test::waitFor([&] { return screen->gone(); }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE split_share_id IS NOT NULL AND deleted_at IS NULL"), 0);
  screen->renderNow();
  EXPECT_NE(screen->findChild<QWidget*>("psDeleted"), nullptr);
  // an unknown split says so
  auto unknown = open<ProfitSplitDetailScreen>({390, 844}, QStringLiteral("nope"));
  // open() waits for loaded(), so an id that does not exist must still finish loading and then
  // report itself as gone.
  EXPECT_TRUE(unknown->gone());
}

TEST_F(ProfitSplitsTest, PostSheetAddsMissingSharesOnce) {
  const QString a = investor("Asad", 1'000'000), b = investor("Bilal", 3'000'000);
  // The stakes are 1 to 3, so the loss of 40000 falls as 10000 on Asad and 30000 on Bilal.
  const QString id = saveSplit({a, b}, -40'000);  // a loss
  // calculated forty days ago
  const qint64 at = count("SELECT calculated_at FROM profit_splits");
  const qint64 shift = 40 * 86400 * (at > 100'000'000'000 ? 1000 : 1);
  db->connection().exec(QStringLiteral("UPDATE profit_splits SET calculated_at = %1").arg(at - shift));
  const QDate day = inv().getSplit(id)->calculatedAt().toLocalTime().date();
  ASSERT_EQ(day, QDate::currentDate().addDays(-40));
  auto screen = open<ProfitSplitDetailScreen>({390, 844}, id);
  screen->post();
  ASSERT_TRUE(test::waitFor([&] { return postSheet() != nullptr; }));
  postSheet()->post();
  ASSERT_TRUE(test::waitFor([&] { return postSheet() == nullptr; }));
  ASSERT_TRUE(test::waitFor([&] { return snackOf(screen.get()) == "Profit added to 2 profiles"; }));
  // A loss keeps the kind profit_add and carries its minus in the amount; there is no separate
  // kind for it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add' AND amount_paisa < 0 AND deleted_at IS NULL"), 2);
  for (const auto& t : inv().txnsOf(a))
    if (t.kind() == "profit_add") {
      // The line is dated by the day the split was calculated, not the day somebody pressed the
      // button.
      EXPECT_EQ(t.txDate().toLocalTime().date(), day);
    }
  // all added: only the message, no sheet
  screen->post();
  ASSERT_TRUE(test::waitFor([&] { return snackOf(screen.get()) == "Nothing left to add"; }));
  // The message alone does not prove that no sheet follows; settle() gives one the chance to
  // appear before its absence is checked.
  settle();
  EXPECT_EQ(postSheet(), nullptr);
}

// A post that cannot be written keeps the sheet open with its button working again and
// says why; the next tap, once the write goes through, adds the shares.
TEST_F(ProfitSplitsTest, APostThatFailsKeepsTheSheetAndCanBeTriedAgain) {
  const QString a = investor("Asad", 1'000'000), b = investor("Bilal", 3'000'000);
  const QString id = saveSplit({a, b}, 80'000);
  auto screen = open<ProfitSplitDetailScreen>({390, 844}, id);
  // SQLite raises the error inside the insert itself, so the failure comes up through the real
  // write path. It is set after the investors are made, because their opening lines go into the
  // same table, and a TEMP trigger exists only on this connection.
  db->connection().exec("CREATE TEMP TRIGGER boom BEFORE INSERT ON investor_txns BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  screen->post();
  ASSERT_TRUE(test::waitFor([&] { return postSheet() != nullptr; }));
  PostProfitSheet* sheet = postSheet();
  sheet->post();
  settle();
  // The same pointer, not just some sheet: it must have stayed open and not been closed and opened
  // again.
  ASSERT_EQ(postSheet(), sheet);
  auto* button = sheet->findChild<QPushButton*>("postProfitButton");
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());
  auto* snack = SnackBarHost::of(sheet->window())->current();
  ASSERT_TRUE(snack);
  EXPECT_TRUE(snack->isError());
  EXPECT_EQ(snack->message(), "Something went wrong") << "the database's words go to the log only";
  // No share may stay behind from the failed try. If one did, the retry would find less to add and
  // the count of 2 at the end would not show a full second attempt.
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add'"), 0);
  db->connection().exec("DROP TRIGGER boom");
  // Clicks the button instead of calling post(), which shows that the button itself works again
  // after the failure.
  button->click();
  ASSERT_TRUE(test::waitFor([&] { return postSheet() == nullptr; }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM investor_txns WHERE kind = 'profit_add' AND deleted_at IS NULL"), 2);
}

TEST_F(ProfitSplitsTest, Looks) {
  const QString a = investor("Asad Mehmood", 3'000'000), b = investor("Bilal", 1'000'000);
  const QString c = investor("Chaudhry Nadeem", 250'000);
  // The list gets a profit and a loss, so both appear in its pictures; the detail page below shows
  // the loss.
  saveSplit({a, b, c}, 4'500'000, QStringLiteral("Eid season"));
  const QString id = saveSplit({a, b}, -120'000);
  eachLook([&](const QString& suffix, QSize size) {
    const QSize shot = size.width() > 1000 ? QSize(1280, 800) : size;
    auto list = open<ProfitSplitsScreen>(shot);
    EXPECT_GT(QFileInfo(test::savePng(list.get(), "tools_profit_splits" + suffix)).size(), 0);
    auto detail = open<ProfitSplitDetailScreen>(shot, id);
    // Pictures are off at this point, so the page settles on the on-screen receipt, and that is
    // what gets saved.
    ASSERT_TRUE(test::waitFor([&] { return detail->preview() && detail->preview()->fallback(); }));
    settle();
    EXPECT_GT(QFileInfo(test::savePng(detail.get(), "tools_profit_split_receipt" + suffix)).size(), 0);
  });
  // Turned on only after the loop, whose wait for fallback() relies on pictures being off.
  pdf::DocPngSupport::instance().set(true);
  Language english(*container, AppLanguage::en);
  auto detail = open<ProfitSplitDetailScreen>({390, 844}, id);
  ASSERT_TRUE(test::waitFor([&] { return detail->preview() && detail->preview()->picture().has_value(); }));
  detail->renderNow();
  settle();
  EXPECT_GT(QFileInfo(test::savePng(detail.get(), "tools_profit_split_picture_en_light_390")).size(), 0);
  // savePng() is called again for the path it returns. The roll's own picture is written beside
  // the screenshot, exactly as the preview holds it and not scaled to the page.
  QFile raw(QFileInfo(test::savePng(detail.get(), "tools_profit_split_picture_en_light_390")).absolutePath() + "/tools_profit_split_roll.png");
  if (raw.open(QIODevice::WriteOnly)) raw.write(*detail->preview()->picture());
}

}  // namespace
}  // namespace qirvane
