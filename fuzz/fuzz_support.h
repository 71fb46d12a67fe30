#pragma once
// Shared by the fuzz targets: the Qt application a target needs and the input as text.
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qirvane::fuzz {

inline void ensureApp() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

// The program's log lines (Qt info messages) are left out of a fuzz run's output; every
// other message still reaches Qt's own handler.
inline void quietLogLines() {
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtInfoMsg && previous) previous(type, context, message);
  });
}

inline QString text(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A failed check: libFuzzer keeps the input that made it.
#define FUZZ_CHECK(cond)                                             \
  do {                                                               \
    if (!(cond)) {                                                   \
      fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                  \
    }                                                                \
  } while (0)

}  // namespace qirvane::fuzz
