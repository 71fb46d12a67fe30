#pragma once
// The screens around the login: "/forgot" asks for a reset code, "/otp" takes it and
// sets the new password, "/recover" resets through the recovery address and backup
// PIN, "/signup" sends new owners to the phone app.
#include <QPointer>
#include <QVariant>

#include <optional>

#include "features/signin/signin_page.h"

class QLineEdit;
class QPushButton;

namespace qirvane {

class AccessGateScaffold;

enum class OtpPurpose { reset };

// What "/otp" receives as the route's extra value.
struct OtpArgs {
  OtpPurpose purpose = OtpPurpose::reset;
  QString email;
  QString newPassword;
  std::optional<QString> devCode;
  QVariant toVariant() const;
  static std::optional<OtpArgs> fromVariant(const QVariant& v);
};

class ForgotPasswordScreen : public SigninPage {
  Q_OBJECT
 public:
  explicit ForgotPasswordScreen(ProviderContainer& container, QWidget* parent = nullptr);
  void send();
  bool busy() const { return busy_; }

 protected:
  void render() override;

 private:
  friend struct ResetSteps;
  bool validate();
  bool busy_ = false;
  LabeledField email_;
  LabeledField password_;
  QPushButton* send_;
  QPushButton* recover_;
};

class OtpScreen : public SigninPage {
  Q_OBJECT
 public:
  OtpScreen(ProviderContainer& container, std::optional<OtpArgs> args, QWidget* parent = nullptr);
  void verify();
  void resend();
  int secondsLeft() const { return secondsLeft_; }
  bool busy() const { return busy_; }

 protected:
  void render() override;

 private:
  friend struct ResetSteps;
  void startTimer();
  std::optional<OtpArgs> args_;
  bool busy_ = false;
  int secondsLeft_ = 60;
  RepeatTimer timer_;
  AutoText* sentTo_;
  LabeledField code_;
  QPushButton* verify_;
  QPushButton* resend_;
};

class RecoveryScreen : public SigninPage {
  Q_OBJECT
 public:
  explicit RecoveryScreen(ProviderContainer& container, QWidget* parent = nullptr);
  void start();
  void finish();
  int step() const { return step_; }
  bool busy() const { return busy_; }

 protected:
  void render() override;

 private:
  friend struct ResetSteps;
  std::optional<QString> pin() const;
  int step_ = 0;
  bool busy_ = false;
  AutoText* intro_;
  LabeledField email_;
  LabeledField pin_;
  LabeledField code_;
  LabeledField password_;
  QPushButton* main_;
};

class SignupScreen : public Screen {
  Q_OBJECT
 public:
  explicit SignupScreen(ProviderContainer& container, QWidget* parent = nullptr);
  AccessGateScaffold* scaffold() const { return gate_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  AccessGateScaffold* gate_;
};

}  // namespace qirvane
