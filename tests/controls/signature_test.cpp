/*
 * Tests the signature pad by itself and then the whole path for choosing, drawing, storing and
 * removing a signature. The pad is driven with simulated mouse drags, and its strokes and rendered
 * image are inspected. The manager tests run manageMySignature against a database file with one
 * business and a replaced staging function, answer the choice sheet and the drawing dialog, and
 * then read the profile back. A counter raised by the callback shows whether the opener was told
 * of a change.
 */
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/team_repos.h"
#include "features/common/account/control_seams.h"
#include "features/common/documents/signature_manager.h"
#include "features/common/kit/signature_pad.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {
namespace {

using test::settle;

// Presses, moves to the midpoint, moves to the end and releases. The moves are built by hand so
// that they carry the left button as held down, which marks them as part of a drag.
void drag(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF((from + to) / 2), w->mapToGlobal(QPointF((from + to) / 2)),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(w, &move);
  QMouseEvent end(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(w, &end);
  QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

TEST(SignaturePadTest, DrawingEnablesSaveAndTheImageIsThreeTimesThePad) {
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    SignatureDialog dialog(nullptr, QStringLiteral("Signature"), QStringLiteral("Delete"), QStringLiteral("Save"));
    dialog.show();
    settle();
    SignatureCanvas* pad = dialog.canvas();
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(pad->strokes().isEmpty()) << "a click draws nothing";
    drag(pad, QPoint(20, 40), QPoint(120, 60));
    ASSERT_EQ(pad->strokes().size(), 1);
    // One point from the press and one from each of the two moves; the release adds none.
    EXPECT_EQ(pad->strokes()[0].size(), 3);
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    const QImage image = pad->render3x();
    EXPECT_EQ(image.size(), pad->size() * 3);
    // The stroke is dark ink on white in both themes.
    const QColor ink = image.pixelColor(QPoint(70 * 3, 50 * 3));
    // The drag from (20, 40) to (120, 60) has a move event at its midpoint (70, 50), so the stroke
    // surely passes there; times 3 that is pixel (210, 150) of the image.
    EXPECT_LT(ink.lightness(), 80) << (dark ? "dark" : "light");
    // Halfway across and 30 image pixels, or 10 pad pixels, above the lower edge, well away from
    // the stroke.
    EXPECT_EQ(image.pixelColor(QPoint(pad->width() * 3 / 2, pad->height() * 3 - 30)), QColor(Qt::white));
    test::savePng(&dialog, dark ? QStringLiteral("controls_signature_pad_dark") : QStringLiteral("controls_signature_pad_light"));
    test::click(dialog.findChild<QPushButton*>(QStringLiteral("signatureClear")));
    EXPECT_TRUE(pad->strokes().isEmpty());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
  }
}

// Fixture with user u1 and the business b1. The window is declared after the container and the
// database, so it and any open sheet are destroyed before what they use.
class SignatureManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/signature.sqlite"), QStringLiteral("signature"));
    db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
                                        "VALUES ('b1', 'u1', 'Shop', 'PKR', 0, 0)"));
    container = std::make_unique<ProviderContainer>(std::vector<Override>{dbProvider.overrideWithValue(db)});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    setLastKnownUserId(QStringLiteral("u1"));
    window.resize(390, 800);
    auto* l = new QVBoxLayout(&window);
    anchor = new QLabel(QStringLiteral("screen"));
    l->addWidget(anchor);
    window.show();
    settle();
  }
  // The last known user is global state and would otherwise carry over into later tests.
  void TearDown() override { forgetLastKnownUserId(); }
  // Reads the profile from the database on each call. Nullopt means no profile or no signature
  // set, while a removed signature gives an empty string.
  std::optional<QString> stored() {
    auto p = Phase1Queries(*db).getProfile(QStringLiteral("u1"));
    return p ? p->signatureUrl() : std::nullopt;
  }
  SignatureChoiceSheet* sheet() { return window.findChild<SignatureChoiceSheet*>(QStringLiteral("signatureChoiceSheet")); }
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  QWidget window;
  QLabel* anchor = nullptr;
  int changed = 0;
};

TEST_F(SignatureManagerTest, DrawStagesUnderTheBusinessAndRemoveStoresEmptyText) {
  QStringList staged;
  // Takes the place of real staging and builds the key from the business and kind it is given, so
  // the stored text checked below also shows that b1 was passed.
  container->read(mediaStageSeamProvider).stage = [&](const QString& business, const QByteArray& bytes,
                                                       const QString& kind) {
    EXPECT_FALSE(bytes.isEmpty());
    staged << kind;
    return QStringLiteral("biz/%1/%2/0b7f3c1e-2a44-4d0e-9a51-3f8c2b7d9e10.jpg").arg(business, kind);
  };
  auto run = test::startVoid(manageMySignature(anchor, *container, [&] { ++changed; }));
  settle();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->choices(), (QStringList{QStringLiteral("draw"), QStringLiteral("upload")}));
  EXPECT_FALSE(sheet()->showsPreview());
  sheet()->choose(QStringLiteral("draw"));
  settle();
  auto* dialog = window.findChild<SignatureDialog*>(QStringLiteral("signatureDialog"));
  ASSERT_TRUE(dialog);
  drag(dialog->canvas(), QPoint(20, 40), QPoint(150, 70));
  test::click(dialog->saveButton());
  settle();
  ASSERT_TRUE(run->done);
  EXPECT_EQ(staged, QStringList{QStringLiteral("business_signature")});
  EXPECT_EQ(stored(), QStringLiteral("biz/b1/business_signature/0b7f3c1e-2a44-4d0e-9a51-3f8c2b7d9e10.jpg"));
  EXPECT_EQ(changed, 1);
  // Drawing must queue exactly one outbox row for the profile; a second write would show up here.
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT count(*) FROM outbox WHERE table_name = 'profiles'")), 1);

  // Now that a signature is stored, the same call offers a preview and a third choice, to remove
  // it.
  auto again = test::startVoid(manageMySignature(anchor, *container, [&] { ++changed; }));
  settle();
  ASSERT_TRUE(sheet());
  EXPECT_TRUE(sheet()->showsPreview());
  EXPECT_EQ(sheet()->choices().size(), 3);
  test::savePng(&window, QStringLiteral("controls_signature_choices"));
  // Each choice is a row with its icon (pen, photo library, delete) and its words alone.
  for (const char* key : {"signatureDraw", "signatureUpload", "signatureRemove"}) {
    auto* row = sheet()->findChild<QPushButton*>(QString::fromLatin1(key));
    ASSERT_TRUE(row) << key;
    EXPECT_FALSE(row->icon().isNull()) << key;
    EXPECT_TRUE(row->text().at(0).isLetter()) << key;
  }
  sheet()->choose(QStringLiteral("remove"));
  settle();
  ASSERT_TRUE(again->done);
  EXPECT_EQ(stored(), QString()) << "removal stores empty text, not null";
  EXPECT_TRUE(stored().has_value());
  EXPECT_EQ(changed, 2);
}

// A profile that cannot be written shows the error, keeps the signature as it was and
// neither says "Done" nor tells the opener that something changed.
TEST_F(SignatureManagerTest, ASignatureThatCannotBeStoredSaysSo) {
  // Stored through the repository before the triggers exist, since after them this write would be
  // refused as well.
  ProfileUpdate first;
  first.signatureUrl = QStringLiteral("biz/b1/business_signature/old.jpg");
  container->read(profileRepoProvider).updateProfile(QStringLiteral("u1"), first);
  // Both kinds of write are blocked, so the test doesn't depend on which one the repository uses.
  // arg() fills both places of %1, giving refuse_INSERT BEFORE INSERT, for example.
  for (const char* when : {"INSERT", "UPDATE"})
    db->connection().run(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON profiles BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                             .arg(QString::fromLatin1(when)));
  auto run = test::startVoid(manageMySignature(anchor, *container, [&] { ++changed; }));
  settle();
  ASSERT_TRUE(sheet());
  sheet()->choose(QStringLiteral("remove"));
  settle();
  // The run comes to a normal end: the database error is turned into a snack and doesn't escape to
  // the caller.
  ASSERT_TRUE(run->done);
  EXPECT_EQ(stored(), QStringLiteral("biz/b1/business_signature/old.jpg"));
  EXPECT_EQ(changed, 0);
  SnackBar* snack = SnackBarHost::of(&window)->current();
  ASSERT_TRUE(snack);
  EXPECT_TRUE(snack->isError());
  EXPECT_NE(snack->message(), currentStrings()[Txt::done]);
}

TEST_F(SignatureManagerTest, CancellingChangesNothingAndNoBusinessDropsTheDrawing) {
  // Staging works and returns a key, so an empty profile at the end can't be put down to a failed
  // staging.
  container->read(mediaStageSeamProvider).stage = [](const QString&, const QByteArray&, const QString&) {
    return QStringLiteral("biz/x/business_signature/k.jpg");
  };
  auto run = test::startVoid(manageMySignature(anchor, *container, [&] { ++changed; }));
  settle();
  ASSERT_TRUE(sheet());
  // Popping the sheet without a choice is how it is cancelled; the run must still finish instead
  // of waiting for an answer.
  NavStack::of(sheet())->pop();
  settle();
  EXPECT_TRUE(run->done);

  // From here no business is active. The sheet and the pad still open and the drawing can be
  // saved, but nothing reaches the profile and the callback isn't called.
  container->read(activeBusinessIdProvider).clear();
  auto drawn = test::startVoid(manageMySignature(anchor, *container, [&] { ++changed; }));
  settle();
  sheet()->choose(QStringLiteral("draw"));
  settle();
  auto* dialog = window.findChild<SignatureDialog*>(QStringLiteral("signatureDialog"));
  ASSERT_TRUE(dialog);
  drag(dialog->canvas(), QPoint(20, 40), QPoint(150, 70));
  test::click(dialog->saveButton());
  settle();
  EXPECT_TRUE(drawn->done);
  EXPECT_FALSE(stored().has_value());
  EXPECT_EQ(changed, 0);
}

}  // namespace
}  // namespace qirvane
