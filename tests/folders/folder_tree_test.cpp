// The folder tree over broken links: loops, missing parents, deep chains, roll-ups.
#include <gtest/gtest.h>

#include "core/stock/folder_tree.h"
#include "folders/folder_rows.h"

namespace qirvane {
namespace {

using test::folderRow;
using Rows = QList<db::ProductFolder>;
QString s(const char* t) { return QString::fromLatin1(t); }

// Each case checks the walk and the render parent together. The chain starts with the folder
// itself and goes upward. A render parent is given only when the walk reaches a root, so a folder
// with a broken link above it is shown at the top instead of disappearing.
TEST(FolderTree, WalksStopAtLoopsMissingParentsAndTheStepLimit) {
  struct Case {
    const char* what;
    Rows rows;
    const char* start;
    QStringList chain;
    bool root;
    std::optional<QString> renderParent;
  };
  const Rows abc{folderRow("a"), folderRow("b", s("a")), folderRow("c", s("b"))};
  const Rows self{folderRow("s", s("s"))};
  const Rows pair{folderRow("x", s("y")), folderRow("y", s("x"))};
  // "b" names a parent that is not in the list, and "c" sits under "b", so the break lies one step
  // above "c".
  const Rows orphan{folderRow("b", s("gone")), folderRow("c", s("b"))};
  // The root flag is needed because a real root and a broken folder both have no render parent. In
  // the loop of two the walk from "x" adds "y" and stops before "x" would come again. "c" under
  // the orphan has an existing parent, yet gets none to render under.
  const Case cases[] = {
      {"a root", abc, "a", {"a"}, true, std::nullopt},
      {"two levels down", abc, "c", {"c", "b", "a"}, true, s("b")},
      {"own parent", self, "s", {"s"}, false, std::nullopt},
      {"a loop of two", pair, "x", {"x", "y"}, false, std::nullopt},
      {"missing parent", orphan, "b", {"b"}, false, std::nullopt},
      {"under an orphan", orphan, "c", {"c", "b"}, false, std::nullopt},
      {"not in the list", abc, "zz", {"zz"}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto index = folderParentIndex(c.rows);
    const FolderWalk w = folderWalkUp(s(c.start), index);
    EXPECT_EQ(w.chain, c.chain) << c.what;
    EXPECT_EQ(w.reachedRoot, c.root) << c.what;
    EXPECT_EQ(folderRenderParent(s(c.start), index), c.renderParent) << c.what;
  }
}

TEST(FolderTree, ASixtyFourFolderChainRendersAndTheSixtyFifthLevelDoesNot) {
  // The loop adds f1 to f63 below f0, each under the one before, so f63 ends a chain of exactly 64
  // folders, the longest that still renders nested.
  Rows rows{folderRow("f0")};
  for (int i = 1; i < 64; ++i) rows << folderRow(QStringLiteral("f%1").arg(i), QStringLiteral("f%1").arg(i - 1));
  auto index = folderParentIndex(rows);
  for (int i = 1; i < 64; ++i)
    EXPECT_EQ(folderRenderParent(QStringLiteral("f%1").arg(i), index), QStringLiteral("f%1").arg(i - 1)) << i;
  EXPECT_EQ(folderChain(QStringLiteral("f63"), index).size(), 64);

  rows << folderRow("f64", s("f63"));
  // The index is built from the rows given to it, so it has to be built again after f64 is added.
  index = folderParentIndex(rows);
  EXPECT_EQ(folderRenderParent(s("f64"), index), std::nullopt) << "65 levels: shown at the top";
  // The chain of f64 runs all the way to f0, 65 ids, and still the folder has no render parent.
  // The ids in a chain alone do not tell whether it is sound.
  EXPECT_EQ(folderChain(s("f64"), index).size(), 65) << "itself and its 64 nearest ancestors";
  // The subtree keeps the same limit as rendering: f0 to f63 are in, f64 is out.
  EXPECT_FALSE(folderSubtreeIds(s("f0"), index).contains(s("f64")));
  EXPECT_EQ(folderSubtreeIds(s("f0"), index).size(), 64);
}

TEST(FolderTree, SubtreesAndCycleChecks) {
  // One list holds all the shapes: a sound tree under "a", "p" under the orphan "o", the loop of
  // "x" and "y", and "s" as its own parent.
  const Rows rows{folderRow("a"), folderRow("b", s("a")), folderRow("c", s("b")), folderRow("d", s("a")),
                  folderRow("o", s("gone")), folderRow("p", s("o")), folderRow("x", s("y")), folderRow("y", s("x")),
                  folderRow("s", s("s"))};
  const auto index = folderParentIndex(rows);
  EXPECT_EQ(folderSubtreeIds(s("a"), index), (QStringList{"a", "b", "c", "d"})) << "in list order";
  // "p" names "o" as its parent, but its way up never reaches a root, so the subtree is "o" alone.
  // An id always belongs to its own subtree here, even "nope", which is not in the list.
  EXPECT_EQ(folderSubtreeIds(s("o"), index), (QStringList{"o"})) << "nothing sits soundly under an orphan";
  EXPECT_EQ(folderSubtreeIds(s("x"), index), (QStringList{"x"}));
  EXPECT_EQ(folderSubtreeIds(s("s"), index), (QStringList{"s"}));
  EXPECT_EQ(folderSubtreeIds(s("nope"), index), (QStringList{"nope"}));

  // The first id is the folder to move, the second its new parent. Going up from "c" passes "b"
  // and meets "a", so the move would close a ring.
  EXPECT_TRUE(folderWouldCycle(s("a"), s("c"), index)) << "under its own grandchild";
  EXPECT_TRUE(folderWouldCycle(s("b"), s("b"), index));
  EXPECT_TRUE(folderWouldCycle(s("s"), s("s"), index));
  EXPECT_FALSE(folderWouldCycle(s("c"), s("d"), index));
  // Going up from "x" circles through "y" without meeting "a". The check has to end there and
  // answer no.
  EXPECT_FALSE(folderWouldCycle(s("a"), s("x"), index)) << "a loop above the new parent without the folder";
  EXPECT_FALSE(folderWouldCycle(s("a"), s("unknown"), index));

  // An empty index gives the same fallbacks as an unknown id, and the count of 3 for "q" is
  // dropped because "q" is no folder.
  const auto empty = folderParentIndex({});
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(folderRenderParent(s("q"), empty), std::nullopt);
  EXPECT_EQ(folderSubtreeIds(s("q"), empty), (QStringList{"q"}));
  EXPECT_TRUE(rollUpFolderCounts(QHash<QString, qint64>{{"q", 3}}, empty).isEmpty());
}

TEST(FolderTree, RollUpsPassValuesOnlyUpSoundChains) {
  const Rows rows{folderRow("a"), folderRow("b", s("a")), folderRow("c", s("b")), folderRow("o", s("gone")),
                  folderRow("p", s("o")), folderRow("x", s("y")), folderRow("y", s("x"))};
  const auto index = folderParentIndex(rows);
  // The 2 of "c" is added to the 1 of "b", making 3, and that 3 passes on to "a", which has no
  // count of its own.
  const auto counts = rollUpFolderCounts(QHash<QString, qint64>{{"c", 2}, {"b", 1}, {"z", 5}, {"p", 4}, {"x", 7}}, index);
  const QHash<QString, qint64> want{{"c", 2}, {"b", 3}, {"a", 3}, {"p", 4}, {"x", 7}};
  EXPECT_EQ(counts, want) << "z is not a folder; p's count stays out of the orphan o; x keeps its own in the loop";
  const auto qty = rollUpFolderQty(QHash<QString, double>{{"c", 1.5}, {"a", 0.25}}, index);
  EXPECT_DOUBLE_EQ(qty.value(s("a")), 1.75);
  EXPECT_DOUBLE_EQ(qty.value(s("b")), 1.5);
  // "o" must be absent, not present with 0, since nothing was passed to it.
  EXPECT_FALSE(qty.contains(s("o")));
}

}  // namespace
}  // namespace qirvane
