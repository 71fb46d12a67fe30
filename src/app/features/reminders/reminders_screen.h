#pragma once
// "/reminders": the signed-in user's own reminders in the active business. The to-do
// list in time sections (late, today, tomorrow, this week, later, no date) or the
// finished ones newest first; a search field, the filter sheet, a one-tap tick on
// every row and the way to a new reminder.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "core/reminders/reminder_list.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QHBoxLayout;

namespace qirvane {

class AutoText;
class ProviderContainer;
class WalletAppBar;

// A party a reminder may be about: its name, kind ("customer", "supplier", ...) and the
// stored key of its photo, when it has one.
struct ReminderParty {
  QString name;
  QString kind;
  std::optional<QString> photoKey;
  bool operator==(const ReminderParty&) const = default;
};
using ReminderParties = QHash<QString, ReminderParty>;

// The live parties of a business, read off the UI thread.
std::shared_ptr<BackgroundWatch<ReminderParties>> watchReminderParties(ProviderContainer& container,
                                                                       const QString& businessId);
// The user's own notes to self in the business, earliest due first, read off the UI thread.
std::shared_ptr<BackgroundWatch<QList<db::Reminder>>> watchMyRemindersInBackground(ProviderContainer& container,
                                                                                   const QString& businessId,
                                                                                   const QString& userId);
// True when the app mode is known and is not the shop owner's.
bool reminderScreensBlocked(ProviderContainer& container);

// One line of the list: a section heading or a reminder.
struct ReminderListItem {
  std::optional<ReminderBucket> heading;
  int count = 0;
  std::optional<db::Reminder> reminder;
  QString key() const;
  // Rows equal to the shown ones are left alone by a new read or filter.
  bool operator==(const ReminderListItem&) const = default;
};

// What the list shows for one filter, worked out off the UI thread: its lines
// (section headings and rows), the reminders shown in list order, how many the other
// list (to do or done) holds under the same filter, the pending count of the "To do"
// chip, the business's parties (the rows' people, the filter sheet) and the time the
// sections were judged at; or the reason the read failed (no rows then).
struct ReminderListAnswer {
  QList<ReminderListItem> items;
  QList<db::Reminder> shown;
  int otherCount = 0;
  int pending = 0;
  ReminderParties parties;
  QDateTime now;
  QString error;
};
// The user's own notes to self (as watchMyRemindersInBackground reads them) with the
// live parties, filtered, sorted and cut into sections at now.
ReminderListAnswer reminderListAnswerOn(sqlite::Connection& c, const QString& businessId, const QString& userId,
                                        const ReminderFilter& filter, const QDateTime& now);
// The same, read again on every change of the reminders or parties, the sections
// judged at the program's clock of each read.
std::shared_ptr<BackgroundWatch<ReminderListAnswer>> watchReminderListInBackground(ProviderContainer& container,
                                                                                 const QString& businessId,
                                                                                 const QString& userId,
                                                                                 const ReminderFilter& filter);

// What the painted rows read.
struct ReminderRowContext {
  ReminderParties parties;
  QDateTime now;
  bool twentyFourHour = false;
};

class ReminderRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ReminderRowDelegate(ProviderContainer* container, const ReminderRowContext* ctx,
                      const WatchedListModel<ReminderListItem>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static constexpr int kHeadingHeight = 36;
  static constexpr int kRowHeight = 104;
  static constexpr int kTickWidth = 52;
  // A reminder's card: taller by a line when its headline takes two.
  int cardHeight(const ReminderListItem& item, int rowWidth) const;

 private:
  ProviderContainer* container_;
  const ReminderRowContext* ctx_;
  const WatchedListModel<ReminderListItem>* model_;
};

class RemindersScreen : public Screen {
  Q_OBJECT
 public:
  explicit RemindersScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~RemindersScreen() override;

  const ReminderFilter& filter() const { return filter_; }
  void setFilter(const ReminderFilter& filter);
  // The reminders the list shows now, in list order (headings left out).
  QList<db::Reminder> shownReminders() const { return answer_.shown; }
  QStringList headings() const;
  QString summaryText() const;
  QString emptyText() const;
  QString toDoChipText() const;
  // True once the rows shown answer the present filter (a new filter's rows are
  // worked out off the UI thread; the old ones stay shown until they come).
  bool loaded() const { return answered_ && answerGen_ == watchGen_; }
  // Ticks (or moves back) one shown reminder, as its tick button does.
  void tick(const QString& reminderId);
  void openFilters();

  QLineEdit* searchField() const { return search_; }
  QListView* list() const { return list_; }
  QLabel* message() const { return message_; }
  QToolButton* filterButton() const { return filterBtn_; }
  QPushButton* newButton() const { return add_; }
  QPushButton* clearButton() const { return clear_; }
  QWidget* chips() const { return chips_; }

 protected:
  void render() override;

 private:
  void rebuildWatches();
  void watchList();
  void takeAnswer(const ReminderListAnswer& answer);

  QPointer<ProviderContainer> container_;
  ReminderFilter filter_;
  ReminderListAnswer answer_;
  ReminderFilter shownFilter_;
  bool answered_ = false;
  int watchGen_ = 0;
  int answerGen_ = 0;
  QSet<QString> busy_;
  ReminderRowContext ctx_;
  std::optional<QString> watchedBiz_, watchedUser_;
  std::shared_ptr<BackgroundWatch<ReminderListAnswer>> listWatch_;
  QPointer<QObject> listScope_;

  WalletAppBar* bar_;
  QToolButton* filterBtn_;
  QWidget* body_;
  QLineEdit* search_;
  QWidget* chips_;
  QHBoxLayout* chipsLayout_;
  QWidget* summary_;
  AutoText* summaryText_;  // at most two lines
  QPushButton* clear_;
  QLabel* message_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyTitle_;
  QLabel* emptySub_;
  QListView* list_;
  WatchedListModel<ReminderListItem>* model_;
  QPushButton* add_;
};

void registerRemindersScreen(ProviderContainer& container);

}  // namespace qirvane
