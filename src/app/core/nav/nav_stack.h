#pragma once
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qirvane {

// What an awaited page, sheet or panel gave back: a value, nothing (closed by back
// or a click beside it), or cancelled (it or its owner was destroyed first).
struct NavResult {
  bool cancelled = false;
  std::optional<QVariant> value;
  bool hasValue() const { return value.has_value(); }
};

// The one-shot completion behind an awaited page.
class NavResultSlot : public QObject {
  Q_OBJECT
 public:
  bool isDone() const { return done_; }
  const NavResult& result() const { return result_; }
  void complete(NavResult r);
 signals:
  void finished();

 private:
  bool done_ = false;
  NavResult result_;
};

// Waits for the slot; a caller that touches widgets afterwards checks that they
// still exist (QPointer) before going on.
QCoro::Task<NavResult> awaitNavResult(std::shared_ptr<NavResultSlot> slot);

// A page that handles back itself when it is the first page of its stack (the
// shells: close a panel, leave a destination, go to Home, ask to exit).
class BackHandler {
 public:
  virtual ~BackHandler() = default;
  virtual void handleBack() = 0;
};

// A page that may refuse a back request (unsaved input, a running save).
class PopGuard {
 public:
  virtual ~PopGuard() = default;
  virtual bool canPop() = 0;
  // Whether the page holds input the user typed and has not saved (asked without
  // any question; a rebuild of the page would lose it).
  virtual bool holdsUnsavedInput() { return false; }
};

// Motion and colours of the right-hand panel pages.
struct PanelPageStyle {
  int breakpoint = 600;
  int openMs = 220;
  int closeMs = 300;
  int barrierAlpha = 89;  // black at 35 %
};

// A stack of pages. The top full page fills the stack; pages pushed with a panel
// width show, on a window at least `breakpoint` wide, as a panel along the end edge
// over a dimmed view of the page beneath (a click on the dimmed part closes it).
// The form is decided at every layout, so resizing across the breakpoint turns a
// panel into a full page and back.
class NavStack : public QWidget {
  Q_OBJECT
 public:
  explicit NavStack(QWidget* parent = nullptr);
  ~NavStack() override;

  // The nearest stack that holds `w` (none outside any stack).
  static NavStack* of(QWidget* w);

  // Adds a page on top; the slot completes when it is popped or destroyed.
  // closeMs: the panel's slide out (the stack's default when 0).
  std::shared_ptr<NavResultSlot> pushPage(QWidget* page, const QString& name, int panelWidth = 0, int closeMs = 0);
  QCoro::Task<NavResult> push(QWidget* page, QString name, int panelWidth = 0);
  // Replaces every page by this one; the replaced pages' awaiters get "cancelled".
  void replaceAll(QWidget* page, const QString& name);
  // Pops the top page with a result; false when only the first page is left.
  bool pop(std::optional<QVariant> result = std::nullopt);
  // Pops `page` (and everything above it) with a result.
  bool popPage(QWidget* page, std::optional<QVariant> result = std::nullopt);
  // A back request: the top page may refuse; on the first page it goes to the page's
  // own back handling.
  bool maybePop();
  void popToFirst();
  // Puts `page` in the place of the page at `i`: its name, panel width and result slot
  // stay (an awaiter gets what the new page pops with); the old page goes on a later
  // turn, so code of it still running finishes first.
  void replacePageAt(int i, QWidget* page);

  int count() const { return int(pages_.size()); }
  QWidget* top() const;
  QWidget* pageAt(int i) const { return pages_[size_t(i)].widget; }
  QString topName() const;
  QStringList names() const;
  bool isPanel(int i) const;
  // Whether `w` lies in the top page of this stack.
  bool isInTopPage(QWidget* w) const;

  PanelPageStyle& style() { return style_; }

 signals:
  void pagesChanged();
  // The stack is down to its first page again after a pop.
  void poppedToFirst();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  // While the top page shows as a panel over the page beneath, Tab and Shift+Tab go
  // round the panel's own controls.
  bool focusNextPrevChild(bool next) override;

 private:
  struct Page {
    QPointer<QWidget> widget;
    QPointer<QWidget> barrier;
    // The control that held the keys as the page was pushed: it gets them back when
    // the page goes.
    QPointer<QWidget> opener;
    QString name;
    int panelWidth = 0;
    int closeMs = 0;
    std::shared_ptr<NavResultSlot> slot;
  };
  void relayout();
  bool panelNow(const Page& p) const;
  void removeAt(size_t i, NavResult result, bool animate);
  // The top page takes the keys back: on the control that opened the page gone, else on
  // itself.
  void giveKeysBack(QWidget* opener);
  void pageDestroyed(QObject* o);

  std::vector<Page> pages_;
  PanelPageStyle style_;
};

}  // namespace qirvane
