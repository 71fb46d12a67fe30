#pragma once
// What the product pages share: the app bar (back, title) and the account's database,
// read safely from a container that may be closing.
#include <QCheckBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class AppDb;
class AutoText;
class ProviderContainer;

struct ProductPageBar {
  QWidget* bar = nullptr;
  QHBoxLayout* row = nullptr;
  QPushButton* back = nullptr;  // pops the page
  AutoText* title = nullptr;
};
// A 56 px bar with a back button and a title that takes the free width.
ProductPageBar productPageBar(QWidget* owner, const QString& backName);

// The container's database, or null when it has none (or is gone).
AppDb* productPageDb(const QPointer<ProviderContainer>& container);

// A bordered, rounded card on the card colour; the blocks of the product pages sit in it.
class ProductPageCard : public QWidget {
 public:
  explicit ProductPageCard(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
};
// A more-info photo field: a bordered row that is the tap target, with the photo (or
// an add-photo square while it has none), the label, and a remove button. The row is
// named `name`, its square `thumbName` and the button `removeName`.
QPushButton* photoFieldRow(ProviderContainer* container, QWidget* parent, const QString& name, const QString& thumbName,
                           const QString& removeName, const QString& label, const QString& value,
                           std::function<void()> onTap, std::function<void()> onRemove, int side = 56);
// An on/off switch: a track in the accent colour while on with a round knob, and its
// text (when it has one) at the start of the row; the whole row toggles.
class ProductSwitch : public QCheckBox {
 public:
  explicit ProductSwitch(const QString& text = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A 1 px line in the line colour between the rows of a card.
QWidget* productPageDivider(QWidget* parent);

// A page refused for want of a right: a muted lock (named `iconName`) over the message,
// the two meeting in the middle of the page. Added to `column` with equal stretches.
struct ProductLockView {
  QLabel* icon = nullptr;
  QLabel* message = nullptr;
  void show(const QString& text) const;  // the lock and the text
  void showText(const QString& text) const;  // the text alone (no lock)
  void hide() const;
};
ProductLockView productLockView(QWidget* parent, QVBoxLayout* column, const QString& iconName, const QString& messageName);

// A filter sheet's frame: a header (back, "Filters", Clear), a scrolling column for
// the tiles that a pull past the top closes, and a footer (count, Done). The controls
// are named by the prefix: "<prefix>Back", "<prefix>Clear", "<prefix>Count", "<prefix>Done".
struct FilterSheetFrame {
  QPushButton* clear = nullptr;
  QWidget* tilesHost = nullptr;
  QVBoxLayout* tiles = nullptr;
  QLabel* footer = nullptr;
};
FilterSheetFrame buildFilterSheetFrame(QWidget* page, const QString& prefix, std::function<void()> onClear);
// Empties the tiles column (the old tiles are deleted later).
void clearFilterTiles(QVBoxLayout* tiles);
// The chips in a row that wraps onto more lines on a narrow window; a chip's label
// takes at most kFilterChipLabelMax across, cut with an ellipsis.
inline constexpr int kFilterChipLabelMax = 240;
QWidget* filterChipFlow(QWidget* parent, const QList<QWidget*>& chips);

}  // namespace qirvane
