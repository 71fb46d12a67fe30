#pragma once
// What the sign-in screens share: a page with an optional app bar and a centred,
// scrolling column, builders for texts, fields and buttons, and a repeating timer on
// TimerSource (so tests step it with virtual time).
#include <QPointer>
#include <QString>

#include <functional>

#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/util/clock.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QScrollArea;

namespace qirvane {

class AutoText;
class ProviderContainer;

// Calls fn every intervalMs until stopped or the context is gone.
class RepeatTimer {
 public:
  ~RepeatTimer() { stop(); }
  void start(qint64 intervalMs, QObject* context, std::function<void()> fn);
  void stop();
  bool running() const { return id_ != 0; }

 private:
  void arm();
  qint64 interval_ = 0;
  QPointer<QObject> context_;
  std::function<void()> fn_;
  TimerId id_ = 0;
};

struct LabeledField {
  AutoText* label = nullptr;
  QLineEdit* edit = nullptr;
  AutoText* error = nullptr;  // hidden until set
};

class SigninPage : public Screen {
  Q_OBJECT
 public:
  // maxWidth: the column's widest; appBar: a back button and a title above it.
  SigninPage(ProviderContainer& container, int maxWidth, bool appBar, QWidget* parent);
  // Replaces the stack with the location (public: the pages' coroutines call it).
  static void go(const QString& location);
  // "Back to sign in": the sign-in page this one was opened from, with what was typed
  // there; a fresh one when it was not opened from there.
  static void backToSignIn();

 protected:
  const Strings& s() const;
  QVBoxLayout* column() const { return column_; }
  // A panel left of the column, sharing the width equally with it.
  void setSidePanel(QWidget* panel);
  QWidget* body() const { return body_; }
  AutoText* addText(const QString& objectName, QWidget* parent = nullptr);
  LabeledField addField(const QString& objectName, bool hidden = false, QWidget* parent = nullptr);
  QPushButton* addButton(const QString& objectName, const QString& look, QWidget* parent = nullptr);
  // A centred turning ring in the primary colour, with room above and below: a page's
  // loading sign.
  QWidget* addLoadingRing(const QString& objectName, int above, int below);
  // Texts drawn with the page's font at a pixel size.
  void setText(AutoText* t, const QString& text, int px, bool bold = false, bool muted = false,
               Qt::Alignment align = Qt::AlignLeft);
  void setFieldError(LabeledField& f, const QString& error);
  void setTitle(const QString& title);
  // A button's text, or a small turning ring instead while busy; disabled while busy.
  static void setBusyButton(QPushButton* b, const QString& text, bool busy, bool enabled = true);
  // Most of what these pages report is a refusal: the error look unless `error` is false.
  void snack(const QString& text, bool error = true);
  // Applies the page colours; screens call it first in render().
  void renderPage();
  bool event(QEvent* e) override;

  QPointer<ProviderContainer> container_;

 private:
  QWidget* bar_ = nullptr;
  QToolButton* back_ = nullptr;
  AutoText* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

// Code fields: digits only, at most six.
void makeCodeField(QLineEdit* edit, bool large = false);

}  // namespace qirvane
