/*
 * Shows one stock-in that was kept without a bill, and lets a member with the rights delete it or
 * turn it into a bill. Watches on the movement, its product and the member names fill the fields,
 * and their listeners only schedule a render; render alone chooses between the page and a message
 * and fills the two painted cards. Both actions run as coroutines: they ask the user first, then
 * check the page, the container and the rights again before they write, because all of these can
 * change while the question is open.
 */
#include "features/stock/bare_stock_in_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/db/sqlite/sqlite.h"
#include "core/nav/app_router.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/member_rights.h"
#include "core/repos/stock_ops.h"
#include "core/repos/supplier_repo.h"
#include "core/stock/stock_history_filter.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "db/tables/products.h"
#include "db/tables/stock_movements.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/stored_image.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_paint.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

namespace {
// Used by both heightForWidth and paintEvent of the paper. Changing the drawing offsets without
// the height, or the other way round, clips the last row or leaves a gap.
constexpr int kBarePaperTop = 96;
constexpr int kBareFactLine = 26;
constexpr int kBareDeskWidth = 1100;

QString bareText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// Absent, empty and blank values all come out as an empty string, so callers need a single isEmpty
// test.
QString bareTrimmed(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }

// Reads the row whatever its deleted_at says; nullopt means that no row has this id. Callers have
// to look at deletedAt themselves.
std::optional<db::StockMovement> bareMovementById(sqlite::Connection& c, const QString& id) {
  auto s = c.prepareUncached(QStringLiteral("SELECT * FROM stock_movements WHERE id = ?"));
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  db::StockMovementsTable::Reader reader(s);
  return reader.read();
}
}  // namespace

// Purchase p1 of supplier s9 gives /supplier/s9/purchase/p1. With the supplier absent or empty it
// gives /suppliers/bazaar/purchase/p1.
QString purchaseViewLocation(const QString& purchaseId, const std::optional<QString>& supplierPartyId) {
  if (supplierPartyId && !supplierPartyId->isEmpty())
    return QStringLiteral("/supplier/") + *supplierPartyId + QStringLiteral("/purchase/") + purchaseId;
  return QStringLiteral("/suppliers/bazaar/purchase/") + purchaseId;
}

// A registered openPurchase hook takes over completely; the router is used only when there is no
// container or the hook is unset.
void openStockPurchase(ProviderContainer* container, const QString& purchaseId, const std::optional<QString>& supplierPartyId) {
  if (container) {
    const StockMoveHooks& hooks = container->read(stockMoveHooksProvider);
    if (hooks.openPurchase) {
      hooks.openPurchase(purchaseId, supplierPartyId);
      return;
    }
  }
  AppRouter::instance().pushLocation(purchaseViewLocation(purchaseId, supplierPartyId));
}

// ---- Cards --------------------------------------------------------------------------------

BareStockInPaper::BareStockInPaper(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bareStockInPaper"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BareStockInPaper::setValues(const QString& date, const QString& qty, const QString& person, const QString& note) {
  date_ = date;
  qty_ = qty;
  person_ = person;
  note_ = note;
  // The height depends on whether person and note are filled, so the layout has to ask for it
  // again, not just repaint.
  updateGeometry();
  update();
}

// Width plays no part because the rows are single lines that never wrap. With neither person nor
// note the height is 96 + 64 + 16 = 176; with both it is 176 + 2 × 26 = 228.
int BareStockInPaper::heightForWidth(int) const {
  return kBarePaperTop + 64 + (person_.isEmpty() ? 0 : kBareFactLine) + (note_.isEmpty() ? 0 : kBareFactLine) + 16;
}

// The vertical size policy is Fixed, so the height given here is the one the layout uses.
QSize BareStockInPaper::sizeHint() const { return {360, heightForWidth(360)}; }

void BareStockInPaper::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect card = rect().adjusted(1, 1, -1, -1);
  paintStockCard(p, card, 18, t.card);
  const QRect in = card.adjusted(18, 14, -18, -14);
  p.setFont(walletFont(17, 700));
  p.setPen(t.ink);
  p.drawText(QRect(in.left(), in.top(), in.width(), 26), Qt::AlignLeft | Qt::AlignVCenter, bareText("shNoBill", "No bill"));
  IconRegistry::paint(&p, QRectF(in.left(), in.top() + 30, 16, 16), QStringLiteral("outlined/today"), 15, t.muted);
  p.setFont(walletFont(13, 500));
  p.setPen(t.muted);
  p.drawText(QRect(in.left() + 22, in.top() + 28, in.width() - 22, 20), Qt::AlignLeft | Qt::AlignVCenter, date_);
  // The tag.
  const QString tag = bareText("bsiNoBill", "Saved without a bill");
  p.setFont(walletFont(12, 600));
  // The 20 added pixels are the padding of both ends. On a narrow card the tag is held to the
  // card's inner width and its text is cut with an ellipsis.
  const int tagW = p.fontMetrics().horizontalAdvance(tag) + 20;
  const QRect tagRect(in.left(), in.top() + 56, std::min(tagW, in.width()), 24);
  QColor tint = money().negative;
  tint.setAlphaF(0.13f);
  QPainterPath tagPath;
  tagPath.addRoundedRect(tagRect, 12, 12);
  p.fillPath(tagPath, tint);
  p.setPen(money().negative);
  p.drawText(tagRect, Qt::AlignCenter, p.fontMetrics().elidedText(tag, Qt::ElideRight, tagRect.width() - 12));
  // The quantity, shrunk to fit.
  const QString qty = QStringLiteral("+") + qty_;
  qreal size = 30;
  // The size falls one pixel at a time from 30 and stops at 14, so there are at most 16 steps even
  // for a very long quantity.
  QFont f = walletFont(size, 800);
  while (size > 14 && QFontMetrics(f).horizontalAdvance(qty) > in.width()) f = walletFont(size -= 1, 800);
  p.setFont(f);
  p.setPen(money().positive);
  p.drawText(QRect(in.left(), in.top() + kBarePaperTop - 8, in.width(), 48), Qt::AlignLeft | Qt::AlignVCenter, qty);
  // The fact rows start right under the quantity. In widget coordinates that is 15 + 96 + 48 =
  // 159, so two rows of 26 end at 211, inside the 228 that heightForWidth gives.
  int y = in.top() + kBarePaperTop + 48;
  p.setFont(walletFont(13.5, 400));
  // Captures y by reference and moves it down after each row. When the person is missing, the note
  // takes the first row instead of leaving a hole.
  const auto fact = [&](const QString& icon, const QString& value) {
    IconRegistry::paint(&p, QRectF(in.left(), y + 4, 17, 17), icon, 16, t.muted);
    p.setPen(t.ink);
    p.drawText(QRect(in.left() + 24, y, in.width() - 24, kBareFactLine - 2), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(value, Qt::ElideRight, in.width() - 24));
    y += kBareFactLine;
  };
  if (!person_.isEmpty()) fact(QStringLiteral("outlined/person_outline"), person_);
  if (!note_.isEmpty()) fact(QStringLiteral("outlined/note_alt"), note_);
  Q_UNUSED(s);
}

BareStockInItem::BareStockInItem(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bareStockInItem"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BareStockInItem::setValues(const QString& name, const QString& line, const QString& value) {
  name_ = name;
  line_ = line;
  value_ = value;
  update();
}

void BareStockInItem::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect card = rect().adjusted(1, 1, -1, -1);
  paintStockCard(p, card, 18, t.card);
  const QRect in = card.adjusted(18, 12, -18, -12);
  p.setFont(walletFont(12.5, 600));
  p.setPen(t.muted);
  p.drawText(QRect(in.left(), in.top(), in.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, bareText("bsiWhat", "What came in"));
  p.setFont(walletFont(15, 800));
  // Measured while the value's own bold font is set, before the painter switches to the name's
  // font. The 12 extra pixels keep the name off the value; an empty value reserves nothing and
  // leaves the name the whole width.
  const int valueW = value_.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(value_) + 12;
  if (!value_.isEmpty()) {
    p.setPen(t.ink);
    p.drawText(QRect(in.right() - valueW, in.top() + 18, valueW, 48), Qt::AlignRight | Qt::AlignVCenter, value_);
  }
  const int w = in.width() - valueW;
  p.setFont(walletFont(15, 600));
  p.setPen(t.ink);
  p.drawText(QRect(in.left(), in.top() + 22, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(name_, Qt::ElideRight, w));
  // The quantity line on at most two lines, the second cut with an ellipsis.
  AutoTextItem qtyLine(controls::labelContent(line_, walletFont(13, 400), t.muted, 2));
  // Wraps within the width left beside the value, so a long quantity line cannot run under the
  // amount.
  qtyLine.layout(w);
  qtyLine.draw(&p, QPointF(in.left(), in.top() + 46), t.muted);
}

// ---- Screen -------------------------------------------------------------------------------

BareStockInScreen::BareStockInScreen(ProviderContainer& container, QString movementId, QWidget* parent)
    : Screen(parent), container_(&container), movementId_(std::move(movementId)) {
  setObjectName(QStringLiteral("BareStockInScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  edit_ = bar_->addAction(QStringLiteral("bsiEdit"), QStringLiteral("round/edit"), QString());
  delete_ = bar_->addAction(QStringLiteral("bsiDelete"), QStringLiteral("round/delete"), QString());
  connect(edit_, &QToolButton::clicked, this, &BareStockInScreen::makeBill);
  connect(delete_, &QToolButton::clicked, this, &BareStockInScreen::deleteStockIn);

  auto* column = new QWidget;
  column->setMaximumWidth(kBareDeskWidth);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 12, 16, 24);
  cl->setSpacing(12);
  paper_ = new BareStockInPaper(column);
  photo_ = new R2Image(container, QString(), ImageFit::cover, false, column);
  photo_->setObjectName(QStringLiteral("bsiPhoto"));
  photo_->setFixedHeight(150);
  photo_->setCursor(Qt::PointingHandCursor);
  // Taps on the photo arrive in eventFilter, which opens the full picture.
  photo_->installEventFilter(this);
  item_ = new BareStockInItem(column);
  cl->addWidget(paper_);
  cl->addWidget(photo_);
  cl->addWidget(item_);
  cl->addStretch(1);
  body_ = centredBody(this, column);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("bsiScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(body_);
  scroll_->viewport()->setAutoFillBackground(false);
  body_->setAutoFillBackground(false);

  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(32, 32, 32, 32);
  el->setSpacing(12);
  el->addStretch(1);
  icon_ = new QLabel(empty_);
  icon_->setAlignment(Qt::AlignCenter);
  message_ = new QLabel(empty_);
  message_->setObjectName(QStringLiteral("bsiMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  openBill_ = new QPushButton(empty_);
  openBill_->setObjectName(QStringLiteral("bsiOpenBill"));
  openBill_->setProperty("qirvaneButton", QStringLiteral("filled"));
  openBill_->setMinimumHeight(44);
  // Reads the ids at the moment of the click, since readPurchase can replace them after the button
  // is built.
  connect(openBill_, &QPushButton::clicked, this, [this] {
    if (purchaseId_) openStockPurchase(providerContainerOf(this), *purchaseId_, supplierId_);
  });
  el->addWidget(icon_);
  el->addWidget(message_);
  el->addWidget(openBill_, 0, Qt::AlignHCenter);
  el->addStretch(2);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  // Page and message share the same stretch because render shows exactly one of them at a time.
  l->addWidget(empty_, 1);

  AppDb& db = container.read(dbProvider);
  const QString id = movementId_;
  if (!id.isEmpty()) {
    // Trashed rows too: the page tells a deleted stock-in from one never there.
    moveWatch_ = db.watch<std::optional<db::StockMovement>>(
        [d = &db, id] { return bareMovementById(d->connection(), id); });
    moveWatch_->listen(this, [this](const std::optional<db::StockMovement>& m) {
      // Runs again on every change of the row. When the row vanishes, the product and purchase
      // fields keep their old values, which does no harm because render then chooses the gone view
      // and reads neither.
      move_ = m;
      moveKnown_ = true;
      if (m) {
        watchProduct(m->productId());
        readPurchase();
      }
      scheduleRender();
    });
  } else {
    // An empty id has no row to wait for, so no watch is made; move_ stays unset and render shows
    // the gone message.
    moveKnown_ = true;
  }
  watchNames();
  container.listen(activeBusinessIdProvider, this, [this](auto&) { watchNames(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(myMembershipProvider, this, [this](auto&) { scheduleRender(); });
  // The business row names the currency of the rate and the value.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  scheduleRender();
}

// The "saved by" name follows the members (a rename, a member joining) and the shop.
void BareStockInScreen::watchNames() {
  // The old watch and names are dropped first, so names of the previous business are not shown
  // while the new query is pending or when no business is active.
  namesWatch_.reset();
  actorNames_.clear();
  const auto biz = container_ ? container_->read(activeBusinessIdProvider).value() : std::nullopt;
  if (biz) {
    AppDb& db = container_->read(dbProvider);
    // The business id is copied into the query, so this watch stays with the shop it was made for;
    // a switch of business calls watchNames again.
    namesWatch_ = db.watch<QHash<QString, QString>>([d = &db, b = *biz] { return Phase4ReportQueries(*d).walletActorNames(b); });
    namesWatch_->listen(this, [this](const QHash<QString, QString>& names) {
      actorNames_ = names;
      scheduleRender();
    });
  }
  scheduleRender();
}

void BareStockInScreen::watchProduct(const QString& productId) {
  // The movement's listener calls this on each delivery, so an unchanged product keeps its running
  // watch. Without this test every edit of the movement would drop the product and start its query
  // over.
  if (productWatch_ && productId == productId_) return;
  productId_ = productId;
  // Cleared before the new watch delivers, so another product's name or pack sizes are not shown
  // with this movement. Until then render uses a dash and the plain quantity.
  product_.reset();
  if (!container_ || productId.isEmpty()) {
    productWatch_.reset();
    return;
  }
  productWatch_ = Phase5Queries(container_->read(dbProvider)).watchProduct(productId);
  productWatch_->listen(this, [this](const std::optional<db::Product>& p) {
    product_ = p;
    scheduleRender();
  });
}

// The bill the movement went onto, once it was made one (a read by key).
void BareStockInScreen::readPurchase() {
  // Both ids are cleared before any early return, so a movement without a purchase item cannot
  // keep the link of an earlier read.
  purchaseId_.reset();
  supplierId_.reset();
  if (!container_ || !move_ || !move_->purchaseItemId() || move_->purchaseItemId()->isEmpty()) return;
  auto& c = container_->read(dbProvider).connection();
  // The LEFT JOIN still returns the purchase id when the supplier_purchases row is missing; the
  // supplier is then null and purchaseViewLocation falls back to the bazaar path.
  auto s = c.prepareUncached(QStringLiteral(
      "SELECT pi.purchase_id, sp.supplier_party_id FROM purchase_items pi LEFT JOIN supplier_purchases sp ON sp.id = "
      "pi.purchase_id WHERE pi.id = ?"));
  s.bind(1, *move_->purchaseItemId());
  if (s.step()) {
    purchaseId_ = s.optText(0);
    supplierId_ = s.optText(1);
  }
}

// PKR is only the answer for a container that is already destroyed; otherwise the active business
// decides.
QString BareStockInScreen::currency() const {
  if (!container_) return QStringLiteral("PKR");
  return walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
}

// Only releases on the photo are consumed, and only once a movement is loaded; everything else
// goes on to Screen. The key is trimmed as in render, so a blank one opens nothing.
bool BareStockInScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == photo_ && e->type() == QEvent::MouseButtonRelease && move_) {
    const QString key = bareTrimmed(move_->photoUrl());
    if (!key.isEmpty()) spawn(showImagePreview(this, std::nullopt, key), this, QStringLiteral("stock-in photo"));
    return true;
  }
  return Screen::eventFilter(watched, e);
}

namespace {
// The arguments are taken by value because the coroutine goes on after its caller has returned.
// Page and container are QPointers, so either one being destroyed during the question shows up as
// null in the test after co_await.
QCoro::Task<> deleteTask(QPointer<BareStockInScreen> self, QPointer<ProviderContainer> cp, QString movementId) {
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(self, bareText("bsiDelBody", "The goods go back off the shelf. You can bring it back from Trash."),
                                          bareText("bsiDelTitle", "Delete this stock in?"), s[Txt::deleteAction]);
  if (!yes || !self || !cp) co_return;
  // The right is asked again as it stands after the question: one taken away meanwhile
  // deletes nothing.
  if (!stockPerm(*cp, "manage_stock")) {
    showSnack(self, currentStrings()[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  try {
    AppDb& db = cp->read(dbProvider);
    // Check and reversal run inside the same action. The throw comes before reverseMovementsByIds,
    // so a stock-in that has become a bill's stock is left as it is and the user sees the failure
    // message.
    db.asOneAction([&] {
      // The stock-in as it stands now: one made a bill elsewhere while the question stood
      // is the bill's stock, never taken off the shelf without it.
      const auto m = bareMovementById(db.connection(), movementId);
      if (m && !m->deletedAt() && !isBareStockInMovement(*m)) throw ChangedMeanwhile(QStringLiteral("stock_movements"), movementId);
      StockOps(db).reverseMovementsByIds(currentActorId(), {movementId}, false);
    });
  } catch (const std::exception& e) {
    showFailure(self, e, QStringLiteral("stock-in delete"), bareText("moveFailed", "Could not save. Try once more."));
    co_return;
  }
  // Reached only when the action did not throw, so a failed delete neither asks for a sync nor
  // closes the page.
  requestSync(*cp, self);
  closeWalletPage(self);
}

// Follows the same pattern as deleteTask, but needs two rights, since the result is both a stock
// change and a purchase. On success it opens the edit page of the new bill.
QCoro::Task<> makeBillTask(QPointer<BareStockInScreen> self, QPointer<ProviderContainer> cp, QString movementId) {
  const QString makeBill = bareText("shMakeBill", "Make it a bill");
  const bool yes = co_await confirmDialog(
      self,
      bareText("shMakeBillBody",
           "This stock-in was saved before bills were kept for every one. Make it a bill and you can edit it like any other "
           "\u2014 the quantity, the date and the rate stay exactly as they are."),
      makeBill, makeBill);
  if (!yes || !self || !cp) co_return;
  // The rights are asked again as they stand after the question: one taken away meanwhile
  // makes no bill.
  if (!stockPerm(*cp, "manage_stock") || !stockPerm(*cp, "record_purchase")) {
    showSnack(self, currentStrings()[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // Stays empty both when the repo returns no id and when it throws something other than NoAccess;
  // the two cases share the explanation further down. NoAccess has its own message and ends the
  // task at once.
  std::optional<QString> billId;
  try {
    billId = cp->read(supplierRepoProvider).convertBareStockIn(currentActorId(), movementId);
  } catch (const NoAccess& e) {
    showFailure(self, e, QStringLiteral("make stock-in a bill"));
    co_return;
  } catch (const std::exception&) {
    billId.reset();
  }
  // Comes before the test of self because the bill is already stored and has to be synced whether
  // or not the page still exists.
  if (billId) requestSync(*cp, self);
  if (!self) co_return;
  if (!billId) {
    // The stock-in or its product went while the question stood (trashed here or by a
    // pull, or removed for good): said as such, not as a failure to try again.
    AppDb& db = cp->read(dbProvider);
    // Reads the row without a deleted_at filter, so a trashed movement can be told apart from a
    // conversion that failed for another reason.
    const auto m = query::queryOne<db::StockMovementsTable>(
        db.connection(), QStringLiteral("SELECT * FROM stock_movements WHERE id = ?"), movementId);
    const auto product = m ? query::queryOne<db::ProductsTable>(db.connection(), QStringLiteral("SELECT * FROM products WHERE id = ?"),
                                                                 m->productId())
                           : std::nullopt;
    // A missing row counts the same as a trashed one. For example, a live movement whose product
    // is in the trash gives true and the trash message; with both live it is false and the user is
    // asked to try once more.
    const bool went = !m || m->deletedAt() || !product || product->deletedAt();
    showSnack(self, went ? currentStrings()[Txt::deletedFindInTrash] : bareText("moveFailed", "Could not save. Try once more."),
              SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // Pushed over this page, which stays below it. If the user comes back, the watch has followed
  // the movement, and render shows the bill message once the row carries a purchase item.
  AppRouter::instance().pushLocation(QStringLiteral("/products/stock-in/edit/") + *billId);
}
}  // namespace

// Repeats the conditions under which render shows the button, because the rights may have changed
// since the last render. The task asks for the right a second time after the question.
void BareStockInScreen::deleteStockIn() {
  if (!container_ || view_ != View::page || !stockPerm(*container_, "manage_stock")) return;
  spawn(deleteTask(this, container_, movementId_), this, QStringLiteral("delete stock-in"));
}

// Needs record_purchase on top of manage_stock, the same pair that makes the edit button visible.
void BareStockInScreen::makeBill() {
  if (!container_ || view_ != View::page || !stockPerm(*container_, "manage_stock") ||
      !stockPerm(*container_, "record_purchase"))
    return;
  spawn(makeBillTask(this, container_, movementId_), this, QStringLiteral("make stock-in a bill"));
}

// Rebuilds everything from the current fields and rights, so it can run at any time and in any
// order with the watches. Listeners must not touch the widgets themselves; they set a field and
// schedule this.
void BareStockInScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(bareText("bsiTitle", "Stock in"));
  edit_->setToolTip(bareText("siEditTitle", "Edit bill"));
  delete_->setToolTip(bareText("bsiDelTitle", "Delete this stock in?"));
  // The pixmap is made anew on each render so that it follows the theme's negative colour and the
  // screen's pixel ratio.
  delete_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 22, money().negative, devicePixelRatioF())));

  // The order of the tests matters. Access comes first, so a member without it learns nothing
  // about the row; deletion comes before the bill test, so a trashed movement never offers its
  // bill; what is left must pass isBareStockInMovement to be shown as the page.
  if (!productAreaAllowed(*container_)) view_ = View::locked;
  else if (!moveKnown_ || !move_ || move_->deletedAt()) view_ = View::gone;
  else if (move_->purchaseItemId() && !move_->purchaseItemId()->isEmpty()) view_ = View::becameBill;
  else if (isBareStockInMovement(*move_)) view_ = View::page;
  else view_ = View::gone;

  const bool page = view_ == View::page;
  const bool manage = stockPerm(*container_, "manage_stock");
  edit_->setVisible(page && manage && stockPerm(*container_, "record_purchase"));
  delete_->setVisible(page && manage);
  scroll_->setVisible(page);
  empty_->setVisible(!page);
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  message_->setFont(walletFont(15, 500));
  if (!page) {
    QString icon = QStringLiteral("outlined/inventory_2");
    QString msg = bareText("bsiGone", "This stock in is not there any more.");
    // Hidden first for every message, so a button left over from an earlier becameBill render does
    // not stay under another text.
    openBill_->hide();
    if (view_ == View::locked) {
      icon = QStringLiteral("outlined/lock");
      msg = s[Txt::noAccessToThis];
    } else if (view_ == View::becameBill) {
      icon = QStringLiteral("outlined/receipt_long");
      msg = bareText("shMakeBill", "Make it a bill");
      openBill_->setText(bareText("shOpenBill", "Open bill"));
      // The button needs an id to open. If the purchase item's row was not found, only the text is
      // shown.
      openBill_->setVisible(purchaseId_.has_value());
    }
    icon_->setPixmap(IconRegistry::pixmap(icon, 56, t.muted, devicePixelRatioF()));
    message_->setText(msg);
    return;
  }

  // move_ is set here, since View::page is chosen only after an absent movement has been ruled
  // out.
  const db::StockMovement& m = *move_;
  const QString qty = product_ ? packQtyLabel(*product_, m.qty()) : formatQty(m.qty());
  // An author who is unknown or not among the names gives an empty string, and the paper then
  // leaves out the person row and its height.
  const QString person = m.createdBy() ? actorNames_.value(*m.createdBy()).trimmed() : QString();
  paper_->setValues(formatDate(m.createdAt()), qty, person, bareTrimmed(m.note()));
  const QString photo = bareTrimmed(m.photoUrl());
  photo_->setVisible(!photo.isEmpty());
  // The old reference is left in place when there is no photo, as the widget is hidden then.
  if (!photo.isEmpty()) photo_->setRef(photo);
  // Without view_buy_rate both the unit cost and the total stay out. The line is then the bare
  // quantity, and the empty value lets the product name use the full width of the card.
  const bool rates = stockPerm(*container_, "view_buy_rate");
  const QString cur = currency();
  QString line = qty;
  if (rates && m.unitCostPaisa()) line += QStringLiteral("  \u00D7 ") + formatPaisa(*m.unitCostPaisa(), cur);
  const QString value = rates && m.costValuePaisa() ? formatPaisa(*m.costValuePaisa(), cur) : QString();
  item_->setValues(product_ ? product_->name() : QStringLiteral("\u2014"), line, value);
}

// The route's mid argument becomes the movement id; an empty one leads to the gone message.
void registerBareStockInScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("BareStockInScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new BareStockInScreen(c, m.args.str(QStringLiteral("mid")), parent);
                 });
}

}  // namespace qirvane
