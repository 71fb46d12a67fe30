#pragma once
// The row of removable chips under a list's header, one per active filter: a tap on
// a chip drops that filter, and from two chips on a last chip clears them all. The
// screen decides which chips exist, what they say and what removing each one does.
#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

namespace qirvane {

struct ActiveFilterChip {
  std::function<void()> clear;
  QString label;
};

class ActiveFilterChips : public QScrollArea {
  Q_OBJECT
 public:
  explicit ActiveFilterChips(QWidget* parent = nullptr);
  void setChips(QList<ActiveFilterChip> chips, QString clearAllLabel, std::function<void()> clearAll);
  // The row is 32 high times the user's text size (the program's own, unless one is
  // set here), clamped to 1..2.
  void setTextScale(double scale);
  double textScale() const;
  int rowHeight() const;
  int chipCount() const { return int(chips_.size()); }
  bool hasClearAll() const { return chips_.size() >= 2; }

 private:
  void rebuild();
  QList<ActiveFilterChip> chips_;
  QString clearAllLabel_;
  std::function<void()> clearAll_;
  std::optional<double> textScale_;
};

}  // namespace qirvane
