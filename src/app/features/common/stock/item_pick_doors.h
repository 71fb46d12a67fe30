#pragma once
// The row of entry doors of a list of picked items (a stock-in bill, the buy list): a
// dashed add tile, a scan button and, when the caller offers it, an accent "New item"
// button, in equal slots. The words are the shared ones unless the caller gives its own.
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace qirvane {

struct ItemPickDoorsLook {
  std::optional<QString> addLabel, scanLabel;  // none: the shared words
  bool scanShown = true;
  bool withNew = false;  // the third door
  bool enabled = true;   // false: no door reacts
};

class ItemPickDoors : public QWidget {
 public:
  // The add tile and the scan button carry the caller's keys; the third is "pickNewProduct".
  ItemPickDoors(const QString& addKey, const QString& scanKey, QWidget* parent);
  std::function<void()> onAdd, onScan, onNew;
  void present(const ItemPickDoorsLook& look);
  QPushButton* addDoor() const { return add_; }
  QPushButton* scanDoor() const { return scan_; }
  QPushButton* newDoor() const { return new_; }

 protected:
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void restyle();
  void elide();
  QPushButton* add_;
  QPushButton* scan_;
  QPushButton* new_;
  ItemPickDoorsLook look_;
  QString addText_, scanText_, newText_;
  QString sheet_;
};

}  // namespace qirvane
