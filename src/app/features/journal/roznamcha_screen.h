#pragma once
// "/roznamcha": the Day Book, one page per calendar day with today the last page. A
// day bar names the shown day and moves between days (arrows, the calendar, the
// "Today" pill, the left and right keys); the door bar below records money on the
// shown day; the share action sends the day as a document. Only the shown day is
// built: moving to another day re-points the one page. The screen follows the clock
// past midnight: on today's page it moves to the new today, on an earlier page the
// same day stays shown.
#include <QDate>
#include <QPointer>

#include <optional>

#include "core/journal/journal_rules.h"
#include "core/nav/screen.h"
#include "core/util/clock.h"
#include "features/common/money/journal_access.h"
#include "features/common/kit/swipe_turn.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace qirvane {

class JournalDayPage;
class PageTurn;
class PageTurnLabel;
class ProviderContainer;
class WalletAppBar;

// The bottom bar: "Money in" and "Money out", each a menu of doors that open another
// area's form with the shown day filled in.
class JournalDoorBar : public QWidget {
  Q_OBJECT
 public:
  JournalDoorBar(ProviderContainer& container, QWidget* parent = nullptr);
  void setDay(const QDate& day) { day_ = day; }
  QDate day() const { return day_; }
  void retranslate();
  QPushButton* inButton() const { return in_; }
  QPushButton* outButton() const { return out_; }
  // Runs one door as its menu row does.
  void open(JournalDoorKind kind);

 protected:
  // The card colour with a hairline along the top edge.
  void paintEvent(QPaintEvent* e) override;

 private:
  void showMenu(bool in);
  QPointer<ProviderContainer> container_;
  QDate day_;
  QPushButton* in_;
  QPushButton* out_;
};

class RoznamchaScreen : public Screen {
  Q_OBJECT
 public:
  RoznamchaScreen(ProviderContainer& container, std::optional<QDateTime> day, QWidget* parent = nullptr);
  ~RoznamchaScreen() override;

  QDate today() const { return pager_.today; }
  int page() const { return page_; }
  QDate shownDay() const;
  bool isToday() const;
  bool pastDaysAllowed() const { return gates_.pastDays; }
  bool locked() const { return !gates_.door; }
  bool animating() const;
  const RoznamchaFilter& filter() const { return filter_; }
  bool accountsOpen() const { return accountsOpen_; }
  QString dayLabel(const QDate& day) const;
  QString shownLabel() const { return dayLabel(shownDay()); }

  void goTo(int page);
  void setFilter(const RoznamchaFilter& filter);
  void setAccountsOpen(bool open);
  void pickDay();
  void share();

  JournalDayPage* dayPage() const { return dayPage_; }
  JournalDoorBar* doorBar() const { return doors_; }
  QToolButton* prevButton() const { return prev_; }
  QToolButton* nextButton() const { return next_; }
  QPushButton* todayPill() const { return todayPill_; }
  QToolButton* pickButton() const { return pick_; }
  QToolButton* shareButton() const { return share_; }
  QLabel* lockedMessage() const { return locked_; }

 protected:
  void render() override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void onPageChanged(int page);
  void armMidnight();
  void onMidnight();
  // The day page follows a sideways drag (or a sideways wheel) to the next or previous day.
  bool swipeEvent(QObject* watched, QEvent* e);
  // Ends the press of the widget under it without a tap (a swipe took it over).
  void letGoOfPress();
  void settleTo(int page);
  void watchSwipes();
  void showDay();
  void sendPaper(bool asPng);

  QPointer<ProviderContainer> container_;
  RozGates gates_;
  JournalPager pager_;
  int startPage_ = JournalPager::kLastPage;
  int page_ = JournalPager::kLastPage;
  double pos_ = JournalPager::kLastPage;
  RoznamchaFilter filter_;
  bool accountsOpen_ = false;
  TimerId midnight_ = 0;
  bool letGo_ = false;
  QPointer<QWidget> pressTarget_;
  SwipeTurn swipe_;

  WalletAppBar* bar_;
  QToolButton* pick_;
  QToolButton* share_;
  QLabel* locked_;
  QLabel* lockedIcon_ = nullptr;
  QWidget* body_;
  QWidget* dayBar_;
  QToolButton* prev_;
  QToolButton* next_;
  QPushButton* todayPill_;
  QLabel* staticLabel_;
  PageTurnLabel* label_;
  JournalDayPage* dayPage_;
  PageTurn* turn_ = nullptr;
  JournalDoorBar* doors_;
  QVariantAnimation* anim_;
};

void registerRoznamchaScreen(ProviderContainer& container);

}  // namespace qirvane
