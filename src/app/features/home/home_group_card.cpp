/*
 * Lays out, paints and operates a card of doors in five looks, with an edit mode on top. Painting,
 * hit testing, the keyboard buttons and the height all ask the same geometry, so what is drawn and
 * what is pressed stay together. refresh() rebuilds the shown doors from the configured ids and
 * then places the dot and the buttons; it has to run after a change of title, language or mode. In
 * edit mode the card reports drags, removals and additions through callbacks and leaves its own
 * items alone. Indices come in three kinds, a place in the configured items, in doors_ and on
 * screen, and they must not be mixed.
 */
#include "features/home/home_group_card.h"

#include <QKeyEvent>

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/providers/provider_container.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/home/learn_controls.h"
#include "features/common/home/learn_providers.h"

namespace qirvane {

namespace {

// Measures of the card that the looks share.
struct GroupCardStyle {
  qreal pad = 12;          // inside the card surface
  qreal radius = 20;
  qreal titleGap = 8;      // between the heading and the card
  // Used as a pixel size when the heading is painted; titleHeight() reserves 1.4 times this for
  // the line, so both follow a change here.
  qreal titleFont = 12;
  qreal wideSlot = 88;     // small tiles on wide windows
  qreal wideCircleSlot = 78;
  // Serves twice in wrapSlots(): between neighbours on a line and between the lines.
  qreal slotGap = 6;
  qreal bigHeight = 92;
  qreal bigGap = 10;
  qreal listRow = 56;
};
const GroupCardStyle& cardStyle() {
  static const GroupCardStyle s;
  return s;
}

// Grows slowly with the box: 60 gives 12.5, 98 gives 13.83. Geometry and painting both call it, so
// the reserved label height and the drawn font change together.
qreal tileLabelFont(qreal box) { return std::clamp((box - 60) * 0.035 + 12.5, 12.5, 15.5); }
qreal circleLabelFont(qreal s) { return std::clamp((s - 50) * 0.032 + 11.5, 11.5, 14.0); }

// Up to two lines of `text` at `width`, the second cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, qreal width) {
  // A line has to be given its width before its start and length mean anything, hence
  // setLineWidth() ahead of the reads below. Text that fits on one line makes the second
  // createLine() invalid and the loop ends with a single line.
  QTextLayout layout(text, font);
  QStringList lines;
  layout.beginLayout();
  for (int n = 0; n < 2; ++n) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Runs to the end of the whole text, not of this line: the elision has to see what would have
    // gone to a third line, or the ellipsis would be missing.
    const QString rest = text.mid(line.textStart());
    if (n == 1) {
      lines << QFontMetricsF(font).elidedText(rest.trimmed(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join(QLatin1Char('\n'));
}

// A label laid out `layoutWidth` wide at `px` and shrunk to fit `box` when the box is
// narrower: up to two centred lines, the second cut with an ellipsis.
void drawFittedLabel(QPainter& p, const QRectF& box, QFont font, qreal px, qreal layoutWidth, const QString& text) {
  // The label shrinks in proportion and never grows. With a box of 81 and a layout width of 108
  // the scale is 0.75, so 12.5 px becomes 12.5 * 0.75 * 0.75 = 7.03 points. The last factor turns
  // pixels into points at 96 per inch. A layout width of zero is not allowed.
  const qreal scale = std::min<qreal>(1.0, box.width() / layoutWidth);
  font.setPointSizeF(px * scale * 0.75);
  p.setFont(font);
  // In a box wider than layoutWidth the text still wraps at layoutWidth, centred in the box; in a
  // narrower one it uses the full box.
  const qreal width = std::min(box.width(), layoutWidth * scale);
  p.drawText(QRectF(box.center().x() - width / 2, box.top(), width, box.height()), Qt::AlignHCenter | Qt::AlignTop,
             twoLines(text, font, width));
}

// Cuts `count` cells of size w x h into rows of `cols`, each row centred in slots `slot` wide.
void gridRows(HomeGroupGeometry& g, int count, int cols, qreal width, qreal slot, qreal cellW, qreal cellH, qreal gap) {
  // Five cells in three columns on a width of 336, slot 112: the first row starts at x = 0, the
  // second holds two cells, is 224 wide and starts at 56. The gap is added before each row but the
  // first, so the height carries no trailing gap. `cols` must be at least 1, or the loop would not
  // advance.
  qreal y = 0;
  for (int start = 0; start < count; start += cols) {
    const int inRow = std::min(cols, count - start);
    const qreal rowW = inRow * slot;
    qreal x = (width - rowW) / 2;
    if (start > 0) y += gap;
    for (int i = 0; i < inRow; ++i) {
      g.cells << QRectF(x + i * slot + (slot - cellW) / 2, y, cellW, cellH);
    }
    y += cellH;
  }
  g.height = y;
}

// Wrapped, centred lines of fixed slots.
void wrapSlots(HomeGroupGeometry& g, int count, qreal width, qreal slot, qreal gap, qreal cellH) {
  // n slots need n * slot + (n - 1) * gap, so one gap is added to the width before dividing. Width
  // 500, slot 88, gap 6: 506 / 94 gives 5 to a line, 464 wide, starting at x = 18. The floor of 1
  // keeps the loop below moving when not even one slot fits.
  const int perLine = std::max(1, int((width + gap) / (slot + gap)));
  qreal y = 0;
  for (int start = 0; start < count; start += perLine) {
    const int inLine = std::min(perLine, count - start);
    const qreal lineW = inLine * slot + (inLine - 1) * gap;
    const qreal x0 = (width - lineW) / 2;
    if (start > 0) y += gap;
    for (int i = 0; i < inLine; ++i) g.cells << QRectF(x0 + i * (slot + gap), y, slot, cellH);
    y += cellH;
  }
  g.height = y;
}

}  // namespace

// No title stays "no title"; plain text is returned as the user typed it. A leading @ marks a
// translated heading: "@day" looks up "hlGrpDay". A lone "@" yields an empty string, and that
// check must come before rest[0] is touched.
std::optional<QString> homeGroupTitle(const std::optional<QString>& title, const Strings& s) {
  if (!title) return std::nullopt;
  if (!title->startsWith(QLatin1Char('@'))) return *title;
  QString rest = title->mid(1);
  if (rest.isEmpty()) return QString();
  rest[0] = rest[0].toUpper();
  return textOr(s.extraTexts(), QStringLiteral("hlGrp") + rest, QString());
}

// Cells are relative to the inside of the card's padding, and W is the width with the padding
// already taken off. `count` is the number of cells, which in edit mode is one more than the
// number of doors. The caller adds the offset back with the same padding.
HomeGroupGeometry homeGroupGeometry(HomeTileStyle style, int cols, int count, qreal W, bool wide) {
  const GroupCardStyle& st = cardStyle();
  HomeGroupGeometry g;
  // Divisor and loop step below, so zero or a negative number from a stored layout must not get
  // through.
  cols = std::max(1, cols);
  g.shown = count;
  // Also keeps the circle look from dividing by a count of zero; the result then has no cells and
  // is read as an empty card.
  if (count <= 0) return g;
  switch (style) {
    case HomeTileStyle::tile:
    case HomeTileStyle::block: {
      // On wide windows the chosen column count is ignored: slots have a fixed width and wrap. The
      // block look shares the tile's measures here, and paintEvent() draws it as a tile to match.
      if (wide) {
        g.cellWidth = st.wideSlot;
        g.box = 60;
        wrapSlots(g, count, W, st.wideSlot, st.slotGap, 60 + 6 + tileLabelFont(60) * 1.4);
        return g;
      }
      const qreal a = W / cols;
      // Up to three columns the box follows the slot: W = 336 in 3 columns gives a = 112, b = 98
      // and a row gap of 38 * 0.14 + 14 = 19.32. From four columns on it is capped at 60: in 4
      // columns a = 84 and b = 60. It can then fall under 60 on a narrow card, since that branch
      // has no lower bound.
      const qreal b = cols > 3 ? std::min(a - 8, 60.0) : std::clamp(a - 14, 60.0, 136.0);
      g.cellWidth = a;
      g.rowGap = (b - 60) * 0.14 + 14;
      if (style == HomeTileStyle::block) {
        // A slot of 112 would give 82.88, so the lower bound of 86 applies. The cell is 10
        // narrower than its slot, which forms the space between neighbours.
        const qreal h = std::clamp(0.74 * a, 86.0, 124.0);
        g.box = h;
        gridRows(g, count, cols, W, a, a - 10, h, g.rowGap);
      } else {
        g.box = b;
        // Box, space and one label line. paintEvent() repeats the 8 or 6 and the 1.4 when it
        // places the label, so a change here has to be made there too.
        const qreal cellH = b + (b > 60 ? 8 : 6) + tileLabelFont(b) * 1.4;
        gridRows(g, count, cols, W, a, a, cellH, g.rowGap);
      }
      return g;
    }
    case HomeTileStyle::circle: {
      if (wide) {
        // As many to a line as the width holds; the rest wrap onto further lines, so no
        // door of the group goes missing on a narrow desktop window.
        g.shown = count;
        g.cellWidth = st.wideCircleSlot;
        g.box = 50;
        wrapSlots(g, g.shown, W, st.wideCircleSlot, st.slotGap, 50 + 6 + 2.4 * circleLabelFont(50) + 4.4);
        return g;
      }
      const qreal a = W / cols;
      // From five columns on the round box is fixed at 50; below that it follows the slot. W = 336
      // in 4 columns gives a = 84 and s = 68.
      const qreal s = cols >= 5 ? 50 : std::clamp(a - 16, 50.0, 104.0);
      g.box = s;
      const qreal cellH = s + 6 + 2.4 * circleLabelFont(s) + 4.4;
      // More doors than columns fill a grid of fixed slots. Otherwise the single row shares out
      // the full width: two doors on 336 get 168 each, however many columns are set.
      if (count > cols) {
        g.cellWidth = a;
        g.rowGap = (s - 50) * 0.12 + 14;
        gridRows(g, count, cols, W, a, a, cellH, g.rowGap);
      } else {
        g.cellWidth = W / count;
        for (int i = 0; i < count; ++i) g.cells << QRectF(i * g.cellWidth, 0, g.cellWidth, cellH);
        g.height = cellH;
      }
      return g;
    }
    case HomeTileStyle::big: {
      // This look is always two columns, whatever `cols` says. W = 336 gives cells of 163; three
      // doors make two rows and a height of 2 * 92 + 10 = 194. A lone last door stays on the left
      // rather than being centred as in gridRows().
      const qreal w = (W - st.bigGap) / 2;
      g.cellWidth = w;
      g.box = st.bigHeight;
      g.rowGap = st.bigGap;
      for (int i = 0; i < count; ++i)
        g.cells << QRectF((i % 2) * (w + st.bigGap), (i / 2) * (st.bigHeight + st.bigGap), w, st.bigHeight);
      const int rows = (count + 1) / 2;
      g.height = rows * st.bigHeight + (rows - 1) * st.bigGap;
      return g;
    }
    case HomeTileStyle::list: {
      // Rows follow each other without a gap; the dividing lines are painted on the cells' lower
      // edges.
      g.cellWidth = W;
      g.box = 36;
      for (int i = 0; i < count; ++i) g.cells << QRectF(0, i * st.listRow, W, st.listRow);
      g.height = count * st.listRow;
      return g;
    }
  }
  return g;
}

// Keeps the order of `items` and drops ids that are unknown or not allowed for this access. The
// limit is applied after that, so a dropped door does not use up one of the places.
QList<HomeDoor> homeShownDoors(const QStringList& items, const HomeAccess& access, std::optional<int> limit) {
  const QMap<QString, HomeDoor> byId = homeDoorsById();
  QList<HomeDoor> out;
  for (const QString& id : items) {
    auto it = byId.find(id);
    if (it == byId.end() || !homeDoorAllowed(access, *it)) continue;
    out << *it;
  }
  if (limit && *limit < out.size()) out = out.mid(0, *limit);
  return out;
}

// The key becomes the object name, by which the button can be looked up. Focus is taken by Tab but
// not by a click, so using the mouse does not move the keyboard focus here.
HomeGroupCardKey::HomeGroupCardKey(const QString& key, const QString& name, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(key);
  setAccessibleName(name);
  setText(name);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void HomeGroupCardKey::keyPressEvent(QKeyEvent* e) {
  // The keypad's Enter carries a modifier of its own, which is masked out; with Ctrl, Alt or Shift
  // the key goes to the base class instead. Auto-repeat is swallowed, so holding Enter down clicks
  // once.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
    if (!e->isAutoRepeat()) click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

// Folds a drive running from 0 to 2 into a value going from 0 to 1 and back, which lets the loop
// restart without a jump. Odd indices are half a unit ahead: a drive of 1.3 gives 0.7 for index 0,
// while index 1 gets 1.8 and so 0.2.
qreal homeWobbleValue(qreal drive, int idx) {
  qreal v = std::fmod(drive + (idx % 2 ? 0.5 : 0.0), 2.0);
  if (v > 1) v = 2 - v;
  return v;
}

HomeGroupCard::HomeGroupCard(ProviderContainer& container, Config config, QWidget* parent)
    : QWidget(parent), container_(&container), config_(std::move(config)) {
  setObjectName(QStringLiteral("HomeGroupCard"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setMouseTracking(true);
  // The subscription is made once, for the look the card is built with; cards in the other looks
  // do not listen and show no dot.
  if (config_.style == HomeTileStyle::circle) {
    // The round look marks the "learn" door while a video has not been seen.
    try {
      container.listen(hasUnseenLearnVideoProvider, this, [this](bool& unseen) {
        learnUnseen_ = unseen;
        placeLearnDot();
      });
    } catch (const AppError&) {
      // Without an account's database there is nothing to learn from: no dot.
    }
    // Read directly, so refresh() below already knows the state. It stands outside the try because
    // readLearnUnseen() catches the error itself.
    learnUnseen_ = readLearnUnseen();
  }
  refresh();
}

LearnPulseDot* HomeGroupCard::learnDot() const { return learnDot_.data(); }

bool HomeGroupCard::readLearnUnseen() const {
  if (!container_) return false;
  try {
    return container_->read(hasUnseenLearnVideoProvider);
  } catch (const AppError&) {
    return false;
  }
}

// Finds the place on screen of the "learn" door, drag preview included, and puts the dot there.
// The dot is created the first time it is needed, and afterwards is hidden and shown rather than
// rebuilt.
void HomeGroupCard::placeLearnDot() {
  int at = -1;
  if (learnUnseen_ && config_.style == HomeTileStyle::circle) {
    const QList<int> order = displayOrder();
    // In edit mode `shown` counts the add cell as well, which has no entry in the order; the
    // smaller of the two keeps order[i] in range.
    const int shown = std::min<int>(geometry(width()).shown, int(order.size()));
    for (int i = 0; i < shown; ++i)
      if (doors_[order[i]].id == u"learn") at = i;
  }
  if (at < 0) {
    if (learnDot_) learnDot_->hide();
    return;
  }
  if (!learnDot_) learnDot_ = new LearnPulseDot(this);
  // 3 points beyond the round box's top-right corner.
  const QRectF box = doorBox(at);
  // With the box's right edge at 90, its top at 32 and a dot 12 wide, the dot goes to x = 81 and y
  // = 29, so its right edge lies at 93.
  learnDot_->move(int(std::round(box.right() + 3 - learnDot_->width())), int(std::round(box.top() - 3)));
  learnDot_->show();
  learnDot_->raise();
}

// Takes everything derived from the configuration again. The doors come first because the index
// map, visibility, dot and buttons are built from them; updateGeometry() is needed as the height
// may have changed with the heading or the number of doors.
void HomeGroupCard::refresh() {
  if (!container_) return;
  doors_ = homeShownDoors(config_.items, homeAccessOf(*container_), config_.limit);
  idx_.clear();
  int at = 0;
  // Maps each shown door to its place in the configured items. With items a, b, c and b not
  // allowed, the doors are a, c and the map is 0, 2. One forward pass is enough since the doors
  // keep the items' order, and stepping past each match gives a repeated id its own place.
  for (const HomeDoor& d : doors_) {
    while (at < config_.items.size() && config_.items[at] != d.id) ++at;
    idx_ << at++;
  }
  const std::optional<QString> t = homeGroupTitle(config_.title, *container_->read(stringsProvider));
  // A heading of blanks counts as none, so no empty line is reserved above the card.
  title_ = t && !t->trimmed().isEmpty() ? t->toUpper() : QString();
  // A group without doors disappears from the home, but stays in the editor, where its add cell is
  // the way to fill it.
  setVisible(!doors_.isEmpty() || edit_);
  placeLearnDot();
  placeKeys();
  updateGeometry();
  update();
}

// Takes over what the block stores; the remaining settings keep the defaults of Config.
HomeGroupCard::Config HomeGroupCard::Config::of(const HomeBlock& block, int topPad) {
  Config c;
  c.items = block.items;
  c.style = block.style;
  c.cols = block.cols;
  c.title = block.title;
  c.topPad = topPad;
  return c;
}

// Goes through the full refresh because a heading that appears or vanishes moves the card and
// everything placed on it.
void HomeGroupCard::setTitle(const std::optional<QString>& title) {
  config_.title = title;
  refresh();
}

HomeGroupCard::~HomeGroupCard() {
  // placeCorner() moves the corner to the card's parent, so deleting the card would not take it
  // along. While it is still a child, Qt deletes it with the card. The guarded pointer is null if
  // the parent has already destroyed it.
  if (corner_ && corner_->parentWidget() != this) delete corner_.data();
}

void HomeGroupCard::setCorner(QWidget* corner) {
  corner_ = corner;
  if (corner) {
    corner->setParent(this);
    corner->show();
    corner->raise();
  }
  placeCorner();
}

// The editor uses the column layout even on a wide window, so the effect of the chosen number of
// columns can be seen there. A card configured as a phone preview does the same.
bool HomeGroupCard::wide() const { return !edit_ && !config_.phone && isWide(this); }

// May be called again with new callbacks: the animation is created once and keeps running. The
// closing refresh() adds the add cell, shows a card that was empty and swaps the door buttons for
// the editing ones.
void HomeGroupCard::setEdit(HomeGroupEdit edit) {
  edit_ = std::move(edit);
  setCursor(Qt::OpenHandCursor);
  if (!wobble_) {
    // 0 to 1 and back over 1400 ms each way, without end.
    wobble_ = new QVariantAnimation(this);
    // The range 0 to 2 is what homeWobbleValue() expects; each step only asks for a repaint.
    wobble_->setStartValue(0.0);
    wobble_->setEndValue(2.0);
    wobble_->setDuration(2800);
    wobble_->setLoopCount(-1);
    connect(wobble_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    AnimationSpeed::start(wobble_);
  }
  refresh();
}

const QString& HomeGroupCard::editBlockId() const {
  // Gives the returned reference something to refer to when the card is not being edited.
  static const QString none;
  return edit_ ? edit_->blockId : none;
}

void HomeGroupCard::setDragPreview(std::optional<HomeDoorDrag> drag, std::optional<int> hoverIndex) {
  // The same place reported again must not restart the animations or rebuild the buttons.
  if (drag_ == drag && hoverIndex_ == hoverIndex) return;
  drag_ = std::move(drag);
  hoverIndex_ = hoverIndex;
  // A door of this group under the drag is previewed in place; a door from elsewhere
  // over one of ours makes that one grow.
  std::optional<int> grow;
  // The hover index equals doors_.size() over the add cell or free space, and then no door grows.
  if (edit_ && drag_ && hoverIndex_ && drag_->blockId != edit_->blockId && *hoverIndex_ >= 0 && *hoverIndex_ < doors_.size())
    grow = hoverIndex_;
  if (grow != growIndex_) {
    const auto animate = [this](QVariantAnimation*& a, qreal from, qreal to) {
      if (!a) {
        a = new QVariantAnimation(this);
        a->setDuration(120);
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
      }
      // Start and end are changed on a stopped animation, so a door that was still moving
      // continues from the `from` value passed in.
      a->stop();
      a->setStartValue(from);
      a->setEndValue(to);
      AnimationSpeed::start(a);
    };
    shrinkIndex_ = growIndex_;
    // Has to run before growIndex_ is overwritten: doorScale() still finds the old door as the
    // growing one and returns its present size. A door left halfway at 1.04 shrinks from 1.04,
    // without jumping to 1.08 first.
    if (shrinkIndex_) animate(shrink_, doorScale(*shrinkIndex_), 1.0);
    growIndex_ = grow;
    if (growIndex_) animate(grow_, 1.0, 1.08);
  }
  placeLearnDot();
  placeKeys();
  update();
}

// A grown door keeps the animation's last value, 1.08, for as long as it is hovered. The shrinking
// one counts while its animation runs and is 1.0 afterwards.
qreal HomeGroupCard::doorScale(int displayIndex) const {
  if (growIndex_ == displayIndex && grow_) return grow_->currentValue().toReal();
  if (shrinkIndex_ == displayIndex && shrink_ && shrink_->state() == QAbstractAnimation::Running)
    return shrink_->currentValue().toReal();
  return 1.0;
}

// Entry i tells which element of doors_ is drawn at place i; doors_ itself is untouched during a
// drag, so dropping the preview restores the old picture.
QList<int> HomeGroupCard::displayOrder() const {
  QList<int> order;
  for (int i = 0; i < doors_.size(); ++i) order << i;
  // A door of this group is shown where the drag hovers; one from elsewhere is not.
  if (!edit_ || !drag_ || !hoverIndex_ || drag_->blockId != edit_->blockId) return order;
  int from = -1;
  for (int i = 0; i < doors_.size(); ++i)
    if (doors_[i].id == drag_->doorId) from = i;
  if (from < 0) return order;
  // Removal comes first, so the hover index is the door's final place. Doors A, B, C, D with A
  // held over place 2: the order becomes 1, 2, 3, then 1, 2, 0, 3, shown as B, C, A, D. An index
  // past the end is clamped to the last place.
  order.removeAt(from);
  order.insert(std::clamp(*hoverIndex_, 0, int(order.size())), from);
  return order;
}

// A place on screen, for the preview. The add cell, the gaps and points outside give the number of
// doors, meaning the end.
int HomeGroupCard::displayPositionAt(const QPoint& pos) const {
  const int i = doorAt(pos);
  return i >= 0 && i < doors_.size() ? i : int(doors_.size());
}

// A place in the configured items, for changing the layout. If the second of three items is
// hidden, a drop on the second visible door returns 2, not 1; a miss returns the end of the items,
// hidden ones included.
int HomeGroupCard::dropIndexAt(const QPoint& pos) const {
  const int i = doorAt(pos);
  if (i >= 0 && i < idx_.size()) return idx_[i];
  return int(config_.items.size());
}

// The part of a cell that badges, dot and add box are attached to, in the widget's coordinates:
// the square above the label for tile and circle, the whole cell for the rest. The add cell's
// place is accepted too; anything beyond gives an empty rectangle.
QRectF HomeGroupCard::doorBox(int shown) const {
  const QRectF card = cardRect(width());
  const qreal pad = (config_.style == HomeTileStyle::big || config_.style == HomeTileStyle::list) ? 0 : cardStyle().pad;
  const HomeGroupGeometry g = geometry(width());
  if (shown < 0 || shown >= g.cells.size()) return {};
  const QRectF cell = g.cells[shown].translated(card.topLeft() + QPointF(pad, pad));
  switch (config_.style) {
    case HomeTileStyle::tile:
      return QRectF(cell.center().x() - g.box / 2, cell.top(), g.box, g.box);
    case HomeTileStyle::circle:
      return QRectF(cell.center().x() - g.box / 2, cell.top(), g.box, g.box);
    case HomeTileStyle::block:
    case HomeTileStyle::big:
    case HomeTileStyle::list:
      return cell;
  }
  return cell;
}

// An empty result means the door cannot be removed, and both placeKeys() and the painting rely on
// that. The badge is 22 wide and centred on the box's top-left corner; in the list look it sits at
// the row's right end, 12 from the edge.
QRectF HomeGroupCard::removeRect(int shown) const {
  if (!edit_ || shown < 0 || shown >= doors_.size() || doors_[shown].locked) return {};
  const QRectF box = doorBox(shown);
  if (config_.style == HomeTileStyle::list) return QRectF(box.right() - 34, box.center().y() - 11, 22, 22);
  return QRectF(box.left() - 11, box.top() - 11, 22, 22);
}

QRectF HomeGroupCard::addRect() const {
  if (!edit_) return {};
  // geometry() appends the add cell directly after the last door, so its place equals the number
  // of doors.
  return doorBox(int(doors_.size()));
}

qreal HomeGroupCard::titleHeight() const {
  if (title_.isEmpty()) return 0;
  return cardStyle().titleFont * 1.4 + cardStyle().titleGap;
}

// The surface below the top space and heading, over the full width. Its top-left corner plus the
// padding is the origin for the cells of geometry().
QRectF HomeGroupCard::cardRect(int w) const {
  const qreal top = config_.topPad + titleHeight();
  const HomeGroupGeometry g = geometry(w);
  const qreal pad = config_.style == HomeTileStyle::big ? 0 : (config_.style == HomeTileStyle::list ? 0 : cardStyle().pad);
  return QRectF(0, top, w, g.height + 2 * pad);
}

// Worked out anew on each call, so nothing has to be invalidated when the doors, the mode or the
// width change.
HomeGroupGeometry HomeGroupCard::geometry(int w) const {
  const qreal pad = (config_.style == HomeTileStyle::big || config_.style == HomeTileStyle::list) ? 0 : cardStyle().pad;
  // Edit mode ends with the add cell.
  return homeGroupGeometry(config_.style, config_.cols, int(doors_.size()) + (edit_ ? 1 : 0), w - 2 * pad, wide());
}

int HomeGroupCard::heightForWidth(int w) const {
  if (doors_.isEmpty() && !edit_) return 0;
  // Width 360 with a heading, no top space and one row of tiles in 3 columns: the inside is 336,
  // the cells are 125.36 high, the padding adds 24 and the heading 24.8. The bottom is at 174.16,
  // which gives 175 + 1 = 176.
  return int(std::ceil(cardRect(w).bottom())) + 1;
}

QSize HomeGroupCard::sizeHint() const {
  // Before the first layout the widget may have no width yet; 360 stands in so the height can be
  // worked out.
  const int w = width() > 0 ? width() : 360;
  return QSize(w, heightForWidth(w));
}

// Tests whole cells, so the label belongs to the door as much as the icon does. In edit mode the
// result can be the add cell's index, which is not valid in doors_; callers there check the range.
int HomeGroupCard::doorAt(const QPoint& pos) const {
  const QRectF card = cardRect(width());
  const qreal pad = (config_.style == HomeTileStyle::big || config_.style == HomeTileStyle::list) ? 0 : cardStyle().pad;
  const HomeGroupGeometry g = geometry(width());
  const QPointF p = QPointF(pos) - card.topLeft() - QPointF(pad, pad);
  for (int i = 0; i < g.cells.size() && i < g.shown; ++i)
    if (g.cells[i].contains(p)) return i;  // in edit mode the last cell is the add cell
  return -1;
}

void HomeGroupCard::mousePressEvent(QMouseEvent* e) {
  if (!edit_ || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const int i = doorAt(e->position().toPoint());
  // A press on the add cell or beside the doors is stored as -1, so it can never be lifted.
  pressed_ = i >= 0 && i < doors_.size() ? i : -1;
  pressAt_ = e->position().toPoint();
  lastGlobal_ = e->globalPosition().toPoint();
  dragging_ = false;
  stopHold();
  // A door lifts once it has been held; moving away before that lets it be.
  if (pressed_ >= 0)
    hold_ = TimerSource::current().start(kHoldMs, this, [this] {
      // Cleared first because the timer has fired; a leftover id would make stopHold() cancel a
      // timer that is gone.
      hold_ = 0;
      lift();
    });
}

void HomeGroupCard::stopHold() {
  if (hold_) TimerSource::current().cancel(hold_);
  hold_ = 0;
}

void HomeGroupCard::lift() {
  // The timer calls this later than the press, so the state is checked again: editing may have
  // ended or the list become shorter.
  if (!edit_ || pressed_ < 0 || pressed_ >= doors_.size() || dragging_) return;
  dragging_ = true;
  setCursor(Qt::ClosedHandCursor);
  const HomeDoorDrag drag{edit_->blockId, idx_[pressed_], doors_[pressed_].id};
  // Reported at once, although the pointer has not moved, so the editor can show the door as
  // lifted while it is still held in place. The callback is copied before the call, which keeps it
  // alive if the handler replaces the edit settings.
  if (auto fn = edit_->onDragMove) fn(drag, lastGlobal_);
}

void HomeGroupCard::mouseMoveEvent(QMouseEvent* e) {
  if (!edit_ || pressed_ < 0) return QWidget::mouseMoveEvent(e);
  lastGlobal_ = e->globalPosition().toPoint();
  if (!dragging_) {
    // Moving as far as the system's drag distance before the hold is over gives the press up for
    // good; coming back to the door does not lift it. Smaller movements are tolerated.
    if ((e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      stopHold();
      pressed_ = -1;
    }
    return;
  }
  const HomeDoorDrag drag{edit_->blockId, idx_[pressed_], doors_[pressed_].id};
  if (auto fn = edit_->onDragMove) fn(drag, lastGlobal_);
}

void HomeGroupCard::mouseReleaseEvent(QMouseEvent* e) {
  if (edit_) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    // State is copied and reset before a handler runs, so the card is already idle if the handler
    // calls back into it.
    const int pressed = pressed_;
    const bool dragged = dragging_;
    pressed_ = -1;
    dragging_ = false;
    stopHold();
    setCursor(Qt::OpenHandCursor);
    // Copies: a handler rebuilds the editor, which deletes this card later.
    const HomeGroupEdit edit = *edit_;
    // A drop ends the handling here, so letting go over a badge or the add cell does not also
    // trigger it.
    if (dragged && pressed >= 0 && pressed < doors_.size()) {
      if (edit.onDrop) edit.onDrop(HomeDoorDrag{edit.blockId, idx_[pressed], doors_[pressed].id}, e->globalPosition().toPoint());
      return;
    }
    for (int i = 0; i < doors_.size(); ++i) {
      // The badge accepts the pointer 4 points around itself, a square of 30.
      if (removeRect(i).adjusted(-4, -4, 4, 4).contains(at)) {
        if (edit.onRemove) edit.onRemove(doors_[i].id);
        return;
      }
    }
    if (addRect().contains(at) && edit.onAdd) edit.onAdd();
    return;
  }
  // Outside the editor the door under the pointer at release is opened; where the button went down
  // is not compared.
  const int i = e->button() == Qt::LeftButton ? doorAt(e->position().toPoint()) : -1;
  if (i < 0 || !container_) return QWidget::mouseReleaseEvent(e);
  // A copy, since a receiver of the signal may refresh the card and replace doors_ before the door
  // is opened.
  const HomeDoor door = doors_[i];
  emit doorOpened(door.id);
  openHomeDoor(door, this, *container_);
}

// As a sibling of the card the corner does not move along by itself. For the same reason
// showEvent() and hideEvent() pass visibility on.
void HomeGroupCard::moveEvent(QMoveEvent*) { placeCorner(); }

void HomeGroupCard::showEvent(QShowEvent*) {
  if (corner_) corner_->show();
  placeCorner();
}

void HomeGroupCard::hideEvent(QHideEvent*) {
  if (corner_ && corner_->parentWidget() != this) corner_->hide();
}

void HomeGroupCard::resizeEvent(QResizeEvent*) {
  // Not every enclosing layout asks for the height at a width: hold it here.
  const int h = heightForWidth(width());
  // Setting the minimum can lead to another resize; leaving an unchanged value alone ends that
  // round.
  if (minimumHeight() != h) setMinimumHeight(h);
  placeCorner();
  placeLearnDot();
  placeKeys();
}

// The editing buttons are rebuilt on every call, while placeDoorKeys() keeps its own where it can.
// It runs before the early return, as it also has to clear the door buttons when editing starts.
void HomeGroupCard::placeKeys() {
  for (const QPointer<HomeGroupCardKey>& k : std::as_const(keys_))
    if (k) {
      // Gone at once for anyone looking it up; deleted later, as its own click may have led here.
      k->setObjectName(QString());
      k->hide();
      k->deleteLater();
    }
  keys_.clear();
  placeDoorKeys();
  if (!edit_ || drag_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const QString blockId = edit_->blockId;
  // The buttons lie above the card and, unlike the door buttons, take the pointer as well. Using
  // the card as the connection's context ends the connection with the card.
  const auto add = [this](const QString& key, const QString& name, const QRect& at, std::function<void()> run) {
    auto* k = new HomeGroupCardKey(key, name, this);
    k->setGeometry(at);
    // Copies: a handler rebuilds the editor, which deletes this card later.
    connect(k, &QAbstractButton::clicked, this, [run = std::move(run)] { run(); });
    k->show();
    k->raise();
    keys_ << k;
  };
  for (int i = 0; i < doors_.size(); ++i) {
    const QRectF badge = removeRect(i);
    if (badge.isEmpty()) continue;  // the "more" door's lock does nothing
    // The 22-point badge is tapped anywhere in the 44 x 44 square around it.
    const QRect area((badge.center() - QPointF(22, 22)).toPoint(), QSize(44, 44));
    const QString doorId = doors_[i].id;
    const auto onRemove = edit_->onRemove;
    add(QStringLiteral("hlRemove_") + blockId + QLatin1Char('_') + doorId, s[Txt::remove], area, [onRemove, doorId] {
      if (onRemove) onRemove(doorId);
    });
  }
  const QRectF cell = addRect();
  if (!cell.isEmpty()) {
    const QString name = config_.style == HomeTileStyle::list
                             ? textOr(s.extraTexts(), QStringLiteral("hlAddMore"), QStringLiteral("Add more"))
                             : textOr(s.extraTexts(), QStringLiteral("hlAddTile"), QStringLiteral("Add"));
    const auto onAdd = edit_->onAdd;
    add(QStringLiteral("hlAddItem_") + blockId, name, cell.toAlignedRect(), [onAdd] {
      if (onAdd) onAdd();
    });
  }
}

void HomeGroupCard::placeDoorKeys() {
  // Outside the editor every door drawn is a keyboard stop: Tab and the arrows reach it,
  // Enter and Space open it. The pointer still meets the card, which draws the press.
  const HomeGroupGeometry g = geometry(width());
  // Zero in the editor and without a container; the comparison below then differs from any
  // existing buttons and removes them.
  const int shown = edit_ || drag_ || !container_ ? 0 : std::min<int>(g.shown, int(doors_.size()));
  QStringList ids;
  for (int i = 0; i < shown; ++i) ids << doors_[i].id;
  QStringList had;
  for (const QPointer<HomeGroupCardKey>& k : std::as_const(doorKeys_))
    had << (k ? k->property("doorId").toString() : QString());
  // Rebuilt only when the ids or their order differ. Otherwise the same widgets stay, so a resize
  // or a change of language does not take the keyboard focus away. A button that has been
  // destroyed counts as an empty id and forces a rebuild.
  if (had != ids) {
    for (const QPointer<HomeGroupCardKey>& k : std::as_const(doorKeys_))
      if (k) {
        k->setObjectName(QString());
        k->hide();
        k->deleteLater();
      }
    doorKeys_.clear();
    for (int i = 0; i < shown; ++i) {
      // Captured by value in the click handler, which outlives this loop and must not depend on a
      // later doors_.
      const HomeDoor door = doors_[i];
      auto* k = new HomeGroupCardKey(QStringLiteral("homeDoor_") + door.id, QString(), this);
      k->setProperty("doorId", door.id);
      k->setAttribute(Qt::WA_TransparentForMouseEvents);
      connect(k, &QAbstractButton::clicked, this, [this, door] {
        if (!container_) return;
        emit doorOpened(door.id);
        openHomeDoor(door, this, *container_);
      });
      k->show();
      doorKeys_ << k;
    }
  }
  const QRectF card = cardRect(width());
  const qreal pad = (config_.style == HomeTileStyle::big || config_.style == HomeTileStyle::list) ? 0 : cardStyle().pad;
  for (int i = 0; i < doorKeys_.size(); ++i) {
    HomeGroupCardKey* k = doorKeys_[i];
    if (!k) continue;
    // Set on each call, so buttons that were kept also get the new language. The lists run in step
    // here because the ids were just compared.
    const QString name = doors_[i].label(*container_->read(stringsProvider));
    k->setText(name);
    k->setAccessibleName(name);
    k->setGeometry(g.cells[i].translated(card.topLeft() + QPointF(pad, pad)).toAlignedRect());
  }
}

void HomeGroupCard::changeEvent(QEvent* e) {
  // The heading and button names hold translated text, so a new language needs the full refresh
  // and not just a repaint.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) refresh();
  QWidget::changeEvent(e);
}

void HomeGroupCard::placeCorner() {
  if (!corner_) return;
  const QRectF card = cardRect(width());
  // The position is measured from the corner's right edge, so its width must be settled first.
  corner_->adjustSize();
  // Over the card's top-right corner, 13 above it and 6 beyond its right edge. The card's
  // own top space holds the 13; the 6 reach past the widget, so the corner lives on the
  // card's parent, kept in step with the card.
  QWidget* host = parentWidget();
  if (host && corner_->parentWidget() != host) {
    // Changing the parent hides a widget, hence the explicit visibility, taken from the card.
    corner_->setParent(host);
    corner_->setVisible(isVisible());
  }
  // A card ending at 360 and a corner 26 wide give x = 340, so the corner ends at 366. The point
  // is in the card's coordinates and is mapped to the parent that now holds the corner.
  const QPoint at(int(card.right() - corner_->width() + 6), int(card.top() - 13));
  corner_->move(host ? mapTo(host, at) : at);
  corner_->raise();
}

void HomeGroupCard::paintEvent(QPaintEvent*) {
  if (doors_.isEmpty() && !edit_) return;
  const SkyTokens& t = sky();
  // The card can outlive its container; the current strings then stand in.
  const Strings& s = container_ ? *container_->read(stringsProvider) : currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const GroupCardStyle& st = cardStyle();
  if (!title_.isEmpty()) {
    QFont f = font();
    f.setPixelSize(int(st.titleFont));
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(f);
    p.setPen(t.muted);
    p.drawText(QRectF(4, config_.topPad, width() - 8, st.titleFont * 1.4), Qt::AlignLeft | Qt::AlignVCenter, title_);
  }
  const QRectF card = cardRect(width());
  // In the big look each door is its own coloured block, with neither a shared surface nor a
  // shadow.
  const bool surface = config_.style != HomeTileStyle::big;
  if (surface) {
    if (t.brightness == Brightness::light) {
      QColor sh = t.shadow;
      // Three rounded shapes, largest first. For i = 3 it reaches 3 to each side, 0 above and 6
      // below at an opacity of 0.075; for i = 1 it is 1 to each side at 0.025. They overlap, so
      // the shadow is densest near the card, whose surface is painted over the middle.
      for (int i = 3; i >= 1; --i) {
        sh.setAlphaF(0.025 * i);
        p.setPen(Qt::NoPen);
        p.setBrush(sh);
        p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), st.radius + i, st.radius + i);
      }
    }
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.card);
    // Half a point inwards, so the one-point outline stays inside the card's edge.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), st.radius, st.radius);
  }
  const qreal pad = (config_.style == HomeTileStyle::big || config_.style == HomeTileStyle::list) ? 0 : st.pad;
  const HomeGroupGeometry g = geometry(width());
  const QPointF origin = card.topLeft() + QPointF(pad, pad);
  QLinearGradient grad(0, 0, 1, 1);
  // The gradient is scaled to each shape it fills, so one brush serves all doors, whatever their
  // size.
  grad.setCoordinateMode(QGradient::ObjectMode);
  grad.setColorAt(0, t.heroStart);
  grad.setColorAt(1, t.heroEnd);
  const bool wideNow = wide();
  const QList<int> order = displayOrder();
  // The list look's rows stay inside the surface's rounded shape.
  if (config_.style == HomeTileStyle::list) {
    QPainterPath inside;
    inside.addRoundedRect(card, st.radius, st.radius);
    p.setClipPath(inside);
  }
  // Ends at the last door: the add cell has a cell too, but paintEditParts() draws it.
  for (int i = 0; i < g.shown && i < g.cells.size() && i < doors_.size(); ++i) {
    const HomeDoor& door = doors_[order[i]];
    // The dragged door's own place shows faintly while it is lifted.
    p.setOpacity(drag_ && edit_ && drag_->blockId == edit_->blockId && door.id == drag_->doorId ? 0.25 : 1.0);
    const QRectF cell = g.cells[i].translated(origin);
    const QString label = door.label(s);
    p.save();
    if (const qreal scale = doorScale(i); scale != 1.0) {
      // Moves the centre to the origin and back, so the door grows evenly on the spot.
      p.translate(cell.center());
      p.scale(scale, scale);
      p.translate(-cell.center());
    }
    if (edit_ && wobble_) {
      // Each door rocks about its centre; doors at odd places start halfway out.
      const qreal v = homeWobbleValue(wobble_->currentValue().toReal(), idx_.value(order[i]));
      p.translate(cell.center());
      // The value runs from 0 to 1, so the door tilts by at most 0.009 radians, about half a
      // degree, to either side.
      p.rotate(qRadiansToDegrees((v - 0.5) * 0.018));
      p.translate(-cell.center());
    }
    QFont lf = font();
    switch (config_.style) {
      case HomeTileStyle::tile:
      case HomeTileStyle::block: {
        if (config_.style == HomeTileStyle::block && !wideNow) {
          p.setPen(Qt::NoPen);
          p.setBrush(grad);
          p.drawRoundedRect(cell, 18, 18);
          const qreal h = cell.height();
          const int icon = int(std::clamp(0.33 * h, 26.0, 38.0));
          lf.setWeight(QFont::ExtraBold);
          const QRectF room(cell.left() + 4, 0, cell.width() - 8, 0);
          QFont sized = lf;
          sized.setPointSizeF(12.5 * std::min<qreal>(1.0, room.width() / 108) * 0.75);
          // Room for two lines is reserved even if the label needs one, so icons in a row stay
          // level. The font size repeats the calculation of drawFittedLabel(); the 12.5 and 108
          // must match the call below.
          const qreal labelH = QFontMetricsF(sized).lineSpacing() * 2;
          const qreal top = cell.top() + (h - icon - 8 - labelH) / 2;
          p.drawPixmap(QPointF(cell.center().x() - icon / 2.0, top), IconRegistry::pixmap(door.icon, icon, t.onBrand, devicePixelRatioF()));
          p.setPen(t.onBrand);
          drawFittedLabel(p, QRectF(room.left(), top + icon + 8, room.width(), labelH), lf, 12.5, 108, label);
          break;
        }
        const qreal b = g.box;
        const QRectF box(cell.center().x() - b / 2, cell.top(), b, b);
        p.setPen(Qt::NoPen);
        p.setBrush(grad);
        p.drawRoundedRect(box, 0.3 * b, 0.3 * b);
        const int icon = int(7 * b / 15);
        p.drawPixmap(QPointF(box.center().x() - icon / 2.0, box.center().y() - icon / 2.0),
                     IconRegistry::pixmap(door.icon, icon, t.onBrand, devicePixelRatioF()));
        lf.setPixelSize(int(std::round(tileLabelFont(b))));
        lf.setWeight(QFont::Bold);
        p.setFont(lf);
        p.setPen(t.ink);
        // The offset and height repeat those in homeGroupGeometry(); if they differed, labels
        // would run into the next row.
        const QRectF lr(cell.left(), box.bottom() + (b > 60 ? 8 : 6), cell.width(), tileLabelFont(b) * 1.4);
        // One line, shrunk to fit the slot (ellipsis only below 9 points).
        while (lf.pixelSize() > 9 && QFontMetricsF(lf).horizontalAdvance(label) > lr.width()) lf.setPixelSize(lf.pixelSize() - 1);
        p.setFont(lf);
        p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop, QFontMetricsF(lf).elidedText(label, Qt::ElideRight, lr.width()));
        break;
      }
      case HomeTileStyle::circle: {
        const qreal sz = g.box;
        const QRectF box(cell.center().x() - sz / 2, cell.top(), sz, sz);
        QColor tint = t.accent;
        tint.setAlphaF(t.brightness == Brightness::light ? 0.10 : 0.22);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(box, 0.32 * sz, 0.32 * sz);
        const int icon = int(12 * sz / 25);
        p.drawPixmap(QPointF(box.center().x() - icon / 2.0, box.center().y() - icon / 2.0),
                     IconRegistry::pixmap(door.icon, icon, t.accent, devicePixelRatioF()));
        const qreal fs = circleLabelFont(sz);
        lf.setPixelSize(int(std::round(fs)));
        lf.setWeight(QFont::Bold);
        p.setFont(lf);
        p.setPen(t.ink);
        // The height is the label part of the circle cell from homeGroupGeometry(), enough for two
        // lines.
        p.drawText(QRectF(cell.left() + 2, box.bottom() + 6, cell.width() - 4, 2.4 * fs + 4.4), Qt::AlignHCenter | Qt::AlignTop,
                   twoLines(label, lf, cell.width() - 4));
        break;
      }
      case HomeTileStyle::big: {
        p.setPen(Qt::NoPen);
        p.setBrush(grad);
        p.drawRoundedRect(cell, 18, 18);
        lf.setWeight(QFont::ExtraBold);
        const qreal roomW = cell.width() - 12;
        QFont sized = lf;
        sized.setPointSizeF(13.5 * std::min<qreal>(1.0, roomW / 132) * 0.75);
        const qreal labelH = QFontMetricsF(sized).lineSpacing() * 2;
        // Icon, space and label are centred as one group; the 38 used for the label below is the
        // icon's 30 plus the 8.
        const qreal top = cell.top() + (cell.height() - 30 - 8 - labelH) / 2;
        p.drawPixmap(QPointF(cell.center().x() - 15, top), IconRegistry::pixmap(door.icon, 30, t.onBrand, devicePixelRatioF()));
        p.setPen(t.onBrand);
        drawFittedLabel(p, QRectF(cell.left() + 6, top + 38, roomW, labelH), lf, 13.5, 132, label);
        break;
      }
      case HomeTileStyle::list: {
        const QRectF sq(cell.left() + 14, cell.center().y() - 18, 36, 36);
        QColor tint = t.accent;
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(sq, 10, 10);
        p.drawPixmap(QPointF(sq.center().x() - 10, sq.center().y() - 10), IconRegistry::pixmap(door.icon, 20, t.accent, devicePixelRatioF()));
        lf.setPointSizeF(14.5 * 0.75);
        lf.setWeight(QFont::Bold);
        p.setFont(lf);
        p.setPen(t.ink);
        // The room between the icon square and the chevron (or the badge).
        const qreal labelW = cell.right() - 48 - (sq.right() + 12);
        p.drawText(QRectF(sq.right() + 12, cell.top(), labelW, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   twoLines(label, lf, labelW));
        if (!edit_) {
          p.setPen(QPen(t.muted, 2));
          const QPointF c(cell.right() - 22, cell.center().y());
          p.drawLine(c + QPointF(-3, -5), c);
          p.drawLine(c + QPointF(-3, 5), c);
        }
        // `shown` includes the add row in edit mode, so the last door gets a line above "Add
        // more"; outside the editor the last row has none.
        if (i + 1 < g.shown) {
          p.setPen(QPen(t.line, 1));
          p.drawLine(QPointF(sq.right() + 12, cell.bottom()), QPointF(cell.right(), cell.bottom()));
        }
        break;
      }
    }
    p.restore();
  }
  // The last door may have been drawn faint, and the list look has set a clip; neither may carry
  // over to the editing parts.
  p.setOpacity(1.0);
  p.setClipping(false);
  if (edit_) paintEditParts(p);
}

// Painted after the doors and without their rocking or scaling, so the badges lie on top and stay
// exactly where the buttons of placeKeys() are.
void HomeGroupCard::paintEditParts(QPainter& p) {
  const SkyTokens& t = sky();
  const Strings& s = container_ ? *container_->read(stringsProvider) : currentStrings();
  const qreal dpr = devicePixelRatioF();
  // The add cell (the list look: an "Add more" row).
  const QRectF add = addRect();
  if (!add.isEmpty()) {
    if (config_.style == HomeTileStyle::list) {
      const QRectF sq(add.left() + 14, add.center().y() - 18, 36, 36);
      p.setPen(QPen(t.accent, 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(sq.adjusted(0.7, 0.7, -0.7, -0.7), 10, 10);
      p.drawLine(QPointF(sq.center().x() - 7, sq.center().y()), QPointF(sq.center().x() + 7, sq.center().y()));
      p.drawLine(QPointF(sq.center().x(), sq.center().y() - 7), QPointF(sq.center().x(), sq.center().y() + 7));
      QFont f = font();
      f.setPixelSize(15);
      f.setWeight(QFont::Bold);
      p.setFont(f);
      p.drawText(QRectF(sq.right() + 12, add.top(), add.width() - sq.right() - 12, add.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 textOr(s.extraTexts(), QStringLiteral("hlAddMore"), QStringLiteral("Add more")));
    } else {
      // An outlined, lightly tinted box with a plus and "Add" (the block looks: the
      // block's own shape, the plus and the text centred in it; the small looks: the
      // door's box, the text under it).
      const bool blockShape = config_.style == HomeTileStyle::block || config_.style == HomeTileStyle::big;
      // Block shapes are wider than high and take their measures from the height; for the small
      // looks the box is square, so either side would do.
      const qreal size = blockShape ? add.height() : add.width();
      QColor tint = t.accent;
      tint.setAlphaF(t.brightness == Brightness::light ? 0.06 : 0.14);
      p.setPen(QPen(t.accent, 1.4));
      p.setBrush(tint);
      const qreal r = blockShape ? 18.0 : (config_.style == HomeTileStyle::circle ? 0.32 : 0.3) * size;
      p.drawRoundedRect(add.adjusted(0.7, 0.7, -0.7, -0.7), r, r);
      const QString text = textOr(s.extraTexts(), QStringLiteral("hlAddTile"), QStringLiteral("Add"));
      QFont f = font();
      f.setWeight(QFont::Bold);
      const qreal px = blockShape ? (config_.style == HomeTileStyle::big ? 13.5 : 12.5)
                                  : (config_.style == HomeTileStyle::circle ? circleLabelFont(size) : tileLabelFont(size));
      f.setPointSizeF(px * 0.75);
      QRectF line;
      int plus = 0;
      QPointF plusAt;
      if (blockShape) {
        plus = int(std::clamp(0.33 * size, 26.0, 38.0));
        const qreal lineH = QFontMetricsF(f).height();
        const qreal top = add.top() + (size - plus - 6 - lineH) / 2;
        plusAt = QPointF(add.center().x() - plus / 2.0, top);
        line = QRectF(add.left() + 6, top + plus + 6, add.width() - 12, lineH);
      } else {
        plus = int(0.42 * size);
        plusAt = QPointF(add.center().x() - plus / 2.0, add.center().y() - plus / 2.0);
        const HomeGroupGeometry g = geometry(width());
        // The small looks' label may use the whole slot, which is wider than the add box; the
        // box's own width is the fallback if there is no such cell.
        const qreal slot = doors_.size() < g.cells.size() ? g.cells[doors_.size()].width() : add.width();
        line = QRectF(add.center().x() - slot / 2, add.bottom() + 6, slot, QFontMetricsF(f).height());
      }
      p.drawPixmap(plusAt, IconRegistry::pixmap(QStringLiteral("round/add"), plus, t.accent, dpr));
      // One line, shrunk to fit.
      while (f.pointSizeF() > 6.75 && QFontMetricsF(f).horizontalAdvance(text) > line.width()) f.setPointSizeF(f.pointSizeF() - 0.375);
      p.setFont(f);
      p.setPen(t.accent);
      p.drawText(line, Qt::AlignHCenter | Qt::AlignTop, QFontMetricsF(f).elidedText(text, Qt::ElideRight, line.width()));
    }
  }
  // A badge on every door: remove, or a lock on the "more" door, which stays (none while
  // a door is being dragged).
  for (int i = 0; i < doors_.size() && !drag_; ++i) {
    QRectF badge = removeRect(i);
    // In this loop the card is being edited and the index is valid, so an empty rectangle can only
    // mean a locked door.
    const bool locked = badge.isEmpty();
    if (locked) {
      const QRectF box = doorBox(i);
      if (box.isEmpty()) continue;
      // Repeats the placement in removeRect(), which returns nothing for a locked door, so the
      // lock sits where the remove badge would.
      badge = config_.style == HomeTileStyle::list ? QRectF(box.right() - 34, box.center().y() - 11, 22, 22)
                                                   : QRectF(box.left() - 11, box.top() - 11, 22, 22);
    }
    p.setPen(QPen(t.card, 2));
    p.setBrush(locked ? t.muted : t.bad);
    p.drawEllipse(badge);
    if (locked) {
      p.drawPixmap(QPointF(badge.center().x() - 6, badge.center().y() - 6), IconRegistry::pixmap(QStringLiteral("outlined/lock"), 12, Qt::white, dpr));
    } else {
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(badge.center().x() - 5, badge.center().y()), QPointF(badge.center().x() + 5, badge.center().y()));
    }
  }
}

}  // namespace qirvane
