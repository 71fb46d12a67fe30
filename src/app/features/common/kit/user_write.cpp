#include "features/common/kit/user_write.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/log.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

namespace {
void logFailure(const QString& what, const QString& detail) {
  logLine("[action] ", (what.isEmpty() ? QStringLiteral("an action") : what) + QStringLiteral(" failed") +
                           (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
}

void showErrorSnack(QWidget* context, const QString& message = {}) {
  if (!context) context = QApplication::activeWindow();
  if (!context) return;
  SnackOptions o;
  o.error = true;
  showSnack(context, message.isEmpty() ? currentStrings()[Txt::somethingWentWrong] : message, o);
}
// The words of a write the layer refused because the world moved while the action
// waited, whatever words the action has for a failure; none for any other failure.
QString refusalWords(const std::exception& e) {
  const auto* own = dynamic_cast<const AppError*>(&e);
  if (!own) return {};
  // The row went meanwhile (trashed here or on another device, or removed for good) and
  // nothing was written.
  if (own->code() == QLatin1String(kRowGoneCode)) return currentStrings()[Txt::deletedFindInTrash];
  // A field the form changed was changed elsewhere too since it was loaded: nothing was
  // written, and the form (which reads the row again) shows it as it stands.
  if (own->code() == QLatin1String(kChangedMeanwhileCode))
    return keyedText(currentStrings(), "changedMeanwhileNotSaved",
                     "Not saved — this was changed elsewhere meanwhile. It now shows as it stands; make your change again.");
  // The member's right went (taken away, or his membership ended) and nothing was written.
  if (own->code() == QLatin1String(kNoAccessCode)) return currentStrings()[Txt::noAccessToThis];
  return {};
}
}  // namespace

void showFailure(QWidget* context, const std::exception& e, const QString& what, const QString& message) {
  logFailure(what, QString::fromUtf8(e.what()));
  const QString refused = refusalWords(e);
  showErrorSnack(context, refused.isEmpty() ? message : refused);
}

void showRefusalOrFailure(QWidget* context, const std::exception& e, const QString& what) {
  const auto* refusal = dynamic_cast<const AppError*>(&e);
  if (refusal && !refusal->hasCode() && !refusal->message().isEmpty()) {
    logFailure(what, refusal->message());
    showErrorSnack(context, refusal->message());
    return;
  }
  showFailure(context, e, what);
}

bool runUserWrite(QWidget* context, const std::function<void()>& write, const QString& what, const QString& message) {
  QPointer<QWidget> ctx(context);
  try {
    write();
    return true;
  } catch (const std::exception& e) {
    showFailure(ctx, e, what, message);
  } catch (...) {
    logFailure(what, {});
    showErrorSnack(ctx, message);
  }
  return false;
}

bool deliverGuarded(QObject* receiver, const std::function<bool()>& deliver) {
  QPointer<QObject> target(receiver);
  QString detail;
  try {
    return deliver();
  } catch (const std::exception& e) {
    detail = QString::fromUtf8(e.what());
  } catch (...) {
  }
  logFailure(QStringLiteral("an event for ") + (target ? QString::fromLatin1(target->metaObject()->className()) : QStringLiteral("a gone object")),
             detail);
  try {
    // A timer's or a socket's event shows on the window of the screen that owns it.
    QObject* owner = target.data();
    while (owner && !owner->isWidgetType()) owner = owner->parent();
    QWidget* w = static_cast<QWidget*>(owner);
    showErrorSnack(w ? w->window() : nullptr);
  } catch (...) {
    // Showing the message failed as well: the log holds the failure.
  }
  return false;
}

QMetaObject::Connection onApplicationState(QObject* context, std::function<void(Qt::ApplicationState)> slot) {
  return QObject::connect(qApp, &QGuiApplication::applicationStateChanged, context,
                          [context, slot = std::move(slot)](Qt::ApplicationState state) {
                            deliverGuarded(context, [&] {
                              slot(state);
                              return true;
                            });
                          });
}

QMetaObject::Connection onLastWindowClosed(QObject* context, std::function<void()> slot) {
  return QObject::connect(qApp, &QGuiApplication::lastWindowClosed, context, [context, slot = std::move(slot)] {
    deliverGuarded(context, [&] {
      slot();
      return true;
    });
  });
}

void showSpawnFailuresAsSnacks() {
  setSpawnFailureHandler([](QObject* context, const QString&, const std::exception& e) {
    auto* w = qobject_cast<QWidget*>(context);
    if (!w) return;  // background work: the log already holds it
    if (errorCode(e) == QLatin1String("cancelled")) return;  // the user or the screen stopped it
    // A refusal that a task left to this handler says what it says where the action catches it.
    showErrorSnack(w, refusalWords(e));
  });
}

}  // namespace qirvane
