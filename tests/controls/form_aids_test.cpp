/*
 * Drives the small form helpers (the type chips, the label tap area, the discard question, text
 * shrinking and the avatar circle) as a user would, with real clicks and keys on shown widgets.
 * Most checks compare what a widget reports with what it drew or which callback ran. The guard
 * tests push a form on a NavStack and watch whether the push has finished, which is how they tell
 * a form that left from one that stayed. settle() follows each action whose effect arrives on a
 * later turn of the event loop.
 */
#include <QFontMetricsF>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "controls/controls_test_util.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/form_aids.h"

namespace qirvane {
namespace {

using test::settle;

TEST(FieldTypeRow, ChipsReportTheirKeysEvenWhenSelected) {
  // The row starts on "number", so the second click of the loop lands on a chip already selected.
  // It must still report its key, and since the callback only records, selected() must not move.
  QStringList picked;
  FieldTypeRow row([&](const QString& k) { picked << k; }, QStringLiteral("number"), QStringLiteral("Text"),
                   QStringLiteral("Type"));
  row.resize(330, row.sizeHint().height());
  row.show();
  for (int i = 0; i < 3; ++i) test::click(&row, row.chipRect(i).center().toPoint());
  EXPECT_EQ(picked, (QStringList{QStringLiteral("text"), QStringLiteral("number"), QStringLiteral("photo")}));
  // The chips share the width equally with a gap of 8 between neighbours, whatever their texts
  // are.
  EXPECT_DOUBLE_EQ(row.chipRect(1).width(), row.chipRect(0).width());
  EXPECT_DOUBLE_EQ(row.chipRect(1).left() - row.chipRect(0).right(), 8);
  EXPECT_EQ(row.selected(), QStringLiteral("number")) << "the caller keeps the selection";
}

// The add-field dialogs' picker: the tapped chip shows selected and is the kept key.
TEST(FieldTypeRow, ThePickerFollowsTheTappedChip) {
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  std::unique_ptr<FieldTypeRow> row(fieldTypePicker(type, QStringLiteral("Text"), QStringLiteral("Type")));
  row->resize(330, row->sizeHint().height());
  row->show();
  // Chip 1 is tapped twice in a row, so tapping the selected chip must not clear it; the last tap
  // goes back to the key the picker began with.
  for (const int chip : {2, 1, 1, 0}) {
    test::click(row.get(), row->chipRect(chip).center().toPoint());
    EXPECT_EQ(*type, FieldTypeRow::keys()[chip]);
    EXPECT_EQ(row->selected(), FieldTypeRow::keys()[chip]);
    const QImage shown = row->grab().toImage();
    // A point near the chip's top left, past its rounded corner and away from its content, so the
    // pixel there is the fill. The grab is in device pixels, hence the scaling by its ratio.
    const QPoint inside = row->chipRect(chip).topLeft().toPoint() + QPoint(14, 6);
    EXPECT_EQ(shown.pixelColor(inside * shown.devicePixelRatio()), sky().brand) << "chip " << chip << " filled";
  }
}

TEST(FieldTapArea, TapOnTheLabelFocusesTheField) {
  QWidget window;
  auto* rowContent = new QWidget;
  auto* lay = new QVBoxLayout(rowContent);
  auto* label = new QLabel(QStringLiteral("Name"));
  auto* field = new QLineEdit;
  lay->addWidget(label);
  lay->addWidget(field);
  auto* area = new FieldTapArea(rowContent, &window);
  area->resize(300, 100);
  // The focus is parked on another widget first; otherwise the field might hold it from the start
  // and the tap would prove nothing.
  auto* elsewhere = new QPushButton(QStringLiteral("Save"), &window);
  elsewhere->move(0, 120);
  window.show();
  window.activateWindow();
  elsewhere->setFocus();
  settle();
  ASSERT_EQ(window.focusWidget(), elsewhere);
  EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
  test::click(label);
  settle();
  // The window's own focusWidget() is asked, as it names the focused child even where the platform
  // has not activated the window.
  EXPECT_EQ(window.focusWidget(), field);
}

TEST(DiscardGuard, AsksOnlyWhenEnabledAndDirty) {
  NavStack stack;
  stack.resize(400, 600);
  stack.pushPage(new QWidget, QStringLiteral("base"));
  stack.show();
  struct Case {
    bool enabled;
    bool dirty;
    bool leavesAtOnce;
  };
  // Only the last case may ask: a disabled guard lets a dirty form go, and an enabled one lets a
  // clean form go.
  for (const Case& c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
    bool dirty = c.dirty;
    // The guard asks through a reference to this turn's local, so the form must have left the
    // stack before the turn ends.
    auto* guard = new DiscardGuard(c.enabled, [&] { return dirty; }, new QWidget, QStringLiteral("Discard?"),
                                   QStringLiteral("You'll lose what you entered here."), QStringLiteral("Discard"),
                                   QStringLiteral("Cancel"));
    auto run = test::start(stack.push(guard, QStringLiteral("form")));
    settle();
    stack.maybePop();
    settle();
    EXPECT_EQ(run->done, c.leavesAtOnce) << c.enabled << c.dirty;
    if (c.leavesAtOnce) continue;
    auto* dialog = stack.window()->findChild<QDialog*>(QStringLiteral("confirmDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("confirmNo"))->click();
    settle();
    EXPECT_FALSE(run->done) << "Cancel stays";
    stack.maybePop();
    settle();
    // The question is looked up afresh: the dialog answered with Cancel is finished, and the
    // second attempt to leave must ask again.
    dialog = stack.window()->findChild<QDialog*>(QStringLiteral("confirmDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("confirmYes"))->click();
    settle();
    EXPECT_TRUE(run->done) << "Discard leaves";
  }
}

// Enter on the guard's question keeps the form: Discard throws the typing away, so
// the safe button answers the key.
TEST(DiscardGuard, EnterKeepsTheForm) {
  NavStack stack;
  stack.resize(400, 600);
  stack.pushPage(new QWidget, QStringLiteral("base"));
  stack.show();
  auto* guard = new DiscardGuard(true, [] { return true; }, new QWidget, QStringLiteral("Discard?"),
                                 QStringLiteral("You'll lose what you entered here."), QStringLiteral("Discard"),
                                 QStringLiteral("Cancel"));
  auto run = test::start(stack.push(guard, QStringLiteral("form")));
  settle();
  stack.maybePop();
  settle();
  // A QPointer turns null if answering deletes the dialog, so the last check can accept a deleted
  // question as well as a hidden one.
  QPointer<QDialog> dialog = stack.window()->findChild<QDialog*>(QStringLiteral("confirmDialog"));
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(run->done) << "Enter kept the form";
  EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the question was answered";
}

TEST(ShrinkText, SizesStopAtTheFloorOfTheBase) {
  const QFont f;
  // Far too wide for any size, so the result is the floor itself: 0.62 of the base, 20 * 0.62 =
  // 12.4. With no base given, 8.68 is 14 * 0.62.
  const QString never = QString(400, QLatin1Char('W'));
  EXPECT_DOUBLE_EQ(shrinkTextSize(never, f, 20, 50), 12.4);
  EXPECT_NEAR(shrinkTextSize(never, f, std::nullopt, 50), 8.68, 1e-9);
  EXPECT_DOUBLE_EQ(shrinkTextSize(QStringLiteral("Hi"), f, 20, 300), 20);
  // Blank text has nothing to fit and keeps the base even in a width of 10.
  EXPECT_DOUBLE_EQ(shrinkTextSize(QStringLiteral("   "), f, 20, 10), 20);
  EXPECT_DOUBLE_EQ(shrinkTextSize(never, f, 20, qInf()), 20);
  const qreal mid = shrinkTextSize(QStringLiteral("Monthly statement of account"), f, 20, 160);
  EXPECT_LT(mid, 20);
  EXPECT_GT(mid, 12.4);
  // The size comes down in steps of 0.5 from the base. The floor is off that grid (20 - 12.4 =
  // 7.6), so a text that fits midway must land on a step.
  EXPECT_DOUBLE_EQ(std::fmod(20 - mid, 0.5), 0);
}

TEST(AvatarCircle, Initials) {
  EXPECT_EQ(avatarInitial(QStringLiteral("  ahmed  ")), QStringLiteral("A"));
  EXPECT_EQ(avatarInitial(QStringLiteral("   ")), QStringLiteral("?"));
  EXPECT_EQ(avatarInitial(QString::fromUtf8("\u0627\u062D\u0645\u062F")), QString::fromUtf8("\u0627"));
  // An Urdu initial: in the Nastaliq face, the letter whole inside 0.16 of the radius
  // on every side, whatever the circle's size.
  for (const int radius : {14, 20, 36}) {
    SCOPED_TRACE(radius);
    AvatarCircle urdu(QString::fromUtf8("\u0627\u062D\u0645\u062F"), radius);
    const QFont f = urdu.initialFont();
    EXPECT_EQ(f.family(), QStringLiteral("Noto Nastaliq Urdu"));
    const QRectF ink = QFontMetricsF(f).tightBoundingRect(QString::fromUtf8("\u0627"));
    // For radius 20 the box is 2 * 20 * 0.84 = 33.6 of the 40 across. The checks allow one pixel
    // over for rounding, and the ink must still be at least 20.16 tall.
    const qreal box = 2 * radius * (1 - 0.16);
    EXPECT_LE(ink.height(), box + 1);
    EXPECT_LE(ink.width(), box + 1);
    EXPECT_GE(ink.height(), box * 0.6) << "not shrunk further than it must";
  }
  AvatarCircle latin(QStringLiteral("zara"), 20);
  EXPECT_NE(latin.initialFont().family(), QStringLiteral("Noto Nastaliq Urdu"));
  EXPECT_EQ(latin.size(), QSize(40, 40));
}

}  // namespace
}  // namespace qirvane
