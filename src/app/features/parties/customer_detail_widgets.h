#pragma once
#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
// The small painted pieces the customer page is built from: labels, cards, the round
// quick-action buttons and the icon rows of the details tab.
#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace qirvane {
class Strings;
}

namespace qirvane::cust_ui {

// "No entries yet": names the New khata button rather than placing it (on the desktop it
// is not below the list).
QString noEntriesText(const Strings& s);
// A word-wrapped label; px 0 keeps the font size, an invalid colour the palette's.
QLabel* label(QWidget* parent, const QString& text, int px = 0, bool bold = false, QColor color = {});
// A rounded card in the theme's card colour, with a 1 px border in the line colour.
QWidget* card(QWidget* parent);
// A quick action of the customer's card: a 46 × 46 tile of radius 14 in the soft accent
// with its 22 icon (the accent unless another colour is given), the one-line label under
// it; tile and label are one button. A status dot can sit on the tile's top-right corner.
class ActionTile : public QToolButton {
 public:
  static constexpr int kTile = 46, kRadius = 14, kGap = 6;
  ActionTile(QWidget* parent, const QString& icon, const QString& text, QColor iconColor = {});
  // An invalid colour takes the dot away.
  void setDot(const QColor& dot);
  QColor dot() const { return dot_; }
  QString iconName() const { return icon_; }
  QRectF tileRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  QString icon_;
  QColor iconColor_, dot_;
};

// One tab of the customer page's bar: filled in the brand colour with strong text while
// it is the current tab, else clear with muted text; its label on one line, ending in an
// ellipsis when the share of the bar is too narrow. Tabs take equal shares of the bar.
class PageTab : public QPushButton {
 public:
  PageTab(const QString& text, bool current, QWidget* parent);
  bool current() const { return current_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The label as drawn at the tab's present width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool current_;
};

// A round icon button 36 across in the soft accent (the card's call button).
class RoundAction : public QToolButton {
 public:
  static constexpr int kSize = 36;
  RoundAction(QWidget* parent, const QString& icon, const QString& tip);
  QString iconName() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
};
// The icon with a round status dot at its top-right corner, ringed when a ring colour
// is given (a ring of 2 in that colour around the dot).
QPixmap withCornerDot(QPixmap icon, const QColor& dot, qreal diameter, const QColor& ring = QColor());
// A card row: icon, caption over value, and an optional trailing control.
// A group's chip: its name in an outlined pill and, when `onRemove` is given, a delete
// mark at the end. Only the mark takes the customer out of the group.
QWidget* groupChip(QWidget* parent, const QString& id, const QString& name, std::function<void()> onRemove);
QWidget* detailRow(QWidget* parent, const QString& icon, const QString& caption, const QString& value,
                   QWidget* trailing = nullptr);

}  // namespace qirvane::cust_ui
