#pragma once
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qirvane {

class Strings;

// An extra button at the end of an action row (for example a second format).
struct SheetTrailing {
  QString icon;  // "style/name"
  std::function<void()> onTap;
  QString tooltip;
};

// One action of a list offered as a sheet or a right-click menu.
struct SheetAction {
  QString icon;  // "style/name"
  QString label;
  std::optional<QString> subtitle;  // shown only when present and not empty
  std::function<void()> onSelect;
  QList<SheetTrailing> trailing;
  bool danger = false;  // drawn in the money-out colour
  QString key;          // the row's object name when given
  bool dividerAbove = false;  // a thin line parts it from the rows before
  bool current = false;  // the current choice of a picker: a check mark at the row's end
  // Puts the row's words into a new language while it stands, for words filled in (a
  // count) that the text table cannot read back; other words are read back through it.
  std::function<void(SheetAction& action, const Strings& s)> reword;
};

// What a sheet may start with: an icon and a title above its rows.
struct SheetHeading {
  QString icon;  // "style/name"
  QString title;
};

struct ActionSheetStyle {
  int insetH = 12;
  int insetBottom = 14;
  int insetTop = 14;
  int rowGap = 4;
  int radius = 14;
  int padding = 13;
  int tileSize = 36;
  int tileRadius = 11;
  int iconSize = 20;
  int gap = 13;
  qreal labelSize = 15.5;
  int labelWeight = 700;
  qreal subtitleSize = 11.5;
  qreal subtitleLineHeight = 1.25;
  int trailingGap = 8;
  int trailingHeight = 54;
  int trailingWidthSingle = 54;
  int trailingWidthMany = 46;
  int trailingIconSize = 21;
  int checkSize = 22;  // the current choice's mark, in the accent colour
  qreal dangerFillOpacity = 0.10;
  qreal dangerTileOpacity = 0.14;
  double compactMaxHeight = 0.88;
};

struct ActionMenuStyle {
  int itemHeight = 42;
  int iconSize = 18;
  int gap = 12;
  int paddingH = 12;
  qreal labelSize = 14;
  int labelWeight = 600;
  int trailingIconSize = 18;
  int trailingPadding = 6;
  int trailingRadius = 8;
  int checkSize = 18;
  int minWidth = 200;
};

// One row of the action sheet.
class ActionSheetRow : public QWidget {
  Q_OBJECT
 public:
  ActionSheetRow(SheetAction action, QWidget* parent = nullptr);
  const SheetAction& action() const { return action_; }
  QRectF mainRect() const;
  QRectF trailingRect(int i) const;
  // Where the current choice's check mark sits (empty for any other row).
  QRectF checkRect() const;
  // A row without an icon has no tile: its label starts at the row's padding.
  bool showsTile() const { return !action_.icon.isEmpty(); }
  bool showsSubtitle() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  static ActionSheetStyle& style();

  // Closes the sheet that holds the row, then runs the action (or a trailing's tap).
  void choose(int trailing = -1);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool event(QEvent*) override;

 private:
  qreal textWidth(int w) const;
  SheetAction action_;
};

// The rows of an action list in a scrolling column.
QWidget* buildActionSheetContent(const QList<SheetAction>& actions, bool compact,
                                 const std::optional<SheetHeading>& heading = std::nullopt);

// Shows the actions as a sheet (a 380 px panel on wide windows, a bottom sheet on
// compact ones); completes when the sheet has closed or its owner went away.
QCoro::Task<> showActionSheet(QWidget* context, QList<SheetAction> actions,
                              std::optional<SheetHeading> heading = std::nullopt);

// Shows the actions as a pop-up menu whose top-left corner is at `globalPos`;
// answers the menu (already shown); it deletes itself when closed.
QMenu* openActionMenuAt(QWidget* context, QPoint globalPos, const QList<SheetAction>& actions);
QCoro::Task<> showActionMenuAt(QWidget* context, QPoint globalPos, QList<SheetAction> actions);

// Shows its child and, on the release of a right click anywhere on it, offers the
// actions of that moment as a menu at the pointer (nothing for an empty list). All
// other input reaches the child as usual. The Menu key opens it too.
class ContextMenuRegion : public QWidget {
  Q_OBJECT
 public:
  ContextMenuRegion(std::function<QList<SheetAction>()> actions, QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QMenu* lastMenu() const { return menu_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void watch(QObject* o);
  void openAt(QPoint globalPos);
  std::function<QList<SheetAction>()> actions_;
  QWidget* child_;
  QPointer<QMenu> menu_;
};

}  // namespace qirvane
