/*
 * Drives the business profile page against a real database file holding one business row inserted
 * by plain SQL. The row loads into the form through the event loop, the tests edit it through the
 * form's named fields and the screen's extra-field and logo calls, and save() writes it back.
 * Results are read from the table by a direct query, so they show what was stored and not what the
 * page displays. The active business has to be set and the load waited for before the form can be
 * used. The theme is held by a singleton shared between tests, so a test that changes it has to
 * leave it light.
 */
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_field.h"
#include "core/theme/qirvane_theme.h"
#include "features/business/business_profile_screen.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/turning_spinner.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// SetUp leaves the active business unset because one test depends on that; the others set "b1"
// before they build the screen.
class BusinessProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/bp.sqlite"), QStringLiteral("bp"));
    // The no-op deleter leaves ownership with db, which is declared before the container and so
    // outlives it.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    setLastKnownUserId(QStringLiteral("owner-1"));
    // The three custom fields cover the three types: the "qvn-photo:" prefix marks a photo,
    // "qvn-num:" a number, and no prefix a text, here an empty one. Their order fixes the indexes
    // used below: Stamp 0, Since 1, Note 2.
    db->connection().exec(QStringLiteral(
        "INSERT INTO businesses (id, name, owner_id, type, currency, settings_json, phones_json, custom_fields_json, "
        "logo_url, signature_url, created_at, updated_at) VALUES ('b1', 'Madina Traders', 'owner-1', 'Grocery', 'AED', "
        "'{\"whatsapp\":\"03001234567\",\"theme\":\"x\"}', '[\"03111234567\",\"03221234567\"]', "
        "'{\"Stamp\":\"qvn-photo:k9\",\"Since\":\"qvn-num:1998\",\"Note\":\"\"}', 'logo-1', 'sig-1', 0, 0)"));
  }
  void TearDown() override { forgetLastKnownUserId(); }
  // Gives up after three seconds without reporting it, so a test that goes on to use the form
  // should assert loaded() itself.
  void waitLoaded(BusinessProfileScreen& screen) {
    QElapsedTimer t;
    t.start();
    while (!screen.loaded() && t.elapsed() < 3000) qirvane::test::waitForEvents();
  }
  // The column name is spliced into the SQL because a name cannot be bound as a parameter; pass
  // column names written in the test only.
  QString stored(const char* column) {
    return query::scalar<QString>(db->connection(), QStringLiteral("SELECT %1 FROM businesses WHERE id = 'b1'").arg(QLatin1String(column)));
  }
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(BusinessProfileTest, WithoutAnActiveBusinessOnlyTheIndicatorShows) {
  BusinessProfileScreen screen(*container);
  QElapsedTimer t;
  // Events run for the full 200 ms. Checked at once, loaded() would be false for a screen with a
  // business too, since its load needs the event loop.
  t.start();
  while (t.elapsed() < 200) qirvane::test::waitForEvents();
  EXPECT_FALSE(screen.loaded());
  // The indicator is the turning ring in the brand ink, in either theme.
  screen.show();
  // The same screen stays open through both themes, so the ring has to follow the change and not
  // just take its colour when built. Light comes last, which leaves the singleton as other tests
  // expect it.
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    qirvane::test::waitForEvents();
    screen.renderNow();
    // The cast is unchecked, so the object name must stay on a TurningRing. A failed lookup stays
    // null and is caught by the assert below.
    auto* ring = static_cast<TurningRing*>(screen.findChild<QWidget*>(QStringLiteral("profileLoading")));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->color(), sky().primary);
  }
}

TEST_F(BusinessProfileTest, FillsOnceSharesTheStoredNameAndSavesEverythingBack) {
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  BusinessProfileScreen screen(*container);
  waitLoaded(screen);
  ASSERT_TRUE(screen.loaded());
  BusinessFormFields* form = screen.form();
  EXPECT_EQ(form->field(QStringLiteral("bizName"))->text(), QStringLiteral("Madina Traders"));
  EXPECT_EQ(form->field(QStringLiteral("bizWhatsapp"))->text(), QStringLiteral("03001234567"));
  EXPECT_EQ(form->phoneCount(), 2);
  // An assert and not an expect, because the lines below index into the list.
  ASSERT_EQ(screen.extraFields().size(), 3);
  EXPECT_EQ(screen.extraFields()[0].type, QStringLiteral("photo"));
  // The prefix becomes the type and is cut from the value: "qvn-num:1998" loads as a number field
  // with "1998".
  EXPECT_EQ(screen.extraFields()[1].value, QStringLiteral("1998"));

  // The name is typed but not yet saved, so the share text below still has to begin with "Madina
  // Traders".
  form->field(QStringLiteral("bizName"))->setText(QStringLiteral("Madina Store"));
  form->field(QStringLiteral("bizAddress"))->setText(QString());  // optional on the profile
  form->field(QStringLiteral("bizWhatsapp"))->setText(QString());
  // The stored name leads the message; a photo field never shows, an empty text one does.
  EXPECT_EQ(screen.shareText(), QStringLiteral("Madina Traders\nGrocery\n\U0001F4DE 03111234567\n\U0001F4DE 03221234567\nSince: 1998\nNote: "));

  // The name is trimmed on the way in: it is stored as "Branch" further down.
  screen.addExtraField(QStringLiteral("  Branch "), QStringLiteral("text"));
  screen.addExtraField(QStringLiteral("   "), QStringLiteral("text"));  // a blank name adds nothing
  ASSERT_EQ(screen.extraFields().size(), 4);
  // Index 3 is the new field, after Stamp, Since and Note.
  screen.findChild<QLineEdit*>(QStringLiteral("profileExtraEdit3"))->setText(QStringLiteral("Saddar"));
  // Removing index 2 moves Branch from 3 to 2. Its typed "Saddar" must move with it, as the stored
  // JSON below confirms.
  screen.removeExtraField(2);  // "Note"
  // One failing field stops the whole save, so even the valid new name stays out of the table.
  form->field(QStringLiteral("bizEmail"))->setText(QStringLiteral("not-an-email"));
  EXPECT_FALSE(screen.save());
  EXPECT_EQ(stored("name"), QStringLiteral("Madina Traders"));  // nothing written
  form->field(QStringLiteral("bizEmail"))->setText(QStringLiteral("shop@madina.pk"));
  ASSERT_TRUE(screen.save());
  EXPECT_EQ(stored("name"), QStringLiteral("Madina Store"));
  EXPECT_EQ(stored("currency"), QStringLiteral("AED"));  // the page cannot change it
  EXPECT_EQ(stored("email"), QStringLiteral("shop@madina.pk"));
  EXPECT_EQ(stored("logo_url"), QStringLiteral("logo-1"));
  EXPECT_EQ(stored("signature_url"), QStringLiteral("sig-1"));
  // The phones were not touched, so both come back in their loaded order.
  EXPECT_EQ(stored("phones_json"), QStringLiteral("[\"03111234567\",\"03221234567\"]"));
  EXPECT_EQ(stored("custom_fields_json"),
            QStringLiteral("{\"Stamp\":\"qvn-photo:k9\",\"Since\":\"qvn-num:1998\",\"Branch\":\"Saddar\"}"));
  EXPECT_FALSE(stored("settings_json").contains(QStringLiteral("whatsapp")));  // cleared number leaves the settings
  // Clearing the number may take out its own key only; the rest of the settings object stays.
  EXPECT_TRUE(stored("settings_json").contains(QStringLiteral("theme")));
  EXPECT_GE(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'businesses'")), 1);
}

// The profile needs only the name: address, WhatsApp and the first phone go without
// the star the create form gives them, and the form passes with all three empty.
TEST_F(BusinessProfileTest, OnlyTheNameCarriesTheRequiredStar) {
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  BusinessProfileScreen screen(*container);
  screen.resize(1000, 800);
  screen.show();
  waitLoaded(screen);
  ASSERT_TRUE(screen.loaded());
  screen.renderNow();
  // Rows replaced during the load are removed by a deferred delete. Until that is delivered, their
  // labels would still be found by name.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the phone rows laid out anew
  BusinessFormFields* form = screen.form();
  const auto caption = [&](const char* name) {
    for (QLabel* l : form->findChildren<QLabel*>(QString::fromLatin1(name)))
      if (l->isVisibleTo(&screen)) return l->text();
    return QStringLiteral("<none>");
  };
  EXPECT_TRUE(caption("bizNameLabel").endsWith(QStringLiteral(" *")));
  // Compared in full, so a trailing star would fail here.
  EXPECT_EQ(caption("bizAddressLabel"), QStringLiteral("Address"));
  EXPECT_EQ(caption("bizWhatsappLabel"), QStringLiteral("WhatsApp"));
  EXPECT_EQ(caption("bizPhone1Label"), QStringLiteral("Phone 1"));
  for (const char* f : {"bizAddress", "bizWhatsapp", "bizPhone1", "bizPhone2"}) form->field(QString::fromLatin1(f))->setText(QString());
  EXPECT_TRUE(form->validate());
}

// "Save" spans a compact window; on a wide one it is at most 220 wide and ends where
// the 720-wide body above it ends.
TEST_F(BusinessProfileTest, SaveSpansACompactWindowAndEndsTheBodyOnAWideOne) {
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  // On 390 the button fills the width less 16 on each side: 358. On 1000 the 720-wide body is
  // centred, which leaves (1000 - 720) / 2 = 140 to its right. A 700 window is narrower than the
  // body but not compact, so the button keeps its limit of 220 and ends 16 from the edge.
  const struct {
    int width;
    int minWidth, maxWidth, rightGap;
  } cases[] = {{390, 390 - 32, 390 - 32, 16}, {1000, 120, 220, 140}, {700, 120, 220, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    BusinessProfileScreen screen(*container);
    screen.resize(c.width, 800);
    screen.show();
    waitLoaded(screen);
    QApplication::processEvents();
    auto* save = screen.findChild<QPushButton*>(QStringLiteral("profileSave"));
    ASSERT_TRUE(save);
    EXPECT_GE(save->width(), c.minWidth);
    EXPECT_LE(save->width(), c.maxWidth);
    // The button's right edge is mapped to screen coordinates and taken from the window width,
    // which gives the free space beside it.
    EXPECT_EQ(c.width - save->mapTo(&screen, QPoint(save->width(), 0)).x(), c.rightGap);
  }
}

// Encodes a plain 64 by 64 image in memory, so the logo test has genuine PNG bytes without needing
// a file.
QByteArray pngOf(QColor colour) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

// The logo box takes a dropped or pasted image: staged under the business's logos at
// once, shown from its bytes, stored as the logo by "Save". Photo fields show their
// picture's box, not a word.
TEST_F(BusinessProfileTest, ADroppedLogoIsStagedShownAndSaved) {
  QStringList staged;
  // Replaces the staging step: it notes business, kind and byte count, and returns a path built
  // from the first two without storing anything.
  container->read(mediaStageSeamProvider).stage = [&staged](const QString& biz, const QByteArray& bytes, const QString& kind) {
    staged << biz + u'/' + kind + u'/' + QString::number(bytes.size());
    return QStringLiteral("biz/%1/%2/new.jpg").arg(biz, kind);
  };
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  BusinessProfileScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  waitLoaded(screen);
  ASSERT_TRUE(screen.loaded());
  auto* box = qobject_cast<BusinessLogoBox*>(screen.logoBox());
  ASSERT_TRUE(box);
  // filled() is true for a logo from either source; showsPickedBytes() tells a freshly picked one
  // from the stored one.
  EXPECT_TRUE(box->filled()) << "the stored logo";
  EXPECT_FALSE(box->showsPickedBytes());
  EXPECT_TRUE(screen.findChild<DropAndPasteImage*>(QStringLiteral("profileLogoDrop")));
  const QByteArray png = pngOf(Qt::red);
  // An empty list must be ignored; the single entry in "staged" below covers this call as well as
  // the second image of the next one.
  screen.addLogoBytes({});
  screen.addLogoBytes({png, pngOf(Qt::blue)});
  // The new path arrives through the event loop, so it is waited for and not read straight after
  // the call.
  ASSERT_TRUE(test::waitFor([&] { return screen.logo() == QStringLiteral("biz/b1/business_logo/new.jpg"); }));
  EXPECT_EQ(staged, QStringList{QStringLiteral("b1/business_logo/%1").arg(png.size())}) << "the first image only";
  EXPECT_TRUE(box->showsPickedBytes());
  EXPECT_EQ(stored("logo_url"), QStringLiteral("logo-1")) << "nothing written before Save";
  // Index 0 is "Stamp", whose stored key alone is enough to fill its box.
  auto* stamp = screen.findChild<BusinessLogoBox*>(QStringLiteral("profileExtraPhoto0"));
  ASSERT_TRUE(stamp);
  EXPECT_TRUE(stamp->filled());
  ASSERT_TRUE(screen.save());
  EXPECT_EQ(stored("logo_url"), QStringLiteral("biz/b1/business_logo/new.jpg"));
}

// Asserts nothing: it saves twelve pictures to look at, two themes by three languages by two
// sizes, each named by theme, language and width. Every combination gets a new screen, so each is
// laid out from scratch.
TEST_F(BusinessProfileTest, Pictures) {
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        BusinessProfileScreen screen(*container);
        screen.resize(size);
        screen.show();
        waitLoaded(screen);
        screen.renderNow();
        QApplication::processEvents();
        test::savePng(&screen, QStringLiteral("business_profile_%1_%2_%3")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                   .arg(size.width()));
      }
    }
  }
  container->read(languageProvider).setValue(AppLanguage::en);
  // The theme singleton outlives this fixture, so later tests would otherwise start in dark.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
