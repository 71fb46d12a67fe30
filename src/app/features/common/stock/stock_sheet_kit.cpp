/*
 * Builds the parts a stock sheet is made of and runs the life of the sheet itself. A sheet built
 * on StockSheet adds its photo row and save button, then calls followLive, after which changes to
 * the product, its variants, rights or shop update the shared fields and run the sheet's callback.
 * Choosing a variant restarts the cost follow before drawing again. A save ends in endSave, which
 * either keeps the sheet open with an error or closes it with true, the value openStockSheet hands
 * to its caller.
 */
#include "features/common/stock/stock_sheet_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/queries/phase5_queries.h"
#include "core/prefs/account_notifiers.h"
#include "core/responsive/app_sheet.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/format/money_format.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/stored_image.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

StockChip::StockChip(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(walletFont(13, 600));
  restyle();
}

void StockChip::setSelected(bool on) {
  setChecked(on);
  restyle();
}

// The colours are written into the style text as they are at this call, so a change of theme or of
// the checked state needs another call to show.
void StockChip::restyle() {
  const SkyTokens& t = sky();
  const bool on = isChecked();
  setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:15px;padding:5px 12px;background:%2;color:%3;}"
                               "QPushButton:disabled{color:%4;}")
                    .arg((on ? t.brand : t.line).name(), (on ? t.selected : t.card).name(), (on ? t.brandDeep : t.ink).name(),
                         t.muted.name()));
}

QLabel* stockSheetText(QWidget* parent, qreal px, int weight, bool muted) {
  auto* l = new QLabel(parent);
  l->setWordWrap(true);
  restyleStockText(l, px, weight, muted ? sky().muted : sky().ink);
  return l;
}

// The colour is fixed in the label's own palette, so a label keeps the old theme's colour until it
// is restyled.
void restyleStockText(QLabel* label, qreal px, int weight, const QColor& color) {
  label->setFont(walletFont(px, weight));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

// An empty id counts as no business, so a returned value is never an empty string.
std::optional<QString> activeBizOf(ProviderContainer& c) {
  const auto& v = c.read(activeBusinessIdProvider).value();
  if (!v || v->isEmpty()) return std::nullopt;
  return v;
}

QString activeCurrencyOf(ProviderContainer& c) { return walletCurrencyOf(c.read(dbProvider), activeBizOf(c)); }

// Thumb and caption come back empty for the caller to fill. The row is the context of the click
// connection, so onRemove is not called once the row is destroyed.
StockPhotoRow stockPhotoRow(QWidget* parent, const QString& prefix, std::function<void()> onRemove) {
  StockPhotoRow r;
  r.row = new QWidget(parent);
  auto* pl = new QHBoxLayout(r.row);
  pl->setContentsMargins(0, 0, 0, 0);
  r.thumb = new QLabel(r.row);
  r.thumb->setFixedSize(48, 48);
  r.caption = stockSheetText(r.row, 13, 600);
  r.remove = new QPushButton(QStringLiteral("\u2715"), r.row);
  r.remove->setObjectName(prefix + QStringLiteral("PhotoRemove"));
  r.remove->setFlat(true);
  QObject::connect(r.remove, &QPushButton::clicked, r.row, [onRemove = std::move(onRemove)] { onRemove(); });
  pl->addWidget(r.thumb);
  pl->addWidget(r.caption, 1);
  pl->addWidget(r.remove);
  return r;
}

void showStockPhotoThumb(ProviderContainer* container, QLabel* thumb, const std::optional<QString>& photo) {
  // The old picture goes before the early return, which is how passing no photo clears the thumb;
  // on an empty thumb this deletes null, which does nothing.
  delete thumb->findChild<QWidget*>();
  if (!photo || !container) return;
  auto* img = new UploadableImage(*container, *photo, ImageFit::cover, thumb);
  // The thumb has no layout, so the picture is placed by hand; its size must match the fixed 48 x
  // 48 of stockPhotoRow.
  img->setGeometry(0, 0, 48, 48);
  img->show();
}

void StockCostFollow::follow(ProviderContainer* container, QObject* owner, const QString& productId,
                             const std::optional<QString>& variantId, std::function<void(const CostFacts&)> onCost) {
  // The old follow ends before the right is checked, so calling this again after "view_cost" is
  // taken away leaves nothing running.
  watch_.reset();
  delete scope_.data();
  if (!container || !stockPerm(*container, "view_cost")) return;
  // The listener hangs on an object of its own: deleting that drops one follow while the owner
  // lives on, and the owner's end takes it along. The pointer then turns null, so a later delete
  // does no harm.
  scope_ = new QObject(owner);
  watch_ = ProductCostQueries(container->read(dbProvider)).watchPoolCostFacts(CostPoolKey{productId, variantId}, activeBizOf(*container));
  watch_->listen(scope_, std::move(onCost));
}

// Product, variants and callback are taken by value because they must outlast the caller while
// this waits. The container is a plain reference and is read just once, before the first wait;
// keep it that way.
QCoro::Task<> askStockVariant(QPointer<QWidget> sheet, ProviderContainer& container, db::Product product,
                              QList<db::ProductVariant> variants, std::function<void(const db::ProductVariant&)> chosen) {
  const StockMoveHooks hooks = container.read(stockMoveHooksProvider);
  if (hooks.pickVariant) {
    auto picking = hooks.pickVariant(sheet, product, true);
    const auto picked = co_await picking;
    // The sheet may have closed during the wait, and a picker left without a choice gives no
    // value; either way nothing is called.
    if (sheet && picked) chosen(*picked);
    co_return;
  }
  QList<SheetAction> actions;
  for (const db::ProductVariant& v : variants) {
    SheetAction a;
    a.icon = QStringLiteral("outlined/category");
    a.label = v.name();
    a.subtitle = formatQty(v.stockCached());
    // Each action holds its own copy of the variant and the callback, so it depends on neither the
    // loop nor the list.
    a.onSelect = [sheet, chosen, v] {
      if (sheet) chosen(v);
    };
    actions << a;
  }
  co_await showActionSheet(sheet, actions);
}

// Needs a live container and an active business at the call, since both are dereferenced at the
// start. The sheet is checked again after the wait; without a photo `staged` is not called.
QCoro::Task<> takeStockPhoto(QPointer<QWidget> sheet, QPointer<ProviderContainer> container,
                             std::function<void(const QString& key)> staged) {
  auto picking = pickAndStagePhoto(container, sheet, *activeBizOf(*container), QStringLiteral("product_photo"),
                                   moveText("movePhoto", "Take a photo"));
  const std::optional<StagedPhoto> photo = co_await picking;
  if (photo && sheet) staged(photo->key);
}

QLabel* addStockText(QWidget* parent, QVBoxLayout* layout, qreal px, int weight, bool muted, const QString& name) {
  QLabel* label = stockSheetText(parent, px, weight, muted);
  if (!name.isEmpty()) label->setObjectName(name);
  layout->addWidget(label);
  return label;
}

StockSheet::StockSheet(ProviderContainer& container, db::Product product, const QString& objectName, QWidget* parent)
    : QWidget(parent), container_(&container), product_(std::move(product)) {
  setObjectName(objectName);
}

// The cost is dropped and followed anew before drawing, so the previous variant's cost is not
// shown beside the new one.
void StockSheet::setVariant(std::optional<db::ProductVariant> variant) {
  variant_ = std::move(variant);
  watchCost();
  render();
}

// Needs addPhotoRow to have run, as the thumb it fills is made there.
void StockSheet::setPhoto(std::optional<QString> photo) {
  photo_ = std::move(photo);
  showStockPhotoThumb(container_, photoThumb_, photo_);
  render();
}

// Clearing first means the cost stays empty until the new follow reports, and for good when the
// viewer lacks the right.
void StockSheet::watchCost() {
  cost_.reset();
  costFollow_.follow(container_, this, product_.id(), variant_ ? std::optional<QString>(variant_->id()) : std::nullopt,
                     [this](const CostFacts& f) {
                       cost_ = f;
                       render();
                     });
}

void StockSheet::followLive(std::function<void()> changed) {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  // One shared copy of the callback serves all the listeners below.
  auto run = std::make_shared<std::function<void()>>(std::move(changed));
  productWatch_ = Phase5Queries(db).watchProduct(product_.id());
  productWatch_->listen(this, [this, run](const std::optional<db::Product>& p) {
    // A product row that is gone keeps the last known one on show. Once saved, the sheet is
    // closing and its listeners leave it alone.
    if (!p || saved_) return;
    product_ = *p;
    (*run)();
  });
  variantsWatch_ = ProductVariantQueries(db).watchVariants(product_.id());
  variantsWatch_->listen(this, [this, run](const QList<db::ProductVariant>& list) {
    if (saved_) return;
    variants_ = list;
    // The chosen variant is a copy, so it is replaced by id: held with stock 5 and listed now with
    // 3, it becomes 3. One missing from the list stays as it was.
    if (variant_)
      for (const db::ProductVariant& v : list)
        if (v.id() == variant_->id()) variant_ = v;
    (*run)();
  });
  // A change to any of these rights restarts the cost follow too, because the follow checks its
  // right just when it starts.
  for (const char* key : {"manage_stock", "view_cost", "view_buy_rate", "pick_supplier", "view_suppliers", "pay_suppliers",
                          "manage_expenses", "add_khata", "supplier_returns"})
    container_->listen(hasPermProvider(QString::fromLatin1(key)), this, [this, run](bool&) {
      if (saved_) return;
      watchCost();  // the cost shows only with "view_cost"
      (*run)();
    });
  // The shop's row: a currency changed elsewhere shows on the rate and loss lines.
  container_->listen(activeBusinessProvider, this, [this, run](auto&) {
    if (!saved_) (*run)();
  });
}

// Label colours and texts are set while drawing, so a new theme or language needs a redraw. A
// render() that gave the sheet itself a different palette would come back in here.
void StockSheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::LanguageChange) render();
}

void StockSheet::addPhotoRow(QWidget* parent, QVBoxLayout* layout, const QString& prefix) {
  const StockPhotoRow photo = stockPhotoRow(parent, prefix, [this] { setPhoto(std::nullopt); });
  photoRow_ = photo.row;
  photoThumb_ = photo.thumb;
  photoAdded_ = photo.caption;
  photoRemove_ = photo.remove;
  layout->addWidget(photoRow_);
}

WalletSaveButton* StockSheet::addSaveButton(QWidget* parent, QVBoxLayout* layout, const QString& name,
                                            std::function<void()> save) {
  auto* button = new WalletSaveButton(parent);
  button->setObjectName(name);
  connect(button, &QPushButton::clicked, this, std::move(save));
  layout->addWidget(button);
  return button;
}

// A refusal clears `saving_` so the user can try again; after a success it is left as the sheet
// set it.
void StockSheet::endSave(const std::optional<QString>& refused) {
  if (refused) {
    saving_ = false;
    errorText_ = refused;
    render();
    return;
  }
  // Set before closing, so changes that arrive while the page goes away no longer redraw it.
  saved_ = true;
  // Copied to a local because closing may destroy the sheet, and the sync request comes after
  // that.
  QPointer<ProviderContainer> cp = container_;
  closeWalletPage(this, QVariant(true));
  if (cp) requestSync(*cp);
}

QCoro::Task<bool> openStockSheet(QWidget* context, ProviderContainer& container,
                                 std::function<QWidget*(ProviderContainer&)> make) {
  QPointer<ProviderContainer> c(&container);
  SheetBuilder builder = [c, make = std::move(make)]() -> QWidget* {
    // The builder has to return a widget, so a container that is gone gives an empty one.
    if (!c) return new QWidget();
    return make(*c);
  };
  SheetOptions o;
  o.intent = SheetIntent::form;
  o.showDragHandle = true;
  const NavResult r = co_await showAppSheet(context, builder, o);
  // A sheet dismissed without a save carries no value and counts as false; endSave closes with
  // true.
  co_return r.value && r.value->toBool();
}

}  // namespace qirvane
