#pragma once
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/repos/write_result.h"
#include "core/util/clock.h"

class QPushButton;

namespace qirvane {

class AutoText;

struct SnackBarStyle {
  int badgeSize = 30;
  int iconSize = 18;
  int badgeGap = 10;
  int actionGap = 8;
  int paddingH = 12;
  int paddingV = 10;
  int radius = 18;
  int elevation = 10;
  int wideWidth = 440;
  int wideBottom = 10;
  int compactMargin = 12;
  int messageLines = 3;
  qreal messageSize = 13.5;
  int messageWeight = 500;
  int actionPaddingH = 10;
  int actionWeight = 800;
  qint64 showMs = 4000;
  QColor errorColor{0xEF, 0x44, 0x44};
  QColor okColor{0x0E, 0xA5, 0xE9};
  QColor backgroundLight{0x15, 0x19, 0x1C};
  QColor backgroundDark{0x26, 0x41, 0x4F};
  qreal badgeOpacity = 0.18;
  qreal borderOpacity = 0.10;
};

struct SnackOptions {
  std::optional<QString> actionLabel;
  bool error = false;
  std::function<void()> onAction;
  // Stays until dismissed, used or replaced (no time-out).
  bool persistent = false;
};

// One floating message with an optional action.
class SnackBar : public QWidget {
  Q_OBJECT
 public:
  SnackBar(const QString& message, SnackOptions options, QWidget* parent);
  bool hasAction() const { return action_ != nullptr; }
  bool isError() const { return options_.error; }
  bool isPersistent() const { return options_.persistent; }
  QString message() const;
  AutoText* messageText() const { return text_; }
  QPushButton* actionButton() const { return action_; }
  // Lays the snack out for a width; answers its height.
  int layoutFor(int width);
  static SnackBarStyle& style();

 signals:
  void actionTapped();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SnackOptions options_;
  AutoText* text_;
  QPushButton* action_ = nullptr;
};

// The window's one snack bar slot: a new snack replaces the one shown, never queues.
class SnackBarHost : public QObject {
  Q_OBJECT
 public:
  // The host of the window that holds `context` (made on first use).
  static SnackBarHost* of(QWidget* context);
  void show(SnackBar* snack);
  void hideCurrent();
  SnackBar* current() const { return current_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  explicit SnackBarHost(QWidget* window);
  void place();
  QWidget* window_;
  QPointer<SnackBar> current_;
  TimerId timer_ = 0;
};

// Reports a result: a snack bar at the bottom of the window for 4 seconds. The
// action shows only when both its label and its callback are given.
void showSnack(QWidget* context, const QString& message, SnackOptions options = {});

// A refused repository write (WriteResult): a snack bar with the refusal's own text
// ("not_found": the row was deleted meanwhile). The caller keeps its screen.
void showRefusal(QWidget* context, const WriteResult& refused);

struct ConfirmDialogStyle {
  int width = 360;
  int padding = 24;
  int gap = 16;
  qreal titleSize = 18;
  int titleWeight = 700;
  qreal messageSize = 14;
  int radius = 24;
};

// How the confirm button is drawn: filled in the accent colour, or filled in the
// theme's error colour for an answer that throws away what the user made.
enum class ConfirmButtonLook { filled, error };

// Asks before acting. The body text comes before the title. True only when the
// confirm button closed it; the refusing button, Escape, a click beside it and the
// dialog or its owner going away all answer false. `no` defaults to the text
// table's "Cancel"; an empty `no` keeps an empty refusing button.
QCoro::Task<bool> confirmDialog(QWidget* context, QString message, QString title, QString confirmLabel,
                                std::optional<QString> no = std::nullopt, ConfirmButtonLook look = ConfirmButtonLook::filled);

}  // namespace qirvane
