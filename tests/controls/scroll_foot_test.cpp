// A list with room under its last row: whatever the number of rows, the list settles
// with a scroll range that reaches the foot, instead of showing and hiding its scroll bar
// for ever (which froze the products board and the loans board).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include "features/common/kit/scroll_foot.h"

namespace qirvane {
namespace {

constexpr int kRowPx = 40;
constexpr int kFootPx = 96;

class FootedList : public QListView {
 public:
  FootedList() {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
  }
  int layouts = 0;

 protected:
  void updateGeometries() override {
    ++layouts;
    QListView::updateGeometries();
    if (model() && model()->rowCount() > 0) keepScrollFoot(this, contentsSize().height(), kFootPx);
  }
  QSize viewportSizeHint() const override { return {300, 400}; }
};

class RowModel : public QStringListModel {
 public:
  using QStringListModel::QStringListModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::SizeHintRole) return QSize(280, kRowPx);
    return QStringListModel::data(index, role);
  }
};

TEST(ScrollFoot, TheListSettlesWithItsFootInRange) {
  // Rows well inside the viewport, rows that fit but not with the foot, rows past it.
  for (int rows : {2, 8, 9, 30}) {
    QStringList names;
    for (int i = 0; i < rows; ++i) names << QStringLiteral("Row %1").arg(i);
    RowModel model(names);
    FootedList list;
    list.setModel(&model);
    list.resize(300, 400);
    list.show();
    for (int turn = 0; turn < 50; ++turn) QCoreApplication::processEvents();
    const int settled = list.layouts;
    for (int turn = 0; turn < 50; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(list.layouts, settled) << rows << " rows: the list keeps laying itself out";
    const int want = std::max(0, rows * kRowPx + kFootPx - list.viewport()->height());
    EXPECT_EQ(list.verticalScrollBar()->maximum(), want) << rows << " rows";
    EXPECT_EQ(list.verticalScrollBar()->isVisible(), want > 0) << rows << " rows";
  }
}

}  // namespace
}  // namespace qirvane
