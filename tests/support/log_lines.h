#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace qirvane::test {

// Takes the program's log lines (Qt's info messages, as logLine writes them) while it
// lives, in place of the console; other messages pass on as before. A function given
// sees each line on the thread that logs it. One at a time.
class LogLines {
 public:
  explicit LogLines(std::function<void(const QString& line)> each = {});
  ~LogLines();
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  QStringList lines() const;
  QString joined() const { return lines().join(QLatin1Char('\n')); }
  bool contains(const QString& text) const { return joined().contains(text); }

 private:
  static void take(QtMsgType type, const QMessageLogContext& context, const QString& message);
  std::function<void(const QString&)> each_;
  QStringList lines_;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace qirvane::test
