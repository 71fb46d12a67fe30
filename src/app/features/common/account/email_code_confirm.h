#pragma once
#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/providers/provider_container.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qirvane {

// The fixed text for a refusal code of the e-mailed code service.
QString emailCodeMessage(const QString& code);

// The dialog in which the owner types the 6-digit code. It cannot be dismissed by a
// click beside it; "Cancel" answers false, a successful action true.
class EmailCodeDialog : public QDialog {
  Q_OBJECT
 public:
  EmailCodeDialog(QWidget* parent, QString title, QString message, QString confirmLabel, QString purpose,
                  ProviderContainer& container, std::function<QCoro::Task<>(QString code)> action);
  QLineEdit* codeField() const { return field_; }
  QString messageLine() const;
  bool isBusy() const { return busy_; }
  bool isSending() const { return sending_; }
  void confirm();
  void resend();

  // Called by the running action and code request.
  void actionEnded(std::optional<QString> errorCode);
  void resendEnded(std::optional<QString> errorCode);

 public slots:
  void reject() override;

 private:
  void setMessage(const QString& text);
  void render();

  QString purpose_;
  ProviderContainer* container_;
  std::function<QCoro::Task<>(QString)> action_;
  QString confirmLabel_;
  QLineEdit* field_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QPushButton* resendButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* confirmButton_ = nullptr;
  bool busy_ = false;
  bool sending_ = false;
};

// Asks the server to mail a code for `purpose`, lets the owner type it and runs the
// action with it (the server checks the code as part of the action). True when the
// action ran without error.
QCoro::Task<bool> confirmWithEmailOtp(QWidget* context, ProviderContainer& container,
                                      std::function<QCoro::Task<>(QString code)> action, QString confirmLabel,
                                      QString message, QString purpose, QString title);

}  // namespace qirvane
