/*
 * Keeps the working state of one supplier bill or return, from opening to saving. A new bill is
 * filled from its arguments, while an existing one is rebuilt by loadEdit, whose loaded supplier,
 * payments and stored lines are what write later compares against. Lines are shared pointers, so a
 * change made through one holder shows in the bill too. The caller runs check before write,
 * because write does not repeat its tests. Everything write stores goes through one database
 * action, and a refusal inside it is thrown so that bill, payment and sale prices are undone
 * together, then returned as an Outcome.
 */
#include "features/common/stock/stock_in_bill.h"

#include <QDebug>
#include <QSet>

#include <exception>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/member_rights.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/variant_repo.h"
#include "core/util/clock.h"
#include "core/util/rounding.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

// Both hooks used in this code are tested before they are called. Without resolvePhoto the photo
// value is stored as it is; without unitsFromLots a bill whose lines have live lots cannot be
// loaded for editing.
const Provider<StockInHooks> stockInHooksProvider{QStringLiteral("stockInHooksProvider"),
                                                  [](Ref&) { return std::make_shared<StockInHooks>(); }};

namespace {

// A write the repository refused, or a payment that could not be made: the whole
// action is rolled back and the screen says why.
struct BillRefused {
  StockInBill::Outcome outcome;
};

// One leg with no wallet and no amount stands in when no split was chosen. Having a single leg, it
// can never fail the parts-must-add-up test in check.
PaymentSplit defaultSplit() { return PaymentSplit{{PaymentLeg{std::nullopt, 0}}}; }

bool isLive(const std::optional<db::Product>& p) { return p && !p->deletedAt(); }

}  // namespace

StockInBill::StockInBill(ProviderContainer& container, StockInArgs a)
    : args(std::move(a)), date(now()), container_(container) {}

std::optional<QString> StockInBill::businessId() const {
  // An empty id is turned into none, so callers need only one test for having no active business.
  const auto id = container_.read(activeBusinessIdProvider).value();
  return id && !id->isEmpty() ? id : std::nullopt;
}

QString StockInBill::currency() const {
  return walletCurrencyOf(container_.read(dbProvider), container_.read(activeBusinessIdProvider).value());
}

bool StockInBill::hasUnsavedInput() const {
  // When editing, the fields were filled from the stored bill, so their content proves nothing and
  // only the touched flags count. On a new bill, a supplier preset by the arguments and a
  // suggested bill number are likewise not taken as the user's input.
  if (editing()) return headerTouched || linesTouched;
  if (!lines.isEmpty()) return true;
  const bool billNoTyped = !billNoSuggested && !billNo.trimmed().isEmpty();
  return headerTouched || (supplierChosen && !args.supplierId && !args.bazaar) || photo.has_value() ||
         totalOverride.has_value() || billNoTyped || !note.trimmed().isEmpty() || !paid.trimmed().isEmpty();
}

QString StockInBill::title(const Strings& s) const {
  if (isReturn())
    return editing() ? keyedText(s, "siReturnEditTitle", "Edit return") : keyedText(s, "siReturnTitle", "Return to supplier");
  return editing() ? keyedText(s, "siEditTitle", "Edit bill") : keyedText(s, "siTitle", "Stock in");
}

qint64 StockInBill::paidPaisa() const { return paisaFromText(paid); }

bool StockInBill::keepsPayments() const {
  // Someone editing without the right to pay suppliers must leave the payments as they are:
  // savePaid then answers with the loaded amount and applyBillPayment returns at once.
  return editing() && !container_.read(hasPermProvider(QStringLiteral("pay_suppliers")));
}

qint64 StockInBill::savePaid() const {
  if (keepsPayments()) return billPayment() ? billPaymentPaisa : 0;
  return alreadyHere ? 0 : paidPaisa();
}

std::optional<db::SupplierPayment> StockInBill::billPayment() const {
  // The payment can be edited along with the bill only if exactly one was made with it. With two
  // or more there is no single amount to show or change, so the result is none, as it is with
  // zero.
  if (editing() && billPayments.size() == 1) return billPayments.first();
  return std::nullopt;
}

qint64 StockInBill::linesSum() const {
  qint64 sum = 0;
  for (const auto& l : lines) sum += l->totalPaisa();
  return sum;
}

int StockInBill::heldLines() const {
  int n = 0;
  for (const auto& l : lines) n += l->toShelf ? 0 : 1;
  return n;
}

bool StockInBill::isHeld(const StockInLine& line) {
  // A line waits for the shelf if it is already saved, has a quantity, and its stock moved neither
  // before loading nor through receive in this session.
  return line.stored && !line.shelvedNow && !line.wasOnShelf && line.baseQty() > 0;
}

int StockInBill::waitingLines() const {
  int n = 0;
  for (const auto& l : lines) n += isHeld(*l) ? 1 : 0;
  return n;
}

// Changes the lines through their shared pointers. Setting shelvedNow ends the held state, so a
// second call on the same lines changes nothing and returns false.
bool StockInBill::receive(const QList<StockInLinePtr>& lines) {
  bool any = false;
  for (const auto& l : lines) {
    if (!isHeld(*l)) continue;
    l->status = QStringLiteral("received");
    l->shelvedNow = l->toShelf = true;
    any = true;
  }
  return any;
}

// ---- start ---------------------------------------------------------------------------------

void StockInBill::seedSupplier() {
  const QString id = args.supplierId.value_or(QString()).trimmed();
  if (!id.isEmpty()) {
    const auto party = Phase1Queries(container_.read(dbProvider)).getParty(id);
    if (party && !party->deletedAt()) {
      supplierId = party->id();
      supplierName = party->name();
      supplierChosen = true;
    }
  } else if (args.bazaar) {
    // Chosen with no supplier id means bought without a supplier, which differs from not having
    // answered yet. A supplier id in the arguments takes precedence, even if its party turns out
    // to be deleted.
    supplierChosen = true;
  }
}

void StockInBill::suggestBillNo() {
  if (editing() || isReturn()) return;
  const auto biz = businessId();
  if (!biz) return;
  const QString next = Phase1Queries(container_.read(dbProvider)).nextSupplierBillNo(*biz);
  // A number already typed is kept. The flag lets hasUnsavedInput tell a suggestion from typing.
  if (billNo.trimmed().isEmpty() && !next.isEmpty()) {
    billNo = next;
    billNoSuggested = true;
  }
}

QList<StockInLinePtr> StockInBill::loadPrefill() {
  QList<StockInLinePtr> made;
  if (args.prefill.isEmpty()) return made;
  // Unset means no filter, whereas an empty set lets nothing through: a return from a supplier
  // with nothing left to give back gets no prefilled lines.
  std::optional<QSet<QString>> allowed;
  if (isReturn() && businessId()) {
    const QStringList ids = allowedForReturn();
    allowed = QSet<QString>(ids.begin(), ids.end());
  }
  Phase5Queries q(container_.read(dbProvider));
  for (const auto& [productId, qty] : args.prefill) {
    if (allowed && !allowed->contains(productId)) continue;
    const auto product = q.getProduct(productId);
    if (!isLive(product)) continue;
    if (lineFor(productId, std::nullopt)) continue;
    bool again = false;
    // The new lines join the bill only after the loop, so lineFor cannot see them yet and repeats
    // within the prefill need this second test. The first quantity for a product stands.
    for (const auto& m : made) again = again || (m->product.id() == productId && !m->variant);
    if (again) continue;
    auto line = std::make_shared<StockInLine>(*product);
    line->setBase(qty > 0 ? qty : 1);
    made.append(line);
  }
  lines.append(made);
  if (editing() && !made.isEmpty()) linesTouched = true;
  return made;
}

qint64 StockInBill::hydratedRatePaisa(const db::Product& product, const db::PurchaseItem& item) {
  const double size = product.packSize().value_or(0);
  const bool packed = size > 0 && !product.packUnit().value_or(QString()).trimmed().isEmpty();
  const double qty = item.qty().value_or(0);
  // A packed product is rated per pack, but this item was stored in single units, so the rate is
  // worked out from the amount. With a pack of 12 and 24 pieces for 240000 paisa, it is 240000 ×
  // 12 / 24 = 120000 per pack. The quantity test also prevents a division by zero.
  if (packed && !(packFactor(product, item.unit()) > 1) && qty > 0)
    return roundHalfAwayPaisa(double(item.amountPaisa()) * size / qty);
  return item.ratePaisa();
}

// Needs a purchase id in the arguments. Everything is built in local variables first, and each
// return of false comes before the first member is assigned, so a failed load leaves the bill's
// state untouched.
bool StockInBill::loadEdit() {
  AppDb& db = container_.read(dbProvider);
  Phase1Queries q1(db);
  const auto bill = q1.getSupplierPurchase(*args.pid);
  if (!bill || bill->deletedAt()) return false;
  SupplierRepo& repo = container_.read(supplierRepoProvider);
  Phase5Queries q5(db);
  ProductVariantQueries vq(db);
  const StockInHooks& hooks = container_.read(stockInHooksProvider);
  QList<StockInLinePtr> made;
  QHash<QString, double> baseQty;
  for (const db::PurchaseItem& item : repo.itemsOf(bill->id())) {
    const QString productId = item.productId().value_or(QString()).trimmed();
    if (productId.isEmpty()) return false;
    const auto product = q5.getProduct(productId);
    // Only a missing product stops the load. One marked deleted is still accepted, unlike in
    // loadPrefill, so an old bill can be opened after its product was removed.
    if (!product) return false;
    auto line = std::make_shared<StockInLine>(*product);
    const QString variantId = item.variantId().value_or(QString()).trimmed();
    if (!variantId.isEmpty()) {
      const auto variant = vq.getVariant(variantId);
      if (!variant) return false;
      line->variant = variant;
    }
    // Quantities are held in base units: 2 packs with a factor of 12 become 24. The sum below is
    // per product, across its variants.
    const double base = item.qty().value_or(0) * packFactor(*product, item.unit());
    line->setBase(base);
    baseQty[productId] += base;
    line->rateText = rupeesFromPaisa(hydratedRatePaisa(*product, item));
    line->condition = item.condition().value_or(QStringLiteral("new"));
    line->status = item.status().value_or(QStringLiteral("received"));
    line->extras = decodeStockInExtras(item.extraJson());
    line->itemId = item.id();
    line->wasOnShelf = line->toShelf = item.stockMoved();
    line->stored = true;
    const QList<db::StockLot> lots = q5.liveLotsForPurchaseItem(item.id());
    if (!lots.isEmpty()) {
      // Pieces in stock must come back as the line's pieces, or the rewrite drops them.
      if (!hooks.unitsFromLots) return false;
      line->units = hooks.unitsFromLots(lots, baseIntakeOf(*product, line->toPurchaseLine()).unitCostPaisa);
    }
    made.append(line);
  }
  markOwnRates(made);
  qint64 total = 0;
  for (const auto& l : made) total += l->totalPaisa();
  std::optional<QString> name;
  if (bill->supplierPartyId()) {
    if (const auto party = q1.getParty(*bill->supplierPartyId())) name = party->name();
  }
  // The loaded supplier is kept apart from the editable one, so that write can tell whether the
  // supplier was changed.
  supplierId = loadedSupplierId = bill->supplierPartyId();
  supplierName = name;
  loadedHasSupplier = bill->supplierPartyId().has_value();
  loadedReturn = bill->kind() == u"return";
  supplierChosen = true;
  date = bill->purchaseDate();
  billNo = bill->billNo().value_or(QString());
  note = bill->note().value_or(QString());
  photo = bill->photoUrl();
  lines.append(made);
  loadedBaseQty = baseQty;
  // An override is kept only where the bill differs from its lines: lines of 50000 on a bill of
  // 48000 give an override of 48000, and equal sums give none.
  totalOverride = bill->amountPaisa() == total ? std::nullopt : std::optional<qint64>(bill->amountPaisa());
  // A purchase stored at 0 although its lines have value is taken as stock that was already here,
  // which makes savePaid answer 0 for it.
  alreadyHere = !loadedReturn && bill->amountPaisa() == 0 && total > 0;
  loaded = true;
  loadBillPayment();
  return true;
}

void StockInBill::loadBillPayment() {
  billPayments = container_.read(supplierRepoProvider).paymentsBornWith(*args.pid);
  // With several payments the list stays filled but the payment fields stay as they were;
  // applyBillPayment relies on that list to avoid adding another payment.
  if (billPayments.size() != 1) return;
  const db::SupplierPayment& p = billPayments.first();
  const PaymentSplit s = hydrateSplit(container_, p.walletId(), QStringLiteral("supplier_payment"), p.id());
  billPaymentPaisa = p.amountPaisa();
  billPaymentSplit = s;
  split = s.legs.isEmpty() ? std::nullopt : std::optional<PaymentSplit>(s);
  paid = rupeesFromPaisa(p.amountPaisa());
}

// Marks the lines whose rate differs from the commonest one of their product. Rates "100", "120",
// "120" make 120 the common one and mark the first line. On a tie, the rate that reached the
// highest count first wins, so "100", "120" marks the second. Rates are compared as text, and a
// product with one line is left alone.
void StockInBill::markOwnRates(const QList<StockInLinePtr>& list) {
  QHash<QString, QList<StockInLinePtr>> groups;
  QStringList order;
  for (const auto& l : list) {
    if (!groups.contains(l->product.id())) order << l->product.id();
    groups[l->product.id()].append(l);
  }
  for (const QString& id : order) {
    const auto& group = groups[id];
    if (group.size() < 2) continue;
    QHash<QString, int> counts;
    QString common;
    int best = 0;
    for (const auto& l : group) {
      const int n = ++counts[l->rateText];
      if (n > best) {
        best = n;
        common = l->rateText;
      }
    }
    for (const auto& l : group) l->ownRate = l->rateText != common;
  }
}

// ---- lines ---------------------------------------------------------------------------------

StockInLinePtr StockInBill::lineFor(const QString& productId, const std::optional<QString>& variantId) const {
  for (const auto& l : lines)
    if (l->product.id() == productId && l->variantId() == variantId) return l;
  return nullptr;
}

StockInLinePtr StockInBill::addScanned(const db::Product& product, const std::optional<db::ProductVariant>& variant) {
  const std::optional<QString> variantId = variant ? std::optional<QString>(variant->id()) : std::nullopt;
  // Scanning the same item again raises its line instead of adding a second one, which keeps one
  // line per product and variant.
  if (StockInLinePtr found = lineFor(product.id(), variantId)) {
    found->bumpOne();
    found->needsQty = false;
    return found;
  }
  auto line = std::make_shared<StockInLine>(product, variant);
  // The first scan of a packed product counts as a whole pack, so a pack size of 12 starts the
  // line at 12; other products start at 1.
  line->setBase(line->packed() ? product.packSize().value_or(1) : 1);
  lines.append(line);
  linesTouched = true;
  return line;
}

// The line is only made here, not added to the bill; it joins when it is passed to applyResult.
StockInLinePtr StockInBill::newProductLine(const db::Product& product) {
  auto line = std::make_shared<StockInLine>(product);
  const double size = product.packSize().value_or(0);
  line->setBase(size > 0 ? size : 1);
  return line;
}

QStringList StockInBill::scanStrip() const {
  // Chips are grouped by product in order of first appearance: lines A, B, A come out as A, A, B.
  QStringList order;
  for (const auto& l : lines)
    if (!order.contains(l->product.id())) order << l->product.id();
  QStringList chips;
  for (const QString& id : order)
    for (const auto& l : linesOf(id)) chips << l->itemName() + QStringLiteral(" \u00d7") + formatQty(l->baseQty());
  return chips;
}

QList<StockInLinePtr> StockInBill::linesOf(const QString& productId) const {
  QList<StockInLinePtr> out;
  for (const auto& l : lines)
    if (l->product.id() == productId) out << l;
  return out;
}

// Returns the product's lines already in the bill, as the same shared objects, plus fresh ones for
// picks not yet covered. The fresh ones are not in the bill until applyResult. The picks are
// expected to be of one product, as the first decides which lines are gathered. With no picks,
// seeded is left unwritten.
QList<StockInLinePtr> StockInBill::linesForPicks(const QList<PickedItem>& picks, bool* seeded) const {
  if (picks.isEmpty()) return {};
  const db::Product& product = picks.first().product;
  QList<StockInLinePtr> out = linesOf(product.id());
  if (seeded) *seeded = out.isEmpty();
  const QList<StockInLinePtr> existing = out;
  for (const PickedItem& pick : picks) {
    const std::optional<QString> vid = pick.variant ? std::optional<QString>(pick.variant->id()) : std::nullopt;
    bool carried = false;
    // The growing result is searched, not the bill, so picking the same variant twice still gives
    // one line.
    for (const auto& l : out) carried = carried || l->variantId() == vid;
    if (carried) continue;
    auto line = std::make_shared<StockInLine>(pick.product, pick.variant);
    const double size = pick.product.packSize().value_or(0);
    // The picked quantity comes first, then the pack size, then 1.
    line->setBase(pick.qty > 0 ? pick.qty : size > 0 ? size : 1);
    out << line;
  }
  return out;
}

void StockInBill::removeLines(const QList<StockInLinePtr>& gone) {
  for (const auto& g : gone) lines.removeOne(g);
  linesTouched = true;
  // A total typed over the sum has no meaning without lines and would otherwise carry over to the
  // next ones added.
  if (lines.isEmpty()) totalOverride.reset();
}

void StockInBill::applyResult(const QList<StockInLinePtr>& result, const QList<StockInLinePtr>& handed) {
  linesTouched = true;
  // Lines handed out but not returned were removed by the user. They go first, so that the lookup
  // below cannot match a line that was just dropped.
  for (const auto& h : handed)
    if (!result.contains(h)) lines.removeOne(h);
  for (const auto& r : result) {
    if (lines.contains(r)) continue;
    const StockInLinePtr found = lineFor(r->product.id(), r->variantId());
    if (!found) {
      lines.append(r);
      continue;
    }
    // A new object replacing a saved line takes over its item id and shelf state, and its pieces
    // if it has none of its own. Otherwise asksPostStock would count it as a fresh line, and the
    // link to the stored item would be lost.
    if (found->stored && !r->stored) {
      r->stored = true;
      r->itemId = found->itemId;
      r->wasOnShelf = found->wasOnShelf;
      r->shelvedNow = found->shelvedNow;
      if (r->units.isEmpty()) r->units = found->units;
    }
    // Replaced in place, so the line keeps its position in the bill.
    lines[lines.indexOf(found)] = r;
  }
  if (lines.isEmpty()) totalOverride.reset();
}

QHash<QString, double> StockInBill::netBought() const {
  const auto biz = businessId();
  if (!biz) return {};
  return SupplierQueries(container_.read(dbProvider)).netPurchasedBySupplier(*biz, supplierId);
}

QStringList StockInBill::allowedForReturn() const {
  QStringList ids;
  const auto net = netBought();
  for (auto it = net.cbegin(); it != net.cend(); ++it)
    if (it.value() > 0) ids << it.key();
  return ids;
}

// ---- save ----------------------------------------------------------------------------------

StockInBill::Check StockInBill::check(StockInLinePtr* firstMissing) {
  if (lines.isEmpty()) return Check::nothing;
  StockInLinePtr missing;
  for (const auto& l : lines) {
    // Every line gets its mark refreshed, not just the first one missing a quantity, so old marks
    // are cleared too. Written as a negated test, it also catches a quantity that is not a number.
    l->needsQty = !(l->baseQty() > 0);
    if (l->needsQty && !missing) missing = l;
  }
  if (missing) {
    if (firstMissing) *firstMissing = missing;
    return Check::needQty;
  }
  const qint64 total = saveTotal();
  const qint64 paidNow = savePaid();
  if (total < 0) return Check::negative;
  if (paidNow >= 1 && total == 0) return Check::paidNoBill;
  const PaymentSplit s = split.value_or(defaultSplit());
  // Only a split of two or more parts is compared: paying 100000 with parts of 60000 and 30000 is
  // refused, while a single leg needs no amount of its own.
  if (paidNow >= 1 && s.legs.size() >= 2 && s.sumPaisa() != paidNow) {
    splitError = currentStrings()[Txt::partsMustAddUp];
    splitError->replace(QStringLiteral("{r}"), formatPaisa(paidNow, currency()));
    return Check::splitMismatch;
  }
  return Check::ok;
}

bool StockInBill::asksPostStock() const {
  if (!editing()) return false;
  bool fresh = false;
  for (const auto& l : lines) fresh = fresh || (!l->stored && l->baseQty() > 0);
  // The question is needed only when an edit adds a line with a quantity to a bill that has moved
  // no stock so far.
  return fresh && !container_.read(supplierRepoProvider).purchaseMovedStock(*args.pid);
}

void StockInBill::resolveEditShelfAnswers(std::optional<bool> answer) {
  for (const auto& l : lines) {
    // Saved lines ignore the answer and follow what already happened to their stock. For new
    // lines, no answer counts as yes; a no keeps them off the shelf, and those with a quantity
    // become pending.
    if (l->stored) {
      l->toShelf = l->shelvedNow || l->wasOnShelf;
    } else if (l->toShelf && !answer.value_or(true)) {
      l->toShelf = false;
      if (l->baseQty() > 0) l->status = QStringLiteral("pending");
    }
  }
}

bool StockInBill::rateChangeHitsSoldStock() const {
  return editing() && container_.read(supplierRepoProvider).rateChangeHitsSoldStock(*args.pid, purchaseLines());
}

bool StockInBill::removesPayment() const { return billPayment() && savePaid() == 0; }

QList<PurchaseLine> StockInBill::purchaseLines() const {
  QList<PurchaseLine> out;
  for (const auto& l : lines) out << l->toPurchaseLine();
  return out;
}

QString StockInBill::legNote() const {
  if (supplierName && !supplierName->isEmpty()) return *supplierName;
  const Strings& s = currentStrings();
  // The empty fallback shows whether the short wording exists; if it does not, the longer text is
  // used.
  const QString bazaar = keyedText(s, "bazaar", "");
  return bazaar.isEmpty() ? keyedText(s, "moveBazaar", "From the bazaar — no supplier") : bazaar;
}

// Totals, lines and payment are worked out before the action starts. The saving flag is cleared on
// each failure that follows, but stays set after a successful save.
StockInBill::Outcome StockInBill::write(const QString& actor, bool mayEditProducts, QString* error) {
  const auto biz = businessId();
  if (!biz) return Outcome::failed;
  saving = true;
  const qint64 total = saveTotal();
  const qint64 paidNow = savePaid();
  const QList<PurchaseLine> items = purchaseLines();
  const bool ret = isReturn();
  const QString summary = stockInApprovalSummary(total, items, ret);
  const std::optional<QString> trimmedNote = note.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(note.trimmed());
  const std::optional<QString> trimmedNo = billNo.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(billNo.trimmed());
  AppDb& db = container_.read(dbProvider);
  SupplierRepo& repo = container_.read(supplierRepoProvider);
  const StockInHooks& hooks = container_.read(stockInHooksProvider);
  try {
    db.asOneAction([&] {
      const std::optional<QString> finalPhoto = hooks.resolvePhoto ? hooks.resolvePhoto(photo) : photo;
      if (!editing()) {
        NewPurchase p;
        p.actorUserId = actor;
        p.amountPaisa = total;
        p.businessId = *biz;
        p.lines = items;
        p.note = trimmedNote;
        p.date = date;
        p.supplierPartyId = supplierId;
        p.billNo = trimmedNo;
        p.photoUrl = finalPhoto;
        p.kind = ret ? QStringLiteral("return") : QStringLiteral("purchase");
        p.summary = summary;
        const auto id = repo.addPurchase(p);
        // A supplier gone meanwhile refuses the whole bill, purchase or return alike.
        if (!id) throw BillRefused{Outcome::supplierGone};
        if (paidNow > 0) payNow(*biz, actor, paidNow, id);
      } else {
        if (supplierId != loadedSupplierId && !repo.changePurchaseSupplier(*args.pid, actor, supplierId))
          throw BillRefused{Outcome::supplierGone};
        PurchaseEdit e;
        e.purchaseId = *args.pid;
        e.actorUserId = actor;
        e.amountPaisa = total;
        e.billNo = trimmedNo;
        e.note = trimmedNote;
        e.photoUrl = finalPhoto;
        e.date = date;
        e.items = items;
        bool posts = false;
        // One line with a product, a quantity and the shelf chosen is enough to make the edit post
        // stock.
        for (const auto& l : items) posts = posts || (l.productId && l.qty.value_or(0) > 0 && l.toStock);
        e.postStock = posts;
        e.summary = QStringLiteral("Edited · ") + summary;
        if (!repo.editPurchase(e)) throw BillRefused{Outcome::supplierGone};
        applyBillPayment(*biz, actor, paidNow);
      }
      // Sale prices are changed within the same action, so an exception here undoes the bill and
      // its payment as well.
      if (mayEditProducts) {
        applySaleRates(actor);
        applyVariantSaleRates(actor);
      }
    });
  } catch (const BillRefused& r) {
    saving = false;
    return r.outcome;
  } catch (const NoAccess&) {
    // The member's right went while the bill was open: nothing of it was written.
    saving = false;
    return Outcome::noAccess;
  } catch (const std::exception& e) {
    saving = false;
    if (error) *error = QString::fromUtf8(e.what());
    return Outcome::failed;
  }
  // With the new supplier now taken as the loaded one, saving again does not repeat the change of
  // supplier.
  if (editing()) loadedSupplierId = supplierId;
  return Outcome::saved;
}

void StockInBill::payNow(const QString& biz, const QString& actor, qint64 amount, const std::optional<QString>& billId) {
  const auto legs = resolveSplitLegs(container_, actor, biz, split.value_or(defaultSplit()), amount);
  // No legs: the cash wallet could not be made here; nothing may be paid from nowhere.
  if (!legs || legs->isEmpty()) throw BillRefused{Outcome::cashMissing};
  NewPayment p;
  p.actorUserId = actor;
  p.amountPaisa = amount;
  p.businessId = biz;
  p.legNote = legNote();
  p.legs = *legs;
  p.date = date;
  p.purchaseId = billId;
  p.supplierPartyId = supplierId;
  p.walletId = primaryLegId(*legs);
  // On a return the supplier gives money back, so the payment runs inwards.
  p.direction = isReturn() ? QStringLiteral("in") : QStringLiteral("out");
  if (!container_.read(supplierRepoProvider).addPayment(p)) refusePayment(std::nullopt, *legs);
}

// Always throws, so callers need no return after it. The reason is stored in a member first, which
// the rollback of the database does not touch, so it can still be read once write has returned.
void StockInBill::refusePayment(const std::optional<QString>& paymentId, const QList<WalletLeg>& legs) {
  QStringList wallets;
  for (const WalletLeg& l : legs) wallets << l.walletId;
  payRefusal = supplierPayRefusal(container_.read(dbProvider), paymentId, supplierId, wallets);
  throw BillRefused{Outcome::paymentRefused};
}

void StockInBill::applyBillPayment(const QString& biz, const QString& actor, qint64 amount) {
  if (keepsPayments()) return;
  SupplierRepo& repo = container_.read(supplierRepoProvider);
  const auto one = billPayment();
  if (!one) {
    // Only a bill without payments gets a new one. If there are several, none is added or changed,
    // whatever the amount.
    if (billPayments.isEmpty() && amount > 0) payNow(biz, actor, amount, args.pid);
    return;
  }
  if (amount > 0) {
    // The same amount with an unset or equal split means nothing changed, so the payment is not
    // rewritten.
    if (amount == billPaymentPaisa && (!split || split == billPaymentSplit)) return;
    const auto legs = resolveSplitLegs(container_, actor, biz, split.value_or(defaultSplit()), amount);
    if (!legs || legs->isEmpty()) throw BillRefused{Outcome::cashMissing};
    SupplierRepo::PaymentEdit e;
    e.paymentId = one->id();
    e.actorUserId = actor;
    e.amountPaisa = amount;
    // Fields the bill screen does not offer are copied from the stored payment, so the edit
    // carries them through unchanged.
    e.direction = one->direction();
    e.method = one->method();
    e.note = one->note();
    e.date = one->paymentDate();
    e.photoUrl = one->photoUrl();
    e.refNo = one->refNo();
    e.legs = *legs;
    e.walletId = primaryLegId(*legs);
    e.legNote = legNote();
    if (!repo.editPayment(e)) refusePayment(one->id(), *legs);
    return;
  }
  // An amount of 0 where one payment existed removes it; this is the case removesPayment announces
  // beforehand.
  if (!repo.trashPayment(one->id(), actor, true,
                         QStringLiteral("Removed with bill edit: payment ") + formatPaisa(one->amountPaisa(), currency())))
    throw BillRefused{Outcome::failed};
}

void StockInBill::applySaleRates(const QString& actor) {
  QHash<QString, qint64> prices;
  QStringList order;
  for (const auto& l : lines) {
    if (!l->newSalePaisa || *l->newSalePaisa < 0) continue;
    if (!prices.contains(l->product.id())) order << l->product.id();
    // The price belongs to the product, so with several lines the last one wins: 12000 and then
    // 12500 saves 12500.
    prices[l->product.id()] = *l->newSalePaisa;
  }
  Phase5Queries q(container_.read(dbProvider));
  ProductRepo& products = container_.read(productRepoProvider);
  for (const QString& id : order) {
    const auto p = q.getProduct(id);
    // The product is read again at this point, so one deleted meanwhile, or already at that price,
    // is skipped. The update below takes its other fields from this fresh row, not from the copy
    // held by the line.
    if (!isLive(p) || p->pricePaisa() == prices[id]) continue;
    ProductUpdate u;
    u.actorUserId = actor;
    u.productId = id;
    u.barcode = p->barcode();
    u.category = p->category();
    u.folderId = p->folderId();
    u.lowStockThreshold = p->lowStockThreshold();
    u.name = p->name();
    u.unit = p->unit();
    u.pricePaisa = prices[id];
    products.updateProduct(u);
  }
}

void StockInBill::applyVariantSaleRates(const QString& actor) {
  AppDb& db = container_.read(dbProvider);
  ProductVariantQueries q(db);
  VariantRepo repo(db);
  for (const auto& l : lines) {
    if (!l->variant || !l->variantSale) continue;
    const auto v = q.getVariant(l->variant->id());
    if (!v || v->deletedAt()) continue;
    VariantChange change;
    // Clearing removes the variant's own price and is skipped if it has none. Setting compares
    // optional values, so a price of 0 differs from no price and is written.
    if (l->variantSale->clear) {
      if (!v->pricePaisa()) continue;
      change.clearPrice = true;
    } else {
      const auto paisa = l->variantSale->paisa;
      if (!paisa || *paisa < 0 || v->pricePaisa() == paisa) continue;
      change.pricePaisa = *paisa;
    }
    repo.update(v->id(), actor, change);
  }
}

}  // namespace qirvane
