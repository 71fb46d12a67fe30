#pragma once
// The full-window PIN entry the root lays over every route while the app is locked.
// It unlocks with the app lock PIN, the account's backup PIN or the platform's
// prompt. Wrong PINs slow guessing down through the lock service, so the count and
// the wait outlive this screen and a restart.
#include <QPointer>
#include <QString>

#include "core/nav/screen.h"

class QPushButton;
class QLabel;

namespace qirvane {

class AutoText;
class PinDots;
class PinPad;
class ProviderContainer;

class LockScreen : public Screen {
  Q_OBJECT
 public:
  explicit LockScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // One pad change: acts once four characters are there.
  void check(const QString& value);
  bool backupMode() const { return state_.backupMode; }
  const QString& entered() const { return state_.entered; }
  // The last message shown (tests).
  const QString& lastMessage() const { return lastMessage_; }

 protected:
  void render() override;
  void showEvent(QShowEvent* e) override;

 private:
  void tryBiometric();
  void flipMode();
  void message(const QString& text);

  struct State {
    QString entered;
    bool backupMode = false;
  } state_;
  QPointer<ProviderContainer> container_;
  bool biometricTried_ = false;
  QString lastMessage_;
  QLabel* icon_;
  AutoText* title_;
  PinDots* dots_;
  PinPad* pad_;
  QPushButton* modeButton_;
  QPushButton* bioButton_;
};

}  // namespace qirvane
