// The stock-in bill's picking: the item picker, the item form, scanning and its strip,
// and a new product from the bill.
#include "features/stock/stock_in_screen.h"

#include "features/stock/stock_in_screen_parts.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "core/stock/scan_resolver.h"
#include "features/stock/stock_in_bill_cards.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/money_screen_kit.h"


namespace qirvane {

// ---- picking -------------------------------------------------------------------------------

QCoro::Task<> StockInScreen::pickItems() {
  // Taken before the first co_await: the screen can be destroyed while the picker is open, so no
  // member may be touched afterwards until self has been tested.
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!biz || !container_ || bill_.saving) co_return;
  ItemPickConfig config;
  config.businessId = *biz;
  config.multi = true;
  config.editQty = true;
  // A purchase leaves allowedIds as the config made it; a return narrows the picker to the
  // products the bill allows.
  if (bill_.isReturn()) config.allowedIds = bill_.allowedForReturn();
  const auto picks = co_await openItemPicker(this, *container_, config);
  if (!self || !picks || picks->isEmpty()) co_return;
  co_await addPickedItems(*picks);
}

// Groups the picks by product, then opens one form after another, each waiting for the last to
// close. Picks of A red, B, A blue give the order A, B: A's form gets both of its picks, then B's
// opens.
QCoro::Task<> StockInScreen::addPickedItems(QList<PickedItem> picks) {
  QPointer<StockInScreen> self = this;
  QStringList order;
  QHash<QString, QList<PickedItem>> byProduct;
  for (const PickedItem& p : picks) {
    // Must be asked before the append below, because operator[] creates the entry and the product
    // would then never enter the order.
    if (!byProduct.contains(p.product.id())) order << p.product.id();
    byProduct[p.product.id()].append(p);
  }
  for (const QString& id : order) {
    // Each openItem suspends, so the screen may have gone since the last round; this has to come
    // before bill_ is read.
    if (!self) co_return;
    bool seeded = false;
    const QList<StockInLinePtr> lines = bill_.linesForPicks(byProduct[id], &seeded);
    if (lines.isEmpty()) continue;
    // The result is ignored on purpose of flow: a form closed without one does not stop the
    // products still waiting.
    co_await openItem(lines, seeded, true);
  }
}

// Returns false both when the form closes without a result and when the screen is gone, so a
// caller that goes on using the screen needs its own guard. Asking for another item runs a whole
// picker round from here, and true is returned only after that round ends.
QCoro::Task<bool> StockInScreen::openItem(QList<StockInLinePtr> lines, bool seeded, bool allowAnother) {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!biz || !container_ || lines.isEmpty()) co_return false;
  StockInItemArgs a;
  a.isReturn = bill_.isReturn();
  a.businessId = *biz;
  a.lines = lines;
  a.seeded = seeded;
  a.allowAnother = allowAnother;
  const auto result = co_await openStockInItem(this, *container_, a);
  if (!self) co_return false;
  if (!result) co_return false;
  bill_.applyResult(result->lines, lines);
  // Scheduled before the picker may open again, so the applied lines do not wait for that round to
  // be drawn.
  scheduleRender();
  if (result->another) co_await pickItems();
  co_return true;
}

QCoro::Task<> StockInScreen::scan() {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!container_ || !biz || bill_.saving) co_return;
  const auto scanner = container_->read(stockInHooksProvider).scanItems;
  if (!scanner) co_return;
  // A return takes only what was bought from the supplier, fixed while the scanner is open.
  std::optional<QSet<QString>> allowed;
  // Unset means no limit, while a set that is present but empty refuses every code.
  if (bill_.isReturn()) {
    const QStringList ids = bill_.allowedForReturn();
    allowed = QSet<QString>(ids.begin(), ids.end());
  }
  const QString business = *biz;
  // The lambda is no coroutine itself: it hands its captures by value to the static scanAnswer,
  // whose frame keeps its own copies. An answer still waiting therefore does not depend on the
  // lambda staying alive.
  auto onCode = [self, allowed, business](QWidget* page, QString code) {
    return scanAnswer(self, page, allowed, business, std::move(code));
  };
  auto panel = [self](QWidget* parent) -> QWidget* { return self ? self->scanStripWidget(parent) : new QWidget(parent); };
  auto running = scanner(this, ScanFeed::capture, onCode, panel);
  co_await running;
  if (self) self->scheduleRender();
}

// Static with guarded pointers because the bill or the scanner page may close between codes or
// during the question below. The order matters: the return's limit first, then a known product,
// and only then the question about an unknown code.
QCoro::Task<ScanAck> StockInScreen::scanAnswer(QPointer<StockInScreen> self, QPointer<QWidget> scanner,
                                               std::optional<QSet<QString>> allowed, QString businessId, QString code) {
  const ScanAck gone{false, std::nullopt, 0};
  if (!self || !scanner || !self->container_) co_return gone;
  const ScanHit hit = ScanResolver(self->container_->read(dbProvider)).resolveScan(businessId, code);
  const QString skipped = siText("siScanSkipped", "Skipped");
  // A code without a product is refused here too, so a return never reaches the question that can
  // make a new product.
  if (allowed && (!hit.product || !allowed->contains(hit.product->id()))) co_return ScanAck{false, skipped, 0};
  if (hit.kind != ScanHitKind::none && hit.product) {
    // A hit on the product itself carries no variant into the line, even if the resolver filled
    // one in.
    const std::optional<db::ProductVariant> variant = hit.kind == ScanHitKind::product ? std::nullopt : hit.variant;
    const StockInLinePtr line = self->addScanned(*hit.product, variant);
    // Read after the scan was added, so the quantity is the line's new one: a line named Rice now
    // at 3 with unit kg reads like "Rice · 3 kg".
    co_return ScanAck{true, line->itemName() + QStringLiteral(" · ") + formatQty(line->baseQty()) + QStringLiteral(" ") + line->product.unit(), 1};
  }
  const auto notFound = self->container_->read(stockInHooksProvider).scanNotFound;
  if (!notFound) co_return ScanAck{false, skipped, 0};
  auto asking = notFound(scanner, businessId, hit.code);
  const std::optional<db::Product> made = co_await asking;
  // The question suspended this coroutine, so self is tested again before the new product is
  // added.
  if (!self || !made) co_return ScanAck{false, skipped, 0};
  const StockInLinePtr line = self->addScanned(*made, std::nullopt);
  co_return ScanAck{true, line->itemName(), 1};
}

StockInLinePtr StockInScreen::addScanned(const db::Product& product, const std::optional<db::ProductVariant>& variant) {
  // The bill changes before the signal goes out, because the strip's handler reads the bill again.
  const StockInLinePtr line = bill_.addScanned(product, variant);
  emit scannedLinesChanged();
  scheduleRender();
  // The product's card comes into view once it is laid out.
  const QString id = product.id();
  QPointer<StockInScreen> self = this;
  // Runs from the event loop after the caller has finished. renderNow comes first so that a card
  // for a new product exists when cardOf looks for it; the id is copied because the product
  // reference may no longer be valid by then.
  QTimer::singleShot(0, this, [self, id] {
    if (!self) return;
    self->renderNow();
    if (QWidget* anchor = self->cards_->cardOf(id))
      self->showGroup(anchor);
  });
  return line;
}

// The strip over the camera view: one chip per line, the last at the trailing end.
QWidget* StockInScreen::scanStripWidget(QWidget* parent) {
  auto* strip = new QScrollArea(parent);
  strip->setObjectName(QStringLiteral("siScanStrip"));
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(true);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setFixedHeight(44);
  strip->viewport()->setAutoFillBackground(false);
  // One style for the strip and every chip in it.
  strip->setStyleSheet(QStringLiteral("QScrollArea#siScanStrip, QScrollArea#siScanStrip > QWidget > QWidget { background: transparent; }"
                                      "QLabel#siScanChip { background: rgba(0, 0, 0, 140); color: white; border-radius: 16px; padding: 6px 12px; }"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // The stretch holds index 0 and pushes the chips to the trailing end, so the chip of line i sits
  // at index i + 1.
  row->addStretch(1);
  strip->setWidget(inner);
  QPointer<QScrollArea> guarded(strip);
  // The chips stay from one change to the next: each takes its line's text, new lines
  // get a chip at the trailing end, chips past the last line go.
  auto fill = [this, guarded, row, inner] {
    if (!guarded) return;
    const QStringList texts = bill_.scanStrip();
    for (int i = 0; i < texts.size(); ++i) {
      // itemAt gives null past the end, which is how a line without a chip is noticed.
      QLayoutItem* at = row->itemAt(i + 1);
      auto* chip = at ? qobject_cast<QLabel*>(at->widget()) : nullptr;
      if (!chip) {
        chip = new QLabel(inner);
        chip->setObjectName(QStringLiteral("siScanChip"));
        chip->setFont(controls::fontPx(13, 700));
        row->addWidget(chip);
      }
      chip->setText(texts[i]);
    }
    // The extra 1 is the stretch. With three chips and two texts the count is 4 against 3, so one
    // chip goes and the stretch stays.
    while (row->count() > texts.size() + 1) {
      QLayoutItem* it = row->takeAt(row->count() - 1);
      delete it->widget();  // a label: nothing of it is running now
      delete it;
    }
    // Put off until the layout has taken in the new chips; read at once, the maximum could still
    // be the old one and the last chip would stay out of view.
    QTimer::singleShot(0, guarded, [guarded] {
      if (guarded) guarded->horizontalScrollBar()->setValue(guarded->horizontalScrollBar()->maximum());
    });
  };
  // The strip is the connection's context, so destroying it ends the updates while the screen
  // lives on.
  connect(this, &StockInScreen::scannedLinesChanged, strip, fill);
  // Shows the lines already on the bill, which no signal will announce.
  fill();
  return strip;
}

QCoro::Task<> StockInScreen::newItem() {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!container_ || !biz || bill_.saving) co_return;
  const StockInHooks hooks = container_->read(stockInHooksProvider);
  if (!hooks.newProduct) co_return;
  const auto product = co_await hooks.newProduct(this, *biz);
  if (!self || !product) co_return;
  // Lines the bill already has for this product are opened again rather than doubled. Otherwise a
  // fresh line is made without touching the bill, and it gets there through openItem's
  // applyResult, so closing the form without a result adds nothing here.
  QList<StockInLinePtr> lines = bill_.linesOf(product->id());
  if (lines.isEmpty()) lines << StockInBill::newProductLine(*product);
  co_await openItem(lines, false, true);
}

}  // namespace qirvane
