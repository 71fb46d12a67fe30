// An entry's detail page opened from the ledger: its document bar, its photo, its
// account rows, its rows' looks, who added it, the shop's currency, the private note
// and a refused delete.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QApplication>

#include "core/db/queries/ledger_page_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/theme/icons.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/control_seams.h"
#include "features/common/documents/doc_format_bar.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/kit/progress_runner.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/wallet_ops.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/turning_spinner.h"
#include "features/ledger/entry_detail_screen.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_cards.h"
#include "features/ledger/ledger_entries.h"
#include "features/ledger/ledger_screen.h"
#include "features/ledger/tone_button.h"
#include "features/common/kit/form_aids.h"
#include "core/theme/qirvane_theme.h"
#include "ledger_screens_fixture.h"
#include "ledger_screen_view.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LedgerScreenTest;

// The document bar's tune button, only with "edit_business", opens the settings of the
// document the entry prints: the sale invoice for the khata's principal sale, else the entry invoice.
TEST_F(LedgerScreenTest, TheEntrysDocumentBarOpensItsOwnSettings) {
  const QString sale = addStored(QStringLiteral("gave"), 100000);
  const QString paid = addStored(QStringLiteral("received"), 30000);
  const struct {
    QString entry;
    bool editBusiness;
    const char* location;  // none: no tune button
  } cases[] = {
      {sale, true, "/document-settings?type=sale_invoice"},
      {paid, true, "/document-settings?type=entry_invoice"},
      {paid, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location ? c.location : "no tune");
    if (c.editBusiness) denied.remove(QStringLiteral("edit_business"));
    else denied.insert(QStringLiteral("edit_business"));
    container->invalidate(hasPermProvider(QStringLiteral("edit_business")));
    AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + c.entry);
    test::settle(8);
    auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
    ASSERT_TRUE(detail);
    auto* bar = detail->findChild<DocFormatBar*>(QStringLiteral("entryDetailDocs"));
    ASSERT_TRUE(bar);
    QToolButton* tune = nullptr;
    for (auto* b : bar->findChildren<QToolButton*>())
      if (b->toolTip() == QStringLiteral("Customize")) tune = b;
    ASSERT_EQ(tune != nullptr, c.location != nullptr);
    if (tune) {
      tune->click();
      test::settle();
      EXPECT_EQ(AppRouter::instance().currentLocation(), QString::fromLatin1(c.location));
      stack->pop();
      test::settle();
    }
    stack->pop();
    test::settle();
  }
}

TEST_F(LedgerScreenTest, TheEntrysPhotoShowsOnItsDetailAndOpensWhole) {
  // Only an entry with a photo shows the block; a tap opens the photo full screen.
  const QString plain = addStored(QStringLiteral("received"), 2000);
  const QString shot = addStored(QStringLiteral("received"), 3000);
  run("UPDATE entries SET photo_url = 'biz/entries/shot.jpg' WHERE id = ?", shot);
  for (const auto& [id, hasPhoto] : {std::pair{plain, false}, std::pair{shot, true}}) {
    AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
    test::settle(8);
    auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
    ASSERT_TRUE(detail);
    // A payment in: the header's arrow points into the shop.
    auto* mark = detail->findChild<QLabel*>(QStringLiteral("entryDetailIcon"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->property("icon").toString(), "round/south_west");
    auto* photo = detail->findChild<R2Image*>(QStringLiteral("entryDetailPhoto"));
    ASSERT_EQ(photo != nullptr, hasPhoto) << id.toStdString();
    if (!photo) continue;
    EXPECT_EQ(photo->height(), 180);
    EXPECT_FALSE(window->findChild<ImagePreview*>());
    QTest::mouseClick(photo, Qt::LeftButton, {}, photo->rect().center());
    test::settle();
    auto* whole = window->findChild<ImagePreview*>();
    ASSERT_TRUE(whole);
    whole->close();
    test::settle();
  }
}

TEST_F(LedgerScreenTest, AccountRowsOpenTheWalletAtTheEntrysLeg) {
  // Each account row of a split opens its wallet at its own leg; one account opens at
  // the first leg; with the wallets switched off the rows are plain.
  const QString split = addStored(QStringLiteral("received"), 5000, QList<WalletLeg>{{"bank", 2000}, {"mobile", 3000}});
  const QString single = addStored(QStringLiteral("received"), 700, QList<WalletLeg>{{"bank", 700}});
  const auto routesOf = [&](const QString& id) {
    AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
    test::settle(8);
    QStringList routes;
    auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
    if (!detail) return routes;
    for (auto* l : detail->findChildren<QLabel*>())
      if (const QString r = l->property("walletRoute").toString(); !r.isEmpty()) routes << r;
    return routes;
  };
  const auto legsOf = [&](const QString& id) {
    QStringList out;
    for (const auto& l : WalletOps(*db).liveLegsFor(QStringLiteral("entry"), id))
      out << QStringLiteral("/wallet/") + l.walletId() + QStringLiteral("?tx=") + l.id();
    return out;
  };
  const QStringList splitRoutes = routesOf(split);
  ASSERT_EQ(splitRoutes.size(), 2);
  const QStringList splitLegs = legsOf(split);
  // In the split's own order: the bank's leg, then the mobile wallet's.
  EXPECT_EQ(splitRoutes, splitLegs);
  EXPECT_TRUE(splitRoutes.value(0).startsWith(QStringLiteral("/wallet/bank?"))) << splitRoutes.join(u' ').toStdString();
  EXPECT_EQ(routesOf(single), legsOf(single));
  // A tap goes there.
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  for (auto* l : detail->findChildren<QLabel*>())
    if (!l->property("walletRoute").toString().isEmpty()) {
      QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
      break;
    }
  test::settle(8);
  EXPECT_EQ(AppRouter::instance().currentLocation(), legsOf(single).value(0));
  AppConfigRepo::notifiers().walletsEnabled.set(false);
  EXPECT_TRUE(routesOf(split).isEmpty());
  AppConfigRepo::notifiers().walletsEnabled.set(true);
}

TEST_F(LedgerScreenTest, DetailRowsLeadWithIconsAndPartWithIndentedRules) {
  const QString linked = addStored(QStringLiteral("received"), 700, QList<WalletLeg>{{"bank", 700}});
  const QString plain = addStored(QStringLiteral("received"), 900);
  run("UPDATE entries SET note = 'Paid at the counter' WHERE id = ?", plain);
  struct Case {
    QString id;
    std::optional<QString> paymentType;
    QString accountIcon;
    bool chevron;
  } cases[] = {{linked, std::nullopt, walletIconPath(walletRow("bank")), true},
               {plain, QStringLiteral("online"), QStringLiteral("outlined/bolt"), false},
               {plain, QStringLiteral("card"), QStringLiteral("outlined/credit_card"), false},
               {plain, QStringLiteral("cash"), QStringLiteral("outlined/payments"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accountIcon.toStdString());
    if (c.paymentType) run("UPDATE entries SET account_id = NULL, payment_type = ? WHERE id = ?", *c.paymentType, c.id);
    AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + c.id);
    test::settle(8);
    auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
    ASSERT_TRUE(detail);
    QWidget* rows = detail->findChild<QWidget*>(QStringLiteral("entryDetailRows"));
    ASSERT_TRUE(rows);
    // The icon of each row, top to bottom, by the row's label.
    QMap<int, QString> icons;
    for (auto* l : rows->findChildren<QLabel*>())
      if (l->objectName().startsWith("entryDetailIcon")) {
        EXPECT_EQ(l->size(), QSize(19, 19));
        icons.insert(l->y(), l->property("iconName").toString());
      }
    QStringList order = icons.values();
    QStringList expected{"outlined/event", "outlined/category", c.accountIcon};
    if (c.id == plain) expected << "outlined/sticky_note_2";
    expected << "outlined/person_outline" << "outlined/schedule";  // added by the owner, added on
    EXPECT_EQ(order, expected);
    // One rule fewer than rows, each 1 px high and starting 46 px in.
    QList<QWidget*> rules;
    for (auto* w : rows->findChildren<QWidget*>(QStringLiteral("entryDetailRule"))) rules << w;
    EXPECT_EQ(rules.size(), expected.size() - 1);
    for (QWidget* r : rules) {
      EXPECT_EQ(r->height(), 1);
      EXPECT_EQ(r->x(), 46);
      EXPECT_EQ(r->palette().color(QPalette::Window), sky().line);
    }
    bool chevron = false;
    for (auto* l : rows->findChildren<QLabel*>()) chevron = chevron || l->objectName().startsWith("entryDetailChevron");
    EXPECT_EQ(chevron, c.chevron);
    stack->pop();
    test::settle();
  }
}

// "Added by" names the user's own entry "Me", also on a device where nobody signed in
// (his writes are recorded as "offline"), a staff member's by his name, else "—".
TEST_F(LedgerScreenTest, DetailNamesWhoAddedTheEntry) {
  run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
      "VALUES ('m-ali', 'biz', 'ali', 'employee', '{\"_name\":\"Ali\"}', 1, 0, 0)");
  const QString id = addStored(QStringLiteral("received"), 500);
  const struct {
    const char* createdBy;
    std::optional<QString> signedIn;
    QString shown;
  } cases[] = {
      {"owner", QStringLiteral("owner"), QStringLiteral("Me")},
      {"offline", std::nullopt, QStringLiteral("Me")},
      {"ali", QStringLiteral("owner"), QStringLiteral("Ali")},
      {"ghost", QStringLiteral("owner"), QStringLiteral("\u2014")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.createdBy);
    setLastKnownUserId(c.signedIn);
    run("UPDATE entries SET created_by = ? WHERE id = ?", QString::fromLatin1(c.createdBy), id);
    AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
    test::settle(8);
    auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
    ASSERT_TRUE(detail);
    QString shown;
    for (auto* l : detail->findChildren<QLabel*>())
      if (l->objectName().startsWith("entryDetailIcon") && l->property("iconName") == "outlined/person_outline") {
        auto* v = detail->findChild<QLabel*>(QStringLiteral("entryDetailValue") + l->objectName().mid(15));
        if (v) shown = v->text();
      }
    EXPECT_EQ(shown, c.shown);
    stack->pop();
    test::settle();
  }
  setLastKnownUserId(std::nullopt);
}

// The shop's currency changed while an entry's detail is open shows on its amount.
TEST_F(LedgerScreenTest, DetailFollowsTheShopsCurrency) {
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  const QString id = addStored(QStringLiteral("received"), 50000);
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->amountText(), formatPaisa(50000, QStringLiteral("PKR")));
  run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return detail->amountText() == formatPaisa(50000, QStringLiteral("USD")); }, 3000));
}

// The entry's private note is followed while the detail is open: a note written,
// changed or removed on another device shows at once.
TEST_F(LedgerScreenTest, DetailFollowsThePrivateNote) {
  const QString id = addStored(QStringLiteral("gave"), 5000);
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  const auto shown = [&] {
    auto* note = detail->findChild<QLabel*>(QStringLiteral("entryDetailPrivateNote"));
    return note ? note->text() : QString();
  };
  const struct {
    const char* sql;
    const char* shown;
  } steps[] = {
      {"INSERT INTO entry_private_notes (id, business_id, entry_id, note, created_at, updated_at) VALUES ('n1', 'biz', ?, "
       "'keeps the old bill', 0, 0)",
       "keeps the old bill"},
      {"UPDATE entry_private_notes SET note = 'paid in cash', updated_at = 5 WHERE entry_id = ?", "paid in cash"},
      {"UPDATE entry_private_notes SET deleted_at = 9 WHERE entry_id = ?", ""},
  };
  EXPECT_EQ(shown(), QString());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.sql);
    run(step.sql, id);
    db->announce({QStringLiteral("entry_private_notes")});
    test::settle(4);
    EXPECT_EQ(shown(), QString::fromUtf8(step.shown));
  }
}

TEST_F(LedgerScreenTest, DetailRefusedDeleteSaysNotDeletedAndStays) {
  const QString id = addStored(QStringLiteral("gave"), 5000);
  AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1/entry/") + id);
  test::settle(8);
  auto* detail = qobject_cast<EntryDetailScreen*>(stack->top());
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->deleteAllowed());
  // The khata closes on another device while the dialog is open.
  test::click(detail->findChild<QPushButton*>(QStringLiteral("entryDetailDelete")));
  test::settle();
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  auto* dialog = QApplication::activePopupWidget();
  ASSERT_TRUE(dialog);
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Move to Trash") test::click(b);
  test::settle(8);
  EXPECT_EQ(stack->top(), detail);
  EXPECT_EQ(liveEntries(), 1);
  EXPECT_TRUE(snackText().startsWith("The entry was not deleted"));
  // Now closed: no Edit, no Delete, the closed notice.
  EXPECT_FALSE(detail->editAllowed());
  EXPECT_FALSE(detail->deleteAllowed());
  EXPECT_TRUE(detail->findChild<QWidget*>(QStringLiteral("entryDetailClosed")));
}

}  // namespace
}  // namespace qirvane
