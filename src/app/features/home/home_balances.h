#pragma once
// The money cards of the home: the credit totals over a chosen period ("Total sales"
// with today's collection, "Total received", "Remaining") and the period choice.
#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"
#include "db/tables/wallets.h"
#include "features/common/money/balance_hero_card.h"

namespace qirvane {

class Strings;

class ProviderContainer;
class UserPrefs;

enum class HomePeriod { today, yesterday, week, month, lastMonth, year, lastYear, lifetime, custom };
QList<HomePeriod> homePeriods();
QString homePeriodName(HomePeriod p);
std::optional<HomePeriod> homePeriodFromName(const QString& name);
QString homePeriodLabel(HomePeriod p, const Strings& s);

struct HomeDayRange {
  QDate from;
  QDate to;
  friend bool operator==(const HomeDayRange&, const HomeDayRange&) = default;
};
// The inclusive day range of a period on `today`; none for lifetime (and custom without a range).
std::optional<HomeDayRange> homePeriodRange(HomePeriod p, const QDate& today, const std::optional<HomeDayRange>& custom);

// The stored period choice (per user, all businesses).
struct HomePeriodChoice {
  HomePeriod period = HomePeriod::lifetime;
  std::optional<HomeDayRange> custom;
};
HomePeriodChoice restoreHomePeriod(UserPrefs& prefs);
void persistHomePeriod(UserPrefs& prefs, const HomePeriodChoice& choice);

// Asks for a day range (1 January 2000 to today); `chosen` runs only when one is picked.
QDialog* pickHomeDayRange(QWidget* parent, const std::optional<HomeDayRange>& initial,
                                std::function<void(const HomeDayRange&)> chosen);

// Text shown instead of an amount while balances are hidden.
inline const QString kHiddenAmount = QStringLiteral("•  •  •  •");

// The total of the wallets in hand, or none when showing it would give away the
// balance of a single wallet the user may not see.
std::optional<qint64> homeCashInHandTotal(const QList<db::Wallet>& wallets, const QString& businessId, bool drawer, bool hand,
                                          bool other);

// The cash-in-hand card: the total of the visible wallets (masked while balances are
// hidden, with the eye that hides and reveals them); a tap elsewhere opens the wallets.
class HomeCashInHandCard : public QWidget {
  Q_OBJECT
 public:
  explicit HomeCashInHandCard(ProviderContainer& container, QWidget* parent = nullptr);
  std::optional<qint64> total() const { return total_; }
  BalanceHeroCard* hero() const { return hero_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void recompute();
  QPointer<ProviderContainer> container_;
  std::optional<qint64> total_;
  QString currency_;
  BalanceHeroCard* hero_ = nullptr;
};

class HomeBalancesBlock : public QWidget {
  Q_OBJECT
 public:
  HomeBalancesBlock(ProviderContainer& container, const QString& businessId, const QString& currency,
                    const QStringList& cards, bool preview, QWidget* parent = nullptr);

  void setPeriod(const HomePeriodChoice& choice);  // also stored unless in preview
  const HomePeriodChoice& period() const { return choice_; }
  const FlowTotals& totals() const { return totals_; }
  // The currency the amounts are written in.
  QString currency() const { return currency_.isEmpty() ? QStringLiteral("PKR") : currency_; }
  qint64 collectedToday() const { return today_.inPaisa; }
  bool balancesHidden() const { return hidden_; }
  // The eye on the sales card (empty without the sales card or in preview).
  QRectF eyeRect() const;
  // The "Collected … today" line with its arrow to the day book: empty unless the day
  // book can be opened (the wallets and day-book switches and the viewer's right). A
  // preview draws the arrow but takes no tap.
  QRectF dayBookRect() const;
  // The period pill over the sales card's top-right corner; a tap offers the periods.
  QRectF pillRect() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 signals:
  void pickPeriodRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void placePillKey();
  bool shows(const char* card) const { return cards_.contains(QString::fromLatin1(card)); }
  bool showsPair() const { return shows("received") || shows("remaining"); }
  bool dayBookDoor() const;
  QString collectedText(const Strings& s) const;
  void watchTotals();
  void pickPeriod();

  QPointer<ProviderContainer> container_;
  QPointer<QAbstractButton> pillKey_;  // the pill's keyboard stop
  QString businessId_;
  QString currency_;
  QStringList cards_;
  bool preview_;
  bool hidden_ = false;
  HomePeriodChoice choice_;
  FlowTotals totals_;
  FlowTotals today_;
  std::shared_ptr<BackgroundWatch<FlowTotals>> periodWatch_;
  std::shared_ptr<BackgroundWatch<FlowTotals>> todayWatch_;
  QObject* watchContext_ = nullptr;
};

}  // namespace qirvane
