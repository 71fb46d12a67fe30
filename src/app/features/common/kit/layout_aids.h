#pragma once
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QAbstractScrollArea;
class QModelIndex;
class QListView;
class QScrollBar;
class QVariantAnimation;
class QWheelEvent;

namespace qirvane {

class AutoText;

// ---- Painted lists --------------------------------------------------------------

// A list whose rows a painted delegate draws: no frame, sideways scrolling or
// selection; scrolls by pixels; tracks the mouse for hover. uniformRows: every row is
// one height. seeThrough: neither the view nor its viewport fills its background, so
// the screen's canvas shows between rows.
QListView* newPaintedList(QWidget* parent, bool uniformRows, bool seeThrough);

// Calls onClick for each click on a row of a painted list, with where on the viewport
// the click was let go, to find the painted button hit. Use this, never the cursor's
// position: the pointer may have moved on by the time the click is handled, and a
// click that did not move it (an accessibility tool's, a test's) never put it there.
// The connection lives as long as both the list and context.
void onRowClick(QAbstractItemView* list, QObject* context, std::function<void(const QModelIndex&, QPoint at)> onClick);

// ---- Wide tables ---------------------------------------------------------------

struct WideTableCol {
  QString label;
  int flex = 1;
  std::optional<int> width;  // a fixed width wins over flex
  bool numeric = false;      // heading and cells aligned to the end side
};

struct WideTableStyle {
  int headerHeight = 38;
  int rowMinHeight = 44;
  int insetStart = 14;
  int insetEnd = 8;
  int cellEndGap = 10;
  qreal headerSize = 12;
  int headerWeight = 700;
  qreal rowBorderWidth = 0.7;
  qreal rowBorderOpacity = 0.55;
};

// The x ranges (start, width) of the columns in a row `width` wide, left to right.
std::vector<std::pair<int, int>> wideTableCells(const std::vector<WideTableCol>& columns, int width,
                                                const WideTableStyle& style = {});

class WideTableHeader : public QWidget {
  Q_OBJECT
 public:
  explicit WideTableHeader(std::vector<WideTableCol> columns, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<WideTableCol> columns_;
  WideTableStyle style_;
};

// One row: a cell widget per column (missing cells stay empty, extra ones are
// dropped); the whole row is clickable and shows the hover colour.
class WideTableRow : public QWidget {
  Q_OBJECT
 public:
  WideTableRow(std::vector<WideTableCol> columns, QList<QWidget*> cells, std::function<void()> onTap,
               QWidget* parent = nullptr);
  QWidget* cellAt(int column) const { return column < cells_.size() ? cells_[column] : nullptr; }
  QRect cellRect(int column) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  std::vector<WideTableCol> columns_;
  QList<QWidget*> cells_;
  std::function<void()> onTap_;
  WideTableStyle style_;
  bool hover_ = false;
};

// ---- Focus helpers (the desktop has no on-screen keyboard inset to heal) --------

namespace KeyboardInsetHeal {
// Drops the keyboard focus before a tab switch or navigation.
void unfocusForNavigation();
// Whether the focused widget is (inside) an editable text field.
bool editableHasFocus();
}  // namespace KeyboardInsetHeal

// ---- Pull down to close ----------------------------------------------------------

// For the filters of a pull past a list's top: the pointer events they read (the only
// ones they may touch the list for: it still sends others while it is torn down), and
// how far one wheel turn pulls (its pixels, else 40 px a notch).
bool isPullPointerEvent(const QEvent* e);
double wheelPullStep(const QWheelEvent* we);

// Watches a scroll area and asks its nearest page stack to pop once the content is
// pulled more than 72 px past its top by the user: a mouse drag or a touch drag
// while the list is at the top, or the wheel turned upwards there. A fling that
// runs past the top without a finger down does not count. It asks at most once.
class SheetPullToClose : public QObject {
  Q_OBJECT
 public:
  explicit SheetPullToClose(QAbstractScrollArea* area);
  static constexpr double kCloseDistance = 72;

  // The scroll notifications, as the gestures report them.
  void scrollStarted();
  void overscrolled(double amount, bool byUser);      // negative amount: past the top
  void scrolledTo(double pixels, bool byUser);        // negative pixels: above the top
  void scrollEnded();
  double pulled() const { return pulled_; }
  bool closing() const { return closing_; }

 signals:
  void closeRequested();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void check();
  QPointer<QAbstractScrollArea> area_;
  double pulled_ = 0;
  bool closing_ = false;
  std::optional<double> dragY_;
  double wheelPull_ = 0;
};

// ---- Back to top -------------------------------------------------------------------

struct ScrollTopFabStyle {
  int size = 40;
  int iconSize = 24;
  int bottomGap = 12;
  int animateMs = 320;
  double threshold = 320;
};

// A small round button with an upward arrow, shown while the list is scrolled more
// than 320 px; pressing it scrolls back to the top.
class ScrollTopFab : public QWidget {
  Q_OBJECT
 public:
  ScrollTopFab(QScrollBar* controller, QString heroTag, QWidget* parent = nullptr);
  void setController(QScrollBar* controller);
  // Another scroll distance (px) past which the button shows.
  void setThreshold(double px);
  // How long the way back to the top takes.
  void setScrollMs(int ms) { style_.animateMs = ms; }
  bool isShown() const { return visible_; }
  QString heroTag() const { return heroTag_; }
  QSize sizeHint() const override;
  static bool shouldShow(double offset, double threshold = 320) { return offset > threshold; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void update(int value);
  QPointer<QScrollBar> controller_;
  QMetaObject::Connection conn_;
  QString heroTag_;
  bool visible_ = false;
  ScrollTopFabStyle style_;
};

// ---- Page turn -------------------------------------------------------------------

struct PageTurnTransform {
  bool identity = true;
  double dx = 0, dy = 0, scale = 1, opacity = 1;
};
// How page `index` is drawn while the pager stands at fractional page p.
PageTurnTransform pageTurnTransform(int index, double p);
// The titles of the strip: (page, shift) pairs, one on a whole page, two between.
std::vector<std::pair<int, double>> pageTurnLabels(double p);

// Draws its child leaning back, sinking and fading as its page moves away. While it
// moves, the child is drawn once and that picture is moved; the picture is drawn again
// when the child changes: its size, look, scroll position or (for an item view) its
// model's rows, or when the owner calls refresh().
class PageTurn : public QWidget {
  Q_OBJECT
 public:
  PageTurn(int index, int fallbackPage, QWidget* child, QWidget* parent = nullptr);
  // The pager's fractional page; none while it has no laid-out page.
  void setPage(std::optional<double> page);
  PageTurnTransform transform() const;
  // The child's content changed in a way its own signals do not tell.
  void refresh();

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int index_, fallback_;
  std::optional<double> page_;
  QWidget* child_;
};

// The 44 px title strip of a pager: the current page's title sliding out while the
// next one slides in. The builder makes the widget of one title at a shift (in
// strip widths: negative moving out, positive not yet in); without one the titles
// are drawn centred and slid by the shift.
class PageTurnLabel : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(const QString& title, double shift)>;
  PageTurnLabel(int fallbackPage, std::function<QString(int)> labelFor, Builder builder = {},
                QWidget* parent = nullptr);
  void setPage(std::optional<double> page);
  // The titles shown now with their shifts.
  std::vector<std::pair<QString, double>> shown() const;
  QSize sizeHint() const override { return {200, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  int fallback_;
  std::optional<double> page_;
  std::function<QString(int)> labelFor_;
  Builder builder_;
  QList<QWidget*> built_;
};

// ---- Search clear button -------------------------------------------------------

// An 18 px close button that shows while the field holds text; pressing it clears
// the field and then calls onClear.
class SearchClearButton : public QWidget {
  Q_OBJECT
 public:
  SearchClearButton(QLineEdit* field, std::function<void()> onClear, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QPointer<QLineEdit> field_;
  std::function<void()> onClear_;
};

// ---- Bottom bar item -------------------------------------------------------------

struct LabeledBarItemStyle {
  int insetH = 7;
  int insetV = 4;
  int radius = 10;
  int iconSize = 22;
  int dotSize = 8;
  int dotOutside = 2;
  qreal gap = 1.5;
  qreal labelSize = 9.5;
  int labelWeight = 600;
};

// An icon over a one-line label. It takes its size as it is and is never squeezed
// (its label would be cut): a bar too narrow for its row scales the items down
// (setScale) so that every label stays whole.
class LabeledBarItem : public QWidget {
  Q_OBJECT
 public:
  LabeledBarItem(QString icon, QString label, std::function<void()> onTap, bool active, bool dot,
                 QWidget* parent = nullptr);
  // The size at scale 1.
  QSize naturalSize() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Draws the item this much smaller (at most 1).
  void setScale(qreal scale);
  qreal scale() const { return scale_; }
  const QString& label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString icon_, label_;
  std::function<void()> onTap_;
  bool active_, dot_;
  qreal scale_ = 1;
  LabeledBarItemStyle style_;
};

// The scale at which a row of bar items of these natural widths fits `available`
// pixels: 1 when they fit, smaller otherwise.
qreal barItemsFitScale(int naturalWidth, int available);

}  // namespace qirvane
