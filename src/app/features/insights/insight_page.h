#pragma once
// What the insight screens share: the page (app bar, the refusal in place of the body,
// a scrolling column at most 1,360 wide), the business currency, today's windows and
// the card frame the screens put their sections in.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class Screen;
class Strings;
class WalletAppBar;

struct InsightPage {
  WalletAppBar* bar = nullptr;
  QLabel* message = nullptr;  // "You don't have access to this" for anyone but the owner
  QLabel* lock = nullptr;     // the lock above it
  QScrollArea* scroll = nullptr;
  QWidget* body = nullptr;
  QVBoxLayout* column = nullptr;
};
InsightPage buildInsightPage(Screen* screen, const QString& prefix, int gap = 14);
// Shows the refusal instead of the body when `allowed` is false.
void showInsightRefusal(const InsightPage& page, bool allowed, const QString& refusal);
// The keyed text under `key`, or the key itself when the table has none.
QString insightKeyed(const Strings& s, const char* key);
// "Jan" .. "Dec" (the same in every language).
QString insightMonthAbbr(int month);
// The active business's currency, "PKR" when there is none.
QString insightCurrency(ProviderContainer& container);
// What every insight screen follows besides its own figures, for as long as `screen`
// lives: the business's row (its currency changed here or on another device is written
// to `*currency` while `*owner` holds, and the screen renders again) and the clock (on a
// new day the screen renders again, and its render takes today's windows). `owner` and
// `currency` are fields of the screen's own state.
void followInsightBasics(Screen* screen, ProviderContainer& container, const bool* owner, QString* currency);

// A titled card: rounded 20, bordered, on the card colour, a soft shadow in light mode.
class InsightCard : public QWidget {
  Q_OBJECT
 public:
  explicit InsightCard(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  QString title() const;
  QVBoxLayout* content() const { return content_; }
  // The part at the end of the title row (replaces the one before; none removes it).
  void setTrailing(QWidget* trailing);
  QWidget* trailing() const { return trailing_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* title_;
  QHBoxLayout* head_;
  QPointer<QWidget> trailing_;
  QVBoxLayout* content_;
};

// A muted, rounded note in the loss colours with an info icon.
class InsightNote : public QWidget {
  Q_OBJECT
 public:
  explicit InsightNote(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* label_;
};

}  // namespace qirvane
