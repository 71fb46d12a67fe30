/*
 * Checks a login hand-over sheet in two layers: first the function that builds its texts, then the
 * live widget opened over a test window. Each widget test inserts one business row into a SQLite
 * file and gives that database to a fresh provider container by override. The container must know
 * its active business and its app link before the sheet opens, as the sheet shows both. The sheet
 * runs as a coroutine whose record tells when it has ended, and its parts are found by object
 * name. Each pass of a loop builds its own window and container over the one database.
 */
#include <QLineEdit>
#include <QScrollBar>
#include <QScrollArea>
#include <QGuiApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QtMath>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include "core/util/clock.h"
#include "support/memory_language.h"
#include "support/event_wait.h"
#include "controls/controls_test_util.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {
namespace {

using test::settle;

TEST(CredentialContent, AppLinkVideoAndShareText) {
  const Strings& s = Strings::english();
  struct Case {
    const char* link;
    // One flag for two effects: an accepted link gives both the sheet's app row and the line in
    // the share text, and a refused one gives neither.
    bool shown;
  };
  for (const Case& c : {Case{"", false}, Case{"https://", false}, Case{"https://a", true}, Case{"ftp://qirvane.app", false},
                        Case{"HTTPS://qirvane.app", false}, Case{"  https://qirvane.app/get  ", true}}) {
    const CredentialContent cc = credentialContent(s, QStringLiteral("03001234567"), QStringLiteral("pw1"), false, {},
                                                   QString::fromLatin1(c.link), QStringLiteral("https://v"));
    EXPECT_EQ(cc.showAppLink, c.shown) << c.link;
    EXPECT_EQ(cc.shareText.contains(QStringLiteral("Get the app")), c.shown) << c.link;
    // The business name passed in was empty, so the program's own name takes its place.
    EXPECT_EQ(cc.businessName, QStringLiteral("Qirvane"));
  }
  const CredentialContent staff = credentialContent(s, QStringLiteral("ali"), QStringLiteral("p\"w"), false, QStringLiteral("Shop"),
                                                    QStringLiteral("https://qirvane.app/get"), QStringLiteral("https://v/x"));
  // The text opens with the program's name although "Shop" was passed as the business. The video
  // address is left out, because the flag after the password is false here.
  EXPECT_EQ(staff.shareText, QStringLiteral("Qirvane\nUsername: ali\nPassword: p\"w\nGet the app: https://qirvane.app/get"));
  EXPECT_EQ(staff.shortAppLink, QStringLiteral("qirvane.app/get"));
  // The same password appears in two forms: raw in the share text above, but escaped here, because
  // the code holds JSON and a bare quote would end the string early.
  EXPECT_EQ(staff.qrText, QStringLiteral("{\"app\":\"qirvane\",\"t\":\"login\",\"u\":\"ali\",\"p\":\"p\\\"w\"}"));
  const CredentialContent customer = credentialContent(s, QStringLiteral("ali"), QStringLiteral("pw"), true, {}, {},
                                                       QStringLiteral("https://v/x"));
  // An empty app link drops its whole line, label included. The video part is set off by a blank
  // line.
  EXPECT_EQ(customer.shareText,
            QStringLiteral("Qirvane\nUsername: ali\nPassword: pw\n\nHow to login and use your khata (video):\nhttps://v/x"));
  // A customer's share text tells of the video in the shop's language.
  struct Lang {
    const Strings& strings;
    const char* line;
  };
  for (const Lang& l : {Lang{Strings::romanUrdu(), "Apna khata login aur istemal kaise karein (video):"},
                        Lang{Strings::hinglish(), "Apna khata login aur use kaise karein (video):"}}) {
    const CredentialContent cc = credentialContent(l.strings, QStringLiteral("ali"), QStringLiteral("pw"), true, {}, {},
                                                   QStringLiteral("https://v/x"));
    // Only the tail is compared: a blank line, the video line in that language, then the address
    // as the very last thing. The login lines before it are left open.
    EXPECT_TRUE(cc.shareText.endsWith(QStringLiteral("\n\n") + QString::fromUtf8(l.line) + QStringLiteral("\nhttps://v/x")))
        << cc.shareText.toStdString();
  }
}

// One flag drives three things: the light pass is a staff sheet in a 390 pixel window, the dark
// pass a customer's sheet in a 1200 pixel one. A failure in a single pass may therefore come from
// the theme, the width or the kind of login.
TEST(CredentialSheet, ShowsTheLoginWithAReadableCodeAndCopies) {
  std::shared_ptr<AppDb> db = AppDb::openFile(test::testDir() + QStringLiteral("/cred.sqlite"), QStringLiteral("cred"));
  db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('b1', 'u', 'Madina Traders', 0, 0)"));
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    ScopedVirtualTime time;
    // Locals are destroyed in reverse order, so the window and the sheet inside it go before the
    // container the sheet was handed, and before the theme returns to light.
    ProviderContainer container(std::vector<Override>{dbProvider.overrideWithValue(db)});
    container.read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    container.read(appLinkSeamProvider).appDownloadLink = [] { return QStringLiteral("https://qirvane.app/get"); };
    QWidget window;
    window.resize(dark ? 1200 : 390, 900);
    auto* l = new QVBoxLayout(&window);
    auto* anchor = new QLabel(QStringLiteral("screen"));
    l->addWidget(anchor);
    window.show();
    settle();
    // The sheet is asked for with a label inside the window as its anchor, yet it is looked up
    // below from the window itself.
    auto run = test::startVoid(showCredentialSheet(anchor, container, QStringLiteral("03001234567"), QStringLiteral("k7Q9pz"), dark));
    settle();
    auto* sheet = window.findChild<CredentialSheet*>(QStringLiteral("credentialSheet"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("credentialBusiness"))->text(), QStringLiteral("Madina Traders"));
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("credentialRow_video")) != nullptr, dark) << "video row for customers";
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("credentialRow_app")));
    // The app link reads in the accent colour, as a link does.
    const QImage link = sheet->findChild<QWidget*>(QStringLiteral("credentialValue_app"))->grab().toImage();
    // One pixel of exactly the accent colour is enough, and the loops stop there. Smoothed edges
    // of the letters blend with the background, so most pixels of a correct link may still differ.
    bool accent = false;
    for (int y = 0; y < link.height() && !accent; ++y)
      for (int x = 0; x < link.width() && !accent; ++x) accent = link.pixelColor(x, y) == sky().primary;
    EXPECT_TRUE(accent) << (dark ? "dark" : "light");
    // The code reads back as the login QR text.
    const QImage code = sheet->findChild<QLabel*>(QStringLiteral("credentialQr"))->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
    // A white border of 20 pixels on each side gives the reader the quiet zone a QR code needs;
    // the label's picture alone need not have one.
    QImage padded(code.width() + 40, code.height() + 40, QImage::Format_Grayscale8);
    padded.fill(255);
    // Copied row by row because QImage pads each row to a multiple of 4 bytes: a code 201 pixels
    // wide takes 204 bytes a row, its padded copy 241 pixels and 244 bytes. One copy of the whole
    // block would shear the picture. In Grayscale8 a pixel is one byte, so the width is also the
    // byte count.
    for (int y = 0; y < code.height(); ++y) memcpy(padded.scanLine(y + 20) + 20, code.constScanLine(y), size_t(code.width()));
    // The view only points at the pixels of `padded` and needs the real row length, hence
    // bytesPerLine() and not the width.
    const ZXing::Result r = ZXing::ReadBarcode(
        ZXing::ImageView(padded.constBits(), padded.width(), padded.height(), ZXing::ImageFormat::Lum, int(padded.bytesPerLine())));
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(QString::fromStdWString(r.text()), loginQrText(QStringLiteral("03001234567"), QStringLiteral("k7Q9pz")));
    test::savePng(&window, dark ? QStringLiteral("credential_sheet_customer_1200_dark") : QStringLiteral("credential_sheet_staff_390_light"));
    {
      // The sheet fits the window's width; on a phone-width window the two share
      // buttons stand one above the other, side by side on a wide one.
      auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("credentialScroll"));
      ASSERT_TRUE(scroll);
      EXPECT_LE(sheet->width(), scroll->viewport()->width()) << (dark ? "wide" : "narrow");
      const QWidget* wa = sheet->findChild<QPushButton*>(QStringLiteral("credentialWhatsApp"));
      const QWidget* qr = sheet->findChild<QPushButton*>(QStringLiteral("credentialShareQr"));
      // On the wide window the second button must not lie lower than the first; on the narrow one
      // it must.
      EXPECT_EQ(qr->y() > wa->y(), !dark);
    }
    test::click(sheet->findChild<QToolButton*>(QStringLiteral("credentialCopy_password")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("k7Q9pz"));
    ASSERT_TRUE(SnackBarHost::of(&window)->current());
    EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), QStringLiteral("Copied"));
    // Called directly, not through a button. It overwrites the password just copied, so the next
    // check cannot pass on old clipboard content.
    sheet->copyAll();
    EXPECT_EQ(QApplication::clipboard()->text(), sheet->content().shareText);
    test::click(sheet->findChild<QPushButton*>(QStringLiteral("credentialDone")));
    settle();
    // Checked while the window is still alive, so it is the Done button that ended the coroutine
    // and not the teardown.
    EXPECT_TRUE(run->done);
  }
}

// A customer's login at 1280 x 800: the whole sheet fits (no sideways scrolling, "Done"
// on screen without scrolling), and Escape closes it.
TEST(CredentialSheet, FitsAWideWindowAndEscapeCloses) {
  std::shared_ptr<AppDb> db = AppDb::openFile(test::testDir() + QStringLiteral("/cred.sqlite"), QStringLiteral("cred"));
  db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('b1', 'u', 'Madina Traders', 0, 0)"));
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    ProviderContainer container(std::vector<Override>{dbProvider.overrideWithValue(db)});
    container.read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    // A long address, so that the app link row also presses on the sheet's width in the checks
    // below.
    container.read(appLinkSeamProvider).appDownloadLink = [] {
      return QStringLiteral("https://play.google.com/store/apps/details?id=app.qirvane.khata&referrer=desktop-login-sheet");
    };
    QWidget window;
    window.resize(1280, 800);
    auto* l = new QVBoxLayout(&window);
    auto* anchor = new QLineEdit;
    l->addWidget(anchor);
    window.show();
    // A widget gets the keyboard focus only in an active window, so activation is asked for and
    // awaited before the anchor is focused.
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window, 2000);
    // The focus starts in a field outside the sheet. Escape is later sent to the window, so it
    // closes the sheet only if the sheet has taken over the keys.
    anchor->setFocus();
    settle();
    // A customer's login name as the backend makes it: long, with no place to wrap.
    const QString login = QStringLiteral("c.03001234567.01a2ba3d-a84c-7f9d-8a66-3d4cfc5e7a10@customer.qirvane.app");
    auto run = test::startVoid(showCredentialSheet(anchor, container, login, QStringLiteral("k7Q9pz"), true));
    auto* sheet = window.findChild<CredentialSheet*>(QStringLiteral("credentialSheet"));
    ASSERT_TRUE(sheet);
    // No virtual clock is installed in this test, so the opening, and later the closing, are
    // awaited up to a limit.
    ASSERT_TRUE(test::waitFor([&] { return sheet->isVisible(); }, 3000));
    settle();
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("credentialScroll"));
    ASSERT_TRUE(scroll);
    EXPECT_LE(sheet->width(), scroll->viewport()->width()) << "nothing to scroll sideways";
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    auto* done = sheet->findChild<QPushButton*>(QStringLiteral("credentialDone"));
    // Done's rectangle in the viewport's coordinates: any scrolling, or a sheet taller than the
    // viewport, would push it past an edge and fail the containment check.
    const QRect doneIn(done->mapTo(scroll->viewport(), QPoint(0, 0)), done->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(doneIn))
        << "Done shows without scrolling: " << doneIn.bottom() << " of " << scroll->viewport()->height();
    // The name shows whole, on as many lines as it needs inside the sheet, and can be
    // selected.
    auto* user = sheet->findChild<QTextEdit*>(QStringLiteral("credentialValue_username"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->toPlainText(), login);
    EXPECT_TRUE(user->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // The document's width is a fraction, so one pixel of slack is allowed; the height check below
    // rounds up for the same reason, a text 37.2 high needing 38 pixels.
    EXPECT_LE(user->document()->size().width(), user->viewport()->width() + 1) << "cut at the end";
    EXPECT_GE(user->height(), qCeil(user->document()->size().height())) << "cut at the bottom";
    // One and a half line heights separate one line from two. With a line height of 16 the limit
    // is 24: two lines take at least 32, while one line with a small margin stays under it.
    EXPECT_GT(user->height(), QFontMetrics(user->font()).height() * 3 / 2) << "on more than one line";
    const QRect userIn(user->mapTo(sheet, QPoint(0, 0)), user->size());
    EXPECT_TRUE(sheet->rect().contains(userIn));
    user->selectAll();
    EXPECT_EQ(user->textCursor().selectedText(), login);
    // Moving the cursor drops the selection, so the picture saved below shows none and the copy
    // button cannot lean on it.
    user->moveCursor(QTextCursor::Start);
    sheet->findChild<QToolButton*>(QStringLiteral("credentialCopy_username"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), login) << "and copied whole";
    test::savePng(&window, dark ? QStringLiteral("credential_sheet_customer_1280x800_dark")
                                : QStringLiteral("credential_sheet_customer_1280x800_light"));
    {
      // The sheet stands on the panel's surface colour, beside its title as under "Done".
      const QImage shown = window.grab().toImage();
      // Two probe points, in the sheet's coordinates: one near the top right corner, 30 pixels in
      // and 20 down, the other 40 pixels left of Done at half its height. Both must hit bare
      // background, so a control moved there would break the check.
      for (const QPoint at : {QPoint(sheet->width() - 30, 20), done->mapTo(sheet, QPoint(-40, done->height() / 2))}) {
        // The grabbed picture is measured in device pixels: at a ratio of 2 the point (100, 20) is
        // read at (200, 40).
        const QPoint inWindow = sheet->mapTo(&window, at) * shown.devicePixelRatio();
        EXPECT_EQ(shown.pixelColor(inWindow), sky().card) << (dark ? "dark" : "light");
      }
    }
    // Sent to the native window, so Qt routes the key to whatever holds the focus, as for a real
    // key press.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return run->done; }, 3000)) << "Escape closes the sheet";
  }
}

// The app link row's address stays on one line at the width its row has, ending in an
// ellipsis with the whole address as its tooltip; a short one shows whole.
TEST(CredentialSheet, TheAppLinkEndsInAnEllipsisAtItsRowsWidth) {
  std::shared_ptr<AppDb> db = AppDb::openFile(test::testDir() + QStringLiteral("/cred_link.sqlite"), QStringLiteral("cred_link"));
  db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('b1', 'u', 'Madina Traders', 0, 0)"));
  const QString longAddress = QStringLiteral("qirvane.app/get?ref=login-sheet&campaign=staff-desktop");
  struct Case {
    AppLanguage lang;
    int width;
    QString address;
    bool cut;
  };
  // The long address is cut at 1280 as well as at 340, so a wider window does not make room for
  // it. The three languages vary the labels beside it, and the last row shows that a short address
  // is left alone.
  for (const Case& k : std::vector<Case>{{AppLanguage::en, 340, longAddress, true},
                                         {AppLanguage::ur, 340, longAddress, true},
                                         {AppLanguage::hi, 340, longAddress, true},
                                         {AppLanguage::en, 1280, longAddress, true},
                                         {AppLanguage::en, 340, QStringLiteral("qirvane.app/get"), false}}) {
    // A named local for the lambda below to copy, which frees the stored function from the loop's
    // variable.
    const QString address = k.address;
    test::MemoryLanguage language(k.lang);
    ProviderContainer container(std::vector<Override>{dbProvider.overrideWithValue(db)});
    container.read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    // The scheme is added here and stripped again by the sheet, so the button's text is compared
    // with the bare address.
    container.read(appLinkSeamProvider).appDownloadLink = [address] { return QStringLiteral("https://") + address; };
    QWidget window;
    window.resize(k.width, 900);
    auto* l = new QVBoxLayout(&window);
    auto* anchor = new QLabel(QStringLiteral("screen"));
    l->addWidget(anchor);
    window.show();
    settle();
    auto run = test::startVoid(showCredentialSheet(anchor, container, QStringLiteral("03001234567"), QStringLiteral("k7Q9pz"), false));
    settle();
    auto* sheet = window.findChild<CredentialSheet*>(QStringLiteral("credentialSheet"));
    ASSERT_TRUE(sheet);
    settle();
    auto* link = sheet->findChild<QPushButton*>(QStringLiteral("credentialValue_app"));
    ASSERT_TRUE(link);
    const std::string at = appLanguageName(k.lang).toStdString() + " " + std::to_string(k.width);
    // The cut is marked by the single character U+2026; three full stops would not match.
    EXPECT_EQ(link->text().endsWith(QChar(0x2026)), k.cut) << at << " " << link->text().toStdString();
    EXPECT_EQ(link->text() == address, !k.cut) << at;
    // The tooltip exists only when something is hidden: the whole address for a cut text, empty
    // for one that shows in full.
    EXPECT_EQ(link->toolTip(), k.cut ? address : QString()) << at;
    // Two different limits: the text must fit its button, and the button's right edge, mapped into
    // the sheet, must not pass the sheet's edge.
    EXPECT_LE(QFontMetrics(link->font()).horizontalAdvance(link->text()), link->width()) << at;
    EXPECT_LE(link->mapTo(sheet, QPoint(link->width(), 0)).x(), sheet->width()) << at;
    if (k.cut && k.width < 400) test::savePng(&window, QStringLiteral("credential_sheet_app_link_%1_%2").arg(appLanguageName(k.lang)).arg(k.width));
    test::click(sheet->findChild<QPushButton*>(QStringLiteral("credentialDone")));
    settle();
  }
}

}  // namespace
}  // namespace qirvane
