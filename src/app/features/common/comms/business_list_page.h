#pragma once
// The frame of a screen that lists one business's rows behind one right (disputes,
// payment reports, payment methods): under the bar a centred muted message in place
// of the list when the user may not see it or nothing is there, and the painted list
// in a centred column. The rows are read off the UI thread and read again only when
// the business to watch changes.
#include <QList>
#include <QFont>
#include <QListView>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/nav/screen.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/business_follow.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QPainter;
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

// The painted cards of these lists: the font, the card under the content, a stored
// screenshot clipped to its box (the placeholder until it is on the device), and an
// answer pill, filled with `colour` or outlined with `colour` as its text.
QFont listCardFont(qreal px, int weight = 400);
void paintListCardFrame(QPainter* p, const QRect& r, const QirvaneTheme& t);
void paintListCardShot(QPainter* p, ProviderContainer* container, const QRectF& shot, const QString& key);
void paintListCardPill(QPainter* p, const QRectF& rect, const QString& label, bool filled, const QColor& colour,
                       const QirvaneTheme& t);

// The delegate of a list's painted cards: the container, the currency the cards show
// amounts in and the model it paints the rows of.
template <typename Row>
class ListCardDelegate : public QStyledItemDelegate {
 public:
  ListCardDelegate(ProviderContainer* container, const QString* currency, const WatchedListModel<Row>* model,
                   QObject* parent)
      : QStyledItemDelegate(parent), container_(container), currency_(currency), model_(model) {}

 protected:
  QPointer<ProviderContainer> container_;
  const QString* currency_;
  const WatchedListModel<Row>* model_;
};

// Registers the route `name` that opens a `Page(container, parent)`.
template <typename Page>
void registerBusinessRowsScreen(ProviderContainer& container, const QString& name) {
  registerScreen(container, name, [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new Page(c, parent);
  });
}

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
  template <typename Row>
  void renderRows(Txt title, Txt emptyText, const BusinessRowsWatch<Row>& rows, const WatchedListModel<Row>* model) {
    if (!container_) return;
    const Strings& s = currentStrings();
    renderFrame(s[title], rows.loaded(), model->rowCount() == 0, rows.business().has_value(), s[emptyText]);
  }

  QPointer<ProviderContainer> container_;
  QString currency_ = QStringLiteral("PKR");
  QString perm_;
  WalletAppBar* bar_;
  BusinessListFrame frame_;
  QListView* list_;
};

// That screen over `Row`s painted by `Delegate`: the rows' watch, the model and the
// delegate, the bar's title and the empty list's text. The screen built on it gives
// the reading of one business's rows.
template <typename Row, typename Delegate>
class BusinessRowsPage : public BusinessRowsScreen {
 public:
  using Query = typename BusinessRowsWatch<Row>::Query;

  bool loaded() const { return rows_.loaded(); }
  QList<Row> rows() const { return model_->rows(); }

 protected:
  BusinessRowsPage(ProviderContainer& container, const QString& objectName, const QString& perm,
                   const BusinessListLook& look, Txt title, Txt emptyText, QWidget* parent)
      : BusinessRowsScreen(container, objectName, perm, look, parent), title_(title), emptyText_(emptyText) {}

  virtual Query query(const QString& business) const = 0;

  void rebuildWatch() override {
    if (!container_) return;
    rows_.retarget(*container_, allowed(), model_, this, [this](const QString& b) {
      takeCurrency();
      return query(b);
    }, [this] { scheduleRender(); });
  }
  void render() override { renderRows(title_, emptyText_, rows_, model_); }

  BusinessRowsWatch<Row> rows_;
  WatchedListModel<Row>* model_ = nullptr;
  Delegate* delegate_ = nullptr;

 private:
  Txt title_;
  Txt emptyText_;
};

}  // namespace qirvane
