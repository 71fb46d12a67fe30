#pragma once
// The in-app banner over the top edge of the window: the notice's kind icon in its tone,
// the title and up to two lines of body, and a close cross. It slides in, hides itself
// after 5 s (a newer banner keeps its own full 5 s), opens the notice's destination when
// tapped and is dismissed by the cross or an upward swipe.
#include <QPointer>
#include <QWidget>

#include "core/util/clock.h"

class QLabel;
class QToolButton;

namespace qirvane {

class ProviderContainer;

class InAppBannerHost : public QWidget {
  Q_OBJECT
 public:
  // Lays itself over `window`'s top edge, across its width.
  InAppBannerHost(ProviderContainer& container, QWidget* window);
  ~InAppBannerHost() override;
  bool cardShown() const;
  QString titleText() const;
  QString bodyText() const;
  bool bodyShown() const;
  int shownId() const { return shownId_; }
  // The card has slid into its place.
  bool cardSettled() const;
  void tap();
  void closeBanner();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  void place();
  QPointer<ProviderContainer> container_;
  QWidget* card_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* body_;
  QToolButton* close_;
  int armedId_ = -1;
  int shownId_ = -1;
  TimerId timer_{};
  bool timerSet_ = false;
  QPoint pressAt_;
};

// Installs one banner host over the window and routes the push layer's foreground
// notices and tray taps to this account's container.
InAppBannerHost* installInAppBanner(ProviderContainer& container, QWidget* window);

}  // namespace qirvane
