/*
 * Shows a business's products as a searchable list and returns the tapped ones with their
 * quantities. openItemPicker() pushes the page and waits; the page reads rows on a worker and
 * hands them to the list model, from which the delegate paints. Quantities live in the model's
 * picked map and the tap order in order_, both apart from the rows, so a new search replaces the
 * rows without losing a pick. finish() joins the two into the result, which travels back as the
 * page's pop value.
 */
#include "features/stock/stock_in_picker.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/control_support.h"
#include "features/common/layout_aids.h"
#include "features/stock/stock_labels.h"
#include "features/stock/stock_paint.h"
#include "features/wallets/wallet_screen_kit.h"

namespace qirvane {

namespace {

constexpr int kPickRows = 300;
constexpr int kPickWait = 250;
constexpr int kPickRowHeight = 64;

QString pkText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// The listed products, keyed by id, with how many of each are picked.
class PickRows : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const db::Product& p = rows_[index.row()];
    if (role == Qt::DisplayRole) return p.name();
    if (role == Qt::UserRole) return p.id();
    return {};
  }
  // Keeps rows that stay (by id) and replaces the rest, so the view keeps its place.
  void setRows(const QList<db::Product>& rows) {
    // Same means the same ids in the same order. Then only the contents are refreshed and the
    // scroll position stays; one added, missing or moved product leads to the full reset below.
    bool same = rows.size() == rows_.size();
    for (int i = 0; same && i < rows.size(); ++i) same = rows[i].id() == rows_[i].id();
    if (same) {
      rows_ = rows;
      if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
      return;
    }
    beginResetModel();
    rows_ = rows;
    endResetModel();
  }
  const db::Product& at(int row) const { return rows_[row]; }
  // Quantity by product id. setRows() leaves it alone, so a product picked before a search still
  // counts while it is not listed.
  QHash<QString, double> picked;

 private:
  QList<db::Product> rows_;
};

class PickRowDelegate : public QStyledItemDelegate {
 public:
  PickRowDelegate(PickRows* rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {320, kPickRowHeight}; }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const SkyTokens& t = sky();
    const db::Product& product = rows_->at(index.row());
    // value() gives 0 for a product not picked and adds no entry, which matters because tap() uses
    // contains() to tell a first tap.
    const double picked = rows_->picked.value(product.id());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(12, 4, -12, -4);
    paintStockCard(*p, r, 12, picked > 0 ? t.selected : t.card);
    const QRect in = r.adjusted(14, 6, -14, -6);
    QString badge = picked > 0 ? QStringLiteral("+") + packQtyLabel(product, picked) : QString();
    p->setFont(controls::fontPx(14, 700));
    // Measured while the bold badge font is set, ahead of the font changes below. The 12 extra
    // pixels keep the name and stock texts clear of the badge.
    const int badgeW = badge.isEmpty() ? 0 : p->fontMetrics().horizontalAdvance(badge) + 12;
    p->setPen(t.accent);
    if (!badge.isEmpty()) p->drawText(QRect(in.right() - badgeW, in.top(), badgeW, in.height()), Qt::AlignRight | Qt::AlignVCenter, badge);
    p->setFont(controls::fontPx(14.5, 600));
    p->setPen(t.ink);
    const int w = in.width() - badgeW;
    p->drawText(QRect(in.left(), in.top(), w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(product.name(), Qt::ElideRight, w));
    p->setFont(controls::fontPx(12.5));
    p->setPen(t.muted);
    // The 64 high row leaves 44 for text: 64 less 8 around the card and 12 inside it. The name
    // takes 22, then a gap of 2, then 20 for this stock line, so a change to kPickRowHeight has to
    // be matched here.
    p->drawText(QRect(in.left(), in.top() + 24, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(packQtyLabel(product, product.stockCached()), Qt::ElideRight, w));
    p->restore();
  }

 private:
  PickRows* rows_;
};

class ItemPickerPage : public Screen {
 public:
  ItemPickerPage(ProviderContainer& container, ItemPickConfig config)
      : Screen(nullptr), container_(&container), config_(std::move(config)) {
    setObjectName(QStringLiteral("ItemPickerScreen"));
    paintCanvas(this);
    bar_ = new WalletAppBar(this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pickSearch"));
    search_->setMinimumHeight(40);
    connect(search_, &QLineEdit::textEdited, this, [this] {
      // Typing waits a moment before the read, so each keystroke does not start one.
      TimerSource& timers = TimerSource::current();
      // wait_ is 0 when no timer runs. A running one is cancelled, so five quick letters lead to
      // one read, kPickWait after the last.
      if (wait_) timers.cancel(wait_);
      wait_ = timers.start(kPickWait, this, [this] {
        // Cleared first, so the next keystroke does not try to cancel a timer that has already
        // fired.
        wait_ = 0;
        reread();
      });
    });
    rows_ = new PickRows(this);
    list_ = newPaintedList(this, true, true);
    list_->setObjectName(QStringLiteral("pickList"));
    list_->setModel(rows_);
    list_->setItemDelegate(new PickRowDelegate(rows_, list_));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { tap(i.row()); });
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("pickNothing"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    done_ = new QPushButton(this);
    done_->setObjectName(QStringLiteral("pickDone"));
    done_->setProperty("qirvaneButton", QStringLiteral("filled"));
    done_->setMinimumHeight(46);
    connect(done_, &QPushButton::clicked, this, [this] { finish(); });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(bar_);
    auto* s = new QHBoxLayout;
    s->setContentsMargins(16, 4, 16, 4);
    s->addWidget(search_);
    l->addLayout(s);
    l->addWidget(list_, 1);
    l->addWidget(empty_, 1);
    auto* d = new QHBoxLayout;
    d->setContentsMargins(16, 8, 16, 12);
    d->addWidget(done_);
    l->addLayout(d);
    container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
    reread();
    scheduleRender();
  }

  void tap(int row) {
    if (row < 0 || row >= rows_->rowCount()) return;
    const db::Product& p = rows_->at(row);
    // The product is copied on its first tap, so finish() can still return it after a search has
    // taken it off the rows. Later taps change only the quantity and keep its place.
    if (!rows_->picked.contains(p.id())) order_.append(p);
    const double size = p.packSize().value_or(0);
    const bool packed = size > 0 && !p.packUnit().value_or(QString()).trimmed().isEmpty();
    // A tap adds a whole pack when editQty is on and the product has both a size above 0 and a
    // unit name: with packs of 12, two taps give 24. Otherwise a tap adds 1.
    rows_->picked[p.id()] += config_.editQty && packed ? size : 1;
    if (!config_.multi) {
      finish();
      return;
    }
    // picked changes without a model signal, so the view has to be told to repaint the badge and
    // card colour.
    list_->viewport()->update();
    scheduleRender();
  }

  void finish() {
    QList<PickedItem> picks;
    for (const db::Product& p : order_) picks.append(PickedItem{p, rows_->picked.value(p.id()), std::nullopt});
    // The list goes into the QVariant with the exact type openItemPicker() tests for; changing one
    // side alone would make the picks come back as none.
    if (NavStack* nav = NavStack::of(this)) nav->popPage(this, QVariant::fromValue(picks));
  }

  QListView* list() const { return list_; }

 protected:
  void render() override {
    bar_->setTitle(pkText("pickTitle", "Add items"));
    bar_->retheme();
    search_->setPlaceholderText(pkText("pickSearchHint", "Search name, barcode or code"));
    // loaded_ keeps the empty notice hidden until the first read has answered, since the list has
    // no rows before that either.
    const bool none = loaded_ && rows_->rowCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
    empty_->setText(pkText("pickNothing", "Nothing matched"));
    // Counts different products, not quantities: three taps on one product still read "1 item".
    const int n = int(order_.size());
    done_->setText(n == 0 ? pkText("pickDone", "Done")
                          : pkText("pickDone", "Done") + QStringLiteral(" · ") +
                                (n == 1 ? pkText("pickOneItem", "1 item")
                                        : pkText("pickNItems", "{n} items").replace(QStringLiteral("{n}"), QString::number(n))));
    done_->setEnabled(n > 0);
  }

 private:
  // The products for the search, read on a worker; the shown rows stay until they come.
  void reread() {
    if (!container_) return;
    ProductBoardFilter f;
    f.query = search_->text().trimmed();
    if (config_.inStockOnly) f.stockStatus = QStringLiteral("inStock");
    f.idsIn = config_.allowedIds;
    // The worker gets copies of the business, filter and time, so it does not touch this page or
    // its widgets.
    const QString biz = config_.businessId;
    const QDateTime at = now();
    watch_ = container_->read(dbProvider).watchInBackground<QList<db::Product>>([biz, f, at](sqlite::Connection& c) {
      return Phase5Queries::productBoardOn(c, biz, kPickRows, f, QStringLiteral("name"), at);
    });
    watch_->listen(this, [this](const QList<db::Product>& rows) {
      loaded_ = true;
      rows_->setRows(rows);
      scheduleRender();
    });
  }

  QPointer<ProviderContainer> container_;
  ItemPickConfig config_;
  WalletAppBar* bar_;
  QLineEdit* search_;
  PickRows* rows_;
  QListView* list_;
  QLabel* empty_;
  QPushButton* done_;
  QList<db::Product> order_;
  TimerId wait_ = 0;
  bool loaded_ = false;
  std::shared_ptr<BackgroundWatch<QList<db::Product>>> watch_;
};

}  // namespace

QCoro::Task<std::optional<QList<PickedItem>>> openItemPicker(QWidget* context, ProviderContainer& container,
                                                              ItemPickConfig config) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  // Tested before config is moved into the page. Without a stack to push on or a business to list,
  // the result is none at once.
  if (!nav || config.businessId.isEmpty()) co_return std::nullopt;
  auto* page = new ItemPickerPage(container, std::move(config));
  const NavResult r = co_await nav->push(page, QStringLiteral("ItemPickerScreen"));
  if (r.cancelled || !r.value || !r.value->canConvert<QList<PickedItem>>()) co_return std::nullopt;
  co_return r.value->value<QList<PickedItem>>();
}

}  // namespace qirvane
