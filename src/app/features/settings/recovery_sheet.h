#pragma once
// The recovery set-up sheet: a recovery e-mail proved by a mailed 6-digit code, then
// a 4-digit backup PIN entered twice. Both land on the user's profile row (the PIN as
// its hash with the shared backup-PIN salt) and reach the server with the next sync.
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "db/tables/profiles.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace qirvane {

class PinPad;
class ProviderContainer;

class RecoverySheet : public QWidget {
  Q_OBJECT
 public:
  RecoverySheet(ProviderContainer& container, std::optional<db::Profile> profile, QWidget* parent = nullptr);
  int step() const { return step_; }
  bool confirming() const { return confirming_; }
  QString typedPin() const { return typed_; }
  QString targetEmail() const { return target_; }
  QLineEdit* emailField() const { return email_; }
  QLineEdit* codeField() const { return code_; }
  QPushButton* keepEmailButton() const { return keepEmail_; }
  QPushButton* keepPinButton() const { return keepPin_; }
  QString pinTitle() const;

  QCoro::Task<> sendCode();
  QCoro::Task<> verifyCode();
  void keepCurrentEmail();
  void changeEmail();
  void pinChanged(const QString& value);
  void keepCurrentPin();

 private:
  void message(const QString& text);
  bool savePin(const QString& pin);
  void close(const QString& message);
  void render();

  ProviderContainer* container_;
  QString current_;
  bool pinWasSet_ = false;
  int step_ = 0;
  QString target_;
  QString typed_, first_;
  bool confirming_ = false;
  bool busy_ = false;

  QLabel* title_;
  QList<QWidget*> dots_;  // the step dots: Email, Code, PIN
  QStackedLayout* steps_;
  QLineEdit* email_;
  QPushButton* send_;
  QPushButton* keepEmail_;
  QLabel* codeNote_;
  QLineEdit* code_;
  QPushButton* verify_;
  QLabel* pinTitle_;
  QLabel* pinDots_;
  PinPad* pad_;
  QPushButton* keepPin_;
};

// Opens the sheet; answers the message the settings screen shows after it closed
// (empty when dismissed).
QCoro::Task<QString> openRecoverySheet(QWidget* context, ProviderContainer& container, std::optional<db::Profile> profile);

}  // namespace qirvane
