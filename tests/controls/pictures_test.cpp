/*
 * Draws a set of shared controls in the light and the dark theme and saves each as a picture.
 * pictures() lists builders with a name and a size, card() puts a built control on a page in the
 * theme's colour, and the test shows the page, lets it settle and saves it. The snack bar and the
 * image gallery need a window beneath them, so they are drawn separately at the end of each round.
 * Nothing compares the pictures with earlier ones: the checks cover that the controls build and
 * show, and that each card's file is not empty.
 */
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {
namespace {

using test::settle;

// A page-coloured card holding the control at a fixed width.
QWidget* card(QWidget* content, int width, int height) {
  // The caller owns the page. Adding the content to its layout makes the page the content's
  // parent, so deleting the page frees the whole tree.
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  // The colour is read once, when the card is made, so the theme has to be set before this runs.
  // It shows only because the page fills its own background.
  pal.setColor(QPalette::Window, sky().canvas);
  page->setPalette(pal);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(16, 16, 16, 16);
  lay->addWidget(content);
  page->resize(width, height);
  return page;
}

// Builds one row of an action sheet with no handlers attached, as the rows are only drawn. The
// count adds that many identical "PDF" buttons at the end of the row, and 0 adds none.
SheetAction sheetAction(QString icon, QString label, std::optional<QString> sub, bool danger, int trailing) {
  SheetAction a;
  a.icon = std::move(icon);
  a.label = std::move(label);
  a.subtitle = std::move(sub);
  a.danger = danger;
  for (int i = 0; i < trailing; ++i) a.trailing << SheetTrailing{QStringLiteral("round/download"), {}, QStringLiteral("PDF")};
  return a;
}

// A control to draw. It holds a builder and not a widget, because the control must be made anew
// under each theme. The size is that of the whole card: with margins of 16 on each side, 380 by
// 320 leaves the control 348 by 288.
struct Picture {
  const char* name;
  std::function<QWidget*()> build;
  QSize size;
};

// Each builder returns a widget without a parent, which card() then takes over. A new entry needs
// a name of its own, since the name becomes the file name and a repeated one would write over the
// first picture.
std::vector<Picture> pictures() {
  return {
      {"action_sheet",
       [] {
         // Three rows that differ in what they carry: a subtitle with two trailing buttons, one
         // button, and a dangerous action with none.
         return buildActionSheetContent({sheetAction(QStringLiteral("round/share"), QStringLiteral("Share statement"),
                                                     QStringLiteral("PDF or picture"), false, 2),
                                         sheetAction(QStringLiteral("round/edit"), QStringLiteral("Edit"), std::nullopt,
                                                     false, 1),
                                         sheetAction(QStringLiteral("round/delete"), QStringLiteral("Delete"),
                                                     std::nullopt, true, 0)},
                                        false);
       },
       {380, 320}},
      {"filter_tiles",
       [] {
         auto* col = new QWidget;
         auto* lay = new QVBoxLayout(col);
         lay->setContentsMargins(0, 0, 0, 0);
         auto* chips = new QWidget;
         auto* row = new QHBoxLayout(chips);
         row->setContentsMargins(0, 0, 0, 0);
         row->addWidget(filterChip(QStringLiteral("All"), true, {}));
         row->addWidget(filterChip(QStringLiteral("Due"), false, {}, QStringLiteral("round/south_west")));
         row->addWidget(new FilterChipField(new QLineEdit(QStringLiteral("30")), {}, QStringLiteral("days")));
         row->addStretch(1);
         lay->addWidget(new FilterTile(QStringLiteral("round/tag"), QStringLiteral("Balance"),
                                       QStringLiteral("Who owes whom"), true, QStringLiteral("Due only"), false, false,
                                       std::nullopt, chips));
         lay->addWidget(new FilterTile(QStringLiteral("round/tag"), QStringLiteral("Discount"), QString(), false,
                                       QString(), true, true, QStringLiteral("Turn off the sale filter first"),
                                       filterChip(QStringLiteral("Any"), false, {})));
         auto* pillHost = new QWidget;
         // The host has no layout to give it a height, and the pill is not put in one here, so
         // without this minimum the column could squeeze it to nothing.
         pillHost->setMinimumHeight(150);
         new FilterUndoPill(QStringLiteral("2 filters turned off"), QStringLiteral("Balance · Sale"),
                            QStringLiteral("Undo"), {}, pillHost);
         lay->addWidget(pillHost);
         return col;
       },
       {420, 520}},
      {"money_direction",
       [] {
         auto* col = new QWidget;
         auto* lay = new QVBoxLayout(col);
         lay->addWidget(new MoneyDirectionSwitch(true, {}, QStringLiteral("Received"), QStringLiteral("Gave"),
                                                 money().positive, money().onPositive));
         lay->addWidget(new StickyInOutHeader(
             new InOutPair(QStringLiteral("In"), QStringLiteral("Out"), QStringLiteral("Rs 12,500"),
                           QStringLiteral("Rs 3,200"), true, false, {}, {}, QStringLiteral("walInBtn"),
                           QStringLiteral("walOutBtn")),
             sky().canvas, inOutStickyExtent(1.0, true)));
         return col;
       },
       {380, 200}},
      {"layout_aids",
       [] {
         auto* col = new QWidget;
         auto* lay = new QVBoxLayout(col);
         // The header and the row share this list so that their columns line up. The row's cells
         // are given in the same order, one for each column.
         const std::vector<WideTableCol> cols{{QStringLiteral("Name"), 2, std::nullopt, false},
                                              {QStringLiteral("Date"), 1, 90, false},
                                              {QStringLiteral("Amount"), 1, std::nullopt, true}};
         lay->addWidget(new WideTableHeader(cols));
         lay->addWidget(new WideTableRow(cols, {new QLabel(QStringLiteral("Ali Traders")), new QLabel(QStringLiteral("1 May")),
                                                new QLabel(QStringLiteral("Rs 500"))},
                                         {}));
         auto* bar = new QWidget;
         auto* row = new QHBoxLayout(bar);
         row->addWidget(new LabeledBarItem(QStringLiteral("round/tag"), QStringLiteral("Khatas"), {}, true, true));
         row->addWidget(new LabeledBarItem(QStringLiteral("round/share"), QStringLiteral("Share"), {}, false, false));
         row->addWidget(new FieldTypeRow({}, QStringLiteral("number"), QStringLiteral("Text"), QStringLiteral("Type")), 1);
         lay->addWidget(bar);
         auto* people = new QWidget;
         auto* prow = new QHBoxLayout(people);
         prow->addWidget(new AvatarCircle(QStringLiteral("zara"), 20));
         // A name in Arabic script next to the Latin one, so both kinds of initial are drawn.
         prow->addWidget(new AvatarCircle(QString::fromUtf8("\u0627\u062D\u0645\u062F"), 20));
         prow->addWidget(new WhatsAppIcon(22));
         // Takes the width left over by the fixed items before it, which the long text has to
         // shrink into.
         prow->addWidget(new ShrinkText(QStringLiteral("A long shop name that has to shrink"), QFont(), 20), 1);
         lay->addWidget(people);
         lay->addWidget(new DropAndPasteImage(new QLabel(QStringLiteral("photo")), {}));
         return col;
       },
       {560, 380}},
  };
}

TEST(ControlPictures, LightAndDark) {
  for (bool dark : {false, true}) {
    // Set before anything is built, because the builders and card() read the theme's colours while
    // they run.
    test::ThemeScope theme(dark);
    for (const Picture& pic : pictures()) {
      // Freed at the end of each round, so one control is on screen at a time.
      std::unique_ptr<QWidget> page(card(pic.build(), pic.size.width(), pic.size.height()));
      page->show();
      settle();
      const QString name = QString::fromLatin1(pic.name) + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
      // The size is 0 for a missing file as well as for an empty one, so this one check catches
      // both.
      EXPECT_GT(QFileInfo(test::savePng(page.get(), name)).size(), 0) << pic.name;
    }
    // The floating ones, over a window.
    QWidget window;
    window.resize(700, 420);
    window.setAutoFillBackground(true);
    window.show();
    showSnack(&window, QStringLiteral("Entry saved"), {.actionLabel = QStringLiteral("Undo"), .error = false, .onAction = [] {}});
    settle();
    test::savePng(&window, dark ? QStringLiteral("snack_dark") : QStringLiteral("snack_light"));
    // Opens on index 1, the second of the two pictures. The task is kept in a local while the
    // gallery is up, and two of the four actions are given, so the picture shows a gallery with
    // only some of them set.
    auto run = test::startVoid(showImageGallery(&window, {QStringLiteral("a"), QStringLiteral("b")}, 1,
                                                {.onAddMore = {}, .onDelete = [](int) {}, .onMakeMain = [](int) {},
                                                 .onReplace = {}}));
    settle();
    test::savePng(&window, dark ? QStringLiteral("gallery_dark") : QStringLiteral("gallery_light"));
    // Closed before the window goes out of scope, with a settle() after it so that the waiting
    // coroutine can finish while its window still exists.
    window.findChild<ImageGallery*>()->close();
    settle();
  }
}

}  // namespace
}  // namespace qirvane
