/*
 * Shows one stored supplier payment and keeps it current through a database watch. The constructor
 * builds the fixed shell, then starts the watch and listens for changes of language, membership
 * and the supplier setting. Each of these clears builtKey_ and schedules a render. render() picks
 * the page from access and loaded data, and calls buildBody() when the key differs from the last
 * one built. Editing goes to another route, while deleting runs as a coroutine that asks first and
 * then leaves the page.
 */
#include "features/suppliers/supplier_payment_view_screen.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/tap_action.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/money/money_changed_note.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/common/money/supplier_pay_logic.h"
#include "features/common/people/supplier_providers.h"
#include "features/suppliers/supplier_view_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {
// A prefix test, so "bonus" and any longer reason that starts with it both count. It is
// case-sensitive, and a payment without a reason becomes an empty string and gives false.
bool spvBonusReason(const db::SupplierPayment& p) { return p.reason().value_or(QString()).startsWith(QStringLiteral("bonus")); }

void spvInk(QLabel* l, const QColor& c, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}
}  // namespace

QString supplierPaymentTitle(const Strings& s, const db::SupplierPayment& payment) {
  // The bonus test comes before the direction test: a bonus with direction "in" would otherwise be
  // titled as a refund.
  if (spvBonusReason(payment)) return keyedText(s, "supBonus", "Bonus");
  if (payment.direction() == u"in") return s[Txt::refund];
  return s[Txt::pay];
}

bool supplierPaymentShowsIn(const db::SupplierPayment& payment) { return payment.direction() == u"in" || spvBonusReason(payment); }

SupplierPaymentViewScreen::SupplierPaymentViewScreen(ProviderContainer& container, std::optional<QString> supplierId, QString paymentId,
                                                     QWidget* parent)
    : Screen(parent), container_(&container), supplierId_(std::move(supplierId)), paymentId_(std::move(paymentId)) {
  setObjectName(QStringLiteral("SupplierPaymentViewScreen"));
  // An empty id and the word "bazaar" both become no supplier, so later code need only ask whether
  // supplierId_ is set. With "bazaar" left in, deleting would lead to /supplier/bazaar and not to
  // /suppliers/bazaar.
  if (supplierId_ && (supplierId_->isEmpty() || *supplierId_ == u"bazaar")) supplierId_.reset();
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  // The tooltip is left empty here because render() sets it, which also keeps it right after a
  // language change.
  edit_ = bar_->addAction(QStringLiteral("spvEditAction"), QStringLiteral("round/edit"), QString());
  connect(edit_, &QToolButton::clicked, this, [this] {
    AppRouter::instance().pushLocation(QStringLiteral("/supplier/") + supplierId_.value_or(QStringLiteral("bazaar")) + QStringLiteral("/payment/") +
                                       paymentId_ + QStringLiteral("/edit"));
  });
  delete_ = bar_->addAction(QStringLiteral("spvDeleteAction"), QStringLiteral("round/delete"), QString());
  connect(delete_, &QToolButton::clicked, this, &SupplierPaymentViewScreen::deletePayment);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("spvScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("spvMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The scroll area and the message both take the stretch, since render() shows exactly one of
  // them at a time.
  l->addWidget(scroll_, 1);
  l->addWidget(message_, 1);

  AppDb* db = &container.read(dbProvider);
  // The query captures the database pointer and a copy of the id, not the screen, so running it
  // never touches screen members.
  watch_ = db->watch<Loaded>([db, id = paymentId_] {
    Loaded out;
    const auto row = Phase1Queries(*db).getSupplierPayment(id);
    // A payment marked deleted is treated like one that does not exist: payment stays unset,
    // legCount stays 0, and the page turns to empty.
    if (row && !row->deletedAt()) {
      out.payment = row;
      out.legCount = supplierPaymentLegsOf(*db, id).size();
    }
    return out;
  });
  watch_->listen(this, [this](const Loaded& l) {
    loaded_ = l;
    // Tells "no answer yet" from "answered, nothing found". Both leave payment unset, but only the
    // second may show the no-results text.
    read_ = true;
    builtKey_.clear();
    scheduleRender();
  });
  // Permissions and language are not part of the build key, so the key must be cleared or render()
  // would keep a body built under the old ones.
  const auto redraw = [this](auto&) {
    builtKey_.clear();
    scheduleRender();
  };
  container.listen(stringsProvider, this, [this](AppStrings&) {
    builtKey_.clear();
    scheduleRender();
  });
  container.listen(myMembershipProvider, this, redraw);
  container.listen(suppliersEnabledProvider, this, redraw);
  scheduleRender();
}

SupplierPaymentViewScreen::~SupplierPaymentViewScreen() = default;

QString SupplierPaymentViewScreen::title() const { return bar_->title(); }

QList<SupplierViewRow*> SupplierPaymentViewScreen::rows() const {
  // body_ is null until the first build, so an empty list is returned before then.
  return body_ ? body_->findChildren<SupplierViewRow*>() : QList<SupplierViewRow*>{};
}

void SupplierPaymentViewScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  spvInk(message_, t.muted, 15, 500);
  const bool pay = container_->read(canPaySuppliersProvider);
  // Access is tested first, so a user without it gets the locked text whether or not the payment
  // exists.
  if (!suppliersAllowed(*container_)) page_ = Page::locked;
  else if (!loaded_.payment) page_ = Page::empty;
  else page_ = Page::payment;
  const bool shown = page_ == Page::payment;
  scroll_->setVisible(shown);
  message_->setVisible(!shown);
  edit_->setVisible(shown && pay);
  // Deleting needs both the pay and the delete permission. With pay alone, the edit button shows
  // and the delete button stays hidden.
  delete_->setVisible(shown && pay && container_->read(canDeleteSupplierRecordProvider));
  edit_->setToolTip(keyedText(s, "nkEdit", "Edit"));
  delete_->setToolTip(keyedText(s, "supPayDelete", "Delete payment"));
  if (!shown) {
    bar_->setTitle(s[Txt::pay]);
    // Three outcomes: locked gives the no-access text, a finished read without a payment gives no
    // results, and an unfinished read gives a blank so that no-results does not flash up while
    // loading.
    message_->setText(page_ == Page::locked ? s[Txt::noAccessToThis] : read_ ? s[Txt::noResults] : QString());
    return;
  }
  bar_->setTitle(supplierPaymentTitle(s, *loaded_.payment));
  // Joins what the body depends on. Id "p7", time 1000, one leg and a light theme give "p7100010";
  // a second leg makes it "p7100020" and forces a rebuild even if the payment's own time is
  // unchanged. Brightness is included because the colours are fixed into the widgets when they are
  // built.
  const QString key = loaded_.payment->id() + QString::number(loaded_.payment->updatedAt().toMSecsSinceEpoch()) +
                      QString::number(loaded_.legCount) + QString::number(t.brightness == Brightness::dark);
  // Title, buttons and tooltips are already refreshed by now, so an equal key skips only the
  // costly rebuild of the body.
  if (key == builtKey_) return;
  builtKey_ = key;
  buildBody(*loaded_.payment);
}

void SupplierPaymentViewScreen::buildBody(const db::SupplierPayment& p) {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const bool balances = container_->read(canSeeSupplierBalancesProvider);
  const QString currency = walletCurrencyOf(container_->read(dbProvider), p.businessId());
  body_ = new QWidget;
  body_->setMaximumWidth(1360);
  list_ = new QVBoxLayout(body_);
  list_->setContentsMargins(16, 8, 16, 24);
  list_->setSpacing(10);
  // Cleared before the old body is replaced, so the getters do not keep pointing into it. amount_
  // stays null when the user may not see balances.
  amount_ = nullptr;
  accounts_ = nullptr;

  // The amount and its change note stand behind the balance permission together; the date,
  // accounts and other rows below are shown without it.
  if (balances) {
    auto* card = new QWidget(body_);
    card->setObjectName(QStringLiteral("spvAmountCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#spvAmountCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                            .arg(t.card.name(), t.line.name()));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(18, 14, 18, 16);
    cl->setSpacing(4);
    auto* caption = new QLabel(supplierPaymentTitle(s, p), card);
    spvInk(caption, t.muted, 13, 600);
    amount_ = new QLabel(formatPaisa(p.amountPaisa(), currency), card);
    amount_->setObjectName(QStringLiteral("spvAmount"));
    spvInk(amount_, supplierPaymentShowsIn(p) ? money().positive : money().negative, 30, 800);
    cl->addWidget(caption);
    cl->addWidget(amount_);
    list_->addWidget(card);
    // The leg count is passed on as a yes or no: 0 or 1 leg gives true, 2 or more give false.
    auto* note = new MoneyChangedNoteFor(*container_, QStringLiteral("supplier_payments"), p.id(), s, currency, loaded_.legCount < 2, body_);
    note->setObjectName(QStringLiteral("spvChangeNote"));
    list_->addWidget(note);
  }
  // Captures by reference, so this helper may only be called while buildBody() is running.
  // Handlers that run later must copy what they need.
  const auto row = [&](const QString& icon, const QString& caption, const QString& value, std::function<void()> onTap = {}) {
    list_->addWidget(new SupplierViewRow(icon, caption, value, std::move(onTap), body_));
  };
  row(QStringLiteral("outlined/event"), s[Txt::date], formatDate(p.paymentDate()));
  accounts_ = new SupplierPaymentAccounts(*container_, p.id(), false, body_);
  list_->addWidget(accounts_);
  // A missing method and one of spaces only both end up empty here, and then no row is added.
  // Reference, note and photo follow the same pattern.
  const QString method = p.method().value_or(QString()).trimmed();
  if (!method.isEmpty()) row(QStringLiteral("outlined/swap_horiz"), s[Txt::methodRefNo], method);
  const QString ref = p.refNo().value_or(QString()).trimmed();
  if (!ref.isEmpty()) row(QStringLiteral("round/tag"), keyedText(s, "supRefNo", "Reference no."), ref);
  const QString note = p.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) row(QStringLiteral("outlined/edit_note"), s[Txt::note], note);
  if (const auto bill = p.purchaseId(); bill && !bill->isEmpty())
    row(QStringLiteral("outlined/receipt_long"), keyedText(s, "supPaidWithBill", "Paid with this bill"), keyedText(s, "phOpenBill", "Open bill"),
        [bill = *bill, party = supplierId_] { openPurchaseView(bill, party); });
  const QString photo = p.photoUrl().value_or(QString()).trimmed();
  if (!photo.isEmpty()) {
    auto* image = new R2Image(*container_, photo, ImageFit::cover, false, body_);
    image->setObjectName(QStringLiteral("spvPhoto"));
    image->setFixedHeight(180);
    new TapAction(image, [this, photo] { spawn(showImagePreview(this, std::nullopt, photo), this, QStringLiteral("payment photo")); });
    list_->addWidget(image);
  }
  list_->addStretch(1);
  // QScrollArea takes ownership of the new widget and deletes the one it held, so the previous
  // body's widgets must not be used after this line.
  scroll_->setWidget(centredBody(scroll_, body_));
  scroll_->widget()->setAutoFillBackground(false);
}

void SupplierPaymentViewScreen::deletePayment() { spawn(deleteTask(this), this, QStringLiteral("delete supplier payment")); }

// Static, with a QPointer in place of this, because the page can be destroyed while the
// confirmation is open. The pointer is then null, where this would dangle.
QCoro::Task<> SupplierPaymentViewScreen::deleteTask(QPointer<SupplierPaymentViewScreen> self) {
  if (!self || !self->container_ || !self->loaded_.payment) co_return;
  const bool gone = co_await confirmDeletePayment(self, self->container_, self->paymentId_, self->supplierId_);
  // self must be tested again after the wait; the check at the top says nothing about what
  // happened in between.
  if (!gone || !self) co_return;
  NavStack* nav = NavStack::of(self);
  // With another page on the stack, this one closes and hands back true. When it is the only page
  // there is nothing to return to, so the router goes to the supplier's page, or to the bazaar's
  // when no supplier is set.
  if (nav && nav->count() > 1) closeWalletPage(self, QVariant(true));
  else AppRouter::instance().go(self->supplierId_ ? QStringLiteral("/supplier/") + *self->supplierId_ : QStringLiteral("/suppliers/bazaar"));
}

void registerSupplierPaymentViewScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SupplierPaymentViewScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    std::optional<QString> supplier;
    // On a bazaar route the id argument is not read and the supplier stays unset, which is how the
    // screen knows the bazaar.
    if (!m.args.flag(QStringLiteral("bazaar"))) supplier = m.args.str(QStringLiteral("id"));
    return new SupplierPaymentViewScreen(c, supplier, m.args.str(QStringLiteral("pid")), parent);
  });
}

}  // namespace qirvane
