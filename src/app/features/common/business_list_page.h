#pragma once
// The frame of a screen that lists one business's rows behind one right (disputes,
// payment reports, payment methods): under the bar a centred muted message in place
// of the list when the user may not see it or nothing is there, and the painted list
// in a centred column. The rows are read off the UI thread and read again only when
// the business to watch changes.
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/providers/shared_providers.h"
#include "features/common/business_follow.h"
#include "features/common/watched_list_model.h"

class QLabel;
class QListView;
class QWidget;

namespace qirvane {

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

}  // namespace qirvane
