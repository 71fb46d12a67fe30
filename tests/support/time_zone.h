#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace qirvane::test {

// Sets the process's local time zone (TZ) for one scope and restores it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) qputenv("TZ", old_);
    else qunsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_;
  QByteArray old_;
};

}  // namespace qirvane::test
