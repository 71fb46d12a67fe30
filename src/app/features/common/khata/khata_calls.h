#pragma once
// Follow-up calls to a customer: the call history of a customer (newest first, with
// the next calls that still stand), the "When to call again?" sheet that logs a call
// for one or several khatas, and its two ways in: one khata from the ledger's menu, and
// a customer's owed khatas (ticked in a "Which khatas?" sheet when there are several).
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "db/tables/call_logs.h"
#include "db/tables/khatas.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class FilterChip;
class ProviderContainer;

// ---- words ----

// The words for a call's outcome; an unknown value reads as "No answer".
QString callOutcomeLabel(const Strings& s, const QString& outcome);
// A next-call time: the date alone at midnight, else the date and "h:mm AM/PM".
QString callWhenLabel(const QDateTime& at);
// The ids of the calls whose next call still stands: per khata (and once for the calls
// without a khata) only the latest call counts, and only when it has a next call.
// `rows` are newest first.
QSet<QString> currentNextCalls(const QList<db::CallLog>& rows);

// ---- call history ----

class CallHistorySheet : public QWidget {
  Q_OBJECT
 public:
  CallHistorySheet(ProviderContainer& container, QString partyId, QWidget* parent = nullptr);
  const QList<db::CallLog>& rows() const { return rows_; }
  const QSet<QString>& current() const { return current_; }
  // Opens at 60 % of the window's height.
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void render();
  std::shared_ptr<Watch<QList<db::CallLog>>> watch_;
  QList<db::CallLog> rows_;
  QSet<QString> current_;
  QLabel* title_;
  QLabel* empty_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
};

// Opens the call history of a customer; completes when it closes.
QCoro::Task<> showCallHistory(QWidget* context, ProviderContainer& container, QString partyId);

// ---- next-call sheet ----

struct CallReason {
  QString label;
  QString outcome;
};
// The ten common reasons, in the order offered.
QList<CallReason> callReasons(const Strings& s);
// A sheet closed without Done still saves when a time is chosen and a note was typed.
bool saveOnSheetDismiss(bool timeChosen, const QString& note);

// How a time chip turns into a next-call time.
struct NextCallRule {
  enum class Kind { none, hours, days, day } kind = Kind::none;
  int n = 0;    // hours or days
  QDate day;    // a picked day
};
// The next call of a rule: hours from `at` (the moment the choice is used), days from
// the start of the day the sheet opened, or the picked day's start.
std::optional<QDateTime> nextCallTime(const NextCallRule& rule, const QDateTime& opened, const QDateTime& at);

// The choices of an open next-call sheet; they outlive the sheet so that a sheet
// dismissed with a usable choice can still be saved.
struct NextCallChoices {
  QString reason;
  QString outcome;
  QString timeLabel;  // "__custom__" for a picked date
  NextCallRule rule;
  QString customLabel;
  bool done = false;
  QString note;
  bool timeChosen() const { return rule.kind != NextCallRule::Kind::none; }
};

class NextCallSheet : public QWidget {
  Q_OBJECT
 public:
  NextCallSheet(std::shared_ptr<NextCallChoices> choices, QDateTime opened, std::optional<QString> scopeLine,
                QWidget* parent = nullptr);
  NextCallChoices& choices() const { return *choices_; }
  QPushButton* doneButton() const { return done_; }
  QPlainTextEdit* noteField() const { return note_; }
  // The chips, as a user taps them.
  void tapReason(int index);
  void tapTime(int index);
  // The date chip: opens the date picker over the sheet.
  void tapDate();
  void pressDone();
  // As tall as its content at a width (the sheet then opens just as high as needed).
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 private:
  static QCoro::Task<> pickDay(QPointer<NextCallSheet> sheet, QDate from);
  void noteChanged();
  void sync();
  std::shared_ptr<NextCallChoices> choices_;
  QDateTime opened_;
  QList<CallReason> reasons_;
  struct TimeChip {
    QString label;
    NextCallRule rule;
  };
  QList<TimeChip> times_;
  QList<FilterChip*> reasonChips_;
  QList<FilterChip*> timeChips_;
  FilterChip* dateChip_ = nullptr;
  QWidget* body_;
  QPlainTextEdit* note_;
  QPushButton* done_;
  bool syncing_ = false;
};

// Logs a call for the khatas (one row each) with the chosen reason, note and next call.
// True when a next call was saved.
QCoro::Task<bool> showNextCallSheet(QWidget* context, ProviderContainer& container, QStringList khataIds,
                                    QString partyId, std::optional<QString> scopeLine = std::nullopt);

// The same two sheets for a widget of an account's window (the container is the
// window's); nothing opens without one.
QCoro::Task<> showCallHistoryFor(QWidget* context, QString partyId);
QCoro::Task<bool> showNextCallSheetFor(QWidget* context, QStringList khataIds, QString partyId);

// ---- ways in ----

// The khatas that still have money owed, in their order.
QList<db::Khata> owedOnly(const QList<db::Khata>& khatas);

// "Which khatas?": the offered khatas, all ticked at first; their balances only when
// `balances` (the user may see balances).
class KhataScopeSheet : public QWidget {
  Q_OBJECT
 public:
  KhataScopeSheet(QList<db::Khata> khatas, QString currency, bool balances, QWidget* parent = nullptr);
  QStringList picked() const { return picked_; }
  QLineEdit* searchField() const { return search_; }
  QCheckBox* allBox() const { return all_; }
  QPushButton* button() const { return button_; }
  // The khatas the search shows.
  QList<db::Khata> shown() const;
  void setTicked(const QString& khataId, bool on);
  void setAllTicked(bool on);
  void setSearch(const QString& text);
  // Opens at 70 % of the window's height.
  QSize sizeHint() const override;

 private:
  void rebuildRows();
  void sync();
  QList<db::Khata> khatas_;
  QString currency_;
  bool balances_;
  QStringList picked_;
  QString searchText_;
  QLineEdit* search_ = nullptr;
  QCheckBox* all_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  QPushButton* button_;
};

// The ticked khata ids, or nothing when the sheet was dismissed.
QCoro::Task<std::optional<QStringList>> pickKhatas(QWidget* context, QList<db::Khata> khatas, QString currency,
                                                   bool balances);

// The next-call sheet for one khata, whatever its balance.
QCoro::Task<bool> openNextCallForKhata(QWidget* context, ProviderContainer& container, QString khataId, QString partyId);
// The next-call sheet for a customer's owed khatas: none owed says so (and answers true),
// one is used as it is, several are offered for ticking.
QCoro::Task<bool> openNextCallForParty(QWidget* context, ProviderContainer& container, QString partyId);

}  // namespace qirvane
