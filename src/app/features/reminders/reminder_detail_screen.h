#pragma once
// "/reminder/:id": one of the user's own reminders in full: when it is due and
// whether it is late or done, the headline, details, repeat, the person it is
// about, its photos and when it was written; ticked, edited or deleted from here.
#include <QPointer>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "features/reminders/reminders_screen.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class WalletAppBar;

// The row of a reminder id as the reminder screens may show it: the user's own note
// to self (kind "self", no tag, written by the signed-in user or by nobody known);
// none otherwise, deleted rows included (the caller decides on `deleted_at`).
std::optional<db::Reminder> reminderForScreens(const std::optional<db::Reminder>& row);

// A progress circle, centred, while the reminder is being read.
class ReminderLoadingArc : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class ReminderDetailScreen : public Screen {
  Q_OBJECT
 public:
  ReminderDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);

  const std::optional<db::Reminder>& reminder() const { return reminder_; }
  QLabel* message() const { return message_; }
  bool loadingShown() const;
  QPushButton* doneButton() const { return done_; }
  QString whenText() const;
  QString headlineText() const;
  bool showsDetails() const;
  // The person card's target, or empty when the card does not react.
  QString personTarget() const { return personTarget_; }
  QWidget* personCard() const { return personCard_; }
  void tapDone();
  // Deletes after the question, as the menu's "Delete" does.
  void confirmDelete();
  void menu();

 protected:
  void render() override;

 private:
  void rebuildWatches();

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<db::Reminder> reminder_;
  bool answered_ = false;
  bool busy_ = false;
  ReminderParties parties_;
  QString personTarget_;
  std::shared_ptr<Watch<std::optional<db::Reminder>>> watch_;
  std::shared_ptr<BackgroundWatch<ReminderParties>> partiesWatch_;

  WalletAppBar* bar_;
  QToolButton* edit_;
  QToolButton* more_;
  QLabel* message_;
  QWidget* loading_;
  QWidget* scroll_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  QWidget* personCard_ = nullptr;
  QLabel* when_ = nullptr;
  QLabel* headline_ = nullptr;
  QWidget* details_ = nullptr;
  QPushButton* done_;
};

void registerReminderDetailScreen(ProviderContainer& container);

}  // namespace qirvane
