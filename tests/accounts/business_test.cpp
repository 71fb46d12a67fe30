/*
 * Checks the form helpers as plain functions first, then the page that creates a business. On the
 * page the fields are filled by object name and create() validates them: a refusal writes no row
 * and puts a message under each failing field, while success writes the row, queues it in the
 * outbox and makes it the active business. A first business also switches the app to shopkeeper
 * mode, and a picked logo follows in a second write once the new id is known. Widgets removed from
 * the form go by deferred delete, so the tests deliver those events before they look at what is
 * left.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/account/business_form.h"
#include "features/business/create_business_screen.h"
#include "features/common/account/control_seams.h"
#include "support/dialogs.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Both checks return an empty string for a pass and the message otherwise. Blank input passes,
// because whether a field must be filled is a separate check made by the form.
TEST(BusinessFormTest, PhoneAndEmailChecks) {
  for (const char* ok : {"0300-1234567", "+92 300 1234567", "03 00 1234567", "", "   "})
    EXPECT_EQ(bizform::phoneError(QString::fromUtf8(ok)), QString()) << ok;
  // One bad number for each reason: too few digits, a letter among them, too many digits. Spaces,
  // hyphens and a leading plus are accepted above.
  for (const char* bad : {"12345", "0300-12a4567", "99999999999999999999"})
    EXPECT_EQ(bizform::phoneError(QString::fromUtf8(bad)), QStringLiteral("Enter a valid number")) << bad;
  for (const char* ok : {"a@b.pk", "", "  "}) EXPECT_EQ(bizform::emailError(QString::fromUtf8(ok)), QString()) << ok;
  // Refused for a domain without a dot, a space, and a second "@". The message is just the field's
  // name.
  for (const char* bad : {"a@bpk", "a b@c.pk", "a@b@c.pk"})
    EXPECT_EQ(bizform::emailError(QString::fromUtf8(bad)), QStringLiteral("Email")) << bad;
  EXPECT_EQ(bizform::nullable(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(bizform::phonesOf(QStringLiteral("[\"1\",\"2\"]")), (QStringList{"1", "2"}));
  // Text that is not JSON gives an empty list, so a damaged column loads as no phones.
  EXPECT_TRUE(bizform::phonesOf(QStringLiteral("nope")).isEmpty());
}

TEST(BusinessFormTest, ExtraFieldsRoundTrip) {
  // A number field without a value still keeps its prefix, both when read and when written.
  // Without the prefix it would come back as a text field.
  const auto num = bizform::decodeField(QStringLiteral("Size"), QStringLiteral("qvn-num:"));
  EXPECT_EQ(num.type, QStringLiteral("number"));
  EXPECT_EQ(num.value, QString());
  auto photo = bizform::decodeField(QStringLiteral("Sign"), QStringLiteral("qvn-photo:k1"));
  photo.key.reset();  // removed on screen: saved with its loaded key
  // A new photo field that never got a picture: it has neither a current nor a loaded key, so
  // customMap() leaves it out.
  bizform::ExtraField fresh{QStringLiteral("New"), QStringLiteral("photo"), {}, {}, {}};
  // This name equals the next one once trimmed, so the two compete for a single entry.
  bizform::ExtraField a{QStringLiteral(" Note "), QStringLiteral("text"), QStringLiteral(" one "), {}, {}};
  bizform::ExtraField b{QStringLiteral("Note"), QStringLiteral("text"), QStringLiteral("two"), {}, {}};
  // Five fields go in and three entries come out: "New" is dropped, and " Note " and "Note" become
  // one entry in which the later value, "two", wins. The order of the others is kept.
  const auto map = bizform::customMap({num, photo, fresh, a, b});
  ASSERT_EQ(map.size(), 3);
  EXPECT_EQ(map[0], std::make_pair(QStringLiteral("Size"), QStringLiteral("qvn-num:")));
  EXPECT_EQ(map[1], std::make_pair(QStringLiteral("Sign"), QStringLiteral("qvn-photo:k1")));
  EXPECT_EQ(map[2], std::make_pair(QStringLiteral("Note"), QStringLiteral("two")));
}

// No business is inserted and none is active, so row counts start at 0 and whatever appears was
// written by the page.
class CreateBusinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/cb.sqlite"), QStringLiteral("cb"));
    // The container gets a pointer that does not own the database: the deleter does nothing and db
    // frees it, after the container because of the order of the members.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    setLastKnownUserId(QStringLiteral("owner-1"));
  }
  void TearDown() override { forgetLastKnownUserId(); }
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(CreateBusinessTest, RequiredFieldsThenOneRowActiveAndOwnerMode) {
  CreateBusinessScreen screen(*container, /*firstBusiness=*/true);
  screen.renderNow();
  BusinessFormFields* form = screen.form();
  // On the untouched form this must write nothing and turn the messages on; before a first attempt
  // the user sees none.
  screen.create();
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 0);
  EXPECT_EQ(form->field(QStringLiteral("bizName"))->errorText(), stringsFor(AppLanguage::en)[Txt::nameRequired]);
  EXPECT_EQ(form->field(QStringLiteral("bizAddress"))->errorText(), QStringLiteral("Required"));
  form->field(QStringLiteral("bizName"))->setText(QStringLiteral("Ali Traders"));
  EXPECT_EQ(form->field(QStringLiteral("bizName"))->errorText(), QString());  // follows the typing now
  form->field(QStringLiteral("bizAddress"))->setText(QStringLiteral("Main Bazar"));
  // The blanks around the number are trimmed before it is stored, but its hyphen stays: the
  // settings hold "0300-1234567".
  form->field(QStringLiteral("bizWhatsapp"))->setText(QStringLiteral(" 0300-1234567 "));
  // Adds "bizPhone2", which is left empty on purpose. It neither blocks the save nor appears in
  // phones_json.
  form->addPhone();
  form->field(QStringLiteral("bizPhone1"))->setText(QStringLiteral("042 1234567"));
  // Chosen by its code and not by position, so the order of the list may change. The country is
  // not touched and stays PK, which shows that the two are independent.
  form->currencyBox()->setCurrentIndex(form->currencyBox()->findData(QStringLiteral("AED")));
  screen.create();  // an empty second phone passes
  ASSERT_EQ(db->localRowCount(QStringLiteral("businesses")), 1);
  // The id is generated by the page, so the test reads it back to compare it with the active one.
  const QString id = query::scalar<QString>(db->connection(), QStringLiteral("SELECT id FROM businesses"));
  // Five columns are joined to be checked in one go. In SQL, joining with a NULL gives NULL, so a
  // single missing value fails the whole comparison.
  EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT owner_id || '|' || country || '|' || currency || '|' || phones_json || '|' || settings_json FROM businesses")),
            QStringLiteral("owner-1|PK|AED|[\"042 1234567\"]|{\"whatsapp\":\"0300-1234567\"}"));
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'businesses'")), 1);
  EXPECT_EQ(container->read(activeBusinessIdProvider).value(), id);
  EXPECT_EQ(container->read(appModeProvider).value(), appmode::kShopkeeper);
}

// Tab walks the form in the order it is shown: WhatsApp, each phone with its button,
// then the business type, also after phones are added and removed.
TEST_F(CreateBusinessTest, TabGoesThroughThePhonesWhereTheyAreShown) {
  CreateBusinessScreen screen(*container, /*firstBusiness=*/true);
  screen.resize(900, 700);
  // The walk below skips widgets that are not visible, so the screen really has to be shown.
  screen.show();
  screen.renderNow();
  BusinessFormFields* form = screen.form();
  // The names Tab reaches from WhatsApp up to the business type.
  const auto tabsFromWhatsapp = [&] {
    QStringList names;
    QWidget* w = form->field(QStringLiteral("bizWhatsapp"));
    // The focus chain is a ring. The limit ends the walk if the business type is never reached;
    // the name list then fails the comparison instead of the test hanging.
    for (int guard = 0; guard < 200; ++guard) {
      w = w->nextInFocusChain();
      // The chain holds labels and containers too; this keeps only what the Tab key would stop at.
      if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
      names << w->objectName();
      if (w->objectName() == QLatin1String("bizType")) break;
    }
    return names;
  };
  struct Step {
    const char* click;  // the button pressed first (nullptr: none)
    QStringList tabs;
  };
  // The steps build on each other in one form. After two adds, removing the second phone leaves
  // the third field under its old name "bizPhone3", while its button is named by position and so
  // becomes "bizRemovePhone2".
  const Step steps[] = {
      {nullptr, {"bizPhone1", "bizAddPhone", "bizType"}},
      {"bizAddPhone", {"bizPhone1", "bizAddPhone", "bizPhone2", "bizRemovePhone2", "bizType"}},
      {"bizAddPhone", {"bizPhone1", "bizAddPhone", "bizPhone2", "bizRemovePhone2", "bizPhone3", "bizRemovePhone3", "bizType"}},
      {"bizRemovePhone2", {"bizPhone1", "bizAddPhone", "bizPhone3", "bizRemovePhone2", "bizType"}},
  };
  for (const Step& step : steps) {
    if (step.click) {
      auto* button = form->findChild<QToolButton*>(QString::fromLatin1(step.click));
      ASSERT_NE(button, nullptr) << step.click;
      button->click();
      // Rows dropped by the click are still children of the form until the deferred delete is
      // delivered, so it is forced before the chain is walked.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(tabsFromWhatsapp(), step.tabs) << (step.click ? step.click : "as opened");
  }
}

// "Logo / photo (optional)": the picked logo waits in memory; once the business exists
// it is staged under the new business and stored as its logo, in a write of its own.
TEST_F(CreateBusinessTest, ThePickedLogoBecomesTheNewBusinessLogo) {
  QStringList staged;
  // Notes the bytes themselves along with business and kind, so the check below proves that the
  // picked data arrived under the new id.
  container->read(mediaStageSeamProvider).stage = [&staged](const QString& biz, const QByteArray& bytes, const QString& kind) {
    staged << biz + u'/' + kind + u'/' + QString::fromLatin1(bytes);
    return QStringLiteral("biz/%1/%2/logo.jpg").arg(biz, kind);
  };
  CreateBusinessScreen screen(*container, true);
  screen.renderNow();
  EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("createBusinessLogoCaption"))->text(), QStringLiteral("Logo / photo (optional)"));
  screen.setLogoBytes(QByteArray("logo-bytes"));
  EXPECT_TRUE(staged.isEmpty()) << "no business to stage it under yet";
  screen.form()->field(QStringLiteral("bizName"))->setText(QStringLiteral("Ali Traders"));
  screen.form()->field(QStringLiteral("bizAddress"))->setText(QStringLiteral("Main Bazar"));
  screen.form()->field(QStringLiteral("bizWhatsapp"))->setText(QStringLiteral("0300-1234567"));
  screen.form()->field(QStringLiteral("bizPhone1"))->setText(QStringLiteral("042 1234567"));
  screen.create();
  ASSERT_EQ(db->localRowCount(QStringLiteral("businesses")), 1);
  const QString id = query::scalar<QString>(db->connection(), QStringLiteral("SELECT id FROM businesses"));
  EXPECT_EQ(staged, QStringList{id + QStringLiteral("/business_logo/logo-bytes")});
  EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT logo_url FROM businesses")),
            QStringLiteral("biz/%1/business_logo/logo.jpg").arg(id));
  // The logo is a second write to the same row and must leave the columns of the first one as they
  // were.
  EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT name FROM businesses")), QStringLiteral("Ali Traders"));
  // One entry for the new row and one for its logo; without a logo the earlier test counts a
  // single entry.
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'businesses'")), 2);
}

// Only the name label is looked up in the language's strings; the other captions and messages are
// expected in English in all three languages.
TEST_F(CreateBusinessTest, LabelsFollowTheLanguageOnlyWhereTheyAreTranslated) {
  struct Case {
    AppLanguage language;
    const char* required;
    const char* badNumber;
  };
  const Case cases[] = {{AppLanguage::en, "Required", "Enter a valid number"},
                        {AppLanguage::ur, "Required", "Enter a valid number"},
                        {AppLanguage::hi, "Required", "Enter a valid number"}};
  // One screen lives through all the languages, so its labels and open messages have to change in
  // place.
  CreateBusinessScreen screen(*container, /*firstBusiness=*/true);
  screen.resize(1280, 800);
  screen.show();
  BusinessFormFields* form = screen.form();
  const auto caption = [&](const char* name) {
    for (QLabel* l : form->findChildren<QLabel*>(QString::fromLatin1(name)))
      if (l->isVisibleTo(&screen)) return l->text().toStdString();
    return std::string("<none>");
  };
  // Too short on purpose: WhatsApp then fails as a bad number while the other required fields fail
  // as empty, so both messages are on show together.
  form->field(QStringLiteral("bizWhatsapp"))->setText(QStringLiteral("12"));
  screen.create();  // refused: messages show from here on and follow the language
  for (const Case& c : cases) {
    SCOPED_TRACE(appLanguageName(c.language).toStdString());
    container->read(languageProvider).setValue(c.language);
    screen.renderNow();
    const Strings& s = stringsFor(c.language);
    // The required fields carry their star.
    EXPECT_EQ(caption("bizNameLabel"), (s[Txt::businessName] + " *").toStdString());
    EXPECT_EQ(caption("bizAddressLabel"), "Address *");
    EXPECT_EQ(caption("bizWhatsappLabel"), "WhatsApp *");
    EXPECT_EQ(caption("bizPhone1Label"), "Phone 1 *");
    EXPECT_EQ(caption("bizCurrencyLabel"), "Currency");
    EXPECT_EQ(caption("bizTaxLabel"), "Tax / NTN number");
    // Every failed check shows its message under its field, the first phone's too.
    EXPECT_EQ(caption("bizAddressError"), c.required);
    EXPECT_EQ(caption("bizPhone1Error"), c.required);
    EXPECT_EQ(caption("bizWhatsappError"), c.badNumber);
  }
  // A phone added after the refused attempt checks itself as it is typed, without another
  // create(). Its label has no star, because only the first phone is required.
  form->addPhone();
  form->field(QStringLiteral("bizPhone2"))->setText(QStringLiteral("x"));
  EXPECT_EQ(caption("bizPhone2Label"), "Phone 2");
  EXPECT_EQ(caption("bizPhone2Error"), "Enter a valid number");
  // The index counts from 0, so 1 removes "bizPhone2" and its label and message with it.
  form->removePhone(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("bizPhone2Error")), nullptr);
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 0);
}

TEST_F(CreateBusinessTest, AFurtherBusinessLeavesTheModeAlone) {
  // Set to the mode that a first business would replace, so an unwanted switch would show up at
  // the end.
  container->read(appModeProvider).set(appmode::kEmployee);
  CreateBusinessScreen screen(*container, /*firstBusiness=*/false);
  BusinessFormFields* form = screen.form();
  form->field(QStringLiteral("bizName"))->setText(QStringLiteral("Second"));
  form->field(QStringLiteral("bizAddress"))->setText(QStringLiteral("X"));
  form->field(QStringLiteral("bizWhatsapp"))->setText(QStringLiteral("03001234567"));
  form->field(QStringLiteral("bizPhone1"))->setText(QStringLiteral("03001234567"));
  screen.create();
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 1);
  EXPECT_EQ(container->read(appModeProvider).value(), appmode::kEmployee);
}

// The app bar's sign-out asks first; "Cancel" leaves the page and the account as they
// were. A further business shows the back arrow, a first one none.
TEST_F(CreateBusinessTest, SignOutAsksFirstAndCancelKeepsThePage) {
  container->read(appModeProvider).set(appmode::kShopkeeper);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    CreateBusinessScreen screen(*container, first);
    screen.show();
    screen.renderNow();
    // The arrow exists in both cases and is only hidden for a first business, so the lookup is
    // never null.
    EXPECT_EQ(screen.findChild<QToolButton*>(QStringLiteral("createBusinessBack"))->isVisibleTo(&screen), !first);
    auto* signOut = screen.findChild<QToolButton*>(QStringLiteral("createBusinessSignOut"));
    EXPECT_EQ(signOut->toolTip(), stringsFor(AppLanguage::en)[Txt::signOut]);
    EXPECT_FALSE(signOut->icon().isNull());
    signOut->click();
    QDialog* ask = nullptr;
    // The question may appear after click() has returned, so it is waited for, and the lambda
    // keeps the dialog it found for the lines below.
    ASSERT_TRUE(test::waitFor([&] { return (ask = test::shownDialog(QStringLiteral("confirmDialog"))) != nullptr; }, 2000));
    EXPECT_EQ(ask->findChild<AutoText*>(QStringLiteral("confirmMessage"))->text(),
              QStringLiteral("Sign out? Your data stays safe online."));
    ask->findChild<QPushButton*>(QStringLiteral("confirmNo"))->click();
    ASSERT_TRUE(test::waitFor([&] { return !test::shownDialog(QStringLiteral("confirmDialog")); }, 2000));
    // Lets anything still queued by the closing dialog run first; a sign-out that came late would
    // otherwise be missed by the checks below.
    QApplication::processEvents();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(container->read(appModeProvider).value(), appmode::kShopkeeper) << "still signed in";
  }
}

// Saves twelve pictures for the eye and asserts nothing. The page is shown as for a first
// business, so without the back arrow.
TEST_F(CreateBusinessTest, Pictures) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        CreateBusinessScreen screen(*container, true);
        screen.resize(size);
        screen.show();
        screen.renderNow();
        QApplication::processEvents();
        test::savePng(&screen, QStringLiteral("create_business_%1_%2_%3")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                   .arg(size.width()));
      }
    }
  }
  // Only the theme is put back: it sits in a singleton, while the language was set on this
  // fixture's own container.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
