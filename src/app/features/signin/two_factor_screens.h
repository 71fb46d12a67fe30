#pragma once
// "/two-factor" turns the second sign-in step (an authenticator app's six-digit
// code) on and off; "/mfa-verify" asks for that code after a password sign-in.
#include <QPointer>

#include <functional>
#include <optional>

#include "core/backend/backend_client.h"
#include "features/signin/signin_page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace qirvane {

// Announces once that a dialog closed or went away (what an awaiting step waits on).
class DialogClosed : public QObject {
  Q_OBJECT
 public:
  explicit DialogClosed(QWidget* dialog);
 signals:
  void closed();

 private:
  bool sent_ = false;
  void send();
};

class TwoFactorScreen : public SigninPage {
  Q_OBJECT
 public:
  explicit TwoFactorScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // "Turn on", "Confirm & turn on" and "Turn off".
  void startEnroll();
  void confirmEnroll();
  void disable();
  bool loading() const { return state_.loading; }
  bool busy() const { return state_.busy; }
  bool isOn() const { return state_.verified.has_value(); }
  bool enrolling() const { return state_.pending.has_value(); }
  // The code the turn-off dialog asks for (tests answer it instead of a person).
  static std::function<std::optional<QString>(QWidget*)>& askCodeOverride();

 protected:
  void render() override;

 private:
  friend struct TwoFactorSteps;
  void load();
  struct State {
    bool loading = true;
    bool busy = false;
    std::optional<MfaFactor> verified;
    std::optional<MfaEnrollment> pending;
  } state_;
  QFrame* status_;
  AutoText* statusTitle_;
  AutoText* statusBody_;
  AutoText* statusNote_;
  QPushButton* turnOn_;
  QPushButton* turnOff_;
  QFrame* enroll_;
  AutoText* step1_;
  QLabel* qr_;
  QPushButton* copyKey_;
  AutoText* keyNote_;
  AutoText* step2_;
  QLineEdit* code_;
  QPushButton* confirm_;
  QWidget* spinner_;  // the centred turning ring while loading
  QLabel* statusIcon_ = nullptr;
};

class MfaVerifyScreen : public SigninPage {
  Q_OBJECT
 public:
  explicit MfaVerifyScreen(ProviderContainer& container, QWidget* parent = nullptr);
  void verify();
  void signOut();
  void showLostPhone();
  bool busy() const { return busy_; }
  std::optional<QString> error() const { return error_; }

 protected:
  void render() override;

 private:
  friend struct TwoFactorSteps;
  bool busy_ = false;
  std::optional<QString> error_;
  AutoText* title_;
  AutoText* body_;
  QLineEdit* code_;
  AutoText* errorText_;
  QPushButton* verify_;
  QPushButton* lost_;
  QPushButton* signOut_;
};

}  // namespace qirvane
