/*
 * Checks that the list model turns each new result into row signals instead of a reset, and that a
 * delegate lays out rows of mixed scripts. Rows reach the model through setRows or from a Watch
 * over a database query. The tests compare the final rows with the result given and count the
 * signals sent on the way. A QListView on the same model then shows whether selection and scroll
 * position survive.
 */
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/db/app_db.h"
#include "core/db/watch.h"
#include "features/common/kit/auto_text_delegate.h"
#include "features/common/kit/watched_list_model.h"

namespace qirvane {
namespace {

// The id says which row it is, the name what it shows. Equality covers both, so the same id with
// another name is a changed row, not a new one.
struct Row {
  QString id;
  QString name;
  friend bool operator==(const Row&, const Row&) = default;
};

QList<Row> rows(std::initializer_list<const char*> look) {
  // "id" or "id=name"
  QList<Row> out;
  for (const char* s : look) {
    const QString t = QString::fromUtf8(s);
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // In "b=Bee" the sign is at index 1, giving id b and name Bee; "a" has no sign and becomes
    // both id and name.
    out << (eq < 0 ? Row{t, t} : Row{t.left(eq), t.mid(eq + 1)});
  }
  return out;
}

QStringList keysOf(const WatchedListModel<Row>& m) {
  QStringList out;
  for (const Row& r : m.rows()) out << r.id;
  return out;
}

// Passes no watch, so the rows come from setRows. The first function gives the key, the second the
// text for the display role and an empty QVariant for other roles. The parent owns the model.
WatchedListModel<Row>* makeModel(QObject* parent) {
  return new WatchedListModel<Row>(
      nullptr, [](const Row& r) { return r.id; },
      [](const Row& r, int role) -> QVariant { return role == Qt::DisplayRole ? QVariant(r.name) : QVariant(); }, parent);
}

TEST(WatchedListModel, AppliesEachResultAsAKeyedDiff) {
  QObject owner;
  auto* model = makeModel(&owner);
  // Qt's model checker fails the test on any inconsistent signal or count.
  QAbstractItemModelTester checker(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  // The numbers count signals, not rows: four new rows side by side are one rowsInserted, while
  // three new rows apart from each other are three.
  struct Case {
    const char* what;
    QList<Row> next;
    int inserts, removes, moves, changes;
  };
  // Each case starts from the rows the one before it left, so their order matters. From a, c, e, g
  // the last one inserts b and x in two places, moves g to the front and renames c: 2 inserts, 1
  // move, 1 change.
  const Case cases[] = {
      {"first rows", rows({"a", "b", "c", "d"}), 1, 0, 0, 0},  // a run of new rows is one insertion
      {"same rows again", rows({"a", "b", "c", "d"}), 0, 0, 0, 0},
      {"one renamed", rows({"a", "b=Bee", "c", "d"}), 0, 0, 0, 1},
      {"two gone in one run", rows({"a", "d"}), 0, 1, 0, 0},
      {"new ones around", rows({"x", "a", "y", "d", "z"}), 3, 0, 0, 0},
      {"reordered", rows({"d", "x", "a", "y", "z"}), 0, 0, 1, 0},
      {"everything new", rows({"p", "q"}), 1, 1, 0, 0},
      {"a next page", rows({"p", "q", "r", "s"}), 1, 0, 0, 0},
      {"a next page with a changed row", rows({"p", "q=Queue", "r", "s", "t"}), 1, 0, 0, 1},
      {"empty", {}, 0, 1, 0, 0},
      {"a long list", rows({"a", "b", "c", "d", "e", "f", "g", "h"}), 1, 0, 0, 0},
      {"every other one gone", rows({"a", "c", "e", "g"}), 0, 4, 0, 0},
      {"back in their places, one moved up and one new", rows({"g", "a", "b", "c=Sea", "x", "e"}), 2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset spy is not cleared here, so the check after the loop covers all the cases
    // together.
    for (QSignalSpy* s : {&inserted, &removed, &moved, &changed}) s->clear();
    model->setRows(c.next);
    QStringList want;
    for (const Row& r : c.next) want << r.id;
    EXPECT_EQ(keysOf(*model), want);
    EXPECT_EQ(model->rows(), c.next);
    EXPECT_EQ(inserted.count(), c.inserts);
    EXPECT_EQ(removed.count(), c.removes);
    EXPECT_EQ(moved.count(), c.moves);
    EXPECT_EQ(changed.count(), c.changes);
  }
  EXPECT_EQ(resets.count(), 0) << "a reset would drop the selection and the scroll position";
}

TEST(WatchedListModel, SelectionAndScrollSurviveUpdates) {
  QWidget window;
  window.resize(300, 200);
  auto* view = new QListView(&window);
  view->resize(300, 200);
  auto* model = makeModel(view);
  QList<Row> many;
  for (int i = 0; i < 60; ++i) many << Row{QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Row %1").arg(i)};
  model->setRows(many);
  view->setModel(model);
  window.show();
  test::settle();
  const QModelIndex picked = model->index(model->indexOfKey(QStringLiteral("r40")));
  view->selectionModel()->setCurrentIndex(picked, QItemSelectionModel::ClearAndSelect);
  view->scrollTo(picked, QAbstractItemView::PositionAtTop);
  const int scrolled = view->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  // A row below the selection changes and one above it goes.
  many[50].name = QStringLiteral("Changed");
  // Row 50 is renamed before row 10 goes; the other way round, index 50 would already be r51. The
  // selected r40 moves from row 40 to 39, so a selection kept by row number would land on r41.
  many.removeAt(10);
  model->setRows(many);
  test::settle();
  ASSERT_TRUE(view->currentIndex().isValid());
  EXPECT_EQ(model->data(view->currentIndex(), WatchedListModel<Row>::keyRole()).toString(), QStringLiteral("r40"));
  EXPECT_TRUE(view->selectionModel()->isSelected(view->currentIndex()));
  // The row removed above may shift the offset, hence the slack of one row height plus 1.
  EXPECT_NEAR(view->verticalScrollBar()->value(), scrolled, view->sizeHintForRow(0) + 1);
}

TEST(WatchedListModel, FollowsAWatchedRead) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/list.sqlite"), QStringLiteral("list"));
  db->setSetting(QStringLiteral("b"), QStringLiteral("Bee"));
  AppDb* raw = db.get();
  // The read holds a plain pointer to the database, so db is declared first and outlives the watch
  // and the model.
  auto watch = std::make_shared<Watch<QList<Row>>>(*db, [raw] {
    QList<Row> out;
    auto s = raw->connection().prepare(QStringLiteral("SELECT key, value FROM app_settings WHERE key IN ('a', 'b', 'c') ORDER BY key"));
    while (s->step()) out << Row{s->text(0), s->text(1)};
    return out;
  });
  QObject owner;
  auto* model = new WatchedListModel<Row>(
      watch, [](const Row& r) { return r.id; },
      [](const Row& r, int role) -> QVariant { return role == Qt::DisplayRole ? QVariant(r.name) : QVariant(); }, &owner);
  // Checked without a settle: the first result is already in the model once it is built.
  EXPECT_EQ(keysOf(*model), QStringList{QStringLiteral("b")});
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  db->setSetting(QStringLiteral("a"), QStringLiteral("Ay"));
  db->setSetting(QStringLiteral("c"), QStringLiteral("Sea"));
  test::settle();
  EXPECT_EQ(keysOf(*model), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(model->data(model->index(2), Qt::DisplayRole).toString(), QStringLiteral("Sea"));
  // a goes before b and c after it, so there are two separate insertions whether the writes arrive
  // as one result or as two.
  EXPECT_EQ(inserted.count(), 2);
}

TEST(AutoTextDelegate, DrawsMixedScriptRowsAndElidesLongOnes) {
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    QWidget window;
    window.resize(260, 160);
    auto* view = new QListView(&window);
    view->resize(260, 160);
    auto* model = makeModel(view);
    model->setRows({Row{QStringLiteral("1"), QStringLiteral("Madina Traders")},
                    Row{QStringLiteral("2"), QStringLiteral("مدینہ ٹریڈرز")},
                    Row{QStringLiteral("3"), QStringLiteral("A very long shop name that cannot fit on one line of this list")}});
    view->setModel(model);
    auto* delegate = new AutoTextDelegate(view);
    view->setItemDelegate(delegate);
    window.show();
    test::settle();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = QRect(0, 0, 260, 30);
    AutoTextItem urdu(delegate->contentFor(model->index(1)));
    // The surroundings run left to right, yet the item must take its direction from its own Urdu
    // text.
    urdu.setSurrounding(view->font(), Qt::LeftToRight);
    urdu.layout(236);
    EXPECT_EQ(urdu.direction(), Qt::RightToLeft);
    EXPECT_FALSE(urdu.isPlain());
    AutoTextItem longName(delegate->contentFor(model->index(2)));
    longName.layout(236);
    EXPECT_TRUE(longName.isElided());
    // Both rows are measured with the same option, so the difference in height comes from their
    // text.
    EXPECT_GT(delegate->sizeHint(option, model->index(1)).height(), delegate->sizeHint(option, model->index(0)).height())
        << "Urdu rows take the tall Nastaliq line";
    test::savePng(&window, dark ? QStringLiteral("auto_text_list_dark") : QStringLiteral("auto_text_list_light"));
  }
}

}  // namespace
}  // namespace qirvane
