#pragma once
// The first screen of every boot ("/splash") and where every sign-in, switch and
// reboot returns: it settles whose database is open and lands the account where it
// belongs (sign-in, its home, the customer block screen, or creating a first
// business).
#include <QPointer>
#include <QString>

#include <optional>

#include "core/nav/screen.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace qirvane {

class AutoText;
class ProviderContainer;

class SplashScreen : public Screen {
  Q_OBJECT
 public:
  explicit SplashScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool stuck() const { return state_.stuck; }
  // The first-download wait's problem flags and the continue button's flag.
  bool noInternet() const { return state_.noInternet; }
  bool serverUnreachable() const { return state_.serverUnreachable; }
  bool slow() const { return state_.slow; }
  bool waiting() const { return state_.waiting; }
  // Ends the first-download wait at its next round.
  void continueNow();
  double progress() const { return state_.progress; }
  // Resets the state and decides again.
  void retryDecide();
  // Where the decision went last ("" until it navigates), for tests.
  const QString& landedOn() const { return landedOn_; }
  // The last place pushed over the home route ("" when none was resumed).
  const QString& resumedTo() const { return resumedTo_; }

 protected:
  void render() override;
  void showEvent(class QShowEvent* e) override;

 private:
  friend struct SplashDecider;
  void tick(double progress, std::optional<QString> status = std::nullopt);
  void goTo(const QString& location);
  void decide();

  struct State {
    double progress = 0.04;
    std::optional<QString> status;
    bool noInternet = false;
    bool serverUnreachable = false;
    bool slow = false;
    bool continued = false;
    bool waiting = false;  // the first-download wait is running
    bool stuck = false;
  } state_;
  QPointer<ProviderContainer> container_;
  bool started_ = false;
  QString landedOn_;
  QString resumedTo_;
  AutoText* name_;
  QProgressBar* bar_;
  AutoText* line_;
  QWidget* stuckBox_;
  AutoText* stuckText_;
  QPushButton* retry_;
  QPushButton* signOut_;
  QPushButton* create_;
  QWidget* waitBox_;
  AutoText* waitText_;
  QPushButton* continue_;
};

// Registers the screens of accounts, start-up and the lock in the boot's container.
void registerAccountScreens(ProviderContainer& container);

}  // namespace qirvane
