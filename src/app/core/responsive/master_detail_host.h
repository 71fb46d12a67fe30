#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace qirvane {

struct MasterDetailLayout {
  bool split = false;  // a detail host is offered
  bool fits = false;   // the detail pane is shown beside the list
  int listWidth = 0;
  friend bool operator==(const MasterDetailLayout&, const MasterDetailLayout&) = default;
};

// The split decision: reference width R (the dock host's full width inside one,
// else the offered width M); the list is 400 wide from R = 1100 on, else 372; the
// split is on when R - list >= 400 and the detail shows when M - list >= 400.
MasterDetailLayout masterDetailLayout(double referenceWidth, double offeredWidth);

// A list beside the detail of the chosen item on wide windows. Items open their
// route through openDetail(): selected here while a split is on, pushed otherwise.
class MasterDetailHost : public QWidget {
  Q_OBJECT
 public:
  using DetailBuilder = std::function<QWidget*(const std::optional<QString>& route)>;
  MasterDetailHost(QWidget* master, DetailBuilder detailBuilder, QWidget* parent = nullptr);

  static MasterDetailHost* maybeOf(const QWidget* w);

  bool inSplit() const { return layout_.split; }
  bool detailShown() const { return layout_.fits; }
  const std::optional<QString>& selectedRoute() const { return selected_; }
  void select(const QString& route);
  QWidget* detail() const { return detail_; }
  QWidget* master() const { return master_; }
  const MasterDetailLayout& currentLayout() const { return layout_; }

 signals:
  void selectionChanged(const std::optional<QString>& route);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void relayout();
  void rebuildDetail();

  QWidget* master_;
  DetailBuilder builder_;
  QPointer<QWidget> detail_;
  std::optional<QString> selected_;
  MasterDetailLayout layout_;
};

// Detail navigation for list items (they never ask whether a split exists).
void openDetail(QWidget* from, const QString& route);
void openDetailOr(QWidget* from, const QString& route, const std::function<void()>& fallback);
bool inSplit(const QWidget* from);
std::optional<QString> selectedDetailRoute(const QWidget* from);

// The empty detail pane: a 56 px icon and a line of muted text, centred.
class DetailEmptyState : public QWidget {
  Q_OBJECT
 public:
  DetailEmptyState(const QIcon& icon, const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace qirvane
