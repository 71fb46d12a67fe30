// A supplier's details page: the rows in order with their labels, one per phone, the
// empty page, a trashed supplier and the rights; its pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "core/platform/plugin_registry.h"
#include "core/platform/channels.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/form_aids.h"
#include "features/suppliers/supplier_details_screen.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::SupplierShop;

// Flattens each row to "label=value", so one list comparison checks the order, the labels and the
// values together.
QStringList labels(const SupplierDetailsScreen* s) {
  QStringList out;
  for (const auto& r : s->rows()) out << r.label + QLatin1Char('=') + r.value;
  return out;
}

// Seeds the awkward stored values on purpose: a WhatsApp number with spaces around it and an
// e-mail of blanks only. The page has to trim the first and leave out the second, so a change to
// these strings weakens the row test.
void seedDetails(SupplierShop& shop) {
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"), 0, {}, QStringLiteral("Ali & Sons"), QStringLiteral("03001234567"));
  shop.run("UPDATE parties SET whatsapp = ' 03110000000 ', address = 'Shop 4, Anarkali', email = '  ', cnic_number = '35202-1' WHERE id = 's1'");
}

TEST(SupplierDetailsTest, RowsInOrderAndOnePerPhone) {
  SupplierShop shop;
  seedDetails(shop);
  auto* s = qobject_cast<SupplierDetailsScreen*>(shop.open(QStringLiteral("/supplier/s1/details")));
  ASSERT_TRUE(s);
  // The whole list is compared, so an extra row fails too: the blank e-mail must give none. A lone
  // phone is labelled plain "Phone", and " 03110000000 " comes out without its spaces.
  EXPECT_EQ(labels(s), (QStringList{QStringLiteral("Shop name=Ali & Sons"), QStringLiteral("Phone=03001234567"),
                                     QStringLiteral("WhatsApp number=03110000000"), QStringLiteral("Address=Shop 4, Anarkali"),
                                     QStringLiteral("CNIC number=35202-1")}));
  EXPECT_TRUE(s->findChild<QPushButton*>(QStringLiteral("supDetailsEditButton")));
  // The WhatsApp row carries WhatsApp's own mark; no other row does.
  QWidget* whatsapp = s->findChild<QWidget*>(QStringLiteral("supDetail_whatsapp"));
  ASSERT_TRUE(whatsapp);
  EXPECT_TRUE(whatsapp->findChild<WhatsAppIcon*>(QStringLiteral("supDetailWhatsAppMark")));
  EXPECT_EQ(s->findChildren<WhatsAppIcon*>().size(), 1);
  // Its open-outside sign is in WhatsApp's green, with what it does in the tooltip.
  auto* open = whatsapp->findChild<QLabel*>(QStringLiteral("supDetailTrailing"));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->toolTip(), QStringLiteral("Message on WhatsApp"));
  // The expected icon is drawn at the label's own device pixel ratio; on a scaled screen, one
  // drawn at another ratio would have a different pixel size and the images could not be equal.
  EXPECT_EQ(open->pixmap().toImage(),
            IconRegistry::pixmap(QStringLiteral("round/open_in_new"), 20, QColor(0x25, 0xD3, 0x66), open->devicePixelRatioF()).toImage());
  // A second phone, saved with the party: both read again, numbered.
  shop.run("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) VALUES ('ph2', 'biz', 's1', '0421234', 1, 0, 0)");
  // Only the parties table is announced below, so the new phone has to arrive through the re-read
  // that a change of the party causes.
  shop.run("UPDATE parties SET updated_at = 99 WHERE id = 's1'");
  shop.db->announce({QStringLiteral("parties")});
  ASSERT_TRUE(test::waitFor([&] { return labels(s).contains(QStringLiteral("Phone 2=0421234")); }));
  // The first number's label changes as well: it read "Phone" while it was the only one.
  EXPECT_TRUE(labels(s).contains(QStringLiteral("Phone 1=03001234567")));
}

// The rows that call, chat or mail are buttons, opened by a tap anywhere on the card or by
// the keyboard; the others are plain cards. The e-mail row shows an at sign.
TEST(SupplierDetailsTest, ActionRowsAreButtonsThatOpenOutside) {
  // The plugin registry is reached through one shared pointer, so a local one is put in its place
  // for this test. It is declared before the scope guard and therefore outlives it: the old
  // pointer is back before this object is destroyed, even when an ASSERT returns early.
  PluginRegistry registry;
  PluginRegistry* previous = PluginRegistry::instance();
  PluginRegistry::setInstance(&registry);
  const auto restore = qScopeGuard([previous] { PluginRegistry::setInstance(previous); });
  QStringList opened;
  // Stands in for the platform's launcher: it notes the address asked for and answers true, so
  // nothing opens outside the test.
  registry.registrarFor(QStringLiteral("UrlLauncherPlugin"))
      ->channel(channels::urlLauncher())
      .onSync(QStringLiteral("launch"), [&opened](const QVariantMap& a) -> QVariant {
        opened << a.value(QStringLiteral("url")).toString();
        return true;
      });
  {
    // The shop lives in an inner block so that its window and pages are gone before the recorded
    // list and the registry they call into.
    SupplierShop shop;
    seedDetails(shop);
    // Replaces the blank e-mail before the page is opened, so there is an e-mail row to press and
    // no announcement is needed.
    shop.run("UPDATE parties SET email = 'ali@shop.pk' WHERE id = 's1'");
    auto* s = qobject_cast<SupplierDetailsScreen*>(shop.open(QStringLiteral("/supplier/s1/details")));
    ASSERT_TRUE(s);
    // Each url is the start of the address expected. The WhatsApp number 03110000000 becomes
    // 923110000000, the leading 0 giving way to 92, and the @ of the e-mail is escaped as %40.
    const struct {
      const char* key;
      const char* url;  // empty: not a button
      bool byKeyboard;
    } cases[] = {
        {"shop", "", false},          {"phone1", "tel:03001234567", true}, {"whatsapp", "https://wa.me/923110000000", false},
        {"address", "", false},       {"email", "mailto:ali%40shop.pk", true}, {"cnic", "", false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.key);
      QWidget* card = s->findChild<QWidget*>(QStringLiteral("supDetail_") + QString::fromLatin1(c.key));
      ASSERT_TRUE(card);
      auto* button = qobject_cast<QAbstractButton*>(card);
      const QString url = QString::fromLatin1(c.url);
      // Checked both ways: a row with an address must be a button, and a row without one must not
      // be.
      ASSERT_EQ(button != nullptr, !url.isEmpty());
      if (!button) continue;
      EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
      // Without this, the address left by the row before would end the wait below at once.
      opened.clear();
      if (c.byKeyboard) {
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Space);
      } else {
        // Over the value text, not only the bare card.
        QWidget* value = card->findChild<QWidget*>(QStringLiteral("supDetailValue"));
        // geometry() is measured in the parent of the value label, so this point is right only
        // while that label is a direct child of the card.
        QTest::mouseClick(card, Qt::LeftButton, {}, value->geometry().center());
      }
      ASSERT_TRUE(test::waitFor([&] { return !opened.isEmpty(); }, 2000));
      EXPECT_TRUE(opened.first().startsWith(url)) << opened.first().toStdString();
    }
    auto* at = s->findChild<QWidget*>(QStringLiteral("supDetail_email"))->findChild<QLabel*>(QStringLiteral("supDetailIcon"));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->pixmap().toImage(),
              IconRegistry::pixmap(QStringLiteral("round/alternate_email"), 22, sky().accent, at->devicePixelRatioF()).toImage());
  }
}

// The empty page, the trashed supplier and the missing right all speak through the same message
// label, so its text tells them apart.
TEST(SupplierDetailsTest, EmptyTrashedAndNoAccess) {
  {
    SupplierShop shop(QSet<QString>{QStringLiteral("view_suppliers")});
    // A name alone gives no rows, since the name is the page's title.
    shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali"));
    auto* s = qobject_cast<SupplierDetailsScreen*>(shop.open(QStringLiteral("/supplier/s1/details")));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("supDetailsMessage"))->text(), QStringLiteral("Nothing saved yet"));
    // The right to view does not bring the edit button.
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("supDetailsEditButton")));
    shop.run("UPDATE parties SET deleted_at = 5 WHERE id = 's1'");
    shop.db->announce({QStringLiteral("parties")});
    ASSERT_TRUE(test::waitFor([&] { return s->findChild<QLabel*>(QStringLiteral("supDetailsMessage"))->text() == u"No results"; }));
  }
  SupplierShop shop(QSet<QString>{QStringLiteral("view_products")});
  seedDetails(shop);
  auto* s = qobject_cast<SupplierDetailsScreen*>(shop.open(QStringLiteral("/supplier/s1/details")));
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("supDetailsMessage"))->text(), QStringLiteral("You don't have access to this"));
  // The supplier does have details here, so an empty list shows that they are withheld and not
  // just covered by the message.
  EXPECT_TRUE(s->rows().isEmpty());
}

// The bar's title, the supplier's name, stays on one line of the bar and ends in an
// ellipsis with the whole name in its tooltip; a rename elsewhere follows.
TEST(SupplierDetailsTest, ALongNameStaysOnOneLineOfTheBar) {
  // No rights set means the owner; the narrow window is what makes the names below too long for
  // the bar.
  SupplierShop shop(std::nullopt, QSize(390, 760));
  struct Case { const char* id; const char* name; };
  for (const Case c : {Case{"s1", "Chaudhry Muhammad Aslam and Brothers Wholesale Grain Merchants"},
                       Case{"s2", "Haji Sahab ke bete ka ghalla aur chawal ka bara karobar"},
                       Case{"s3", "Sharma ji ki wholesale dukaan aur unke bhai ka godown"}}) {
    shop.supplier(QString::fromLatin1(c.id), QString::fromUtf8(c.name));
    auto* s = qobject_cast<SupplierDetailsScreen*>(shop.open(QStringLiteral("/supplier/%1/details").arg(QString::fromLatin1(c.id))));
    ASSERT_TRUE(s) << c.id;
    shop.settle();
    auto* title = s->findChild<QLabel*>(QStringLiteral("walletTitle"));
    ASSERT_TRUE(title) << c.id;
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    // The label holds the already shortened text, so that text itself must fit; otherwise the bar
    // would clip the ellipsis away.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width()) << c.id;
    EXPECT_EQ(title->toolTip(), QString::fromUtf8(c.name)) << c.id;
    // A long title must not push the page wider than its window.
    EXPECT_LE(s->width(), 390) << c.id;
    if (QLatin1String(c.id) == QLatin1String("s2")) test::savePng(shop.window.get(), QStringLiteral("supplier_details_long_name_390"));
    // "Ali" fits the bar, so the tooltip must go as well. The label found before the rename is
    // read again after it, which needs the page to update its title in place and not build a new
    // one.
    shop.run("UPDATE parties SET name = 'Ali', updated_at = 99 WHERE id = ?", QString::fromLatin1(c.id));
    shop.db->announce({QStringLiteral("parties")});
    ASSERT_TRUE(test::waitFor([&] { return title->text() == u"Ali"; })) << title->text().toStdString();
    EXPECT_TRUE(title->toolTip().isEmpty()) << c.id;
  }
}

// Checks only that a picture was saved for each look; its pixels are compared with nothing.
TEST(SupplierDetailsTest, Pictures) {
  test::forEachSupplierLook([](SupplierShop& shop, const QString& tail) {
    seedDetails(shop);
    shop.open(QStringLiteral("/supplier/s1/details"));
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("supplier_details_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
