#pragma once
// The home's calling list: the people whose credit needs a call or a reminder now,
// the cached streams that feed it, its header with the two filters, its rows and the
// actions behind the row buttons.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/util/clock.h"

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/queries/redesign_home_queries.h"
#include "core/db/watch.h"
#include "core/l10n/strings.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class AppDb;
class ProviderContainer;

// The current time with seconds dropped and minutes cut to a multiple of 5.
QDateTime homeCallsNow5(const QDateTime& now);
// Today's local date at 23:59:59.
QDateTime homeCallsAsOf(const QDateTime& now);

// Keeps the list and count streams and renews them only when their inputs change or
// the clock has moved into a new five-minute step.
class HomeCallsQuery {
 public:
  std::shared_ptr<BackgroundWatch<QList<AttentionItem>>> list(AppDb& db, const QString& businessId,
                                                    const std::optional<QString>& assignedUserId, const QString& filter);
  std::shared_ptr<BackgroundWatch<qint64>> count(AppDb& db, const QString& businessId, const std::optional<QString>& assignedUserId,
                                       const QString& filter);
  const QString& key() const { return key_; }

 private:
  void refresh(AppDb& db, const QString& businessId, const std::optional<QString>& assignedUserId, const QString& filter);
  std::shared_ptr<BackgroundWatch<QList<AttentionItem>>> list_;
  std::shared_ptr<BackgroundWatch<qint64>> count_;
  QString key_;
};

// The urgency chip of a row: its text and whether it is promised / late by a week.
struct HomeCallUrgency {
  QString text;
  enum class Tone { primary, warn, bad } tone = Tone::warn;
};
HomeCallUrgency homeCallUrgency(const AttentionItem& item, const QDate& today, const Strings& s);
// What the list shows for the items: rows, an ad slot after every ninth row when more
// follow, and a closing "See all" row. Row entries carry the item's index.
struct HomeCallEntry {
  enum class Kind { row, ad, seeAll } kind = Kind::row;
  int index = -1;
};
QList<HomeCallEntry> homeCallEntries(int items, bool showAds);

// The reminder text for a party: overdue amount first, then the next due, then the balance.
// None when nothing is owed (zero or in the customer's favour): no reminder is sent then.
std::optional<QString> homeReminderText(qint64 overduePaisa, qint64 nextDuePaisa, qint64 balancePaisa,
                                        const QString& currency, const Strings& s);

// Making an app login for a customer belongs to the customer screens; until they
// install it, "Create app login" opens the customer's page.
using HomeCustomerLoginFlow = std::function<void(QWidget* from, const QString& partyId)>;
void setHomeCustomerLoginFlow(HomeCustomerLoginFlow flow);
// The quick view of a khata belongs to the khata board; until it installs it, the eye
// button opens the customer's page.
using HomeKhataQuickView = std::function<void(QWidget* from, const KhataBoardItem& item)>;
void setHomeKhataQuickView(HomeKhataQuickView view);

class HomeCallsHeader : public QWidget {
  Q_OBJECT
 public:
  HomeCallsHeader(const QString& filter, bool interactive, QWidget* parent = nullptr);
  void setCount(std::optional<qint64> count);
  QString countText() const;

 signals:
  void filterChosen(const QString& filter);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void applyTexts();
  QString filter_;
  QLabel* title_;
  QLabel* pill_;
  QPushButton* today_;
  QPushButton* late_;
};

class HomeCallRow : public QWidget {
  Q_OBJECT
 public:
  struct Access {
    bool viewBalances = true;
    bool contact = true;
    bool remind = true;
    bool hidden = false;
  };
  HomeCallRow(const AttentionItem& item, const QString& currency, Access access, QWidget* parent = nullptr);
  const AttentionItem& item() const { return item_; }
  // Holding the row this long opens the quick view instead of the customer.
  static constexpr qint64 kHoldMs = 500;

 signals:
  void tapped();  // a click; a hold asks viewRequested instead
  void viewRequested();
  void remindRequested();
  void callRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void stopHold();
  AttentionItem item_;
  QString currency_;
  Access access_;
  int buttonsWidth_ = 0;
  TimerId hold_ = 0;
  QPoint pressAt_;
  bool held_ = false;
};

// The calling list of the home: header, rows (or the all-caught-up line) and "See all".
class HomeCallsSection : public QWidget {
  Q_OBJECT
 public:
  // `limit` 0 shows every entry; `withRows` false draws the header only.
  HomeCallsSection(ProviderContainer& container, const QString& businessId, const QString& currency, int limit,
                   QWidget* parent = nullptr);
  const QString& filter() const { return filter_; }
  const QString& currency() const { return currency_; }
  // The layout editor's still picture: the header and the first rows, without "See all".
  void setStill(bool still);
  void setFilter(const QString& filter);
  int rowCount() const;
  bool seeAllShown() const;
  bool emptyShown() const;

  // Row actions.
  void openParty(const QString& partyId);
  void callParty(const QString& partyId);
  void remindParty(const QString& partyId);
  void viewParty(const QString& partyId);
  void seeAll();

 private:
  void subscribe();
  void rebuildRows();

  QPointer<ProviderContainer> container_;
  QString businessId_;
  QString currency_;
  int limit_;
  bool still_ = false;
  QString filter_ = QStringLiteral("today");
  HomeCallsQuery query_;
  std::optional<QList<AttentionItem>> items_;
  std::optional<QString> shownMember_;  // whose customers items_ holds
  HomeCallsHeader* header_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QPointer<QObject> watchContext_;
};

}  // namespace qirvane
