#pragma once
#include <QString>
#include <stdexcept>

namespace qirvane {

// A failure a service reports to its caller: either a snake_case code
// ("network", "server_error", "not_found", "unauthorized", ...) that the screen turns
// into a localised text, or a plain message.
class AppError : public std::runtime_error {
 public:
  static AppError withCode(const QString& code, const QString& detail = {}) { return AppError(code, detail); }
  static AppError withMessage(const QString& message) { return AppError(QString(), message); }

  const QString& code() const noexcept { return code_; }
  const QString& message() const noexcept { return message_; }
  bool hasCode() const noexcept { return !code_.isEmpty(); }

 protected:
  AppError(const QString& code, const QString& message)
      : std::runtime_error((code.isEmpty() ? message : (message.isEmpty() ? code : code + QStringLiteral(": ") + message)).toStdString()),
        code_(code), message_(message) {}

 private:
  QString code_;
  QString message_;
};

// An invalid call: the caller broke a precondition. The message is fixed by the callee.
class ArgumentError : public std::invalid_argument {
 public:
  explicit ArgumentError(const QString& message)
      : std::invalid_argument(message.toStdString()), message_(message) {}
  const QString& message() const noexcept { return message_; }

 private:
  QString message_;
};

// The code of any exception, for logging and for mapping to texts: the AppError code,
// "argument" for an ArgumentError, otherwise "unknown".
QString errorCode(const std::exception& e);
QString errorText(const std::exception& e);

}  // namespace qirvane
