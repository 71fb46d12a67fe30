/*
 * Shows one product as a column of cards and offers the actions the user's rights allow. Listeners
 * on the database, the rights, the currency and the language store what they get in members and
 * call scheduleRender; render then joins those values into a signature and rebuilds the cards only
 * when it differs from the last one. watchSources opens or drops the database watches as the
 * rights change. Writes run through runUserWrite and are followed by a sync request, while the
 * shown product changes only when its watch delivers a new row.
 */
#include "features/common/stock/product_board_logic.h"
#include "features/products/product_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/stock/stock_facts.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/product_detail_logic.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/stock/product_hooks.h"
#include "core/nav/nav_stack.h"
#include "features/common/kit/product_page_aids.h"
#include "features/products/product_gallery_strip.h"
#include "features/products/product_trash.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/stock/product_form_settings.h"
#include "features/products/products_board_parts.h"
#include "features/products/products_screen.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/common/stock/variation_stage.h"
#include "features/common/stock/stock_in_line.h"
#include "features/common/stock/stock_move_hooks.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

using namespace controls;

namespace {
QString pdText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// A surface that answers a click.
class TapTile : public ProductPageCard {
 public:
  TapTile(std::function<void()> onTap, QWidget* parent) : ProductPageCard(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }
  // A row inside a card: no frame of its own.
  void setFlat(bool flat) { flat_ = flat; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!flat_) ProductPageCard::paintEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the tile does nothing, so a press can be taken back by dragging off before
    // letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
  bool flat_ = false;
};

// Makes a widget (a photo) answer a click, without drawing over it.
class ClickWatch : public QObject {
 public:
  // The target is also the parent, so the filter is deleted together with the photo and nobody has
  // to keep a pointer to it.
  ClickWatch(QWidget* target, std::function<void()> onTap) : QObject(target), onTap_(std::move(onTap)) {
    target->installEventFilter(this);
    target->setCursor(Qt::PointingHandCursor);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && onTap_) {
      onTap_();
      // Returning true ends the release here and the target does not see it; the press and all
      // other events still reach it.
      return true;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> onTap_;
};

AutoText* pdLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& color, int lines = 1) {
  auto* t = new AutoText(parent);
  t->setContent(labelContent(text, font, color, lines));
  return t;
}

// The label takes the spare width and may wrap to two lines, while the value keeps to one line at
// the right edge. A strong line has a larger, heavier value; colour changes the value only, and
// without one it is drawn in the ink colour.
QWidget* pdLine(QWidget* parent, const ProductDetailLine& line, const std::optional<QColor>& colour = std::nullopt) {
  auto* row = new QWidget(parent);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 4, 0, 4);
  l->setSpacing(12);
  l->addWidget(pdLabel(row, line.label, fontPx(13, 500), sky().muted, 2), 1);
  auto* v = pdLabel(row, line.value, fontPx(line.strong ? 16 : 14, line.strong ? 800 : 500), colour.value_or(sky().ink));
  l->addWidget(v, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}


// A pill on a light tint of its colour, with a small icon.
QWidget* pdBadge(QWidget* parent, const QString& icon, const QString& text, const QColor& colour, const QString& key) {
  auto* b = new QWidget(parent);
  b->setObjectName(key);
  b->setAutoFillBackground(false);
  auto* l = new QHBoxLayout(b);
  l->setContentsMargins(8, 3, 10, 3);
  l->setSpacing(4);
  auto* i = new QLabel(b);
  i->setPixmap(IconRegistry::pixmap(icon, 14, colour));
  l->addWidget(i);
  l->addWidget(pdLabel(b, text, fontPx(12, 700), colour));
  // The rule selects by object name, so the tint and the rounded corners stay on the pill and are
  // not inherited by the icon and text labels inside it. The key therefore has to be usable as a
  // style sheet id.
  b->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 11px; }").arg(key, withAlpha(colour, 0.14).name(QColor::HexArgb)));
  return b;
}
}  // namespace

// The frame is built first because every listener added later ends in a render that touches those
// widgets. The listeners come next, and the database watches are opened last, once the business is
// known.
ProductDetailScreen::ProductDetailScreen(ProviderContainer& container, ProductDetailArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)), statuses_(parseStockInStatuses(std::nullopt)),
      stage_(new VariationStage(this)) {
  setObjectName(QStringLiteral("ProductDetailScreen"));
  buildUi();
  // With no database there is nothing to listen to. One render is still asked for, and as perm()
  // then refuses every key, no right is taken as given.
  if (!db()) {
    scheduleRender();
    return;
  }
  biz_ = container.read(activeBusinessIdProvider).value();
  // An empty id is turned into no id, so a plain test of biz_ is enough wherever the business is
  // needed below.
  if (biz_ && biz_->isEmpty()) biz_.reset();
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    if (!cell.value().hasValue()) return;
    currency_ = businessCurrencyIn(cell.value().value(), biz_);
    scheduleRender();
  }, true);
  if (biz_) {
    container.listen(productFormCreateLayoutProvider(ProductFormLayoutKey{*biz_}), this,
                     [this](AsyncCell<ProductFormLayout>& cell) {
                       if (!cell.value().hasValue()) return;
                       // Units count as shown unless the layout has a "unit" entry that is off.
                       // The reset before the loop matters: a new layout may lack the entry, and
                       // the former answer would otherwise stay.
                       unitsHidden_ = false;
                       for (const LayoutEntry& e : cell.value().value())
                         if (e.id == u"unit") unitsHidden_ = !e.on;
                       scheduleRender();
                     }, true);
  }
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Rights are watched: a right granted or taken while the page is open shows or hides
  // the product, its figures, actions and menu at once.
  QStringList keys = productAccessKeys();
  // The access keys may already contain some of these, and the test below keeps a right from
  // getting two listeners and so two renders for one change.
  for (const char* k : {"view_cost", "view_buy_rate", "view_profit", "view_supplier_name", "manage_stock", "edit_product",
                        "view_stock_history", "manage_showcase", "add_product", "delete_product"})
    if (!keys.contains(QLatin1String(k))) keys << QString::fromLatin1(k);
  for (const QString& key : keys)
    container.listen(hasPermProvider(key), this, [this](bool&) {
      // The watches are brought in line before the render is scheduled. For a right that has no
      // bearing on them, such as edit_product, this call returns early and only the render
      // follows.
      watchSources();
      scheduleRender();
    });
  watchSources();
  scheduleRender();
}

ProductDetailScreen::~ProductDetailScreen() = default;

AppDb* ProductDetailScreen::db() const { return productPageDb(container_); }

// The answer is read at each call and not kept, so callers see a right as it stands now. With the
// container or the database gone, every right is refused.
bool ProductDetailScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

bool ProductDetailScreen::hasAccess() const {
  return mayOpenProducts([this](const QString& k) { return perm(k); });
}

QString ProductDetailScreen::money(qint64 paisa) const { return formatPaisa(paisa, currency_); }

void ProductDetailScreen::watchSources() {
  AppDb* d = db();
  const bool access = hasAccess();
  const bool costs = perm(QStringLiteral("view_cost")) || perm(QStringLiteral("view_buy_rate")) || perm(QStringLiteral("view_profit"));
  // The two answers form a short key: "10" is a user who may open products but sees no cost
  // figures. While the key stays the same the running watches are left alone; opening them again
  // on every right change would drop the loaded facts for nothing.
  const QString rights = QString::number(access) + QString::number(costs);
  if (rights == watchedRights_) return;
  watchedRights_ = rights;
  // Nothing of the product is read for a user without any product right.
  if (!d || !access) {
    productWatch_.reset();
    factsWatch_.reset();
    facts_.reset();
    return;
  }
  productWatch_ = Phase5Queries(*d).watchProduct(args_.id);
  productWatch_->listen(this, [this](const std::optional<db::Product>& p) {
    product_ = p;
    // Set even when the watch delivers no product, which tells "looked up and not there" from "not
    // looked up yet".
    productLoaded_ = true;
    scheduleRender();
  });
  // The old facts go before a new watch is opened, so cost figures are not left standing after the
  // right to them is taken. Without a cost right they stay empty, and with them the stock value
  // and the staff lines disappear.
  factsWatch_.reset();
  facts_.reset();
  if (costs) {
    factsWatch_ = ProductCostQueries(*d).watchProductCostFacts(args_.id, biz_);
    factsWatch_->listen(this, [this](const CostFacts& f) {
      facts_ = f;
      scheduleRender();
    });
  }
  ProductVariantQueries variants(*d);
  rateWatch_ = variants.watchRate(args_.id, std::nullopt);
  rateWatch_->listen(this, [this](const std::optional<db::ProductRate>& r) {
    rate_ = r;
    scheduleRender();
  });
  variantsWatch_ = variants.watchVariants(args_.id);
  variantsWatch_->listen(this, [this](const QList<db::ProductVariant>& v) {
    variants_ = v;
    scheduleRender();
  });
  pendingWatch_ = Phase5Queries(*d).watchPendingIntakeForProduct(args_.id);
  pendingWatch_->listen(this, [this](const QList<PendingIntakeRow>& rows) {
    pending_ = rows;
    scheduleRender();
  });
  if (biz_ && container_) {
    // The business's stock-in statuses name the pending lines; the built-in two until
    // the list is read.
    statusesWatch_ = container_->read(userPrefsProvider).watch(stockInStatusesKey(*biz_));
    statusesWatch_->listen(this, [this](const std::optional<QString>& text) {
      statuses_ = parseStockInStatuses(text);
      scheduleRender();
    });
  }
  // Folders belong to a business, so without one the list is not watched here. The folders serve
  // the path under the price and the icon beside it.
  if (biz_) {
    folderRepo_ = std::make_unique<FolderRepo>(*d);
    foldersWatch_ = folderRepo_->watchFolders(*biz_);
    foldersWatch_->listen(this, [this](const QList<db::ProductFolder>& f) {
      folders_ = f;
      scheduleRender();
    });
  }
}

// ---- building ----------------------------------------------------------------------

void ProductDetailScreen::buildUi() {
  // Only the frame is made here: the bar, the lock view and a scroll area around an empty column.
  // The cards are put into that column by rebuildBody and replaced there, so widgets that must
  // last belong in this method and not in the column.
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  const ProductPageBar pageBar = productPageBar(this, QStringLiteral("productDetailBack"));
  QWidget* bar = pageBar.bar;
  QHBoxLayout* bl = pageBar.row;
  title_ = pageBar.title;
  title_->setObjectName(QStringLiteral("productDetailTitle"));
  moreBtn_ = new QPushButton(bar);
  moreBtn_->setObjectName(QStringLiteral("productDetailMore"));
  moreBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  moreBtn_->setFixedSize(40, 40);
  connect(moreBtn_, &QPushButton::clicked, this, [this] { openMenu(); });
  bl->addWidget(moreBtn_);
  root->addWidget(bar);

  lock_ = productLockView(this, root, QStringLiteral("productDetailLockIcon"), QStringLiteral("productDetailLocked"));

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("productDetailScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_ = new QWidget;
  column_ = new QVBoxLayout(page_);
  column_->setContentsMargins(16, 8, 16, 24);
  column_->setSpacing(14);
  scroll_->setWidget(page_);
  // render shows and hides the scroll area through its parent widget, so it has to sit in a
  // wrapper of its own. Placed straight in the screen, the same call would hide the whole page,
  // bar included.
  root->addWidget(new DeskPage(scroll_, 760, this), 1);
}

QString ProductDetailScreen::titleText() const { return product_ ? product_->name() : QString(); }
QString ProductDetailScreen::priceText() const { return product_ ? money(product_->pricePaisa()) : QString(); }
QString ProductDetailScreen::stockPillText() const { return product_ ? packQtyLabel(*product_, product_->stockCached()) : QString(); }

std::optional<QString> ProductDetailScreen::worthText() const {
  if (!facts_) return std::nullopt;
  // A worth of 0 is still shown when a cost is known: a sold-out product with an average cost
  // reads as zero money. With no value and neither cost there is nothing to tell, and the line is
  // left out.
  if (facts_->onHandValuePaisa == 0 && !facts_->avgCostPaisa && !facts_->lastCostPaisa) return std::nullopt;
  return money(facts_->onHandValuePaisa);
}

std::optional<QString> ProductDetailScreen::folderPath() const {
  return product_ ? productFolderPath(*product_, folders_) : std::nullopt;
}

// Low and out come from one state and cannot appear together, while the showcase badge can stand
// beside either. topCard tests the same conditions itself when it draws the pills, so a new badge
// has to be added in both places.
QStringList ProductDetailScreen::badges() const {
  QStringList out;
  if (!product_) return out;
  const Strings& s = currentStrings();
  if (product_->isVisibleInShowcase()) out << keyedText(s, "showcaseBadge", "In showcase");
  const ProductStockState st = productStockState(product_->stockCached(), product_->lowStockThreshold());
  if (st == ProductStockState::low) out << keyedText(s, "lowStock", "Low stock");
  if (st == ProductStockState::out) out << keyedText(s, "outOfStock", "Out of stock");
  return out;
}

// The keys serve twice: quickActions picks icon, text and action by them and also uses them as the
// tiles' object names. A key added here without a branch there would give a tile that is blank and
// does nothing. An empty list leaves the whole row out of the page.
QStringList ProductDetailScreen::quickActionKeys() const {
  QStringList keys;
  // Stock out and labels come from their own areas: no tile until they are there.
  const ProductHooks hooks = container_ && db() ? container_->read(productHooksProvider) : ProductHooks{};
  if (perm(QStringLiteral("manage_stock"))) keys << QStringLiteral("pd-act-stock-in");
  if (perm(QStringLiteral("manage_stock")) && hooks.stockOut) keys << QStringLiteral("pd-act-stock-out");
  if (perm(QStringLiteral("edit_product")) && hooks.printLabels) keys << QStringLiteral("pd-act-labels");
  if (perm(QStringLiteral("view_stock_history"))) keys << QStringLiteral("pd-act-history");
  return keys;
}

QList<ProductDetailLine> ProductDetailScreen::rateLines() const {
  QList<ProductDetailLine> out;
  if (!product_) return out;
  const Strings& s = currentStrings();
  out << ProductDetailLine{keyedText(s, "rateSale", "Selling rate"), money(product_->pricePaisa()), true};
  if (rate_ && rate_->wholesalePricePaisa())
    out << ProductDetailLine{keyedText(s, "rateWholesale", "Wholesale rate"), money(*rate_->wholesalePricePaisa())};
  if (rate_ && rate_->minPricePaisa()) out << ProductDetailLine{keyedText(s, "rateLowest", "Lowest rate"), money(*rate_->minPricePaisa())};
  const bool buy = perm(QStringLiteral("view_buy_rate"));
  const bool profit = perm(QStringLiteral("view_profit"));
  // view_cost alone is enough to load the facts for the stock value, but it opens no line here:
  // the staff part needs view_buy_rate or view_profit.
  if ((buy || profit) && facts_) {
    // The dash in place of a label is a marker, not a text to show. rebuildBody looks for exactly
    // this character and draws a divider and a lock row, so both places have to change together.
    out << ProductDetailLine{QStringLiteral("—"), keyedText(s, "staffOnly", "STAFF ONLY")};
    if (buy && facts_->lastCostPaisa) out << ProductDetailLine{keyedText(s, "lastKharid", "Last buying rate"), money(*facts_->lastCostPaisa)};
    if (buy && facts_->avgCostPaisa) out << ProductDetailLine{keyedText(s, "avgCost", "Average buying rate"), money(*facts_->avgCostPaisa)};
    // Profit asks for its own right only: a user with view_profit but not view_buy_rate gets the
    // margin without the average rate behind it. Without an average cost there is no line, as the
    // margin could not be worked out.
    if (profit && facts_->avgCostPaisa) {
      const ProductProfit pr = productProfit(product_->pricePaisa(), *facts_->avgCostPaisa);
      QString v = money(pr.marginPaisa);
      // The percentage may be missing, and then the amount stands alone.
      if (pr.percent) v += QStringLiteral(" · ") + QString::number(*pr.percent) + u'%';
      out << ProductDetailLine{s[Txt::profit], v, true};
    }
  }
  return out;
}

QList<ProductDetailLine> ProductDetailScreen::detailLines() const {
  QList<ProductDetailLine> out;
  if (!product_) return out;
  const Strings& s = currentStrings();
  for (const ProductDetailRow& r : productDetailRows(*product_, unitsHidden_)) {
    // The key of a row doubles as the key of its text, except for the barcode, whose label is
    // fixed. A key with no text gets an empty label, so a new detail row needs a matching string.
    const QString label = r.key == u"barcode" ? QStringLiteral("Barcode") : keyedText(s, r.key.toUtf8().constData(), "");
    out << ProductDetailLine{label, r.value};
  }
  return out;
}

QStringList ProductDetailScreen::variantLines() const {
  QStringList out;
  if (!product_) return out;
  const Strings& s = currentStrings();
  for (const auto& v : variants_) {
    QString line = v.name();
    if (v.pricePaisa()) {
      line += QStringLiteral(" · ") + money(*v.pricePaisa());
      // The sign is written by hand so that money() gets a positive amount: a product at 50000
      // paisa and a variant at 45000 differ by -5000, shown as a minus sign and money(5000). Equal
      // prices add nothing. rebuildBody works this out again for the card's rows, so a change of
      // rule belongs in both.
      const qint64 diff = *v.pricePaisa() - product_->pricePaisa();
      if (diff > 0) line += QStringLiteral(" +") + money(diff);
      if (diff < 0) line += QStringLiteral(" \u2212") + money(-diff);
    }
    // Stock at or below zero reads as out of stock, so a negative count is not shown as a number.
    // The product serves as the pack for the variant's quantity.
    line += QStringLiteral(" | ") + (v.stockCached() <= 0 ? keyedText(s, "outOfStock", "Out of stock") : packQtyLabel(*product_, v.stockCached()));
    out << line;
  }
  return out;
}

// Gives exactly one entry for each pending line, in the same order. openPendingLine uses a row's
// index directly in pending_, so leaving out or sorting entries here would open the wrong bill.
// The rights are applied at this point, so a hidden supplier or amount reaches neither the card
// nor pendingLines.
QList<ProductDetailScreen::PendingRowTexts> ProductDetailScreen::pendingRows() const {
  QList<PendingRowTexts> out;
  const Strings& s = currentStrings();
  const bool buy = perm(QStringLiteral("view_buy_rate"));
  const bool supplier = perm(QStringLiteral("view_supplier_name"));
  for (const auto& r : pending_) {
    PendingRowTexts row;
    row.purchaseId = r.purchaseId;
    row.status = stockInStatusLabelFor(s, r.status.value_or(QString()), statuses_);
    // A status that yields no label still needs a word, since the row starts with it.
    if (row.status.isEmpty()) row.status = keyedText(s, "siiStatusPending", "Pending");
    // The unit is added only behind a quantity; without a quantity the whole part stays empty and
    // the card draws no label for it.
    if (r.qty) {
      row.qty = QStringLiteral("· ") + formatQty(*r.qty);
      const QString unit = r.unit.value_or(QString()).trimmed();
      if (!unit.isEmpty()) row.qty += QLatin1Char(' ') + unit;
    }
    QStringList second;
    const QString bill = r.billNo.value_or(QString()).trimmed();
    if (!bill.isEmpty()) second << QStringLiteral("#") + bill;
    const QString name = r.supplierName.value_or(QString()).trimmed();
    if (!name.isEmpty() && supplier) second << name;
    // The date is added to every row, so the second line is never empty. Joining a list leaves no
    // stray separators: without a bill number and supplier the date stands alone, with both it
    // reads "#bill · supplier · date".
    second << formatDate(r.purchaseDate);
    row.second = second.join(QStringLiteral(" · "));
    // An amount of 0 is treated as not known and stays empty, as it does for a user without the
    // buying-rate right.
    if (buy && r.amountPaisa > 0) row.amount = money(r.amountPaisa);
    out << row;
  }
  return out;
}

// Flattens the rows to plain text. render puts the result in its signature, so a renamed status or
// a supplier name that becomes visible rebuilds the card even though pending_ itself is the same.
QStringList ProductDetailScreen::pendingLines() const {
  QStringList out;
  for (const PendingRowTexts& r : pendingRows()) {
    QString line = r.status + (r.qty.isEmpty() ? QString() : QLatin1Char(' ') + r.qty) + QStringLiteral(" | ") + r.second;
    if (!r.amount.isEmpty()) line += QStringLiteral(" | ") + r.amount;
    out << line;
  }
  return out;
}

void ProductDetailScreen::openPendingLine(int index) {
  // The list may have shrunk between drawing the row and the tap on it, so the index is checked
  // against the current one.
  if (!container_ || !product_ || index < 0 || index >= pending_.size()) return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (hooks.openPurchaseEdit) hooks.openPurchaseEdit(pending_[index].purchaseId, product_->id());
}

QCoro::Task<> ProductDetailScreen::addVariations() {
  QPointer<ProductDetailScreen> self(this);
  if (!container_ || !product_ || addingVariations_) co_return;
  // The business is asked for at this moment and not taken from biz_, which was read when the page
  // was made.
  const std::optional<QString> business = container_->read(activeBusinessIdProvider).value();
  if (!business || business->isEmpty()) co_return;
  // The flag turns a second call away and disables the button. Clearing the signature makes the
  // next render rebuild the body whatever else is unchanged, so the button greys out while the
  // picker is open.
  addingVariations_ = true;
  bodySig_.clear();
  scheduleRender();
  QPointer<VariationStage> stage(stage_);
  auto adding = openAddVariations(this, *container_, *business, *product_, stage_);
  const bool ok = co_await adding;
  // The page may have been destroyed while the picker was open. From here on members are touched,
  // so nothing may come before this test.
  if (!self) co_return;
  addingVariations_ = false;
  if (ok) {
    // The used stage stays until the screen closes; the next run starts empty.
    if (stage) usedStages_ << stage.data();
    // Only a successful run gets a new stage; after a failure the same one stays in place for the
    // next try.
    stage_ = new VariationStage(this);
  } else {
    showSnack(this, pdText("formSaveFailed", "Could not save. Please try again."), SnackOptions{.error = true});
  }
  bodySig_.clear();
  scheduleRender();
}

// ---- menu and trash ----------------------------------------------------------------

QList<SheetAction> ProductDetailScreen::menuActions() {
  QList<SheetAction> actions;
  if (!product_) return actions;
  const Strings& s = currentStrings();
  const QString id = product_->id();
  // Both values are copied because the sheet can stay open while the watch replaces product_. The
  // showcase entry then does what its text said when the menu was opened, not the reverse of a
  // newer state.
  const bool shown = product_->isVisibleInShowcase();
  if (perm(QStringLiteral("manage_showcase")))
    actions << SheetAction{shown ? QStringLiteral("filled/storefront") : QStringLiteral("outlined/storefront"),
                           shown ? keyedText(s, "showcaseHide", "Hide from showcase") : s[Txt::showToCustomers],
                           {}, [this, shown] { setShowcase(!shown); }, {}, false, QStringLiteral("pdMenuShowcase")};
  if (perm(QStringLiteral("edit_product")))
    actions << SheetAction{QStringLiteral("round/edit"), s[Txt::pEdit], {},
                           [id] { AppRouter::instance().pushLocation(QStringLiteral("/product/") + id + QStringLiteral("/edit")); }, {},
                           false, QStringLiteral("pdMenuEdit")};
  if (perm(QStringLiteral("add_product")))
    actions << SheetAction{QStringLiteral("round/content_copy"), keyedText(s, "duplicate", "Make a copy"), {},
                           [id] {
                             // The id is a query value here, so it is encoded: an "&" in it would
                             // otherwise end the value and start another parameter.
                             AppRouter::instance().pushLocation(QStringLiteral("/product/new?copyOf=") +
                                                                QString::fromUtf8(QUrl::toPercentEncoding(id)));
                           },
                           {}, false, QStringLiteral("pdMenuCopy")};
  if (perm(QStringLiteral("delete_product")))
    actions << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteProduct], {},
                           [this] { spawn([](QPointer<ProductDetailScreen> self) -> QCoro::Task<> {
                                            // The guard comes in as a parameter and not as a
                                            // capture. A coroutine copies its parameters into its
                                            // own frame, while captures live in the lambda object,
                                            // which is a temporary and gone before a suspended
                                            // task resumes.
                                            if (self) co_await self->deleteProduct();
                                          }(this), this, QStringLiteral("delete product")); },
                           {}, true, QStringLiteral("pdMenuDelete")};
  return actions;
}

void ProductDetailScreen::openMenu() {
  const QList<SheetAction> actions = menuActions();
  // A user with none of the four menu rights gets no entries, and an empty sheet is not opened.
  if (actions.isEmpty()) return;
  spawn(showActionSheet(this, actions), this, QStringLiteral("product menu"));
}

void ProductDetailScreen::setShowcase(bool visible) {
  AppDb* d = db();
  // The right is asked for again, since it may have been taken away after the menu was built.
  if (!d || !product_ || !perm(QStringLiteral("manage_showcase"))) return;
  if (!runUserWrite(this, [&] { container_->read(productRepoProvider).setShowcaseVisible(product_->id(), visible); },
                    QStringLiteral("showcase change"), pdText("formSaveFailed", "Could not save. Please try again.")))
    return;
  // Reached only when the write went through. product_ is not altered here: its watch delivers the
  // changed row, and that redraws the badge and the menu text.
  if (container_) requestSync(*container_, this);
}

void ProductDetailScreen::openHistory() {
  if (!product_ || !container_) return;
  // The page is made with the navigation stack as its parent and then pushed onto it. Without a
  // stack around this screen, without the hook, or when the hook returns no page, the tap does
  // nothing.
  const auto& historyPage = container_->read(stockMoveHooksProvider).historyPage;
  if (NavStack* nav = NavStack::of(this); nav && historyPage)
    if (QWidget* page = historyPage(product_->id(), nav)) nav->pushPage(page, QStringLiteral("StockHistoryScreen"));
}

QCoro::Task<> ProductDetailScreen::stockOut() {
  QPointer<ProductDetailScreen> self(this);
  if (!product_ || !container_) co_return;
  // The hooks are copied into the coroutine's frame, so the function that was called still exists
  // while its task is being awaited.
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.stockOut) co_return;
  auto going = hooks.stockOut(this, *product_);
  const bool done = co_await going;
  // Only a finished movement is confirmed. A false result passes silently, and so does one that
  // comes after the page has gone.
  if (done && self) showSnack(this, pdText("moveDone", "Done"));
}

QCoro::Task<bool> ProductDetailScreen::deleteProduct() {
  QPointer<ProductDetailScreen> self(this);
  AppDb* d = db();
  if (!d || !product_ || deleting_ || !perm(QStringLiteral("delete_product"))) co_return false;
  // The id is copied before the question is asked, because the watch may change or empty product_
  // while the dialog is open. The write below uses this copy, so it trashes the product the user
  // was asked about.
  const QString id = product_->id();
  // Blocks a second question while one is open. It is lowered straight after the wait, before the
  // answer is looked at, so a user who says no can ask again later.
  deleting_ = true;
  const QStringList ids{id};
  const QString title = currentStrings()[Txt::deleteProduct];
  const bool ok = co_await confirmProductDelete(this, *d, ids, currentStrings()[Txt::moveProductToTrashQ], title, title);
  if (!self) co_return false;
  deleting_ = false;
  // The account may have closed while the dialog was open.
  d = db();
  if (!ok || !d) co_return false;
  if (!runUserWrite(this, [&] { container_->read(productRepoProvider).moveToTrash(id, currentActorId(), std::nullopt, true); },
                    QStringLiteral("product trash"), pdText("formSaveFailed", "Could not save. Please try again.")))
    co_return false;
  if (container_) requestSync(*container_, this);
  // The page is left only after the write succeeded; if it failed, the user stays on the product
  // and the caller gets false.
  AppRouter::instance().pop();
  co_return true;
}

// ---- rendering ---------------------------------------------------------------------

QWidget* ProductDetailScreen::topCard(QWidget* parent) {
  const SkyTokens& t = sky();
  const MoneyColors& m = qirvane::money();
  // product_ has to be set: render returns before rebuildBody when there is no product, and this
  // card relies on that.
  const db::Product& p = *product_;
  auto* card = new ProductPageCard(parent);
  card->setObjectName(QStringLiteral("pdTopCard"));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 16, 16, 16);
  l->setSpacing(10);
  const QStringList photos = productPhotoList(p);
  if (!photos.isEmpty() && container_) {
    // The strip is thrown away with every rebuild, so the chosen photo is remembered on the
    // screen. The index goes in, is read back in case the strip settled on another one, and is
    // updated on each change; without this every new stock figure would jump back to the first
    // photo.
    auto* gallery = new ProductGalleryStrip(*container_, photos, photoIndex_, card);
    photoIndex_ = gallery->index();
    gallery->onIndex = [this](int i) { photoIndex_ = i; };
    // The list is copied into the handler, which runs long after this method has returned.
    gallery->onTap = [this, photos](int i) { spawn(showImageGallery(this, photos, i), this, QStringLiteral("gallery")); };
    l->addWidget(gallery);
  }
  l->addWidget(pdLabel(card, p.name(), fontPx(22, 800), t.ink, 2));
  const ProductStockState st = productStockState(p.stockCached(), p.lowStockThreshold());
  const QColor stockColour = st == ProductStockState::out ? m.negative : st == ProductStockState::low ? t.warn : m.positive;
  auto* priceRow = new QWidget(card);
  auto* pr = new QHBoxLayout(priceRow);
  pr->setContentsMargins(0, 0, 0, 0);
  auto* price = pdLabel(priceRow, priceText(), fontPx(22, 800), t.accent);
  price->setObjectName(QStringLiteral("pdPrice"));
  pr->addWidget(price, 1);
  auto* pill = new QLabel(stockPillText(), priceRow);
  pill->setObjectName(QStringLiteral("pdStockPill"));
  pill->setFont(fontPx(13, 700));
  pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 4px 12px; }")
                          .arg(stockColour.name(), withAlpha(stockColour, 0.14).name(QColor::HexArgb)));
  pr->addWidget(pill);
  l->addWidget(priceRow);
  if (const auto worth = worthText()) {
    auto* w = new QWidget(card);
    w->setObjectName(QStringLiteral("pd-worth"));
    auto* wl = new QHBoxLayout(w);
    wl->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(w);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/account_balance_wallet"), 18, t.muted));
    wl->addWidget(icon);
    wl->addWidget(pdLabel(w, pdText("stockValue", "Stock value"), fontPx(13, 600), t.muted), 1);
    wl->addWidget(pdLabel(w, *worth, fontPx(14, 800), t.ink));
    l->addWidget(w);
  }
  auto* tags = new ChipFlow(card, 6);
  if (const auto path = folderPath()) {
    auto* tag = new QWidget(tags);
    auto* tl = new QHBoxLayout(tag);
    tl->setContentsMargins(0, 3, 6, 3);
    tl->setSpacing(4);
    auto* icon = new QLabel(tag);
    icon->setObjectName(QStringLiteral("pdFolderPathIcon"));
    // The product's own folder lends its icon and look colour; a category alone, or a
    // folder no longer listed, keeps a plain folder in the muted colour.
    const db::ProductFolder* own = nullptr;
    // own points into folders_ and is used at once for the icon; it must not be kept, since the
    // next delivery of the folder watch replaces the list.
    if (p.folderId())
      for (const auto& f : folders_)
        if (f.id() == *p.folderId()) own = &f;
    icon->setPixmap(own ? IconRegistry::pixmap(folderIconOf(own->icon()), 15, folderLook(t, *own).first)
                        : IconRegistry::pixmap(QStringLiteral("outlined/folder"), 15, t.muted));
    tl->addWidget(icon);
    tl->addWidget(pdLabel(tag, *path, fontPx(12, 600), t.muted));
    tag->setObjectName(QStringLiteral("pdFolderPath"));
    tags->add(tag);
  }
  const Strings& s = currentStrings();
  if (p.isVisibleInShowcase())
    tags->add(pdBadge(tags, QStringLiteral("outlined/storefront"), keyedText(s, "showcaseBadge", "In showcase"), t.accent,
                      QStringLiteral("pdBadgeShowcase")));
  if (st == ProductStockState::low)
    tags->add(pdBadge(tags, QStringLiteral("round/warning_amber"), keyedText(s, "lowStock", "Low stock"), t.warn,
                      QStringLiteral("pdBadgeLow")));
  if (st == ProductStockState::out)
    tags->add(pdBadge(tags, QStringLiteral("round/remove_shopping_cart"), keyedText(s, "outOfStock", "Out of stock"), m.negative,
                      QStringLiteral("pdBadgeOut")));
  // With no folder path and no badge the flow is deleted and not merely left out of the layout. It
  // is already a child of the card and would otherwise remain there as an empty widget that
  // nothing positions.
  if (!tags->items().isEmpty()) l->addWidget(tags);
  else delete tags;
  return card;
}

QWidget* ProductDetailScreen::quickActions(QWidget* parent) {
  const SkyTokens& t = sky();
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("pdQuickActions"));
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  const QString id = product_->id();
  // Each round only picks icon, text, colour and action for its key; the tile itself is built the
  // same way for all of them below. The tiles share the width equally through the stretch of 1.
  for (const QString& key : quickActionKeys()) {
    QString icon, label;
    QColor colour;
    std::function<void()> tap;
    if (key == u"pd-act-stock-in") {
      icon = QStringLiteral("round/south_west");
      label = pdText("moveIn", "Stock in");
      colour = qirvane::money().positive;
      // The hook is looked up at the tap and not while building, so the tile uses the one in place
      // at that time. The container is tested first because the tile may outlive it.
      tap = [this, id] {
        if (!container_) return;
        if (const auto& stockIn = container_->read(stockMoveHooksProvider).productStockIn) stockIn(this, id);
      };
    } else if (key == u"pd-act-stock-out") {
      icon = QStringLiteral("round/north_east");
      label = pdText("moveOut", "Stock out");
      colour = qirvane::money().negative;
      tap = [this] { spawn(stockOut(), this, QStringLiteral("stock out")); };
    } else if (key == u"pd-act-labels") {
      icon = QStringLiteral("round/qr_code_2");
      label = pdText("labelAction", "Label");
      colour = qirvane::money().zero;
      tap = [this] {
        // The tile was built for a loaded product, but a delivery since then may have emptied
        // product_, so it is tested before it is dereferenced.
        if (!product_ || !container_) return;
        const ProductHooks h = container_->read(productHooksProvider);
        if (h.printLabels) spawn(h.printLabels(this, {*product_}), this, QStringLiteral("labels"));
      };
    } else if (key == u"pd-act-history") {
      icon = QStringLiteral("outlined/history");
      label = pdText("ledgerTitle", "Stock history");
      colour = t.accent;
      tap = [this] { openHistory(); };
    }
    auto* tile = new TapTile(tap, row);
    tile->setObjectName(key);
    tile->setMinimumHeight(78);
    auto* tl = new QVBoxLayout(tile);
    tl->setContentsMargins(8, 10, 8, 10);
    tl->setSpacing(6);
    auto* i = new QLabel(tile);
    i->setPixmap(IconRegistry::pixmap(icon, 24, colour));
    i->setAlignment(Qt::AlignCenter);
    tl->addWidget(i);
    // The label centred under the icon, on at most two lines.
    AutoTextContent look = labelContent(label, fontPx(12.5, 700), t.ink, 2);
    look.align = Qt::AlignHCenter;
    auto* text = new AutoText(std::move(look), tile);
    text->setObjectName(key + QStringLiteral("Label"));
    tl->addWidget(text);
    l->addWidget(tile, 1);
  }
  return row;
}

void ProductDetailScreen::rebuildBody() {
  // takeAt hands over the layout item and not the widget, so both have to be released. Widgets go
  // through deleteLater, so one that is still handling an event is not destroyed under it.
  // Stretches come out of the loop as well and have no widget.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // These pointers refer to widgets that were just given up for deletion. They are cleared at once
  // because the variations card is not built again when there are no variants, and its pointers
  // would then dangle.
  topPulse_ = nullptr;
  variationsBlock_ = nullptr;
  variationsPulse_ = nullptr;
  const SkyTokens& t = sky();
  const MoneyColors& m = qirvane::money();
  const Strings& s = currentStrings();
  // Adds a heading and an empty card to the column and returns the card with its layout for the
  // caller to fill. Cards appear in the order of these calls, so moving a section means moving its
  // call.
  const auto block = [&](const QString& heading, const QString& key) {
    auto* head = pdLabel(page_, heading, fontPx(13, 800), t.muted);
    column_->addWidget(head);
    auto* card = new ProductPageCard(page_);
    card->setObjectName(key);
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(16, 10, 16, 10);
    cl->setSpacing(2);
    column_->addWidget(card);
    return std::pair<QWidget*, QVBoxLayout*>{card, cl};
  };

  QWidget* top = topCard(page_);
  topPulse_ = new HighlightPulse(top, 16, page_);
  auto* pulseLayout = new QVBoxLayout(topPulse_);
  pulseLayout->setContentsMargins(0, 0, 0, 0);
  pulseLayout->addWidget(top);
  // Only the first build counts as a landing. Later rebuilds, for a new stock figure say, find
  // landed_ set and do not glow again. The glow also needs a focus that names this very product.
  const bool landing = !landed_;
  landed_ = true;
  topPulse_->setActive(landing && args_.focus && args_.focus->isA(QStringLiteral("product"), args_.id));
  column_->addWidget(topPulse_);
  if (!quickActionKeys().isEmpty()) column_->addWidget(quickActions(page_));

  // Variants.
  if (!variants_.isEmpty()) {
    auto [card, cl] = block(keyedText(s, "abVariations", "Variations"), QStringLiteral("pd-variations"));
    variationsBlock_ = card;
    for (int i = 0; i < variants_.size(); ++i) {
      const auto& v = variants_[i];
      if (i > 0) cl->addWidget(productPageDivider(card));
      auto* row = new QWidget(card);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 6, 0, 6);
      auto* left = new QVBoxLayout;
      left->setSpacing(2);
      left->addWidget(pdLabel(row, v.name(), fontPx(14, 700), t.ink));
      if (v.pricePaisa()) {
        auto* pl = new QHBoxLayout;
        pl->setSpacing(6);
        pl->addWidget(pdLabel(row, money(*v.pricePaisa()), fontPx(12.5, 600), t.muted));
        // Dearer than the product is green with a plus, cheaper is red with a minus; for an equal
        // price only the price itself is drawn.
        const qint64 diff = *v.pricePaisa() - product_->pricePaisa();
        if (diff != 0)
          pl->addWidget(pdLabel(row, (diff > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + money(std::abs(diff)), fontPx(12.5, 700),
                                diff > 0 ? m.positive : m.negative));
        pl->addStretch(1);
        left->addLayout(pl);
      }
      rl->addLayout(left, 1);
      const bool out = v.stockCached() <= 0;
      rl->addWidget(pdLabel(row, out ? keyedText(s, "outOfStock", "Out of stock") : packQtyLabel(*product_, v.stockCached()),
                            fontPx(13.5, 700), out ? m.negative : t.ink));
      cl->addWidget(row);
    }
    if (perm(QStringLiteral("edit_product"))) {
      auto* add = new QPushButton(card);
      add->setObjectName(QStringLiteral("pdAddVariations"));
      add->setProperty("qirvaneButton", QStringLiteral("text"));
      add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.primary, devicePixelRatioF())));
      add->setText(keyedText(s, "varAddDoor", "Add variations"));
      // The running flag is part of the signature, so the button is built again, and usable again,
      // when the picker has finished.
      add->setEnabled(!addingVariations_);
      connect(add, &QPushButton::clicked, this, [this] { spawn(addVariations(), this, QStringLiteral("add variations")); });
      cl->addWidget(add, 0, Qt::AlignLeft);
    }
    // The card glows on a landing for one of its variants, and comes into view.
    const int at = column_->indexOf(card);
    // block() has already put the card in the column, so its position is read first and the glow
    // frame is inserted there. Adding the card to the frame's layout then takes it out of the
    // column, since a widget sits in one layout at a time. With the position read afterwards, the
    // card could no longer be found.
    variationsPulse_ = new HighlightPulse(card, 16, page_);
    auto* vl = new QVBoxLayout(variationsPulse_);
    vl->setContentsMargins(0, 0, 0, 0);
    column_->insertWidget(at, variationsPulse_);
    vl->addWidget(card);
    variationsPulse_->setObjectName(QStringLiteral("pdVariationsPulse"));
    // Reads the flag before it is lowered a few lines on; the other way round the glow would never
    // start. The flag stays up through builds without variants, so a landing on a variant waits
    // until the variants have been read.
    variationsPulse_->setActive(variantLanding_ && args_.variant && !args_.variant->isEmpty());
    if (variantLanding_ && args_.variant && !args_.variant->isEmpty()) {
      variantLanding_ = false;
      // The scroll is handed a function that asks for the target when needed. A rebuild in between
      // deletes this widget, and the guard then gives null and not a dangling pointer.
      QPointer<QWidget> target(variationsPulse_);
      scrollToFocus([target]() -> QWidget* { return target; }, 0.12, this);
    }
  }

  // Goods bought and not received yet.
  if (!pending_.isEmpty()) {
    auto [card, cl] = block(keyedText(s, "pdPendingTitle", "Pending"), QStringLiteral("pd-pending"));
    const QList<PendingRowTexts> rows = pendingRows();
    for (int i = 0; i < rows.size(); ++i) {
      if (i > 0) cl->addWidget(productPageDivider(card));
      const PendingRowTexts& r = rows[i];
      // The whole row opens the line's bill.
      auto* row = new TapTile([this, i] { openPendingLine(i); }, card);
      row->setObjectName(QStringLiteral("pdPendingRow_") + QString::number(i));
      row->setFlat(true);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 6, 0, 6);
      rl->setSpacing(8);
      auto* left = new QVBoxLayout;
      left->setSpacing(2);
      auto* first = new QHBoxLayout;
      first->setSpacing(4);
      first->addWidget(pdLabel(row, r.status, fontPx(13.5, 700), t.primary));
      if (!r.qty.isEmpty()) first->addWidget(pdLabel(row, r.qty, fontPx(13.5, 500), t.ink));
      first->addStretch(1);
      left->addLayout(first);
      left->addWidget(pdLabel(row, r.second, fontPx(12, 500), t.muted));
      rl->addLayout(left, 1);
      if (!r.amount.isEmpty()) {
        QWidget* amount = pdLabel(row, r.amount, fontPx(13.5, 800), t.ink);
        amount->setObjectName(QStringLiteral("pdPendingAmount"));
        rl->addWidget(amount);
      }
      auto* chevron = new QLabel(row);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted, devicePixelRatioF()));
      rl->addWidget(chevron);
      // Makes texts and chevron let the mouse through, so a click on any of them lands on the row.
      // It has to come after the last child is added, since only children that exist by then are
      // found.
      for (QWidget* w : row->findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
      cl->addWidget(row);
    }
  }

  // Rates: always shown.
  {
    auto [card, cl] = block(keyedText(s, "ratesTitle", "Rates"), QStringLiteral("pd-rates"));
    for (const ProductDetailLine& line : rateLines()) {
      // The marker line from rateLines: it becomes a divider and a small lock row, and the loop
      // moves on so the dash itself is not printed.
      if (line.label == u"—") {
        cl->addWidget(productPageDivider(card));
        auto* staff = new QWidget(card);
        auto* sl = new QHBoxLayout(staff);
        sl->setContentsMargins(0, 6, 0, 2);
        sl->setSpacing(4);
        auto* lock = new QLabel(staff);
        lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 13, t.muted));
        sl->addWidget(lock);
        sl->addWidget(pdLabel(staff, line.value, fontPx(11, 800), t.muted), 1);
        cl->addWidget(staff);
        continue;
      }
      std::optional<QColor> colour;
      // The profit line is recognised by its translated label, so it must come from the same
      // string rateLines used. The sign picks the colour: a price of 900 against an average cost
      // of 1000 gives -100 and is red, while breaking even counts as positive.
      if (line.label == s[Txt::profit] && facts_ && facts_->avgCostPaisa)
        colour = product_->pricePaisa() - *facts_->avgCostPaisa < 0 ? m.negative : m.positive;
      cl->addWidget(pdLine(card, line, colour));
    }
  }

  const QString description = product_->description().value_or(QString()).trimmed();
  if (!description.isEmpty()) {
    auto [card, cl] = block(s[Txt::description], QStringLiteral("pd-description"));
    cl->addWidget(pdLabel(card, description, fontPx(14, 500), t.ink, 40));
  }

  const QList<ProductExtraRow> extras = productExtraRows(*product_);
  if (!extras.isEmpty()) {
    auto [card, cl] = block(keyedText(s, "detailsTitle", "More about it"), QStringLiteral("pd-more"));
    for (const ProductExtraRow& e : extras) {
      if (!e.photo) {
        cl->addWidget(pdLine(card, ProductDetailLine{e.label, e.value}));
        continue;
      }
      auto* row = new QWidget(card);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 4, 0, 4);
      rl->addWidget(pdLabel(row, e.label, fontPx(13, 500), t.muted, 2), 1);
      if (container_) {
        auto* thumb = new R2Image(*container_, e.value, ImageFit::cover, true, row);
        thumb->setFixedSize(48, 48);
        // Copied for the handler, because the list that e belongs to is gone by the time the photo
        // is clicked.
        const QString key = e.value;
        new ClickWatch(thumb, [this, key] { spawn(showImageGallery(this, {key}, 0), this, QStringLiteral("photo")); });
        rl->addWidget(thumb);
      }
      cl->addWidget(row);
    }
  }

  const QList<ProductDetailLine> details = detailLines();
  if (!details.isEmpty()) {
    auto [card, cl] = block(s[Txt::details], QStringLiteral("pd-details"));
    for (const ProductDetailLine& line : details) cl->addWidget(pdLine(card, line));
  }
  // Takes up the spare height so a short page keeps its cards at the top and does not spread them
  // out. It has to be the last item, and the loop at the start of this method removes it again.
  column_->addStretch(1);
}

// Decides between three states in a fixed order: no right, no product, and the product itself. The
// first two return before the signature is touched, so when the page comes back with nothing
// changed, the cards still in the column are shown without a rebuild.
void ProductDetailScreen::render() {
  const SkyTokens& t = sky();
  const bool access = hasAccess();
  const Strings& s = currentStrings();
  // The bar's icons are pictures drawn in the theme's ink colour, so they are made again on every
  // render; kept from the first one, they would have the wrong colour after a theme change.
  moreBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 22, t.ink)));
  if (auto* back = findChild<QPushButton*>(QStringLiteral("productDetailBack")))
    back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, t.ink)));
  // The right is tested before the product, because product_ may still hold a row that was loaded
  // before the right was taken away.
  if (!access) {
    title_->setContent(labelContent(s[Txt::navProducts], fontPx(19, 800), t.ink));
    moreBtn_->hide();
    scroll_->parentWidget()->hide();
    lock_.show(s[Txt::noAccessToThis]);
    return;
  }
  lock_.hide();
  if (!product_) {
    // Not loaded, or no row has that id: a bare bar over an empty page.
    title_->setContent(labelContent(QString(), fontPx(19, 800), t.ink));
    moreBtn_->hide();
    scroll_->parentWidget()->hide();
    return;
  }
  title_->setContent(labelContent(product_->name(), fontPx(19, 800), t.ink));
  moreBtn_->setVisible(true);
  scroll_->parentWidget()->show();
  // The blocks are built again only when what they show changed.
  QStringList sig{QString::fromStdString(product_->toJson().dump()), currency_, QString::number(unitsHidden_),
                  appLanguageName(s.language()), t.card.name(), QString::number(hasAccess())};
  // The body is rebuilt only when this list changes. A right, setting or figure that a card comes
  // to depend on therefore has to be added here, or the card keeps its old content until something
  // else in the list changes.
  for (const char* k : {"view_buy_rate", "view_profit", "view_supplier_name", "manage_stock"})
    sig << QString::number(perm(QString::fromLatin1(k)));
  // An unset cost is written as -1, which keeps it apart from a cost of 0: the first hides a line,
  // the second shows it. Without facts nothing is added, so their arrival or loss alters the list
  // as well.
  if (facts_) sig << QString::number(facts_->onHandValuePaisa) << QString::number(facts_->avgCostPaisa.value_or(-1))
                  << QString::number(facts_->lastCostPaisa.value_or(-1));
  if (rate_) sig << QString::fromStdString(rate_->toJson().dump());
  for (const auto& v : variants_) sig << QString::fromStdString(v.toJson().dump());
  sig << pendingLines() << QString::number(addingVariations_) << QString::number(perm(QStringLiteral("edit_product")));
  // A folder's name and parent decide the path, its icon and colour the picture beside it.
  // Renaming a parent folder changes the path too, so all folders are included and not just the
  // product's own.
  for (const auto& f : folders_)
    sig << f.id() + f.name() + f.parentId().value_or(QString()) + u'|' + f.icon().value_or(QString()) + u'|' + f.color().value_or(QString());
  // The parts are joined with a control character that ordinary text does not contain, so "ab" and
  // "c" do not give the same signature as "a" and "bc".
  const QString joined = sig.join(u'\x1f');
  if (joined != bodySig_) {
    bodySig_ = joined;
    rebuildBody();
  }
}

// ---- registration ------------------------------------------------------------------

void registerProductDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductDetailScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The id says which product to watch, the focus decides whether the top card
                   // glows, and the variant, when there is one, sends the landing to the
                   // variations card. The new screen belongs to the parent passed in.
                   ProductDetailArgs a;
                   a.id = match.args.str(QStringLiteral("id"));
                   a.focus = match.args.focus();
                   a.variant = match.args.optStr(QStringLiteral("variant"));
                   return new ProductDetailScreen(c, a, parent);
                 });
}

}  // namespace qirvane
