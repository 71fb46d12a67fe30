#pragma once
// The frame of a screen that lists one business's rows behind one right (disputes,
// payment reports, payment methods): under the bar a centred muted message in place
// of the list when the user may not see it or nothing is there, and the painted list
// in a centred column. The rows are read off the UI thread and read again only when
// the business to watch changes.
#include <QList>
#include <QListView>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "core/providers/shared_providers.h"
#include "features/common/business_follow.h"
#include "features/common/layout_aids.h"
#include "features/common/watched_list_model.h"

class QLabel;
class QWidget;

namespace qirvane {

class WalletAppBar;
struct QirvaneTheme;

struct BusinessListLook {
  QString messageName;
  QString listName;
  int maxWidth = 760;
  bool uniformRows = false;
  QMargins margins{12, 12, 12, 0};
};

struct BusinessListFrame {
  QLabel* message = nullptr;
  QListView* list = nullptr;
};

// Lays out `bar`, the message and the list's column in `screen`; the caller gives the
// list its model and delegate.
BusinessListFrame buildBusinessListFrame(QWidget* screen, QWidget* bar, const BusinessListLook& look);

// Shows the message ("no access" without the right, `emptyText` once an empty list
// has loaded) or the list, which stays hidden while no business is watched.
void showBusinessListState(const BusinessListFrame& frame, const QirvaneTheme& t, bool allowed, bool empty,
                           bool watching, const QString& noAccess, const QString& emptyText);

// The database when one is open, else none.
AppDb* openAppDb(ProviderContainer& container);

// The watched business and its rows, feeding `model`.
template <typename Row>
class BusinessRowsWatch {
 public:
  using Query = typename BackgroundWatch<QList<Row>>::Query;

  bool loaded() const { return loaded_; }
  const std::optional<QString>& business() const { return business_; }

  // Points the watch at the business the user should see now. When that changed the
  // list empties and, with a business and a database, `makeQuery(business)` gives the
  // new reading; each list it reads goes into the model and `changed` is called.
  void retarget(ProviderContainer& container, bool allowed, WatchedListModel<Row>* model, QObject* owner,
                const std::function<Query(const QString& business)>& makeQuery, std::function<void()> changed) {
    if (!retargetBusinessWatch(container, allowed, business_, watch_ != nullptr)) return;
    const std::optional<QString> biz = business_;
    watch_.reset();
    loaded_ = false;
    model->setRows({});
    if (!biz) return;
    AppDb* db = openAppDb(container);
    if (!db) return;
    watch_ = db->watchInBackground<QList<Row>>(makeQuery(*biz));
    QPointer<WatchedListModel<Row>> m = model;
    watch_->listen(owner, [this, m, changed = std::move(changed)](const QList<Row>& rows) {
      if (m) m->setRows(rows);
      loaded_ = true;
      changed();
    });
  }

 private:
  bool loaded_ = false;
  std::optional<QString> business_;
  std::shared_ptr<BackgroundWatch<QList<Row>>> watch_;
};

// A screen that is that frame: its bar, message and list, behind the right `perm`,
// with the business's currency for the cards. The screen built on it gives the list
// its model and delegate, reads its rows in `rebuildWatch` and draws in `render`.
class BusinessRowsScreen : public Screen {
  Q_OBJECT
 public:
  bool allowed() const;
  QString messageText() const;
  QListView* list() const { return list_; }

 protected:
  BusinessRowsScreen(ProviderContainer& container, const QString& objectName, const QString& perm,
                     const BusinessListLook& look, QWidget* parent);

  // Gives the list a model of `Row`s (keyed by `key()`) and the card delegate
  // `Delegate(container, currency, model, list)`; a click on a card hands `tapped`
  // its row, the card's rectangle and the point.
  template <typename Row, typename Delegate>
  void showRows(WatchedListModel<Row>*& model, Delegate*& delegate,
                std::type_identity_t<std::function<void(const Row&, const QRect&, QPoint)>> tapped) {
    model = new WatchedListModel<Row>(
        nullptr, [](const Row& r) { return r.key(); }, [](const Row&, int) { return QVariant(); }, this);
    list_->setModel(model);
    delegate = new Delegate(container_.data(), &currency_, model, list_);
    list_->setItemDelegate(delegate);
    onRowClick(list_, this, [this, model, tapped = std::move(tapped)](const QModelIndex& i, QPoint at) {
      tapped(model->rowAt(i.row()), list_->visualRect(i), at);
    });
  }
  // Follows the language, the active business and the right; reads and draws now.
  void follow();
  // Points the rows' watch at the business the user should see now.
  virtual void rebuildWatch() = 0;
  // Takes the active business's currency ("PKR" without one) for the cards.
  void takeCurrency();
  // The bar's title and the message or the list, as `showBusinessListState` says.
  void renderFrame(const QString& title, bool loaded, bool empty, bool watching, const QString& emptyText);

  QPointer<ProviderContainer> container_;
  QString currency_ = QStringLiteral("PKR");
  QString perm_;
  WalletAppBar* bar_;
  BusinessListFrame frame_;
  QListView* list_;
};

}  // namespace qirvane
