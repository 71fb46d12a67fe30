// What restarts the khatas board's reads: the keys of its rows and of its figures.
#include <gtest/gtest.h>

#include <QList>

#include "features/khatas/khatas_screen_logic.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// The sort order matters to the rows alone, since reordering leaves totals as they were; leaving
// out late calls matters to the figures alone.
TEST(BoardKeys, RowsAndFiguresRestartOnTheirOwnInputs) {
  struct In {
    QString biz = u"b1"_s;
    std::optional<QString> member;
    QString sort = u"recent"_s;
    QString filter = u"f1"_s;
    bool excludeLate = false;
  };
  const auto rows = [](const In& i) { return kbRowsKey(i.biz, i.member, i.sort, i.filter); };
  const auto figures = [](const In& i) { return kbSummaryKey(i.biz, i.member, i.filter, i.excludeLate); };
  const In base;
  struct Case {
    const char* what;
    In in;
    bool rowsChange, figuresChange;
  };
  // Each copy departs from base in one field, so a changed key can be put down to that input.
  In otherBiz, member, sorted, filtered, late;
  otherBiz.biz = u"b2"_s;
  member.member = u"m1"_s;
  sorted.sort = u"balance"_s;
  filtered.filter = u"f2"_s;
  late.excludeLate = true;
  const QList<Case> cases = {
      {"business", otherBiz, true, true},   {"member", member, true, true},   {"sort", sorted, true, false},
      {"filter", filtered, true, true},     {"late calls", late, false, true},
  };
  for (const Case& c : cases) {
    // Comparing with the expected bool fails both ways: on a key that misses its input and on one
    // that changes needlessly.
    EXPECT_EQ(rows(c.in) != rows(base), c.rowsChange) << c.what;
    EXPECT_EQ(figures(c.in) != figures(base), c.figuresChange) << c.what;
  }
}

}  // namespace
}  // namespace qirvane
