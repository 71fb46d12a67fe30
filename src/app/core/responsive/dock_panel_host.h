#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

#include "core/nav/nav_stack.h"

class QVariantAnimation;

namespace qirvane {

// Builds the content of a sheet or panel. The content closes itself by popping its
// nearest NavStack (NavStack::of(this)->pop(result)).
using SheetBuilder = std::function<QWidget*()>;

struct DockPanelStyle {
  int revealInMs = 340;
  int revealOutMs = 200;
  int slotResizeMs = 240;
  int crossFadeMs = 220;
  int startMargin = 6;
  int sideMargin = 14;
  int radius = 18;
  int dimAlphaLight = 13;  // black at 5 %
  int dimAlphaDark = 64;   // black at 25 %
};

// The slot at the end side of the wide shell's content area where sheets dock. It
// narrows the content while a panel is open, dims it (a press on it closes the
// panel instead of reaching the content), and gives each panel its own page stack
// whose first page is blank: popping back to it closes the panel.
class DockPanelHost : public QWidget {
  Q_OBJECT
 public:
  explicit DockPanelHost(QWidget* parent = nullptr);
  ~DockPanelHost() override;

  // The most recently made host that still exists.
  static DockPanelHost* current();
  // The nearest host around `w`.
  static DockPanelHost* maybeOf(const QWidget* w);

  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // Shows the builder's content in the panel, `width` px wide. An open panel is
  // replaced (its pages complete with no value). The slot completes when the
  // panel's page is popped.
  std::shared_ptr<NavResultSlot> open(const SheetBuilder& builder, int width);
  QCoro::Task<NavResult> openAsync(SheetBuilder builder, int width);
  // Asks the panel to pop its top page; none when no panel is present.
  std::optional<bool> close();
  bool isOpen() const { return panel_ && !exiting_; }
  bool hasPanel() const { return panel_ != nullptr; }
  // Whether `w` lies inside the current panel.
  bool ownsContext(const QWidget* w) const;
  // The width of the whole host (infinite before the first layout), whatever the
  // panel takes.
  double hostWidth() const { return hostWidth_; }
  int panelWidth() const { return panelWidth_; }
  int generation() const { return generation_; }
  double reveal() const { return reveal_; }
  NavStack* panelStack() const { return panelNav_; }

  DockPanelStyle& style() { return style_; }

 signals:
  void panelChanged();
  void hostWidthChanged(double width);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void startExit(int generation);
  void setReveal(double v);
  void relayout();
  void removePanel();

  QPointer<QWidget> content_;
  QWidget* dim_ = nullptr;
  QWidget* slot_ = nullptr;
  QPointer<QWidget> panel_;
  QPointer<QWidget> leavingPanel_;  // a picture of the replaced panel while it fades out
  QPointer<NavStack> panelNav_;
  QVariantAnimation* revealAnim_ = nullptr;
  QVariantAnimation* slotAnim_ = nullptr;
  DockPanelStyle style_;
  double reveal_ = 0;
  double slotWidth_ = 0;
  double incomingShift_ = 0;  // how far right of its place a replacing panel still is
  double hostWidth_ = std::numeric_limits<double>::infinity();
  int panelWidth_ = 460;
  int generation_ = 0;
  int slotKey_ = 0;
  bool exiting_ = false;
  QList<QMetaObject::Connection> panelConns_;
};

// The width of the dock host around `w`, or none outside any host.
std::optional<double> dockLayoutWidth(const QWidget* w);

}  // namespace qirvane
