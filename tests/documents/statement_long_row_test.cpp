// A statement row taller than a page: whatever its note holds, the row stays inside the
// page above the footer, its note cut with a mark, and its date, amount and balance print.
#include <gtest/gtest.h>

#include <QPdfSelection>

#include "documents/doc_fixture.h"

namespace qirvane::doctest {
namespace {

using namespace qirvane::pdf;

// The footer's texts (the first page's and the page number of the others).
const char* const kFooterTexts[] = {"Qirvane", "Khata, installments and stock in one app", "qirvane.app", "Generated on 05/03/2026",
                                    "Page "};

// The boxes of the page's printed lines that are not the footer's, and the top of the
// footer (the page's foot when it has none).
struct PageBoxes {
  QList<QRectF> body;
  double footerTop = 0;
};

PageBoxes boxesOf(QPdfDocument& doc, int page) {
  const QString all = doc.getAllText(page).text();
  QList<bool> footer(all.size(), false);
  for (const char* f : kFooterTexts) {
    const int at = all.lastIndexOf(QLatin1String(f));
    if (at < 0) continue;
    for (int i = at; i < all.size() && all.at(i) != QLatin1Char('\n'); ++i) footer[i] = true;
  }
  PageBoxes out;
  out.footerTop = doc.pagePointSize(page).height();
  for (int from = 0; from < all.size();) {
    int to = from;
    while (to < all.size() && footer[to] == footer[from]) ++to;
    const QPdfSelection sel = doc.getSelectionAtIndex(page, from, to - from);
    if (footer[from]) out.footerTop = std::min(out.footerTop, sel.boundingRectangle().top());
    else if (!all.mid(from, to - from).trimmed().isEmpty())
      for (const QPolygonF& line : sel.bounds()) out.body << line.boundingRect();
    from = to;
  }
  return out;
}

TEST(StatementLongRow, ARowTallerThanAPageKeepsItsAmountsAboveTheFooter) {
  struct Case {
    const char* name;
    QString note;
  };
  QString lines;
  for (int i = 0; i < 700; ++i) lines += QStringLiteral("line %1\n").arg(i);
  const Case cases[] = {
      {"words", QStringLiteral("Rice and flour sent ").repeated(500)},
      {"one unbroken word", QStringLiteral("x").repeated(10000)},
      {"many short lines", lines},
      {"urdu", QStringLiteral("چاول اور آٹا بھیجا ").repeated(500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KhataDocData d = ledgerKhata(0);
    d.entries << entry(QStringLiteral("e1"), QStringLiteral("gave"), 40015, day(2025, 1, 1), QStringLiteral("Opening goods"))
              << entry(QStringLiteral("e2"), QStringLiteral("gave"), 10010, day(2025, 1, 2), c.note)
              << entry(QStringLiteral("e3"), QStringLiteral("received"), 7025, day(2025, 1, 3), QStringLiteral("Part paid"));
    d.khata->balancePaisa = 43000;
    ReadPdf pdf(buildStatementPdfBytes(shopEnv(), d, party(QStringLiteral("Ali"))));
    ASSERT_GE(pdf.pages(), 1);
    bool amount = false, balance = false;
    for (int page = 0; page < pdf.pages(); ++page) {
      SCOPED_TRACE(page);
      const PageBoxes g = boxesOf(pdf.doc, page);
      int below = 0;
      for (const QRectF& box : g.body)
        if (box.bottom() > g.footerTop + 0.5) ++below;
      EXPECT_EQ(below, 0) << "lines printed through the footer or off the page";
      const QString t = pdf.text(page);
      if (t.contains(QStringLiteral("Rs100.10"))) amount = true;
      if (t.contains(QStringLiteral("Rs500.25"))) balance = true;
    }
    EXPECT_TRUE(amount) << "the row's amount is on paper";
    EXPECT_TRUE(balance) << "and its balance";
    EXPECT_TRUE(has(pdf.text(pdf.pages() - 1), QStringLiteral("Part paid Rs 70.25 Rs 430"))) << "the rows after it follow";
  }
}

}  // namespace
}  // namespace qirvane::doctest
