// Account statements and account details take the same chrome fill-in (footer settings and
// pictures) as the other documents before they are built.
#include "wallets/wallet_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "core/pdf/pdf_images.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/util/async.h"
#include "doc_fixture.h"
#include "features/common/account/control_seams.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/wallets/wallet_details_share.h"
#include "features/common/documents/wallet_statement_pdf.h"

namespace qirvane {
namespace {

QCoro::Task<pdf::ChromeInputs> walletChromeTestFill(pdf::ChromeInputs in) {
  if (in.business) in.business->name = QStringLiteral("Filled In Traders");
  co_return in;
}

class WalletDocChrome : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    db->connection().run(QStringLiteral("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) "
                                        "VALUES ('biz', 'Plain Shop', 'u1', 0, 0)"));
    // The handler keeps the PDF bytes and answers true, so no printer is needed and the test can
    // read what would have been printed.
    registry.registrarFor(QStringLiteral("PrintingPlugin"))
        ->channel(channels::printing())
        .onSync(QStringLiteral("printPdf"), [this](const QVariantMap& a) -> QVariant {
          printed << a.value(QStringLiteral("bytes")).toByteArray();
          return true;
        });
    // The registry is a member of this fixture and is shared through a plain pointer, so TearDown
    // has to reset that pointer before the fixture goes away.
    PluginRegistry::setInstance(&registry);
    pdf::setChromeCompleter(&walletChromeTestFill);
    // The document gate as the app binds it (an unbound gate refuses).
    bindDocGenGateSeam(*container);
    screen.resize(700, 600);
    screen.show();
  }
  void TearDown() override {
    pdf::setChromeCompleter({});
    PluginRegistry::setInstance(nullptr);
    WalletFixture::TearDown();
  }
  // Waits for the "Document ready" dialog and chooses Print; false when none came.
  bool printWhenReady() {
    // Polls up to 500 times with 10 ms between tries, so about five seconds of waiting before it
    // gives up. qWait keeps the event loop turning, which the spawned flow needs to get as far as
    // its dialog.
    for (int i = 0; i < 500; ++i) {
      for (QWidget* w : QApplication::allWidgets()) {
        auto* d = qobject_cast<DocReadyDialog*>(w);
        if (!d || !d->isVisible()) continue;
        // The button is taken by position, the second QPushButton found in the dialog, so adding
        // or reordering buttons there changes what is pressed.
        d->findChildren<QPushButton*>()[1]->click();
        settle();
        return true;
      }
      QTest::qWait(10);
    }
    return false;
  }
  // Gives an empty list while the provider has no value, so the size check in the test fails
  // cleanly instead of reading a missing value.
  QList<db::Wallet> wallets() {
    const auto& cell = container->read(walletsProvider);
    return cell.value().hasValue() ? cell.value().value() : QList<db::Wallet>{};
  }

  PluginRegistry registry;
  QWidget screen;
  QList<QByteArray> printed;
};

TEST_F(WalletDocChrome, StatementsAndDetailsAreBuiltWithTheFilledInChrome) {
  bank(QStringLiteral("a"), QStringLiteral("HBL"), 500000);
  db->connection().run(QStringLiteral("UPDATE wallets SET account_no = '001234567890', account_title = 'Ali Raza' WHERE id = 'a'"));
  QObject ctx;
  container->listen(walletsProvider, &ctx, [](AsyncCell<QList<db::Wallet>>&) {}, true);
  settle();
  QList<db::Wallet> accounts;
  for (const db::Wallet& w : wallets())
    if (w.id() == u"a") accounts << w;
  ASSERT_EQ(accounts.size(), 1);

  struct Case {
    const char* what;
    std::function<QCoro::Task<>()> run;
  };
  const QPointer<QWidget> s(&screen);
  const QPointer<ProviderContainer> c(container.get());
  // The lambdas capture the test's locals by reference and are run further down in this same body,
  // while accounts, s and c are still alive.
  const Case cases[] = {
      {"one account's statement", [&] { return shareWalletStatement(s, c, accounts[0], WalletTxFilter{}, std::nullopt, false); }},
      {"all accounts' statement", [&] { return shareWalletsStatement(s, c, accounts, WalletTxFilter{}, std::nullopt, false); }},
      {"account details", [&] { return shareWalletDetailsFlow(s, c, false); }},
  };
  for (const Case& k : cases) {
    // Emptied for every case, so the count of one below means this flow printed exactly once and
    // printed[0] is its own document.
    printed.clear();
    spawn(k.run(), &screen);
    ASSERT_TRUE(printWhenReady()) << k.what;
    ASSERT_EQ(printed.size(), 1) << k.what;
    doctest::ReadPdf pdf(printed[0]);
    ASSERT_GT(pdf.pages(), 0) << k.what;
    EXPECT_TRUE(doctest::has(pdf.text(0), QStringLiteral("Filled In Traders"))) << k.what;
    // The stored name must be absent too: finding both names would mean part of the page was built
    // from the unfilled inputs.
    EXPECT_FALSE(doctest::has(pdf.text(0), QStringLiteral("Plain Shop"))) << k.what;
  }
}

}  // namespace
}  // namespace qirvane
