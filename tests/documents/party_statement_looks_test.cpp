// The party statement's figures line under each khata's bar: with every figure switched
// off it stays as an empty line with its room, so the table starts at the same place.
#include <gtest/gtest.h>

#include "doc_fixture.h"

namespace qirvane {
namespace {

using namespace doctest;
using namespace pdf;

// How far below the top of the khata's bar ("Khata #101") its first ledger heading sits.
std::optional<qreal> tableDrop(const QByteArray& bytes) {
  ReadPdf pdf(bytes);
  const QString all = pdf.doc.getAllText(0).text();
  const auto rectOf = [&](const QString& needle) -> std::optional<QRectF> {
    const int at = all.indexOf(needle);
    if (at < 0) return std::nullopt;
    return pdf.doc.getSelectionAtIndex(0, at, int(needle.size())).boundingRectangle();
  };
  const auto bar = rectOf(QStringLiteral("Khata #101"));
  if (!bar) return std::nullopt;
  // The first heading of the table after the bar.
  const int from = all.indexOf(QStringLiteral("Khata #101"));
  const int heading = all.indexOf(QStringLiteral("Date"), from);
  if (heading < 0) return std::nullopt;
  const QRectF h = pdf.doc.getSelectionAtIndex(0, heading, 4).boundingRectangle();
  return h.top() - bar->top();
}

TEST(PartyStatementLooks, AFiguresLineWithNoFigureKeepsItsRoom) {
  DocEnv env = shopEnv();
  const QList<KhataDocData> ks{ledgerKhata(4)};
  PdfDocConfig none = PdfDocConfig::defaultsFor(QStringLiteral("statement_person"));
  none.sumShowTotal = none.sumShowPaid = none.sumShowOutstanding = none.sumShowOverdue = false;
  PdfDocConfig off = none;
  off.sectionPerKhataSummary = false;
  const auto withLine = buildPartyStatementPdfBytes(env, ks, party(QStringLiteral("Ali")), {none, false, false});
  const auto withoutLine = buildPartyStatementPdfBytes(env, ks, party(QStringLiteral("Ali")), {off, false, false});
  ASSERT_TRUE(withLine && withoutLine);
  savePages(*withLine, QStringLiteral("statement-person-empty-figures"));
  const auto a = tableDrop(*withLine);
  const auto b = tableDrop(*withoutLine);
  ASSERT_TRUE(a && b);
  // 2 points above the empty line and 8 below it.
  EXPECT_NEAR(*a - *b, 10, 0.6);
}

}  // namespace
}  // namespace qirvane
