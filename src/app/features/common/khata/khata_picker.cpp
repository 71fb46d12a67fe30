#include "features/common/khata/khata_picker.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/avatar_paint.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/picker_basis.h"
#include "features/common/khata/khata_board_logic.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/kit/watched_list_model.h"

namespace qirvane {

using controls::fontPx;

namespace {

constexpr int kPage = 50;
constexpr int kNearEnd = 400;
const int kItemRole = Qt::UserRole + 1;

// The party's avatar (its photo, else its initial), "#<no> · <name>" over the party's
// name, and the balance in its money colour; the balance masked for a user without
// "view_balances" or while balances are hidden.
class PickerRowDelegate : public QStyledItemDelegate {
 public:
  PickerRowDelegate(QString currency, ProductThumbCache* photos, QObject* parent)
      : QStyledItemDelegate(parent), currency_(std::move(currency)), photos_(photos) {}
  void setCurrency(const QString& currency) { currency_ = currency; }
  void setMoneyMask(bool canSee, bool hidden) {
    canSee_ = canSee;
    hidden_ = hidden;
  }
  QString amountText(qint64 paisa) const { return kbMoneyText(paisa, currency_, canSee_, hidden_); }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(200, 60); }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* item = static_cast<const KhataBoardItem*>(index.data(kItemRole).value<const void*>());
    if (!item) return;
    const SkyTokens& t = sky();
    const MoneyColors& money = ThemeController::instance().theme().money;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(option.rect).adjusted(12, 4, -12, -4);
    if (option.state & QStyle::State_MouseOver) {
      p->setPen(Qt::NoPen);
      p->setBrush(t.selected);
      p->drawRoundedRect(r.adjusted(-6, 0, 6, 0), 10, 10);
    }
    const QRectF avatar(r.left(), r.center().y() - 20, 40, 40);
    QImage photo;
    const QString photoKey = item->party.photoUrl().value_or(QString()).trimmed();
    if (photos_ && !photoKey.isEmpty())
      photo = photos_->imageOf(photoKey, productPhotoPick(avatar.width(), p->device()->devicePixelRatioF()));
    paintAvatarCircle(p, avatar, item->party.name(), photo);
    const qint64 paisa = item->khata.balancePaisa();
    const QString amount = amountText(paisa);
    const QFont af = fontPx(14, 700);
    const qreal aw = controls::textWidth(amount, af);
    controls::drawText(p, QRectF(r.right() - aw, r.top(), aw, r.height()), amount, af,
                       paisa == 0 || !canSee_ || hidden_ ? t.muted : money.forAmount(paisa));
    const QRectF text(avatar.right() + 12, r.top(), r.width() - 40 - 12 - aw - 12, r.height());
    const QString title = u'#' + noLabel(item->khata) + QStringLiteral(" \u00b7 ") + item->khata.name();
    controls::drawText(p, QRectF(text.left(), text.top() + 8, text.width(), 22), title, fontPx(15, 600), t.ink);
    controls::drawText(p, QRectF(text.left(), text.top() + 30, text.width(), 18), item->party.name(), fontPx(12), t.muted);
    p->restore();
  }

 private:
  QString currency_;
  QPointer<ProductThumbCache> photos_;
  bool canSee_ = false;
  bool hidden_ = false;
};

}  // namespace

KhataPicker::KhataPicker(ProviderContainer& container, QString businessId, QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)) {
  setObjectName(QStringLiteral("khataPicker"));
  // The shop's currency, "PKR" when it names none.
  const auto shopCurrency = [this] {
    if (!container_) return currency_;
    const QString currency =
        query::scalarOpt<QString>(container_->read(dbProvider).connection(),
                                  QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), businessId_)
            .value_or(QString());
    return currency.isEmpty() ? QStringLiteral("PKR") : currency;
  };
  currency_ = shopCurrency();
  const Strings& s = currentStrings();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  auto* title = new QLabel(s[Txt::addToWhichAccount], this);
  title->setObjectName(QStringLiteral("khataPickerTitle"));
  title->setFont(fontPx(16, 800));
  col->addWidget(title);
  // A name typed in Urdu script turns the search right-aligned, in Nastaliq.
  field_ = new AutoField(this);
  field_->setObjectName(QStringLiteral("khataPickerSearch"));
  field_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  field_->setClearButtonEnabled(true);
  // The search mark in front of the typing.
  field_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted, devicePixelRatioF())),
                    QLineEdit::LeadingPosition)
      ->setObjectName(QStringLiteral("searchMark"));
  col->addWidget(field_);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("khataPickerList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  list_->setUniformItemSizes(true);
  auto* photos = new ProductThumbCache(container, list_);
  auto* rows = new PickerRowDelegate(currency_, photos, list_);
  connect(photos, &ProductThumbCache::arrived, list_->viewport(), [this] { list_->viewport()->update(); });
  rows_ = rows;
  const auto applyMask = [this, rows] {
    if (!container_) return;
    rows->setMoneyMask(container_->read(controlAccessSeamProvider).allows(QStringLiteral("view_balances")),
                       container_->read(balancesHiddenProvider).value());
    list_->viewport()->update();
  };
  applyMask();
  container.listen(balancesHiddenProvider, this, [applyMask](BalancesHiddenNotifier&) { applyMask(); });
  // The right to see balances and the member filter are watched too: changed while
  // the sheet is open, the amounts and the rows follow at once.
  member_ = container.read(controlAccessSeamProvider).assignedFilter();
  try {
    container.listen(hasPermProvider(QStringLiteral("view_balances")), this, [applyMask](bool&) { applyMask(); });
    container.listen(assignedFilterUserIdProvider, this, [this](std::optional<QString>&) {
      if (!container_) return;
      const std::optional<QString> member = container_->read(controlAccessSeamProvider).assignedFilter();
      if (member == member_) return;
      member_ = member;
      requery();
    });
    // The shop's row: a currency changed while the sheet is open shows on every balance.
    container.listen(businessesProvider, this, [this, rows, shopCurrency](AsyncCell<QList<db::Business>>&) {
      const QString currency = shopCurrency();
      if (currency == currency_) return;
      currency_ = currency;
      rows->setCurrency(currency_);
      list_->viewport()->update();
    });
  } catch (const std::exception&) {
    // Without an account database there are no rights to follow.
  }
  list_->setItemDelegate(rows);
  col->addWidget(list_, 1);
  empty_ = new QLabel(s[Txt::noResults], this);
  // A language changed while the sheet is open (the user's own, pulled from another
  // device) shows at once in the title, the search hint and the empty text.
  container.listen(stringsProvider, this, [this, title](AppStrings&) {
    const Strings& now = currentStrings();
    title->setText(now[Txt::addToWhichAccount]);
    field_->setPlaceholderText(now[Txt::searchNamePhoneBill]);
    empty_->setText(now[Txt::noResults]);
  });
  empty_->setObjectName(QStringLiteral("khataPickerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, sky().muted);
  empty_->setPalette(ep);
  empty_->hide();
  col->addWidget(empty_, 1);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    scrolledTo(std::max(0, list_->verticalScrollBar()->maximum() - v));
  });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (model_ && i.isValid()) choose(model_->rowAt(i.row()).khata.id());
  });
  // The keys stay in the search: the list's current row is the keys' own.
  list_->setFocusPolicy(Qt::NoFocus);
  keys_ = new ListSheetKeys(this, field_, list_, [this](int row) {
    if (model_ && row < model_->rowCount()) choose(model_->rowAt(row).khata.id());
  });
  // Until a search's read answers, the rows shown are the last search's: Enter waits.
  keys_->setRowsLag([this] { return !read_; });
  requery();
}

KhataPicker::~KhataPicker() = default;

QSize KhataPicker::sizeHint() const {
  const QWidget* top = window();
  const int h = top && top != this ? int(top->height() * 0.85) : 600;
  return QSize(420, std::max(360, h));
}

void KhataPicker::setSearch(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed == search_) return;
  search_ = trimmed;
  requery();
  keys_->rowsChanged();
}

void KhataPicker::scrolledTo(int remaining) {
  // Near the end of a full page: read one more page.
  if (remaining < kNearEnd && model_ && model_->rowCount() >= pageSize_) {
    pageSize_ += kPage;
    requery();
  }
}

void KhataPicker::requery() {
  if (!container_) return;  // the boot closed: the rows shown stay until the picker goes
  AppDb& db = container_->read(dbProvider);
  auto watch = RedesignHomeQueries(db).watchKhataBoard(businessId_, member_, pageSize_, search_);
  // Keep the rows (and the scroll position) until the new read, made off the UI
  // thread, answers.
  QList<KhataBoardItem> shown;
  if (model_) {
    shown = model_->rows();
    auto* old = model_;
    model_ = nullptr;
    old->deleteLater();
  }
  model_ = new WatchedListModel<KhataBoardItem>(
      watch, [](const KhataBoardItem& r) { return r.khata.id(); },
      [](const KhataBoardItem& r, int role) -> QVariant {
        if (role == Qt::DisplayRole) return r.khata.name();
        if (role == kItemRole) return QVariant::fromValue(static_cast<const void*>(&r));
        return {};
      },
      this);
  // A read that answered at once (its worker done before it was awaited) has already
  // filled the model: the kept rows would cover its answer.
  if (!shown.isEmpty() && !watch->lastValue()) model_->setRows(shown);
  read_ = false;
  watch->listen(model_, [this, model = model_](const QList<KhataBoardItem>&) {
    answered_ = true;
    if (model == model_) read_ = true;
    render();
    if (model == model_ && keys_) keys_->rowsRead();
  });
  const int scroll = list_->verticalScrollBar()->value();
  list_->setModel(model_);
  list_->verticalScrollBar()->setValue(scroll);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &KhataPicker::render);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &KhataPicker::render);
  connect(model_, &QAbstractItemModel::modelReset, this, &KhataPicker::render);
  render();
}

void KhataPicker::render() {
  const bool none = answered_ && model_ && model_->rowCount() == 0;
  list_->setVisible(!none);
  empty_->setVisible(none);
  // The rows read again (a search, a further page): the ring is drawn on them.
  if (keys_) keys_->redraw();
}

QStringList KhataPicker::shownIds() const {
  QStringList out;
  if (!model_) return out;
  for (const auto& r : model_->rows()) out << r.khata.id();
  return out;
}

QStringList KhataPicker::shownAmounts() const {
  QStringList out;
  if (!model_) return out;
  const auto* rows = static_cast<const PickerRowDelegate*>(rows_);
  for (const auto& r : model_->rows()) out << rows->amountText(r.khata.balancePaisa());
  return out;
}

bool KhataPicker::showsEmptyText() const { return !empty_->isHidden(); }

void KhataPicker::choose(const QString& khataId) {
  if (sink_ && model_) {
    const int i = model_->indexOfKey(khataId);
    if (i >= 0) *sink_ = model_->rowAt(i);
  }
  if (NavStack* nav = NavStack::of(this)) nav->pop(khataId);
}

QCoro::Task<std::optional<KhataBoardItem>> showKhataPicker(QWidget* context, ProviderContainer& container,
                                                            QString businessId) {
  SheetOptions options;
  options.showDragHandle = true;
  QPointer<ProviderContainer> c = &container;
  // The chosen row is kept as it was shown.
  auto chosen = std::make_shared<std::optional<KhataBoardItem>>();
  const PickerBasis basis(context, container);
  auto sheet = showAppSheet(
      context,
      [c, businessId, chosen]() -> QWidget* {
        if (!c) return new QWidget;
        auto* picker = new KhataPicker(*c, businessId);
        picker->setChosenSink(chosen);
        return picker;
      },
      options);
  const NavResult r = co_await sheet;
  if (r.cancelled || !r.value || !basis.stands()) co_return std::nullopt;
  co_return *chosen;
}

}  // namespace qirvane
