#pragma once
// "/reminder/new" and "/reminder/:id/edit": the owner writes a reminder to
// themself: a topic, details, an optional time with a repeat, a customer or
// supplier it is about and up to six photos.
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "features/reminders/reminders_screen.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class TurningRing;
class WalletAppBar;
class ChipFlow;
class TimeWheel;

class ReminderFormScreen : public Screen {
  Q_OBJECT
 public:
  ReminderFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent = nullptr);

  const std::optional<QDateTime>& when() const { return when_; }
  void setWhen(std::optional<QDateTime> when);
  const std::optional<QString>& repeat() const { return repeat_; }
  void setRepeat(std::optional<QString> rule);
  void setPerson(std::optional<QString> id, QString name);
  const QStringList& photos() const { return photos_; }
  void addPhoto(const QString& ref);
  void removePhoto(const QString& ref);
  // Chooses a preset chip: "tonight", "tomorrow", "nextWeek" or "noDate".
  void pickPreset(const QString& key);
  QStringList selectedPresets() const;
  QString statusText() const;
  bool repeatShown() const;
  bool addPhotoShown() const;
  QLineEdit* topic() const { return topic_; }
  QPlainTextEdit* details() const { return details_; }
  QPushButton* saveButton() const { return save_; }
  QLabel* message() const { return message_; }
  // The Save button's action; the id of a new reminder is left in lastSavedId.
  void save();
  std::optional<QString> lastSavedId() const { return lastSaved_; }

 protected:
  void render() override;

 private:
  void fillOnce();
  void rebuildWhen();
  QCoro::Task<> pickTime();
  QCoro::Task<> pickPerson();
  QCoro::Task<> pickPhoto();

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  std::optional<db::Reminder> stored_;
  bool answered_ = false;
  bool filled_ = false;
  bool saving_ = false;
  bool alertsOff_ = false;
  std::optional<QDateTime> when_;
  std::optional<QString> repeat_;
  std::optional<QString> personId_;
  QString personName_;
  QStringList photos_;
  std::optional<QString> lastSaved_;
  ReminderParties parties_;
  std::shared_ptr<Watch<std::optional<db::Reminder>>> watch_;
  std::shared_ptr<Watch<std::optional<QString>>> prefsWatch_;
  std::shared_ptr<BackgroundWatch<ReminderParties>> partiesWatch_;

  WalletAppBar* bar_;
  QLabel* message_;
  TurningRing* loading_;
  QWidget* scroll_;
  QWidget* saveBar_;  // the bar under the scrolled form that holds Save
  QVBoxLayout* form_;
  QLabel* topicLabel_;
  QLineEdit* topic_;
  QLabel* detailsLabel_;
  QPlainTextEdit* details_;
  QLabel* whenLabel_;
  QWidget* whenCard_;
  QVBoxLayout* whenLayout_;
  QLabel* status_ = nullptr;
  QLabel* repeatLabel_;
  ChipFlow* repeatChips_;
  QLabel* aboutLabel_;
  QWidget* personHost_;
  QVBoxLayout* personLayout_;
  QWidget* photosHost_;
  QVBoxLayout* photosLayout_;
  QPushButton* save_;
};

// The reminder's date-and-time sheet: a month calendar, four quick times and the
// hour and minute (with AM/PM on a 12-hour clock). Past times are allowed; the
// header says that the time has gone.
class ReminderWhenSheet : public QWidget {
  Q_OBJECT
 public:
  ReminderWhenSheet(QDateTime first, QDateTime initial, QDateTime last, bool twentyFourHour, QWidget* parent = nullptr);
  QDateTime picked() const;
  QString headerText() const;
  QString statusText() const;
  void setTime(int hour);
  void setDay(const QDate& day);
  QDate day() const { return day_; }
  // Remakes the hour wheel and the header for a 24- or 12-hour clock.
  void setTwentyFourHour(bool on);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void sync();
  QDate day_;
  int hour_, minute_;
  bool h24_;
  QDate first_, last_;
  QLabel* header_;
  QLabel* status_;
  QWidget* calendar_;
  TimeWheel* hourBox_;
  TimeWheel* minuteBox_;
  TimeWheel* ampmBox_;
  QList<QWidget*> quick_;
};

QCoro::Task<std::optional<QDateTime>> showReminderWhenSheet(QWidget* context, QDateTime first, QDateTime initial,
                                                           QDateTime last);

void registerReminderFormScreen(ProviderContainer& container);

}  // namespace qirvane
