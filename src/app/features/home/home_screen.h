#pragma once
// The first tab of the shell: the owner's arranged home on narrow windows and a
// fixed dashboard on wide ones.
#include <QLabel>
#include <QPointer>
#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "db/tables/businesses.h"
#include "db/tables/entries.h"
#include "core/nav/screen.h"
#include "features/common/home/home_catalog.h"
#include "features/common/home/home_storage.h"
#include "features/common/home/home_tab_back.h"

class QScrollArea;
class QLabel;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class PullToRefresh;

// Where the calling block splits the visible blocks of a layout.
struct HomeBlockSplit {
  QList<HomeBlock> before;
  std::optional<HomeBlock> calls;
  QList<HomeBlock> after;
  bool hasMainContent = false;  // a visible group or balances block
};
HomeBlockSplit splitHomeBlocks(const HomeLayout& layout);

// The business name of the home's bar: one line, cut with an ellipsis when the bar is
// too narrow; its text stays the whole name.
class HomeBarTitle : public QLabel {
 public:
  explicit HomeBarTitle(QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The home's alerts bell. Its badge shows the unread alerts, or is a bare dot when only
// customer messages are unread; no badge when neither is.
class HomeAlertsBell : public QToolButton {
 public:
  explicit HomeAlertsBell(QWidget* parent = nullptr);
  void setCounts(qint64 alerts, qint64 messages);
  // None: no badge; empty: the bare dot; else the badge's label.
  std::optional<QString> badge() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  qint64 alerts_ = 0;
  qint64 messages_ = 0;
};

class HomeScreen : public Screen {
  Q_OBJECT
 public:
  HomeScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const QStringList& shortcutIds() const { return state_.shortcutIds; }
  bool wideBody() const { return state_.wide; }
  const HomeAlertsBell* alertsBell() const { return alerts_; }
  // The layout state in use on narrow windows.
  HomeLayoutState layoutState() const;
  // Pushes the shortcut editor and stores its result.
  void openEditShortcuts();
  // Pulling the page down past its top runs one sync.
  PullToRefresh* puller() const { return puller_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  int wideBalancesWidth() const;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void giveKeysInto(QWidget* body, const QString& name);
  struct Business {
    QString id, name, currency;
  };
  struct State {
    std::optional<QString> activeId;
    std::optional<Business> business;
    bool businessesLoaded = false;
    QList<db::Business> businesses;
    QStringList shortcutIds = {QStringLiteral("new_khata"), QStringLiteral("receive"), QStringLiteral("new_customer"),
                               QStringLiteral("reminders")};
    QString shortcutsFor;
    int shortcutCount = -1;
    std::optional<std::optional<QString>> storedLayout;
    QString layoutFor;
    bool wide = false;
  } state_;

  void followBusiness();
  // The active business looked up in the business list: called when either changes.
  void pickBusiness();
  // The active business deleted (on another device): its local data and photos go, and
  // the splash picks where to land.
  static QCoro::Task<> leaveDeletedBusiness(QPointer<HomeScreen> self, QString businessId);
  void followDuplicates();
  void startUpRepair();
  void ensureShortcutsLoaded();
  void watchLayout();
  QWidget* buildNarrow();
  QWidget* buildWide();
  QWidget* block(const HomeBlock& b, const HomeLayoutState& ls, QWidget* parent);
  QWidget* emptyHomeCard(QWidget* parent);
  QWidget* editPencil(QWidget* parent);
  QWidget* groupCard(const QStringList& items, HomeTileStyle style, int cols, const std::optional<QString>& title,
                     std::optional<int> limit, QWidget* parent);

  QPointer<ProviderContainer> container_;
  bool hasDb_ = true;
  QLabel* title_ = nullptr;
  QToolButton* customize_ = nullptr;
  HomeAlertsBell* alerts_ = nullptr;
  HomeAlertsBell* duplicates_ = nullptr;
  QLabel* titleArrow_ = nullptr;
  std::shared_ptr<BackgroundWatch<QList<db::Entry>>> duplicatesWatch_;
  QPointer<QObject> duplicatesContext_;
  QString duplicatesFor_;
  qint64 duplicateCount_ = 0;
  QScrollArea* scroll_ = nullptr;
  PullToRefresh* puller_ = nullptr;
  std::shared_ptr<HomeActionIdsWatch> shortcutWatch_;
  QPointer<QObject> shortcutContext_;
  std::shared_ptr<Watch<std::optional<QString>>> layoutWatch_;
  QPointer<QObject> layoutContext_;
  QString builtKey_;
  // Whether the wide body was built at or above the split width, and its balances column.
  bool wideSplit_ = false;
  QPointer<QWidget> wideBalances_;
  QString leaving_;  // the deleted business being cleared away
};


// Installs the customer picker, the customer login flow and the khata quick view
// behind the home's shortcut doors and calling-list buttons.
void bindHomeHooks(ProviderContainer& container);

// Registers the home tab and the screens of the home area (and binds the hooks above).
void registerHomeScreens(ProviderContainer& container);

}  // namespace qirvane
