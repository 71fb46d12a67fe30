#pragma once
// Chips (or any small widgets) that wrap onto as many lines as they need; its
// height follows its width.
#include <QList>
#include <QSize>
#include <QWidget>

#include <algorithm>

namespace qirvane {

class ChipFlow : public QWidget {
 public:
  explicit ChipFlow(QWidget* parent = nullptr, int gap = 8) : QWidget(parent), gap_(gap) {}
  void add(QWidget* w);
  // Puts next where old was; old is deleted later.
  void replace(QWidget* old, QWidget* next);
  // Removes every item (deleted later).
  void clear();
  const QList<QWidget*>& items() const { return items_; }
  // Each line's items centred across the width, and each item centred in its line's
  // height (off by default: lines start at the leading edge, items at the top).
  void setCentred(bool on) {
    centred_ = on;
    place(width(), true);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override { return {220, heightForWidth(220)}; }
  QSize minimumSizeHint() const override { return {60, heightForWidth(std::max(60, width()))}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  int place(int width, bool apply) const;
  int gap_;
  bool centred_ = false;
  QList<QWidget*> items_;
};

}  // namespace qirvane
