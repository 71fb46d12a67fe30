// The document settings route, its page and picker, and the stamp maker, driven as a
// shopkeeper would: cards per type, switches that store at once, chips and swatches,
// the stamp's save, removal and download name; pictures in both themes, both widths
// and the three languages.
#include <QBuffer>
#include <QPointer>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/memory_language.h"

#include <algorithm>

#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_stamps.h"
#include "core/platform/channels.h"
#include "core/platform/facades.h"
#include "core/platform/plugin_registry.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "docset_fixture.h"
#include "features/common/kit/paper_zoom.h"
#include "features/common/kit/snack_bar.h"
#include "features/settings/doc_picker.h"
#include "features/settings/doc_preview.h"
#include "features/settings/doc_settings_editor.h"
#include "features/settings/doc_settings_screen.h"
#include "features/settings/doc_settings_widgets.h"
#include "features/settings/stamp_maker_screen.h"
#include "support/await.h"
#include "support/event_wait.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using pdf::PdfDocConfig;
using pdf::PreviewResult;

// Ends at once with no bytes, so tests about the form do not wait for a real document to be
// rendered.
QCoro::Task<PreviewResult> noPicture(QString, PdfDocConfig, double, bool) { co_return PreviewResult{}; }

// One pixel per millimetre of A4. The same colour gives the same bytes, which lets the zoom test
// compare whole pictures.
QByteArray solidPng(QColor colour) {
  QImage page(210, 297, QImage::Format_RGB32);
  page.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  page.save(&buffer, "PNG");
  return bytes;
}

// Every render asked for (resolution, kept in the cache); the sharp ones come back blue.
QList<std::pair<double, bool>> renderAsks;
// The 200 limit lies below the zoom view's 220, so the colour tells which request a shown picture
// came from. The request is noted before the result is made, and the list outlives a test, so a
// test that counts requests clears it first.
QCoro::Task<PreviewResult> colourPicture(QString, PdfDocConfig, double dpi, bool cache) {
  renderAsks.append({dpi, cache});
  co_return PreviewResult{solidPng(dpi > 200 ? Qt::blue : Qt::red), pdf::PreviewMiss::none};
}

// Each test gets its own shop with b1 already active, so pages load the stored settings as soon as
// they are built.
class DocScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { shop.activate(); }
  test::DocsetShop shop;
};

// A missing, empty or unknown type falls back to the picker. "statement_unknown" is there to show
// that a familiar prefix is not enough: the whole name has to match.
TEST_F(DocScreensTest, TheRouteShowsThePickerUnlessTheTypeIsKnown) {
  for (const std::optional<QString>& type : {std::optional<QString>(), std::optional<QString>(""),
                                             std::optional<QString>("statement"), std::optional<QString>("statement_unknown")}) {
    DocumentSettingsScreen screen(*shop.container, type);
    EXPECT_EQ(screen.page(), nullptr) << type.value_or("<none>").toStdString();
    EXPECT_EQ(screen.content()->objectName(), "DocumentPickerScreen");
  }
  DocumentSettingsScreen screen(*shop.container, QStringLiteral("roznamcha"));
  // An ASSERT, because the title check on the next line would follow a null pointer.
  ASSERT_NE(screen.page(), nullptr);
  EXPECT_EQ(screen.page()->title(), "Day Book");
}

// A card with n rows has n - 1 dividers, none after its last row: rows of 5, 4, 3 and 2 expect 4,
// 3, 2 and 1.
TEST_F(DocScreensTest, PickerCardsHaveADividerBetweenNeighbours) {
  DocumentPickerScreen picker;
  const auto cards = picker.findChildren<QWidget*>(QStringLiteral("docPaperGroupCard"));
  ASSERT_EQ(cards.size(), 4);
  // Rows per card in the order the cards are created. A paper added to a group changes its number
  // here; a new group also changes the asserted size, which guards the indexing below.
  const QList<int> rows{5, 4, 3, 2};
  for (int i = 0; i < cards.size(); ++i)
    EXPECT_EQ(cards[i]->findChildren<QWidget*>(QStringLiteral("docPaperDivider")).size(), rows[i] - 1);
  // A row opens its own type; the sheet's rows answer the tapped id, the open one nothing.
  QStringList picked;
  QWidget host;
  // Takes the third paper of the second group. The callback supplies the text itself, so the
  // comparison proves that one click runs the callback exactly once.
  auto* row = docPaperRow(&host, docPaperCatalogue()[1], docPaperCatalogue()[1].papers[2], [&picked] { picked << "roznamcha"; });
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_EQ(picked, QStringList{"roznamcha"});
}

// Each click is followed by a read of the database row with no time passing, so a store that
// waited for the preview pause would fail. Virtual time keeps that pause from ending during the
// test.
TEST_F(DocScreensTest, SwitchesChipsAndSwatchesStoreAtOnce) {
  ScopedVirtualTime time;
  DocSettingsPage page(*shop.container, QStringLiteral("statement_khata"));
  page.editor()->setRenderer(&noPicture);
  page.resize(1280, 800);
  EXPECT_EQ(page.cardTitles(), (QStringList{"Business header", "Customer & khata info", "Summary totals", "Table columns",
                                            "Signature", "Business stamp", "Footer & credit", "Style (colour & size)"}));
  // The band hides its four inset switches and keeps their values.
  page.toggle("sum_show_paid")->click();
  // The switch started on, so one click stores false. The checks after the summary band is closed
  // and reopened rely on this value.
  EXPECT_EQ(shop.doc("statement_khata")["sum_show_paid"], false);
  page.toggle("statement_show_summary")->click();
  // The page is never shown, so isVisible() would be false for all its widgets. isHidden() reads
  // the widget's own flag and works without a window.
  EXPECT_TRUE(page.toggle("sum_show_paid")->isHidden());
  page.toggle("statement_show_summary")->click();
  EXPECT_FALSE(page.toggle("sum_show_paid")->isHidden());
  // Still off, as left before the band was closed: hiding the switch neither reset it nor turned
  // it back on.
  EXPECT_FALSE(page.toggle("sum_show_paid")->isChecked());
  // The slash in the switch's name marks a nested key: the value is stored as show_email inside
  // the header object.
  page.toggle("header/show_email")->click();
  EXPECT_EQ(shop.doc("statement_khata")["header"]["show_email"], true);

  // One chip writes two keys, the mode and the footer's signature flag. "line" sets the flag to
  // true and "none" sets it to false, so the two stay in agreement.
  page.findChild<QAbstractButton*>("docSignature_line")->click();
  EXPECT_EQ(shop.doc("statement_khata")["signature_mode"], "line");
  EXPECT_EQ(shop.doc("statement_khata")["footer_show_signature"], true);
  // A stamp exists and the signature is not digital: the note says so.
  EXPECT_FALSE(page.findChild<QWidget*>("docStampNote")->isHidden());
  page.findChild<QAbstractButton*>("docSignature_none")->click();
  EXPECT_EQ(shop.doc("statement_khata")["footer_show_signature"], false);

  // The stored value is the hex colour without a leading #, the same text as in the chip's object
  // name. Choosing it must also unmark the default chip.
  page.findChild<QAbstractButton*>("docAccent_9D174D")->click();
  EXPECT_EQ(shop.doc("statement_khata")["accent_color"], "9D174D");
  EXPECT_TRUE(page.findChild<QAbstractButton*>("docAccent_9D174D")->isChecked());
  EXPECT_FALSE(page.findChild<QAbstractButton*>("docAccent_default")->isChecked());
  page.findChild<QAbstractButton*>("docPaper_a5")->click();
  EXPECT_EQ(shop.doc("statement_khata")["paper_size"], "a5");
  EXPECT_TRUE(page.findChild<QAbstractButton*>("docPaper_a5")->isChecked());
}

// The stamp card follows a stamp removed or made elsewhere (another device, a sync)
// while the page is open.
TEST_F(DocScreensTest, TheStampCardFollowsAStampChangedElsewhere) {
  ScopedVirtualTime time;
  DocSettingsPage page(*shop.container, QStringLiteral("statement_khata"));
  page.editor()->setRenderer(&noPicture);
  // Plays the part of another writer: the row changes without the editor, then the announcement
  // tells the page, and the event loop gets a turn to deliver it.
  const auto stored = [&](const QString& json) {
    shop.setSettings(json);
    shop.db->announce({QStringLiteral("businesses")});
    QApplication::processEvents();
  };
  const struct {
    const char* settings;
    bool stamp;
  } steps[] = {
      {"{}", false},
      {R"({"stamp":{"design":"circle","color":"red","business_name":"New"}})", true},
  };
  // The fixture's stamp has to be showing first, or the first step, which removes it, would pass
  // without any change.
  ASSERT_FALSE(page.findChild<QWidget*>("docStampImage")->isHidden());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.settings);
    stored(QString::fromUtf8(step.settings));
    // Both the picture and its switch follow the stamp: with none stored, there is nothing for
    // show_stamp to print.
    EXPECT_EQ(!page.findChild<QWidget*>("docStampImage")->isHidden(), step.stamp);
    EXPECT_EQ(!page.findChild<QWidget*>("docToggle_show_stamp")->isHidden(), step.stamp);
  }
}

// The signature tile follows the user's profile: a signature drawn or removed (here or
// on another device) shows on the tile while the page is open. The extra table's title
// keeps its label over the field.
TEST_F(DocScreensTest, TheSignatureTileFollowsTheProfile) {
  ScopedVirtualTime time;
  // The user and the profile row come before the page, which looks up the signature through them.
  // The row starts with no signature, hence the first expected text.
  setLastKnownUserId(QStringLiteral("u1"));
  shop.db->connection().run(QStringLiteral("INSERT INTO profiles (user_id) VALUES ('u1')"));
  shop.setSettings(QStringLiteral(R"({"pdf_docs":{"statement_khata":{"signature_mode":"digital"}}})"));
  {
    // The inner scope destroys the page before the user is forgotten at the end, so no open page
    // sees that change.
    DocSettingsPage page(*shop.container, QStringLiteral("statement_khata"));
    page.editor()->setRenderer(&noPicture);
    QWidget* tile = page.findChild<QWidget*>("docSignatureTile");
    ASSERT_NE(tile, nullptr);
    // Searches all labels of the tile for an exact text, so the test does not depend on how the
    // tile arranges them.
    const auto shows = [tile](const QString& text) {
      const auto labels = tile->findChildren<QLabel*>();
      return std::any_of(labels.begin(), labels.end(), [&text](const QLabel* l) { return l->text() == text; });
    };
    EXPECT_TRUE(shows(QStringLiteral("Tap to draw or upload")));
    // The signature is set first and then cleared, so the second step shows the tile going back
    // and not merely staying as it began.
    const struct {
      const char* ref;
      const char* subtitle;
    } steps[] = {
        {"biz/b1/signatures/u1.png", "Saved · tap to change"},
        {nullptr, "Tap to draw or upload"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.subtitle);
      // An empty QVariant binds SQL NULL, which is how a removed signature is stored, as opposed
      // to an empty text.
      shop.db->connection().run(QStringLiteral("UPDATE profiles SET signature_url = ? WHERE user_id = 'u1'"),
                                step.ref ? QVariant(QString::fromLatin1(step.ref)) : QVariant());
      shop.db->announce({QStringLiteral("profiles")});
      test::settle();
      EXPECT_TRUE(shows(QString::fromUtf8(step.subtitle)));
    }
    // A page without this label skips the two checks instead of failing. The label carries the
    // name, the placeholder just an example.
    if (auto* label = page.findChild<QLabel*>("docTableTitleLabel")) {
      EXPECT_EQ(label->text(), "Table title (optional)");
      EXPECT_EQ(page.findChild<QLineEdit*>("docTableTitle")->placeholderText(), "e.g. Bank details");
    }
  }
  forgetLastKnownUserId();
}

// The old value "roll80" is read as the 80mm chip, yet opening the page must not rewrite it: the
// row still holds "roll80" afterwards.
TEST_F(DocScreensTest, StoredOldPaperShowsItsChipUntilOneIsChosen) {
  shop.setSettings(QStringLiteral("{\"pdf_docs\":{\"entry_invoice\":{\"paper_size\":\"roll80\"}}}"));
  DocSettingsPage page(*shop.container, QStringLiteral("entry_invoice"));
  page.editor()->setRenderer(&noPicture);
  EXPECT_TRUE(page.findChild<QAbstractButton*>("docPaper_80mm")->isChecked());
  EXPECT_EQ(shop.doc("entry_invoice")["paper_size"], "roll80");
  // toggle() takes the bare key, and the widget's object name is that key after "docToggle_". Both
  // ways must reach the same switch.
  EXPECT_EQ(page.findChild<QWidget*>("docToggle_show_stamp"), page.toggle("show_stamp"));
}

TEST_F(DocScreensTest, ExtraRowsComeAndGoWithTheAddButton) {
  DocSettingsPage page(*shop.container, QStringLiteral("sale_invoice"));
  page.editor()->setRenderer(&noPicture);
  auto* add = page.findChild<QPushButton*>("docAddRow");
  // Four is the limit for extra rows, so the last click also hides the button. Rows still blank
  // count towards it.
  for (int i = 0; i < 4; ++i) add->click();
  test::settle();  // the replaced row editors go
  EXPECT_TRUE(add->isHidden());
  auto* value = page.findChild<QLineEdit*>("docExtraValue1");
  ASSERT_NE(value, nullptr);
  QTest::keyClicks(value, "PK36");
  // Typing through keyClicks does not end the edit; Return or losing the focus would. The signal
  // is sent by hand because that is the moment the row is stored.
  emit value->editingFinished();
  // Four rows are open but one is stored: the three left blank are dropped, and the filled one
  // keeps its empty label.
  EXPECT_EQ(shop.doc("sale_invoice")["extra_table_rows"], nlohmann::ordered_json::parse(R"([["","PK36"]])"));
  page.findChild<QToolButton*>("docExtraRemove0")->click();
  test::settle();
  EXPECT_FALSE(add->isHidden());
  // The drafts still include blank rows, unlike the stored list: four less the removed one leaves
  // three, which is below the limit, so the button is back.
  EXPECT_EQ(page.editor()->rowDrafts.size(), 3);
}

TEST_F(DocScreensTest, PreviewProportionsAndStates) {
  // Just enough of a PNG for its size: 8 signature bytes, 4 of chunk length and 4 of chunk type
  // put the width at byte 16 and the height at byte 20. The rest stays zero, as the proportion is
  // read from those two numbers alone.
  QByteArray png(24, '\0');
  // PNG numbers are stored high byte first: 300 is written as 00 00 01 2C.
  const auto put = [&png](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
  };
  put(16, 300);
  put(20, 900);
  EXPECT_DOUBLE_EQ(docPngAspect(png), 300.0 / 900.0);
  // A height of zero must not become a divisor. The answer falls back to A4's proportion, as it
  // does for the 20 bytes below, which end before the height.
  put(20, 0);
  EXPECT_DOUBLE_EQ(docPngAspect(png), 210.0 / 297.0);
  EXPECT_DOUBLE_EQ(docPngAspect(QByteArray(20, 'x')), 210.0 / 297.0);
  // The box grows more slowly than the window: 300 of 600 is half, 400 of 1000 is two fifths, and
  // 460 of 1400 is about a third.
  for (const auto& [window, box] : {std::pair{600, 300}, std::pair{1000, 400}, std::pair{1400, 460}})
    EXPECT_EQ(docReceiptBoxHeight(window), box) << window;
  // Two separate reasons for a page as tall as its content: the type itself, even on A4, or a roll
  // paper. An invoice on A5 has neither.
  EXPECT_TRUE(docContentHeight("wallet_details", "a4"));
  EXPECT_TRUE(docContentHeight("sale_invoice", "58mm"));
  EXPECT_FALSE(docContentHeight("sale_invoice", "a5"));

  DocPreviewView view;
  view.setState({}, true, pdf::PreviewMiss::none, false);
  EXPECT_EQ(view.shows(), DocPreviewView::Shows::skeleton);
  {
    // The skeleton's "Preparing preview…" spinner turns (below the header and its own).
    view.resize(420, 600);
    // Starts below the header, so the header's own spinner cannot cause the difference. This test
    // has no virtual time, so the wait lets the animation really advance.
    const QRect paper(0, 48, view.width(), view.height() - 48);
    const QImage first = view.grab(paper).toImage();
    QTest::qWait(120);
    EXPECT_NE(view.grab(paper).toImage(), first);
  }
  view.setState({}, false, pdf::PreviewMiss::noData, false);
  EXPECT_EQ(view.shows(), DocPreviewView::Shows::hint);
  // The hint speaks the current language.
  for (const AppLanguage language : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    // Replaces the language for one pass of the loop. The view is not given its state again, so
    // the hint has to be looked up when asked for and not kept from setState.
    const test::MemoryLanguage spoken(language);
    EXPECT_EQ(view.hintText(), stringsFor(language).extraTexts().value(QStringLiteral("docPreviewAddKhata")));
    EXPECT_FALSE(view.hintText().isEmpty());
  }
  {
    // The loop above would also pass if all languages held the same text; this makes sure that
    // Urdu differs from the English sentence.
    const test::MemoryLanguage urdu(AppLanguage::ur);
    EXPECT_NE(view.hintText(), QStringLiteral("Add a khata to see a live preview here."));
  }
  QImage page(210, 297, QImage::Format_RGB32);
  page.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  page.save(&buffer, "PNG");
  view.setState(bytes, false, pdf::PreviewMiss::none, false);
  EXPECT_EQ(view.shows(), DocPreviewView::Shows::image);
  // Bytes that are no picture arrive together with the busy flag. The view must neither go blank
  // nor fall back to the skeleton.
  view.setState(QByteArray("broken"), true, pdf::PreviewMiss::none, false);
  EXPECT_EQ(view.shows(), DocPreviewView::Shows::image) << "the old picture stays while a new one is made";
  EXPECT_TRUE(view.busy());
  // The small spinner of the header turns while the page is made.
  const QRect header(0, 0, view.width(), 40);
  // Limited to the top 40 pixels, because the picture below stays still and the change has to come
  // from the header.
  const QImage before = view.grab(header).toImage();
  QTest::qWait(120);
  EXPECT_NE(view.grab(header).toImage(), before);
}

// The zoom view asks for the page again at 220 dpi, not cached, once it has stayed open
// 320 ms, and shows it in place; a view closed sooner, or a receipt roll, asks for nothing.
TEST_F(DocScreensTest, ZoomViewSwapsInASharperPageWhileOpen) {
  // The 320 ms delay runs on virtual time and is stepped exactly. The pictures and the closing of
  // the view are awaited with waitFor, since they need the event loop to run.
  ScopedVirtualTime time;
  renderAsks.clear();
  QWidget window;
  window.resize(1280, 800);
  // The window owns the page, and it is shown because the zoom view is expected to be visible over
  // it.
  auto* page = new DocSettingsPage(*shop.container, QStringLiteral("statement_khata"), &window);
  page->resize(1280, 800);
  window.show();
  page->editor()->setRenderer(&colourPicture);
  // The renderer has to be in place first, so that the page's own picture is the red one that the
  // sharper page can be told apart from.
  page->editor()->refreshPreview();
  ASSERT_TRUE(test::waitFor([&] { return !page->editor()->previewPng().isEmpty(); }, 3000));
  // Counts requests at exactly 220, so the page's ordinary previews, which share the list, are
  // left out.
  const auto sharpAsks = [] {
    return std::count_if(renderAsks.begin(), renderAsks.end(), [](const auto& a) { return a.first == 220; });
  };

  page->openPreviewZoom();
  // The view is deleted some time after it closes. The QPointer then turns null, which is what the
  // waits after close() look for; a plain pointer would dangle.
  QPointer<PaperZoom> view = page->zoomView();
  ASSERT_TRUE(view && view->isVisible());
  // One millisecond short of the delay; the next step of 1 completes the 320.
  time.advance(319);
  test::settle();
  EXPECT_EQ(sharpAsks(), 0);
  time.advance(1);
  ASSERT_TRUE(test::waitFor([&] { return page->zoomSharpened(); }, 3000));
  EXPECT_EQ(renderAsks.last(), (std::pair<double, bool>{220, false}));
  // The sharper page in place once the view has faded in.
  ASSERT_TRUE(test::waitFor([&] {
    // The middle pixel is polled because a grab taken during the fade-in would give a blend and
    // not pure blue.
    const QImage shown = view->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::blue);
  }, 3000));
  EXPECT_EQ(page->editor()->previewPng(), solidPng(Qt::red)) << "the page keeps its own picture";
  view->close();
  ASSERT_TRUE(test::waitFor([&] { return view.isNull(); }, 3000));

  // Closed within the delay: no sharper render.
  page->openPreviewZoom();
  view = page->zoomView();
  ASSERT_TRUE(view);
  // 200 ms is inside the delay. The further 1000 after closing would set off a timer that was
  // still running, so a count that stays at 1 proves it was stopped.
  time.advance(200);
  view->close();
  ASSERT_TRUE(test::waitFor([&] { return view.isNull(); }, 3000));
  time.advance(1000);
  test::settle();
  EXPECT_EQ(sharpAsks(), 1);

  // A receipt roll never asks.
  PdfDocConfig roll = page->editor()->config();
  roll.paperSize = QStringLiteral("80mm");
  page->editor()->update(roll);
  // Lets the 400 ms preview pause run out, so the page has dealt with its new paper before the
  // zoom view opens.
  time.advance(400);
  test::settle();
  page->openPreviewZoom();
  ASSERT_TRUE(page->zoomView());
  time.advance(1000);
  test::settle();
  // Still the single request from the first opening, although this view has been open for far
  // longer than 320 ms.
  EXPECT_EQ(sharpAsks(), 1);
  EXPECT_FALSE(page->zoomSharpened());
  page->zoomView()->close();
}

// ---- stamp maker ----

TEST_F(DocScreensTest, StampMakerOpensFromTheBusinessAndFollowsTheName) {
  // Takes away the fixture's stamp, whose name is "Al Noor". The maker then falls back to the
  // business's name, "Al Noor & Sons", and to its first design and ink.
  shop.setSettings(QStringLiteral("{\"pdf_docs\":{}}"));
  ScopedVirtualTime time;
  StampMakerScreen screen(*shop.container);
  screen.renderNow();
  EXPECT_EQ(screen.nameField()->text(), "Al Noor & Sons");
  EXPECT_EQ(screen.design(), "circle");
  EXPECT_EQ(screen.colour(), "red");
  EXPECT_TRUE(test::waitFor([&] { return !screen.previewPng().isEmpty(); }, 5000)) << "drawn on a worker";
  EXPECT_TRUE(screen.removeButton()->isHidden()) << "no stamp stored";

  // A name of spaces counts as empty. The buttons react at once so that a nameless stamp cannot be
  // saved, while the picture is cleared after the 250 ms pause.
  screen.nameField()->setText("   ");
  screen.renderNow();
  EXPECT_FALSE(screen.saveButton()->isEnabled());
  EXPECT_FALSE(screen.downloadButton()->isEnabled());
  EXPECT_FALSE(screen.previewPng().isEmpty()) << "the picture waits for the pause";
  time.advance(250);
  EXPECT_TRUE(screen.previewPng().isEmpty());
  screen.nameField()->setText("A");
  screen.renderNow();
  EXPECT_TRUE(screen.saveButton()->isEnabled());

  // Lets the pause started by typing "A" run out, so its picture is already counted in the number
  // read next.
  time.advance(300);
  const int before = screen.previewGeneration();
  // The keys come 100 ms apart, and each restarts the 250 ms pause, so none of them gets its own
  // picture. The loop ends 100 ms after the last key, and the 150 below complete the pause.
  for (const char* t : {"I", "Im", "Imr", "Imra", "Imran"}) {
    screen.proprietorField()->setText(t);
    time.advance(100);
  }
  EXPECT_EQ(screen.previewGeneration(), before);
  time.advance(150);
  EXPECT_EQ(screen.previewGeneration(), before + 1) << "one picture, 250 ms after the last key";
}

// The bin follows the stored stamp while the maker is open: a stamp made or removed on
// another device shows or hides it without reopening the page.
TEST_F(DocScreensTest, StampMakerBinFollowsAStampChangedElsewhere) {
  shop.setSettings(QStringLiteral("{}"));
  StampMakerScreen screen(*shop.container);
  screen.renderNow();
  const struct {
    const char* settings;
    bool bin;
  } steps[] = {
      {R"({"stamp":{"design":"circle","color":"red","business_name":"New"}})", true},
      {R"({"theme":"x"})", false},
  };
  // The bin must be hidden at the start, or the first step could succeed without the page noticing
  // the new stamp.
  ASSERT_TRUE(screen.removeButton()->isHidden());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.settings);
    // The row is written before the announcement, since the page reads it again in response. The
    // second settings text still has a key, so a missing stamp and not an empty object hides the
    // bin.
    shop.setSettings(QString::fromUtf8(step.settings));
    shop.db->announce({QStringLiteral("businesses")});
    EXPECT_TRUE(test::waitFor([&] { return screen.removeButton()->isHidden() != step.bin; }, 2000));
  }
}

TEST_F(DocScreensTest, StampMakerReadsAnOddStoredStampAndSavesOnlyTheStampKey) {
  // A design the maker does not know falls back to the circle, and the spaces around the stored
  // name are dropped on loading.
  shop.setSettings(QStringLiteral("{\"theme\":\"x\",\"stamp\":{\"design\":\"oval\",\"color\":\"purple\",\"business_name\":\" Madina \"}}"));
  StampMakerScreen screen(*shop.container);
  screen.renderNow();
  EXPECT_EQ(screen.design(), "circle");
  EXPECT_EQ(screen.nameField()->text(), "Madina");
  EXPECT_FALSE(screen.findChild<QAbstractButton*>("stampInk_red")->isChecked()) << "an unknown ink marks no swatch";
  EXPECT_FALSE(screen.removeButton()->isHidden());
  screen.setDesign("rect");
  screen.setColour("green");
  screen.proprietorField()->setText("  Imran ");
  test::await(StampMakerScreen::save(&screen));
  const auto j = shop.settingsMap().json();
  EXPECT_EQ(j["theme"], "x");
  // The whole stamp is compared: the unknown values are replaced, the proprietor is trimmed, and
  // the phone is written as an empty text although it was neither stored nor typed.
  EXPECT_EQ(j["stamp"], nlohmann::ordered_json::parse(
                            R"({"design":"rect","color":"green","business_name":"Madina","proprietor":"Imran","phone":""})"));
}

TEST_F(DocScreensTest, StampRemovalAsksAndKeepsTheOtherSettings) {
  StampMakerScreen screen(*shop.container);
  screen.show();
  // Started without waiting, because the removal stops at its question. Awaiting it here would
  // never reach the click that answers it.
  spawn(StampMakerScreen::remove(&screen), &screen);
  QDialog* dialog = nullptr;
  // The dialog is searched for from the window, not the page, and polled because it appears some
  // time after the removal starts.
  ASSERT_TRUE(test::waitFor([&] { return (dialog = screen.window()->findChild<QDialog*>("confirmDialog")) != nullptr; }, 2000));
  dialog->findChild<QPushButton*>("confirmYes")->click();
  ASSERT_TRUE(test::waitFor([&] { return !shop.settingsMap().json().contains("stamp"); }, 2000));
  // The fixture's theme and invoice paper must survive: the removal takes one key out of the
  // object and does not write a new one.
  const auto j = shop.settingsMap().json();
  EXPECT_EQ(j["theme"], "x");
  EXPECT_EQ(j["pdf_docs"]["sale_invoice"]["paper_size"], "a5");
}

// Remove takes only the stamp its question was about: one another device redesigned
// while it stood is kept, said to have changed meanwhile and shown as it now stands;
// another setting changed meanwhile leaves the removal to go ahead, that setting kept.
TEST_F(DocScreensTest, StampRemovalTakesOnlyTheStampItAskedAbout) {
  const QString redesigned =
      QStringLiteral(R"({"theme":"x","stamp":{"design":"rect","color":"blue","business_name":"Madina Traders"}})");
  const QString otherSetting =
      QStringLiteral(R"({"theme":"y","stamp":{"design":"circle","color":"red","business_name":"Shop"}})");
  // In both cases the settings text changes while the question stands, but only in the first does
  // the stamp inside it change. Comparing the whole text would wrongly refuse the second.
  const struct {
    const char* name;
    QString meanwhile;
    bool stampKept;
    QString said;
  } cases[] = {
      {"the stamp redesigned", redesigned, true,
       QStringLiteral("Not saved — this was changed elsewhere meanwhile. It now shows as it stands; make your change again.")},
      {"another setting changed", otherSetting, false, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same stamp, because the one before left its own settings in the
    // row.
    shop.setSettings(QStringLiteral(R"({"theme":"x","stamp":{"design":"circle","color":"red","business_name":"Shop"}})"));
    StampMakerScreen screen(*shop.container);
    screen.show();
    spawn(StampMakerScreen::remove(&screen), &screen);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = screen.window()->findChild<QDialog*>("confirmDialog")) != nullptr; }, 60000));
    // The order matters: the change comes after the dialog is up and before the answer. Made any
    // earlier, it would be part of the stamp that the question was about.
    shop.setSettings(c.meanwhile);
    shop.db->announce({QStringLiteral("businesses")});
    dialog->findChild<QPushButton*>("confirmYes")->click();
    // Each case has its own sign of being finished. A kept stamp is in the row from the start, so
    // its presence says nothing about the answer, and the message is awaited instead.
    ASSERT_TRUE(test::waitFor(
        [&] { return c.stampKept ? SnackBarHost::of(&screen)->current() != nullptr : !shop.settingsMap().json().contains("stamp"); },
        60000));
    const auto stored = Payload::parse(shop.settings()).json();
    EXPECT_EQ(stored.contains("stamp"), c.stampKept);
    EXPECT_EQ(stored["theme"], Payload::parse(c.meanwhile).json()["theme"]) << "the other setting stands";
    if (c.stampKept) {
      EXPECT_EQ(stored["stamp"], Payload::parse(c.meanwhile).json()["stamp"]) << "the redesign stands";
      auto* snack = SnackBarHost::of(&screen)->current();
      ASSERT_TRUE(snack);
      EXPECT_EQ(snack->message(), c.said);
      // Without loading the form again it would still show "Shop", and a later save could put the
      // old stamp back over the redesign.
      EXPECT_EQ(screen.nameField()->text(), QStringLiteral("Madina Traders")) << "the page shows the stamp as it stands";
      EXPECT_EQ(screen.design(), QStringLiteral("rect"));
    }
    // Clears the message, so what runs next does not start with it still showing.
    test::hideShownSnacks();
  }
}

TEST_F(DocScreensTest, DownloadSuggestsTheCleanedName) {
  // A run of spaces and symbols becomes a single dash, and none is left at the ends: the three
  // characters " & " give one dash, and the outer spaces of the second name give nothing.
  for (const auto& [name, file] : {std::pair{"Al Noor & Sons", "stamp-Al-Noor-Sons.png"},
                                   std::pair{"  Shop 7 / Main  ", "stamp-Shop-7-Main.png"}})
    EXPECT_EQ(stampFileName(name), file);
  PluginRegistry registry;
  QStringList asked;
  const QString out = test::testDir() + "/stamp.png";
  // Answers in place of the system's save dialog. It records the suggested name and returns a path
  // in the test folder, so the download goes on to write a real file there.
  registry.registrarFor("test")->channel(channels::fileSelector()).onSync("saveLocation", [&asked, out](const QVariantMap& a) -> QVariant {
    asked << a.value("suggestedName").toString();
    return out;
  });
  PluginRegistry::setInstance(&registry);
  StampMakerScreen screen(*shop.container);
  screen.nameField()->setText("  Shop 7 / Main ");
  test::await(StampMakerScreen::download(&screen));
  // The instance points at a registry local to this test, so it is taken back before that registry
  // goes out of scope.
  PluginRegistry::setInstance(nullptr);
  // Comparing the whole list also proves that the dialog was asked for once.
  EXPECT_EQ(asked, QStringList{"stamp-Shop-7-Main.png"});
  QImage written(out);
  EXPECT_FALSE(written.isNull());
  EXPECT_GT(written.width(), 200) << "the large picture";
}

// The file refuses: Save and Download show the error and leave the stamp maker open
// with the stamp as made; nothing is stored and no "Done" is shown.
TEST_F(DocScreensTest, StampWritesThatFailShowTheErrorAndStayOpen) {
  PluginRegistry registry;
  // The chosen folder does not exist, so the dialog succeeds and writing the file fails.
  registry.registrarFor("test")->channel(channels::fileSelector()).onSync("saveLocation", [](const QVariantMap&) -> QVariant {
    return test::testDir() + "/no-such-folder/stamp.png";
  });
  PluginRegistry::setInstance(&registry);
  const QString before = shop.settings();
  // The trigger aborts any update of a business, which makes the save fail inside the database.
  // Reading still works, so the maker opens as usual.
  shop.db->connection().run(
      QStringLiteral("CREATE TRIGGER refuse_biz BEFORE UPDATE ON businesses BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  // The two actions fail for different reasons, the save at the trigger and the download at the
  // missing folder, but must end in the same state for the user.
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "download");
    StampMakerScreen screen(*shop.container);
    screen.show();
    screen.nameField()->setText("Madina Store");
    // await has to return normally: the error is dealt with inside the task and shown, not passed
    // on to the caller.
    test::await(save ? StampMakerScreen::save(&screen) : StampMakerScreen::download(&screen));
    auto* host = SnackBarHost::of(&screen);
    ASSERT_TRUE(host && host->current());
    EXPECT_TRUE(host->current()->message().startsWith("Something went wrong")) << host->current()->message().toStdString();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.nameField()->text(), "Madina Store");
    EXPECT_EQ(shop.settings(), before);
  }
  PluginRegistry::setInstance(nullptr);
}

// ---- pictures ----

// The real preview of a small khata, and the lower cards of the form.
TEST_F(DocScreensTest, PicturesWithTheRealPreview) {
  // No renderer is set in this test, so the page uses its real one, which needs a customer, a
  // khata and entries to draw.
  auto& c = shop.db->connection();
  c.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1','b1','customer','Aslam Traders',0,0)");
  c.run("INSERT INTO khatas (id, business_id, party_id, khata_no, status, created_at, updated_at) VALUES ('k1','b1','p1',7,'active',0,0)");
  const qint64 t0 = QDateTime(QDate(2025, 1, 1), QTime(10, 0)).toSecsSinceEpoch();
  // One entry a day, alternately gave and received, each 1000 paisa more than the last: the first
  // gives 250000 (Rs 2,500) and the sixth receives 255000.
  for (int i = 0; i < 6; ++i)
    c.run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, created_at, updated_at) "
          "VALUES (?, 'b1', 'k1', ?, ?, ?, 'Cement bags', 0, 0)",
          QStringLiteral("e%1").arg(i), i % 2 ? QStringLiteral("received") : QStringLiteral("gave"), qint64(250000 + i * 1000),
          t0 + i * 86400);
  for (const auto& [type, width] : {std::pair{"statement_khata", 1280}, std::pair{"entry_invoice", 390}}) {
    DocSettingsPage page(*shop.container, QString::fromLatin1(type));
    page.resize(width, width > 600 ? 800 : 844);
    page.show();
    // Not being busy is also true before the first run begins, so a generation above zero is
    // required as well.
    ASSERT_TRUE(test::waitFor([&] { return page.editor()->previewGeneration() > 0 && !page.editor()->previewBusy(); }, 10000));
    EXPECT_FALSE(page.editor()->previewPng().isEmpty()) << type;
    page.renderNow();
    test::settle();
    test::savePng(&page, QStringLiteral("docset_preview_%1").arg(type));
    // The scroll range is known once the page has been laid out, which is why this follows the
    // first picture. The second picture then shows the lower cards.
    if (auto* scroll = page.findChild<QScrollArea*>("docFormScroll")) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    test::settle();
    page.renderNow();
    test::savePng(&page, QStringLiteral("docset_preview_%1_end").arg(type));
  }
}

// Draws the page and the stamp maker in 12 combinations (two themes, three languages, two widths)
// and the picker in English alone, which makes 24 + 4 = 28 pictures.
TEST_F(DocScreensTest, Pictures) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      // Set before the widgets are built, so their texts are in this language from the start.
      shop.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // Theme, language and width together keep the file names apart; without one of them, a
        // later pass would reuse an earlier name.
        const QString tag = QStringLiteral("%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width());
        {
          // Each widget has its own block and is gone before the next one is built or the theme
          // and language change.
          DocSettingsPage page(*shop.container, QStringLiteral("sale_invoice"));
          page.editor()->setRenderer(&noPicture);
          page.resize(size);
          page.show();
          test::settle();
          page.renderNow();
          test::savePng(&page, QStringLiteral("docset_page_") + tag);
        }
        {
          StampMakerScreen stamp(*shop.container);
          stamp.resize(size);
          stamp.show();
          test::settle();
          stamp.renderNow();
          test::savePng(&stamp, QStringLiteral("docset_stamp_") + tag);
        }
        if (lang == AppLanguage::en) {
          DocumentPickerScreen picker;
          picker.resize(size);
          picker.show();
          test::settle();
          picker.renderNow();
          test::savePng(&picker, QStringLiteral("docset_picker_") + tag);
        }
      }
    }
  }
  // The theme controller is shared by the whole process, so the light theme is put back for the
  // tests that follow.
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
