// Presenting a finished document through fake platform plugins: print, save, page
// images, the share sheet when the screen is gone, one presentation at a time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QWidget>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/pdf/pdf_share.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "doc_fixture.h"
#include "features/common/documents/ledger_docs.h"
#include "support/await.h"

#include <qcoro/qcorotimer.h>
#include "support/test_env.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

namespace {

class Presenting : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.registrarFor(QStringLiteral("PrintingPlugin"))
        ->channel(channels::printing())
        .onSync(QStringLiteral("printPdf"), [this](const QVariantMap& a) -> QVariant {
          printed << a.value(QStringLiteral("name")).toString();
          return true;
        })
        .onSync(QStringLiteral("canRasterize"), [](const QVariantMap&) -> QVariant { return true; });
    registry.registrarFor(QStringLiteral("FileSelectorPlugin"))
        ->channel(channels::fileSelector())
        .onSync(QStringLiteral("saveLocation"), [this](const QVariantMap& a) -> QVariant {
          asked << a.value(QStringLiteral("suggestedName")).toString();
          offersAtAsk << offers;
          return saveTo.isEmpty() ? QString() : saveTo + QLatin1Char('/') + a.value(QStringLiteral("suggestedName")).toString();
        })
        .onSync(QStringLiteral("folderLocation"), [this](const QVariantMap& a) -> QVariant {
          folderConfirms << a.value(QStringLiteral("confirmText")).toString();
          offersAtAsk << offers;
          return folderTo;
        });
    registry.registrarFor(QStringLiteral("SharePlugin"))
        ->channel(channels::share())
        .onSync(QStringLiteral("shareFile"), [this](const QVariantMap& a) -> QVariant {
          shared << a.value(QStringLiteral("name")).toString();
          return QStringLiteral("saved");
        });
    ctx.registry = &registry;
    ctx.strings = &stringsFor(AppLanguage::en);
    ctx.snack = [this](const QString& s) { snacks << s; };
    saveTo = test::testDir() + QStringLiteral("/out");
    QDir().mkpath(saveTo);
    folderTo = saveTo;
  }
  static QCoro::Task<DocChoice> choosePrint(const QString&) { co_return DocChoice::Print; }
  static QCoro::Task<DocChoice> chooseDownload(const QString&) { co_return DocChoice::Download; }
  static QCoro::Task<DocChoice> chooseSlowly(const QString&) {
    auto wait = QCoro::sleepFor(std::chrono::milliseconds(30));
    co_await wait;
    co_return DocChoice::Dismissed;
  }

  PluginRegistry registry;
  PresentContext ctx;
  QStringList printed, asked, shared, snacks, folderConfirms;
  QString saveTo;
  QString folderTo;  // the folder the picker answers; empty: cancelled
  int offers = 0;           // how often the screen was told the pages are made
  QList<int> offersAtAsk;   // that count each time a file or folder was asked for
};

TEST_F(Presenting, PrintDownloadAndImages) {
  const DocEnv env = shopEnv();
  ctx.choose = &Presenting::choosePrint;
  test::await(shareSaleInvoicePdf(ctx, env, ledgerKhata(2), party("Star & Co (Pvt)")));
  EXPECT_EQ(printed, QStringList{"invoice-Star-Co-Pvt-.pdf"});
  ctx.choose = &Presenting::chooseDownload;
  test::await(shareStatementPdf(ctx, env, ledgerKhata(4), party("Ali Raza")));
  EXPECT_TRUE(QFile::exists(saveTo + "/qirvane-Ali-Raza.pdf"));
  // Several pages as images: a folder is asked for, never a file name, and every page
  // goes into it named -1, -2, ...
  asked.clear();
  test::await(shareStatementPdf(ctx, env, ledgerKhata(90), party("Ali Raza"), true));
  EXPECT_TRUE(asked.isEmpty()) << "no file name is asked for several pages";
  EXPECT_EQ(folderConfirms, QStringList{stringsFor(AppLanguage::en)[Txt::save]});
  EXPECT_TRUE(QFile::exists(saveTo + "/qirvane-Ali-Raza-1.png"));
  EXPECT_TRUE(QFile::exists(saveTo + "/qirvane-Ali-Raza-3.png"));
  // Each saved file says where it went.
  ASSERT_EQ(snacks.size(), 2);
  EXPECT_TRUE(snacks[0].contains(saveTo)) << snacks[0].toStdString();
  snacks.clear();
  // Too long for images: the snack, and no PDF dialog.
  printed.clear();
  ctx.choose = &Presenting::choosePrint;
  test::await(shareStatementPdf(ctx, env, ledgerKhata(500), party("Ali Raza"), true));
  EXPECT_EQ(snacks, QStringList{stringsFor(AppLanguage::en)[Txt::docMoreThan10Pages]});
  EXPECT_TRUE(printed.isEmpty());
  EXPECT_FALSE(presentingDocument());
}

// The "KHATA CLOSED" mark is the asking member's to print: the screen's context carries
// his mode and right from the program's own container, and an employee without the
// right gets a closing receipt without the mark.
TEST_F(Presenting, TheClosingMarkFollowsTheAskingMembersRight) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/stamp_right.sqlite"), QStringLiteral("stamp_right"));
  DocEnv env = shopEnv();
  env.chrome.business->settingsJson = QStringLiteral(R"({"pdf_docs":{"entry_invoice":{"paper_size":"a5","stamp_color":"blue"}}})");
  KhataDocData kd = ledgerKhata(2);
  kd.khata->balancePaisa = 0;
  struct Case {
    const char* mode;
    bool right;
    bool mark;
  } cases[] = {{"employee", false, false}, {"employee", true, true}, {"shopkeeper", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.right ? " with the right" : " without the right"));
    const bool right = c.right;
    ProviderContainer container(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([right](Ref&, const QString& key) {
          return std::make_shared<bool>(key == u"khata_closed_stamp" ? right : true);
        })});
    container.read(appModeProvider).set(QString::fromLatin1(c.mode));
    QWidget screen;
    setProviderContainer(&screen, &container);
    PresentContext asked = ledgerPresentContext(&screen);
    EXPECT_EQ(asked.appMode, QString::fromLatin1(c.mode));
    asked.registry = &registry;
    asked.strings = ctx.strings;
    asked.choose = &Presenting::chooseDownload;
    const QString file = saveTo + QStringLiteral("/khata-closed-101.pdf");
    QFile::remove(file);
    test::await(shareKhataCloseReceiptPdf(asked, env, kd, party("Ali")));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(markPixels(saved.readAll()) > 50, c.mark);
  }
}

// A PDF that cannot be written where the user chose says so, and the dialog comes back
// for another choice.
TEST_F(Presenting, AFailedDownloadSaysSoAndAsksAgain) {
  const DocEnv env = shopEnv();
  saveTo = test::testDir() + QStringLiteral("/no-such-folder/inner");
  int asks = 0;
  ctx.choose = [&asks](const QString&) -> QCoro::Task<DocChoice> {
    co_return ++asks == 1 ? DocChoice::Download : DocChoice::Dismissed;
  };
  test::await(shareStatementPdf(ctx, env, ledgerKhata(4), party("Ali Raza")));
  EXPECT_EQ(asks, 2) << "the dialog comes back after the failed save";
  EXPECT_EQ(snacks, QStringList{QStringLiteral("Could not save. Please try again.")});
  EXPECT_FALSE(QFile::exists(saveTo + "/qirvane-Ali-Raza.pdf"));
  EXPECT_FALSE(presentingDocument());
}

// Several pages into the picked folder (its path with or without a closing separator);
// the confirm button speaks the current language; a cancel writes nothing.
TEST_F(Presenting, SeveralPagesGoIntoThePickedFolder) {
  const DocEnv env = shopEnv();
  ctx.choose = &Presenting::choosePrint;
  const QString base = test::testDir() + QStringLiteral("/pages");
  struct Case {
    const char* name;
    QString answer;  // what the picker answers
    QString lands;   // where page 1 must land; empty: nowhere
  };
  for (const Case& c : {Case{"plain folder", base + "/a", base + "/a/qirvane-Ali-Raza-1.png"},
                        Case{"ends in a slash", base + "/b/", base + "/b/qirvane-Ali-Raza-1.png"},
                        Case{"cancelled", QString(), QString()}}) {
    SCOPED_TRACE(c.name);
    QDir().mkpath(base + "/a");
    QDir().mkpath(base + "/b");
    folderTo = c.answer;
    test::await(presentDocPngs(ctx, {QByteArray("one"), QByteArray("two")}, QStringLiteral("qirvane-Ali-Raza.pdf")));
    if (c.lands.isEmpty()) continue;
    QFile page(c.lands);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), QByteArray("one"));
    EXPECT_TRUE(QFile::exists(QString(c.lands).replace(QStringLiteral("-1.png"), QStringLiteral("-2.png"))));
  }
  EXPECT_EQ(QDir(base).entryList(QDir::Files).size(), 0) << "nothing written beside the folders";
  ctx.strings = &stringsFor(AppLanguage::ur);
  folderConfirms.clear();
  folderTo.clear();
  test::await(presentDocPngs(ctx, {QByteArray("one"), QByteArray("two")}, QStringLiteral("x.pdf")));
  EXPECT_EQ(folderConfirms, QStringList{stringsFor(AppLanguage::ur)[Txt::save]});
}

// Page images never replace files already in the picked folder. Two customers named in
// Urdu script only get the same statement name; the second one's pages land beside the
// first one's, which stay as they were; one taken name moves the whole set.
TEST_F(Presenting, PageImagesNeverReplaceFilesInTheFolder) {
  const DocEnv env = shopEnv();
  ctx.choose = &Presenting::choosePrint;
  auto contents = [this] {
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(saveTo).entryList(QDir::Files)) {
      QFile f(saveTo + QLatin1Char('/') + name);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      out.insert(name, f.readAll());
    }
    return out;
  };
  test::await(shareStatementPdf(ctx, env, ledgerKhata(90), party("\u0639\u0644\u06CC \u0631\u0636\u0627"), true));
  const QMap<QString, QByteArray> first = contents();
  ASSERT_GE(first.size(), 2);
  EXPECT_TRUE(first.contains("qirvane---1.png"));
  test::await(shareStatementPdf(ctx, env, ledgerKhata(40), party("\u0641\u0627\u0637\u0645\u06C1 \u0628\u06CC"), true));
  QMap<QString, QByteArray> after = contents();
  for (auto it = first.begin(); it != first.end(); ++it) EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
  EXPECT_TRUE(after.contains("qirvane-- (2)-1.png"));
  EXPECT_EQ(after.size() - first.size(), QDir(saveTo).entryList({"qirvane-- (2)-*.png"}, QDir::Files).size());

  struct Case {
    const char* name;
    QString fileName;
    QString there;  // a file already in the folder before the save
    QList<QByteArray> pages;
    QStringList lands;
  };
  const Case cases[] = {
      {"free names", "x.pdf", {}, {"a1", "a2"}, {"x-1.png", "x-2.png"}},
      {"the same again", "x.pdf", {}, {"b1", "b2"}, {"x (2)-1.png", "x (2)-2.png"}},
      {"and again", "x.pdf", {}, {"c1", "c2"}, {"x (3)-1.png", "x (3)-2.png"}},
      {"only a later page taken", "y.pdf", "y-3.png", {"d1", "d2", "d3"}, {"y (2)-1.png", "y (2)-2.png", "y (2)-3.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.there.isEmpty()) {
      QFile f(saveTo + QLatin1Char('/') + c.there);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("kept");
    }
    const QMap<QString, QByteArray> was = contents();
    test::await(presentDocPngs(ctx, c.pages, c.fileName));
    after = contents();
    EXPECT_EQ(after.size(), was.size() + c.pages.size());
    for (auto it = was.begin(); it != was.end(); ++it) EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    for (int i = 0; i < c.lands.size(); ++i) EXPECT_EQ(after.value(c.lands[i]).toStdString(), c.pages[i].toStdString()) << c.lands[i].toStdString();
  }
}

// Pages saved as images are made first, and the screen is told so before the user is
// asked where they go (one page: a file; several: a folder), so that what stood over
// their making can go.
TEST_F(Presenting, PagesAreOfferedOnceMadeAndBeforeTheAsk) {
  ctx.offered = [this] { ++offers; };
  test::await(presentDocPngs(ctx, {QByteArray("one")}, QStringLiteral("x.pdf")));
  test::await(presentDocPngs(ctx, {QByteArray("one"), QByteArray("two")}, QStringLiteral("x.pdf")));
  EXPECT_EQ(offersAtAsk, (QList<int>{1, 2}));
  test::await(presentDocPngs(ctx, {}, QStringLiteral("x.pdf")));
  EXPECT_EQ(offers, 2) << "nothing made, nothing offered";
}

// A long document becomes pictures away from the window: the call hands the window back
// while the pages are drawn, and they are saved once drawn.
TEST_F(Presenting, PagesAreDrawnWhileTheWindowGoesOn) {
  const QByteArray pdf = buildStatementPdfBytes(shopEnv(), ledgerKhata(90), party("Ali Raza"));
  auto drawing = shareDocAsPng(ctx, pdf, QStringLiteral("live.pdf"));
  EXPECT_FALSE(drawing.isReady()) << "the window waits for nothing";
  EXPECT_EQ(test::await(std::move(drawing)), DocPngMiss::none);
  EXPECT_TRUE(QFile::exists(saveTo + "/live-1.png"));
  EXPECT_TRUE(QFile::exists(saveTo + "/live-3.png"));
}

TEST_F(Presenting, GoneScreenSharesTablesAndDropsOthers) {
  ctx.mounted = [] { return false; };
  ctx.choose = &Presenting::choosePrint;
  test::await(shareTablePdf(ctx, shopEnv().chrome, QStringLiteral("qirvane-top-debtors"), topDebtorsTable({{"Ali", "0300", 100}}, "PKR", "Top debtors")));
  EXPECT_EQ(shared, QStringList{"qirvane-top-debtors.pdf"});
  test::await(shareSaleInvoicePdf(ctx, shopEnv(), ledgerKhata(2), party("Ali")));
  EXPECT_TRUE(printed.isEmpty());
  EXPECT_FALSE(test::await(sharePartyStatementPdf(ctx, shopEnv(), {}, party("Ali"))));
}

TEST_F(Presenting, OnePresentationAtATime) {
  ctx.choose = &Presenting::chooseSlowly;
  auto first = presentPdf(ctx, QByteArray("%PDF"), QStringLiteral("a.pdf"));
  EXPECT_TRUE(presentingDocument());
  PresentContext other = ctx;
  other.choose = &Presenting::choosePrint;
  test::await(presentPdf(other, QByteArray("%PDF"), QStringLiteral("b.pdf")));
  EXPECT_TRUE(printed.isEmpty()) << "ignored while the first dialog is open";
  test::await(std::move(first));
  EXPECT_FALSE(presentingDocument());
  test::await(presentPdf(other, QByteArray("%PDF"), QStringLiteral("b.pdf")));
  EXPECT_EQ(printed, QStringList{"b.pdf"});
}

TEST_F(Presenting, PngSupportProbeAnswersOnce) {
  EXPECT_TRUE(docPngSupported());
  test::await(ensureDocPngSupportKnown(&registry));
  EXPECT_TRUE(docPngSupported());
}

}  // namespace
