/*
 * Shows one purchase bill for reading: supplier, date, total, note, photo, item lines and
 * payments, with ways on to editing, deleting and, for a return, receiving the money back. A
 * database watch reads the bill with its lines, barcodes and payments into one snapshot, and from
 * that snapshot the screen decides which supplier and which status list to follow. A change in any
 * of these, in the language, the membership or the shop's row sets a dirty mark and then schedules
 * a render. Rendering refreshes the bar every time but rebuilds the body only when the mark is
 * set, so new data must set it first. Permissions are read while drawing, and what the user may
 * not see is left out of the page.
 */
#include "features/suppliers/purchase_view_screen.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/stock/stock_in_line.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/common/people/supplier_providers.h"
#include "features/suppliers/supplier_view_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::PurchaseItem;
using db::SupplierPayment;
using db::SupplierPurchase;

namespace {

// The bill kind that turns the page around: it changes the title, the colour and glyph of the
// total, the heading of the payments, and brings the refund button.
const QString kPvReturn = QStringLiteral("return");

void pvInk(QLabel* l, const QColor& c, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}

QLabel* pvLabel(QWidget* parent, const QString& name, const QString& text, const QColor& c, qreal px, int weight) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  pvInk(l, c, px, weight);
  return l;
}

// Keeps a label's text on one line at the width it has, following every resize: the
// text is drawn smaller (down to half its size) until it fits.
class PvShrink : public QObject {
 public:
  // The label must already have its text and its full-size font, because that font is stored here
  // as the largest size ever used. The ignored width policy lets the layout make the label
  // narrower than its text; otherwise the text would push the card wider and nothing would need to
  // shrink. The shrinker is a child of the label and is deleted with it.
  explicit PvShrink(QLabel* label) : QObject(label), label_(label), font_(label->font()) {
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->installEventFilter(this);
    fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == label_ && e->type() == QEvent::Resize) fit();
    return QObject::eventFilter(watched, e);
  }

 private:
  void fit() {
    const int room = label_->contentsRect().width();
    // A label that has no width yet is left alone; the resize that comes with its layout runs the
    // fit again.
    if (room <= 0) return;
    QFont f = font_;
    const qreal base = font_.pointSizeF();
    // Sizes are tried from the full one down in half-point steps, and the first that fits is kept.
    // From a base of 20 these are 20, 19.5 and so on to 10.5, since the bound itself is not tried.
    // A text too long even for the last size keeps that size.
    for (qreal size = base; size > base / 2; size -= 0.5) {
      f.setPointSizeF(size);
      if (QFontMetricsF(f).horizontalAdvance(label_->text()) <= room) break;
    }
    // Setting the font can lead to another layout and resize, which calls this again. Skipping an
    // unchanged font lets that settle.
    if (label_->font() != f) label_->setFont(f);
  }
  QLabel* label_;
  QFont font_;
};

// A fixed-size painted glyph.
class PvGlyph : public QWidget {
 public:
  PvGlyph(QString icon, QColor color, int size, QColor tile, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), color_(std::move(color)), tile_(std::move(tile)), size_(size) {
    // A valid tile colour adds 10 pixels on each side of the glyph, so a 22 pixel icon takes 42 by
    // 42. An invalid colour, as QColor() gives, means no tile and no margin.
    setFixedSize(tile_.isValid() ? size + 20 : size, tile_.isValid() ? size + 20 : size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (tile_.isValid()) {
      p.setPen(Qt::NoPen);
      p.setBrush(tile_);
      p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    // The offset is half of the 20 pixels the constructor adds for a tile; the two have to change
    // together or the glyph sits off centre.
    const int off = tile_.isValid() ? 10 : 0;
    IconRegistry::paint(&p, QRect(off, off, size_, size_), icon_, size_, color_);
  }

 private:
  QString icon_;
  QColor color_;
  QColor tile_;
  int size_;
};

// A card (or any box) that runs its action on a click.
class PvTapBox : public QWidget {
 public:
  PvTapBox(const QString& name, std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(name);
    // A plain QWidget subclass does not paint a stylesheet's background and border without this
    // attribute, and the cards and item lines are drawn that way.
    setAttribute(Qt::WA_StyledBackground, true);
    // An empty action makes a box that only displays: the cursor stays the normal one and clicks
    // do nothing.
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The action runs on release, and only with the pointer still inside, so a press can be called
    // off by dragging out of the box.
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// The name serves as both the object name and the stylesheet selector, which keeps the border off
// the widgets inside the card. A caller that sets its own stylesheet afterwards, as the mismatch
// box does, replaces this look entirely.
QWidget* pvCard(QWidget* parent, const QString& name, std::function<void()> onTap = {}) {
  auto* c = new PvTapBox(name, std::move(onTap), parent);
  const SkyTokens& t = sky();
  c->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }").arg(name, t.card.name(), t.line.name()));
  return c;
}

}  // namespace

// Reads the whole snapshot for one bill. A missing or trashed bill gives data without a bill and
// with empty lists, which the screen takes as "show the message instead of the page".
PurchaseViewData readPurchaseView(AppDb& db, const QString& billId) {
  PurchaseViewData d;
  auto& c = db.connection();
  d.bill = Phase1Queries(db).getSupplierPurchase(billId);
  if (d.bill && d.bill->deletedAt()) d.bill.reset();
  if (!d.bill) return d;
  // Ordering by id keeps the lines in the same places from one read to the next.
  d.items = query::queryList<db::PurchaseItemsTable>(
      c, QStringLiteral("SELECT * FROM purchase_items WHERE purchase_id = ? AND deleted_at IS NULL ORDER BY id"), billId);
  // A variant's barcode wins when it is set at all (an empty one does not fall back).
  const auto codes = query::queryMapped<std::pair<QString, QString>>(
      c,
      QStringLiteral("SELECT pi.id, TRIM(CASE WHEN v.id IS NOT NULL AND v.barcode IS NOT NULL THEN v.barcode ELSE COALESCE(p.barcode, '') END) "
                     "FROM purchase_items pi LEFT JOIN products p ON p.id = pi.product_id "
                     "LEFT JOIN product_variants v ON v.id = pi.variant_id WHERE pi.purchase_id = ? AND pi.deleted_at IS NULL"),
      [](const sqlite::Statement& s) { return std::pair<QString, QString>(s.text(0), s.text(1)); }, billId);
  // The left joins return a row even for a line with no product, with an empty code. Blank codes
  // are dropped here, so an entry in the map is always worth drawing. A variant whose barcode is
  // NULL uses the product's code.
  for (const auto& [line, code] : codes)
    if (!code.isEmpty()) d.barcodes.insert(line, code);
  d.payments = query::queryList<db::SupplierPaymentsTable>(
      c, QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_id = ? AND deleted_at IS NULL ORDER BY payment_date, id"), billId);
  return d;
}

// Builds the texts of one item line without touching widgets. With rates allowed, 3 of unit "kg"
// becomes "3 kg", a multiplication sign and the formatted rate; without them it stops at "3 kg". A
// missing quantity reads as 0.
PurchaseLineTexts purchaseLineTexts(const Strings& s, const PurchaseItem& item, const QList<StockInStatus>& statuses, bool rates,
                                    const QString& currency) {
  PurchaseLineTexts out;
  out.tags = stockFactTags(s, StockFact{item.condition(), item.status()}, statuses);
  out.qty = formatQty(item.qty().value_or(0));
  const QString unit = item.unit().value_or(QString()).trimmed();
  if (!unit.isEmpty()) out.qty += QLatin1Char(' ') + unit;
  if (rates) out.qty += QStringLiteral("  \u00D7 ") + formatPaisa(item.ratePaisa(), currency);
  for (const QVariantMap& e : decodeStockInExtras(item.extraJson())) {
    const QString value = e.value(QStringLiteral("value")).toString();
    // An extra whose value is only spaces is skipped. The trim serves the test alone; the value is
    // shown as stored.
    if (!value.trimmed().isEmpty()) out.extras << e.value(QStringLiteral("label")).toString() + QStringLiteral(": ") + value;
  }
  return out;
}

// Sets up the fixed frame, then the watches that feed it. The scroll area and the message share
// the same space in the layout, and render() shows one and hides the other.
PurchaseViewScreen::PurchaseViewScreen(ProviderContainer& container, QString billId, std::optional<QString> partyId, QWidget* parent)
    : Screen(parent), container_(&container), billId_(std::move(billId)), partyId_(std::move(partyId)) {
  setObjectName(QStringLiteral("PurchaseViewScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  edit_ = bar_->addAction(QStringLiteral("pvEditAction"), QStringLiteral("round/edit"), QString());
  connect(edit_, &QToolButton::clicked, this, [this] {
    if (container_) openPurchaseEdit(*container_, billId_, std::nullopt, partyId_);
  });
  delete_ = bar_->addAction(QStringLiteral("pvDeleteAction"), QStringLiteral("round/delete"), QString());
  connect(delete_, &QToolButton::clicked, this, &PurchaseViewScreen::deleteBill);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("pvScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  // The viewport is kept from filling its background so that the canvas painted on the screen
  // shows behind the cards.
  scroll_->viewport()->setAutoFillBackground(false);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("pvMessage"));
  message_->setAlignment(Qt::AlignCenter);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  l->addWidget(message_, 1);

  AppDb* db = &container.read(dbProvider);
  // The reading function holds its own copy of the bill id and the database pointer, not the
  // screen, so it does not depend on the screen's members.
  watch_ = db->watch<PurchaseViewData>([db, id = billId_] { return readPurchaseView(*db, id); });
  watch_->listen(this, [this, db](const PurchaseViewData& d) {
    data_ = d;
    dirty_ = true;
    // The supplier row is followed, trashed rows included.
    // The business's stock-in statuses name the lines: a change of them shows at once.
    const QString biz = d.bill ? d.bill->businessId() : QString();
    // This runs on every change of the bill, so the status watch is replaced only when the
    // business differs. When the bill goes away the id turns empty and the watch is dropped.
    if (biz != statusesFor_) {
      statusesFor_ = biz;
      statusesWatch_.reset();
      if (!biz.isEmpty() && container_) {
        statusesWatch_ = container_->read(userPrefsProvider).watch(stockInStatusesKey(biz));
        // The new value is ignored here because buildBody() reads and parses the preference
        // itself; the listener only has to ask for a rebuild.
        statusesWatch_->listen(this, [this](const std::optional<QString>&) {
          dirty_ = true;
          scheduleRender();
        });
      }
    }
    const QString party = d.bill ? d.bill->supplierPartyId().value_or(QString()) : QString();
    if (party != partyWatched_) {
      partyWatched_ = party;
      // The old supplier is cleared along with its watch, so a bill moved to another supplier is
      // never drawn under the former name. Until the new row arrives, or when the bill has no
      // supplier, the name reads as the bazaar.
      supplier_.reset();
      partyWatch_.reset();
      if (!party.isEmpty()) {
        partyWatch_ = Phase1Queries(*db).watchParty(party);
        partyWatch_->listen(this, [this](const std::optional<db::Party>& p) {
          supplier_ = p;
          dirty_ = true;
          scheduleRender();
        });
      }
    }
    scheduleRender();
  });
  const auto redraw = [this](auto&) {
    dirty_ = true;
    scheduleRender();
  };
  container.listen(stringsProvider, this, [this](AppStrings&) {
    dirty_ = true;
    scheduleRender();
  });
  // Listened to so that the page is rebuilt, and its permissions read again, when the membership
  // changes while the bill is open.
  container.listen(myMembershipProvider, this, redraw);
  // The shop's row: a currency changed while the bill is open shows on every amount.
  container.listen(activeBusinessProvider, this, redraw);
  scheduleRender();
}

PurchaseViewScreen::~PurchaseViewScreen() = default;

QString PurchaseViewScreen::title() const { return bar_->title(); }

// Finds a widget of the current body by object name, or null before the first body is built. Names
// that repeat, such as pvLineQty, give the first match.
QWidget* PurchaseViewScreen::part(const QString& objectName) const { return body_ ? body_->findChild<QWidget*>(objectName) : nullptr; }

QString PurchaseViewScreen::partText(const QString& objectName) const {
  auto* l = qobject_cast<QLabel*>(part(objectName));
  return l ? l->text() : QString();
}

// Returns the accessible name of each item line, which buildBody() joins from the line's texts.
// Lines are recognised by the pvLine property because their object names differ with the product.
QStringList PurchaseViewScreen::lineTexts() const {
  QStringList out;
  if (!body_) return out;
  for (QWidget* w : body_->findChildren<QWidget*>())
    if (w->property("pvLine").toBool()) out << w->accessibleName();
  return out;
}

void PurchaseViewScreen::openSupplier() {
  // The permission is read again at the tap, since it may have changed after the link was drawn.
  if (supplier_ && container_ && container_->read(canSeeSuppliersProvider))
    AppRouter::instance().pushLocation(QStringLiteral("/supplier/") + supplier_->id());
}

void PurchaseViewScreen::receiveRefund() {
  if (!data_.bill) return;
  // The bill's own supplier, whatever supplier the page was opened from.
  const QString party = data_.bill->supplierPartyId().value_or(QString());
  // A bill b7 of supplier p1 opens /supplier/p1/receive?bill=b7; one without a supplier opens
  // /suppliers/bazaar/receive?bill=b7.
  const QString base = party.isEmpty() ? QStringLiteral("/suppliers/bazaar/receive") : QStringLiteral("/supplier/") + party + QStringLiteral("/receive");
  AppRouter::instance().pushLocation(base + QStringLiteral("?bill=") + data_.bill->id());
}

// Updates the bar, the message and the choice between page and message on every call, then
// rebuilds the body if something marked it dirty.
void PurchaseViewScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  pvInk(message_, t.muted, 15, 500);
  const bool record = container_->read(canRecordPurchaseProvider);
  const bool shown = data_.bill.has_value();
  scroll_->setVisible(shown);
  message_->setVisible(!shown);
  edit_->setVisible(shown && record);
  // Deleting asks for two permissions, recording purchases and deleting supplier records, while
  // editing needs only the first.
  delete_->setVisible(shown && record && container_->read(canDeleteSupplierRecordProvider));
  edit_->setToolTip(keyedText(s, "siEditTitle", "Edit bill"));
  delete_->setToolTip(keyedText(s, "pvDeleteBill", "Delete bill"));
  // The bin is red; the bar's retheme paints every action in ink.
  delete_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 22, money().negative, devicePixelRatioF())));
  // This returns with the dirty mark untouched, so a bill that appears later still gets its body
  // built.
  if (!shown) {
    bar_->setTitle(keyedText(s, "pvTitle", "Bill"));
    message_->setText(s[Txt::noResults]);
    return;
  }
  bar_->setTitle(data_.bill->kind() == kPvReturn ? s[Txt::spReturn] : keyedText(s, "pvTitle", "Bill"));
  if (!dirty_) return;
  // The mark is cleared before the build, so a change signalled from here on counts for the next
  // render.
  dirty_ = false;
  buildBody();
}

// Builds a whole new body from the snapshot and puts it in place of the old one. The bill must be
// present, which render() checks before calling. Nothing is updated in place, so pointers to
// widgets of an earlier body must not be kept.
void PurchaseViewScreen::buildBody() {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const SupplierPurchase& bill = *data_.bill;
  const bool isReturn = bill.kind() == kPvReturn;
  const bool balances = container_->read(canSeeSupplierBalancesProvider);
  const bool rates = container_->read(canSeeSupplierRatesProvider);
  const QString currency = walletCurrencyOf(container_->read(dbProvider), bill.businessId());
  const QColor tone = isReturn ? money().positive : money().negative;
  const QList<StockInStatus> statuses = parseStockInStatuses(container_->read(userPrefsProvider).get(stockInStatusesKey(bill.businessId())));

  // Created without a parent; the scroll area takes it over at the end, inside the widget
  // centredBody() returns.
  body_ = new QWidget;
  body_->setMaximumWidth(1100);
  auto* list = new QVBoxLayout(body_);
  list->setContentsMargins(16, 8, 16, 24);
  list->setSpacing(12);

  // ---- paper card ----
  QWidget* paper = pvCard(body_, QStringLiteral("pvPaper"));
  auto* pl = new QVBoxLayout(paper);
  pl->setContentsMargins(18, 16, 18, 16);
  pl->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  QColor tint = tone;
  tint.setAlphaF(0.13);
  head->addWidget(new PvGlyph(isReturn ? QStringLiteral("round/south_west") : QStringLiteral("outlined/shopping_bag"), tone, 22, tint, paper));
  auto* who = new QVBoxLayout;
  who->setSpacing(2);
  // The name becomes a link only when the supplier's row has arrived and the user may see
  // suppliers. Without the permission the name still shows, in plain ink and without the arrow.
  const bool linked = supplier_.has_value() && container_->read(canSeeSuppliersProvider);
  auto* nameRow = new PvTapBox(QStringLiteral("pvSupplierLink"), linked ? std::function<void()>([this] { openSupplier(); }) : std::function<void()>(), paper);
  auto* nl = new QHBoxLayout(nameRow);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->setSpacing(4);
  const QString name = supplier_ ? supplier_->name() : keyedText(s, "bazaar", "Bazaar");
  nl->addWidget(pvLabel(nameRow, QStringLiteral("pvSupplierName"), name, linked ? t.primary : t.ink, 17, 700));
  if (linked) nl->addWidget(new PvGlyph(QStringLiteral("round/chevron_right"), t.primary, 18, QColor(), nameRow));
  nl->addStretch(1);
  who->addWidget(nameRow);
  auto* dateRow = new QHBoxLayout;
  dateRow->setSpacing(8);
  dateRow->addWidget(pvLabel(paper, QStringLiteral("pvDate"), formatDate(bill.purchaseDate()), t.muted, 13, 500));
  const QString billNo = bill.billNo().value_or(QString()).trimmed();
  if (!billNo.isEmpty()) {
    QLabel* chip = pvLabel(paper, QStringLiteral("pvBillNo"), QStringLiteral("#") + billNo, t.ink, 12, 600);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 2px 8px; }").arg(t.fill.name()));
    dateRow->addWidget(chip);
  }
  dateRow->addStretch(1);
  who->addLayout(dateRow);
  head->addLayout(who, 1);
  pl->addLayout(head);
  // Without the balances permission the rule, the label and the total are not created at all, so
  // looking up pvTotal then finds nothing.
  if (balances) {
    auto* line = new QFrame(paper);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(t.line.name()));
    pl->addWidget(line);
    pl->addWidget(pvLabel(paper, QStringLiteral("pvTotalLabel"), isReturn ? s[Txt::spReturn] : keyedText(s, "siTotal", "Total"), t.muted, 13, 600));
    QLabel* total = pvLabel(paper, QStringLiteral("pvTotal"), formatPaisa(bill.amountPaisa(), currency), tone, 28, 800);
    new PvShrink(total);  // a long amount stays on one line, smaller
    pl->addWidget(total);
  }
  const QString note = bill.note().value_or(QString()).trimmed();
  const QString photo = bill.photoUrl().value_or(QString()).trimmed();
  if (!note.isEmpty()) {
    auto* nr = new QHBoxLayout;
    nr->setSpacing(8);
    nr->addWidget(new PvGlyph(QStringLiteral("outlined/edit_note"), t.muted, 18, QColor(), paper), 0, Qt::AlignTop);
    QLabel* nt = pvLabel(paper, QStringLiteral("pvNote"), note, t.ink, 14, 500);
    nt->setWordWrap(true);
    nr->addWidget(nt, 1);
    pl->addLayout(nr);
  }
  if (!photo.isEmpty()) {
    // The photo's address is copied into the action, because the snapshot it came from may be
    // replaced while this row is on screen.
    auto* row = new PvTapBox(QStringLiteral("pvPhoto"), [this, photo] { spawn(showImagePreview(this, std::nullopt, photo), this, QStringLiteral("bill photo")); },
                           paper);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 4, 0, 0);
    rl->setSpacing(10);
    auto* thumb = new UploadableImage(*container_, photo, ImageFit::cover, true, row);
    thumb->setFixedSize(44, 44);
    rl->addWidget(thumb);
    rl->addWidget(pvLabel(row, QString(), keyedText(s, "purBillPhoto", "Bill photo"), t.ink, 14, 600), 1);
    rl->addWidget(new PvGlyph(QStringLiteral("round/chevron_right"), t.muted, 18, QColor(), row));
    pl->addWidget(row);
  }
  list->addWidget(paper);

  // ---- items ----
  if (data_.items.isEmpty()) {
    QWidget* none = pvCard(body_, QStringLiteral("pvNoItemsCard"));
    auto* nl2 = new QHBoxLayout(none);
    nl2->setContentsMargins(18, 16, 18, 16);
    nl2->addWidget(new PvGlyph(QStringLiteral("round/inventory_2"), t.muted, 22, QColor(), none));
    QLabel* nt = pvLabel(none, QStringLiteral("pvNoItems"), keyedText(s, "pvNoItems", "No items on this bill"), t.muted, 14, 500);
    nt->setWordWrap(true);
    nl2->addWidget(nt, 1);
    list->addWidget(none);
  } else {
    QWidget* items = pvCard(body_, QStringLiteral("pvItems"));
    auto* il = new QVBoxLayout(items);
    il->setContentsMargins(18, 14, 18, 14);
    il->setSpacing(10);
    // Adds up the stored line amounts, not quantity times rate. The same sum stands in the items
    // heading and is compared with the bill's own amount below.
    qint64 sum = 0;
    for (const PurchaseItem& it : data_.items) sum += it.amountPaisa();
    auto* hl = new QHBoxLayout;
    hl->addWidget(pvLabel(items, QStringLiteral("pvItemsHead"),
                        data_.items.size() == 1 ? keyedText(s, "siOneItem", "1 item")
                                                : fill(keyedText(s, "siItemsCount", "{n} items"), {{QStringLiteral("{n}"), QString::number(data_.items.size())}}),
                        t.ink, 15, 700),
                  1);
    if (balances) hl->addWidget(pvLabel(items, QStringLiteral("pvItemsSum"), formatPaisa(sum, currency), t.ink, 15, 700));
    il->addLayout(hl);
    for (const PurchaseItem& it : data_.items) {
      const QString product = it.productId().value_or(QString()).trimmed();
      const PurchaseLineTexts texts = purchaseLineTexts(s, it, statuses, rates, currency);
      // A line for product p1 is named purchaseLine-p1 and opens /product/p1. A line whose product
      // id is missing or blank is named pvLine and has no action. Two lines of the same product
      // share a name.
      auto* lineBox = new PvTapBox(product.isEmpty() ? QStringLiteral("pvLine") : QStringLiteral("purchaseLine-") + product,
                                 product.isEmpty() ? std::function<void()>()
                                                   : std::function<void()>([product] { AppRouter::instance().pushLocation(QStringLiteral("/product/") + product); }),
                                 items);
      lineBox->setProperty("pvLine", true);
      // The selector takes the object name just given to the box, so the name has to be set first;
      // the rule above the line then stays off the labels inside.
      lineBox->setStyleSheet(QStringLiteral("#%1 { border-top: 1px solid %2; }").arg(lineBox->objectName(), t.line.name()));
      auto* ll = new QVBoxLayout(lineBox);
      ll->setContentsMargins(0, 8, 0, 2);
      ll->setSpacing(3);
      auto* top = new QHBoxLayout;
      top->setSpacing(6);
      QLabel* nameL = pvLabel(lineBox, QStringLiteral("pvLineName"), it.itemName(), t.ink, 15, 700);
      top->addWidget(nameL, 1);
      if (!product.isEmpty()) top->addWidget(new PvGlyph(QStringLiteral("round/chevron_right"), t.muted, 18, QColor(), lineBox));
      ll->addLayout(top);
      // The stock-fact tags on a line of their own under the name.
      if (!texts.tags.isEmpty()) {
        auto* tags = new QHBoxLayout;
        tags->setSpacing(6);
        for (const QString& tag : texts.tags) {
          QLabel* tagL = pvLabel(lineBox, QStringLiteral("pvLineTag"), tag, t.warn, 11.5, 700);
          tagL->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 7px; padding: 1px 6px; }").arg(t.warn.name()));
          tags->addWidget(tagL);
        }
        tags->addStretch(1);
        ll->addLayout(tags);
      }
      // The quantity line, the line's amount at its right.
      auto* qtyRow = new QHBoxLayout;
      qtyRow->setSpacing(6);
      QLabel* qty = pvLabel(lineBox, QStringLiteral("pvLineQty"), texts.qty, t.muted, 13, 500);
      // The label may show a shortened text when space is tight, so the full one is handed over
      // separately.
      new ElideLabelText(qty, texts.qty);
      qtyRow->addWidget(qty, 1);
      if (balances) qtyRow->addWidget(pvLabel(lineBox, QStringLiteral("pvLineAmount"), formatPaisa(it.amountPaisa(), currency), t.ink, 15, 700));
      ll->addLayout(qtyRow);
      // Collects the line's full texts for its accessible name, which reads like "Rice | 3 kg"
      // followed by whatever else is shown. They are taken from the data, not from the labels, so
      // shortening on screen does not affect them, and the amount is added only when balances may
      // be seen.
      QStringList all{it.itemName()};
      all << texts.tags << texts.qty;
      if (balances) all << formatPaisa(it.amountPaisa(), currency);
      if (const auto code = data_.barcodes.constFind(it.id()); code != data_.barcodes.constEnd()) {
        auto* br = new QHBoxLayout;
        br->setSpacing(6);
        br->addWidget(new PvGlyph(QStringLiteral("round/qr_code_2"), t.muted, 15, QColor(), lineBox));
        br->addWidget(pvLabel(lineBox, QStringLiteral("pvLineBarcode"), *code, t.muted, 12.5, 500), 1);
        ll->addLayout(br);
        all << *code;
      }
      for (const QString& extra : texts.extras) {
        QLabel* e = pvLabel(lineBox, QStringLiteral("pvLineExtra"), extra, t.muted, 12.5, 500);
        e->setWordWrap(true);
        ll->addWidget(e);
        all << extra;
      }
      lineBox->setAccessibleName(all.join(QStringLiteral(" | ")));
      il->addWidget(lineBox);
    }
    list->addWidget(items);
    // The comparison is exact, so a difference of one paisa brings up the box: lines adding to
    // 95000 paisa on a bill of 100000 show both figures. A bill without lines never gets here, and
    // the box needs the balances permission because it names amounts.
    if (balances && sum != bill.amountPaisa()) {
      QWidget* warn = pvCard(body_, QStringLiteral("pvMismatchBox"));
      warn->setStyleSheet(QStringLiteral("#pvMismatchBox { background: %1; border-radius: 14px; }")
                              .arg(QColor(t.warn.red(), t.warn.green(), t.warn.blue(), 36).name(QColor::HexArgb)));
      auto* wl = new QHBoxLayout(warn);
      wl->setContentsMargins(14, 10, 14, 10);
      wl->addWidget(new PvGlyph(QStringLiteral("outlined/info"), t.warn, 18, QColor(), warn));
      QLabel* wt = pvLabel(warn, QStringLiteral("pvMismatch"),
                         fill(keyedText(s, "siMismatch", "Items add up to {a} \u2014 the bill says {b}"),
                              {{QStringLiteral("{a}"), formatPaisa(sum, currency)}, {QStringLiteral("{b}"), formatPaisa(bill.amountPaisa(), currency)}}),
                         t.ink, 13.5, 600);
      wt->setWordWrap(true);
      wl->addWidget(wt, 1);
      list->addWidget(warn);
    }
  }

  // ---- payments ----
  if (balances && !data_.payments.isEmpty()) {
    QWidget* pays = pvCard(body_, QStringLiteral("pvPayments"));
    auto* payl = new QVBoxLayout(pays);
    payl->setContentsMargins(18, 14, 18, 10);
    payl->setSpacing(4);
    auto* hl = new QHBoxLayout;
    hl->setSpacing(8);
    hl->addWidget(new PvGlyph(QStringLiteral("outlined/account_balance_wallet"), t.accent, 20, QColor(), pays));
    hl->addWidget(pvLabel(pays, QStringLiteral("pvPaymentsHead"),
                        isReturn ? keyedText(s, "pvRefundWith", "Money received for this bill") : keyedText(s, "pvPaidWith", "Paid with this bill"),
                        t.ink, 15, 700),
                  1);
    if (data_.payments.size() > 1) hl->addWidget(pvLabel(pays, QStringLiteral("pvPaymentsCount"), QString::number(data_.payments.size()), t.muted, 14, 700));
    payl->addLayout(hl);
    for (const SupplierPayment& p : data_.payments) {
      // The arrow and colour follow each payment's own direction, not the kind of the bill, so
      // money in and money out can stand in one list.
      const bool in = p.direction() == u"in";
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      row->setContentsMargins(0, 6, 0, 0);
      row->addWidget(new PvGlyph(in ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"), in ? money().positive : money().negative, 16,
                               QColor(), pays));
      // The text starts with the date, then the method and the reference number, each only when
      // not blank, joined with middle dots. A payment with neither shows the date alone.
      QStringList parts{formatDate(p.paymentDate())};
      for (const auto& v : {p.method(), p.refNo()})
        if (const QString x = v.value_or(QString()).trimmed(); !x.isEmpty()) parts << x;
      row->addWidget(pvLabel(pays, QStringLiteral("pvPaymentText"), parts.join(QStringLiteral(" \u00B7 ")), t.ink, 13.5, 500), 1);
      row->addWidget(pvLabel(pays, QStringLiteral("pvPaymentAmount"), formatPaisa(p.amountPaisa(), currency), in ? money().positive : money().negative, 14, 700));
      payl->addLayout(row);
      payl->addWidget(new SupplierPaymentAccounts(*container_, p.id(), true, pays));
    }
    list->addWidget(pays);
  }

  // Offered on returns only, to users who may pay suppliers, and it does not depend on whether
  // payments are already listed above.
  if (isReturn && container_->read(canPaySuppliersProvider)) {
    auto* refund = new QPushButton(s[Txt::moneyCameBack], body_);
    refund->setObjectName(QStringLiteral("pvReceiveRefund"));
    refund->setMinimumHeight(48);
    refund->setCursor(Qt::PointingHandCursor);
    refund->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/south_west"), 20, money().positive, devicePixelRatioF())));
    refund->setIconSize(QSize(20, 20));
    refund->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 14px; background: transparent; "
                                         "font-weight: 600; }")
                              .arg(money().positive.name()));
    connect(refund, &QPushButton::clicked, this, &PurchaseViewScreen::receiveRefund);
    list->addWidget(refund);
  }
  list->addStretch(1);
  // setWidget deletes the widget it held before, which is how the previous body and everything in
  // it goes away on a rebuild.
  scroll_->setWidget(centredBody(scroll_, body_));
  // QScrollArea turns on background filling for the widget it is given, so this has to come after
  // setWidget for the canvas to show through.
  scroll_->widget()->setAutoFillBackground(false);
}

void PurchaseViewScreen::deleteBill() { spawn(deleteTask(this), this, QStringLiteral("delete bill")); }

// Takes the screen as a QPointer by value, so the coroutine keeps its own guard that turns null if
// the page is destroyed while the confirmation is open.
QCoro::Task<> PurchaseViewScreen::deleteTask(QPointer<PurchaseViewScreen> self) {
  if (!self || !self->container_ || !self->data_.bill) co_return;
  const bool gone = co_await confirmDeleteBill(self, self->container_, self->billId_);
  // Nothing of the screen may be used after the wait until this check has passed. It also ends the
  // task when the bill was not deleted.
  if (!gone || !self) co_return;
  NavStack* nav = NavStack::of(self);
  // The page closes with the result true, but only when another page lies beneath it. As the only
  // page it stays, and shows the message once the watch reads the bill as gone.
  if (nav && nav->count() > 1) closeWalletPage(self, QVariant(true));
}

}  // namespace qirvane
