#pragma once
// One khata's page: the summary card, the khata's details, and its entries newest
// first (50 at a time, 50 more as the reader nears the end), as cards on narrow and
// medium windows and as a table beside the cards on wide ones. The app bar names the
// customer and opens the khata menu; entries are added through the entry form.
#include <QColor>
#include <QHash>
#include <QWidget>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <qcoro/qcorotask.h>
#include <optional>

#include "core/db/queries/phase1_queries.h"
#include "core/db/watch.h"
#include "core/nav/route_table.h"
#include "core/nav/screen.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "features/ledger/ledger_entries.h"

class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace qirvane {

class ProviderContainer;
class LedgerSummaryCard;
class LedgerDetailsCard;
class LedgerItemsCard;
class LedgerPlanCard;
class WideTableHeader;
class ToneButton;
class AvatarCircle;
class HighlightPulse;
class TurningRing;

// A rounded box tinted with a colour at 12 %, an icon in that colour and a text.
class TintedNotice : public QWidget {
 public:
  explicit TintedNotice(QString icon, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;
  void setTone(const QColor& tone, const QColor& ink);
  QString iconName() const { return icon_; }
  QColor fill() const;
  static constexpr qreal kRadius = 12;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  QColor tone_;
  QLabel* iconLabel_;
  QLabel* text_;
};

struct LedgerScreenStyle {
  int wideSplitAt = 940;
  int mediumMaxWidth = 760;
  int wideMaxWidth = 1160;
  int leftColumn = 400;
  int columnGap = 20;
  int pagePadding = 16;
  int growWithin = 400;  // px left below the view that asks for more entries
  int pageSize = 50;
  int barButtonHeight = 52;
  int chipRadius = 10;
  qreal titleAvatarRadius = 16;
};

class LedgerScreen : public Screen {
  Q_OBJECT
 public:
  enum class Layout { phone, medium, wide };

  LedgerScreen(ProviderContainer& container, QString khataId, std::optional<FocusTarget> focus = std::nullopt,
               std::optional<QString> openSection = std::nullopt, QWidget* parent = nullptr);
  ~LedgerScreen() override;

  int entriesLimit() const { return state_.limit; }
  int shownCount() const { return state_.shownCount; }
  bool focusGone() const { return state_.focusGone; }
  bool closed() const { return state_.closed; }
  Layout layoutNow() const { return layout_; }
  LedgerEntriesModel* entriesModel() const { return model_; }
  QListView* entriesView() const { return list_; }
  LedgerSummaryCard* summaryCard() const { return summary_; }
  LedgerDetailsCard* detailsCard() const { return details_; }
  // The highlighted card of a link's focus (the guarantors block for "guarantor"), or
  // none while it is not built.
  QWidget* focusTarget() const;
  QString kindLabel() const;

  // Opens the entry form for a new entry of the side ("gave" or "received"), unless
  // the khata is closed.
  void openEntry(const QString& side);
  // True (after telling the user) when the khata is closed.
  bool refuseIfClosed();
  // Reads the next page of entries when the reader is near the end and the last answer
  // filled the limit.
  void maybeGrow();
  void openKhataMenu();
  // The schedule sheet of the khata's plan; paying an installment opens the entry form.
  void openSchedule();
  void payInstallment(const db::Installment& installment);
  LedgerPlanCard* planCard() const { return plan_; }
  LedgerItemsCard* itemsCard() const { return items_; }

 protected:
  void render() override;
  void syncTitleAvatar();
  void resizeEvent(QResizeEvent* e) override;

 private:
  void onKhata(const std::optional<db::Khata>& k);
  void watchEntries();
  void onEntries(const QList<db::Entry>& entries);
  void nextPage();
  void loadRowExtras();
  void prepareFocus();
  void applyLayout();
  void openLocation(const QString& location);
  static QCoro::Task<> makeStatement(QPointer<LedgerScreen> self, bool asPng);
  static QCoro::Task<> makeCloseReceipt(QPointer<LedgerScreen> self);
  // The menu's call and settlement rows; the call rows bring the menu back when
  // nothing was saved.
  enum class SettleAction { discount, close, reopen };
  static QCoro::Task<> menuNextCall(QPointer<LedgerScreen> self);
  static QCoro::Task<> menuCallHistory(QPointer<LedgerScreen> self);
  static QCoro::Task<> menuSettle(QPointer<LedgerScreen> self, SettleAction action);
  QString currency() const;

  struct State {
    int limit = 50;
    int shownCount = 0;
    bool focusGone = false;
    bool focusStarted = false;
    bool closed = true;
    bool menuBusy = false;
    bool scheduleOpened = false;
    bool delivered = false;
    QStringList lastIds;
    std::optional<db::Khata> khata;
    std::optional<db::Party> party;
    KhataTotals totals;
    std::optional<db::InstallmentPlan> plan;
  } state_;

  QPointer<ProviderContainer> container_;
  QString khataId_;
  std::optional<FocusTarget> focus_;
  std::optional<QString> openSection_;
  LedgerScreenStyle style_;
  Layout layout_ = Layout::medium;
  bool laidOut_ = false;

  std::shared_ptr<Watch<std::optional<db::Khata>>> khataWatch_;
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;
  std::shared_ptr<Watch<KhataTotals>> totalsWatch_;
  std::shared_ptr<Watch<std::optional<db::InstallmentPlan>>> planWatch_;
  std::shared_ptr<Watch<QList<db::Entry>>> entriesWatch_;
  // The row count the watched entries read when they run again (grows with each page),
  // and every live entry id of the khata in the ledger's order as the last run found them.
  struct EntriesPage {
    int limit = 50;
    QStringList ids;
    QHash<QString, qint64> balances;  // the running balance after each entry
  };
  std::shared_ptr<EntriesPage> entriesPage_ = std::make_shared<EntriesPage>();
  std::shared_ptr<Watch<qint64>> discountWatch_;
  std::shared_ptr<Watch<std::optional<db::Business>>> businessWatch_;
  std::shared_ptr<Watch<QList<db::Installment>>> installmentsWatch_;
  QString installmentsPlanId_;
  int entriesListener_ = 0;
  std::optional<qint64> discountPaisa_;

  QWidget* appBar_;
  QPushButton* back_;
  QPushButton* title_;
  QPushButton* avatarButton_;
  AvatarCircle* titleAvatar_ = nullptr;
  QPushButton* more_;
  TurningRing* loading_;
  QWidget* page_;
  QScrollArea* left_;
  QScrollArea* main_;
  QWidget* leftBody_;
  QWidget* mainBody_;
  QWidget* cards_;
  LedgerSummaryCard* summary_;
  LedgerDetailsCard* details_;
  LedgerItemsCard* items_;
  LedgerPlanCard* plan_;
  QWidget* planSlot_;  // the plan card, or its highlight around it
  HighlightPulse* focusPulse_ = nullptr;
  // Over the linked entry's row in the list: the list paints its rows itself.
  HighlightPulse* entryPulse_ = nullptr;
  void placeEntryPulse();
  QWidget* entriesBox_;
  QLabel* entriesTitle_;
  ToneButton* chipGave_;
  ToneButton* chipReceived_;
  WideTableHeader* tableHeader_ = nullptr;
  TintedNotice* goneNotice_;
  QLabel* empty_;
  QListView* list_;
  LedgerEntriesModel* model_;
  LedgerEntryDelegate* delegate_;
  QWidget* bottomBar_;
  ToneButton* barGave_;
  ToneButton* barReceived_;
  QWidget* barRule_;
};

}  // namespace qirvane
