/*
 * Lets the user scan many items in a row and hands back the list. openItemScanner() creates one
 * shared session and gives the scanner hook two callbacks: one answers each code, the other builds
 * the panel over the camera. An answer resolves the code, asks for a variant or a new product
 * where needed, and adds the result to the session. The session's changed signal makes the panel
 * redraw, and its remove buttons edit the session the same way. The list lives in memory only, and
 * the caller receives it once the scanner has finished.
 */
#include "features/stock/stock_item_scanner.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/variant_repo.h"
#include "core/stock/scan_resolver.h"
#include "core/theme/icons.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/stock/stock_move_hooks.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {

QString scText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// A miss carries a count of 0 and may have a label to show; a hit, built in itemScanAnswer(),
// carries 1.
ScanAck scanMiss(std::optional<QString> label = std::nullopt) { return ScanAck{false, std::move(label), 0}; }

QLabel* whiteLabel(QWidget* parent, const QString& text, qreal px, int weight, qreal alpha = 1.0) {
  auto* l = new QLabel(text, parent);
  l->setFont(controls::fontPx(px, weight));
  QPalette p = l->palette();
  QColor white(Qt::white);
  white.setAlphaF(alpha);
  p.setColor(QPalette::WindowText, white);
  l->setPalette(p);
  return l;
}

}  // namespace

// ---- session ------------------------------------------------------------------------------

PickedItem ItemScanSession::add(const db::Product& product, const std::optional<db::ProductVariant>& variant) {
  // One row stands for one pair of product and variant. Scanning the same pair twice gives
  // quantity 2 in the same place, while another variant of that product gets its own row at the
  // end.
  QList<PickedItem> next = items_;
  // Two missing variants compare equal, so a product without variants also matches its earlier
  // row.
  const std::optional<QString> vid = variant ? std::optional<QString>(variant->id()) : std::nullopt;
  auto same = [&](const PickedItem& i) {
    return i.product.id() == product.id() && (i.variant ? std::optional<QString>(i.variant->id()) : std::nullopt) == vid;
  };
  const auto it = std::find_if(next.begin(), next.end(), same);
  // A repeated scan keeps the variant already in the list but takes the product just passed in, so
  // a newer name shows.
  const PickedItem out = it == next.end() ? PickedItem{product, 1.0, variant} : PickedItem{product, it->qty + 1.0, it->variant};
  if (it == next.end()) next.append(out);
  else *it = out;
  // The new list must be in place before the signal, because the panel reads items() while
  // handling it.
  items_ = next;
  emit changed();
  return out;
}

void ItemScanSession::removeAt(int index) {
  // An index that no longer fits is ignored, and no signal is sent.
  if (index < 0 || index >= items_.size()) return;
  QList<PickedItem> next = items_;
  next.removeAt(index);
  items_ = next;
  emit changed();
}

// Two of a product "Tea" in the variant "Large" read "Tea · Large ×2".
QString scanItemLabel(const PickedItem& item) {
  QString name = item.product.name();
  if (item.variant) name += QStringLiteral(" · ") + item.variant->name();
  return name + QStringLiteral(" \u00d7") + formatQty(item.qty);
}

// ---- panel --------------------------------------------------------------------------------

ItemScanPanel::ItemScanPanel(std::shared_ptr<ItemScanSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
  setObjectName(QStringLiteral("pickScanPanel"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#pickScanPanel { background: rgba(0, 0, 0, 140); border-radius: 14px; }"));
  int maxH = 300;
  // Half the window's height less 190, kept between 120 and 300: a window 800 high gives 210, one
  // 600 high gives 110 and so 120, one 1000 high gives 310 and so 300. Without a parent the limit
  // stays 300.
  if (QWidget* w = parent ? parent->window() : nullptr) maxH = std::clamp(int(w->height() * 0.5 - 190), 120, 300);
  setMaximumHeight(maxH);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(14, 10, 14, 10);
  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(0, 6, 0, 6);
  auto* none = whiteLabel(empty_, scText("pickScanNone", "Nothing scanned yet"), 14, 700);
  none->setAlignment(Qt::AlignCenter);
  auto* hint = whiteLabel(empty_, scText("pickScanEmpty", "Point the camera at a barcode \u2014 every scan adds it here."), 12, 400, 0.8);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  el->addWidget(none);
  el->addWidget(hint);
  full_ = new QWidget(this);
  auto* fl = new QVBoxLayout(full_);
  fl->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(whiteLabel(full_, scText("pickScanTitle", "Scan items"), 14, 700), 1);
  count_ = whiteLabel(full_, QString(), 12.5, 600);
  count_->setObjectName(QStringLiteral("pickScanCount"));
  head->addWidget(count_);
  fl->addLayout(head);
  auto* scroll = new QScrollArea(full_);
  scroll->setObjectName(QStringLiteral("pickScanList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // The second selector reaches the widget inside the viewport, so the panel's dark background
  // shows through behind the rows.
  scroll->setStyleSheet(QStringLiteral("QScrollArea#pickScanList, QScrollArea#pickScanList > QWidget > QWidget { background: transparent; }"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(inner);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(4);
  scroll->setWidget(inner);
  fl->addWidget(scroll);
  l->addWidget(empty_);
  l->addWidget(full_);
  // The connection ends with the panel, and the panel's shared pointer keeps the session alive
  // until then.
  connect(session_.get(), &ItemScanSession::changed, this, [this] { rebuild(); });
  // The signal only reports later changes, so the first state is drawn by hand.
  rebuild();
}

// All rows are thrown away and made again on each change. That keeps the index held by every
// remove button in step with the session's list.
void ItemScanPanel::rebuild() {
  const QList<PickedItem>& items = session_->items();
  empty_->setVisible(items.isEmpty());
  full_->setVisible(!items.isEmpty());
  while (QLayoutItem* it = rows_->takeAt(0)) {
    // The rebuild can be running inside the click of a remove button in one of these rows, so the
    // row is deleted later and not on the spot. The layout item is not a widget and can go at
    // once.
    if (QWidget* w = it->widget()) w->deleteLater();
    delete it;
  }
  if (items.isEmpty()) return;
  count_->setText(items.size() == 1 ? scText("pickOneItem", "1 item")
                                    : scText("pickNItems", "{n} items").replace(QStringLiteral("{n}"), QString::number(items.size())));
  // The pair scanned first most recently on top; a growing item keeps its row.
  for (int r = 0; r < items.size(); ++r) {
    // Rows run backwards through the list: with three items the top row has index 2. The button
    // needs this list index, not its row number.
    const int index = int(items.size()) - 1 - r;
    const PickedItem& item = items[index];
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    QString name = item.product.name();
    if (item.variant) name += QStringLiteral(" · ") + item.variant->name();
    auto* n = whiteLabel(row, name, 13, 500);
    n->setObjectName(QStringLiteral("pickScanName_%1").arg(index));
    n->setMinimumWidth(0);
    new ElideLabelText(n, name);
    rl->addWidget(n, 1);
    rl->addWidget(whiteLabel(row, QStringLiteral("\u00d7") + formatQty(item.qty), 13, 700));
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("pickScanRemove_%1").arg(index));
    remove->setToolTip(scText("pickRemove", "Remove"));
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, QColor(Qt::white), devicePixelRatioF())));
    remove->setAutoRaise(true);
    // The click handler holds the session weakly, so a button alone never keeps it alive.
    std::weak_ptr<ItemScanSession> weak = session_;
    connect(remove, &QToolButton::clicked, this, [weak, index] {
      if (auto s = weak.lock()) s->removeAt(index);
    });
    rl->addWidget(remove);
    rows_->addWidget(row);
  }
}

// ---- answers ------------------------------------------------------------------------------

QCoro::Task<std::optional<db::ProductVariant>> chooseScannedVariant(QWidget* context, ProviderContainer& container,
                                                                    db::Product product,
                                                                    QList<db::ProductVariant> variants, bool outNote) {
  QPointer<QWidget> at(context);
  const StockMoveHooks hooks = container.read(stockMoveHooksProvider);
  // A hook takes over the whole choice when there is one; the action sheet below is the fallback
  // and shows each variant with its cached stock.
  if (hooks.pickVariant) {
    auto picking = hooks.pickVariant(context, product, outNote);
    co_return co_await picking;
  }
  // The result is shared with the sheet's callbacks, so a callback kept after this frame ends
  // still writes to valid memory.
  auto chosen = std::make_shared<std::optional<db::ProductVariant>>();
  QList<SheetAction> actions;
  for (const db::ProductVariant& v : variants) {
    SheetAction a;
    a.icon = QStringLiteral("outlined/category");
    a.label = v.name();
    a.subtitle = formatQty(v.stockCached());
    a.onSelect = [chosen, v] { *chosen = v; };
    actions << a;
  }
  if (!at) co_return std::nullopt;
  co_await showActionSheet(at, actions);
  // Still empty when the sheet closes without a choice, which the caller treats as a miss.
  co_return *chosen;
}

QCoro::Task<ScanAck> itemScanAnswer(QPointer<QWidget> scanner, QPointer<ProviderContainer> container,
                                    std::shared_ptr<ItemScanSession> session, ItemPickConfig config, QString code) {
  // The scanner and container may vanish while a question is open, so both come as guarded
  // pointers and are tested again after an await before they are used.
  if (!scanner || !container) co_return scanMiss();
  const ScanHit hit = ScanResolver(container->read(dbProvider)).resolveScan(config.businessId, code);
  // With a list of allowed products, a code that resolves to no product is skipped as well. It
  // therefore never reaches the question about creating a new one.
  if (config.allowedIds && (!hit.product || !config.allowedIds->contains(hit.product->id())))
    co_return scanMiss(scText("siScanSkipped", "Skipped"));
  auto ack = [&](const PickedItem& item) {
    // When only one item is wanted, the first hit closes the scanner. The item is already in the
    // session by then, since add() runs before ack().
    if (!config.multi) {
      if (NavStack* nav = NavStack::of(scanner)) nav->popPage(scanner, QVariant(1));
    }
    return ScanAck{true, scanItemLabel(item), 1};
  };
  switch (hit.kind) {
    case ScanHitKind::unit:
    case ScanHitKind::variant:
      co_return ack(session->add(*hit.product, hit.variant));
    // The code names a product but no variant. With live variants the user has to choose one;
    // without them the product is added as it is.
    case ScanHitKind::product: {
      const QList<db::ProductVariant> variants = VariantRepo(container->read(dbProvider)).liveVariants(hit.product->id());
      if (variants.isEmpty()) co_return ack(session->add(*hit.product, std::nullopt));
      auto choosing = chooseScannedVariant(scanner, *container, *hit.product, variants, config.outNote);
      const std::optional<db::ProductVariant> v = co_await choosing;
      if (!scanner || !container || !v) co_return scanMiss(scText("pickRemove", "Remove"));
      co_return ack(session->add(*hit.product, v));
    }
    case ScanHitKind::none: {
      const auto notFound = container->read(stockInHooksProvider).scanNotFound;
      if (!notFound) co_return scanMiss();
      auto asking = notFound(scanner, config.businessId, hit.code);
      const std::optional<db::Product> made = co_await asking;
      if (!scanner || !made) co_return scanMiss();
      // A product just created is added without a variant and without looking the code up again.
      co_return ack(session->add(*made, std::nullopt));
    }
  }
  co_return scanMiss();
}

// Gives an empty optional both when no scanner is available and when nothing was left in the list,
// so a caller that gets a list can count on at least one item.
QCoro::Task<std::optional<QList<PickedItem>>> openItemScanner(QWidget* context, ProviderContainer& container,
                                                               ItemPickConfig config) {
  const auto scan = container.read(stockInHooksProvider).scanItems;
  if (!scan) co_return std::nullopt;
  auto session = std::make_shared<ItemScanSession>();
  QPointer<ProviderContainer> c(&container);
  // The callback owns copies of the session pointer and the settings, so it does not depend on
  // this frame's locals.
  auto onCode = [c, session, config](QWidget* scanner, QString code) {
    return itemScanAnswer(scanner, c, session, config, std::move(code));
  };
  auto panel = [session](QWidget* parent) -> QWidget* { return new ItemScanPanel(session, parent); };
  auto running = scan(context, config.selling ? ScanFeed::sell : ScanFeed::capture, onCode, panel);
  co_await running;  // a failure passes to the caller; the session goes with this frame
  // Read only after the scanner has finished, so rows the user removed in the panel are already
  // gone.
  const QList<PickedItem> items = session->items();
  if (items.isEmpty()) co_return std::nullopt;
  co_return items;
}

}  // namespace qirvane
