// The guarantor's view of a khata: a custom field's photo is rounded and opens full
// screen on a click; the chat button shows the WhatsApp mark.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include "comms/comms_fixture.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/stored_image.h"
#include "features/portal/customer_mode.h"
#include "features/portal/guarantees_screens.h"
#include "support/event_wait.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace {

using namespace Qt::StringLiterals;

// Searches the whole application rather than one screen's children, so a separate window opened by
// a click is found too. A hidden widget of the same name is passed over, and nullptr means none is
// showing yet, which lets a waitFor condition poll it.
QWidget* shownNamed(const char* name) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
  return nullptr;
}

class GuarantorPhotoTest : public CommsFixture {
 protected:
  void SetUp() override {
    CommsFixture::SetUp();
    container->read(appModeProvider).set(u"customer"_s);
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Madina Store', "
        "'owner', 'PKR', 0, 0)"_s);
    customer(u"me"_s, u"Bilal"_s, u"u1"_s);
    customer(u"other"_s, u"Someone"_s, u"u9"_s);
    container->read(activeCustomerBusinessIdProvider).set(u"biz"_s);
    // The khata inserted next belongs to 'other', not to 'me', so the number goes on that party.
    run(u"UPDATE parties SET whatsapp = '0300 7654321' WHERE id = 'other'"_s);
    run(u"INSERT INTO khatas (id, business_id, party_id, name, khata_no, entries_local_complete, opened_at, created_at, "
        "updated_at) VALUES ('g1', 'biz', 'other', 'Khata', 12, 1, 0, 0, 0)"_s);
    run(u"INSERT INTO custom_field_defs (id, business_id, scope, label, type, created_at, updated_at) "
        "VALUES ('d1', 'biz', 'khata', 'Cheque', 'photo', 0, 0)"_s);
    // The value is a storage key, not image data. It reaches the screen through two ids that must
    // match the rows above: d1, whose type is 'photo', and g1, the khata the test opens.
    run(u"INSERT INTO custom_field_values (id, business_id, def_id, khata_id, value, created_at, updated_at) "
        "VALUES ('v1', 'biz', 'd1', 'g1', 'biz/biz/khata_photo/cheque.jpg', 0, 0)"_s);
  }
};

TEST_F(GuarantorPhotoTest, TheFieldsPhotoIsRoundedAndOpensFullScreen) {
  // Four passes run in the order light 390, light 1280, dark 390, dark 1280, each with a new
  // screen built after its theme is set.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const int width : {390, 1280}) {
      GuarantorKhataDetailScreen screen(*container, u"g1"_s);
      screen.resize(width, 844);
      screen.show();
      // The children looked up below depend on loaded data, so loading has to end before the
      // forced render and the findChild calls. A timeout ends the test here.
      ASSERT_TRUE(test::waitFor([&] { return !screen.loading(); }));
      screen.renderNow();
      settle();
      auto* photo = screen.findChild<R2Image*>(u"guarantorFieldPhoto"_s);
      ASSERT_TRUE(photo);
      EXPECT_EQ(photo->height(), 200);
      EXPECT_EQ(photo->cornerRadius(), 12);
      auto* chat = screen.findChild<QToolButton*>(u"guarantorWhatsApp"_s);
      ASSERT_TRUE(chat);
      EXPECT_EQ(chat->iconSize(), QSize(22, 22));
      savePng(&screen, u"portal_guarantor_photo_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width));
      // Only the light pass at 390 goes on to the click; the other three end once their picture is
      // saved.
      if (dark || width != 390) continue;
      QTest::mouseClick(photo, Qt::LeftButton, {}, photo->rect().center());
      ASSERT_TRUE(test::waitFor([&] { return shownNamed("imagePreview") != nullptr; }));
      // The preview is closed before the screen, a local of this pass, is destroyed.
      // topLevelWidgets returns its own list, so closing a dialog does not disturb the loop.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
      settle();
    }
  }
  // The controller is shared by the whole process and the last pass left it dark, so light is put
  // back for whatever runs next.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane::test
