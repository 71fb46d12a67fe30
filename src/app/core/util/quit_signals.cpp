/*
 * Turns asynchronous signals into ordinary calls on the event loop. The signal handler writes one
 * byte to a socket pair, and the notifier at the other end reads it and calls back.
 */
#include "core/util/quit_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qirvane {

namespace {

int endingSignalPair[2] = {-1, -1};

void writeEndingSignal(int signal) {
  // The handler can interrupt code that is about to read errno, so the value is put back after
  // write(), which is async-signal-safe.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(endingSignalPair[0], &number, 1);
  errno = saved;
}

}  // namespace

void handleEndingSignals(QObject* owner, std::initializer_list<int> endingSignals, std::function<void(int)> onSignal) {
  // If the pair cannot be created, the signals keep their present handling.
  if (endingSignalPair[0] < 0 &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, endingSignalPair) != 0)
    return;
  auto* notifier = new QSocketNotifier(endingSignalPair[1], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [onSignal = std::move(onSignal)] {
    unsigned char number = 0;
    while (::read(endingSignalPair[1], &number, 1) == 1) onSignal(number);
  });
  // Handlers go in last, once the pair and notifier exist to receive a signal.
  struct sigaction action {};
  action.sa_handler = writeEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : endingSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace qirvane
