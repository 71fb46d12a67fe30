// Presenting a finished document through fake platform plugins: print, save, page
// images, the share sheet when the screen is gone, one presentation at a time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_share.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "doc_fixture.h"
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
          return saveTo.isEmpty() ? QString() : saveTo + QLatin1Char('/') + a.value(QStringLiteral("suggestedName")).toString();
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
  QStringList printed, asked, shared, snacks;
  QString saveTo;
};

TEST_F(Presenting, PrintDownloadAndImages) {
  const DocEnv env = shopEnv();
  ctx.choose = &Presenting::choosePrint;
  test::await(shareSaleInvoicePdf(ctx, env, ledgerKhata(2), party("Star & Co (Pvt)")));
  EXPECT_EQ(printed, QStringList{"invoice-Star-Co-Pvt-.pdf"});
  ctx.choose = &Presenting::chooseDownload;
  test::await(shareStatementPdf(ctx, env, ledgerKhata(4), party("Ali Raza")));
  EXPECT_TRUE(QFile::exists(saveTo + "/qirvane-Ali-Raza.pdf"));
  // Several pages as images: every page next to the chosen place, named -1, -2, ...
  test::await(shareStatementPdf(ctx, env, ledgerKhata(90), party("Ali Raza"), true));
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
