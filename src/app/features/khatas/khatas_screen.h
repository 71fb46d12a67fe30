#pragma once
// The khata board: every khata of the active business with search, filter chips,
// sort, saved views, the balances card, multi-select and paging; on a wide window
// the chosen khata's ledger opens beside the list.
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/util/clock.h"
#include "db/tables/business_members.h"
#include "db/tables/khata_groups.h"
#include "features/common/khata/khata_board_logic.h"
#include "features/common/kit/delayed_input.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khata_row_delegate.h"

class QLabel;
class QLineEdit;
class QListView;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace qirvane {

class AppDb;
class BalancesCard;
class UserPrefs;
class MasterDetailHost;
class PullToRefresh;
class ProviderContainer;

struct KhatasScreenArgs {
  bool standalone = false;
  std::optional<QDateTime> discountFrom, discountTo;
};

class KhatasScreen : public Screen {
  Q_OBJECT
 public:
  KhatasScreen(ProviderContainer& container, KhatasScreenArgs args, QWidget* parent = nullptr);
  // The account boot the board reads (its sheets use it too).
  ProviderContainer* container() const;
  ~KhatasScreen() override;

  // ---- state read by tests and benchmarks ----
  const KhataBoardState& state() const { return st_; }
  bool selecting() const { return selecting_; }
  const QSet<QString>& selected() const { return selected_; }
  KhataBoardModel* model() const { return model_; }
  QListView* list() const { return list_; }
  QLineEdit* searchField() const { return search_; }
  BalancesCard* card() const { return card_; }
  bool hasResult() const { return hasResult_; }
  KhataRowDelegate* rowDelegate() const { return delegate_; }
  // Pulling the list down past its top runs one sync; the ring turns until it ends.
  PullToRefresh* puller() const { return puller_; }
  QWidget* pullRing() const { return pullRing_; }
  int deliveries() const { return deliveries_; }
  // A later page is being read.
  bool paging() const { return paging_; }
  int figureDeliveries() const { return figureDeliveries_; }
  QStringList chipLabels() const;
  bool filtersActive() const;
  std::optional<KhataBoardSummary> summary() const { return summary_; }
  BoundText* khataNoFromField() const { return noFrom_; }
  BoundText* npFromField() const { return npFrom_; }
  BoundText* npToField() const { return npTo_; }

  KhataFilterVm filterVm() const;
  const QString& currency() const { return currency_; }
  QList<std::pair<db::KhataGroup, qint64>> groupsForFilter() const;
  // The business's staff for the filter page: user id and display name (none without one).
  QList<std::pair<QString, std::optional<QString>>> staffForFilter() const;
  // Streams of the two lists, for a filter page that follows them while it is open.
  std::shared_ptr<Watch<QList<db::BusinessMember>>> staffWatchForFilter() const;
  std::shared_ptr<Watch<QList<std::pair<db::KhataGroup, qint64>>>> groupsWatchForFilter() const;

  // ---- the export setup ----
  const KbExportSetup& exportSetup() const { return export_; }
  void setExportSetup(const KbExportSetup& setup) { export_ = setup; }
  // A saved setup: its filter and sort, and its export part.
  void applyExportTemplate(const KbExportTemplate& t);
  // What the read of the list needs, as the board stands; none without a business.
  std::optional<KbExportRequest> exportRequest() const;
  // The list read at once on the UI connection (the export reads it off the UI thread).
  std::optional<KbExportBuild> buildExport() const;
  // The business the board shows.
  const std::optional<QString>& businessId() const { return biz_; }
  UserPrefs* prefs() const;
  bool templatesReady() const;

  // ---- operations of the board ----
  void withVm(const std::function<void(KhataFilterVm&)>& change);
  void clearAllFilters();
  void setSort(const QString& sort);  // stores "khatas_sort" too
  void applyPreset(const KbExportTemplate& view, bool withSort = true);
  void toggleSelect(const QString& khataId);
  void enterSelect();
  void exitSelect();
  void selectAllFiltered();
  // Reminds the owing customers of every khata the search and filters match.
  void remindAll();
  void openKhata(const QString& khataId);
  // How long a press on a row must be held to open the quick view.
  static constexpr int kHoldMs = 500;
  // Applies a search at once, without the typing delay.
  void searchNow(const QString& text) { applySearch(text); }
  // Writes a pending filter memory now (the application went to the background).
  void flushPendingMemory();
  // The export-sheet's view of the board's setup.
  KbExportTemplate captureTemplate(const QString& id, const QString& name) const;
  // The rows of the present search and filter without the page limit.
  QList<KhataBoardItem> rowsForExport(bool withSort) const;

  // Sheets of the bar (awaitable in tests).
  QCoro::Task<> pickSort();
  QCoro::Task<> openPresets();
  QCoro::Task<> addSelectedToGroup();
  QCoro::Task<> deleteSelected();

 signals:
  // After every render: the filter, the rows or the figures may have changed.
  void boardChanged();

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildUi();
  void restartQueries();
  void onRows(const QList<KhataBoardItem>& rows);
  void onSearchTyped(const QString& text);
  void applySearch(const QString& text);
  void checkPaging();
  void nextPage();
  void appendPage(const QList<KhataBoardItem>& page);
  void startFiguresSoon();
  void startFigures();
  void rememberFilter();
  void flushFilterMemory();
  void restoreLastFilter();
  void takeTexts();  // copies the typed bounds' texts into the state
  void applyPendingDue(const QString& bucket);
  void businessChanged(const std::optional<QString>& biz);
  QString createdByLabel() const;
  void renderBar();
  void fitBar();
  void renderChips();
  void renderEmpty();
  void placeFloating();  // the new-khata and back-to-top buttons, at the bottom end
  // The list's scroll range reaches past its last row by the end space.
  void extendListEnd();
  void openQuickView(const QString& khataId);
  // A row's context menu: "Open" its ledger and "Details" (the quick view).
  void openRowMenu(const QString& khataId, QPoint globalPos);
  void cancelHold();
  void dropTypingFocus();
  bool perm(const QString& key) const;
  QDateTime nowTime() const { return Clock::current().now(); }
  AppDb* db() const;
  std::optional<QString> memberUserId() const;

  QPointer<ProviderContainer> container_;
  KhatasScreenArgs args_;
  KhataBoardState st_;
  BoundText* noFrom_;
  BoundText* noTo_;
  BoundText* npFrom_;
  BoundText* npTo_;
  bool selecting_ = false;
  QSet<QString> selected_;
  std::optional<QString> biz_;
  std::optional<QString> seenBiz_;
  QString currency_ = QStringLiteral("PKR");
  QString lastSig_;
  TimerId memoryTimer_ = 0;
  // Press-and-hold on a row: the pending hold, where it started, and whether it
  // fired (then the release opens nothing else).
  TimerId holdTimer_ = 0;
  QPoint holdAt_;
  bool holdFired_ = false;
  QString querySig_;
  QString summarySig_;
  bool hasResult_ = false;
  int resultCount_ = 0;
  int deliveries_ = 0;
  int rowsTurn_ = 0;  // counts the watch's deliveries
  bool paging_ = false;
  int figureDeliveries_ = 0;
  std::optional<KhataBoardSummary> summary_;
  std::optional<qint64> wasDue_;
  bool excludeLate_ = false;
  bool hidden_ = false;  // the balances switch
  QHash<QString, QString> memberNames_;  // user id to name, for the "Added by" chip
  QString openKey_;
  KbExportSetup export_;

  // The row count the watched list reads when it runs again (grows with each page; the
  // runs read it on their worker), and every id of the board in its order as the last
  // run found them (the pages; UI thread only).
  struct BoardPageLimit {
    std::atomic<int> limit = kBoardFirstPage;
    QStringList ids;
  };
  // What one run of the watched list finds: every id in order, the rows of the shown ones.
  struct BoardRun {
    QStringList ids;
    QList<KhataBoardItem> rows;
    friend bool operator==(const BoardRun&, const BoardRun&) = default;
  };
  std::shared_ptr<BoardPageLimit> pageLimit_ = std::make_shared<BoardPageLimit>();
  KhataBoardOptions pageOptions_;
  std::shared_ptr<BackgroundWatch<BoardRun>> rowsWatch_;
  std::shared_ptr<BackgroundWatch<KhataBoardSummary>> summaryWatch_;
  std::shared_ptr<BackgroundWatch<qint64>> recoveryWatch_;
  std::shared_ptr<Watch<QList<db::BusinessMember>>> membersWatch_;
  QPointer<QObject> watchScope_;
  QPointer<QObject> summaryScope_;
  // The summary and recovery reads of a new filter, started once the rows painted.
  std::function<void()> pendingFigures_;

  MasterDetailHost* host_ = nullptr;
  QWidget* master_ = nullptr;
  QWidget* bar_ = nullptr;
  QWidget* loading_ = nullptr;  // the title and spinner until the account is there
  QHBoxLayout* barRow_ = nullptr;
  QLineEdit* search_ = nullptr;
  QListView* list_ = nullptr;
  PullToRefresh* puller_ = nullptr;
  QWidget* pullRing_ = nullptr;
  KhataBoardModel* model_ = nullptr;
  KhataRowDelegate* delegate_ = nullptr;
  BalancesCard* card_ = nullptr;
  QScrollArea* chipsArea_ = nullptr;
  QWidget* chipsRow_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyIcon_ = nullptr;  // the filter-off mark over "No khatas match these filters"
  QLabel* emptyText_ = nullptr;
  QPushButton* emptyClear_ = nullptr;
  QPushButton* newKhata_ = nullptr;
  QWidget* scrollTop_ = nullptr;
  QString chipsSig_;
  QString barSig_;
  // The typed search, applied 250 ms after the last key.
  QString typedSearch_;
  DelayedInput searchWait_{250, [this] { applySearch(typedSearch_); }};
};

// Registers the board's route screen and its home tab.
void registerKhataScreens(ProviderContainer& container);

}  // namespace qirvane
