// The investor page: figures and lines, the banner that mends a stored capital the
// ledger does not add up to, a deleted investor, and looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "core/format/date_format.h"
#include "core/text/auto_text.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/tab_slide.h"

#include "core/repos/investor_repo.h"
#include "features/tools/investor_detail_screen.h"
#include "features/tools/investor_details_tab.h"
#include "features/tools/investor_filter_pages.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Time that moves only when a test says so.
class StepClock : public Clock {
 public:
  // The fling test adds to ms between mouse moves, so the speed of a drag comes from chosen
  // numbers and not from how fast the machine runs.
  qint64 nowMs() const override { return ms; }
  qint64 ms = 1'750'000'000'000;
};

// Adds shortcuts to the wallet fixture for the investor tests. Investors are written through the
// repository, and a page is then opened on the same container, so it reads what the test has just
// stored.
class InvestorDetailTest : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  // Returns a page that is ready to inspect: it waits until the data is loaded and then renders at
  // once. The caller owns the page, and a test that changes data later has to wait and render
  // again itself.
  std::unique_ptr<InvestorDetailScreen> open(const QString& id, QSize size = {390, 844}) {
    auto s = std::make_unique<InvestorDetailScreen>(*container, id);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    s->renderNow();
    return s;
  }
  // Creates an investor with a phone and a starting capital in paisa, and returns his id. An
  // opening of 10000 also writes a ledger line, so one further entry gives two lines.
  QString make(const QString& name, qint64 opening) {
    InvestorDetails d;
    d.name = name;
    d.amountPaisa = opening;
    d.phone = "03001234567";
    return inv().createInvestor("u1", "biz", d);
  }
};

TEST_F(InvestorDetailTest, FiguresLinesAndTheMendingLine) {
  const QString id = make("Sana", 10000);
  // Added profit is not capital. It shows in the totals but leaves the stored capital and the
  // ledger's capital equal, so the mismatch stays 0.
  inv().addTxn("u1", 3000, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd, QDateTime::currentDateTime());
  auto screen = open(id);
  EXPECT_EQ(screen->lines().size(), 2);
  EXPECT_EQ(screen->totals().profitAddedPaisa, 3000);
  EXPECT_EQ(screen->mismatch(), 0);
  EXPECT_EQ(investorTxnLabel(stringsFor(AppLanguage::en), "profit_add"), "Profit added");
  // A kind without a label of its own is shown by its raw key.
  EXPECT_EQ(investorTxnLabel(stringsFor(AppLanguage::en), "odd"), "odd");
  // the stored capital drifts from the ledger (an older release, a pulled row)
  db->connection().exec(QStringLiteral("UPDATE investors SET amount_paisa = 15000 WHERE id = '%1'").arg(id));
  // The raw SQL above goes past the repository, so the change of table is announced by hand for
  // the open page to read it again. The mismatch is then stored minus ledger: 15000 - 10000 =
  // 5000.
  db->announce({QStringLiteral("investors")});
  ASSERT_TRUE(test::waitFor([&] { return screen->mismatch() == 5000; }));
  screen->renderNow();
  EXPECT_NE(screen->findChild<QWidget*>("invDriftBanner"), nullptr);
  screen->writeMissingLine();
  ASSERT_TRUE(test::waitFor([&] { return screen->lines().size() == 3 && screen->mismatch() == 0; }));
  // The mending line brings the ledger up to the stored capital. It must not raise the stored
  // figure as well, which would give 20000.
  EXPECT_EQ(inv().getInvestor(id)->amountPaisa(), 15000);
  // deleted elsewhere: the page says so
  inv().deleteInvestor(*inv().getInvestor(id), "u1");
  // The page is still open when its investor is deleted, so it has to notice by itself and replace
  // its content with the message.
  ASSERT_TRUE(test::waitFor([&] { return screen->gone(); }));
  screen->renderNow();
  EXPECT_NE(screen->findChild<QWidget*>("invDetailDeleted"), nullptr);
}

// The hero: his avatar and name over the shop name and the phone, whose tap dials it.
TEST_F(InvestorDetailTest, TheHeroNamesHimAndItsPhoneDials) {
  // A registry of the test's own stands in for the current one, so that launches are recorded and
  // nothing is really opened. The previous one is kept to be put back.
  PluginRegistry registry;
  PluginRegistry* previous = PluginRegistry::instance();
  PluginRegistry::setInstance(&registry);
  QStringList opened;
  registry.registrarFor(QStringLiteral("UrlLauncherPlugin"))
      ->channel(channels::urlLauncher())
      .onSync(QStringLiteral("launch"), [&opened](const QVariantMap& a) -> QVariant {
        // Keeps the address of each launch and answers true, as a launch that worked.
        opened << a.value(QStringLiteral("url")).toString();
        return true;
      });
  InvestorDetails d;
  d.name = "Sana";
  // The spaces around the shop name must be gone in the hero.
  d.shopName = "  Sana Cloth  ";
  d.phone = "03001234567";
  const QString id = inv().createInvestor("u1", "biz", d);
  auto screen = open(id);
  auto* avatar = screen->findChild<AvatarCircle*>("invHeroAvatar");
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->initial(), "S");
  auto* name = screen->findChild<AutoText*>("invHeroName");
  auto* shop = screen->findChild<AutoText*>("invHeroShop");
  ASSERT_TRUE(name && shop);
  EXPECT_EQ(name->content().text, "Sana");
  EXPECT_EQ(shop->content().text, "Sana Cloth");
  EXPECT_TRUE(test::waitFor([&] { return name->geometry().bottom() < shop->geometry().top(); })) << "the name above the shop";
  auto* phone = screen->findChild<QPushButton*>("invHeroPhone");
  ASSERT_TRUE(phone);
  EXPECT_EQ(phone->text(), "03001234567");
  phone->click();
  settle();
  EXPECT_EQ(opened, QStringList{"tel:03001234567"});
  // The doors at the right are round icons named for screen readers; WhatsApp falls back
  // to the phone.
  auto* call = screen->findChild<QPushButton*>("invHeroCall");
  auto* wa = screen->findChild<QPushButton*>("invHeroWhatsapp");
  ASSERT_TRUE(call && wa);
  EXPECT_TRUE(call->text().isEmpty() && wa->text().isEmpty());
  EXPECT_EQ(call->accessibleName(), "Call");
  EXPECT_EQ(wa->accessibleName(), "WhatsApp");
  // No WhatsApp number was given, so this has to use the phone. The check looks for the number
  // without its leading 0, so it holds whether a 0 or a country code stands in front.
  wa->click();
  settle();
  // One launch came from the phone number and one from WhatsApp. The call button was only
  // inspected, not clicked.
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened.last().contains("3001234567")) << opened.last().toStdString();
  // Nothing on the page is pushed past a phone-wide window, in the longest language.
  Language urdu(*container, AppLanguage::ur);
  screen->resize(360, 800);
  settle();
  for (const char* part : {"invHero", "invBalanceCard"}) {
    auto* w = screen->findChild<QWidget*>(part);
    ASSERT_TRUE(w) << part;
    // The right edge is mapped into the page's own coordinates, because each part may sit inside
    // other widgets. The wait gives the new width and language time to settle.
    EXPECT_TRUE(test::waitFor([&] { return w->mapTo(screen.get(), QPoint(w->width(), 0)).x() <= screen->width(); }))
        << part << " ends at " << w->mapTo(screen.get(), QPoint(w->width(), 0)).x();
  }
  // The test's registry is a local object, so it must not stay installed after the test ends.
  PluginRegistry::setInstance(previous);
}

// The balance card: the accent's tint only while he has capital; "Profit to pay" in the
// money-out colour while something is owed, else muted.
TEST_F(InvestorDetailTest, TheBalanceCardTintAndTheProfitToPayColour) {
  // The text in what serves as the trace and also as the investor's name, so each case gets an
  // investor of its own.
  struct Case {
    const char* what;
    qint64 opening;
    qint64 profitAdded;
    bool tinted;
    bool owed;
  };
  const Case cases[] = {{"capital and profit owed", 10000, 3000, true, true},
                        {"capital, nothing owed", 10000, 0, true, false},
                        {"no capital", 0, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString id = make(QString::fromLatin1(c.what), c.opening);
    if (c.profitAdded)
      inv().addTxn("u1", c.profitAdded, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd, QDateTime::currentDateTime());
    auto screen = open(id);
    auto* card = screen->findChild<CalcHero*>("invBalanceCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->tinted(), c.tinted);
    // The three pills share one object name. The first and the last are told apart by their place
    // in the list, and the last is the profit still to pay.
    const QList<QWidget*> pills = card->findChildren<QWidget*>("calcHeroStat");
    ASSERT_EQ(pills.size(), 3);
    const QColor fill = pills.last()->property("statFill").value<QColor>();
    EXPECT_EQ(fill, c.owed ? money().negative : sky().muted);
    // A pill without a fill reads as an invalid colour, so the first one must have none of its
    // own.
    EXPECT_FALSE(pills.first()->property("statFill").value<QColor>().isValid());
  }
}

TEST_F(InvestorDetailTest, TheKhataFilterShowsCountsAndThePeriodBand) {
  const QString id = make("Sana", 10000);
  // Fixed days at noon keep the dated lines well inside their day. The opening line is written
  // with today's date, so it is the newest of the three.
  const QDateTime march(QDate(2025, 3, 10), QTime(12, 0));
  inv().addTxn("u1", 50000, "biz", *inv().getInvestor(id), InvestorTxnKind::investIn, march);
  inv().addTxn("u1", 7000, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd, march.addDays(2));
  auto screen = open(id);
  ASSERT_EQ(screen->lines().size(), 3);
  EXPECT_EQ(screen->findChild<QWidget*>("invShowingBar"), nullptr);
  // Amounts are collected in the order shown, so each comparison checks both which lines pass and
  // how they are sorted.
  const auto amounts = [&] {
    QList<qint64> out;
    for (const auto& l : screen->lines()) out << l.amountPaisa();
    return out;
  };
  // only the order: the bar shows n of n, and Clear brings newest first back
  InvestorTxnFilter oldest;
  oldest.sort = "oldest";
  screen->setFilter(oldest);
  screen->renderNow();
  // The investment of 10 March comes first, then the profit of 12 March, and the opening of today
  // last.
  EXPECT_EQ(amounts(), (QList<qint64>{50000, 7000, 10000}));
  auto* showing = screen->findChild<AutoText*>("invShowingText");
  ASSERT_TRUE(showing);
  EXPECT_EQ(showing->content().text, "Showing 3 of 3");
  // a window up to 11 March: the band sums the lines up to the end of that day
  InvestorTxnFilter upTo;
  // An empty time beside a valid date gives midnight at the start of 11 March. The investment of
  // the 10th passes, while the profit of the 12th and today's opening fall outside.
  upTo.to = QDateTime(QDate(2025, 3, 11), {});
  screen->setFilter(upTo);
  screen->renderNow();
  EXPECT_EQ(amounts(), (QList<qint64>{50000}));
  EXPECT_EQ(screen->period(), (InvestorPeriod{50000, 0, 0, 1}));
  auto* band = screen->findChild<QWidget*>("invPeriodBand");
  ASSERT_NE(band, nullptr);
  // its first row: a calendar mark before the window's days
  auto* mark = band->findChild<QLabel*>("invPeriodMark");
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->pixmap().isNull());
  ASSERT_NE(band->findChild<AutoText*>("invPeriodDays"), nullptr);
  // nothing passes
  InvestorTxnFilter big;
  // The largest line is 50000, so a minimum of 1,000,000 leaves none and the page has to say that
  // nothing matches.
  big.minPaisa = 1'000'000;
  screen->setFilter(big);
  screen->renderNow();
  EXPECT_TRUE(screen->lines().isEmpty());
  EXPECT_NE(screen->findChild<QWidget*>("invNoLinesMatch"), nullptr);
  screen->findChild<QPushButton*>("invLineFilterClear")->click();
  // Clear goes back to the default filter and takes effect at once, so the lines are counted
  // without a wait.
  EXPECT_EQ(screen->filter(), InvestorTxnFilter{});
  EXPECT_EQ(screen->lines().size(), 3);
}

// Capital may not fall below zero at any point of the ledger. deleteLine returns the reason for a
// refusal, or an empty text once it has deleted the line.
TEST_F(InvestorDetailTest, DeletingALineHisCapitalNeedsIsRefused) {
  const QString id = make("Sana", 0);
  const QDateTime march(QDate(2025, 3, 10), QTime(12, 0));
  inv().addTxn("u1", 50000, "biz", *inv().getInvestor(id), InvestorTxnKind::investIn, march);
  inv().addTxn("u1", 30000, "biz", *inv().getInvestor(id), InvestorTxnKind::investOut, march.addDays(1));
  auto screen = open(id);
  ASSERT_TRUE(test::waitFor([&] { return screen->lines().size() >= 2; }));
  const auto lineOf = [&](const QString& kind) {
    for (const auto& l : screen->lines())
      if (l.kind() == kind) return l;
    // A lambda that returns a value cannot use the fatal assertions, so it records the failure and
    // still hands back some line.
    ADD_FAILURE() << "no " << kind.toStdString();
    return screen->lines().first();
  };
  // Later counts are taken relative to this one, so they do not depend on whether an opening of 0
  // wrote a line.
  const int before = int(screen->lines().size());
  // With both lines the capital is 50000 - 30000 = 20000. Without the first it would be -30000, so
  // the deletion is refused and the list stays as it was.
  EXPECT_EQ(screen->deleteLine(lineOf("invest_in")),
            "Delete the later lines first \u2014 without this line, his money in the shop goes below zero.");
  EXPECT_EQ(screen->lines().size(), before);
  // the later line goes first, then the earlier one may
  EXPECT_TRUE(screen->deleteLine(lineOf("invest_out")).isEmpty());
  ASSERT_TRUE(test::waitFor([&] { return screen->lines().size() == before - 1; }));
  // With the withdrawal gone, removing the investment leaves 0, which is allowed.
  EXPECT_TRUE(screen->deleteLine(lineOf("invest_in")).isEmpty());
  ASSERT_TRUE(test::waitFor([&] { return screen->lines().size() == before - 2; }));
}

TEST_F(InvestorDetailTest, Looks) {
  const QString id = make("Bilal Ahmed", 1'000'000);
  const QString other = make("Other", 3'000'000);
  inv().addTxn("u1", 120000, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd, QDateTime::currentDateTime(), {},
               QStringLiteral("Eid season"));
  // Each stake takes the investor's stored capital. Here 1,000,000 of 4,000,000 is a quarter, so
  // his part of the 480000 is 120000, the same as the profit line added above.
  QList<InvestorStake> stakes;
  for (const QString& who : {id, other}) {
    const auto i = inv().getInvestor(who);
    stakes << InvestorStake{who, i->name(), std::nullopt, i->amountPaisa()};
  }
  inv().saveSplit("u1", "biz", QStringLiteral("March profit"), splitInvestorProfit(stakes, 480000));
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(id, size.width() > 1000 ? QSize(1280, 800) : size);
    // The calculations can arrive after the page reports itself loaded, so the picture waits for
    // them separately.
    ASSERT_TRUE(test::waitFor([&] { return screen->calculations().size() == 1; }));
    screen->renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(screen.get(), "tools_investor_detail" + suffix)).size(), 0);
  });
}


TEST_F(InvestorDetailTest, TheDetailsTabListsHisParticulars) {
  const Strings& en = stringsFor(AppLanguage::en);
  // Pairs a kind of investor and a stored share with the text expected for it. An empty work means
  // that the row must be missing.
  struct Case {
    const char* what;
    InvestorKind kind;
    WorkShareKind share;
    qint64 value;
    QString work;  // the "Part for running the shop" row; empty: no such row
  };
  // A percentage is stored in hundredths, so 1250 reads 12.50%. An amount is in paisa, so 500000
  // reads Rs 5,000. A working investor whose share kind is none still has his value shown as
  // money, and a sleeping one has no row even with a share stored.
  const Case cases[] = {
      {"sleeping with a share stored", InvestorKind::sleeping, WorkShareKind::percent, 1250, {}},
      {"working, percent", InvestorKind::working, WorkShareKind::percent, 1250, "12.50%"},
      {"working, amount", InvestorKind::working, WorkShareKind::amount, 500000, "Rs 5,000"},
      {"working, none", InvestorKind::working, WorkShareKind::none, 500000, "Rs 5,000"},
  };
  for (const Case& c : cases) {
    InvestorDetails d;
    d.name = "Sana";
    d.kind = c.kind;
    d.workShareKind = c.share;
    d.workShareValue = c.value;
    // WhatsApp is given without a phone, so the list must open with a whatsapp key and have no
    // phone key.
    d.whatsapp = " 03001112223 ";
    const QString id = inv().createInvestor("u1", "biz", d);
    // as another device may store them: a blank text field among them
    db->connection().exec(QStringLiteral("UPDATE investors SET extra_json = '%1' WHERE id = '%2'")
                              .arg(R"([{"label":"City","type":"text","value":"Lahore"},)"
                                   R"({"label":"CNIC","type":"photo","value":"biz/cnic.jpg"},)"
                                   R"({"label":"Blank","type":"text","value":""}])",
                                   id));
    // The row is read after the update, because the list is built from the row it is given.
    const auto row = *inv().getInvestor(id);
    QStringList keys, work;
    // The keys are kept in order, since the sequence of rows is checked as well as their presence.
    // City and the blank field give the two "field" keys.
    for (const auto& r : investorDetailRows(en, row, "PKR")) {
      keys << r.key;
      if (r.key == "work") work << r.value;
    }
    const QString kind = c.kind == InvestorKind::working ? "kind,work" : "kind";
    // no phone row (only WhatsApp), the photo field is no row, a blank field is
    EXPECT_EQ(keys.join(","), "whatsapp," + kind + ",field,field,added") << c.what;
    EXPECT_EQ(work, c.work.isEmpty() ? QStringList{} : QStringList{c.work}) << c.what;
  }
}

// A long value stops at its cap of lines and ends in an ellipsis, not cut mid-line
// at a box's height.
TEST_F(InvestorDetailTest, ADetailRowShowsWholeLinesUpToItsCap) {
  // Eight repeats are enough to pass even the cap of six lines. The text ends in a space that the
  // page trims, which is why the search below compares with the trimmed text.
  const QString longText = QString("Ahmed Traders and General Order Suppliers of Anarkali Bazaar ").repeated(8);
  InvestorDetails d;
  d.name = "Bilal";
  d.shopName = longText;
  d.note = longText;
  const auto row = *inv().getInvestor(inv().createInvestor("u1", "biz", d));
  QWidget host;
  host.resize(360, 800);
  // The tab is built straight into a plain host widget, so its width is set here and no page
  // around it affects the wrapping.
  QWidget* tab = investorDetailsTab(*container, stringsFor(AppLanguage::en), row, "PKR", &host);
  const struct {
    const char* row;
    int lines;
  } cases[] = {{"invDetail_shop_", 2}, {"invDetail_note_", 6}};
  tab->resize(360, 800);
  host.show();
  // Lines are counted after layout, so the resize and show events have to run first.
  QApplication::processEvents();
  for (const auto& c : cases) {
    // A row holds more than one text. The row is found by the start of its name, and the value is
    // then picked by its content.
    AutoText* value = nullptr;
    for (auto* w : tab->findChildren<QWidget*>())
      if (w->objectName().startsWith(c.row))
        for (auto* l : w->findChildren<AutoText*>())
          if (l->text() == longText.trimmed()) value = l;
    ASSERT_NE(value, nullptr) << c.row;
    // This is the cap that was asked for. The checks below confirm what the layout did with it:
    // exactly that many lines, with the end elided.
    EXPECT_EQ(value->content().maxLines, c.lines) << c.row;
    EXPECT_EQ(value->content().overflow, TextOverflow::ellipsis) << c.row;
    EXPECT_EQ(value->item().lineCount(), c.lines) << c.row;
    EXPECT_TRUE(value->item().isElided()) << c.row;
  }
  // The picture is saved for looking at, and nothing checks it.
  test::savePng(&host, QStringLiteral("investor_details_long_360"));
}

TEST_F(InvestorDetailTest, LeavingTheStatementPageBuildsAndLogsNothing) {
  const QString id = make("Sana", 10000);
  auto screen = open(id);
  // Counts the statement entries in the edit log for this investor. Backing out must leave the
  // count at 0.
  const auto statementLogs = [&] {
    return query::scalar<qint64>(db->connection(),
                                 "SELECT COUNT(*) FROM edit_logs WHERE table_name = 'statement' AND row_id = ?", id);
  };
  // Starts the statement, which first shows a filter page. No pointer to that page is returned, so
  // the visible filter body is looked for among all the widgets of the application.
  screen->statement(false);
  InvestorTxnFilterBody* body = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<InvestorTxnFilterBody*>(w); b && b->isVisible()) body = b;
    return body != nullptr;
  }));
  settle();
  QPushButton* back = nullptr;
  // The back button lies outside the body, so the search climbs from parent to parent until one of
  // them contains it.
  for (QWidget* w = body; w && !back; w = w->parentWidget()) back = w->findChild<QPushButton*>("filterBack");
  ASSERT_TRUE(back);
  back->click();
  ASSERT_TRUE(test::waitFor([&] { return !body->isVisible(); }));
  settle();
  EXPECT_EQ(statementLogs(), 0);
  // no progress dialog came up behind the page
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << w->metaObject()->className();
  // Leaving the filter page must not change the filter of the investor page either.
  EXPECT_EQ(screen->filter(), InvestorTxnFilter{});
}

TEST_F(InvestorDetailTest, TheTabsAndHisPhotos) {
  InvestorDetails d;
  d.name = "Bilal Ahmed";
  d.amountPaisa = 500000;
  d.phone = "03001234567";
  d.shopName = "Ahmed Traders";
  d.kind = InvestorKind::working;
  d.workShareKind = WorkShareKind::percent;
  d.workShareValue = 2500;
  d.note = "Pays on the 5th";
  const QString id = inv().createInvestor("u1", "biz", d);
  db->connection().exec(QStringLiteral("UPDATE investors SET extra_json = '%1' WHERE id = '%2'")
                            .arg(R"([{"label":"City","type":"text","value":"Lahore"},)"
                                 R"({"label":"CNIC","type":"photo","value":"biz/cnic.jpg"},)"
                                 R"({"label":"Shop paper","type":"photo","value":""}])",
                                 id));
  // A start date alone is enough for the period band to appear, and the band is needed here to see
  // it go with the change of tab.
  InvestorTxnFilter dated;
  dated.from = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
  auto screen = open(id);
  screen->setFilter(dated);
  screen->renderNow();
  EXPECT_NE(screen->findChild<QWidget*>("invPeriodBand"), nullptr);
  screen->setTab(1);
  screen->renderNow();
  // Widgets dropped with deleteLater still exist until their deferred deletion is delivered.
  // Without this, findChild could still return the old band.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // the band belongs to the khata tab
  EXPECT_EQ(screen->findChild<QWidget*>("invPeriodBand"), nullptr);
  auto* tab = screen->findChild<QWidget*>("invDetailsTab");
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->isVisibleTo(screen.get()));
  // The khata list is hidden on this tab, not destroyed, so it is found and only its visibility is
  // checked.
  EXPECT_FALSE(screen->findChild<QWidget*>("invLines")->isVisibleTo(screen.get()));
  // Tiles are numbered among the photo fields alone. City is a text field, so CNIC is tile 0 and
  // the empty photo is tile 1.
  auto* full = tab->findChild<QWidget*>("invPhotoTile_0");
  auto* blank = tab->findChild<QWidget*>("invPhotoTile_1");
  ASSERT_NE(full, nullptr);
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(full->property("opens").toBool());
  // An empty photo keeps its tile, but the tile does not open anything.
  EXPECT_FALSE(blank->property("opens").toBool());
  EXPECT_EQ(tab->findChild<QWidget*>("invPhotoTile_2"), nullptr);
  eachLook([&](const QString& suffix, QSize size) {
    auto shot = open(id, size.width() > 1000 ? QSize(1280, 800) : size);
    shot->setTab(1);
    shot->renderNow();
    // The change of tab lays a sliding overlay over the page. The picture waits until it has gone,
    // or it would show the change halfway.
    ASSERT_TRUE(test::waitFor([&] { return shot->findChild<TabSlide*>() == nullptr; }));
    settle();
    EXPECT_GT(QFileInfo(test::savePng(shot.get(), "tools_investor_details" + suffix)).size(), 0);
  });
}


TEST_F(InvestorDetailTest, TheCalculationsHeWasIn) {
  const QString id = make("Sana", 300000);
  const QString other = make("Omar", 100000);
  auto screen = open(id);
  // With no calculation saved, the list exists but is hidden.
  EXPECT_FALSE(screen->findChild<QWidget*>("invCalcs")->isVisibleTo(screen.get()));
  // Saves a calculation over both investors from their capital at that moment, 300000 and 100000,
  // and returns its id. A negative profit is a loss.
  const auto save = [&](std::optional<QString> note, qint64 profit) {
    QList<InvestorStake> stakes;
    for (const QString& who : {id, other}) {
      const auto i = inv().getInvestor(who);
      stakes << InvestorStake{who, i->name(), std::nullopt, i->amountPaisa()};
    }
    return inv().saveSplit("u1", "biz", note, splitInvestorProfit(stakes, profit));
  };
  save(QStringLiteral("  March  "), 40000);
  const QString loss = save(std::nullopt, -8000);
  db->connection().exec(
      QStringLiteral("UPDATE profit_splits SET calculated_at = calculated_at + 1000 WHERE id = '%1'").arg(loss));
  // The time of the loss was moved forward with raw SQL so that it is surely the newer of the two,
  // however fast they were saved. The page has to be told of that change.
  db->announce({QStringLiteral("profit_splits")});
  ASSERT_TRUE(test::waitFor([&] { return screen->calculations().size() == 2; }));
  screen->renderNow();
  EXPECT_TRUE(screen->findChild<QWidget*>("invCalcs")->isVisibleTo(screen.get()));
  const auto calcs = screen->calculations();
  // newest first; a calculation without a name goes by its day; his share of the profit
  EXPECT_EQ(calcs[0].share.sharePaisa(), -6000);
  EXPECT_EQ(investorCalcTitle(calcs[0]), formatDate(calcs[0].split.calculatedAt()));
  EXPECT_EQ(investorCalcTitle(calcs[1]), "March");
  EXPECT_EQ(investorCalcSub(calcs[1]), formatDate(calcs[1].split.calculatedAt()) + " \u00B7 75%");
  // a deleted calculation leaves the list; the details tab shows none
  inv().deleteSplit(calcs[0].split, "u1");
  // Deleting through the repository reaches the open page without an announcement from the test.
  ASSERT_TRUE(test::waitFor([&] { return screen->calculations().size() == 1; }));
  screen->setTab(1);
  screen->renderNow();
  // One calculation is still in the list at this point, so it is the tab that hides it.
  EXPECT_FALSE(screen->findChild<QWidget*>("invCalcs")->isVisibleTo(screen.get()));
}

TEST_F(InvestorDetailTest, ALineCardSaysWhereItCameFromAndWhatItLacks) {
  const Strings& en = stringsFor(AppLanguage::en);
  const QString id = make("Sana", 0);
  const QDateTime march(QDate(2025, 3, 10), QTime(12, 0));
  const QString day = formatDate(march);
  // One ledger line and the subtitle expected for it. The wallet and share ids are written later
  // by SQL, and null leaves the column alone.
  struct Case {
    InvestorTxnKind kind;
    qint64 paisa;
    std::optional<QString> note;
    const char* wallet;  // set afterwards, as a synced row may carry it
    const char* share;
    QString sub;
  };
  // Only a profit payment without a wallet says "No account"; the adjustment has none either and
  // stays silent. A note is trimmed, and a blank one adds nothing, not even a separator.
  const Case cases[] = {
      {InvestorTxnKind::profitPay, 5000, std::nullopt, nullptr, nullptr, day + " \u00B7 No account"},
      {InvestorTxnKind::profitPay, 5000, std::nullopt, "w-1", nullptr, day},
      {InvestorTxnKind::profitAdd, 7000, QStringLiteral("  Eid  "), nullptr, "sh-1",
       day + " \u00B7 Eid \u00B7 From a calculation"},
      {InvestorTxnKind::profitAdd, 7000, QStringLiteral("   "), nullptr, nullptr, day},
      {InvestorTxnKind::adjust, -1000, std::nullopt, nullptr, nullptr, day},
  };
  QStringList ids;
  for (const Case& c : cases) {
    if (c.kind == InvestorTxnKind::profitPay)
      inv().addTxn("u1", 900000, "biz", *inv().getInvestor(id), InvestorTxnKind::investIn, march);
    // The id of the new line is kept, because the payment cases also write an investment line that
    // is not under test.
    const QString line = inv().addTxn("u1", c.paisa, "biz", *inv().getInvestor(id), c.kind, march, {}, c.note);
    if (c.wallet)
      db->connection().exec(QStringLiteral("UPDATE investor_txns SET wallet_id = '%1' WHERE id = '%2'").arg(c.wallet, line));
    if (c.share)
      db->connection().exec(
          QStringLiteral("UPDATE investor_txns SET split_share_id = '%1' WHERE id = '%2'").arg(c.share, line));
    ids << line;
  }
  // The page opens after all the raw updates, so it loads the finished rows and needs no
  // announcement.
  auto screen = open(id);
  const QList<db::InvestorTxn> lines = screen->allLines();
  for (int i = 0; i < ids.size(); ++i) {
    // Lines are matched by id. They share one date and are mixed with the extra investments, so
    // their position says nothing sure.
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.id() == ids[i]; });
    ASSERT_NE(it, lines.end()) << i;
    EXPECT_EQ(investorLineSubtitle(en, *it), cases[i].sub) << i;
  }
}

TEST_F(InvestorDetailTest, LinesAndCalculationsScrollWithThePage) {
  const QString id = make("Sana", 300000);
  const QString other = make("Omar", 100000);
  // Twelve lines with long notes and five calculations together are taller than the window, which
  // the last scroll check needs.
  for (int i = 0; i < 12; ++i)
    inv().addTxn("u1", 1000 + i, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd,
                 QDateTime(QDate(2025, 3, 1 + i), QTime(12, 0)), {}, QStringLiteral("A note long enough to wrap onto a second line of its card"));
  for (int n = 0; n < 5; ++n) {
    QList<InvestorStake> stakes;
    for (const QString& who : {id, other}) {
      const auto i = inv().getInvestor(who);
      stakes << InvestorStake{who, i->name(), std::nullopt, i->amountPaisa()};
    }
    inv().saveSplit("u1", "biz", QStringLiteral("Month %1").arg(n), splitInvestorProfit(stakes, 40000 + n));
  }
  auto screen = open(id);
  ASSERT_TRUE(test::waitFor([&] { return screen->calculations().size() == 5; }));
  screen->renderNow();
  settle();
  auto* scroll = screen->findChild<QScrollArea*>("invScroll");
  auto* lines = screen->findChild<QListView*>("invLines");
  auto* calcs = screen->findChild<QListView*>("invCalcs");
  ASSERT_TRUE(scroll && lines && calcs);
  // every row of both lists is laid out in the page's one scroll; neither scrolls alone
  for (QListView* list : {lines, calcs}) {
    EXPECT_TRUE(scroll->widget()->isAncestorOf(list));
    // A maximum of 0 means that the list has nothing to scroll by itself, so its full height is
    // given to the page.
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    // The bottom of the last row has to fit in the viewport, or rows could be cut off with no
    // scroll bar to reach them.
    EXPECT_LE(list->visualRect(last).bottom(), list->viewport()->height());
  }
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // a long subtitle takes a second line: its card is taller than a one-line one
  // (the newest is his starting money, written today: one line)
  EXPECT_EQ(lines->visualRect(lines->model()->index(0, 0)).height(), 58);
  // Index 1 is the entry of 12 March, the newest with a long note.
  EXPECT_GT(lines->visualRect(lines->model()->index(1, 0)).height(), 58);
}

TEST_F(InvestorDetailTest, TheTabsSlideAndFling) {
  const QString id = make("Sana", 300000);
  for (int i = 0; i < 3; ++i)
    inv().addTxn("u1", 1000, "biz", *inv().getInvestor(id), InvestorTxnKind::profitAdd, QDateTime::currentDateTime());
  auto screen = open(id);
  settle();
  // a fling past the first or last tab does nothing; a slow one never turns
  struct Case {
    double velocity;
    int tab;
    bool fromRight;
  };
  const Case cases[] = {
      {300, 0, true}, {-200, 0, true}, {-300, 1, true}, {-900, 1, true}, {200, 1, true}, {300, 0, false},
  };
  // The cases run in order on one page, so each starts from the tab the last one left. Only -300
  // and the final 300 turn it. Flings that are too slow or go past the end also keep the previous
  // slide direction.
  for (const Case& c : cases) {
    const int before = screen->tab();
    screen->fling(c.velocity);
    EXPECT_EQ(screen->tab(), c.tab) << c.velocity;
    EXPECT_EQ(screen->slideFromRight(), c.fromRight) << c.velocity;
    if (screen->tab() != before) {
      // the change slides, then the overlay goes
      auto* slide = screen->findChild<TabSlide*>();
      ASSERT_NE(slide, nullptr) << c.velocity;
      EXPECT_EQ(slide->fromRight(), c.fromRight);
      // The next fling starts only after the overlay has gone, so a later search cannot find an
      // old slide.
      ASSERT_TRUE(test::waitFor([&] { return screen->findChild<TabSlide*>() == nullptr; }));
    }
    screen->renderNow();
  }
  // the slide: from 12 % of the width on the side of the move, fading
  EXPECT_DOUBLE_EQ(TabSlide::inShift(0, true), 0.12);
  // The sign gives the side. Coming from the left starts at -12% of the width and, as from the
  // right, ends at 0.
  EXPECT_DOUBLE_EQ(TabSlide::inShift(0, false), -0.12);
  EXPECT_DOUBLE_EQ(TabSlide::inShift(1, true), 0);
  EXPECT_DOUBLE_EQ(TabSlide::inOpacity(0), 0);
  EXPECT_DOUBLE_EQ(TabSlide::outOpacity(0), 1);
  EXPECT_DOUBLE_EQ(TabSlide::outOpacity(1), 0);
  // a finger over the lines: quick to the left turns to the details, slow does not
  StepClock clock;
  // From here the time between moves is set by the test.
  Clock::setCurrent(&clock);
  // Presses on the list, moves in four equal steps with the clock advanced before each, and
  // releases at the full distance. The speed is dx over four times msPerStep.
  const auto drag = [&](int dx, int msPerStep) {
    QWidget* area = screen->findChild<QListView*>("invLines")->viewport();
    const QPoint at(area->width() / 2, 20);
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    for (int step = 1; step <= 4; ++step) {
      clock.ms += msPerStep;
      const QPointF to(at + QPoint(dx * step / 4, 0));
      // A move has no button as its cause but reports the left one as held, which is how a drag
      // differs from hovering.
      QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(area, &move);
    }
    QTest::mouseRelease(area, Qt::LeftButton, {}, at + QPoint(dx, 0));
    QCoreApplication::processEvents();
  };
  // This is 150 px a second, slower than the fling of 200 that did not turn the tab above.
  drag(-120, 200);  // 120 px in 0.8 s
  EXPECT_EQ(screen->tab(), 0);
  // The same distance in 40 ms is 3000 px a second, well above the 300 that turned it.
  drag(-120, 10);
  EXPECT_EQ(screen->tab(), 1);
  // The clock is a local object, so it is taken out before the test ends.
  Clock::setCurrent(nullptr);
}

}  // namespace
}  // namespace qirvane
