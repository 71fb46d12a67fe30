#pragma once
#include <QWidget>

namespace qirvane {

class ProviderContainer;

// The container of the account boot a widget belongs to: the one set on the nearest
// ancestor with setProviderContainer (the app root), or none.
ProviderContainer* providerContainerOf(const QWidget* w);
void setProviderContainer(QWidget* root, ProviderContainer* container);

// The base of every screen. A screen keeps a plain state struct; anything that
// changes it calls scheduleRender(), and render() brings the widgets in line with
// the state, the current texts and the theme, once per turn of the event loop.
// A change of language or palette re-renders.
class Screen : public QWidget {
  Q_OBJECT
 public:
  explicit Screen(QWidget* parent = nullptr);
  void scheduleRender();
  // Renders now if a render is pending (tests and benchmarks).
  void renderNow();
  int renderCount() const { return renders_; }

 protected:
  virtual void render() = 0;
  void changeEvent(QEvent* e) override;

 private:
  bool pending_ = false;
  int renders_ = 0;
};

}  // namespace qirvane
