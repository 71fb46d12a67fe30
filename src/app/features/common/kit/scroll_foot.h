#pragma once
// Room under a list's last row inside its scroll range, so the last rows scroll clear of
// floating buttons. Called from a list view's updateGeometries() after the base class.
#include <QAbstractScrollArea>
#include <QListView>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace qirvane {

// The base class sets the range to what the rows need, and hides an as-needed bar when
// they fit; raising the range afterwards would show it again, narrow the viewport and
// lay the list out anew, for ever. So the bar is kept on while the foot needs a range.
inline void keepScrollFoot(QAbstractScrollArea* area, int contentHeight, int foot) {
  const int max = std::max(0, contentHeight + foot - area->viewport()->height());
  const Qt::ScrollBarPolicy want = max > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
  if (area->verticalScrollBarPolicy() != want) area->setVerticalScrollBarPolicy(want);
  area->verticalScrollBar()->setRange(0, max);
}

// A borderless list scrolled by pixels, with `foot` points of room under its last row.
class FootedListView : public QListView {
 public:
  explicit FootedListView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
  }
  void setFoot(int px) {
    if (px == foot_) return;
    foot_ = px;
    updateGeometries();
  }
  int foot() const { return foot_; }

 protected:
  void updateGeometries() override {
    QListView::updateGeometries();
    if (!model() || model()->rowCount() == 0) return;
    keepScrollFoot(this, contentsSize().height(), foot_);
  }

 private:
  int foot_ = 0;
};

}  // namespace qirvane
