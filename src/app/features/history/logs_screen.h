#pragma once
// "/logs": the change history of the active business, newest first, read in pages of
// 50 off the UI thread; the strip of active filters, the day-close card of the shown
// period, the filter sheet, the PDF export and, with "delete_logs", selecting rows
// and deleting them for good on every device.
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/logs/day_close.h"
#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/history/history_row.h"
#include "features/history/logs_logic.h"

class QLabel;
class QListView;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class DayCloseCard;
struct HistoryExportInput;

struct LogsScreenArgs {
  std::optional<LogPeriod> initialPeriod;
  std::optional<QString> initialAction;
  std::optional<QStringList> initialTables;
  std::optional<QDateTime> initialFrom, initialTo;
  bool exportOnOpen = false;
};

class LogsScreen : public Screen {
  Q_OBJECT
 public:
  LogsScreen(ProviderContainer& container, LogsScreenArgs args, QWidget* parent = nullptr);
  ~LogsScreen() override;

  const LogsFilters& filters() const { return filters_; }
  void setFilters(const LogsFilters& f);
  int limit() const { return limit_; }
  bool loaded() const { return loaded_; }
  // The rows shown now (after the expense privacy), newest first.
  const QList<db::EditLog>& shown() const;
  QString stripText() const;
  bool selecting() const { return ctx_.selecting; }
  const QStringList& selected() const { return selected_; }
  void setSelecting(bool on);
  void toggle(const QString& logId);
  // Reads every filtered row off the UI thread, then selects them (or none).
  void selectAllFiltered();
  bool selectAllRunning() const { return bool(selectAllWatch_); }
  void deleteSelected();
  void openFilterSheet();
  // The filtered history as a PDF (through the document gate).
  void exportPdf();
  // Grows the page when the list is scrolled near its end.
  void maybeGrow();
  DayCloseTotals dayClose() const { return totals_; }

  QListView* list() const { return list_; }
  QWidget* strip() const { return strip_; }
  QLabel* emptyLabel() const { return empty_; }
  QToolButton* deleteButton() const { return deleteBtn_; }
  QToolButton* filterButton() const { return filterBtn_; }
  WalletAppBar* bar() const { return bar_; }

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void rewatch();
  void rewatchTotals();
  void applyRows();
  void readPerms();
  void readBusiness();                             // the active shop's names, currency, feed and totals
  void followBusiness(const QString& businessId);  // another shop chosen while the page stands
  void followClock();  // a period of days moves on with the day
  std::optional<QSet<QString>> hiddenExpenseIds() const;
  void purge(const QStringList& ids);
  void onListRelease(const QPoint& pos);
  HistoryExportInput exportInput();
  static QCoro::Task<> runExportFlow(QPointer<LogsScreen> self);

  QPointer<ProviderContainer> container_;
  QString businessId_;
  LogsFilters filters_;
  int limit_ = 50;
  bool loaded_ = false;
  QList<db::EditLog> raw_;
  QStringList selected_;
  HistoryRowContext ctx_;
  DayCloseTotals totals_;
  LogRange window_;  // the window the feed and the totals read
  bool mayDelete_ = false;
  bool mayViewExpenses_ = false;
  bool mayViewPersonal_ = false;
  bool includeSuppliers_ = false;
  std::optional<QSet<QString>> personalExpenses_, personalRecurring_, personalCategories_;
  std::shared_ptr<BackgroundWatch<QList<db::EditLog>>> feed_;
  std::shared_ptr<BackgroundWatch<LogsSelection>> selectAllWatch_;
  std::shared_ptr<BackgroundWatch<DayCloseTotals>> totalsWatch_;
  std::shared_ptr<Watch<QList<db::BusinessMember>>> members_;
  std::shared_ptr<Watch<QSet<QString>>> pe_, pr_, pc_;

  WalletAppBar* bar_;
  QToolButton* filterBtn_;
  QToolButton* pdfBtn_;
  QToolButton* deleteBtn_;
  QToolButton* closeSel_;
  QPointer<QToolButton> backArrow_;
  QToolButton* selectAllBtn_;
  QToolButton* deleteSelBtn_;
  QWidget* strip_;
  QLabel* stripText_;
  DayCloseCard* card_;
  QLabel* empty_;
  QListView* list_;
  WatchedListModel<db::EditLog>* model_;
};

// The card above the history: net, received and sales of the entries logged in the period.
class DayCloseCard : public QWidget {
  Q_OBJECT
 public:
  explicit DayCloseCard(QWidget* parent = nullptr);
  void setValues(const QString& periodLabel, const DayCloseTotals& totals, const QString& currency);
  QString netText() const;
  QSize sizeHint() const override { return {360, 150}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  DayCloseTotals totals_;
  QString currency_ = QStringLiteral("PKR");
};

void registerHistoryScreens(ProviderContainer& container);
void registerKhataHistoryScreen(ProviderContainer& container);

}  // namespace qirvane
