// Narrowing pending goods: supplier, open market and bill dates, the date summary, and
// the page's chips.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "core/stock/pending_filter.h"
#include "features/common/kit/filter_kit.h"
#include "products/filter_taps.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/pending_filter_page.h"
#include "features/common/kit/product_page_aids.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Sets only the three fields the filter reads in these tests; the others keep their defaults. A
// supplier of std::nullopt is a row with no name at all, as against one whose name is only blanks.
PendingIntakeRow line(const QString& id, std::optional<QString> supplier, const QDateTime& at) {
  PendingIntakeRow r;
  r.lineId = id;
  r.supplierName = std::move(supplier);
  r.purchaseDate = at;
  return r;
}

// Keeps the order of the rows, so the comparisons below check order as well as membership.
QStringList ids(const QList<PendingIntakeRow>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.lineId;
  return out;
}

TEST(PendingFilter, SuppliersMarketAndWholeDays) {
  const QDate day(2026, 3, 5);
  // The times sit on the edges of 5 March: "ali" is in its last second, "ALI" at the first moment
  // of 6 March, and "early" one millisecond before the day begins.
  const QList<PendingIntakeRow> lines{
      line("none", std::nullopt, QDateTime(day, QTime(10, 0))),
      line("spaces", QStringLiteral("   "), QDateTime(day, QTime(11, 0))),
      line("ali", QStringLiteral(" Ali Traders "), QDateTime(day, QTime(23, 59, 59))),
      line("ALI", QStringLiteral("ALI TRADERS"), QDateTime(day.addDays(1), QTime(0, 0))),
      line("early", QStringLiteral("Ali Traders"), QDateTime(day.addDays(-1), QTime(23, 59, 59, 999))),
  };
  struct Case {
    PendingFilter f;
    QStringList want;
  };
  // Noon is used for both bounds on purpose. The row at 10:00 must pass a "from" of noon and the
  // one at 23:59:59 a "to" of noon, so only the date part of a bound may count.
  const QDateTime noonOfDay(day, QTime(12, 0));
  // The supplier has three states. Unset does not filter, an empty text picks rows whose name is
  // missing or blank, and any other text must equal the row's trimmed name with the same letter
  // case: " Ali Traders " matches "Ali Traders", "ALI TRADERS" does not.
  const QList<Case> cases{
      {PendingFilter{.supplier = QString()}, {"none", "spaces"}},
      {PendingFilter{.supplier = QStringLiteral("Ali Traders")}, {"ali", "early"}},
      {PendingFilter{.from = noonOfDay, .to = noonOfDay}, {"none", "spaces", "ali"}},
      {PendingFilter{.to = noonOfDay}, {"none", "spaces", "ali", "early"}},
      {PendingFilter{.from = noonOfDay}, {"none", "spaces", "ali", "ALI"}},
      {PendingFilter{.supplier = QStringLiteral("Ali Traders"), .from = noonOfDay}, {"ali"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(applyPendingFilter(lines, c.f)), c.want);
  // The default filter gives the very list back.
  const QList<PendingIntakeRow> same = applyPendingFilter(lines, PendingFilter{});
  // An equal copy would pass a plain comparison; isSharedWith also demands that both lists use the
  // same data, so no rows were copied.
  EXPECT_TRUE(same.isSharedWith(lines));

  PendingFilter f{.supplier = QStringLiteral("x"), .from = noonOfDay, .to = noonOfDay};
  // The two date ends count as one filter, so the supplier plus from and to make 2, not 3.
  EXPECT_EQ(f.activeCount(), 2);
  // A clear flag beats a value given in the same call: the result is unset, not "y".
  EXPECT_EQ(f.copyWith({.supplier = QStringLiteral("y"), .clearSupplier = true}).supplier, std::nullopt);
  EXPECT_EQ(f.copyWith({.clearDates = true}), PendingFilter{.supplier = QStringLiteral("x")});
  // One open end prints its label before the date. With both ends set the labels go and an arrow
  // joins the dates: 5 March plus 4 days gives 9 Mar.
  EXPECT_EQ(pendingDateSummary(PendingFilter{.from = noonOfDay}, "From", "To"), "From 5 Mar");
  EXPECT_EQ(pendingDateSummary(PendingFilter{.to = noonOfDay}, "From", "To"), "To 5 Mar");
  EXPECT_EQ(pendingDateSummary(PendingFilter{.from = noonOfDay, .to = noonOfDay.addDays(4)}, "From", "To"), "5 Mar \u2192 9 Mar");
  EXPECT_TRUE(pendingDateSummary(PendingFilter{}, "From", "To").isEmpty());
}


TEST(PendingFilterPage, SupplierChipsToggleAndTheMarketChipStays) {
  // Declared before the page, whose callback holds it by reference, so it is destroyed after the
  // page.
  QList<PendingFilter> seen;
  PendingFilterPage page(PendingFilter{}, false, [&](const PendingFilter& f) { seen << f; }, {QStringLiteral("Ali Traders")});
  page.resize(390, 700);
  page.show();
  // With false as the second argument and no market filter set, the chip is not created at all, so
  // the lookup gives null.
  EXPECT_FALSE(page.findChild<FilterChip*>(QStringLiteral("pendSupplierBazaar"))) << "no open-market line pending";
  test::tapFilterChip(page, QStringLiteral("pendSupplier_Ali Traders"));
  // An ASSERT, because last() on an empty list is not allowed.
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen.last().supplier, "Ali Traders");
  EXPECT_EQ(page.footerText(), "1 filter");
  test::tapFilterChip(page, QStringLiteral("pendSupplier_Ali Traders"));
  EXPECT_EQ(seen.last().supplier, std::nullopt) << "the selected chip again clears";
  EXPECT_TRUE(page.footerText().isEmpty());

  // The market chosen earlier stays offered while it is the filter.
  PendingFilterPage market(PendingFilter{.supplier = QString()}, false, {}, {});
  // The flag is false and the supplier list is empty here, so the chip can come only from the
  // filter's empty supplier text.
  auto* bazaar = market.findChild<FilterChip*>(QStringLiteral("pendSupplierBazaar"));
  ASSERT_TRUE(bazaar);
  EXPECT_TRUE(bazaar->isSelected());

  // A long supplier name is cut as on the product filter: the chip's label stays within 240.
  const QString longName(300, QChar(u'W'));
  PendingFilterPage wide(PendingFilter{}, false, {}, {longName});
  wide.resize(1280, 700);
  wide.show();
  // Lets the layout run before the chip's width is read.
  QCoreApplication::processEvents();
  auto* chip = wide.findChild<FilterChip*>(QStringLiteral("pendSupplier_") + longName);
  ASSERT_TRUE(chip);
  const FilterChipStyle& st = FilterChip::style();
  // The cap is on the label alone; the chip may add padding on both sides, one icon and the gap
  // beside it.
  EXPECT_LE(chip->width(), kFilterChipLabelMax + 2 * st.paddingH + st.iconSize + st.iconGap);
}

// Saves 12 pictures: two themes, three languages and two sizes. The file name holds the width but
// not the height, so another size of the same width would take the name of an existing picture.
TEST(PendingFilterPage, Pictures) {
  test::MemoryLanguage languages(AppLanguage::en);
  const PendingFilter f{.supplier = QStringLiteral("Ali Traders"), .from = QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
                        .to = QDateTime(QDate(2026, 3, 9), QTime(0, 0))};
  for (const bool dark : {false, true}) {
    // The theme and the language are set before each page is built, so the page starts out with
    // both.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      languages.notifier().setValue(lang);
      for (const QSize size : {QSize(460, 800), QSize(390, 844)}) {
        PendingFilterPage page(f, true, {}, {QStringLiteral("Ali Traders"), QStringLiteral("Bilal & Sons")});
        page.resize(size);
        page.show();
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("pending_filter_%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        EXPECT_FALSE(test::savePng(&page, name).isEmpty());
      }
    }
  }
  // The theme controller is shared by the whole process, and the last pass of the loop leaves it
  // dark. Without this line, tests that run later would start with the dark theme.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
