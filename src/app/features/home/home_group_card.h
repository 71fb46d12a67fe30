#pragma once
// One group block of the home: a titled card of feature doors in one of five looks.
#include <QAbstractButton>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/l10n/strings.h"
#include "features/common/home/home_catalog.h"
#include "features/common/home/home_layout.h"

class QVariantAnimation;

namespace qirvane {

class LearnPulseDot;
class ProviderContainer;

// The text shown for a stored group title, or none ("@daily" names a built-in heading).
std::optional<QString> homeGroupTitle(const std::optional<QString>& title, const Strings& s);

// Where the cells of a card go for a given inner width.
struct HomeGroupGeometry {
  QList<QRectF> cells;  // one per shown door, in the card's inner coordinates
  qreal cellWidth = 0;  // a
  qreal box = 0;        // icon box (tile), round size (circle), block height (block)
  qreal rowGap = 0;     // space above every row after the first
  qreal height = 0;     // inner height
  int shown = 0;        // doors drawn (the circle look drops some on wide windows)
};
HomeGroupGeometry homeGroupGeometry(HomeTileStyle style, int cols, int count, qreal innerWidth, bool wide);

// The doors of `items` the user may see, with `limit` applied.
QList<HomeDoor> homeShownDoors(const QStringList& items, const HomeAccess& access, std::optional<int> limit);

// The rocking driver's value v (0..1 and back) for a door in edit mode, given the
// driver's run 0..2 (one full swing out and back): doors whose index in the items is odd
// start at 0.5, so neighbours swing out of step.
qreal homeWobbleValue(qreal drive, int idx);

// One door picked up in the editor: its group, its index in the group's items and its id.
struct HomeDoorDrag {
  QString blockId;
  int from = -1;
  QString doorId;
  friend bool operator==(const HomeDoorDrag&, const HomeDoorDrag&) = default;
};

// What an editor gives a card in edit mode: remove badges on the doors, an add cell
// at the end, and doors that the mouse drags (within the card or onto another card).
struct HomeGroupEdit {
  QString blockId;
  std::function<void(const QString& doorId)> onRemove;
  std::function<void()> onAdd;
  std::function<void(const HomeDoorDrag&, QPoint global)> onDragMove;
  std::function<void(const HomeDoorDrag&, QPoint global)> onDrop;
};

// A tap target laid over a part the card paints itself (a remove badge, the add cell):
// it draws nothing, but carries the part's key and its name for assistive technology.
class HomeGroupCardKey : public QAbstractButton {
  Q_OBJECT
 public:
  HomeGroupCardKey(const QString& key, const QString& name, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override {}
  // Enter and keypad Enter press it as Space does.
  void keyPressEvent(QKeyEvent* e) override;
};

class HomeGroupCard : public QWidget {
  Q_OBJECT
 public:
  // How long a door must be held before it lifts and follows the pointer.
  static constexpr int kHoldMs = 180;
  struct Config {
    QStringList items;
    HomeTileStyle style = HomeTileStyle::tile;
    int cols = 4;
    std::optional<QString> title;
    std::optional<int> limit;
    int topPad = 16;
    // Drawn as on a phone whatever the window (the ready blocks' previews).
    bool phone = false;
    // A group block's doors, look, columns and title, under `topPad`.
    static Config of(const HomeBlock& block, int topPad);
  };
  HomeGroupCard(ProviderContainer& container, Config config, QWidget* parent = nullptr);

  // Optional control over the card's top-right corner (the home's edit pencil).
  // The control over the card's top-right corner (it stands on the card's parent, so it
  // can reach past the card's edge); the card deletes it with itself.
  void setCorner(QWidget* corner);
  QWidget* corner() const { return corner_; }
  ~HomeGroupCard() override;
  // Reads the access rules and texts again (after a permission or language change).
  void refresh();
  // The heading over the card (none: no heading), as the name is typed.
  void setTitle(const std::optional<QString>& title);
  // Edit mode (the layout editor): the card shows even without a door, taps on doors
  // do nothing, and the phone arrangement is used on every window.
  void setEdit(HomeGroupEdit edit);
  bool editing() const { return edit_.has_value(); }
  const QString& editBlockId() const;
  // Edit mode: the index into the group's items that a door dropped at `pos` takes
  // (the index of the door standing there, or the end of the items).
  int dropIndexAt(const QPoint& pos) const;
  // Edit mode: the remove badge of a shown door (empty for the "more" door) and the add cell.
  QRectF removeRect(int shown) const;
  QRectF addRect() const;
  // The card's surface at a width, below the top space and the heading.
  QRectF cardRect(int w) const;
  // The icon box, block or row of a shown door.
  QRectF doorBox(int shown) const;
  // Where the pointer went down on the card (a lifted door is held there).
  QPoint pressPoint() const { return pressAt_; }
  // Edit mode: the drag in flight and the display position it hovers over in this card
  // (none when it is elsewhere). A door of this card is drawn at that position.
  void setDragPreview(std::optional<HomeDoorDrag> drag, std::optional<int> hoverIndex);
  // Which shown door each display position draws (the preview's order).
  QList<int> displayOrder() const;
  // Edit mode: the display position under `pos`: a door's, or the end.
  int displayPositionAt(const QPoint& pos) const;
  const QList<HomeDoor>& shownDoors() const { return doors_; }
  QString titleText() const { return title_; }
  // The door under a point, or -1.
  int doorAt(const QPoint& pos) const;

  // How large the door at a display position is drawn (1.08 while a door from another
  // group is dragged over it).
  qreal doorScale(int displayIndex) const;

  // The round look: the pulsing dot beside the "learn" door while a video is unseen
  // (none otherwise).
  LearnPulseDot* learnDot() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 signals:
  void doorOpened(const QString& id);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  bool wide() const;
  qreal titleHeight() const;
  HomeGroupGeometry geometry(int w) const;
  void placeCorner();
  void paintEditParts(QPainter& p);
  bool readLearnUnseen() const;
  void placeLearnDot();
  // Lays the keyed tap targets over the badges and the add cell (none while a door is dragged).
  void placeKeys();
  // The keyboard's stops over the doors drawn (none in edit mode).
  void placeDoorKeys();
  void stopHold();
  void lift();

  QPointer<ProviderContainer> container_;
  Config config_;
  QList<HomeDoor> doors_;
  QList<int> idx_;  // each shown door's index in the items
  std::optional<HomeGroupEdit> edit_;
  QVariantAnimation* wobble_ = nullptr;  // edit mode: the doors' rocking
  std::optional<HomeDoorDrag> drag_;
  std::optional<int> hoverIndex_;
  // A door dragged in from another group over one of this group's doors: that door
  // grows to 1.08 of its size, and back when the drag leaves it.
  std::optional<int> growIndex_, shrinkIndex_;
  QVariantAnimation* grow_ = nullptr;
  QVariantAnimation* shrink_ = nullptr;
  int pressed_ = -1;
  QPoint pressAt_;
  bool dragging_ = false;
  quint64 hold_ = 0;     // the running hold of a pressed door
  QPoint lastGlobal_;    // where the pointer was last seen while a door is pressed
  QList<QPointer<HomeGroupCardKey>> keys_;
  QList<QPointer<HomeGroupCardKey>> doorKeys_;
  QString title_;
  QPointer<QWidget> corner_;
  bool learnUnseen_ = false;
  QPointer<LearnPulseDot> learnDot_;
};

}  // namespace qirvane
