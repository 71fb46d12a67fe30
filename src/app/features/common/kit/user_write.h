#pragma once
// Writes the user starts (a click, a menu, a timer) and what they meet when they fail.
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class QWidget;

namespace qirvane {

// The error snack of a failed action: the failure is logged with `what` and the window
// holding `context` shows "Something went wrong". The detail goes to the log only: a
// database message means nothing to the shopkeeper. A screen whose failure has words of
// its own ("Could not save. Please try again.") passes them as `message`.
void showFailure(QWidget* context, const std::exception& e, const QString& what = {}, const QString& message = {});

// As showFailure, except that a refusal worded for the user (an AppError made with its
// message alone, such as "This account no longer exists") shows its own words.
void showRefusalOrFailure(QWidget* context, const std::exception& e, const QString& what = {});

// Runs a write the user started. A throw (a full disk, a locked or read-only file, a
// refusing trigger) becomes the error snack and answers false; the caller then leaves
// its form as it was, with everything the user entered.
bool runUserWrite(QWidget* context, const std::function<void()>& write, const QString& what = {},
                  const QString& message = {});

// The same for a write that answers a value (a new row's id): none when it failed.
template <typename F, typename T = std::invoke_result_t<F>>
std::optional<T> userWriteValue(QWidget* context, F&& write, const QString& what = {}, const QString& message = {}) {
  std::optional<T> out;
  if (!runUserWrite(context, [&] { out.emplace(write()); }, what, message)) return std::nullopt;
  return out;
}

// The program's last guard around one event's delivery: what escapes it is logged and
// shown as the error snack on the receiver's window (else the active one), and the
// event counts as not handled. The program goes on with its window as it was.
bool deliverGuarded(QObject* receiver, const std::function<bool()>& deliver);

// Connects `slot` to the application's state (the window losing or taking the focus)
// or to the last window's closing. Qt calls these from the window system's processing,
// outside the application's delivery of events, so they carry the guard themselves:
// what escapes `slot` ends as an event handler's throw does (logged, the error snack on
// `context`'s window). Every lifecycle slot of the program connects through these.
QMetaObject::Connection onApplicationState(QObject* context, std::function<void(Qt::ApplicationState)> slot);
QMetaObject::Connection onLastWindowClosed(QObject* context, std::function<void()> slot);

// From here on, a failure that escapes work spawned for a widget (a save that awaited a
// question, a sheet's action) shows the error snack on that widget's window as well as
// being logged. Work spawned for no widget (sync, pushes) stays in the log.
void showSpawnFailuresAsSnacks();

}  // namespace qirvane
