#pragma once
#include <QColor>
#include <QWidget>

#include <optional>

#include "core/responsive/dock_panel_host.h"

namespace qirvane {

enum class SheetIntent { form, menu, picker };
QString sheetIntentText(SheetIntent i);

enum class SheetContainer { bottomSheet, docked, floating };

struct SheetPlacement {
  SheetContainer container;
  int width;  // the panel width on wide windows; 0 for a bottom sheet
  friend bool operator==(const SheetPlacement&, const SheetPlacement&) = default;
};

// Where a sheet opens: a bottom sheet on narrow windows; on wide ones a panel 380
// wide for menus and 460 otherwise, docked when a dock host is around (and the
// opener is not inside its panel) and leaves at least 560 px beside the panel,
// floating otherwise. A host not laid out yet counts as unbounded.
SheetPlacement placeSheet(double windowWidth, SheetIntent intent, std::optional<double> dockHostWidth,
                          bool openerInsideDockPanel);

struct SheetOptions {
  SheetIntent intent = SheetIntent::form;
  QColor backgroundColor;  // floating panels and bottom sheets only
  bool showDragHandle = false;  // narrow windows only
  double maxHeight = 0.9;  // a bottom sheet's tallest, as a share of the window height
};

struct FloatingPanelStyle {
  int transitionMs = 340;
  int startMargin = 6;
  int margin = 14;
  int radius = 18;
  int barrierAlphaLight = 77;  // black at 30 %
  int barrierAlphaDark = 115;  // black at 45 %
  double slideFraction = 0.28;
};

// Opens auxiliary content adapted to the window; completes with the value the
// content pops with, no value when dismissed, or cancelled when destroyed.
std::shared_ptr<NavResultSlot> openAppSheet(QWidget* context, const SheetBuilder& builder,
                                            const SheetOptions& options = {});
QCoro::Task<NavResult> showAppSheet(QWidget* context, SheetBuilder builder, SheetOptions options = {});

// A large form as a 560 px right-hand panel on the root page stack on wide windows
// (a full page on narrow ones).
std::shared_ptr<NavResultSlot> openDeskPanel(QWidget* context, QWidget* page, const QString& name);
QCoro::Task<NavResult> pushDeskPanel(QWidget* context, QWidget* page, QString name);

// The child at most maxWidth wide, with optional insets, aligned top-centre.
class MaxWidthBody : public QWidget {
  Q_OBJECT
 public:
  MaxWidthBody(QWidget* child, int maxWidth, QMargins padding = {}, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* child_;
  int maxWidth_;
  QMargins padding_;
};

// A page body: unchanged on compact windows; on wide ones a centred column at most
// maxWidth wide with 16 px side insets.
// Inside a resizable scroll area it asks for the height its child needs at the
// column's width, so a long page scrolls instead of being squeezed.
class DeskPage : public QWidget {
  Q_OBJECT
 public:
  DeskPage(QWidget* child, int maxWidth, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int columnWidth(int width) const;

  QWidget* child_;
  int maxWidth_;
};

// Shows its child and, when it goes away, deletes the objects a sheet owns in
// list order.
class DisposeWithRoute : public QWidget {
  Q_OBJECT
 public:
  DisposeWithRoute(QList<QObject*> disposables, QWidget* child, QWidget* parent = nullptr);
  ~DisposeWithRoute() override;

 private:
  QList<QObject*> disposables_;
};

}  // namespace qirvane
